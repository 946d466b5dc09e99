#include "support/LogStore.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

class LogStoreTest : public ::testing::Test {
 protected:
  testing::TemporaryFolder home;
  Paths paths = Paths::forHome(home.path());
  UUID id = *UUID::parse("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");

  std::filesystem::path file() { return LogStore::url(paths, id); }
  void writeLines(bool truncate, const std::vector<std::string>& lines) {
    auto writer = LogStore::Writer::make(file(), truncate);
    ASSERT_TRUE(writer);
    for (const auto& line : lines) writer->write(line);
  }
};

TEST_F(LogStoreTest, UrlCreatesTheFolderButNotTheFile) {
  auto url = LogStore::url(paths, id);
  EXPECT_EQ(url, home.path() / "Library/Caches/Corvale/Logs/0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9.log");
  EXPECT_TRUE(std::filesystem::is_directory(url.parent_path()));
  EXPECT_FALSE(std::filesystem::exists(url));
}

TEST_F(LogStoreTest, BuildsStartAfreshAndRunsAppend) {
  writeLines(false, {"run 1 line"});
  writeLines(true, {"build line 1", "", "build line 3 \xE2\x80\xA6"});
  EXPECT_EQ(testing::readAll(file()), "build line 1\n\nbuild line 3 \xE2\x80\xA6\n");
  writeLines(false, {"console a", "console b"});
  EXPECT_EQ(LogStore::tail(paths, id), "build line 1\n\nbuild line 3 \xE2\x80\xA6\nconsole a\nconsole b\n");
}

TEST_F(LogStoreTest, ALateLineFromACancelledWriterNeverReachesTheNextLog) {
  auto cancelled = LogStore::Writer::make(file(), true);
  ASSERT_TRUE(cancelled);
  cancelled->write(std::string(5000, 'x'));
  auto next = LogStore::Writer::make(file(), true);
  ASSERT_TRUE(next);
  next->write("new build");
  cancelled->write("late line");
  next->write("second");
  EXPECT_EQ(testing::readAll(file()), "new build\nsecond\n");
}

TEST_F(LogStoreTest, ClearingEmptiesInPlaceSoOpenWritersCarryOn) {
  auto build = LogStore::Writer::make(file(), true);
  auto console = LogStore::Writer::make(file(), false);
  ASSERT_TRUE(build && console);
  build->write("compiling");
  console->write("hello");
  LogStore::clearLog(paths, id);
  EXPECT_EQ(LogStore::tail(paths, id), "");
  build->write("linking");
  console->write("still here");
  EXPECT_EQ(testing::readAll(file()), "linking\nstill here\n");

  LogStore::deleteLog(paths, id);
  LogStore::clearLog(paths, id);  // no log: none is made
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(LogStoreTest, Tail) {
  const std::string prefix = "\xE2\x80\xA6(earlier output truncated)\xE2\x80\xA6\n";
  ASSERT_EQ(LogStore::truncatedPrefix, prefix);
  ASSERT_EQ(prefix.size(), 33u);
  const std::string exact(256000, 'a');
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nothing: no file
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"never built", std::nullopt, ""},
      {"empty file", "", ""},
      {"exactly the limit: whole, no prefix", exact, exact},
      {"one byte more: the first byte dropped", "b" + exact, prefix + exact},
      {"a cut inside a character shows replacement characters",
       std::string(10, 'z') + "\xE2\x80\xA6" + std::string(255998, 'a'),
       prefix + "\xEF\xBF\xBD\xEF\xBF\xBD" + std::string(255998, 'a')},
      {"invalid bytes inside are repaired", "ok \xFF end\n", "ok \xEF\xBF\xBD end\n"},
  };
  for (const auto& c : cases) {
    LogStore::deleteLog(paths, id);
    if (c.content) testing::writeFile(file(), *c.content);
    auto tail = LogStore::tail(paths, id, LogStore::tailBytes);
    // Compared as a flag so a mismatch doesn't print a quarter megabyte.
    EXPECT_TRUE(tail == c.expected) << c.name << ": got " << tail.size() << " bytes starting " << tail.substr(0, 60);
  }
}

TEST_F(LogStoreTest, FailuresDegradeQuietly) {
  writeLines(true, {"x"});
  LogStore::deleteLog(paths, id);
  EXPECT_FALSE(std::filesystem::exists(file()));
  LogStore::deleteLog(paths, id);  // the second call does nothing

  // A logs "folder" that is a file: no writer, an empty tail.
  std::filesystem::remove_all(paths.logsFolder());
  testing::writeFile(paths.logsFolder(), "not a folder");
  EXPECT_FALSE(LogStore::Writer::make(LogStore::url(paths, id), true));
  EXPECT_EQ(LogStore::tail(paths, id), "");
}

}  // namespace
}  // namespace corvale
