#include "Processes.h"

#include <fstream>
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

}  // namespace

// Field 22 of /proc/<pid>/stat, counted after the parenthesised command name (which may hold blanks).
unsigned long long startTimeOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index == 22) return std::stoull(field);
  }
  return 0;
}

std::string commandLineOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && text.back() == '\0') text.pop_back();
  for (auto& c : text) c = c == '\0' ? ' ' : c;
  return text;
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
