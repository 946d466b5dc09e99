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
  m_heldElsewhere = !m_lock.tryLock(0) && m_lock.error() == QLockFile::LockFailedError;
}

std::string StorageLock::alreadyRunningMessage(const Paths& paths) {
  return "corvale: Corvale is already running on " + paths.storageFolder().string();
}

}  // namespace corvale
