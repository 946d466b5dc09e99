#include "support/LogStore.h"

#include "support/Utf8.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace corvale::LogStore {

namespace {

std::filesystem::path fileOf(const Paths& paths, const UUID& projectID) {
  return paths.logsFolder() / (projectID.uuidString() + ".log");
}

// Closes on every exit path of tail.
struct Descriptor {
  int value;
  ~Descriptor() {
    if (value >= 0) ::close(value);
  }
};

}  // namespace

std::filesystem::path url(const Paths& paths, const UUID& projectID) {
  std::error_code ignored;
  std::filesystem::create_directories(paths.logsFolder(), ignored);
  return fileOf(paths, projectID);
}

std::optional<Writer> Writer::make(const std::filesystem::path& file, bool truncate) {
  int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
  if (truncate) {
    // A fresh file, not the old one cut in place: a cancelled writer still holding the old file keeps writing
    // there, and none of its lines land in the new log.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    flags |= O_TRUNC;
  }
  int descriptor;
  do {
    descriptor = ::open(file.c_str(), flags, 0644);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return std::nullopt;
  return Writer(descriptor);
}

Writer::Writer(Writer&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_buffer(std::move(other.m_buffer)) {}

Writer& Writer::operator=(Writer&& other) noexcept {
  if (this != &other) {
    close();
    m_descriptor = std::exchange(other.m_descriptor, -1);
    m_buffer = std::move(other.m_buffer);
  }
  return *this;
}

Writer::~Writer() { close(); }

void Writer::write(std::string_view line) {
  if (m_descriptor < 0) return;
  m_buffer.assign(line);
  m_buffer.push_back('\n');
  const char* data = m_buffer.data();
  std::size_t left = m_buffer.size();
  while (left > 0) {
    ssize_t written = ::write(m_descriptor, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

void Writer::close() {
  if (m_descriptor >= 0) ::close(m_descriptor);
  m_descriptor = -1;
}

std::string tail(const Paths& paths, const UUID& projectID, std::size_t maxBytes) {
  Descriptor file{::open(fileOf(paths, projectID).c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.value < 0) return {};
  struct stat info {};
  if (::fstat(file.value, &info) != 0 || info.st_size <= 0) return {};

  const auto size = static_cast<std::size_t>(info.st_size);
  const std::size_t start = size > maxBytes ? size - maxBytes : 0;
  // Only the bytes that were there when we looked: a writer appending meanwhile can't make us read more.
  std::string bytes(size - start, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::pread(file.value, bytes.data() + got, bytes.size() - got, static_cast<off_t>(start + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);

  std::string text = Utf8::repaired(bytes);
  if (start > 0) text.insert(0, truncatedPrefix);
  return text;
}

void clearLog(const Paths& paths, const UUID& projectID) {
  int result;
  do {
    result = ::truncate(fileOf(paths, projectID).c_str(), 0);
  } while (result != 0 && errno == EINTR);
}

void deleteLog(const Paths& paths, const UUID& projectID) {
  std::error_code ignored;
  std::filesystem::remove(fileOf(paths, projectID), ignored);
}

}  // namespace corvale::LogStore
