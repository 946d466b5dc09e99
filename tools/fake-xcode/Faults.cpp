#include "Faults.h"

#include "Output.h"
#include "Processes.h"
#include "Signals.h"
#include "StateFile.h"
#include "ToolError.h"

#include <nlohmann/json.hpp>

#include <csignal>

namespace fakexcode {

namespace {

Fault faultFrom(const nlohmann::json& rule) {
  Fault fault;
  fault.tool = rule.at("tool").get<std::string>();
  fault.args = rule.value("args", std::vector<std::string>{});
  fault.output = rule.value("output", std::vector<std::string>{});
  fault.stderrBefore = rule.value("stderrBefore", std::vector<std::string>{});
  fault.stderrAfter = rule.value("stderrAfter", std::vector<std::string>{});
  fault.exitStatus = rule.value("exitStatus", 1);
  fault.hang = rule.value("hang", false);
  fault.slowMs = rule.value("slowMs", 0);
  if (rule.contains("linger")) {
    const auto& linger = rule.at("linger");
    fault.linger = Linger{linger.at("state").get<std::string>(), linger.value("polls", 1)};
  }
  fault.passThrough = !rule.contains("output") && !rule.contains("exitStatus") && !rule.contains("hang");
  return fault;
}

bool matches(const Fault& fault, const Context& context) {
  if (fault.tool != context.tool || fault.args.size() > context.args.size()) return false;
  for (size_t i = 0; i < fault.args.size(); ++i) {
    if (fault.args[i] != context.args[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<Fault> matchingFault(const Context& context) {
  const auto file = context.stateFile("faults.json");
  const nlohmann::json rules = StateFile::read(file);  // replaced by rename, so never seen half written
  if (rules.is_null()) return std::nullopt;
  if (!rules.is_array()) throw ToolError(file.string() + ": expected a JSON array of rules", kBadState);
  for (const auto& rule : rules) {
    Fault fault;
    try {
      fault = faultFrom(rule);
    } catch (const nlohmann::json::exception& error) {
      throw ToolError(file.string() + ": bad rule " + rule.dump() + ": " + error.what(), kBadState);
    }
    if (!matches(fault, context)) continue;
    if (!rule.contains("times")) return fault;
    // Used up under the file's lock, so calls running side by side never share one use.
    bool used = false;
    StateFile::update(file, [&](nlohmann::json& current) {
      if (!current.is_array()) return;
      for (auto it = current.begin(); it != current.end(); ++it) {
        if (*it != rule) continue;
        const int left = it->value("times", 0) - 1;
        if (left <= 0) current.erase(it);
        else (*it)["times"] = left;
        used = true;
        return;
      }
    });
    if (used) return fault;
    return matchingFault(context);  // another call used it up first: look again
  }
  return std::nullopt;
}

int applyFault(const Context& context, const Fault& fault) {
  if (fault.slowMs > 0 && !Signals::sleepFor(fault.slowMs)) return 128 + SIGTERM;  // main() dies of the signal
  // A hanging call is registered before it prints, so a caller that has read its output can find it to signal.
  std::optional<ProcessRegistration> registration;
  if (fault.hang) registration.emplace(context, context.tool == "xcrun" && !context.args.empty() ? context.args[0] : context.tool);
  const std::string text = joinedLines(fault.output);
  if (fault.exitStatus == 0) {
    writeOut(text);
  } else {
    writeErr(text);
  }
  if (fault.hang) Signals::waitForStop();
  return fault.exitStatus;
}

}  // namespace fakexcode
