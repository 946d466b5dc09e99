#pragma once

#include "views/ViewStore.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace corvale::testing {

// A store for view tests: the test sets the state and reads what the views sent; nothing is reduced.
template <class S, class A>
class FakeStore {
 public:
  explicit FakeStore(S initial) : m_core(std::make_shared<Core>(Core{std::move(initial)})) {}

  ViewStore<S, A> view() {
    auto core = m_core;
    return ViewStore<S, A>(typename ViewStore<S, A>::Source{
        [core]() -> const S* { return &core->state; },
        [core](const A& action) {
          core->sent.push_back(action);
          if (core->reduce) core->reduce(core->state, action);
          core->notify();
        },
        [core](std::function<void()> onAction) {
          std::uint64_t id = ++core->serial;
          core->observers.emplace(id, std::move(onAction));
          std::weak_ptr<Core> weak = core;
          return Connection([weak, id] {
            if (auto alive = weak.lock()) alive->observers.erase(id);
          });
        }});
  }

  const S& state() const { return m_core->state; }
  // Changes the state as a reducer would, then tells the views.
  void change(const std::function<void(S&)>& edit) {
    edit(m_core->state);
    m_core->notify();
  }
  // Optional: applies sent actions, for tests that need the state to follow.
  void setReduce(std::function<void(S&, const A&)> reduce) { m_core->reduce = std::move(reduce); }
  std::vector<A>& sent() { return m_core->sent; }

 private:
  struct Core {
    S state;
    std::vector<A> sent;
    std::function<void(S&, const A&)> reduce;
    std::map<std::uint64_t, std::function<void()>> observers;
    std::uint64_t serial = 0;
    void notify() {
      auto snapshot = observers;
      for (auto& [id, observer] : snapshot) observer();
    }
  };
  std::shared_ptr<Core> m_core;
};

}  // namespace corvale::testing
