#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace corvale::test {

inline std::filesystem::path fixturePath(const std::string& relative) {
  return std::filesystem::path(CORVALE_TEST_FIXTURES) / relative;
}

// The whole file under tests/fixtures, byte for byte.
inline std::string readFixture(const std::string& relative) {
  std::ifstream in(fixturePath(relative), std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + relative);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace corvale::test
