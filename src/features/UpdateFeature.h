#pragma once

#include "clients/UpdateClient.h"
#include "features/Dependencies.h"
#include "models/UpdateManifest.h"
#include "runtime/Effect.h"
#include "runtime/Shared.h"
#include "support/AppInfo.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>

namespace corvale {

// Decides when the system looks for a newer version of itself, runs the check, and keeps what the update sheet
// and the Updates settings show. Presents nothing itself: the root shows and hides the sheet.
class UpdateFeature {
 public:
  struct State {
    Shared<bool> automaticChecks;
    Shared<std::optional<Date>> lastCheckedAt;
    Shared<std::string> skippedVersion;
    bool isChecking = false;
    std::optional<UpdateManifest> available;
    std::optional<std::string> errorMessage;
    // Whether the check in flight, or the last one, was the user's: only then are failures and "up to date"
    // shown, and only then is the skipped version offered anyway.
    bool isUserInitiated = false;
    bool showsUpToDate = false;

    // The initial state, the three settings bound to their user-defaults keys in `registry`.
    static State make(SharedRegistry& registry);

    bool operator==(const State&) const = default;
  };

  struct CheckResponse { UpdateManifest manifest; bool operator==(const CheckResponse&) const = default; };
  struct CheckFailed { std::string message; bool operator==(const CheckFailed&) const = default; };
  struct AutomaticChecksToggled { bool enabled; bool operator==(const AutomaticChecksToggled&) const = default; };
#define CORVALE_EVENT(Name) struct Name { bool operator==(const Name&) const = default; }
  CORVALE_EVENT(LaunchCheck);
  CORVALE_EVENT(CheckTapped);
  CORVALE_EVENT(SkipTapped);
#undef CORVALE_EVENT

  using Action = std::variant<CheckResponse, CheckFailed, AutomaticChecksToggled, LaunchCheck, CheckTapped, SkipTapped>;

  struct CancelIDs {
    static CancelID check() { return {"UpdateFeature.check", ""}; }
  };

  // `runningVersion` is the version offers are compared with.
  explicit UpdateFeature(const Dependencies& dependencies, std::string runningVersion = AppInfo::version());

  Effect<Action> reduce(State& state, const Action& action) const;

 private:
  using E = Effect<Action>;

  E on(State&, const CheckResponse&) const;
  E on(State&, const CheckFailed&) const;
  E on(State&, const AutomaticChecksToggled&) const;
  E on(State&, const LaunchCheck&) const;
  E on(State&, const CheckTapped&) const;
  E on(State&, const SkipTapped&) const;

  E checkEffect() const;

  UpdateClient m_updateClient;
  DateGenerator m_date;
  std::string m_runningVersion;
};

void to_json(nlohmann::json& json, const UpdateFeature::State& state);

}  // namespace corvale
