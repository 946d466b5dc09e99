#include "Output.h"
#include "Pattern.h"
#include "Processes.h"
#include "ToolError.h"
#include "Tools.h"

#include <dirent.h>
#include <string_view>
#include <unistd.h>

namespace fakexcode {

// `pgrep -lf PATTERN` as macOS answers it: one line per process whose full command line contains the pattern,
// "PID full-command-line"; never itself; exit 1 when nothing matches. (Linux's pgrep -l prints only the name.)
// The pattern is an extended regular expression, as pkill's.
int runPgrep(const Context& context) {
  bool full = false, list = false;
  std::string pattern;
  for (const auto& arg : context.args) {
    if (arg.starts_with("-") && pattern.empty()) {
      for (char flag : std::string_view(arg).substr(1)) {
        if (flag == 'f') full = true;
        else if (flag == 'l') list = true;
        else throw ToolError("pgrep: option -" + std::string(1, flag) + " is not answered by the stand-in", kUsage);
      }
    } else if (pattern.empty()) {
      pattern = arg;
    } else {
      throw ToolError("pgrep: one pattern only", kUsage);
    }
  }
  if (pattern.empty()) throw ToolError("usage: pgrep [-lf] pattern", kUsage);
  const Pattern matching("pgrep", pattern);
  const int self = ::getpid();
  std::string text;
  DIR* proc = ::opendir("/proc");
  if (!proc) return 3;
  while (auto* entry = ::readdir(proc)) {
    std::string_view name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const int pid = std::stoi(std::string(name));
    if (pid == self) continue;
    std::string commandLine = commandLineOf(pid);
    std::string matched = full ? commandLine : commandLine.substr(0, commandLine.find(' '));
    if (commandLine.empty() || !matching.matches(matched)) continue;
    text += std::to_string(pid);
    if (list) text += " " + (full ? commandLine : matched);
    text += "\n";
  }
  ::closedir(proc);
  writeOut(text);
  return text.empty() ? 1 : 0;
}

}  // namespace fakexcode
