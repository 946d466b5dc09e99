#include "clients/SlimClient.h"

#include "clients/Shell.h"
#include "clients/SimulatorClient.h"
#include "models/SlimCategory.h"
#include "runtime/IssueReporting.h"
#include "runtime/TimeLimit.h"

#include <algorithm>
#include <utility>

namespace corvale {

namespace {

// Runs inside the simulator through simctl spawn: $1 is the action, the rest are labels. Eight launchctl calls at
// a time; one line per label tells whether its change succeeded.
constexpr const char* batchScript =
    "[ -n \"$SIMULATOR_ROOT\" ] && export DYLD_ROOT_PATH=\"$SIMULATOR_ROOT\"\n"
    "action=$1; shift\n"
    "n=0\n"
    "for label in \"$@\"; do\n"
    "  { launchctl \"$action\" \"system/$label\" >/dev/null 2>&1 && echo \"corvale-ok $label\" || echo \"corvale-fail $label\"; } &\n"
    "  n=$((n + 1))\n"
    "  [ $((n % 8)) -eq 0 ] && wait\n"
    "done\n"
    "wait\n"
    "exit 0";
constexpr std::string_view successPrefix = "corvale-ok ";
constexpr std::size_t labelsPerBatch = 40;
constexpr int passes = 3;

using Done = Result<std::monostate, SlimFailure>;
const Done done = std::monostate{};

SlimFailure cancelled() { return SlimFailure::Cancelled{}; }

int catalogueCount(const std::set<std::string>& labels) {
  const auto& catalogue = SlimCategory::allLabels();
  return static_cast<int>(std::count_if(labels.begin(), labels.end(),
                                        [&](const std::string& label) { return catalogue.contains(label); }));
}

struct Change {
  std::string action;  // the launchctl verb: "disable" or "enable"
  std::string label;
};

class Flow {
 public:
  Flow(ToolPaths tools, SlimLimits limits, std::shared_ptr<Clock> clock)
      : m_tools(std::move(tools)), m_limits(limits), m_clock(std::move(clock)) {}

  // Races `operation` against `limit`. The loser is stopped and waited for: a command that runs out of time has
  // been terminated when this returns. A stop from the caller ends the race with the cancellation.
  template <class T, class Operation>
  Result<T, SlimFailure> withTimeout(const std::string& what, Duration limit, std::stop_token caller,
                                     Operation&& operation) const {
    auto raced = withTimeLimit(*m_clock, limit, caller, [&](std::stop_token inner) -> Result<T, SlimFailure> {
      return operation(inner);
    });
    if (raced.timedOut) return Failure{SlimFailure(SlimError::timedOut(what))};
    if (caller.stop_requested()) return Failure{cancelled()};
    return std::move(raced.value);
  }

  Result<Shell::CommandResult, SlimFailure> xcrun(const std::string& what, std::vector<std::string> arguments,
                                                  std::stop_token token) const {
    return xcrun(what, m_limits.command, std::move(arguments), token);
  }
  Result<Shell::CommandResult, SlimFailure> xcrun(const std::string& what, Duration limit,
                                                  std::vector<std::string> arguments, std::stop_token token) const {
    return withTimeout<Shell::CommandResult>(what, limit, token, [&](std::stop_token inner) -> Result<Shell::CommandResult, SlimFailure> {
      auto result = Shell::capture(m_tools.xcrun(), arguments, std::nullopt, inner);
      if (!result) return Failure{SlimFailure(result.error())};
      return std::move(result).value();
    });
  }

  Result<std::set<std::string>, SlimFailure> readDisabledServices(const std::string& udid, std::stop_token token) const {
    auto result = xcrun("Reading the service list", {"simctl", "spawn", udid, "launchctl", "print-disabled", "system"}, token);
    if (!result) return Failure{result.error()};
    if (result->exitCode != 0) return Failure{SlimFailure(SlimError::commandFailed(result->output))};
    return parseDisabledServices(result->output);
  }

  // The labels whose change succeeded; none when the batch ran out of time, could not start or was stopped.
  std::set<std::string> runServiceBatch(const std::string& udid, const std::string& action,
                                        const std::vector<std::string>& labels, std::stop_token token) const {
    std::vector<std::string> arguments{"simctl", "spawn", udid, "/bin/sh", "-c", batchScript, "corvale-slim", action};
    arguments.insert(arguments.end(), labels.begin(), labels.end());
    auto result = xcrun("A batch of service changes", m_limits.batch, std::move(arguments), token);
    if (!result) return {};
    return parseSucceededLabels(result->output, successPrefix);
  }

  bool runServiceChange(const std::string& udid, const Change& change, std::stop_token token) const {
    auto result = xcrun("launchctl " + change.action + " " + change.label,
                        {"simctl", "spawn", udid, "launchctl", change.action, "system/" + change.label}, token);
    return result && result->exitCode == 0;
  }

  Done applyServiceChanges(const std::string& udid, const std::vector<std::string>& toDisable,
                           const std::vector<std::string>& toEnable, const SlimClient::Progress& progress,
                           std::stop_token token) const {
    const int total = static_cast<int>(toDisable.size() + toEnable.size());
    int succeeded = 0;
    std::vector<Change> failures;

    for (const auto& [action, labels] : {std::pair<std::string, const std::vector<std::string>&>{"disable", toDisable},
                                         std::pair<std::string, const std::vector<std::string>&>{"enable", toEnable}}) {
      for (std::size_t start = 0; start < labels.size(); start += labelsPerBatch) {
        if (token.stop_requested()) return Failure{cancelled()};
        std::vector<std::string> chunk(labels.begin() + static_cast<std::ptrdiff_t>(start),
                                       labels.begin() + static_cast<std::ptrdiff_t>(std::min(labels.size(), start + labelsPerBatch)));
        auto switched = runServiceBatch(udid, action, chunk, token);
        for (const auto& label : chunk) {
          if (switched.contains(label)) ++succeeded;
          else failures.push_back({action, label});
        }
        progress(std::to_string(succeeded) + "/" + std::to_string(total) + " services updated\u2026");
      }
    }

    for (int pass = 2; !failures.empty(); ++pass) {
      if (pass > passes) return Failure{SlimFailure(SlimError::transitionsFailed(static_cast<int>(failures.size()), total))};
      progress("Retrying " + std::to_string(failures.size()) + " services (pass " + std::to_string(pass) + " of 3)\u2026");
      std::vector<Change> stillFailing;
      for (const auto& change : failures) {
        if (token.stop_requested()) return Failure{cancelled()};
        if (!runServiceChange(udid, change, token)) stillFailing.push_back(change);
      }
      failures = std::move(stillFailing);
    }
    return done;
  }

  Done waitForShutdown(const std::string& udid, std::stop_token token) const {
    const auto deadline = m_clock->now() + m_limits.shutdown;
    while (true) {
      if (m_clock->now() >= deadline) return Failure{SlimFailure(SlimError::shutdownTimedOut())};
      if (token.stop_requested()) return Failure{cancelled()};
      auto state = withTimeout<std::optional<Simulator::State>>(
          "Reading the simulator's state", m_limits.command, token, [&](std::stop_token inner) -> Result<std::optional<Simulator::State>, SlimFailure> {
            auto state = simulatorState(m_tools, udid, inner);
            // One garbled listing says nothing about the shutdown: the next poll reads again.
            if (!state && state.error().kind == SimulatorError::Kind::unreadableListing)
              return std::optional<Simulator::State>();
            if (!state) return Failure{SlimFailure(state.error())};
            return *state;
          });
      if (!state) return Failure{state.error()};
      if (*state == Simulator::State::shutdown) return done;
      if (!m_clock->sleepFor(m_limits.poll, token)) return Failure{cancelled()};
    }
  }

  // Booting and shutting down are bounded like every other command, so a hung simulator cannot hold its queue.
  Done boot(const std::string& udid, std::stop_token token) const {
    return withTimeout<std::monostate>("Booting the simulator", m_limits.command, token, [&](std::stop_token inner) -> Done {
      auto booted = bootSimulator(m_tools, udid, inner);
      if (!booted) return Failure{SlimFailure(booted.error())};
      return done;
    });
  }
  Done shutdown(const std::string& udid, std::stop_token token) const {
    return withTimeout<std::monostate>("Shutting down the simulator", m_limits.command, token, [&](std::stop_token inner) -> Done {
      auto stopped = shutdownSimulator(m_tools, udid, inner);
      if (!stopped) return Failure{SlimFailure(stopped.error())};
      return done;
    });
  }

  Result<SlimOutcome, SlimFailure> ensureDisabledServices(const std::string& udid, const std::set<std::string>& wanted,
                                                          const SlimClient::Progress& progress, std::stop_token token) const {
    progress("Booting the simulator\u2026");
    if (auto booted = boot(udid, token); !booted) return Failure{booted.error()};
    auto current = readDisabledServices(udid, token);
    if (!current) return Failure{current.error()};

    auto changes = serviceChanges(*current, wanted);
    const auto n = changes.toDisable.size();
    const auto m = changes.toEnable.size();
    if (n == 0 && m == 0) return SlimOutcome{false, catalogueCount(*current)};
    if (n > 0) progress("Switching off " + std::to_string(n) + " background services\u2026");
    if (m > 0) progress("Switching " + std::to_string(m) + " background services back on\u2026");
    if (auto applied = applyServiceChanges(udid, changes.toDisable, changes.toEnable, progress, token); !applied)
      return Failure{applied.error()};

    progress("Restarting the simulator to apply the change\u2026");
    if (auto stopped = shutdown(udid, token); !stopped) return Failure{stopped.error()};
    if (auto settled = waitForShutdown(udid, token); !settled) return Failure{settled.error()};
    if (auto booted = boot(udid, token); !booted) return Failure{booted.error()};

    auto after = readDisabledServices(udid, token);
    if (!after) return Failure{after.error()};
    auto remaining = serviceChanges(*after, wanted);
    auto lost = static_cast<int>(remaining.toDisable.size() + remaining.toEnable.size());
    if (lost > 0) return Failure{SlimFailure(SlimError::overridesLost(lost, static_cast<int>(n + m)))};
    return SlimOutcome{true, catalogueCount(*after)};
  }

 private:
  ToolPaths m_tools;
  SlimLimits m_limits;
  std::shared_ptr<Clock> m_clock;
};

}  // namespace

SlimClient SlimClient::live(ToolPaths tools, SlimLimits limits, std::shared_ptr<Clock> clock,
                            std::shared_ptr<const ProcessInfo> processes) {
  auto flow = std::make_shared<const Flow>(tools, limits, std::move(clock));
  // The one queue of this client: the application builds one live client, so changes to a simulator never overlap.
  auto queue = std::make_shared<SlimQueue>();
  SlimClient client;
  client.readDisabled = [flow](const std::string& udid, std::stop_token token) {
    return flow->readDisabledServices(udid, token);
  };
  client.ensure = [flow, queue](const std::string& udid, const std::set<std::string>& wanted,
                                const SlimClient::Progress& progress, std::stop_token token) -> Result<SlimOutcome, SlimFailure> {
    auto outcome = queue->run(udid, token, [&](std::stop_token inner) {
      return flow->ensureDisabledServices(udid, wanted, progress, inner);
    });
    if (!outcome) return Failure{cancelled()};
    return std::move(*outcome);
  };
  client.measure = [tools, processes](const std::vector<std::string>& udids, std::stop_token token) {
    PgrepRunner pgrep = [&] { return Shell::output(tools.pgrep(), {"-lf", std::string(launchdBootstrapPattern)}, token); };
    return measureFootprints(udids, pgrep, *processes);
  };
  return client;
}

SlimClient SlimClient::test() {
  return SlimClient{
      .readDisabled = unimplemented(&SlimClient::readDisabled, "SlimClient.readDisabled"),
      .ensure = unimplemented(&SlimClient::ensure, "SlimClient.ensure"),
      .measure = unimplemented(&SlimClient::measure, "SlimClient.measure"),
  };
}

}  // namespace corvale
