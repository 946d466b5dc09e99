/*
 * Declares minimal onboarding and update features and a forced-update floor record in the pending
 * namespace. Each feature has the reducer shape: a State with equality and a make factory that
 * takes the shared registry, an Action variant, a constructor from Dependencies and a const
 * reduce. Only the onboarding flag is bound to app storage; the update state starts empty. The
 * to_json overloads give each of these types a JSON form.
 */
#pragma once

// Stand-ins for the onboarding and update features and the forced-update floor until they land, so the root
// compiles with its whole state. Replaced by the real types; nothing but the root includes this file.

#include "features/Dependencies.h"
#include "runtime/Effect.h"
#include "runtime/Shared.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

namespace corvale::pending {

struct OnboardingFeature {
  struct State {
    Shared<bool> hasCompleted = Shared<bool>::detached(false);
    // Binds the flag to its app-storage key, defaulting to false when nothing is stored. The
    // member initializer above applies only to a State built directly rather than through make.
    static State make(SharedRegistry& registry) { return State{registry.appStorage<bool>("corvale.hasCompletedOnboarding", false)}; }
    bool operator==(const State&) const = default;
  };
  enum class Delegate { finished, addProjectRequested };
  struct DelegateAction { Delegate delegate; bool operator==(const DelegateAction&) const = default; };
  struct OnAppear { bool operator==(const OnAppear&) const = default; };
  using Action = std::variant<DelegateAction, OnAppear>;

  explicit OnboardingFeature(const Dependencies&) {}
  // Ignores every action and starts no effect, so onboarding state never changes here.
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

struct UpdateManifest {
  std::string version;
  bool operator==(const UpdateManifest&) const = default;
};

struct UpdateFeature {
  struct State {
    std::optional<UpdateManifest> available;
    bool isChecking = false;
    static State make(SharedRegistry&) { return State{}; }
    bool operator==(const State&) const = default;
  };
  struct CheckResponse { UpdateManifest manifest; bool operator==(const CheckResponse&) const = default; };
  struct CheckFailed { std::string message; bool operator==(const CheckFailed&) const = default; };
  struct AutomaticChecksToggled { bool isOn; bool operator==(const AutomaticChecksToggled&) const = default; };
  struct LaunchCheck { bool operator==(const LaunchCheck&) const = default; };
  struct CheckTapped { bool operator==(const CheckTapped&) const = default; };
  struct SkipTapped { bool operator==(const SkipTapped&) const = default; };
  using Action = std::variant<CheckResponse, CheckFailed, AutomaticChecksToggled, LaunchCheck, CheckTapped, SkipTapped>;

  explicit UpdateFeature(const Dependencies&) {}
  // Only two actions change state: CheckResponse stores its manifest as available and SkipTapped
  // clears it. Every other action leaves the state as it was, and nothing here sets isChecking.
  Effect<Action> reduce(State& state, const Action& action) const {
    if (auto* response = std::get_if<CheckResponse>(&action)) state.available = response->manifest;
    if (std::holds_alternative<SkipTapped>(action)) state.available.reset();
    return Effect<Action>::none();
  }
};

struct MinimumVersion {
  std::string version;
  std::int64_t issuedAt = 0;
  bool operator==(const MinimumVersion&) const = default;
  // Always reports no floor, whatever the defaults or the key.
  static std::optional<MinimumVersion> currentRequirement(UserDefaults&, const std::string&) { return std::nullopt; }
};

inline void to_json(nlohmann::json& json, const OnboardingFeature::State& state) { json = {{"hasCompleted", state.hasCompleted.get()}}; }
inline void to_json(nlohmann::json& json, const UpdateFeature::State& state) {
  // A missing manifest becomes JSON null, and a present one is written as its version text alone.
  json = {{"available", state.available ? nlohmann::json(state.available->version) : nlohmann::json()}};
}
inline void to_json(nlohmann::json& json, const MinimumVersion& floor) { json = {{"version", floor.version}, {"issuedAt", floor.issuedAt}}; }

}  // namespace corvale::pending
