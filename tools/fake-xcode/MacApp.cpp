#include "MacApp.h"

#include "Processes.h"
#include "Signals.h"
#include "XcodeApp.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fakexcode {

namespace fs = std::filesystem;

fs::path macExecutable(const fs::path& bundle) {
  std::error_code error;
  const fs::path resolved = fs::canonical(bundle, error);
  if (error) return {};
  const fs::path executable = resolved / "Contents/MacOS" / executableName(resolved);
  return fs::is_regular_file(executable, error) ? executable : fs::path();
}

const RunningProcess* macAppInstance(const World& world, const fs::path& executable) {
  const std::string path = executable.string();
  for (const auto& process : world.processes) {
    if ((process.commandLine == path || process.commandLine.starts_with(path + " ")) && isLive(process)) return &process;
  }
  return nullptr;
}

int startMacApp(const Context& context, const fs::path& executable, const std::vector<std::string>& arguments) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    if (!std::string_view(*entry).starts_with(kMacAppVariable)) environment.emplace_back(*entry);
  environment.push_back(std::string(kMacAppVariable) + "=" + context.root.string());
  std::vector<std::string> argv{executable.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  // Detached as launchd's child would be.
  return startDetached(std::move(argv), std::move(environment));
}

int runMacApp(const char* root, const char* argv0) {
  ::unsetenv(kMacAppVariable);
  Signals::install();
  {
    const Context context = Context::forRoot(root);
    ProcessRegistration registration(context, fs::path(argv0).filename().string());
    const std::string pid = std::to_string(::getpid());
    [[maybe_unused]] auto written = ::write(kReadyFd, pid.data(), pid.size());
    ::close(kReadyFd);
    Signals::waitForStop();
  }
  Signals::dieOfStopSignal();
}

}  // namespace fakexcode
