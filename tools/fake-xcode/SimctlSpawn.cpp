#include "Output.h"
#include "SimctlCommands.h"
#include "Signals.h"
#include "ToolError.h"
#include "Tools.h"
#include "World.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace fakexcode {

// `simctl spawn UDID COMMAND ARGS...`: runs COMMAND on the host, as if inside the booted simulator: the stand-in
// launchctl comes first on PATH and $SIMULATOR_UDID names the simulator. The command runs in its own process
// group, so a spawn that is terminated ends everything it started (the batch script's background jobs too).
int simctlSpawn(const Context& context, const std::vector<std::string>& args) {
  if (args.size() < 3) throw ToolError("usage: simctl spawn <device> <path to executable> [<argv 1> ...]", kUsage);
  const std::string& udid = args[1];
  const World world = World::load(context);
  const Device* device = world.device(udid);
  if (!device) {
    writeErr("Invalid device: " + udid + "\n");
    return 148;
  }
  if (device->state != "Booted") {
    writeErr("An error was encountered processing the command (domain=com.apple.CoreSimulator.SimError, code=405):\n"
             "Unable to lookup in current state: " + device->state + "\n");
    return 149;
  }

  const std::string inside = (context.root / "usr/libexec").string();
  const char* hostPath = std::getenv("PATH");
  const std::string path = inside + ":" + (hostPath ? hostPath : "/usr/bin:/bin");
  std::vector<std::string> command(args.begin() + 2, args.end());
  std::vector<char*> argv;
  for (auto& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t child = ::fork();
  if (child < 0) throw ToolError("fake-xcode: fork failed", kBadState);
  if (child == 0) {
    ::setpgid(0, 0);
    ::setenv("PATH", path.c_str(), 1);
    ::setenv("SIMULATOR_UDID", udid.c_str(), 1);
    sigset_t none;
    sigemptyset(&none);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execvp(argv[0], argv.data());
    writeErr("An error was encountered processing the command (domain=NSPOSIXErrorDomain, code=2):\n"
             "Unable to spawn " + command[0] + ": No such file or directory\n");
    _exit(2);
  }
  ::setpgid(child, child);
  int status = 0;
  for (;;) {
    pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno != EINTR) return 1;
    if (!Signals::sleepFor(5)) {
      ::kill(-child, SIGTERM);
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      return 128 + SIGTERM;  // main() then dies of the stop signal itself
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace fakexcode
