/*
 * Tests how simulator memory use is measured. launchdSimPIDs maps each requested UDID to its
 * launchd_sim root PID, taken from pgrep-style output. measureFootprints then walks each root's
 * process tree through a ProcessInfo table, counting processes and summing footprints. The
 * PgrepRunner is injected as a callable that returns optional output, so a failed pgrep can be
 * modelled. FakeProcessInfo rows give a pid, a parent and a footprint, with nullopt marking a
 * value that can't be read. The last test checks the live ProcessInfo against the real /proc of
 * the running process and of a forked child.
 */
#include "clients/Footprints.h"
#include "support/FakeProcessInfo.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvale {
namespace {

const std::string udidA = "6F3B2C1A-0000-4000-8000-00000000000A";
const std::string udidB = "9D8E7F6A-1111-4111-8111-11111111111B";

// Builds a line of the form "<pid> launchd_sim
// <path>/<udid>/data/var/run/launchd_bootstrap.plist", with the UDID between slashes.
std::string rootLine(int pid, const std::string& udid) {
  return std::to_string(pid) + " launchd_sim /Users/me/Library/Developer/CoreSimulator/Devices/" + udid +
         "/data/var/run/launchd_bootstrap.plist";
}

// The optional counter lets a test assert that pgrep was never run. A nullopt output stands for a
// pgrep that produced nothing.
PgrepRunner pgrepPrinting(std::optional<std::string> output, int* calls = nullptr) {
  return [output, calls] {
    if (calls) ++*calls;
    return output;
  };
}

TEST(Footprints, LaunchdSimPIDsMatchesTheWholeUDIDBetweenItsSlashes) {
  // A prefix of udidA followed by X is a UDID that contains the prefix but isn't it. Asking for
  // the bare prefix must match neither line, because only the whole text between the slashes
  // counts.
  const std::string prefixOfA = udidA.substr(0, 20);
  struct Case {
    const char* name;
    std::string output;
    std::vector<std::string> udids;
    std::map<std::string, std::int32_t> expected;
  };
  const std::vector<Case> cases = {
      {"two simulators and an unrelated process",
       rootLine(101, udidA) + "\n4242 /usr/bin/tail -f data/var/run/launchd_bootstrap\n" + rootLine(202, udidB),
       {udidA, udidB},
       {{udidA, 101}, {udidB, 202}}},
      {"a UDID that prefixes another", rootLine(101, udidA) + "\n" + rootLine(303, prefixOfA + "X"),
       {prefixOfA, udidA},
       {{udidA, 101}}},
      {"lines without a numeric first word", "abc " + rootLine(1, udidA).substr(2) + "\n\n   \n12x " + udidA,
       {udidA},
       {}},
      {"a later line wins", rootLine(101, udidA) + "\n" + rootLine(102, udidA), {udidA}, {{udidA, 102}}},
      {"a UDID not asked for", rootLine(101, udidA), {udidB}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(launchdSimPIDs(c.output, c.udids), c.expected);
  }
}

TEST(Footprints, NoUDIDsOrNoPgrepMatchMeasureNothing) {
  FakeProcessInfo table({{1, 0, 100}});
  int calls = 0;
  // An empty UDID list returns empty before pgrep is called, so calls stays 0.
  EXPECT_TRUE(measureFootprints({}, pgrepPrinting(rootLine(1, udidA), &calls), table).empty());
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(measureFootprints({udidA}, pgrepPrinting(std::nullopt), table).empty());
  // Output without any launchd_sim root yields an empty map, not entries with zero counts.
  EXPECT_TRUE(measureFootprints({udidA}, pgrepPrinting("7 /bin/unrelated"), table).empty());
}

TEST(Footprints, WalksEachTreeOnceThroughCyclesAndUnreadableProcesses) {
  // Simulator A: 10 -> 11 -> 12, and 10 listed again as 12's child (a cycle); 11 listed twice under 10 (a repeated
  // id); 13 is a child whose footprint is unreadable; 14 has an unreadable parent and so is not in the tree.
  // Simulator B: a lone root. 99 belongs to no simulator.
  FakeProcessInfo table({
      {10, 1, 1000},
      {11, 10, 200},
      {12, 11, 30},
      {10, 12, 1000},
      {11, 10, 200},
      {13, 10, std::nullopt},
      {14, std::nullopt, 5},
      {20, 1, 777},
      {99, 1, 1},
  });
  // Children are listed in table order with duplicates kept: 11 appears twice under 10. 14 has no
  // readable parent, so it appears under no one.
  auto children = childrenByParent(table);
  EXPECT_EQ(children[12], std::vector<std::int32_t>{10});
  EXPECT_EQ(children[10], (std::vector<std::int32_t>{11, 11, 13}));
  // For A the expected value is {4, 1230}: 10, 11, 12 and 13 are each counted once, and the
  // footprints add up as 1000 + 200 + 30, with 13 adding nothing. The cycle and the repeated 11
  // are not counted again. B is its lone root with 777, and 99 is no root.
  auto result = measureFootprints({udidA, udidB}, pgrepPrinting(rootLine(10, udidA) + "\n" + rootLine(20, udidB)), table);
  EXPECT_EQ(result, (std::map<std::string, SimulatorFootprint>{{udidA, {4, 1230}}, {udidB, {1, 777}}}));
}

TEST(Footprints, AFailedProcessListingCountsEachRootAlone) {
  FakeProcessInfo empty({});
  // With no process rows, the root found by pgrep is still counted, as one process with footprint
  // 0.
  auto result = measureFootprints({udidA}, pgrepPrinting(rootLine(10, udidA)), empty);
  EXPECT_EQ(result, (std::map<std::string, SimulatorFootprint>{{udidA, {1, 0}}}));
}

TEST(Footprints, LiveProcessInfoReadsParentsAndMemory) {
  // Checks the live reader on this process: it is listed, its parent is getppid(), and its
  // footprint is positive. An invalid pid gives nullopt for both parent and footprint.
  auto live = ProcessInfo::live();
  auto pids = live->listAllPIDs();
  EXPECT_NE(std::find(pids.begin(), pids.end(), getpid()), pids.end());
  EXPECT_EQ(live->parent(getpid()), getppid());
  EXPECT_GT(live->footprint(getpid()).value_or(0), 0);
  EXPECT_EQ(live->parent(-1), std::nullopt);
  EXPECT_EQ(live->footprint(-1), std::nullopt);

  // A child whose command name holds blanks and parentheses: the parent is read after the last ')'.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    prctl(PR_SET_NAME, "x) 1 (y", 0, 0, 0);
    pause();
    _exit(0);
  }
  bool renamed = false;
  // fork returns before the child has renamed itself, so this polls the child's comm up to 5000
  // times at 1 ms intervals until the new name shows.
  for (int i = 0; i < 5000 && !renamed; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/comm", child);
    if (FILE* file = std::fopen(path, "r")) {
      char name[32] = {};
      renamed = std::fgets(name, sizeof name, file) && std::string(name) == "x) 1 (y\n";
      std::fclose(file);
    }
    if (!renamed) usleep(1000);
  }
  EXPECT_TRUE(renamed);
  EXPECT_EQ(live->parent(child), getpid());
  // Kills and reaps the child so that no zombie outlives the test.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace corvale
