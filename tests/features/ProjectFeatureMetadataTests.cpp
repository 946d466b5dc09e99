#include "ProjectFeatureHarness.h"
#include "ProjectRootDouble.h"

#include "models/SlimCategory.h"
#include "support/StoragePaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>

namespace corvale {
namespace {

using testing::ProjectHarness;
using PF = ProjectFeature;
using Booted = Simulator::State;

PF::Action configChanged(const Project& project) { return PF::DelegateAction{PF::Delegate{PF::Delegate::ConfigChanged{project}}}; }

Simulator simulator(std::string id, Simulator::State state = Booted::shutdown, std::string runtime = "iOS 18.2") {
  return Simulator{std::move(id), "iPhone 16", std::move(runtime), state, true};
}

// Hands out a fixed thumbnail and remembers what it was asked for.
struct FakeThumbnailer final : ImageThumbnailer {
  std::optional<Bytes> result;
  mutable std::mutex mutex;
  mutable std::vector<std::pair<std::string, int>> asked;
  explicit FakeThumbnailer(std::optional<Bytes> bytes) : result(std::move(bytes)) {}
  std::optional<Bytes> thumbnail(const std::string& path, int maxPixelSize) const override {
    std::lock_guard lock(mutex);
    asked.emplace_back(path, maxPixelSize);
    return result;
  }
};

// Two catalogue labels and one the catalogue doesn't know.
std::set<std::string> someDisabledLabels() {
  auto it = SlimCategory::allLabels().begin();
  std::string first = *it++;
  return {first, *it, "com.example.not-in-the-catalogue"};
}

TEST(ProjectFeatureMetadata, AppearingLoadsWhatIsMissingAndFillsInTheProject) {
  ProjectHarness h;
  auto listingGate = std::make_shared<TestGate>(h.clock->parking());
  auto simulatorsGate = std::make_shared<TestGate>(h.clock->parking());
  auto devicesGate = std::make_shared<TestGate>(h.clock->parking());
  h.deps.xcodeClient.listing = [listingGate](const Project&, std::stop_token token) -> Result<ProjectListing, XcodeError> {
    listingGate->wait(token);
    return ProjectListing{{"Shop", "ShopWidget"}, {"Release", "Debug"}};
  };
  std::vector<Simulator> simulators = {simulator("SIM-A"), simulator("SIM-B", Booted::booted)};
  h.deps.simulatorClient.list = [simulatorsGate, simulators](std::stop_token token) -> Result<std::vector<Simulator>, SimulatorError> {
    simulatorsGate->wait(token);
    return simulators;
  };
  std::vector<Device> devices = {Device{"00008110-001", "Phone", "iOS 18.1"}};
  h.deps.deviceClient.list = [devicesGate, devices](std::stop_token token) -> Result<std::vector<Device>, DeviceError> {
    devicesGate->wait(token);
    return devices;
  };
  SimulatorFootprint footprint{41, 512 << 20};
  h.deps.slimClient.measure = [footprint](const std::vector<std::string>& ids, std::stop_token) {
    EXPECT_EQ(ids, std::vector<std::string>{"SIM-B"});
    return std::map<std::string, SimulatorFootprint>{{"SIM-B", footprint}};
  };
  h.deps.slimClient.readDisabled = [](const std::string&, std::stop_token) -> Result<std::set<std::string>, SlimFailure> {
    return someDisabledLabels();
  };
  Bytes png = {0x89, 'P', 'N', 'G'};
  auto thumbnailer = std::make_shared<FakeThumbnailer>(png);
  h.deps.thumbnailer = thumbnailer;

  Project project = ProjectHarness::sampleProject();
  project.path = (h.home / "Shop/Shop.xcodeproj").string();
  project.scheme.reset();
  auto icon = h.home.write("Shop/Shop/Assets.xcassets/AppIcon.appiconset/Icon-1024.png", "not really a png");
  auto store = h.store(h.state(project));

  store->send(PF::OnAppear{}, [](PF::State& s) { s.isLoadingMetadata = true; });

  // The icon search needs no client, so it answers first.
  store->receive(PF::IconLoaded{icon.string(), png}, [&](PF::State& s) {
    s.iconImageData = png;
    s.project.iconPath = icon.string();
  });
  project.iconPath = icon.string();
  store->receive(configChanged(project));
  EXPECT_EQ(store->state().projectIcons.get().at(project.id), png);
  EXPECT_EQ(thumbnailer->asked, (std::vector<std::pair<std::string, int>>{{icon.string(), 128}}));

  listingGate->open();
  store->receive(PF::ListingResponse{{"Shop", "ShopWidget"}, {"Release", "Debug"}}, [](PF::State& s) {
    s.isLoadingMetadata = false;
    s.availableSchemes = {"Shop", "ShopWidget"};
    s.availableConfigurations = {"Release", "Debug"};
    s.project.cachedSchemes = s.availableSchemes;
    s.project.cachedConfigurations = s.availableConfigurations;
    s.project.scheme = "Shop";
  });
  project = store->state().project;
  store->receive(configChanged(project));

  simulatorsGate->open();
  store->receive(PF::SimulatorsResponse{simulators}, [&](PF::State& s) {
    for (const auto& sim : simulators) s.availableSimulators.append(sim);
    s.project.destinationUDID = "SIM-B";
  });
  project.destinationUDID = "SIM-B";
  store->receive(configChanged(project));
  store->receive(PF::SlimStatusLoaded{{{"SIM-B", SimulatorSlimStatus{2, footprint}}}});

  devicesGate->open();
  store->receive(PF::DevicesResponse{devices}, [&](PF::State& s) {
    s.availableDevices.append(devices[0]);
    s.devicesListed = true;
  });
  store->finish();
}

TEST(ProjectFeatureMetadata, AppearingStartsOnlyTheListingThatIsMissing) {
  struct Case {
    const char* name;
    std::optional<std::vector<std::string>> cachedSchemes;
    std::optional<std::vector<std::string>> cachedConfigurations;
    bool lists;
  };
  std::vector<Case> cases = {
      {"everything known", std::vector<std::string>{"Shop"}, std::vector<std::string>{"Debug"}, false},
      {"an empty configuration list counts as known", std::vector<std::string>{"Shop"}, std::vector<std::string>{}, false},
      {"configurations never stored", std::vector<std::string>{"Shop"}, std::nullopt, true},
      {"no schemes", std::vector<std::string>{}, std::vector<std::string>{"Debug"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    h.deps.xcodeClient.listing = [](const Project&, std::stop_token) -> Result<ProjectListing, XcodeError> {
      return ProjectListing{{"Shop"}, {"Debug"}};
    };
    Project project = ProjectHarness::sampleProject();
    project.cachedSchemes = c.cachedSchemes;
    project.cachedConfigurations = c.cachedConfigurations;
    auto initial = h.state(project);
    initial.availableSimulators.append(simulator("SIM-A"));
    initial.availableDevices.append(Device{"DEV-1", "Phone", "iOS 18.1"});
    initial.iconImageData = Bytes{1};
    auto store = h.store(initial);
    if (!c.lists) {
      store->send(PF::OnAppear{});
      store->finish();
      continue;
    }
    store->send(PF::OnAppear{}, [](PF::State& s) { s.isLoadingMetadata = true; });
    store->receive(PF::ListingResponse{{"Shop"}, {"Debug"}}, [](PF::State& s) {
      s.isLoadingMetadata = false;
      s.availableSchemes = {"Shop"};
      s.availableConfigurations = {"Debug"};
      s.project.cachedSchemes = s.availableSchemes;
      s.project.cachedConfigurations = s.availableConfigurations;
    });
    store->receive<PF::DelegateAction>();
    store->finish();
  }
}

TEST(ProjectFeatureMetadata, AppearingWithTheConsoleOpenRestartsItsRefresh) {
  ProjectHarness h;
  auto initial = h.state();
  initial.availableSchemes = {"Shop"};
  initial.project.cachedConfigurations = std::vector<std::string>{"Debug"};
  initial.availableSimulators.append(simulator("SIM-A"));
  initial.availableDevices.append(Device{"DEV-1", "Phone", "iOS 18.1"});
  initial.iconImageData = Bytes{1};
  initial.isLogExpanded = true;
  initial.logTail = "stale";
  auto store = h.store(initial);
  store->send(PF::OnAppear{});
  store->receive(PF::LogTailLoaded{""}, [](PF::State& s) { s.logTail = ""; });
  store->send(PF::ViewDisappeared{});
  store->finish();
}

TEST(ProjectFeatureMetadata, FailedLoadsShowTheClientsWords) {
  SimulatorError simctl = SimulatorError::commandFailed("An error was encountered processing the command\nCoreSimulator is out of date");
  XcodeError xcodebuild = XcodeError::commandFailed("xcodebuild: error: 'Shop.xcodeproj' does not exist.");

  // Listing and simulators fail; the device failure is dropped without a word.
  ProjectHarness h;
  auto listingGate = std::make_shared<TestGate>(h.clock->parking());
  h.deps.xcodeClient.listing = [listingGate, xcodebuild](const Project&, std::stop_token token) -> Result<ProjectListing, XcodeError> {
    listingGate->wait(token);
    return Failure{xcodebuild};
  };
  auto devicesDone = std::make_shared<std::atomic<bool>>(false);
  auto simulatorsGate = std::make_shared<TestGate>(h.clock->parking());
  h.deps.simulatorClient.list = [simulatorsGate, simctl](std::stop_token token) -> Result<std::vector<Simulator>, SimulatorError> {
    simulatorsGate->wait(token);
    return Failure{simctl};
  };
  h.deps.deviceClient.list = [devicesDone](std::stop_token) -> Result<std::vector<Device>, DeviceError> {
    devicesDone->store(true);
    return Failure{DeviceError{}};
  };
  auto initial = h.state();
  initial.availableSchemes = {"Kept"};
  initial.availableSimulators.append(simulator("SIM-KEPT"));
  initial.availableDevices.append(Device{"DEV-KEPT", "Phone", "iOS 18.1"});
  auto store = h.store(initial);

  store->send(PF::RefreshMetadataTapped{}, [](PF::State& s) { s.isLoadingMetadata = true; });
  simulatorsGate->open();
  store->receive(PF::MetadataFailed{simctl.description()}, [&](PF::State& s) {
    s.isLoadingMetadata = false;
    s.statusMessage = simctl.description();
  });
  listingGate->open();
  store->receive(PF::MetadataFailed{xcodebuild.description()}, [&](PF::State& s) { s.statusMessage = xcodebuild.description(); });
  store->finish();
  EXPECT_TRUE(devicesDone->load());
}

TEST(ProjectFeatureMetadata, AListingArrivingAfterAFailedSimulatorListStillFillsTheLists) {
  ProjectHarness h;
  auto listingGate = std::make_shared<TestGate>(h.clock->parking());
  auto devicesGate = std::make_shared<TestGate>(h.clock->parking());
  h.deps.xcodeClient.listing = [listingGate](const Project&, std::stop_token token) -> Result<ProjectListing, XcodeError> {
    listingGate->wait(token);
    return ProjectListing{{"Shop"}, {"Debug"}};
  };
  h.deps.simulatorClient.list = [](std::stop_token) -> Result<std::vector<Simulator>, SimulatorError> {
    return Failure{SimulatorError::launchFailed("No such file or directory")};
  };
  h.deps.deviceClient.list = [devicesGate](std::stop_token token) -> Result<std::vector<Device>, DeviceError> {
    devicesGate->wait(token);
    return std::vector<Device>{};
  };
  auto initial = h.state();
  initial.iconImageData = Bytes{1};
  auto store = h.store(initial);
  store->send(PF::OnAppear{}, [](PF::State& s) { s.isLoadingMetadata = true; });
  store->receive(PF::MetadataFailed{"No such file or directory"}, [](PF::State& s) {
    s.isLoadingMetadata = false;
    s.statusMessage = "No such file or directory";
  });
  listingGate->open();
  store->receive(PF::ListingResponse{{"Shop"}, {"Debug"}}, [](PF::State& s) {
    s.availableSchemes = {"Shop"};
    s.availableConfigurations = {"Debug"};
    s.project.cachedSchemes = s.availableSchemes;
    s.project.cachedConfigurations = s.availableConfigurations;
  });
  store->receive<PF::DelegateAction>();
  devicesGate->open();
  store->receive(PF::DevicesResponse{}, [](PF::State& s) { s.devicesListed = true; });
  store->finish();
}

TEST(ProjectFeatureMetadata, AListingFillsInOnlyWhatTheProjectLacks) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* name;
    std::optional<std::string> scheme;
    std::string configuration;
    std::optional<Names> cached;  // both cached lists
    Names schemes, configurations;
    std::optional<std::string> wantScheme;
    std::string wantConfiguration;
  };
  std::vector<Case> cases = {
      {"equal to what is cached", "Shop", "Debug", Names{"Shop", "Debug"}, {"Shop"}, {"Debug"}, "Shop", "Debug"},
      {"an empty scheme takes the first", "", "Debug", std::nullopt, {"Shop", "Widget"}, {"Debug"}, "Shop", "Debug"},
      {"a scheme missing from the list stays", "Gone", "Debug", std::nullopt, {"Shop"}, {"Debug"}, "Gone", "Debug"},
      {"a debug configuration is preferred", "Shop", "Beta", std::nullopt, {"Shop"}, {"Release", "Staging-DEBUG", "Debug"},
       "Shop", "Staging-DEBUG"},
      {"else the first configuration", "Shop", "Beta", std::nullopt, {"Shop"}, {"Release", "Profile"}, "Shop", "Release"},
      {"a configuration differing in case is not the same", "Shop", "debug", std::nullopt, {"Shop"}, {"Release", "Debug"},
       "Shop", "Debug"},
      {"empty lists keep both", std::nullopt, "Beta", std::nullopt, {}, {}, std::nullopt, "Beta"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    Project project = ProjectHarness::sampleProject();
    project.scheme = c.scheme;
    project.configuration = c.configuration;
    if (c.cached) {
      project.cachedSchemes = Names{c.cached->at(0)};
      project.cachedConfigurations = Names{c.cached->at(1)};
    }
    auto store = h.store(h.state(project));
    Project want = project;
    want.scheme = c.wantScheme;
    want.configuration = c.wantConfiguration;
    want.cachedSchemes = c.schemes;
    want.cachedConfigurations = c.configurations;
    store->send(PF::ListingResponse{c.schemes, c.configurations}, [&](PF::State& s) {
      s.availableSchemes = c.schemes;
      s.availableConfigurations = c.configurations;
      s.project = want;
    });
    if (want != project) store->receive(configChanged(want));
    store->finish();
  }
}

TEST(ProjectFeatureMetadata, TheDestinationIsChosenOnlyWhenThereIsNone) {
  struct Case {
    const char* name;
    std::optional<std::string> destination;
    std::vector<Simulator> simulators;
    std::optional<std::string> chosen;  // nothing: the destination stays as it was
  };
  std::vector<Case> cases = {
      {"the first booted simulator", std::nullopt,
       {simulator("A"), simulator("B", Booted::booted, "iOS 17.5"), simulator("C", Booted::booted)}, "B"},
      {"else the first simulator, available or not", std::nullopt,
       {Simulator{"A", "iPhone 14", "iOS 16.4", Booted::shutdown, false}, simulator("B")}, "A"},
      {"an empty list chooses nothing", std::nullopt, {}, std::nullopt},
      {"this Mac stays", Project::macDestinationID, {simulator("A", Booted::booted)}, std::nullopt},
      {"a device stays", "00008110-001", {simulator("A", Booted::booted)}, std::nullopt},
      // The next build clears an id that is no longer listed, and reports it.
      {"an id no longer listed stays", "GONE", {simulator("A", Booted::booted)}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    h.deps.slimClient.measure = [](const std::vector<std::string>&, std::stop_token) {
      return std::map<std::string, SimulatorFootprint>{};
    };
    h.deps.slimClient.readDisabled = [](const std::string&, std::stop_token) -> Result<std::set<std::string>, SlimFailure> {
      return std::set<std::string>{};
    };
    auto initial = h.state();
    initial.project.destinationUDID = c.destination;
    auto store = h.store(initial);
    store->send(PF::SimulatorsResponse{c.simulators}, [&](PF::State& s) {
      for (const auto& sim : c.simulators) s.availableSimulators.append(sim);
      if (c.chosen) s.project.destinationUDID = c.chosen;
    });
    if (c.chosen) store->receive(configChanged(store->state().project));
    // Every booted iOS 18 or later simulator gets its status read.
    bool anyReducible = std::any_of(c.simulators.begin(), c.simulators.end(), [](const Simulator& sim) {
      return sim.state == Booted::booted && sim.runtimeMajorVersion() >= 18;
    });
    if (anyReducible) store->receive<PF::SlimStatusLoaded>();
    store->finish();
  }
}

TEST(ProjectFeatureMetadata, TheStatusLoadCoversBootedSimulatorsThatCanBeReduced) {
  ProjectHarness h;
  auto measured = std::make_shared<std::vector<std::vector<std::string>>>();
  auto read = std::make_shared<std::vector<std::string>>();
  SimulatorFootprint footprint{30, 300 << 20};
  h.deps.slimClient.measure = [measured, footprint](const std::vector<std::string>& ids, std::stop_token) {
    measured->push_back(ids);
    return std::map<std::string, SimulatorFootprint>{{"NEW", footprint}};
  };
  h.deps.slimClient.readDisabled = [read](const std::string& id, std::stop_token) -> Result<std::set<std::string>, SlimFailure> {
    read->push_back(id);
    if (id == "BROKEN") return Failure{SlimFailure{SlimError{}}};
    if (id == "QUIET") return std::set<std::string>{};
    return someDisabledLabels();
  };
  std::vector<Simulator> simulators = {
      simulator("NEW", Booted::booted, "iOS 26.0"),   simulator("OLD", Booted::booted, "iOS 17.5"),
      simulator("OFF", Booted::shutdown),             simulator("BROKEN", Booted::booted),
      simulator("BARE", Booted::booted, "iOS"),       simulator("QUIET", Booted::booted, "iOS 18.5"),
  };
  auto initial = h.state();
  initial.project.destinationUDID = "NEW";
  auto store = h.store(initial);
  store->send(PF::SimulatorsResponse{simulators}, [&](PF::State& s) {
    for (const auto& sim : simulators) s.availableSimulators.append(sim);
  });
  // No entry for BROKEN (its read failed): the map keeps what it knew of it; QUIET has no footprint measured.
  store->receive(PF::SlimStatusLoaded{{{"NEW", SimulatorSlimStatus{2, footprint}}, {"QUIET", SimulatorSlimStatus{0, std::nullopt}}}});
  store->finish();
  EXPECT_EQ(*measured, (std::vector<std::vector<std::string>>{{"NEW", "BROKEN", "QUIET"}}));
  EXPECT_EQ(*read, (std::vector<std::string>{"NEW", "BROKEN", "QUIET"}));
}

TEST(ProjectFeatureMetadata, IconSearch) {
  struct Case {
    const char* name;
    bool storedIconExists;
    bool iconBesideProject;
    std::optional<Bytes> thumbnail;
  };
  std::vector<Case> cases = {
      {"the stored icon", true, true, Bytes{1, 2}},
      {"a deleted icon leads to a new search", false, true, Bytes{3}},
      {"nothing found clears the path", false, false, std::nullopt},
      {"an undrawable icon keeps its path", true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    h.deps.thumbnailer = std::make_shared<FakeThumbnailer>(c.thumbnail);
    Project project = ProjectHarness::sampleProject();
    project.path = (h.home / "Shop/Shop.xcodeproj").string();
    project.iconPath = (h.home / "Elsewhere/icon.png").string();
    if (c.storedIconExists) h.home.write("Elsewhere/icon.png", "png");
    auto beside = h.home / "Shop/Shop/Assets.xcassets/AppIcon.appiconset/Icon.png";
    if (c.iconBesideProject) h.home.write(beside.lexically_relative(h.home.path()), "png");
    auto initial = h.state(project);
    Bytes earlier = {9, 9};
    initial.projectIcons.set({{project.id, earlier}});
    auto store = h.store(initial);

    std::optional<std::string> path = c.storedIconExists    ? project.iconPath
                                      : c.iconBesideProject ? std::optional(beside.string())
                                                            : std::nullopt;
    store->send(PF::LoadIcon{});
    store->receive(PF::IconLoaded{path, c.thumbnail}, [&](PF::State& s) {
      s.iconImageData = c.thumbnail;
      s.project.iconPath = path;
    });
    if (path != project.iconPath) store->receive<PF::DelegateAction>();
    store->finish();
    // Without data the map keeps the earlier icon.
    EXPECT_EQ(store->state().projectIcons.get().at(project.id), c.thumbnail.value_or(earlier));
  }

  // Once an icon is loaded, asking again does nothing.
  ProjectHarness h;
  auto initial = h.state();
  initial.iconImageData = Bytes{1};
  auto store = h.store(initial);
  store->send(PF::LoadIcon{});
  store->finish();
}

TEST(ProjectFeatureMetadata, IconsOfTwoProjectsMeetInOneMap) {
  ProjectHarness h;
  Project other = ProjectHarness::sampleProject();
  other.id = *UUID::parse("99999999-2222-3333-4444-555555555555");
  auto mine = h.state();
  auto theirs = h.state(other);
  auto store = h.store(mine);
  store->send(PF::IconLoaded{std::nullopt, Bytes{7}}, [](PF::State& s) { s.iconImageData = Bytes{7}; });
  store->finish();
  EXPECT_EQ(theirs.projectIcons.get().at(mine.project.id), Bytes{7});
}

// Every change of the project record reaches projects.json through the root, choices even when unchanged.
TEST(ProjectFeatureMetadata, EveryChoiceIsSavedInTheProjectList) {
  struct Case {
    const char* name;
    PF::Action action;
    std::function<void(Project&)> change;
  };
  std::vector<Case> cases = {
      {"scheme", PF::SchemeSelected{"ShopWidget"}, [](Project& p) { p.scheme = "ShopWidget"; }},
      {"the same scheme again", PF::SchemeSelected{"Shop"}, [](Project&) {}},
      {"configuration", PF::ConfigurationSelected{"Release"}, [](Project& p) { p.configuration = "Release"; }},
      {"a simulator", PF::SimulatorSelected{"SIM-B"}, [](Project& p) { p.destinationUDID = "SIM-B"; }},
      {"this Mac", PF::SimulatorSelected{Project::macDestinationID}, [](Project& p) { p.destinationUDID = Project::macDestinationID; }},
      {"no destination", PF::SimulatorSelected{std::nullopt}, [](Project& p) { p.destinationUDID.reset(); }},
      {"console attach off", PF::AttachToggled{false}, [](Project& p) { p.attachOnRun = false; }},
      {"listed schemes", PF::ListingResponse{{"Shop", "Extra"}, {"Debug"}}, [](Project& p) {
         p.cachedSchemes = std::vector<std::string>{"Shop", "Extra"};
         p.cachedConfigurations = std::vector<std::string>{"Debug"};
       }},
      {"icon path", PF::IconLoaded{"/icons/shop.png", std::nullopt}, [](Project& p) { p.iconPath = "/icons/shop.png"; }},
      {"a destination fresh lists don't name is cleared by the build", PF::DestinationListed{false, {true, true}, "SIM-GONE"},
       [](Project& p) { p.destinationUDID.reset(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectHarness h;
    Project project = ProjectHarness::sampleProject();
    project.destinationUDID = "SIM-GONE";
    auto initial = h.state(project);
    initial.availableSimulators.append(simulator("SIM-A"));
    initial.devicesListed = true;
    auto store = testing::rootStore(h, initial);
    Project want = project;
    c.change(want);
    store->send(c.action, [&](PF::State& s) {
      std::visit(
          [&](const auto& a) {
            using A = std::decay_t<decltype(a)>;
            if constexpr (std::is_same_v<A, PF::ListingResponse>) {
              s.availableSchemes = a.schemes;
              s.availableConfigurations = a.configurations;
            } else if constexpr (std::is_same_v<A, PF::DestinationListed>) {
              s.statusMessage = "That destination is no longer available \u2014 pick one.";
            }
          },
          c.action);
      s.project = want;
    });
    store->receive(configChanged(want));
    store->finish();
    auto saved = nlohmann::json::parse(testing::readAll(StoragePaths{h.deps.paths}.projectsFile()), nullptr, false);
    ASSERT_FALSE(saved.is_discarded());
    EXPECT_EQ(saved, nlohmann::json::array({want}));
  }
}

}  // namespace
}  // namespace corvale
