#include "CallLog.h"

#include "StateFile.h"

#include <nlohmann/json.hpp>

namespace fakexcode {

void recordCall(const Context& context) {
  nlohmann::ordered_json call;
  call["tool"] = context.tool;
  call["args"] = context.args;
  call["cwd"] = context.cwd.string();
  // Arguments are not always valid UTF-8; replace rather than refuse, the log is for tests to read.
  StateFile::appendLine(context.stateFile("calls.jsonl"), call.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace fakexcode
