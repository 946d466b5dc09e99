#pragma once

#include "models/BuildEvent.h"
#include "runtime/EventStream.h"

namespace corvale {

// What a console launch (simctl's or devicectl's --console) delivers: the console's lines as they come, then
// finished when the tool ends, or failedToStart alone.
struct ConsoleStream {
  EventStream<BuildEvent> events;
  // The tool started without a terminal and writes into a pipe: its own lines, the launch line among them, stay in
  // its stdio buffer until it ends, so they can't tell that the app runs.
  bool ownLinesHeld = false;
};

}  // namespace corvale
