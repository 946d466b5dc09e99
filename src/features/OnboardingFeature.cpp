#include "features/OnboardingFeature.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace corvale {

namespace {

using Action = OnboardingFeature::Action;
using Page = OnboardingFeature::State::Page;

constexpr const char* hasCompletedKey = "corvale.hasCompletedOnboarding";

}  // namespace

std::optional<Page> OnboardingFeature::State::pageWithRawValue(int rawValue) {
  if (rawValue < 0 || rawValue >= static_cast<int>(allPages.size())) return std::nullopt;
  return allPages[static_cast<std::size_t>(rawValue)];
}

OnboardingFeature::State OnboardingFeature::State::make(SharedRegistry& registry) {
  return State{.hasCompleted = registry.appStorage<bool>(hasCompletedKey, false)};
}

OnboardingFeature::OnboardingFeature(const Dependencies& dependencies) : m_xcodeClient(dependencies.xcodeClient) {}

Effect<Action> OnboardingFeature::reduce(State& state, const Action& action) const {
  return std::visit([&](const auto& event) { return on(state, event); }, action);
}

Effect<Action> OnboardingFeature::startToolchainCheck(State& state) const {
  state.isCheckingToolchain = true;
  auto toolchain = m_xcodeClient.toolchain;
  return E::run([toolchain](const Send<Action>& send) { send(ToolchainChecked{toolchain(send.token())}); })
      .cancellable(CancelIDs::toolchain(), true);
}

Effect<Action> OnboardingFeature::on(State& state, const ToolchainChecked& checked) const {
  state.isCheckingToolchain = false;
  state.toolchain = checked.toolchain;
  return E::none();
}

// The root acts on the reports; the feature ignores its own.
Effect<Action> OnboardingFeature::on(State&, const DelegateAction&) const { return E::none(); }

// Showing the sheet again keeps an earlier result rather than checking again.
Effect<Action> OnboardingFeature::on(State& state, const OnAppear&) const {
  if (state.toolchain || state.isCheckingToolchain) return E::none();
  return startToolchainCheck(state);
}

// The earlier result stays on screen until the new one replaces it.
Effect<Action> OnboardingFeature::on(State& state, const RecheckTapped&) const {
  if (state.isCheckingToolchain) return E::none();
  return startToolchainCheck(state);
}

Effect<Action> OnboardingFeature::on(State& state, const NextTapped&) const {
  auto at = std::find(State::allPages.begin(), State::allPages.end(), state.page);
  if (at != State::allPages.end() && std::next(at) != State::allPages.end()) state.page = *std::next(at);
  return E::none();
}

Effect<Action> OnboardingFeature::on(State& state, const BackTapped&) const {
  auto at = std::find(State::allPages.begin(), State::allPages.end(), state.page);
  if (at != State::allPages.end() && at != State::allPages.begin()) state.page = *std::prev(at);
  return E::none();
}

Effect<Action> OnboardingFeature::on(State&, const FinishTapped&) const {
  return E::send(DelegateAction{Delegate::finished});
}

Effect<Action> OnboardingFeature::on(State&, const AddFirstProjectTapped&) const {
  return E::send(DelegateAction{Delegate::addProjectRequested});
}

void to_json(nlohmann::json& json, const OnboardingFeature::Delegate& delegate) {
  json = delegate == OnboardingFeature::Delegate::finished ? "finished" : "addProjectRequested";
}

void to_json(nlohmann::json& json, const OnboardingFeature::State& state) {
  auto optional = [](const auto& value) { return value ? nlohmann::json(*value) : nlohmann::json(); };
  nlohmann::json toolchain;
  if (state.toolchain)
    toolchain = {{"developerDirectory", optional(state.toolchain->developerDirectory)},
                 {"xcodeVersion", optional(state.toolchain->xcodeVersion)},
                 {"simulatorRuntimeCount", optional(state.toolchain->simulatorRuntimeCount)},
                 {"diagnostic", optional(state.toolchain->diagnostic)}};
  json = {{"hasCompleted", state.hasCompleted.get()},
          {"page", static_cast<int>(state.page)},
          {"toolchain", toolchain},
          {"isCheckingToolchain", state.isCheckingToolchain}};
}

}  // namespace corvale
