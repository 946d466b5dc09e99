#include "Faults.h"

#include "Output.h"
#include "Processes.h"
#include "Signals.h"
#include "StateFile.h"
#include "ToolError.h"

#include <nlohmann/json.hpp>

namespace fakexcode {

namespace {

Fault faultFrom(const nlohmann::json& rule) {
  Fault fault;
  fault.tool = rule.at("tool").get<std::string>();
  fault.args = rule.value("args", std::vector<std::string>{});
  fault.output = rule.value("output", std::vector<std::string>{});
  fault.exitStatus = rule.value("exitStatus", 1);
  fault.hang = rule.value("hang", false);
  if (rule.contains("linger")) {
    const auto& linger = rule.at("linger");
    fault.lingerState = linger.at("state").get<std::string>();
    fault.lingerPolls = linger.value("polls", 1);
  }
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
    if (matches(fault, context)) return fault;
  }
  return std::nullopt;
}

int applyFault(const Context& context, const Fault& fault) {
  std::string text;
  for (const auto& line : fault.output) text += line + "\n";
  if (fault.exitStatus == 0) {
    writeOut(text);
  } else {
    writeErr(text);
  }
  if (fault.hang) {
    const std::string name = context.tool == "xcrun" && !context.args.empty() ? context.args[0] : context.tool;
    ProcessRegistration registration(context, name);
    Signals::waitForStop();
  }
  return fault.exitStatus;
}

}  // namespace fakexcode
