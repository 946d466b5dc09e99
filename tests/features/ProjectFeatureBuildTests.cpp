#include "ProjectFeatureHarness.h"

#include "presenters/BuildMenuPresenter.h"
#include "support/Eventually.h"
#include "support/LogStore.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using namespace std::chrono_literals;
using testing::ProjectHarness;
using testing::testDate;
using PF = ProjectFeature;

PF::Action configChanged(const Project& project) { return PF::DelegateAction{PF::Delegate{PF::Delegate::ConfigChanged{project}}}; }

Simulator simulator(std::string id, Simulator::State state = Simulator::State::shutdown) {
  return Simulator{std::move(id), "iPhone 16", "iOS 18.2", state, true};
}

// Counts calls and records the requests of a fake build or archive.
struct Recorder {
  std::mutex mutex;
  std::vector<BuildRequest> builds;
  std::vector<std::string> archives;
  std::vector<std::string> opened;
  std::vector<std::pair<std::string, std::string>> terminated;
  bool streamDropped = false;
};

TEST(ProjectFeatureBuild, RefusalsShowTheirTextAndStartNothing) {
  struct Case {
    const char* name;
    std::function<void(PF::State&)> setUp;
    PF::Action action;
    std::optional<std::string> message;  // nothing: the action passes this check
  };
  const std::string slimming = "The simulator is restarting to apply a memory change \u2014 wait for it to finish.";
  std::vector<Case> cases = {
      {"build without scheme", [](PF::State& s) { s.project.scheme.reset(); }, PF::BuildTapped{}, "Select a scheme first."},
      {"empty scheme before slimming", [](PF::State& s) { s.project.scheme = ""; s.isSlimming = true; },
       PF::BuildAndRunTapped{}, "Select a scheme first."},
      {"build while slimming", [](PF::State& s) { s.isSlimming = true; }, PF::BuildTapped{}, slimming},
      {"archive with empty scheme", [](PF::State& s) { s.project.scheme = ""; }, PF::ArchiveTapped{}, "Select a scheme first."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    auto initial = h.state();
    c.setUp(initial);
    auto store = h.store(initial);
    store->send(c.action, [&](PF::State& s) { s.statusMessage = c.message; });
    store->finish();
  }
}

TEST(ProjectFeatureBuild, DestinationCheck) {
  using Sims = std::vector<Simulator>;
  using Devices = std::vector<Device>;
  struct Listing {
    std::optional<Sims> simulators;  // nothing: simctl fails
    std::optional<Devices> devices;  // nothing: xctrace fails
  };
  struct Case {
    const char* name;
    std::string destination;
    Sims simulators;
    std::optional<Devices> devices;  // nothing: no device listing has answered yet
    std::optional<Listing> fresh;    // nothing: the start lists nothing again
    bool passes;
  };
  const Device phone{"DEV-1", "Phone", "iOS 18.1"};
  const Device newPhone{"DEV-2", "New Phone", "iOS 18.2"};
  std::vector<Case> cases = {
      {"listed simulator", "SIM-1", {simulator("SIM-1")}, Devices{}, std::nullopt, true},
      {"listed device", "DEV-1", {simulator("SIM-1")}, Devices{phone}, std::nullopt, true},
      {"nothing listed yet", "GONE", {}, std::nullopt, std::nullopt, true},
      {"the Mac", Project::macDestinationID, {simulator("SIM-1")}, Devices{}, std::nullopt, true},
      {"device destination, simulators listed, devices not yet listed", "DEV-1", {simulator("SIM-1")}, std::nullopt,
       std::nullopt, true},
      {"a phone plugged in since the devices were listed", "DEV-2", {simulator("SIM-1")}, Devices{phone},
       Listing{Sims{simulator("SIM-1")}, Devices{phone, newPhone}}, true},
      {"a simulator made since the simulators were listed", "SIM-2", {simulator("SIM-1")}, Devices{},
       Listing{Sims{simulator("SIM-1"), simulator("SIM-2")}, std::nullopt}, true},
      {"gone, the device listing fails", "GONE", {simulator("SIM-1")}, Devices{phone},
       Listing{Sims{simulator("SIM-1")}, std::nullopt}, true},
      {"gone, the simulator listing fails", "GONE", {simulator("SIM-1")}, Devices{phone},
       Listing{std::nullopt, Devices{phone}}, true},
      {"gone from fresh lists", "GONE", {simulator("SIM-1")}, Devices{phone},
       Listing{Sims{simulator("SIM-1")}, Devices{phone}}, false},
      {"gone from fresh lists, no device", "GONE", {simulator("SIM-1")}, Devices{},
       Listing{Sims{simulator("SIM-1")}, Devices{}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    h.deps.xcodeClient.build = [](const BuildRequest&) { return ProjectHarness::streamOf({BuildEvent::finished(0)}); };
    if (c.fresh) {
      h.deps.simulatorClient.list = [sims = c.fresh->simulators](std::stop_token) -> Result<Sims, SimulatorError> {
        if (sims) return *sims;
        return Failure{SimulatorError::commandFailed("simctl failed")};
      };
      h.deps.deviceClient.list = [devices = c.fresh->devices](std::stop_token) -> Result<Devices, DeviceError> {
        if (devices) return *devices;
        return Failure{DeviceError::commandFailed("xctrace failed")};
      };
    }
    auto initial = h.state();
    initial.project.destinationUDID = c.destination;
    for (const auto& s : c.simulators) initial.availableSimulators.append(s);
    if (c.devices) {
      for (const auto& d : *c.devices) initial.availableDevices.append(d);
      initial.devicesListed = true;
    }
    auto store = h.store(initial);
    bool run = !c.passes;  // a refused Build & Run starts no preparation either
    auto started = [](PF::State& s) {
      s.phase = BuildPhase::building;
      s.startedAt = testDate();
    };
    ASSERT_TRUE(c.passes || c.fresh) << "a refusal lists again first";
    // A start that lists again changes nothing until the lists are in.
    store->send(run ? PF::Action(PF::BuildAndRunTapped{}) : PF::Action(PF::BuildTapped{}),
                c.fresh ? TestStore<PF>::Update(nullptr) : started);
    if (c.fresh) {
      PF::Relisting listed;
      if (c.fresh->simulators) {
        listed.simulators = true;
        store->receive(PF::SimulatorsResponse{*c.fresh->simulators}, [&](PF::State& s) {
          s.availableSimulators = {};
          for (const auto& sim : *c.fresh->simulators) s.availableSimulators.append(sim);
        });
      }
      bool named = c.fresh->simulators &&
                   std::any_of(c.fresh->simulators->begin(), c.fresh->simulators->end(),
                               [&](const Simulator& sim) { return sim.id == c.destination; });
      if (!named && c.fresh->devices) {
        listed.devices = true;
        store->receive(PF::DevicesResponse{*c.fresh->devices}, [&](PF::State& s) {
          s.availableDevices = {};
          for (const auto& d : *c.fresh->devices) s.availableDevices.append(d);
          s.devicesListed = true;
        });
      }
      if (c.passes) {
        store->receive(PF::DestinationListed{run, listed, c.destination}, started);
      } else {
        store->receive(PF::DestinationListed{run, listed, c.destination}, [](PF::State& s) {
          s.project.destinationUDID.reset();
          s.statusMessage = "That destination is no longer available \u2014 pick one.";
        });
        Project cleared = initial.project;
        cleared.destinationUDID.reset();
        store->receive(configChanged(cleared));
      }
    }
    if (c.passes) {
      store->receive(PF::BuildEventReceived{BuildEvent::finished(0)}, [](PF::State& s) {
        s.phase = BuildPhase::succeeded;
        s.lastFinishedAt = testDate();
        s.statusMessage = "Build succeeded.";
      });
    }
    store->finish();
  }
}

// The lists read again before a start, with a device listing that holds until the test opens `gate` (or its reading
// is stopped), a build that counts its starts and records them, and an archive that runs until the gate opens.
struct UnpluggedPhone {
  ProjectHarness h;
  std::shared_ptr<TestGate> gate = std::make_shared<TestGate>(h.clock->parking());
  std::shared_ptr<std::atomic<int>> builds = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<std::atomic<int>> stoppedListings = std::make_shared<std::atomic<int>>(0);
  // Set: the held device listing fails once the gate opens, so a reading nobody ended passes and builds.
  std::shared_ptr<std::atomic<bool>> listingFails = std::make_shared<std::atomic<bool>>(false);
  PF::State initial = h.state();

  UnpluggedPhone() {
    h.deps.xcodeClient.build = [builds = builds, recorder = recorder](const BuildRequest& request) {
      ++*builds;
      std::lock_guard lock(recorder->mutex);
      recorder->builds.push_back(request);
      return ProjectHarness::streamOf({BuildEvent::finished(0)});
    };
    h.deps.xcodeClient.archive = [gate = gate, recorder = recorder](const Project&, const std::string& path,
                                                                    std::stop_token token) {
      if (!gate->wait(token)) return ProjectHarness::streamOf({});
      std::lock_guard lock(recorder->mutex);
      recorder->archives.push_back(path);
      return ProjectHarness::streamOf({BuildEvent::finished(0)});
    };
    h.deps.xcodeClient.openArchive = [recorder = recorder](const std::string& path,
                                                           std::stop_token) -> Result<XcodeClient::Done, XcodeError> {
      std::lock_guard lock(recorder->mutex);
      recorder->opened.push_back(path);
      return XcodeClient::Done{};
    };
    h.deps.simulatorClient.list = [](std::stop_token) -> Result<std::vector<Simulator>, SimulatorError> {
      return std::vector{simulator("SIM-1")};
    };
    h.deps.deviceClient.list = [gate = gate, stopped = stoppedListings,
                                fails = listingFails](std::stop_token token) -> Result<std::vector<Device>, DeviceError> {
      if (!gate->wait(token)) {
        ++*stopped;
        return Failure{DeviceError::listFailed("")};
      }
      if (*fails) return Failure{DeviceError::listFailed("")};
      return std::vector<Device>{};
    };
    // A saved phone that is unplugged now: neither list names it.
    initial.project.destinationUDID = "DEV-GONE";
    initial.availableSimulators.append(simulator("SIM-1"));
    initial.devicesListed = true;
  }
  // The device listing of the reading in flight has started.
  bool listingDevices() const {
    return testing::eventually([&] { return gate->waiting() == 1; });
  }
  void listed(TestStore<PF>& store) {
    store.receive(PF::SimulatorsResponse{{simulator("SIM-1")}});
    store.receive(PF::DevicesResponse{});
  }
  // Where each build went, in order.
  std::vector<std::optional<std::string>> builtFor() const {
    std::lock_guard lock(recorder->mutex);
    std::vector<std::optional<std::string>> destinations;
    for (const auto& request : recorder->builds) destinations.push_back(request.project.destinationUDID);
    return destinations;
  }
};

// ⌘R on an unplugged phone shows nothing while the lists are read again, so the user presses it again. The later
// reading replaces the earlier: one refusal, and no build on a simulator picked after it.
TEST(ProjectFeatureBuild, StartingAgainWhileTheListsAreReadReplacesTheReading) {
  UnpluggedPhone r;
  auto store = r.h.store(r.initial);
  store->send(PF::BuildAndRunTapped{});
  ASSERT_TRUE(r.listingDevices());
  store->send(PF::BuildAndRunTapped{});
  ASSERT_TRUE(testing::eventually([&] { return *r.stoppedListings == 1; })) << "the first reading was ended";
  r.gate->open();
  r.listed(*store);
  store->receive(PF::DestinationListed{true, {true, true}, "DEV-GONE"}, [](PF::State& s) {
    s.project.destinationUDID.reset();
    s.statusMessage = "That destination is no longer available \u2014 pick one.";
  });
  Project cleared = r.initial.project;
  cleared.destinationUDID.reset();
  store->receive(configChanged(cleared));
  store->finish();
  EXPECT_EQ(*r.builds, 0);
}

// A destination picked while the lists are read is for the next start: lists read for the old one start nothing.
TEST(ProjectFeatureBuild, ListsReadForADestinationChangedMeanwhileStartNothing) {
  UnpluggedPhone r;
  auto store = r.h.store(r.initial);
  store->send(PF::BuildTapped{});
  ASSERT_TRUE(r.listingDevices());
  store->send(PF::SimulatorSelected{"SIM-1"}, [](PF::State& s) { s.project.destinationUDID = "SIM-1"; });
  Project picked = r.initial.project;
  picked.destinationUDID = "SIM-1";
  store->receive(configChanged(picked));
  r.gate->open();
  r.listed(*store);
  store->receive(PF::DestinationListed{false, {true, true}, "DEV-GONE"});
  store->finish();
  EXPECT_EQ(*r.builds, 0);
}

// A device listing that never answers (a wedged device service) holds the start only until the limit: the
// listing is ended, counts as failed and refuses nothing.
TEST(ProjectFeatureBuild, ADeviceListingThatNeverAnswersIsEndedAtTheLimit) {
  UnpluggedPhone r;
  auto store = r.h.store(r.initial);
  store->send(PF::BuildTapped{});
  ASSERT_TRUE(r.listingDevices());
  ASSERT_TRUE(testing::eventually([&] { return r.h.clock->sleeperCount() == 1; }));  // the limit's timer
  r.h.clock->advance(PF::FreshLists::limit - std::chrono::seconds(1));
  EXPECT_EQ(*r.stoppedListings, 0);
  r.h.clock->advance(std::chrono::seconds(1));
  store->receive(PF::SimulatorsResponse{{simulator("SIM-1")}});
  store->receive(PF::DestinationListed{false, {true, false}, "DEV-GONE"}, [](PF::State& s) {
    s.phase = BuildPhase::building;
    s.startedAt = testDate();
  });
  store->receive(PF::BuildEventReceived{BuildEvent::finished(0)}, [](PF::State& s) {
    s.phase = BuildPhase::succeeded;
    s.lastFinishedAt = testDate();
    s.statusMessage = "Build succeeded.";
  });
  store->finish();
  EXPECT_EQ(*r.stoppedListings, 1);
  EXPECT_EQ(*r.builds, 1);
}

// What the user does while ⌘B on the unplugged phone reads the lists again. Stop, Archive and a start that passes
// end the reading (where the held device listing fails once the gate opens, so a reading left running would pass
// and build on the phone); a build already going is left alone by the reading and by the refusal after it.
TEST(ProjectFeatureBuild, WhatEndsAReadingOfTheListsAndWhatItLeavesAlone) {
  using Steps = std::function<void(UnpluggedPhone&, TestStore<PF>&)>;
  struct Case {
    const char* name;
    std::function<void(UnpluggedPhone&)> setUp;
    Steps start;      // up to the ⌘B that reads the lists again
    Steps whileHeld;  // sent while the device listing is held
    bool ends;        // the reading is ended before the gate opens
    Steps afterGate;  // what arrives once the gate opens
    std::vector<std::optional<std::string>> built;  // the destinations built for
    std::size_t archives;                           // made and opened in the Organizer
  };
  const std::string gone = "That destination is no longer available \u2014 pick one.";
  auto failingListing = [](UnpluggedPhone& r) { *r.listingFails = true; };
  auto pressBuild = [](UnpluggedPhone&, TestStore<PF>& store) { store.send(PF::BuildTapped{}); };  // shows nothing yet
  auto nothing = [](UnpluggedPhone&, TestStore<PF>&) {};
  auto buildSucceeds = [](UnpluggedPhone&, TestStore<PF>& store) {
    store.receive(PF::BuildEventReceived{BuildEvent::finished(0)}, [](PF::State& s) {
      s.phase = BuildPhase::succeeded;
      s.lastFinishedAt = testDate();
      s.statusMessage = "Build succeeded.";
    });
  };
  auto pick = [](const std::string& destination) {
    return [destination](UnpluggedPhone& r, TestStore<PF>& store) {
      store.send(PF::SimulatorSelected{destination}, [&](PF::State& s) { s.project.destinationUDID = destination; });
      Project picked = r.initial.project;
      picked.destinationUDID = destination;
      store.receive(configChanged(picked));
    };
  };
  // The build on SIM-1 of the last row: it runs until the test ends it.
  auto inFlight = std::make_shared<std::pair<std::mutex, std::optional<EventStream<BuildEvent>::Continuation>>>();

  std::vector<Case> cases = {
      {"Stop, as the Build menu's \u2318. sends it", failingListing, pressBuild,
       [](UnpluggedPhone&, TestStore<PF>& store) {
         store.send(BuildMenuPresenter::action(BuildMenuItem::Command::stop), [](PF::State& s) {
           s.phase = BuildPhase::cancelled;
           s.lastFinishedAt = testDate();
           s.statusMessage = "Stopped.";
         });
       },
       true, nothing, {}, 0},
      {"Archive", failingListing, pressBuild,
       [](UnpluggedPhone& r, TestStore<PF>& store) {
         store.send(PF::ArchiveTapped{}, [&](PF::State& s) {
           s.archivePath = (r.h.home.path() / "Library/Developer/Xcode/Archives/2025-03-03/Shop 2025-03-03, 14.05.09.xcarchive").string();
           s.isArchiving = true;
           s.phase = BuildPhase::archiving;
           s.statusMessage = "Archiving for App Store\u2026";
           s.startedAt = testDate();
         });
       },
       true,
       [](UnpluggedPhone&, TestStore<PF>& store) {
         store.receive(PF::BuildEventReceived{BuildEvent::finished(0)}, [](PF::State& s) {
           s.isArchiving = false;
           s.lastFinishedAt = testDate();
           s.phase = BuildPhase::succeeded;
           s.statusMessage = "Archived. Opening in Organizer\u2026";
         });
       },
       {}, 1},
      {"pick SIM-1, then \u2318B", failingListing, pressBuild,
       [pick](UnpluggedPhone& r, TestStore<PF>& store) {
         pick("SIM-1")(r, store);
         store.send(PF::BuildTapped{}, [](PF::State& s) {
           s.phase = BuildPhase::building;
           s.startedAt = testDate();
         });
       },
       true, buildSucceeds, {"SIM-1"}, 0},
      {"a build on SIM-1 in flight",
       [inFlight](UnpluggedPhone& r) {
         r.initial.project.destinationUDID = "SIM-1";
         r.h.deps.xcodeClient.build = [inFlight, recorder = r.recorder](const BuildRequest& request) {
           {
             std::lock_guard lock(recorder->mutex);
             recorder->builds.push_back(request);
           }
           auto [stream, continuation] = EventStream<BuildEvent>::makeWithContinuation();
           std::lock_guard lock(inFlight->first);
           inFlight->second = continuation;
           return std::move(stream);
         };
       },
       [pick](UnpluggedPhone& r, TestStore<PF>& store) {
         store.send(PF::BuildTapped{}, [](PF::State& s) {
           s.phase = BuildPhase::building;
           s.startedAt = testDate();
         });
         pick("DEV-GONE")(r, store);
         store.send(PF::BuildTapped{});
       },
       nothing, false,
       [inFlight, gone](UnpluggedPhone& r, TestStore<PF>& store) {
         r.listed(store);
         store.receive(PF::DestinationListed{false, {true, true}, "DEV-GONE"}, [&](PF::State& s) {
           s.project.destinationUDID.reset();
           s.statusMessage = gone;
         });
         Project cleared = r.initial.project;
         cleared.destinationUDID.reset();
         store.receive(configChanged(cleared));
         // The build still streams: its end arrives.
         ASSERT_TRUE(testing::eventually([&] {
           std::lock_guard lock(inFlight->first);
           return inFlight->second.has_value();
         })) << "the build started";
         {
           std::lock_guard lock(inFlight->first);
           inFlight->second->yield(BuildEvent::finished(0));
           inFlight->second->finish();
         }
         store.receive(PF::BuildEventReceived{BuildEvent::finished(0)}, [](PF::State& s) {
           s.phase = BuildPhase::succeeded;
           s.lastFinishedAt = testDate();
           s.statusMessage = "Build succeeded.";
         });
       },
       {"SIM-1"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UnpluggedPhone r;
    c.setUp(r);
    auto store = r.h.store(r.initial);
    c.start(r, *store);
    ASSERT_TRUE(r.listingDevices());
    c.whileHeld(r, *store);
    if (c.ends) EXPECT_TRUE(testing::eventually([&] { return *r.stoppedListings == 1; })) << "the reading was ended";
    r.gate->open();
    c.afterGate(r, *store);
    store->finish();
    EXPECT_EQ(*r.stoppedListings, c.ends ? 1 : 0);
    EXPECT_EQ(r.builtFor(), c.built);
    std::lock_guard lock(r.recorder->mutex);
    EXPECT_EQ(r.recorder->archives.size(), c.archives);
    EXPECT_EQ(r.recorder->opened, r.recorder->archives);
  }
}

TEST(ProjectFeatureBuild, SuccessKeepsEveryLineInTheLogAndListsEachDiagnosticOnce) {
  ProjectHarness h;
  auto recorder = std::make_shared<Recorder>();
  h.deps.xcodeClient.build = [recorder](const BuildRequest& request) {
    std::lock_guard lock(recorder->mutex);
    recorder->builds.push_back(request);
    return ProjectHarness::streamOf({BuildEvent::output("Compiling Shop"),
                                     BuildEvent::output("/src/A.swift:3:7: warning: unused value"),
                                     BuildEvent::output("/src/A.swift:3:7: error: unused value"),
                                     BuildEvent::finished(0)});
  };
  auto initial = h.state();
  initial.issues.append(BuildIssue{UUID::random(), IssueSeverity::error, std::nullopt, std::nullopt, std::nullopt, "old"});
  initial.logTail = "old text";
  initial.statusMessage = "old status";
  initial.runningBundleID = "com.example.old";
  initial.elapsed = 12;
  auto store = h.store(initial);
  store->send(PF::BuildTapped{}, [](PF::State& s) {
    s.phase = BuildPhase::building;
    s.issues = {};
    s.logTail.clear();
    s.statusMessage.reset();
    s.runningBundleID.reset();
    s.startedAt = testDate();
    s.elapsed = 0;
  });
  *h.now = testDate(42);
  auto issue = store->receiveWith<PF::IssueFound>([](PF::State& s, const PF::IssueFound& found) { s.issues.append(found.issue); });
  ASSERT_TRUE(issue);
  EXPECT_EQ(issue->issue.severity, IssueSeverity::warning);
  EXPECT_EQ(issue->issue.location(), "A.swift:3:7");
  // The same place and message with another severity is the same diagnostic.
  store->receive<PF::IssueFound>();
  store->receive(PF::BuildEventReceived{BuildEvent::finished(0)}, [](PF::State& s) {
    s.phase = BuildPhase::succeeded;
    s.elapsed = 42;
    s.lastFinishedAt = testDate(42);
    s.statusMessage = "Build succeeded.";
  });
  store->finish();
  ASSERT_EQ(recorder->builds.size(), 1u);
  EXPECT_FALSE(recorder->builds[0].cleanFirst);
  EXPECT_EQ(LogStore::tail(h.deps.paths, initial.project.id),
            "Compiling Shop\n/src/A.swift:3:7: warning: unused value\n/src/A.swift:3:7: error: unused value\n");
}

TEST(ProjectFeatureBuild, FailuresCountErrorsOrPointAtTheLog) {
  struct Case {
    const char* name;
    std::vector<BuildEvent> events;
    std::string message;
    std::string log;
  };
  std::vector<Case> cases = {
      {"two errors",
       {BuildEvent::output("a.swift:1:1: error: one"), BuildEvent::output("b.swift:2:1: error: two"),
        BuildEvent::output("b.swift:3:1: warning: three"), BuildEvent::finished(65)},
       "Build failed \u2014 2 error(s).", "a.swift:1:1: error: one\nb.swift:2:1: error: two\nb.swift:3:1: warning: three\n"},
      {"warnings only", {BuildEvent::output("b.swift:3:1: warning: three"), BuildEvent::finished(65)},
       "Build failed \u2014 see log.", "b.swift:3:1: warning: three\n"},
      {"failed to start", {BuildEvent::failedToStart("No such file or directory")}, "Build failed \u2014 see log.",
       "Failed to start xcodebuild: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    h.deps.xcodeClient.build = [events = c.events](const BuildRequest&) { return ProjectHarness::streamOf(events); };
    auto initial = h.state();
    auto store = h.store(initial);
    store->send(PF::BuildTapped{}, [](PF::State& s) {
      s.phase = BuildPhase::building;
      s.startedAt = testDate();
    });
    for (const auto& event : c.events)
      if (std::holds_alternative<BuildEvent::Output>(event.value))
        store->receiveWith<PF::IssueFound>([](PF::State& s, const PF::IssueFound& found) { s.issues.append(found.issue); });
    store->receive(PF::BuildEventReceived{c.events.back()}, [&](PF::State& s) {
      s.phase = BuildPhase::failed;
      s.lastFinishedAt = testDate();
      s.statusMessage = c.message;
    });
    store->finish();
    EXPECT_EQ(LogStore::tail(h.deps.paths, initial.project.id), c.log);
  }
}

// A build that waits at a gate until the test lets it produce its events.
struct HeldBuild {
  std::shared_ptr<TestGate> gate;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::vector<BuildEvent> events;

  std::function<EventStream<BuildEvent>(const BuildRequest&)> build() {
    return [gate = gate, recorder = recorder, events = events](const BuildRequest& request) {
      {
        std::lock_guard lock(recorder->mutex);
        recorder->builds.push_back(request);
      }
      gate->wait();
      auto [stream, continuation] = EventStream<BuildEvent>::makeWithContinuation();
      continuation.onTermination([recorder] {
        std::lock_guard lock(recorder->mutex);
        recorder->streamDropped = true;
      });
      for (auto event : events) continuation.yield(event);
      return std::move(stream);
    };
  }
};

TEST(ProjectFeatureBuild, TheTickerFollowsTheBuildAndStopEndsEverything) {
  ProjectHarness h;
  HeldBuild held{std::make_shared<TestGate>(h.clock->parking())};
  held.events = {BuildEvent::output("still compiling")};  // never finishes by itself
  h.deps.xcodeClient.build = held.build();
  auto recorder = held.recorder;
  h.deps.simulatorClient.terminate = [recorder](const std::string& udid, const std::string& bundle, std::stop_token) {
    std::lock_guard lock(recorder->mutex);
    recorder->terminated.emplace_back(udid, bundle);
    return SimulatorClient::Done(std::monostate{});
  };
  auto initial = h.state();
  initial.project.destinationUDID = "SIM-1";
  auto store = h.store(initial);
  store->send(PF::BuildTapped{}, [](PF::State& s) {
    s.phase = BuildPhase::building;
    s.startedAt = testDate();
  });
  *h.now = testDate(1);
  h.clock->advance(1s);
  store->receive(PF::Tick{}, [](PF::State& s) { s.elapsed = 1; });
  *h.now = testDate(3);
  h.clock->advance(2s);
  store->receive(PF::Tick{}, [](PF::State& s) { s.elapsed = 3; });
  store->receive(PF::Tick{});

  // No app attached: Stop terminates nothing.
  store->send(PF::StopTapped{}, [](PF::State& s) {
    s.phase = BuildPhase::cancelled;
    s.lastFinishedAt = testDate(3);
    s.statusMessage = "Stopped.";
  });
  held.gate->open();
  h.clock->advance(5s);  // no tick any more
  store->finish();
  std::lock_guard lock(recorder->mutex);
  EXPECT_TRUE(recorder->streamDropped);
  EXPECT_TRUE(recorder->terminated.empty());  // nothing was running: no terminate
}

TEST(ProjectFeatureBuild, StopTerminatesTheAttachedAppOnce) {
  ProjectHarness h;
  auto recorder = std::make_shared<Recorder>();
  h.deps.simulatorClient.terminate = [recorder](const std::string& udid, const std::string& bundle, std::stop_token) {
    std::lock_guard lock(recorder->mutex);
    recorder->terminated.emplace_back(udid, bundle);
    return SimulatorClient::Done::failure(SimulatorError{});  // ignored
  };
  auto initial = h.state();
  initial.project.destinationUDID = "SIM-1";
  initial.phase = BuildPhase::running;
  initial.runProject = initial.project;
  initial.runningBundleID = "com.example.Shop";
  auto store = h.store(initial);
  store->send(PF::StopTapped{}, [](PF::State& s) {
    s.phase = BuildPhase::cancelled;
    s.lastFinishedAt = testDate();
    s.statusMessage = "Stopped.";
    s.runningBundleID.reset();
  });
  store->finish();
  std::lock_guard lock(recorder->mutex);
  EXPECT_EQ(recorder->terminated, (std::vector<std::pair<std::string, std::string>>{{"SIM-1", "com.example.Shop"}}));
}

TEST(ProjectFeatureBuild, ASecondBuildReplacesTheFirst) {
  ProjectHarness h;
  HeldBuild first{std::make_shared<TestGate>(h.clock->parking())};
  first.events = {BuildEvent::output("first")};
  auto firstBuild = first.build();
  auto calls = std::make_shared<std::atomic<int>>(0);
  h.deps.xcodeClient.build = [firstBuild, calls](const BuildRequest& request) {
    if (calls->fetch_add(1) == 0) return firstBuild(request);
    return ProjectHarness::streamOf({BuildEvent::output("second"), BuildEvent::finished(0)});
  };
  auto initial = h.state();
  auto store = h.store(initial);
  store->send(PF::BuildTapped{}, [](PF::State& s) {
    s.phase = BuildPhase::building;
    s.startedAt = testDate();
  });
  store->settle();
  *h.now = testDate(5);
  store->send(PF::BuildTapped{}, [](PF::State& s) { s.startedAt = testDate(5); });
  store->receive(PF::BuildEventReceived{BuildEvent::finished(0)}, [](PF::State& s) {
    s.phase = BuildPhase::succeeded;
    s.lastFinishedAt = testDate(5);
    s.statusMessage = "Build succeeded.";
  });
  first.gate->open();
  store->finish();
  EXPECT_TRUE(first.recorder->streamDropped);
  EXPECT_EQ(LogStore::tail(h.deps.paths, initial.project.id), "second\n");
}

TEST(ProjectFeatureBuild, SuccessOfBuildAndRunMovesOnToInstalling) {
  ProjectHarness h;
  h.deps.xcodeClient.build = [](const BuildRequest&) { return ProjectHarness::streamOf({BuildEvent::finished(0)}); };
  auto store = h.store(h.state());
  store->send(PF::BuildAndRunTapped{}, [](PF::State& s) {
    s.phase = BuildPhase::building;
    s.runAfterBuild = true;
    s.runProject = s.project;
    s.startedAt = testDate();
  });
  *h.now = testDate(7);
  store->receive(PF::BuildEventReceived{BuildEvent::finished(0)}, [](PF::State& s) {
    s.phase = BuildPhase::installing;
    s.elapsed = 7;
  });
  // No destination: the install road fails before it calls any client.
  store->receive(PF::PipelineFailed{"No destination selected."}, [](PF::State& s) {
    s.phase = BuildPhase::failed;
    s.lastFinishedAt = testDate(7);
    s.statusMessage = "No destination selected.";
  });
  store->finish();
}

TEST(ProjectFeatureArchive, ArchivesIntoTheDatedFolderAndOpensTheOrganizer) {
  ProjectHarness h;
  auto recorder = std::make_shared<Recorder>();
  h.deps.xcodeClient.archive = [recorder](const Project&, const std::string& path, std::stop_token) {
    std::lock_guard lock(recorder->mutex);
    recorder->archives.push_back(path);
    return ProjectHarness::streamOf({BuildEvent::output("** ARCHIVE SUCCEEDED **"), BuildEvent::finished(0)});
  };
  h.deps.xcodeClient.openArchive = [recorder](const std::string& path, std::stop_token) {
    std::lock_guard lock(recorder->mutex);
    recorder->opened.push_back(path);
    return Result<XcodeClient::Done, XcodeError>::failure(XcodeError{});  // ignored
  };
  // 2025-03-03 14:05:09 UTC; the test dependencies read dates in UTC.
  *h.now = Date(std::chrono::seconds(1'741'010'709));
  auto initial = h.state();
  initial.project.name = "App";
  initial.isSlimming = true;  // no reason to refuse an archive
  auto store = h.store(initial);
  std::string path = (h.home.path() / "Library/Developer/Xcode/Archives/2025-03-03/App 2025-03-03, 14.05.09.xcarchive").string();
  store->send(PF::ArchiveTapped{}, [&](PF::State& s) {
    s.archivePath = path;
    s.isArchiving = true;
    s.phase = BuildPhase::archiving;
    s.statusMessage = "Archiving for App Store\u2026";
    s.startedAt = *h.now;
  });
  store->receive(PF::BuildEventReceived{BuildEvent::finished(0)}, [&](PF::State& s) {
    s.isArchiving = false;
    s.lastFinishedAt = *h.now;
    s.phase = BuildPhase::succeeded;
    s.statusMessage = "Archived. Opening in Organizer\u2026";
  });
  store->finish();
  EXPECT_EQ(recorder->archives, std::vector<std::string>{path});
  EXPECT_EQ(recorder->opened, std::vector<std::string>{path});
}

TEST(ProjectFeatureArchive, AFailedArchiveCountsItsErrors) {
  ProjectHarness h;
  h.deps.xcodeClient.archive = [](const Project&, const std::string&, std::stop_token) {
    return ProjectHarness::streamOf({BuildEvent::output("a:1:1: error: x"), BuildEvent::output("a:2:1: error: y"),
                                     BuildEvent::output("a:3:1: error: z"), BuildEvent::finished(65)});
  };
  auto initial = h.state();
  auto store = h.store(initial);
  store->send(PF::ArchiveTapped{}, [&](PF::State& s) {
    s.archivePath = (h.home.path() / "Library/Developer/Xcode/Archives/2025-03-03/Shop 2025-03-03, 14.05.09.xcarchive").string();
    s.isArchiving = true;
    s.phase = BuildPhase::archiving;
    s.statusMessage = "Archiving for App Store\u2026";
    s.startedAt = testDate();
  });
  for (int i = 0; i < 3; ++i)
    store->receiveWith<PF::IssueFound>([](PF::State& s, const PF::IssueFound& found) { s.issues.append(found.issue); });
  store->receive(PF::BuildEventReceived{BuildEvent::finished(65)}, [](PF::State& s) {
    s.isArchiving = false;
    s.lastFinishedAt = testDate();
    s.phase = BuildPhase::failed;
    s.statusMessage = "Archive failed \u2014 3 error(s).";
  });
  store->finish();
}

TEST(ProjectFeatureArchive, ABuildStartedDuringAnArchiveIsNeverReportedAsTheArchive) {
  ProjectHarness h;
  HeldBuild held{std::make_shared<TestGate>(h.clock->parking())};
  h.deps.xcodeClient.archive = [gate = held.gate](const Project&, const std::string&, std::stop_token) {
    gate->wait();
    return ProjectHarness::streamOf({BuildEvent::finished(0)});
  };
  h.deps.xcodeClient.build = [](const BuildRequest&) { return ProjectHarness::streamOf({BuildEvent::finished(0)}); };
  h.deps.xcodeClient.openArchive = [](const std::string&, std::stop_token) -> Result<XcodeClient::Done, XcodeError> {
    ADD_FAILURE() << "a half-written archive was opened";
    return XcodeClient::Done{};
  };
  auto store = h.store(h.state());
  store->send(PF::ArchiveTapped{}, [&](PF::State& s) {
    s.archivePath = (h.home.path() / "Library/Developer/Xcode/Archives/2025-03-03/Shop 2025-03-03, 14.05.09.xcarchive").string();
    s.isArchiving = true;
    s.phase = BuildPhase::archiving;
    s.statusMessage = "Archiving for App Store\u2026";
    s.startedAt = testDate();
  });
  store->settle();
  store->send(PF::BuildTapped{}, [](PF::State& s) {
    s.isArchiving = false;
    s.phase = BuildPhase::building;
    s.statusMessage.reset();
  });
  store->receive(PF::BuildEventReceived{BuildEvent::finished(0)}, [](PF::State& s) {
    s.phase = BuildPhase::succeeded;
    s.lastFinishedAt = testDate();
    s.statusMessage = "Build succeeded.";
  });
  held.gate->open();
  store->finish();
}

}  // namespace
}  // namespace corvale
