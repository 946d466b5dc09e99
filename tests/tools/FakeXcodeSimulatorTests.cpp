// The stand-in's booted simulators: real process trees that pgrep finds the way macOS's pgrep prints them, and
// that shutdown ends without touching anything else.
#include "support/FakeXcode.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace corvale {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string marker(const std::string& udid) { return "/" + udid + "/data/var/run/launchd_bootstrap"; }

// pgrep's lines for the simulator, as "PID command-line" pairs.
std::vector<std::pair<int, std::string>> pgrepLines(const FakeXcode& fake, const std::string& pattern) {
  std::vector<std::pair<int, std::string>> lines;
  std::istringstream output(fake.run("pgrep", {"-lf", pattern}).output);
  for (std::string line; std::getline(output, line);) {
    auto blank = line.find(' ');
    lines.emplace_back(std::stoi(line.substr(0, blank)), line.substr(blank + 1));
  }
  return lines;
}

std::size_t childCount(int pid) {
  std::size_t count = 0;
  std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  for (int child; children >> child;) ++count;
  return count;
}

TEST(FakeXcodeSimulators, ABootedSimulatorIsAProcessTreeThatPgrepFinds) {
  FakeXcode fake;
  const auto udid = fake.simulator("iPhone 16 Pro").udid;
  EXPECT_EQ(fake.run("pgrep", {"-lf", marker(udid)}).exitStatus, 1);  // nothing yet, and never itself

  ASSERT_EQ(fake.run("xcrun", {"simctl", "bootstatus", udid, "-b"}).exitStatus, 0);
  auto lines = pgrepLines(fake, marker(udid));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0].second, HasSubstr("launchd_sim "));
  EXPECT_THAT(lines[0].second, HasSubstr(marker(udid) + ".plist"));
  const int root = lines[0].first;
  const std::size_t services = childCount(root);
  EXPECT_GT(services, 170u);
  EXPECT_NE(::getpgid(root), ::getpgid(0));  // a process group of its own, out of its caller's reach

  // A service switched off is still running until the next boot, and gone after it.
  ASSERT_EQ(fake.run("xcrun", {"simctl", "spawn", udid, "launchctl", "disable", "system/com.apple.tipsd"}).exitStatus, 0);
  EXPECT_EQ(childCount(root), services);
  ASSERT_EQ(fake.run("xcrun", {"simctl", "shutdown", udid}).exitStatus, 0);
  EXPECT_EQ(::kill(root, 0) == 0 && childCount(root) > 0, false);
  ASSERT_EQ(fake.run("xcrun", {"simctl", "bootstatus", udid, "-b"}).exitStatus, 0);
  lines = pgrepLines(fake, marker(udid));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(childCount(lines[0].first), services - 1);
  EXPECT_EQ(fake.run("xcrun", {"simctl", "spawn", udid, "launchctl", "print-disabled", "system"}).output,
            "disabled services = {\n\t\"com.apple.tipsd\" => disabled\n}\n");
}

TEST(FakeXcodeSimulators, ShutdownEndsOnlyThatSimulatorsOwnProcesses) {
  FakeXcode fake;
  const auto first = fake.simulator("iPhone 16 Pro").udid;
  const auto second = fake.simulator("iPhone 16", "iOS-18-2").udid;
  ASSERT_EQ(fake.run("xcrun", {"simctl", "bootstatus", first, "-b"}).exitStatus, 0);
  ASSERT_EQ(fake.run("xcrun", {"simctl", "bootstatus", second, "-b"}).exitStatus, 0);
  ASSERT_EQ(fake.run("xcrun", {"simctl", "shutdown", first}).exitStatus, 0);
  EXPECT_TRUE(pgrepLines(fake, marker(first)).empty());
  EXPECT_EQ(pgrepLines(fake, marker(second)).size(), 1u);

  // A recorded root that is no longer the simulator's launchd (here: this test's own child) is never signalled.
  // The simulator's real tree, now unrecorded, is still ended by the helper's teardown.
  pid_t bystander = ::fork();
  ASSERT_GE(bystander, 0);
  if (bystander == 0) {
    ::pause();
    _exit(0);
  }
  auto world = fake.world();
  for (auto& device : world["devices"])
    if (device["udid"] == second) device["launchdPid"] = bystander;
  std::ofstream(fake.stateFolder() / "world.json") << world.dump(2);
  ASSERT_EQ(fake.run("xcrun", {"simctl", "shutdown", second}).exitStatus, 0);
  EXPECT_EQ(::waitpid(bystander, nullptr, WNOHANG), 0);  // still running
  ::kill(bystander, SIGKILL);
  ::waitpid(bystander, nullptr, 0);
}

TEST(FakeXcodeSimulators, EveryWayToBootStartsATreeAndShutdownAllEndsThem) {
  FakeXcode fake;
  struct Case {
    std::string name, runtime;
    std::vector<std::string> boot;  // the subcommand, then what follows the UDID
  };
  const std::vector<Case> cases = {
      {"iPhone 16 Pro", "iOS-18-5", {"boot"}},
      {"iPhone 16", "iOS-18-2", {"bootstatus", "-b"}},
  };
  std::vector<std::string> udids;
  for (const auto& c : cases) {
    const auto udid = fake.simulator(c.name, c.runtime).udid;
    udids.push_back(udid);
    std::vector<std::string> args{"simctl", c.boot[0], udid};
    args.insert(args.end(), c.boot.begin() + 1, c.boot.end());
    ASSERT_EQ(fake.run("xcrun", args).exitStatus, 0) << c.name;
    const auto lines = pgrepLines(fake, marker(udid));
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_GT(childCount(lines[0].first), 170u) << c.name;
  }

  // A shutdown whose simulators linger in the listings has still ended their processes.
  fake.linger("xcrun", {"simctl", "shutdown", "all"}, "Shutting Down", -1);
  ASSERT_EQ(fake.run("xcrun", {"simctl", "shutdown", "all"}).exitStatus, 0);
  const auto listing = fake.run("xcrun", {"simctl", "list", "-j", "devices", udids[0]}).output;
  EXPECT_THAT(listing, HasSubstr("\"state\" : \"Shutting Down\""));
  for (const auto& udid : udids) EXPECT_TRUE(pgrepLines(fake, marker(udid)).empty()) << udid;
}

TEST(FakeXcodeSimulators, EraseForgetsTheLaunchctlOverrides) {
  FakeXcode fake;
  const auto udid = fake.simulator("iPhone 16 Pro").udid;
  auto simctl = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "simctl");
    return fake.run("xcrun", args);
  };
  ASSERT_EQ(simctl({"bootstatus", udid, "-b"}).exitStatus, 0);
  ASSERT_EQ(simctl({"spawn", udid, "launchctl", "disable", "system/com.apple.tipsd"}).exitStatus, 0);
  ASSERT_EQ(simctl({"shutdown", udid}).exitStatus, 0);
  ASSERT_EQ(simctl({"erase", udid}).exitStatus, 0);
  ASSERT_EQ(simctl({"bootstatus", udid, "-b"}).exitStatus, 0);
  EXPECT_EQ(simctl({"spawn", udid, "launchctl", "print-disabled", "system"}).output, "disabled services = {\n}\n");
}

TEST(FakeXcodeSimulators, AStoppedSpawnEndsEverythingItsCommandStarted) {
  FakeXcode fake;
  const auto udid = fake.simulator("iPhone 16 Pro").udid;
  ASSERT_EQ(fake.run("xcrun", {"simctl", "bootstatus", udid, "-b"}).exitStatus, 0);
  // One job stays in the command's process group, the other leaves it; each prints its pid once it is settled.
  const std::string xcrun = (fake.root() / "usr/bin/xcrun").string();
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t spawn = ::fork();
  ASSERT_GE(spawn, 0);
  if (spawn == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::execl(xcrun.c_str(), xcrun.c_str(), "simctl", "spawn", udid.c_str(), "/bin/sh", "-c",
            "sh -c 'echo $$; exec sleep 30' & setsid sh -c 'echo $$; exec sleep 30' & wait", nullptr);
    _exit(127);
  }
  ::close(out[1]);
  std::FILE* started = ::fdopen(out[0], "r");
  std::vector<int> jobs(2, 0);
  ASSERT_EQ(std::fscanf(started, "%d %d", &jobs[0], &jobs[1]), 2);
  std::fclose(started);

  ::kill(spawn, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(spawn, &status, 0), spawn);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  for (int job : jobs) {
    std::string commandLine;
    std::getline(std::ifstream("/proc/" + std::to_string(job) + "/cmdline"), commandLine);
    EXPECT_NE(commandLine.substr(0, 6), std::string("sleep\0", 6)) << job << " is still running";
  }
}

// A simulator on its way down or up answers every command with simctl's refusal for that state until the
// listings show it settled.
TEST(FakeXcodeSimulators, CommandsInATransitionalStateAnswerWithSimctlsTexts) {
  FakeXcode fake;
  const auto udid = fake.simulator("iPhone 16 Pro").udid;
  const std::string app = (fake.home() / "Shop.app").string();
  std::filesystem::create_directories(app);
  auto refusal = [](const std::string& text) {
    return "An error was encountered processing the command (domain=com.apple.CoreSimulator.SimError, code=405):\n" + text + "\n";
  };
  struct Case {
    std::vector<std::string> args;
    std::string refusal;
  };
  auto check = [&](const std::string& state, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
      std::vector<std::string> args{"simctl"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      auto run = fake.run("xcrun", args);
      EXPECT_EQ(run.exitStatus, 149) << state << ": " << c.args[0];
      EXPECT_TRUE(run.output.ends_with(refusal(c.refusal + " in current state: " + state))) << run.output;
    }
  };

  ASSERT_EQ(fake.run("xcrun", {"simctl", "boot", udid}).exitStatus, 0);
  fake.linger("xcrun", {"simctl", "shutdown", udid}, "Shutting Down", 2);
  ASSERT_EQ(fake.run("xcrun", {"simctl", "shutdown", udid}).exitStatus, 0);
  check("Shutting Down", {{{"boot", udid}, "Unable to boot device"},
                          {{"bootstatus", udid, "-b"}, "Unable to boot device"},
                          {{"shutdown", udid}, "Unable to shutdown device"},
                          {{"erase", udid}, "Unable to erase contents and settings"},
                          {{"install", udid, app}, "Unable to lookup"},
                          {{"launch", udid, "com.example.Shop"}, "Unable to lookup"}});
  EXPECT_TRUE(pgrepLines(fake, marker(udid)).empty());  // its processes ended all the same
  for (int poll = 0; poll < 2; ++poll) fake.run("xcrun", {"simctl", "list", "-j", "devices", udid});
  ASSERT_EQ(fake.run("xcrun", {"simctl", "boot", udid}).exitStatus, 0);  // settled: shut down, and it boots

  fake.clearFaults();
  ASSERT_EQ(fake.run("xcrun", {"simctl", "shutdown", udid}).exitStatus, 0);
  fake.linger("xcrun", {"simctl", "boot", udid}, "Booting", 1);
  ASSERT_EQ(fake.run("xcrun", {"simctl", "boot", udid}).exitStatus, 0);
  check("Booting", {{{"boot", udid}, "Unable to boot device"}, {{"install", udid, app}, "Unable to lookup"}});
  // bootstatus waits for a boot in progress instead of refusing it.
  EXPECT_EQ(fake.run("xcrun", {"simctl", "bootstatus", udid, "-b"}).exitStatus, 0);
}

TEST(FakeXcodeSimulators, DeleteRemovesTheSimulatorAndEndsItsProcesses) {
  FakeXcode fake;
  const auto udid = fake.simulator("iPhone 16 Pro").udid;
  ASSERT_EQ(fake.run("xcrun", {"simctl", "boot", udid}).exitStatus, 0);
  ASSERT_EQ(pgrepLines(fake, marker(udid)).size(), 1u);
  auto deleted = fake.run("xcrun", {"simctl", "delete", udid});
  EXPECT_EQ(deleted.exitStatus, 0);
  EXPECT_EQ(deleted.output, "");
  EXPECT_TRUE(pgrepLines(fake, marker(udid)).empty());
  EXPECT_THAT(fake.run("xcrun", {"simctl", "list", "-j", "devices"}).output, Not(HasSubstr(udid)));
  auto again = fake.run("xcrun", {"simctl", "delete", udid});
  EXPECT_EQ(again.exitStatus, 148);
  EXPECT_EQ(again.output, "Invalid device: " + udid + "\n");
}

TEST(FakeXcodeSimulators, SpawnNeedsABootedSimulator) {
  FakeXcode fake;
  const auto udid = fake.simulator("iPhone 16 Pro").udid;
  auto run = fake.run("xcrun", {"simctl", "spawn", udid, "launchctl", "print-disabled", "system"});
  EXPECT_EQ(run.exitStatus, 149);
  EXPECT_THAT(run.output, HasSubstr("current state: Shutdown"));
}

}  // namespace
}  // namespace corvale
