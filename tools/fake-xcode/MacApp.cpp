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

namespace {

constexpr int kReadyFd = 3;  // the app writes its pid here once registered, then closes it

}  // namespace

fs::path macExecutable(const fs::path& bundle) {
  const fs::path executable = bundle / "Contents/MacOS" / executableName(bundle);
  std::error_code error;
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
  std::string self(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) return 0;
  self.resize(static_cast<std::size_t>(length));
  // Everything the child needs is prepared before fork.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    if (!std::string_view(*entry).starts_with(kMacAppVariable)) environment.emplace_back(*entry);
  environment.push_back(std::string(kMacAppVariable) + "=" + context.root.string());
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvStrings{executable.string()};
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& arg : argvStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return 0;
  const pid_t first = ::fork();
  if (first < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return 0;
  }
  if (first == 0) {
    // Detached as launchd's child would be: nothing of `open`'s caller held open, or its pipe would never end.
    ::setpgid(0, 0);
    if (::fork() != 0) _exit(0);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (ready[1] == kReadyFd) ::fcntl(kReadyFd, F_SETFD, 0);
    else ::dup2(ready[1], kReadyFd);
    ::close_range(kReadyFd + 1, ~0U, 0);
    ::execve(self.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  ::close(ready[1]);
  while (::waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
  }
  std::string answer;
  for (;;) {
    char buffer[32];
    const ssize_t got = ::read(ready[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(ready[0]);
  return std::atoi(answer.c_str());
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
