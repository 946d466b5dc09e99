/*
 * Reads whole files and writes them by filling a temporary sibling and renaming it over the
 * target. writeSettingsFile creates the folder and then calls writeFileAtomically.
 * setAsideUnreadableFile moves an unreadable file to a free ".unreadable" name. A false result
 * from it means nothing may be written.
 */
#include "runtime/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace corvale {

std::optional<std::string> writeFileAtomically(const std::filesystem::path& path, std::string_view contents) {
  // The temp file sits in the target's folder, so the rename stays on one file system. For
  // settings.json it is ".settings.json.XXXXXX", and mkostemp overwrites the X's in place, which
  // is why temp must be a mutable string.
  std::string temp = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::string(std::strerror(errno));
  const char* data = contents.data();
  std::size_t left = contents.size();
  // write may take fewer bytes than asked, so the loop advances by what was written until nothing
  // is left. EINTR retries the same chunk.
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      std::string reason = std::strerror(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      return reason;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  // The replaced file keeps its permissions; a new one gets the usual 0644 rather than mkstemp's 0600.
  struct stat existing {};
  ::fchmod(fd, ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644);
  // On disk before the rename, so a crash leaves the old file or the whole new one.
  if (::fsync(fd) != 0 && errno != EINVAL) {
    std::string reason = std::strerror(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return reason;
  }
  // close must succeed before the rename is tried. On every failure path the temp file is
  // unlinked, so no hidden file is left behind.
  if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    return reason;
  }
  return std::nullopt;
}

bool writeSettingsFile(const std::filesystem::path& path, std::string_view contents) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::optional<std::string> reason;
  if (error) reason = error.message();
  else reason = writeFileAtomically(path, contents);
  if (!reason) return true;
  std::fprintf(stderr, "Could not write %s: %s\n", path.c_str(), reason->c_str());
  return false;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return std::nullopt;
  std::ostringstream contents;
  contents << stream.rdbuf();
  if (stream.bad()) return std::nullopt;
  return contents.str();
}

}  // namespace corvale

namespace corvale {

bool setAsideUnreadableFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return true;
  // Tries ".unreadable", then ".unreadable-2" through ".unreadable-999", skipping names already
  // taken. When all 999 are taken, the loop ends with no error and the message says "no free
  // name".
  for (int attempt = 1; attempt < 1000; ++attempt) {
    auto aside = path;
    aside += attempt == 1 ? ".unreadable" : ".unreadable-" + std::to_string(attempt);
    if (std::filesystem::exists(aside, error)) continue;
    std::filesystem::rename(path, aside, error);
    // A failed rename stops at once rather than trying the next name, and its reason goes into the
    // message.
    if (error) break;
    return true;
  }
  std::fprintf(stderr, "Could not move the unreadable %s aside, so it is left as it is and not written: %s\n",
               path.c_str(), error ? error.message().c_str() : "no free name");
  return false;
}

}  // namespace corvale
