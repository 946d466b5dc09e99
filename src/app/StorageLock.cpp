#include "app/StorageLock.h"

#include <filesystem>
#include <system_error>

namespace corvale {

StorageLock::StorageLock(const Paths& paths)
    : m_lock(QString::fromStdString((paths.storageFolder() / "corvale.lock").string())) {
  std::error_code ignored;
  std::filesystem::create_directories(paths.storageFolder(), ignored);
  // Held for the process's whole life, so never stale by age: only a holder that no longer runs leaves it stale.
  m_lock.setStaleLockTime(0);
  if (m_lock.tryLock(0)) return;
  // Qt asks whether the holder still runs only when the file names this machine, so a lock restored from a backup
  // of another Mac would turn every launch away. A live holder keeps the file's own lock, which the removal needs:
  // only a file nobody holds is taken over.
  if (m_lock.error() == QLockFile::LockFailedError && m_lock.removeStaleLockFile() && m_lock.tryLock(0)) return;
  m_heldElsewhere = m_lock.error() == QLockFile::LockFailedError;
}

std::string StorageLock::alreadyRunningMessage(const Paths& paths) {
  return "corvale: Corvale is already running on " + paths.storageFolder().string();
}

}  // namespace corvale
