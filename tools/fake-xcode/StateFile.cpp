#include "StateFile.h"

#include "ToolError.h"
#include "runtime/OutsideJson.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace fakexcode {

namespace {

std::filesystem::path lockFileOf(const std::filesystem::path& file) {
  return file.parent_path() / (file.filename().string() + ".lock");
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& file) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw ToolError("cannot write " + file.string() + ": " + std::strerror(errno), kBadState);
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& lockFile, bool exclusive) {
  m_fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (m_fd < 0) throw ToolError("cannot open " + lockFile.string() + ": " + std::strerror(errno), kBadState);
  while (::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0) {
    if (errno != EINTR) throw ToolError("cannot lock " + lockFile.string() + ": " + std::strerror(errno), kBadState);
  }
}

FileLock::~FileLock() {
  if (m_fd >= 0) ::close(m_fd);  // closing releases the lock
}

namespace StateFile {

nlohmann::json read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  std::stringstream text;
  text << in.rdbuf();
  auto json = corvale::parseOutsideJson(text.str());
  if (json.is_discarded())
    throw ToolError("cannot read " + file.string() + ": not JSON, or nested deeper than " +
                        std::to_string(corvale::outsideJsonDepthLimit) + " levels",
                    kBadState);
  return json;
}

void update(const std::filesystem::path& file, const std::function<void(nlohmann::json&)>& change) {
  FileLock lock(lockFileOf(file), true);
  nlohmann::json value = read(file);
  const nlohmann::json before = value;
  change(value);
  if (value != before) writeAtomically(file, value.dump(2) + "\n");
}

void writeAtomically(const std::filesystem::path& file, std::string_view content) {
  const auto temp = file.parent_path() / (file.filename().string() + ".tmp." + std::to_string(::getpid()));
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw ToolError("cannot write " + temp.string() + ": " + std::strerror(errno), kBadState);
  try {
    writeAll(fd, content, temp);
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  ::close(fd);
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    throw ToolError("cannot replace " + file.string() + ": " + std::strerror(error), kBadState);
  }
}

void appendLine(const std::filesystem::path& file, std::string_view line) {
  FileLock lock(lockFileOf(file), true);
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw ToolError("cannot open " + file.string() + ": " + std::strerror(errno), kBadState);
  std::string bytes(line);
  bytes += '\n';
  try {
    writeAll(fd, bytes, file);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

}  // namespace StateFile

}  // namespace fakexcode
