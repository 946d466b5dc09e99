// Memory reduction end to end against the stand-in toolchain: real simctl spawns, a real batch script under
// /bin/sh, real launchctl overrides and real process trees.
#include "clients/SimulatorClient.h"
#include "clients/SlimClient.h"
#include "models/SlimCategory.h"
#include "support/Eventually.h"
#include "support/FakeXcode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace corvale {
namespace {

using namespace std::chrono_literals;
using Labels = std::set<std::string>;

// Generous limits for the runs that must not time out; the timeout tests shorten them.
constexpr SlimLimits roomy{.command = 30s, .shutdown = 20s, .poll = 10ms};

class ProgressLog {
 public:
  SlimClient::Progress callback() {
    return [this](const std::string& text) {
      std::lock_guard lock(m_mutex);
      m_texts.push_back(text);
    };
  }
  std::vector<std::string> texts() {
    std::lock_guard lock(m_mutex);
    return m_texts;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_texts;
};

// The first `count` catalogue labels, in sorted order.
Labels catalogueLabels(std::size_t count, std::size_t skip = 0) {
  Labels labels;
  for (const auto& label : SlimCategory::allLabels()) {
    if (skip > 0) {
      --skip;
      continue;
    }
    if (labels.size() == count) break;
    labels.insert(label);
  }
  return labels;
}

class SlimClientTest : public ::testing::Test {
 protected:
  SlimClient client(SlimLimits limits = roomy) const { return SlimClient::live(fake.toolPaths(), limits); }

  std::string udid(std::string_view name = "iPhone 16 Pro") const { return fake.simulator(name).udid; }

  void boot(const std::string& id) const { ASSERT_TRUE(bootSimulator(fake.toolPaths(), id)); }

  // Runs launchctl inside the booted simulator, as a user at a terminal would.
  void launchctl(const std::string& id, const std::string& action, const std::string& label) const {
    ASSERT_EQ(fake.run("xcrun", {"simctl", "spawn", id, "launchctl", action, "system/" + label}).exitStatus, 0);
  }

  std::vector<FakeXcode::Call> batches(const std::string& id) const {
    return fake.calls("xcrun", {"simctl", "spawn", id, "/bin/sh", "-c"});
  }

  FakeXcode fake;
};

TEST_F(SlimClientTest, SwitchesOffInBatchesOf40RebootsAndTheFootprintDrops) {
  const auto id = udid();
  const auto wanted = catalogueLabels(41);
  auto slim = client();
  boot(id);
  auto before = slim.measure({id}, {});
  ASSERT_TRUE(before.contains(id));

  ProgressLog progress;
  auto outcome = slim.ensure(id, wanted, progress.callback(), {});
  ASSERT_TRUE(outcome) << outcome.error().description();
  EXPECT_EQ(*outcome, (SlimOutcome{true, 41}));
  EXPECT_EQ(progress.texts(), (std::vector<std::string>{"Booting the simulator\u2026",
                                                        "Switching off 41 background services\u2026",
                                                        "40/41 services updated\u2026", "41/41 services updated\u2026",
                                                        "Restarting the simulator to apply the change\u2026"}));
  auto calls = batches(id);
  ASSERT_EQ(calls.size(), 2u);
  const std::vector<std::string> firstLabels(wanted.begin(), std::next(wanted.begin(), 40));
  EXPECT_EQ(std::vector<std::string>(calls[0].args.begin() + 6, calls[0].args.begin() + 8),
            (std::vector<std::string>{"corvale-slim", "disable"}));
  EXPECT_EQ(std::vector<std::string>(calls[0].args.begin() + 8, calls[0].args.end()), firstLabels);
  EXPECT_EQ(std::vector<std::string>(calls[1].args.begin() + 8, calls[1].args.end()),
            std::vector<std::string>{*wanted.rbegin()});
  EXPECT_EQ(fake.calls("xcrun", {"simctl", "shutdown", id}).size(), 1u);

  auto disabled = slim.readDisabled(id, {});
  ASSERT_TRUE(disabled);
  EXPECT_EQ(*disabled, wanted);

  auto after = slim.measure({id}, {});
  ASSERT_TRUE(after.contains(id));
  EXPECT_EQ(after[id].processes, before[id].processes - 41);
  EXPECT_LT(after[id].bytes, before[id].bytes);

  // Asked again for the same set: nothing to change, so no batch and no reboot.
  ProgressLog again;
  auto unchanged = slim.ensure(id, wanted, again.callback(), {});
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(*unchanged, (SlimOutcome{false, 41}));
  EXPECT_EQ(again.texts(), std::vector<std::string>{"Booting the simulator\u2026"});
  EXPECT_EQ(batches(id).size(), 2u);
  EXPECT_EQ(fake.calls("xcrun", {"simctl", "shutdown", id}).size(), 1u);
}

TEST_F(SlimClientTest, KeepingOnlyTheStoreCategorySwitchesOffTheRestAndRestoringBringsItBack) {
  const auto id = udid();
  auto slim = client();
  boot(id);
  const auto before = slim.measure({id}, {}).at(id);
  const auto wanted = SlimCategory::labelsToDisable({"store"}, {});
  auto reduced = slim.ensure(id, wanted, [](const std::string&) {}, {});
  ASSERT_TRUE(reduced) << reduced.error().description();
  EXPECT_EQ(*reduced, (SlimOutcome{true, 156}));
  const auto after = slim.measure({id}, {}).at(id);
  EXPECT_EQ(after.processes, before.processes - 156);
  EXPECT_LT(after.bytes, before.bytes);
  auto listed = fake.run("xcrun", {"simctl", "spawn", id, "launchctl", "print-disabled", "system"});
  EXPECT_EQ(listed.output.find("\"com.apple.apsd\" => disabled"), std::string::npos);
  EXPECT_NE(listed.output.find("\"com.apple.assistantd\" => disabled"), std::string::npos);

  auto restored = slim.ensure(id, {}, [](const std::string&) {}, {});
  ASSERT_TRUE(restored) << restored.error().description();
  EXPECT_EQ(*restored, (SlimOutcome{true, 0}));
  EXPECT_EQ(slim.measure({id}, {}).at(id).processes, before.processes);
}

TEST_F(SlimClientTest, DisablesBeforeEnablingWithOneCountAndLeavesOutsideLabelsAlone) {
  const auto id = udid();
  const auto current = catalogueLabels(2);
  const auto toDisable = catalogueLabels(3, 10);
  boot(id);
  for (const auto& label : current) launchctl(id, "disable", label);
  launchctl(id, "disable", "com.example.private");

  auto wanted = toDisable;
  wanted.insert("com.example.wanted");
  ProgressLog progress;
  auto slim = client();
  auto outcome = slim.ensure(id, wanted, progress.callback(), {});
  ASSERT_TRUE(outcome) << outcome.error().description();
  EXPECT_EQ(*outcome, (SlimOutcome{true, 3}));
  EXPECT_EQ(progress.texts(), (std::vector<std::string>{"Booting the simulator\u2026",
                                                        "Switching off 3 background services\u2026",
                                                        "Switching 2 background services back on\u2026",
                                                        "3/5 services updated\u2026", "5/5 services updated\u2026",
                                                        "Restarting the simulator to apply the change\u2026"}));
  auto calls = batches(id);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args[7], "disable");
  EXPECT_EQ(calls[1].args[7], "enable");
  auto expected = toDisable;
  expected.insert("com.example.private");
  EXPECT_EQ(slim.readDisabled(id, {}).value(), expected);
}

TEST_F(SlimClientTest, FailedChangesAreRetriedOneByOneUpToThreeAttempts) {
  const auto id = udid();
  const auto labels = catalogueLabels(3);
  const std::vector<std::string> ordered(labels.begin(), labels.end());
  fake.failTimes("launchctl", {"disable", "system/" + ordered[0]}, 1);  // fails in the batch only
  fake.fail("launchctl", {"disable", "system/" + ordered[1]}, {"Operation not permitted"});

  ProgressLog progress;
  auto outcome = client().ensure(id, labels, progress.callback(), {});
  ASSERT_FALSE(outcome);
  ASSERT_NE(outcome.error().slimError(), nullptr) << outcome.error().description();
  EXPECT_EQ(*outcome.error().slimError(), SlimError::transitionsFailed(1, 3));
  EXPECT_EQ(outcome.error().description(), "1 of 3 service changes failed after three attempts.");
  EXPECT_EQ(progress.texts(), (std::vector<std::string>{"Booting the simulator\u2026",
                                                        "Switching off 3 background services\u2026",
                                                        "1/3 services updated\u2026",
                                                        "Retrying 2 services (pass 2 of 3)\u2026",
                                                        "Retrying 1 services (pass 3 of 3)\u2026"}));
  EXPECT_EQ(fake.calls("launchctl", {"disable", "system/" + ordered[0]}).size(), 2u);
  EXPECT_EQ(fake.calls("launchctl", {"disable", "system/" + ordered[1]}).size(), 3u);
  EXPECT_EQ(fake.calls("xcrun", {"simctl", "shutdown", id}).size(), 0u);  // nothing is undone or rebooted
}

TEST_F(SlimClientTest, AnIOS17SimulatorLosesTheChangeAcrossTheReboot) {
  const auto id = udid("iPhone 15");
  auto outcome = client().ensure(id, catalogueLabels(3), [](const std::string&) {}, {});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().description(),
            "The service changes did not survive the reboot (3 of 3 lost). Runtimes older than iOS 18 do not persist "
            "launchd overrides.");
}

TEST_F(SlimClientTest, AFailingServiceListIsALaunchctlFailure) {
  const auto id = udid();
  std::vector<std::string> lines;
  for (int i = 1; i <= 10; ++i) {
    lines.push_back("line " + std::to_string(i));
    lines.push_back("");
  }
  fake.fail("xcrun", {"simctl", "spawn", id, "launchctl", "print-disabled"}, lines, 3);
  auto outcome = client().ensure(id, catalogueLabels(3), [](const std::string&) {}, {});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().description(), "launchctl failed:\nline 7\nline 8\nline 9\nline 10");
  EXPECT_FALSE(client().readDisabled(id, {}));
}

TEST_F(SlimClientTest, ASimulatorThatLingersInShuttingDownFailsTheWait) {
  const auto id = udid();
  fake.linger("xcrun", {"simctl", "shutdown", id}, "Shutting Down", -1);
  // Long enough for two listings even on a busy two-core machine under a sanitizer, where one can take seconds.
  auto outcome = client({.command = 30s, .shutdown = 10s, .poll = 20ms}).ensure(id, catalogueLabels(1),
                                                                                  [](const std::string&) {}, {});
  ASSERT_FALSE(outcome);
  ASSERT_NE(outcome.error().slimError(), nullptr) << outcome.error().description();
  EXPECT_EQ(outcome.error().description(), "The simulator did not shut down within 30 seconds.");
  EXPECT_GE(fake.calls("xcrun", {"simctl", "list", "-j", "devices", id}).size(), 2u);
}

TEST_F(SlimClientTest, AnUnreadableListingWhileWaitingForTheShutdownKeepsWaiting) {
  const auto id = udid();
  const std::vector<std::string> listing = {"simctl", "list", "-j", "devices", id};
  fake.failTimes("xcrun", listing, 2, 0);  // exit 0 with nothing readable
  auto reduced = client().ensure(id, catalogueLabels(2), [](const std::string&) {}, {});
  ASSERT_TRUE(reduced) << reduced.error().description();
  EXPECT_EQ(*reduced, (SlimOutcome{true, 2}));
  EXPECT_EQ(fake.calls("xcrun", listing).size(), 3u);

  // A listing that fails still fails the change.
  fake.failTimes("xcrun", listing, 1, 1);
  auto restored = client().ensure(id, {}, [](const std::string&) {}, {});
  ASSERT_FALSE(restored);
  EXPECT_EQ(restored.error(), SlimFailure(SimulatorError::commandFailed("")));
}

// Each hang costs the whole limit, so the cases run as separate tests (side by side under ctest). Only the hung
// step gets a short limit: the boot and service list are the first command of their runs, so the command limit is
// theirs alone; a hung batch is followed by retries, a reboot and a check that keep the roomy limit.
constexpr SlimLimits hurried{.command = 1s, .shutdown = 20s, .poll = 10ms};
constexpr SlimLimits hurriedBatch{.command = 30s, .batch = 1s, .shutdown = 20s, .poll = 10ms};

TEST_F(SlimClientTest, AHangingBootTimesOut) {
  const auto id = udid();
  fake.hang("xcrun", {"simctl", "bootstatus", id});
  auto outcome = client(hurried).ensure(id, catalogueLabels(1), [](const std::string&) {}, {});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().description(),
            "Booting the simulator did not finish in time \u2014 the simulator may still be settling after boot. Try "
            "again.");
}

TEST_F(SlimClientTest, AHangingServiceListTimesOut) {
  const auto id = udid();
  fake.hang("xcrun", {"simctl", "spawn", id, "launchctl", "print-disabled"});
  auto outcome = client(hurried).readDisabled(id, {});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(*outcome.error().slimError(), SlimError::timedOut("Reading the service list"));
}

TEST_F(SlimClientTest, AHangingBatchSendsItsLabelsToTheRetries) {
  const auto id = udid();
  fake.hang("xcrun", {"simctl", "spawn", id, "/bin/sh"});
  ProgressLog progress;
  auto outcome = client(hurriedBatch).ensure(id, catalogueLabels(3), progress.callback(), {});
  ASSERT_TRUE(outcome) << outcome.error().description();
  EXPECT_EQ(*outcome, (SlimOutcome{true, 3}));
  auto texts = progress.texts();
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[2], "0/3 services updated\u2026");
  EXPECT_EQ(texts[3], "Retrying 3 services (pass 2 of 3)\u2026");
}

TEST_F(SlimClientTest, CancellingDuringABatchEndsItAndStopsBeforeTheRetries) {
  const auto id = udid();
  fake.slow("launchctl", {"disable"}, 60000);
  ProgressLog progress;
  std::stop_source stop;
  std::optional<Result<SlimOutcome, SlimFailure>> outcome;
  auto slim = client();
  std::jthread run([&] { outcome = slim.ensure(id, catalogueLabels(5), progress.callback(), stop.get_token()); });
  ASSERT_TRUE(testing::eventually([&] { return !fake.calls("launchctl", {"disable"}).empty(); }));
  const auto stopped = std::chrono::steady_clock::now();
  stop.request_stop();
  run.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 20s);  // not the 60 s of the slow calls
  ASSERT_TRUE(outcome && !*outcome);
  EXPECT_TRUE((*outcome).error().isCancelled());
  EXPECT_EQ(progress.texts(), (std::vector<std::string>{"Booting the simulator\u2026",
                                                        "Switching off 5 background services\u2026",
                                                        "0/5 services updated\u2026",
                                                        "Retrying 5 services (pass 2 of 3)\u2026"}));
  EXPECT_TRUE(fake.calls("xcrun", {"simctl", "spawn", id, "launchctl", "disable"}).empty());
}

}  // namespace
}  // namespace corvale
