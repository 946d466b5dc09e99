#pragma once

#include "Context.h"

namespace fakexcode {

// Appends this call to <root>/state/calls.jsonl, one JSON object a line:
//   {"tool":"xcrun","args":["xcodebuild","-version"],"cwd":"/some/folder"}
void recordCall(const Context& context);

}  // namespace fakexcode
