#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace corvale::testing {

// The bytes of a file under tests/fixtures; empty (and a failed test) when it is missing.
inline std::string fixtureFile(const std::string& relativePath) {
  std::ifstream file(std::string(CORVALE_TEST_FIXTURES) + "/" + relativePath, std::ios::binary);
  if (!file) {
    ADD_FAILURE() << "missing fixture " << relativePath;
    return {};
  }
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace corvale::testing

namespace corvale::testing {

inline std::filesystem::path fixturePath(const std::string& relativePath) {
  return std::filesystem::path(CORVALE_TEST_FIXTURES) / relativePath;
}

}  // namespace corvale::testing
