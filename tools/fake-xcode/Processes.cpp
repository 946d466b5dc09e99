#include "Processes.h"

#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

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

}  // namespace fakexcode
