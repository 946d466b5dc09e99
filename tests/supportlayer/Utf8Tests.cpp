#include "support/Utf8.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <random>
#include <string>
#include <vector>

namespace corvale {
namespace {

constexpr const char* fffd = "\xEF\xBF\xBD";

std::string times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Utf8, RepairReplacesEachMaximalSubpart) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  const std::string F = fffd;
  const std::vector<Case> cases = {
      {"well-formed text untouched", "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9D\x84\x9E", "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9D\x84\x9E"},
      {"lone trailing byte", "a\x80" "b", "a" + F + "b"},
      {"overlong two-byte form", "\xC0\xAF", F + F},
      {"overlong three-byte form", "\xE0\x80\xAF", F + F + F},
      {"surrogate", "\xED\xA0\x80", F + F + F},
      {"above U+10FFFF", "\xF4\x90\x80\x80", F + F + F + F},
      {"five-byte form", "\xF8\x88\x80\x80\x80", times(5, F)},
      {"truncated four-byte form is one replacement", "\xF0\x9F\x98x", F + "x"},
      {"truncated at the end", "\xE2\x82", F},
      {"truncated then well-formed", "\xE1\x80\xE2\x82\xAC", F + "\xE2\x82\xAC"},
      {"bytes never used", "\xFF\xFE", F + F},
      {"the standard's example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + F + F + F + "b" + F + "c" + F + F + "d"},
      {"error after a long ASCII run", "abcdefghijklmnop\x80qrstuvwxyz0123456789", "abcdefghijklmnop" + F + "qrstuvwxyz0123456789"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8::repaired(c.input), c.expected) << c.name;
}

// ICU's converter replaces maximal subparts too; it serves as the reference on many random byte strings.
std::string repairedByIcu(const std::string& bytes) {
  std::vector<UChar> utf16(bytes.size() * 2 + 1);
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &length, bytes.data(),
                       static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
  EXPECT_TRUE(U_SUCCESS(status));
  std::string out(static_cast<std::size_t>(length) * 3 + 1, '\0');
  int32_t outLength = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &outLength, utf16.data(), length, &status);
  EXPECT_TRUE(U_SUCCESS(status));
  out.resize(static_cast<std::size_t>(outLength));
  return out;
}

TEST(Utf8, RepairAgreesWithIcuOnRandomBytes) {
  // Bytes around every boundary of the well-formed ranges, so most strings mix valid and broken sequences.
  const std::vector<unsigned char> alphabet = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                               0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3,
                                               0xF4, 0xF5, 0xFF};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(0, 24);
  for (int i = 0; i < 20000; ++i) {
    std::string bytes;
    for (std::size_t n = length(random); n > 0; --n) bytes.push_back(static_cast<char>(alphabet[pick(random)]));
    ASSERT_EQ(Utf8::repaired(bytes), repairedByIcu(bytes)) << testing::PrintToString(bytes);
  }
}

}  // namespace
}  // namespace corvale
