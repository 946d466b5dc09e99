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
struct Fault {
  std::string tool;
  std::vector<std::string> args;
  std::vector<std::string> output;
  int exitStatus = 1;
  bool hang = false;
};

std::optional<Fault> matchingFault(const Context& context);
int applyFault(const Context& context, const Fault& fault);

}  // namespace fakexcode
