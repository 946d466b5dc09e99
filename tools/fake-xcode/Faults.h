#pragma once

#include "Context.h"

#include <optional>
#include <string>
#include <vector>

namespace fakexcode {

// Fault switches: <root>/state/faults.json, a JSON array of rules; the first rule whose tool equals the name
// the stand-in was called by and whose args are the leading arguments of the call replaces the normal answer:
//   [{"tool": "xcrun", "args": ["simctl", "boot"], "output": ["An error was encountered..."], "exitStatus": 149},
//    {"tool": "xcrun", "args": ["xcodebuild", "-list"], "hang": true}]
// "output" lines go to stdout when "exitStatus" is 0, else to stderr; "exitStatus" defaults to 1. With
// "hang": true the call prints its output and then runs until it is signalled (SIGTERM, SIGINT, SIGHUP).
// "times": N makes the rule match only the next N calls (then it is used up and removed). "slowMs" delays the
// call. A rule without "output", "exitStatus" or "hang" lets the call answer as usual after the delay; such a
// rule with "linger": {"state": "Shutting Down", "polls": 3} lets a simctl command on a simulator do its normal
// work, after which the next 3 `simctl list` calls show the simulator in that state (-1: for good).
// "stderrBefore" and "stderrAfter" lines go to stderr before and after the call's answer, as real tools write log
// lines of their own around it: [{"tool": "xcrun", "args": ["simctl", "list"], "stderrBefore": ["... simctl[..."]}].
struct Fault {
  std::string tool;
  std::vector<std::string> args;
  std::vector<std::string> output;
  std::vector<std::string> stderrBefore, stderrAfter;
  int exitStatus = 1;
  bool hang = false;
  int slowMs = 0;
  std::optional<Linger> linger;
  bool passThrough = false;  // delay, then answer normally
};

// The first matching rule; a rule limited by "times" is used up by this call.
std::optional<Fault> matchingFault(const Context& context);
int applyFault(const Context& context, const Fault& fault);

}  // namespace fakexcode
