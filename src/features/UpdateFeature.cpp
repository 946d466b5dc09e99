/*
 * Implements the update feature's reducer. reduce hands each action to the matching on overload,
 * which changes State and, for LaunchCheck and CheckTapped, returns the one cancellable check
 * effect. That effect calls the update client and feeds back CheckResponse or CheckFailed. Their
 * handlers clear isChecking, stamp lastCheckedAt from the date dependency, and use isUserInitiated
 * to choose between offering the manifest, showing "up to date" and showing an error. Three
 * settings live in shared app storage, while the rest of the state lives only as long as the State
 * value.
 */
#include "features/UpdateFeature.h"

#include "support/Versions.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace corvale {

namespace {

using Action = UpdateFeature::Action;

// Minimum gap between automatic checks, measured from lastCheckedAt, which both answers and
// failures update.
constexpr auto checkInterval = std::chrono::hours(24);

}  // namespace

// Automatic checks default to on, with no previous check time and an empty skipped version. The
// non-shared fields keep their member defaults.
UpdateFeature::State UpdateFeature::State::make(SharedRegistry& registry) {
  return State{
      .automaticChecks = registry.appStorage<bool>("corvale.automaticUpdateChecks", true),
      .lastCheckedAt = registry.appStorage<std::optional<Date>>("corvale.lastUpdateCheckAt", std::nullopt),
      .skippedVersion = registry.appStorage<std::string>("corvale.skippedUpdateVersion", ""),
  };
}

UpdateFeature::UpdateFeature(const Dependencies& dependencies, std::string runningVersion)
    : m_updateClient(dependencies.updateClient), m_date(dependencies.date), m_runningVersion(std::move(runningVersion)) {}

Effect<Action> UpdateFeature::reduce(State& state, const Action& action) const {
  // The generic lambda picks the on overload for the held alternative, so an Action alternative
  // without an overload fails to compile.
  return std::visit([&](const auto& event) { return on(state, event); }, action);
}

Effect<Action> UpdateFeature::checkEffect() const {
  // Copies the check function into the job, so the running effect does not reach back into this
  // feature object.
  auto check = m_updateClient.check;
  // Every outcome becomes exactly one action: the manifest on success, or the error's description
  // text on failure.
  return E::run([check](const Send<Action>& send) {
           auto result = check(send.token());
           if (result) send(CheckResponse{std::move(result).value()});
           else send(CheckFailed{result.error().description()});
         })
      .cancellable(CancelIDs::check(), true);
}

Effect<Action> UpdateFeature::on(State& state, const LaunchCheck&) const {
  // Automatic checks are skipped when they are switched off or while a check is already running.
  if (!state.automaticChecks.get() || state.isChecking) return E::none();
  // A date in the future gives a negative interval: no automatic check until a full day after it.
  if (auto last = state.lastCheckedAt.get(); last && m_date() - *last < checkInterval) return E::none();
  // Marks the check as automatic, so a failure stays silent and a skipped version stays hidden.
  // For example, with checks on, a last check 30 hours ago starts a request, while one 10 hours
  // ago does nothing.
  state.isUserInitiated = false;
  state.isChecking = true;
  state.showsUpToDate = false;
  return checkEffect();
}

Effect<Action> UpdateFeature::on(State& state, const CheckTapped&) const {
  if (state.isChecking) {
    // The running check becomes the user's, so its outcome is shown whatever it is; no second request.
    state.isUserInitiated = true;
    state.errorMessage.reset();
    state.showsUpToDate = false;
    return E::none();
  }
  // A fresh user check also clears the previous offer, so what is shown reflects only this
  // request's answer.
  state.isUserInitiated = true;
  state.isChecking = true;
  state.errorMessage.reset();
  state.showsUpToDate = false;
  state.available.reset();
  return checkEffect();
}

Effect<Action> UpdateFeature::on(State& state, const CheckResponse& response) const {
  state.isChecking = false;
  state.errorMessage.reset();
  // Stamped before the comparison, so any answer, even an older version, restarts the 24-hour
  // wait.
  state.lastCheckedAt.set(m_date());
  const UpdateManifest& manifest = response.manifest;
  // Only a manifest that compareVersions ranks above the running version is offered; an equal or
  // older one clears the offer.
  if (compareVersions(manifest.version, m_runningVersion) > 0) {
    // Skipping is exact text, and only automatic checks honour it.
    if (!state.isUserInitiated && manifest.version == state.skippedVersion.get()) {
      state.available.reset();
    } else {
      state.available = manifest;
      state.showsUpToDate = false;
    }
  } else {
    state.available.reset();
    // "Up to date" is shown only to a user who asked. An automatic check that finds nothing new
    // changes nothing visible.
    state.showsUpToDate = state.isUserInitiated;
  }
  return E::none();
}

Effect<Action> UpdateFeature::on(State& state, const CheckFailed& failure) const {
  state.isChecking = false;
  // A failure also drops any earlier offer.
  state.available.reset();
  state.showsUpToDate = false;
  // A failed automatic check is silent but still counts for the 24-hour rule.
  state.errorMessage = state.isUserInitiated ? std::optional(failure.message) : std::nullopt;
  state.lastCheckedAt.set(m_date());
  return E::none();
}

// Switching checks on does not start one.
Effect<Action> UpdateFeature::on(State& state, const AutomaticChecksToggled& toggled) const {
  // The next LaunchCheck reads this value. Switching checks off does not cancel a check already
  // running.
  state.automaticChecks.set(toggled.enabled);
  return E::none();
}

Effect<Action> UpdateFeature::on(State& state, const SkipTapped&) const {
  // Remembers the offered version's exact text. With nothing offered, the stored skip is left
  // unchanged.
  if (state.available) state.skippedVersion.set(state.available->version);
  state.available.reset();
  return E::none();
}

void to_json(nlohmann::json& json, const UpdateFeature::State& state) {
  // Absent optionals become JSON null rather than being left out.
  auto optional = [](const auto& value) { return value ? nlohmann::json(*value) : nlohmann::json(); };
  auto lastCheckedAt = state.lastCheckedAt.get();
  // lastCheckedAt is written as fractional seconds since the clock's epoch, so 1500 ms after the
  // epoch becomes 1.5.
  json = {{"automaticChecks", state.automaticChecks.get()},
          {"lastCheckedAt", lastCheckedAt ? nlohmann::json(std::chrono::duration<double>(
                                                               lastCheckedAt->time_since_epoch()).count())
                                          : nlohmann::json()},
          {"skippedVersion", state.skippedVersion.get()},
          {"isChecking", state.isChecking},
          {"available", optional(state.available)},
          {"errorMessage", optional(state.errorMessage)},
          {"isUserInitiated", state.isUserInitiated},
          {"showsUpToDate", state.showsUpToDate}};
}

}  // namespace corvale
