#pragma once

#include <cstddef>
#include <string>

namespace corvale::testing {

// JSON nested `depth` deep, for inputs that would run recursive code past the stack: {"a":{"a":...1...}} and
// [[...]].
inline std::string deepObject(std::size_t depth) {
  std::string text;
  text.reserve(depth * 6 + 1);
  for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
  text += '1';
  text.append(depth, '}');
  return text;
}

inline std::string deepArray(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace corvale::testing
