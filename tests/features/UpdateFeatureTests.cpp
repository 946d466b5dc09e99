#include "features/UpdateFeature.h"
#include "support/TestStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace corvale {
namespace {

using UF = UpdateFeature;
using namespace std::chrono_literals;

const std::string running = "1.9";

UpdateManifest manifest(std::string version) { return {std::move(version), "7", "https://corvale.example.com/Corvale.zip"}; }

// An update feature on test doubles: a date the test sets (with a fraction of a second, so a stored date that
// lost precision shows), and a check whose answer waits at a gate when the test asks for one.
struct UpdateHarness {
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  std::shared_ptr<Date> now = std::make_shared<Date>(Date(1'765'000'000s) + 250'123'456ns);
  std::shared_ptr<std::atomic<int>> requests = std::make_shared<std::atomic<int>>(0);
  Dependencies deps = [this] {
    Dependencies d = Dependencies::test();
    d.date = [now = now] { return *now; };
    return d;
  }();

  void answer(Result<UpdateManifest, UpdateError> result, std::shared_ptr<TestGate> gate = nullptr) {
    deps.updateClient.check = [result, gate, requests = requests](std::stop_token token) {
      ++*requests;
      if (gate) gate->wait(token);
      return result;
    };
  }
  std::shared_ptr<TestGate> gate() { return std::make_shared<TestGate>(clock->parking()); }
  UF::State state() { return UF::State::make(*deps.shared); }
  std::unique_ptr<TestStore<UF>> store(UF::State initial) {
    return std::make_unique<TestStore<UF>>(std::move(initial), UF(deps, running), clock);
  }
  std::optional<Date> storedCheckDate() const { return deps.defaults->date("corvale.lastUpdateCheckAt"); }
};

TEST(UpdateFeature, SettingsComeFromTheirKeysWithTheirDefaults) {
  UpdateHarness fresh;
  auto initial = fresh.state();
  EXPECT_TRUE(initial.automaticChecks.get());
  EXPECT_EQ(initial.lastCheckedAt.get(), std::nullopt);
  EXPECT_EQ(initial.skippedVersion.get(), "");

  UpdateHarness used;
  used.deps.defaults->set("corvale.automaticUpdateChecks", false);
  used.deps.defaults->set("corvale.lastUpdateCheckAt", *used.now);
  used.deps.defaults->set("corvale.skippedUpdateVersion", std::string("2.0"));
  auto stored = used.state();
  EXPECT_FALSE(stored.automaticChecks.get());
  EXPECT_EQ(stored.lastCheckedAt.get(), *used.now);
  EXPECT_EQ(stored.skippedVersion.get(), "2.0");
}

TEST(UpdateFeature, ALaunchCheckRunsOnlyWhenOnAndADayHasPassed) {
  struct Case {
    const char* name;
    bool automatic;
    std::optional<Duration> sinceLastCheck;
    bool starts;
  };
  const std::vector<Case> cases = {
      {"never checked", true, std::nullopt, true},
      {"exactly a day", true, 86'400s, true},
      {"half a second short", true, 86'399'500ms, false},
      {"last check in the future", true, -10s, false},
      {"automatic checks off", false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateHarness h;
    h.answer(manifest(running));
    h.deps.defaults->set("corvale.automaticUpdateChecks", c.automatic);
    auto initial = h.state();
    if (c.sinceLastCheck) initial.lastCheckedAt.set(*h.now - *c.sinceLastCheck);
    auto before = initial.lastCheckedAt.get();
    auto store = h.store(initial);
    if (!c.starts) {
      store->send(UF::LaunchCheck{});
      store->finish();
      EXPECT_EQ(h.requests->load(), 0);
      EXPECT_EQ(store->state().lastCheckedAt.get(), before);
      continue;
    }
    store->send(UF::LaunchCheck{}, [](auto& s) { s.isChecking = true; });
    store->receive(UF::CheckResponse{manifest(running)}, [](auto& s) { s.isChecking = false; });
    EXPECT_EQ(h.requests->load(), 1);
    // Stored so that reading it back gives the same instant.
    EXPECT_EQ(store->state().lastCheckedAt.get(), *h.now);
    EXPECT_EQ(h.storedCheckDate(), *h.now);
  }
}

TEST(UpdateFeature, WhatACheckOffersDependsOnTheVersionWhoAskedAndTheSkippedVersion) {
  struct Case {
    bool user;
    std::string found;
    std::string skipped;
    bool offered;
    bool upToDate;
  };
  const std::vector<Case> cases = {
      {false, "1.10", "", true, false},      // 1.10 is newer than 1.9
      {true, "1.10", "", true, false},
      {false, "1.10", "1.10", false, false},  // skipped: hidden from automatic checks only
      {true, "1.10", "1.10", true, false},
      {false, "1.10", "1.10.0", true, false}, // skipping is exact text
      {true, "1.9.0", "", false, true},       // equal
      {false, "1.9.0", "", false, false},     // an automatic check says nothing
      {true, "1.8.9", "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.user ? "user " : "automatic ") + c.found + " skipped '" + c.skipped + "'");
    UpdateHarness h;
    UF feature(h.deps, running);
    auto state = h.state();
    state.skippedVersion.set(c.skipped);
    state.isChecking = true;
    state.isUserInitiated = c.user;
    state.errorMessage = "earlier";
    EXPECT_TRUE(feature.reduce(state, UF::CheckResponse{manifest(c.found)}).isNone());
    EXPECT_FALSE(state.isChecking);
    EXPECT_EQ(state.available, c.offered ? std::optional(manifest(c.found)) : std::nullopt);
    EXPECT_EQ(state.showsUpToDate, c.upToDate);
    EXPECT_EQ(state.errorMessage, std::nullopt);
    EXPECT_EQ(state.lastCheckedAt.get(), *h.now);
  }
}

TEST(UpdateFeature, FailuresReachTheUserOnlyForTheirOwnChecksAndAlwaysCountAsACheck) {
  UpdateHarness h;
  const auto error = UpdateError::network("Connection refused.");
  h.answer(Failure{error});
  auto initial = h.state();
  initial.available = manifest("1.10");  // an earlier offer stays while the launch check runs
  auto store = h.store(initial);

  store->send(UF::LaunchCheck{}, [](auto& s) { s.isChecking = true; });
  store->receive(UF::CheckFailed{error.description()}, [](auto& s) {
    s.isChecking = false;
    s.available.reset();
  });
  EXPECT_EQ(h.storedCheckDate(), *h.now);

  *h.now += 1h;
  store->send(UF::CheckTapped{}, [](auto& s) {
    s.isChecking = true;
    s.isUserInitiated = true;
  });
  store->receive(UF::CheckFailed{error.description()}, [&](auto& s) {
    s.isChecking = false;
    s.errorMessage = "Couldn't reach the update server. Connection refused.";
  });
  EXPECT_EQ(h.storedCheckDate(), *h.now);

  h.answer(manifest(running));
  store = nullptr;
  auto again = h.store([&] {
    auto s = h.state();
    s.isUserInitiated = true;
    s.errorMessage = "Couldn't reach the update server. Connection refused.";
    return s;
  }());
  again->send(UF::CheckTapped{}, [](auto& s) {
    s.isChecking = true;
    s.errorMessage.reset();
  });
  again->receive(UF::CheckResponse{manifest(running)}, [](auto& s) {
    s.isChecking = false;
    s.showsUpToDate = true;
  });
}

TEST(UpdateFeature, CheckingWhileTheLaunchCheckRunsMakesThatCheckTheUsersWithoutASecondRequest) {
  struct Case {
    const char* name;
    Result<UpdateManifest, UpdateError> outcome;
    std::function<void(UF::State&)> ends;
  };
  const std::vector<Case> cases = {
      {"it fails", Failure{UpdateError::malformedManifest()},
       [](UF::State& s) { s.errorMessage = UpdateError::malformedManifest().description(); }},
      {"it finds the skipped version", manifest("2.0"), [](UF::State& s) { s.available = manifest("2.0"); }},
      {"it finds nothing newer", manifest("1.9"), [](UF::State& s) { s.showsUpToDate = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateHarness h;
    auto gate = h.gate();
    h.answer(c.outcome, gate);
    h.deps.defaults->set("corvale.skippedUpdateVersion", std::string("2.0"));
    auto initial = h.state();
    initial.errorMessage = "from an earlier check";
    auto store = h.store(initial);
    store->send(UF::LaunchCheck{}, [](auto& s) { s.isChecking = true; });
    store->send(UF::CheckTapped{}, [](auto& s) {
      s.isUserInitiated = true;
      s.errorMessage.reset();
    });
    store->send(UF::CheckTapped{});
    store->settle();
    gate->open();
    auto ended = [&](UF::State& s) {
      s.isChecking = false;
      c.ends(s);
    };
    if (c.outcome) store->receive(UF::CheckResponse{c.outcome.value()}, ended);
    else store->receive(UF::CheckFailed{c.outcome.error().description()}, ended);
    EXPECT_EQ(h.requests->load(), 1);
  }
}

TEST(UpdateFeature, SkippingRecordsTheOfferedVersionAndTogglingStartsNothing) {
  UpdateHarness h;
  auto initial = h.state();
  initial.available = manifest("2.1");
  auto store = h.store(initial);
  store->send(UF::SkipTapped{}, [](auto& s) { s.available.reset(); });
  EXPECT_EQ(h.deps.defaults->string("corvale.skippedUpdateVersion"), "2.1");
  store->send(UF::SkipTapped{});  // nothing offered: the skipped version stays
  EXPECT_EQ(store->state().skippedVersion.get(), "2.1");

  store->send(UF::AutomaticChecksToggled{false});
  EXPECT_EQ(h.deps.defaults->boolValue("corvale.automaticUpdateChecks"), false);
  store->send(UF::AutomaticChecksToggled{true});
  EXPECT_EQ(h.deps.defaults->boolValue("corvale.automaticUpdateChecks"), true);
  EXPECT_EQ(h.requests->load(), 0);
}

}  // namespace
}  // namespace corvale
