/*
 * Turns a mangled type name into readable text for test failure messages, stripping every project
 * namespace prefix.
 */
#include "support/TestStore.h"

#include <cstdlib>

namespace corvale::testing_detail {

std::string demangle(const char* name) {
  int status = 0;
  char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  // A failed demangle or a null buffer falls back to the raw name.
  std::string result = status == 0 && readable ? readable : name;
  std::free(readable);
  // Our own namespace adds nothing to a message.
  for (std::string prefix : {"corvale::"})
    for (auto at = result.find(prefix); at != std::string::npos; at = result.find(prefix)) result.erase(at, prefix.size());
  return result;
}

}  // namespace corvale::testing_detail
