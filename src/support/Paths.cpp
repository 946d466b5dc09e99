#include "support/Paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace corvale {

Paths Paths::live() {
  if (const char* home = std::getenv("HOME"); home && *home) return forHome(home);
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return forHome(entry->pw_dir);
  return forHome("/");
}

}  // namespace corvale
