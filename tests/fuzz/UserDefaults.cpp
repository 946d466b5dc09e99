// The defaults file: any content gives typed values or none, never a crash or undefined behaviour.
#include "FuzzCheck.h"
#include "runtime/AtomicFile.h"
#include "runtime/UserDefaults.h"

#include <filesystem>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvale;
  static const auto file =
      std::filesystem::temp_directory_path() / ("corvale-fuzz-defaults-" + std::to_string(::getpid()) + ".json");
  if (writeFileAtomically(file, fuzz::text(data, size))) return 0;
  JsonFileUserDefaults defaults(file);
  for (const char* key : {"a", "corvale.lastUpdateCheckAt", "corvale.agentServerEnabled"}) {
    (void)defaults.date(key);
    (void)defaults.boolValue(key);
    (void)defaults.string(key);
    (void)defaults.number(key);
  }
  std::filesystem::remove(file);
  return 0;
}
