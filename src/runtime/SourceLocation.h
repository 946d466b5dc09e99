#pragma once

#include <cstdint>
#include <source_location>

namespace corvale {

// Where a call was written. std::source_location where the standard library has it; clang before 15 with
// libstdc++ ships the header empty, and there the same builtins the library would use fill a small stand-in, so
// the core also builds with that clang (the fuzz targets need it).
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), std::uint_least32_t line = __builtin_LINE(),
                                          const char* function = __builtin_FUNCTION()) noexcept {
    SourceLocation location;
    location.m_file = file;
    location.m_line = line;
    location.m_function = function;
    return location;
  }
  constexpr const char* file_name() const noexcept { return m_file; }
  constexpr std::uint_least32_t line() const noexcept { return m_line; }
  constexpr std::uint_least32_t column() const noexcept { return 0; }
  constexpr const char* function_name() const noexcept { return m_function; }

 private:
  const char* m_file = "";
  std::uint_least32_t m_line = 0;
  const char* m_function = "";
};
#endif

}  // namespace corvale
