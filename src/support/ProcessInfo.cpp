/*
 * Answers process queries from the kernel, with the backend picked at compile time: on Apple
 * platforms through libproc calls, elsewhere by reading the text files under /proc. Neither class
 * holds members, so every query stands alone and reflects only the moment it runs. On Linux,
 * readSmall loads a file into a stack buffer the caller owns, number parses a leading decimal, and
 * statusKilobytes finds one field of a status file. A process that ends midway simply yields an
 * empty answer.
 */
#include "support/ProcessInfo.h"

#if defined(__APPLE__)
#include <algorithm>
#include <libproc.h>
#include <sys/proc_info.h>
#include <sys/resource.h>
#else
#include <cerrno>
#include <cstdio>
#include <charconv>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#endif

namespace corvale {

namespace {

#if defined(__APPLE__)

class LibprocProcessInfo final : public ProcessInfo {
 public:
  std::vector<std::int32_t> listAllPIDs() const override {
    // A first call without a buffer only sizes the list.
    int count = proc_listallpids(nullptr, 0);
    if (count <= 0) return {};
    // Spare slots absorb processes started between the two calls.
    std::vector<std::int32_t> pids(static_cast<std::size_t>(count) + 64, 0);
    // The size argument is in bytes, not entries; the result is the number of ids written.
    int returned = proc_listallpids(pids.data(), static_cast<int>(pids.size() * sizeof(std::int32_t)));
    if (returned < 1) return {};
    // The count is clamped to the buffer, so a larger result can never grow the vector past the
    // slots that were actually filled.
    pids.resize(std::min(pids.size(), static_cast<std::size_t>(returned)));
    return pids;
  }

  std::optional<std::int32_t> parent(std::int32_t pid) const override {
    proc_bsdinfo info{};
    // Anything short of a whole record means the process is gone or cannot be inspected by this
    // user.
    if (proc_pidinfo(pid, PROC_PIDTBSDINFO, 0, &info, sizeof info) != static_cast<int>(sizeof info)) return std::nullopt;
    return static_cast<std::int32_t>(info.pbi_ppid);
  }

  std::optional<std::int64_t> footprint(std::int32_t pid) const override {
    rusage_info_v6 usage{};
    // A non-zero result means no usage record could be had; ri_phys_footprint is already in bytes.
    if (proc_pid_rusage(pid, RUSAGE_INFO_V6, reinterpret_cast<rusage_info_t*>(&usage)) != 0) return std::nullopt;
    return static_cast<std::int64_t>(usage.ri_phys_footprint);
  }
};

#else

// Reads a small /proc file whole; nothing when it cannot be opened (the process ended, or belongs to someone else).
std::optional<std::string_view> readSmall(const char* path, char* buffer, std::size_t size) {
  // O_CLOEXEC keeps the descriptor out of child processes started while it is open.
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::size_t used = 0;
  // Reads until the buffer is full or the file ends, retrying reads cut short by a signal;
  // anything beyond `size` bytes is dropped.
  while (used < size) {
    ssize_t n = ::read(fd, buffer + used, size - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // An empty read counts as unreadable, so callers never parse an empty view.
  if (used == 0) return std::nullopt;
  return std::string_view(buffer, used);
}

// Parses only the leading number and ignores what follows: "123 kB" gives 123, while " 123" or
// "kB" give nothing.
template <class T>
std::optional<T> number(std::string_view text) {
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// The kB figure of a "Name:   123 kB" line of /proc/PID/status.
std::optional<std::int64_t> statusKilobytes(std::string_view status, std::string_view name) {
  // Callers put a line feed in front of the field name, so "RssAnon:" matches only at the start of
  // a line and never inside a longer field name.
  auto at = status.find(name);
  if (at == std::string_view::npos) return std::nullopt;
  auto rest = status.substr(at + name.size());
  auto digits = rest.find_first_of("0123456789");
  if (digits == std::string_view::npos) return std::nullopt;
  return number<std::int64_t>(rest.substr(digits));
}

class ProcfsProcessInfo final : public ProcessInfo {
 public:
  std::vector<std::int32_t> listAllPIDs() const override {
    std::vector<std::int32_t> pids;
    DIR* dir = ::opendir("/proc");
    if (!dir) return pids;
    while (auto* entry = ::readdir(dir)) {
      std::string_view name = entry->d_name;
      // Only all-digit names are process folders; entries such as "self" are skipped, and a number
      // too large for int32 is dropped by number().
      if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
      if (auto pid = number<std::int32_t>(name)) pids.push_back(*pid);
    }
    ::closedir(dir);
    return pids;
  }

  std::optional<std::int32_t> parent(std::int32_t pid) const override {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
    char buffer[1024];
    auto stat = readSmall(path, buffer, sizeof buffer);
    if (!stat) return std::nullopt;
    // "pid (command) state ppid ...": the command may hold blanks and parentheses, so read after the last ')'.
    auto close = stat->rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    auto rest = stat->substr(close + 1);
    // Example: after ')' the rest is " S 1 ...", so the state is at 1, the next blank at 2, and
    // the parent id "1" at 3.
    auto state = rest.find_first_not_of(' ');
    if (state == std::string_view::npos) return std::nullopt;
    auto ppid = rest.find_first_not_of(' ', rest.find(' ', state));
    if (ppid == std::string_view::npos) return std::nullopt;
    return number<std::int32_t>(rest.substr(ppid));
  }

  // Resident anonymous plus shared memory: what the process keeps in RAM that a file on disk does not back.
  std::optional<std::int64_t> footprint(std::int32_t pid) const override {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", pid);
    char buffer[4096];
    auto status = readSmall(path, buffer, sizeof buffer);
    if (!status) return std::nullopt;
    auto anonymous = statusKilobytes(*status, "\nRssAnon:");
    auto shared = statusKilobytes(*status, "\nRssShmem:");
    // Either field alone is enough, and a missing one counts as zero.
    if (!anonymous && !shared) return std::nullopt;  // kernel threads have no memory of their own
    // Converts kB to bytes: RssAnon 100 and RssShmem 20 give 120 × 1024 = 122880.
    return (anonymous.value_or(0) + shared.value_or(0)) * 1024;
  }
};

#endif

}  // namespace

// Each call makes a new instance; as it carries no state, copies can be shared freely.
std::shared_ptr<const ProcessInfo> ProcessInfo::live() {
#if defined(__APPLE__)
  return std::make_shared<LibprocProcessInfo>();
#else
  return std::make_shared<ProcfsProcessInfo>();
#endif
}

}  // namespace corvale
