#pragma once

// A project feature wired to test doubles: a test clock, a date the test moves, a temp home, and clients whose
// every operation fails the test unless the test gives it.

#include "features/ProjectFeature.h"
#include "support/TemporaryFolder.h"
#include "support/TestStore.h"

#include <memory>

namespace corvale::testing {

inline Date testDate(int seconds = 0) { return Date(std::chrono::seconds(1'741'010'709 + seconds)); }

struct ProjectHarness {
  TemporaryFolder home;
  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  std::shared_ptr<Date> now = std::make_shared<Date>(testDate());
  Dependencies deps = [this] {
    Dependencies d = Dependencies::test();
    d.clock = clock;
    d.date = [now = now] { return *now; };
    d.paths = Paths::forHome(home.path());
    return d;
  }();

  static Project sampleProject() {
    Project project;
    project.id = *UUID::parse("11111111-2222-3333-4444-555555555555");
    project.name = "Shop";
    project.path = "/Users/dev/Shop/Shop.xcodeproj";
    project.scheme = "Shop";
    project.configuration = "Debug";
    return project;
  }

  ProjectFeature::State state(Project project = sampleProject()) {
    return ProjectFeature::State::make(std::move(project), *deps.shared, deps.paths);
  }

  std::unique_ptr<TestStore<ProjectFeature>> store(ProjectFeature::State initial) {
    return std::make_unique<TestStore<ProjectFeature>>(std::move(initial), ProjectFeature(deps), clock);
  }

  // A stream that has already produced `events` (and ended, when the last is final).
  static EventStream<BuildEvent> streamOf(std::vector<BuildEvent> events) {
    auto [stream, continuation] = EventStream<BuildEvent>::makeWithContinuation();
    bool final = false;
    for (auto& event : events) {
      final = !std::holds_alternative<BuildEvent::Output>(event.value);
      continuation.yield(std::move(event));
    }
    if (final) continuation.finish();
    return std::move(stream);
  }
};

}  // namespace corvale::testing
