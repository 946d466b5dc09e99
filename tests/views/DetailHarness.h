#pragma once

// The project detail views on a real project store driven by the stand-in toolchain, with the Qt event loop and
// the store's main queue pumped together. Every action the views send is recorded.

#include "features/StandInHarness.h"
#include "runtime/Store.h"
#include "views/ProjectStore.h"

#include "support/QtTestApp.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace corvale::testing {

struct DetailHarness : StandInHarness {
  std::unique_ptr<Store<ProjectFeature>> store;
  std::vector<ProjectFeature::Action> sent;

  DetailHarness() { qtApp(); }

  Project sampleProject(std::string_view name = "SyncUps") const {
    Project project;
    project.id = UUID::random();
    project.name = std::string(name);
    project.path = (FakeXcode::fixtureProject(name) / (std::string(name) + ".xcodeproj")).string();
    project.configuration = "Debug";
    return project;
  }

  ProjectStore makeStore(Project project) {
    store = std::make_unique<Store<ProjectFeature>>(ProjectFeature::State::make(project, *deps.shared, deps.paths),
                                                    ProjectFeature(deps), queue);
    Store<ProjectFeature>* target = store.get();
    return ProjectStore({[target]() -> const ProjectFeature::State* { return &target->state(); },
                         [this, target](const ProjectFeature::Action& action) {
                           sent.push_back(action);
                           target->send(action);
                         },
                         [target](std::function<void()> onAction) {
                           return target->observeActions([onAction = std::move(onAction)](const auto&) { onAction(); });
                         }});
  }

  const ProjectFeature::State& state() const { return store->state(); }

  // Runs the store's queue and Qt's events until `done` holds; false after a minute without it.
  template <class Predicate>
  bool waitFor(Predicate done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      queue.runPending();
      QApplication::processEvents();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      queue.runOne(std::chrono::milliseconds(5));
    }
  }

  bool settled() { return !isBusy(store->state().phase) && store->runningEffectCount() == 0; }

  template <class Case>
  std::size_t sentCount() const {
    return static_cast<std::size_t>(std::count_if(sent.begin(), sent.end(), [](const auto& action) {
      return std::holds_alternative<Case>(action);
    }));
  }

  template <class W = QWidget>
  static W* find(QWidget* root, const QString& name) {
    auto* widget = root->findChild<W*>(name);
    if (!widget) ADD_FAILURE() << "no widget named " << name.toStdString();
    return widget;
  }
};

}  // namespace corvale::testing
