#pragma once

// The root feature wired to test doubles: a test clock, ids counting up from zero, a temp home whose storage
// folder exists (the application creates it at launch), and clients that fail the test unless a test gives them.

#include "features/AppFeature.h"
#include "support/StoragePaths.h"
#include "support/TemporaryFolder.h"
#include "support/TestStore.h"

#include <filesystem>
#include <memory>

namespace corvale::testing {

struct AppHarness {
  TemporaryFolder home;
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  Dependencies deps = [this] {
    Dependencies d = Dependencies::test();
    d.clock = clock;
    d.uuid = incrementingUUIDs();
    d.date = [] { return Date(std::chrono::seconds(1'765'000'000)); };
    d.paths = Paths::forHome(home.path());
    std::filesystem::create_directories(StoragePaths{d.paths}.folder());
    return d;
  }();

  static UUID id(int n) {
    UUID uuid;
    uuid.bytes[15] = static_cast<std::uint8_t>(n);
    return uuid;
  }

  static Project project(int n, std::string name) {
    Project project;
    project.id = id(n);
    project.name = name;
    project.path = "/Users/dev/" + name + "/" + name + ".xcodeproj";
    project.configuration = "Debug";
    return project;
  }

  // A manifest offering `version`; the running version is AppInfo::version().
  static UpdateManifest manifest(std::string version) {
    return {std::move(version), "7", "https://corvale.example.com/Corvale.zip"};
  }
  // Every update check answers with `result`.
  void answerUpdateChecks(Result<UpdateManifest, UpdateError> result) {
    deps.updateClient.check = [result](std::stop_token) { return result; };
  }

  // The monitor finds no simulator.
  void noSimulators() {
    deps.simulatorClient.list = [](std::stop_token) -> Result<std::vector<Simulator>, SimulatorError> {
      return std::vector<Simulator>{};
    };
    deps.slimClient.measure = [](const std::vector<std::string>&, std::stop_token) {
      return std::map<std::string, SimulatorFootprint>{};
    };
  }

  std::filesystem::path projectsFile() const { return StoragePaths{deps.paths}.projectsFile(); }

  AppFeature::State state() { return AppFeature::State::make(*deps.shared, deps.paths); }
  ProjectFeature::State projectState(const Project& project) {
    return ProjectFeature::State::make(project, *deps.shared, deps.paths);
  }

  // A root state holding `projects`, saved and shown.
  AppFeature::State state(const std::vector<Project>& projects) {
    auto initial = state();
    initial.savedProjects.withLock([&](IdentifiedVector<Project>& saved) {
      for (const auto& project : projects) saved.append(project);
    });
    for (const auto& project : projects) initial.projects.append(projectState(project));
    return initial;
  }

  std::unique_ptr<TestStore<AppFeature>> store(AppFeature::State initial) {
    return std::make_unique<TestStore<AppFeature>>(std::move(initial), AppFeature(deps), clock);
  }
};

}  // namespace corvale::testing
