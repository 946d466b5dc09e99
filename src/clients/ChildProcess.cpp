#include "clients/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/event.h>
#include <util.h>
#else
#include <pty.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

extern char** environ;

namespace corvale {

namespace {

// After the tool has exited, a descendant may still hold the pipe: what the tool wrote is already in the pipe,
// so drain that, give stragglers this long to finish, then stop.
constexpr auto drainGrace = std::chrono::milliseconds(100);
// More than any pipe holds: the tool's own unread output is always taken whole.
constexpr std::size_t drainAtLeast = std::size_t{2} << 20;
constexpr std::size_t readSize = std::size_t{64} << 10;
// Where only waitid can tell an exit and it reports a stop too, how often a stopped tool is asked again.
constexpr auto stoppedToolPoll = std::chrono::milliseconds(50);

int makePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
  int fds[2];
#if defined(__linux__)
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
#else
  if (::pipe(fds) != 0) return errno;
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#endif
  readEnd.reset(fds[0]);
  writeEnd.reset(fds[1]);
  return 0;
}

// A pseudo-terminal: `readEnd` is its master side, `writeEnd` the terminal the tool writes to, and `held` a
// second open of that terminal for this process to keep. A Mac discards what the terminal holds unread once the
// last descriptor of the tool's end closes, so the tool's exit must not be that last close. It is an open of its
// own, not a dup: it is non-blocking, and that is a property of the open file, which the tool's must not share.
int makeTerminal(UniqueFd& readEnd, UniqueFd& writeEnd, UniqueFd& held) {
  int master = -1, terminal = -1;
  // Wide enough that a tool never wraps a long line; one that reads no width at all falls back to 80.
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 1000;
  if (::openpty(&master, &terminal, nullptr, nullptr, &size) != 0) return errno;
  readEnd.reset(master);
  writeEnd.reset(terminal);
  // openpty can't make them close-on-exec at once, as pipe2 does; a tool spawned by another thread in between
  // may hold the terminal, which the drain after the exit copes with as it does with any descendant.
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
  char name[256];
  // glibc returns the error number, macOS -1 with errno set.
  if (int error = ::ptsname_r(master, name, sizeof name)) return error > 0 ? error : errno;
  int copy = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (copy < 0) return errno;
  held.reset(copy);
  return 0;
}

// This process's environment with `overrides` set over it, for posix_spawn; `pointers` point into `entries`.
struct Environment {
  std::vector<std::string> entries;
  std::vector<char*> pointers;

  explicit Environment(const std::vector<std::pair<std::string, std::string>>& overrides) {
    for (char** entry = environ; *entry; ++entry) {
      std::string_view text = *entry;
      std::string_view name = text.substr(0, text.find('='));
      bool replaced = false;
      for (const auto& [overridden, value] : overrides) replaced = replaced || name == overridden;
      if (!replaced) entries.emplace_back(text);
    }
    for (const auto& [name, value] : overrides) entries.push_back(name + "=" + value);
    for (auto& entry : entries) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
  }
};

std::int32_t exitCodeFromStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  return -1;
}

struct SpawnFileActions {
  posix_spawn_file_actions_t value;
  SpawnFileActions() { posix_spawn_file_actions_init(&value); }
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&value); }
};

struct SpawnAttributes {
  posix_spawnattr_t value;
  SpawnAttributes() { posix_spawnattr_init(&value); }
  ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
};

// Returns once `pid`, a child of this process, has exited, without reaping it; at once when it can't be waited for
// (already reaped by someone else), which the reaping then reports.
void waitForExit(pid_t pid) {
#if defined(__APPLE__)
  // A Mac's waitid reports a stop or a continue even when asked only for exits; NOTE_EXIT fires on the exit alone.
  UniqueFd queue(::kqueue());
  if (queue) {
    struct kevent change {}, event {};
    EV_SET(&change, static_cast<uintptr_t>(pid), EVFILT_PROC, EV_ADD | EV_ONESHOT, NOTE_EXIT, 0, nullptr);
    for (;;) {
      const int n = ::kevent(queue.get(), &change, 1, &event, 1, nullptr);
      if (n < 0 && errno == EINTR) continue;
      // ESRCH: it has exited already and waits to be reaped.
      if (n > 0 && (!(event.flags & EV_ERROR) || event.data == ESRCH)) return;
      if (n < 0 && errno == ESRCH) return;
      break;  // the exit can't be watched so: waitid below
    }
  }
#endif
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (info.si_code == CLD_EXITED || info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) return;
    // A stop reported as if it were an exit: asking again at once would spin for as long as the tool stays stopped.
    std::this_thread::sleep_for(stoppedToolPoll);
  }
}

}  // namespace

Result<std::shared_ptr<ChildProcess>, int> ChildProcess::spawn(const std::string& executable,
                                                               const std::vector<std::string>& arguments,
                                                               const std::optional<std::string>& currentDirectory,
                                                               const Options& options) {
  UniqueFd readEnd, writeEnd, terminalHeld;
  const bool onTerminal = options.terminal && makeTerminal(readEnd, writeEnd, terminalHeld) == 0;
  if (!onTerminal) {
    if (int error = makePipe(readEnd, writeEnd)) return Failure{error};
  }
  auto overrides = options.environment;
  if (onTerminal) overrides.emplace_back("TERM", "dumb");
  std::optional<Environment> environment;
  if (!overrides.empty()) environment.emplace(overrides);

  // Both ends are close-on-exec, so a tool started at the same time by another thread never inherits them;
  // dup2 gives the child its own stdout and stderr without that flag.
  SpawnFileActions actions;
  int error = posix_spawn_file_actions_adddup2(&actions.value, writeEnd.get(), STDOUT_FILENO);
  if (!error) error = posix_spawn_file_actions_adddup2(&actions.value, writeEnd.get(), STDERR_FILENO);
  if (!error && currentDirectory)
    error = posix_spawn_file_actions_addchdir_np(&actions.value, currentDirectory->c_str());
  if (error) return Failure{error};

  // The tool starts with no blocked signals and default dispositions, whatever this thread has set, so SIGTERM
  // always reaches it.
  SpawnAttributes attributes;
  sigset_t noSignals, allSignals;
  sigemptyset(&noSignals);
  sigfillset(&allSignals);
  sigdelset(&allSignals, SIGKILL);
  sigdelset(&allSignals, SIGSTOP);
  posix_spawnattr_setsigmask(&attributes.value, &noSignals);
  posix_spawnattr_setsigdefault(&attributes.value, &allSignals);
  posix_spawnattr_setflags(&attributes.value, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(executable.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  char* const* envp = environment ? environment->pointers.data() : environ;
  error = posix_spawn(&pid, executable.c_str(), &actions.value, &attributes.value, argv.data(), envp);
  writeEnd.reset();  // only the child writes; its exit must end the pipe
  if (error) return Failure{error};
  return std::shared_ptr<ChildProcess>(new ChildProcess(pid, std::move(readEnd), std::move(terminalHeld)));
}

ChildProcess::~ChildProcess() = default;

bool ChildProcess::isRunning() const {
  std::lock_guard lock(m_mutex);
  return !m_reaped;
}

void ChildProcess::terminate() {
  // Under the mutex: reaping also happens under it, so the pid cannot be reused meanwhile.
  std::lock_guard lock(m_mutex);
  if (!m_reaped) ::kill(m_pid, SIGTERM);
}

void ChildProcess::kill() {
  std::lock_guard lock(m_mutex);
  if (!m_reaped) ::kill(m_pid, SIGKILL);
}

void ChildProcess::waitAndReap() {
  // Wait for the exit without reaping, then reap under the mutex: a tool merely stopped must not hold the mutex
  // that terminate() and kill() need.
  waitForExit(m_pid);
  std::lock_guard lock(m_mutex);
  int status = 0;
  pid_t reaped;
  while ((reaped = ::waitpid(m_pid, &status, 0)) < 0 && errno == EINTR) {
  }
  m_reaped = true;
  // Someone else reaped it (SIGCHLD ignored): the status is lost; report a failure, not a success.
  m_exitCode = reaped == m_pid ? exitCodeFromStatus(status) : -1;
}

std::int32_t ChildProcess::readUntilExit(const std::function<void(std::string_view)>& onBytes) {
  const int output = m_output.get();
  auto buffer = std::make_unique<char[]>(readSize);
  // Returns the bytes read, 0 at the end of the pipe, -1 on a read error (which counts as the end). A terminal
  // whose every writer has gone reads EIO on Linux: that is its end, as 0 is a pipe's.
  auto readOnce = [&]() -> ssize_t {
    for (;;) {
      ssize_t n = ::read(output, buffer.get(), readSize);
      if (n > 0) onBytes(std::string_view(buffer.get(), static_cast<std::size_t>(n)));
      if (n >= 0 || errno != EINTR) return n;
    }
  };

  // A waiter reaps the tool and wakes the reader, so a descendant holding the pipe cannot keep the run alive.
  UniqueFd wakeRead, wakeWrite;
  std::jthread waiter;
  if (makePipe(wakeRead, wakeWrite) == 0) {
    try {
      waiter = std::jthread([this, wake = wakeWrite.get()] {
        waitAndReap();
        char byte = 1;
        while (::write(wake, &byte, 1) < 0 && errno == EINTR) {
        }
      });
    } catch (const std::system_error&) {
      wakeRead.reset();
    }
  }
  // Without a waiter only the terminal's end tells that the tool is gone, so this process must not hold it.
  if (!wakeRead) m_terminalHeld.reset();

  bool ended = false;   // the pipe reached its end
  bool exited = false;  // the waiter has reaped the tool
  while (!ended && !exited) {
    pollfd fds[2] = {{output, POLLIN, 0}, {wakeRead.get(), POLLIN, 0}};
    int ready = ::poll(fds, wakeRead ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) ended = readOnce() <= 0;
    if (wakeRead && fds[1].revents) exited = true;
  }

  if (!ended && exited) {
    auto deadline = std::chrono::steady_clock::now() + drainGrace;
    std::size_t drained = 0;
    for (;;) {
      int timeout = 0;  // while this process holds the terminal, only what is there now: nothing else can end it
      if (!m_terminalHeld) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
      }
      if (timeout == 0 && drained >= drainAtLeast) break;  // a descendant keeps writing
      pollfd fd{output, POLLIN, 0};
      int ready = ::poll(&fd, 1, timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0 && m_terminalHeld) {
        // All the tool left has been read: the terminal may end now, as a pipe does once its writers are gone.
        m_terminalHeld.reset();
        deadline = std::chrono::steady_clock::now() + drainGrace;
        continue;
      }
      if (ready <= 0) break;
      ssize_t n = readOnce();
      if (n <= 0) break;
      drained += static_cast<std::size_t>(n);
    }
  }
  // A descendant that still writes gets EPIPE instead of filling the pipe forever.
  m_terminalHeld.reset();
  m_output.reset();

  if (waiter.joinable()) waiter.join();
  else waitAndReap();
  std::lock_guard lock(m_mutex);
  return m_exitCode;
}

}  // namespace corvale
