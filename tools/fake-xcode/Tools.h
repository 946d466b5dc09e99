#pragma once

#include "Context.h"

#include <string>
#include <vector>

namespace fakexcode {

// One entry point per tool; each returns the exit status. `args` are the arguments after the tool's name.
int runXcrun(const Context& context);
int runXcodebuild(const Context& context, const std::vector<std::string>& args);  // Xcodebuild.cpp
int runSimctl(const Context& context, const std::vector<std::string>& args);      // Simctl.cpp
int runXctrace(const Context& context, const std::vector<std::string>& args);     // Xctrace.cpp
int runDevicectl(const Context& context, const std::vector<std::string>& args);   // Devicectl.cpp
int runPlistBuddy(const Context& context);                                        // PlistBuddy.cpp
int runXcodeSelect(const Context& context);                                       // Misc.cpp
int runXed(const Context& context, const std::vector<std::string>& args);
int runOpen(const Context& context);                                             // Open.cpp
int runPkill(const Context& context);
int runKillall(const Context& context);
int runPgrep(const Context& context);      // Pgrep.cpp
int runLaunchctl(const Context& context);  // Launchctl.cpp: the one inside stand-in simulators
int runDefaults(const Context& context);   // Defaults.cpp

// The stand-in's answer to anything it does not know: a clear message on stderr, exit 64.
int unknownCommand(const Context& context);

}  // namespace fakexcode
