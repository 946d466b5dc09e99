#pragma once

#include "support/FakeStore.h"
#include "support/QtTestApp.h"
#include "features/AppFeature.h"
#include "support/TemporaryFolder.h"
#include "views/RootStore.h"

#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>
#include <string>

namespace corvale::testing {

// A root state under a temporary home, held by a FakeStore, with helpers to add projects.
struct RootFixture {
  TemporaryFolder home;
  SharedRegistry registry;
  Paths paths = Paths::forHome(home.path());
  FakeStore<AppFeature::State, AppFeature::Action> store{AppFeature::State::make(registry, paths)};
  RootStore root = store.view();

  RootFixture() { qtApp(); }

  UUID addProject(const std::string& name, BuildPhase phase = BuildPhase::idle) {
    Project project;
    project.id = UUID::random();
    project.name = name;
    project.path = "/Users/dev/Apps/" + name + "/" + name + ".xcodeproj";
    project.configuration = "Debug";
    auto state = ProjectFeature::State::make(project, registry, paths);
    state.phase = phase;
    store.change([&](AppFeature::State& root) { root.projects.append(std::move(state)); });
    return project.id;
  }
  void setPhase(const UUID& id, BuildPhase phase) {
    store.change([&](AppFeature::State& root) { root.projects.find(id)->phase = phase; });
  }
  void select(std::optional<UUID> id) {
    store.change([&](AppFeature::State& root) { root.selectedProjectID = id; });
  }
  std::vector<AppFeature::Action>& sent() { return store.sent(); }
};

template <class W>
W* child(QObject* parent, const char* name) {
  W* found = parent->findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

}  // namespace corvale::testing
