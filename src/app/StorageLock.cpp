#include "app/StorageLock.h"

#include "clients/UniqueFd.h"

#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace corvale {

namespace {

namespace fs = std::filesystem;

// How long a lock file that names no holder yet counts as a launch still writing it.
constexpr std::chrono::seconds launchInProgress{10};

// A takeover holds this for the moment it takes: long enough to tell a stale one from a busy one, so a guard left
// on another machine (which Qt can't ask about its holder) stops takeovers only that long.
constexpr std::chrono::seconds guardStaleTime{10};

// The lock file as one read found it: which file it was, when it was last written and what it says.
struct Holder {
  dev_t device = 0;
  ino_t inode = 0;
  fs::file_time_type modified;
  std::string content;
  bool operator==(const Holder&) const = default;

  // Qt writes the holder's pid on the first line once the file is locked; until then the file names nobody.
  bool namesHolder() const {
    const auto end = content.find('\n');
    if (end == std::string::npos) return false;
    long long pid = 0;
    const auto [rest, error] = std::from_chars(content.data(), content.data() + end, pid);
    return error == std::errc() && rest == content.data() + end && pid > 0;
  }
};

// Nothing when there is no file; what can't be read stays empty, as a file nobody wrote to yet.
std::optional<Holder> readHolder(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return std::nullopt;
  Holder holder;
  holder.device = status.st_dev;
  holder.inode = status.st_ino;
  std::error_code error;
  holder.modified = fs::last_write_time(file, error);
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  if (in && content << in.rdbuf()) holder.content = content.str();
  return holder;
}

// Removes the very file that was read, and only while nobody holds it: a live holder keeps a flock on the file for its
// whole life, as QLockFile takes it. The flock alone decides: where flock and fcntl locks share one list (macOS, the
// BSDs), an fcntl lock taken beside our own flock would be refused by it. Removed through the locked file, so no
// file another launch made meanwhile under the same name can be the one removed.
bool removeUnheld(const fs::path& file, const Holder& seen) {
  UniqueFd fd(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  struct stat status {};
  if (!fd || ::fstat(fd.get(), &status) != 0 || status.st_dev != seen.device || status.st_ino != seen.inode)
    return false;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  struct stat named {};
  if (::stat(file.c_str(), &named) != 0 || named.st_dev != seen.device || named.st_ino != seen.inode) return false;
  return ::unlink(file.c_str()) == 0;
}

}  // namespace

StorageLock::StorageLock(const Paths& paths, DateGenerator now)
    : m_file((paths.storageFolder() / "corvale.lock").string()), m_lock(QString::fromStdString(m_file)) {
  std::error_code ignored;
  fs::create_directories(paths.storageFolder(), ignored);
  // Held for the process's whole life, so never stale by age: only a holder that no longer runs leaves it stale.
  m_lock.setStaleLockTime(0);
  if (m_lock.tryLock(0)) return;
  if (m_lock.error() != QLockFile::LockFailedError) return;
  m_heldElsewhere = !takeOver(now);
}

// Qt asks whether the holder still runs only when the file names this machine, so a lock restored from a backup of
// another Mac would turn every launch away: a file nobody holds is taken over here.
bool StorageLock::takeOver(const DateGenerator& now) {
  const auto seen = readHolder(m_file);
  if (!seen) return m_lock.tryLock(0);  // gone meanwhile: making it is one atomic step
  // A launch creates the file, then locks it, then writes its pid: a file that names nobody is a launch on its way
  // until no launch can still be writing it. Either way round, so a clock set back can't make it look brand new.
  if (!seen->namesHolder()) {
    const auto age = now() - std::chrono::file_clock::to_sys(seen->modified);
    if (age < launchInProgress && age > -launchInProgress) return false;
  }
  // One takeover at a time: a second launch taking over the same file could remove the first one's new lock.
  QLockFile guard(QString::fromStdString(m_file + ".takeover"));
  guard.setStaleLockTime(guardStaleTime);
  if (!guard.tryLock(0)) return false;
  // Replaced since it was read: another launch has it now.
  if (readHolder(m_file) != seen) return false;
  return removeUnheld(m_file, *seen) && m_lock.tryLock(0);
}

std::string StorageLock::alreadyRunningMessage(const Paths& paths) {
  return "corvale: Corvale is already running on " + paths.storageFolder().string();
}

}  // namespace corvale
