#pragma once

#include "clients/XcodeClient.h"
#include "features/Dependencies.h"
#include "models/Toolchain.h"
#include "runtime/Effect.h"
#include "runtime/Shared.h"

#include <array>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <variant>

namespace corvale {

// The first-run sheet: a welcome, the toolchain check, and an invitation to add the first project. Reports to
// the root when the user is done or wants to add a project; it reads whether onboarding is complete but never
// writes it (the root does, when it dismisses the sheet).
class OnboardingFeature {
 public:
  struct State {
    enum class Page { welcome = 0, requirements = 1, addProject = 2 };
    static constexpr std::array<Page, 3> allPages = {Page::welcome, Page::requirements, Page::addProject};
    // The page a raw value names; nothing outside 0 to 2.
    static std::optional<Page> pageWithRawValue(int rawValue);

    Shared<bool> hasCompleted;
    Page page = Page::welcome;
    std::optional<Toolchain> toolchain;
    bool isCheckingToolchain = false;

    // The initial state, `hasCompleted` bound to its user-defaults key in `registry`.
    static State make(SharedRegistry& registry);

    bool operator==(const State&) const = default;
  };

  enum class Delegate { finished, addProjectRequested };

  struct ToolchainChecked { Toolchain toolchain; bool operator==(const ToolchainChecked&) const = default; };
  struct DelegateAction { Delegate delegate; bool operator==(const DelegateAction&) const = default; };
#define CORVALE_EVENT(Name) struct Name { bool operator==(const Name&) const = default; }
  CORVALE_EVENT(OnAppear);
  CORVALE_EVENT(RecheckTapped);
  CORVALE_EVENT(NextTapped);
  CORVALE_EVENT(BackTapped);
  CORVALE_EVENT(FinishTapped);
  CORVALE_EVENT(AddFirstProjectTapped);
#undef CORVALE_EVENT

  using Action = std::variant<ToolchainChecked, DelegateAction, OnAppear, RecheckTapped, NextTapped, BackTapped,
                              FinishTapped, AddFirstProjectTapped>;

  struct CancelIDs {
    static CancelID toolchain() { return {"OnboardingFeature.toolchain", ""}; }
  };

  explicit OnboardingFeature(const Dependencies& dependencies);

  Effect<Action> reduce(State& state, const Action& action) const;

 private:
  using E = Effect<Action>;

  E on(State&, const ToolchainChecked&) const;
  E on(State&, const DelegateAction&) const;
  E on(State&, const OnAppear&) const;
  E on(State&, const RecheckTapped&) const;
  E on(State&, const NextTapped&) const;
  E on(State&, const BackTapped&) const;
  E on(State&, const FinishTapped&) const;
  E on(State&, const AddFirstProjectTapped&) const;

  E startToolchainCheck(State& state) const;

  XcodeClient m_xcodeClient;
};

void to_json(nlohmann::json& json, const OnboardingFeature::State& state);
void to_json(nlohmann::json& json, const OnboardingFeature::Delegate& delegate);

}  // namespace corvale
