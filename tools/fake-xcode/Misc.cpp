#include "Output.h"
#include "Pattern.h"
#include "Processes.h"
#include "ToolError.h"
#include "Tools.h"
#include "World.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>

namespace fakexcode {

namespace {

std::vector<std::string> rest(const std::vector<std::string>& args) {
  return args.empty() ? args : std::vector<std::string>(args.begin() + 1, args.end());
}

// "-9", "-KILL" or "-SIGKILL"; nothing when the argument is not a signal.
std::optional<int> signalOption(const std::string& arg) {
  if (arg.size() < 2 || arg[0] != '-') return std::nullopt;
  std::string name = arg.substr(1);
  if (name.find_first_not_of("0123456789") == std::string::npos) return std::atoi(name.c_str());
  if (name.starts_with("SIG")) name = name.substr(3);
  static const std::pair<const char*, int> names[] = {{"HUP", SIGHUP}, {"INT", SIGINT},   {"QUIT", SIGQUIT}, {"KILL", SIGKILL},
                                                      {"TERM", SIGTERM}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2}};
  for (const auto& [known, number] : names) {
    if (name == known) return number;
  }
  return std::nullopt;
}

// Signals only processes of this tool root that are still the very process that registered; never a real one.
void signalProcess(const RunningProcess& process, int signal) {
  if (isLive(process)) ::kill(process.pid, signal);
}

}  // namespace

int unknownCommand(const Context& context) {
  std::string line = "fake-xcode: the stand-in does not answer: " + context.tool;
  for (const auto& arg : context.args) line += " " + arg;
  throw ToolError(line, kUsage);
}

int runXcrun(const Context& context) {
  if (context.args.empty()) return unknownCommand(context);
  const std::string& tool = context.args[0];
  if (tool == "xcodebuild") return runXcodebuild(context, rest(context.args));
  if (tool == "simctl") return runSimctl(context, rest(context.args));
  if (tool == "xctrace") return runXctrace(context, rest(context.args));
  if (tool == "devicectl") return runDevicectl(context, rest(context.args));
  if (tool == "xed") return runXed(context, rest(context.args));
  return unknownCommand(context);
}

int runXcodeSelect(const Context& context) {
  if (context.args.size() == 1 && (context.args[0] == "-p" || context.args[0] == "--print-path")) {
    writeOut(context.config.developerDir + "\n");
    return 0;
  }
  if (context.args.size() == 1 && (context.args[0] == "-v" || context.args[0] == "--version")) {
    writeOut("xcode-select version 2409.\n");
    return 0;
  }
  return unknownCommand(context);
}

// xed opens files in Xcode: recorded, and Xcode counts as running.
int runXed(const Context& context, const std::vector<std::string>&) {
  World::update(context, [](World& world) { world.startApp("Xcode"); });
  return 0;
}

// pkill [-signal] [-f] [-i] [-x] pattern: matches the names (or with -f the command lines) of this tool root's
// running calls and of the apps it opened. Exit 0 when something matched, 1 when nothing did.
int runPkill(const Context& context) {
  int signal = SIGTERM;
  bool full = false, exact = false, ignoreCase = false;
  std::optional<std::string> pattern;
  for (const auto& arg : context.args) {
    if (auto number = signalOption(arg)) signal = *number;
    else if (arg == "-f") full = true;
    else if (arg == "-x") exact = true;
    else if (arg == "-i") ignoreCase = true;
    else if (arg.starts_with("-") || pattern) return unknownCommand(context);
    else pattern = arg;
  }
  if (!pattern) return unknownCommand(context);
  const Pattern matching("pkill", exact ? "^(" + *pattern + ")$" : *pattern, ignoreCase);
  auto matches = [&](const std::string& text) { return matching.matches(text); };
  bool matched = false;
  World::update(context, [&](World& world) {
    pruneEnded(world);
    for (const auto& process : world.processes) {
      if (matches(full ? process.commandLine : process.name)) {
        matched = true;
        signalProcess(process, signal);
      }
    }
    std::erase_if(world.runningApps, [&](const std::string& app) {
      bool hit = matches(app);
      matched = matched || hit;
      return hit;
    });
  });
  return matched ? 0 : 1;
}

// killall [-signal] name...: exact names, as pkill above. Exit 1 with the real message when nothing matched.
int runKillall(const Context& context) {
  int signal = SIGTERM;
  std::vector<std::string> names;
  for (const auto& arg : context.args) {
    if (auto number = signalOption(arg)) signal = *number;
    else if (arg.starts_with("-")) return unknownCommand(context);
    else names.push_back(arg);
  }
  if (names.empty()) return unknownCommand(context);
  auto named = [&](const std::string& text) { return std::find(names.begin(), names.end(), text) != names.end(); };
  bool matched = false;
  World::update(context, [&](World& world) {
    pruneEnded(world);
    for (const auto& process : world.processes) {
      if (named(process.name)) {
        matched = true;
        signalProcess(process, signal);
      }
    }
    matched = std::erase_if(world.runningApps, named) > 0 || matched;
  });
  if (!matched) writeErr("No matching processes belonging to you were found\n");
  return matched ? 0 : 1;
}

}  // namespace fakexcode
