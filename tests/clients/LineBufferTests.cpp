/*
 * Tests LineBuffer, which takes chunks of bytes in any cut and returns the complete lines that end
 * in a line feed, without the line feed. A carriage return or a NUL stays inside a line. Invalid
 * UTF-8 becomes replacement bytes, and a character split across reads is held until its remaining
 * bytes arrive. flush returns the unterminated rest once and then nullopt.
 */
#include "clients/LineBuffer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvale {
namespace {

TEST(LineBuffer, SplitsReadsIntoLines) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::vector<std::string> lines;
    std::optional<std::string> flushed;
  };
  // Each case feeds its reads in order and gathers the lines from every append. flushed is what is
  // left after the last read, with nullopt when nothing is pending.
  const std::vector<Case> cases = {
      {"empty line between, no final line feed", {"a\n\nb"}, {"a", ""}, "b"},
      {"carriage return stays in the line", {"x\r\n"}, {"x\r"}, std::nullopt},
      {"nothing", {}, {}, std::nullopt},
      {"empty read", {""}, {}, std::nullopt},
      {"only line feeds", {"\n\n"}, {"", ""}, std::nullopt},
      {"three-byte character split across reads", {"\xE2\x82", "\xAC\n"}, {"\xE2\x82\xAC"}, std::nullopt},
      {"line spread over three reads", {"ab", "c", "d\ne"}, {"abcd"}, "e"},
      {"line feed at the end of a read", {"a\n", "b\n"}, {"a", "b"}, std::nullopt},
      {"line feed alone in a read", {"a", "\n", "b"}, {"a"}, "b"},
      {"invalid byte", {"a\xFF" "b\n"}, {"a\xEF\xBF\xBD" "b"}, std::nullopt},
      {"truncated character before the line feed is one replacement", {"\xE2\x82\n"}, {"\xEF\xBF\xBD"}, std::nullopt},
      {"truncated character in the flushed rest", {"ok\xC3"}, {}, "ok\xEF\xBF\xBD"},
      {"carriage return alone is not a line end", {"a\rb"}, {}, "a\rb"},
      {"NUL byte kept", {std::string("a\0b\n", 4)}, {std::string("a\0b", 3)}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineBuffer buffer;
    std::vector<std::string> lines;
    for (const auto& read : c.reads) {
      for (auto& line : buffer.append(read)) lines.push_back(std::move(line));
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(buffer.flush(), c.flushed);
    // A second flush right after the first must find nothing, so flush clears what it returns.
    EXPECT_EQ(buffer.flush(), std::nullopt) << "flush empties the buffer";
  }
}

TEST(LineBuffer, EveryWayOfCuttingTheBytesGivesTheSameLines) {
  // Mixes a three-byte and a four-byte character, an invalid byte, a CRLF line, an empty line and
  // an unterminated tail.
  const std::string bytes = "first \xE2\x82\xAC line\r\n\nsecond \xF0\x9F\x98\x80\xFF\nlast";
  const std::vector<std::string> expected = {"first \xE2\x82\xAC line\r", "", "second \xF0\x9F\x98\x80\xEF\xBF\xBD"};
  // Every cut from 0 to size, both ends included, is tried. This covers an empty first or second
  // read and cuts inside every multi-byte character, and all must give the same lines and rest.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    LineBuffer buffer;
    auto lines = buffer.append(bytes.substr(0, cut));
    for (auto& line : buffer.append(bytes.substr(cut))) lines.push_back(std::move(line));
    EXPECT_EQ(lines, expected) << "cut at " << cut;
    EXPECT_EQ(buffer.flush(), "last") << "cut at " << cut;
  }
}

}  // namespace
}  // namespace corvale
