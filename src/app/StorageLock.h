#pragma once

#include "runtime/Clock.h"
#include "support/Paths.h"

#include <QLockFile>
#include <string>

namespace corvale {

// One Corvale per storage folder: each process reads projects.json and defaults.json once and rewrites them whole
// from its own copy, so a second one on the same folder would drop what the first adds. Held from launch until the
// process ends; a lock left by a process that no longer holds it (a crash, another machine's) is taken over.
class StorageLock {
 public:
  // Takes the lock in the storage folder, creating the folder when it is missing. `now` is the date lock files'
  // modification times are read against.
  explicit StorageLock(const Paths& paths, DateGenerator now = [] { return std::chrono::system_clock::now(); });
  StorageLock(const StorageLock&) = delete;
  StorageLock& operator=(const StorageLock&) = delete;

  // Another running Corvale holds the folder, or another launch is taking it over. A folder where no lock can be
  // made (not writable) counts as free: nothing can be saved there either.
  bool isHeldElsewhere() const { return m_heldElsewhere; }

  // What a second launch tells the user on standard error.
  static std::string alreadyRunningMessage(const Paths& paths);

 private:
  bool takeOver(const DateGenerator& now);

  std::string m_file;
  QLockFile m_lock;
  bool m_heldElsewhere = false;
};

}  // namespace corvale
