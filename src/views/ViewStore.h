#pragma once

// A view's handle on the store: the state it shows, the actions it sends, and a call after every action.
//   RootStore root = RootStore::of(store);                       // the whole root store
//   ProjectStore project = projectStore(root, id);                 // one project (views/ProjectStore.h)
//   bindSlice(this, project, [](const auto& s) { return present(s); }, [this](const auto& p) { render(p); });
// Copies share one source; the store behind it must outlive every copy (the root store lives for the process).
// A scoped store whose part has gone (a removed project) sends into nothing harmful: the root drops actions for
// missing ids; find() returns nullptr then, and observers are not called.

#include "runtime/Connection.h"
#include "runtime/Store.h"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace corvale {

template <class S, class A>
class ViewStore {
 public:
  using State = S;
  using Action = A;
  struct Source {
    std::function<const S*()> find;
    std::function<void(const A&)> send;
    std::function<Connection(std::function<void()>)> observeActions;
  };

  explicit ViewStore(Source source) : m_source(std::make_shared<Source>(std::move(source))) {}

  template <class F>
  static ViewStore of(Store<F>& store) {
    Store<F>* target = &store;
    return ViewStore(Source{
        [target]() -> const S* { return &target->state(); },
        [target](const A& action) { target->send(action); },
        [target](std::function<void()> onAction) {
          return target->observeActions([onAction = std::move(onAction)](const S&) { onAction(); });
        }});
  }

  // A store on one part of this one: `find` picks the part (nullptr when it is gone), `embed` wraps the
  // part's action into one of this store.
  template <class CS, class CA>
  ViewStore<CS, CA> scope(std::function<const CS*(const S&)> find, std::function<A(const CA&)> embed) const {
    auto parent = m_source;
    return ViewStore<CS, CA>(typename ViewStore<CS, CA>::Source{
        [parent, find]() -> const CS* {
          const S* state = parent->find();
          return state ? find(*state) : nullptr;
        },
        [parent, embed](const CA& action) { parent->send(embed(action)); },
        [parent](std::function<void()> onAction) { return parent->observeActions(std::move(onAction)); }});
  }

  const S* find() const { return m_source->find(); }
  bool exists() const { return find() != nullptr; }
  // Only while exists().
  const S& state() const { return *find(); }
  void send(const A& action) const { m_source->send(action); }

  // Calls onChange with the selected slice after each action that changed it (by ==); not while the part is gone.
  template <class Select, class OnChange>
  Connection observe(Select select, OnChange onChange) const {
    using Slice = std::decay_t<decltype(select(std::declval<const S&>()))>;
    auto last = std::make_shared<std::optional<Slice>>();
    if (const S* state = find()) *last = select(*state);
    auto source = m_source;
    return m_source->observeActions([source, select, onChange, last] {
      const S* state = source->find();
      if (!state) return;
      Slice slice = select(*state);
      if (*last && slice == **last) return;
      *last = std::move(slice);
      onChange(**last);
    });
  }

 private:
  std::shared_ptr<Source> m_source;
};

}  // namespace corvale
