#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace corvale {
namespace {

// The fuzz target's checks abort on a violated invariant, so a seed that breaks one fails here too.
TEST(HTTPRequestFuzz, SeedCorpusPasses) {
  std::size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CORVALE_FUZZ_CORPUS "/http-request")) {
    std::ifstream file(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    ++seeds;
  }
  EXPECT_GE(seeds, 5u);
}

}  // namespace
}  // namespace corvale
