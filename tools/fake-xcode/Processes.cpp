#include "Processes.h"

#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <sys/wait.h>
#include <cstdlib>

namespace fakexcode {

namespace fs = std::filesystem;

namespace {

fs::path programOf(int pid) {
  std::error_code error;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
}

// /proc/<pid>/<name>, empty when unreadable. A process may end while it is read (ESRCH), which is no error
// for a scan of every process (pgrep, reap).
std::string procFile(int pid, const char* name) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) text.clear();
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

}  // namespace

// Field 22 of /proc/<pid>/stat, counted after the parenthesised command name (which may hold blanks).
unsigned long long startTimeOf(int pid) {
  const std::string text = procFile(pid, "stat");
  auto close = text.rfind(')');
  if (close == std::string::npos || close + 2 > text.size()) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 22) return std::stoull(field);
  }
  return 0;
}

std::string commandLineOf(int pid) {
  std::string text = procFile(pid, "cmdline");
  while (!text.empty() && text.back() == '\0') text.pop_back();
  for (auto& c : text) c = c == '\0' ? ' ' : c;
  return text;
}

std::vector<int> childrenOf(int pid) {
  std::istringstream text(procFile(pid, ("task/" + std::to_string(pid) + "/children").c_str()));
  std::vector<int> children;
  for (int child; text >> child;) children.push_back(child);
  return children;
}

bool isLive(const RunningProcess& process) {
  if (process.pid <= 0 || process.startTime == 0) return false;
  if (startTimeOf(process.pid) != process.startTime) return false;
  const fs::path program = programOf(process.pid);
  return !program.empty() && program == programOf(::getpid());
}

void pruneEnded(World& world) {
  std::erase_if(world.processes, [](const RunningProcess& process) { return !isLive(process); });
}

ProcessRegistration::ProcessRegistration(const Context& context, std::string name)
    : m_context(context), m_pid(::getpid()) {
  RunningProcess entry{m_pid, startTimeOf(m_pid), std::move(name), commandLineOf(m_pid)};
  World::update(m_context, [&](World& world) {
    pruneEnded(world);
    world.processes.push_back(entry);
  });
}

ProcessRegistration::~ProcessRegistration() {
  try {
    World::update(m_context, [&](World& world) {
      std::erase_if(world.processes, [&](const RunningProcess& process) { return process.pid == m_pid; });
    });
  } catch (...) {
    // A state folder removed under a running call: nothing left to tidy.
  }
}

int startDetached(std::vector<std::string> argvStrings, std::vector<std::string> environment) {
  std::string self(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (length <= 0) return 0;
  self.resize(static_cast<std::size_t>(length));
  // Everything the child needs is prepared before fork.
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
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
    char buffer[64];
    const ssize_t got = ::read(ready[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(ready[0]);
  return std::atoi(answer.c_str());
}

}  // namespace fakexcode
