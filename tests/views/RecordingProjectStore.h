#pragma once

// A project store the test changes by hand: no reducer, no effects. What views send is only recorded, so a test
// sees exactly which actions a view sent while the state changed under it.

#include "features/ProjectFeature.h"
#include "views/ProjectStore.h"

#include "presenters/PresenterState.h"

#include <map>

namespace corvale::testing {

struct RecordingProjectStore {
  struct Core {
    ProjectFeature::State state = presenterState();
    std::vector<ProjectFeature::Action> sent;
    std::map<std::uint64_t, std::function<void()>> observers;
    std::uint64_t serial = 0;
  };
  std::shared_ptr<Core> core = std::make_shared<Core>();

  ProjectStore store() const {
    auto c = core;
    return ProjectStore({[c]() -> const ProjectFeature::State* { return &c->state; },
                         [c](const ProjectFeature::Action& action) { c->sent.push_back(action); },
                         [c](std::function<void()> onAction) {
                           auto id = ++c->serial;
                           c->observers.emplace(id, std::move(onAction));
                           std::weak_ptr<Core> weak = c;
                           return Connection([weak, id] {
                             if (auto alive = weak.lock()) alive->observers.erase(id);
                           });
                         }});
  }

  // Changes the state as a reducer would, then tells the views.
  template <class F>
  void change(F&& f) {
    f(core->state);
    auto observers = core->observers;
    for (auto& [id, observer] : observers) observer();
  }

  const std::vector<ProjectFeature::Action>& sent() const { return core->sent; }
};

}  // namespace corvale::testing
