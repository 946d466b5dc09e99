#include "Output.h"
#include "Processes.h"
#include "SimctlCommands.h"
#include "Signals.h"
#include "ToolError.h"
#include "Tools.h"
#include "World.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fakexcode {

namespace {

// After a stop: whatever the command started and is still running. A process forked just as the group's stop
// signal went out can miss it, and its parent's death leaves it to this call (the subreaper); each child is
// killed by pid, which stays its own until it is reaped here, until none is left.
void endDescendants() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    const auto children = childrenOf(::getpid());
    if (children.empty() || std::chrono::steady_clock::now() > deadline) return;
    for (int child : children) ::kill(child, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

// `simctl spawn UDID COMMAND ARGS...`: runs COMMAND on the host, as if inside the booted simulator: the stand-in
// launchctl comes first on PATH and $SIMULATOR_UDID names the simulator. The command runs in its own process
// group, and a spawn that is terminated ends everything it started (the batch script's background jobs too, and
// any that left the group) before it ends itself.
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

  ::prctl(PR_SET_CHILD_SUBREAPER, 1);  // orphans of the command become this call's children (endDescendants)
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
      endDescendants();
      return 128 + SIGTERM;  // main() then dies of the stop signal itself
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace fakexcode
