#pragma once

#include "models/BuildEvent.h"
#include "runtime/EventStream.h"

#include <string>
#include <utility>
#include <vector>

namespace corvale {

// What a console launch (simctl's or devicectl's --console) delivers: the console's lines as they come, then
// finished when the tool ends, or failedToStart alone.
struct ConsoleStream {
  EventStream<BuildEvent> events;
  // The tool started without a terminal and writes into a pipe: its own lines, the launch line among them, stay in
  // its stdio buffer until it ends, so they can't tell that the app runs.
  bool ownLinesHeld = false;
};

// What Xcode's own console sets in the environment of the app it runs: what the app logs (Logger, os_log, NSLog)
// mirrored to its standard error, and its standard output unbuffered, so both show as they happen.
const std::vector<std::pair<std::string, std::string>>& consoleAppEnvironment();

}  // namespace corvale
