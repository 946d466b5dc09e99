#include "views/Binding.h"
#include "runtime/IdentifiedVector.h"
#include "views/ViewStore.h"

#include "support/QtTestApp.h"

#include <QLabel>
#include <gtest/gtest.h>
#include <variant>

namespace corvale {
namespace {

// A root with a collection of children, as the app's root holds its projects.
struct Shelf {
  struct Item {
    std::string id;
    int count = 0;
    bool operator==(const Item&) const = default;
  };
  struct State {
    IdentifiedVector<Item> items;
    int other = 0;
    bool operator==(const State&) const = default;
  };
  struct Add { int delta; bool operator==(const Add&) const = default; };
  struct ItemAction { std::string id; Add action; bool operator==(const ItemAction&) const = default; };
  struct BumpOther { bool operator==(const BumpOther&) const = default; };
  struct Remove { std::string id; bool operator==(const Remove&) const = default; };
  using Action = std::variant<ItemAction, BumpOther, Remove>;

  Effect<Action> reduce(State& state, const Action& action) const {
    if (auto* item = std::get_if<ItemAction>(&action)) {
      if (auto* element = state.items.find(item->id)) element->count += item->action.delta;
    } else if (std::holds_alternative<BumpOther>(action)) {
      ++state.other;
    } else {
      state.items.remove(std::get<Remove>(action).id);
    }
    return Effect<Action>::none();
  }
};
using ShelfStore = ViewStore<Shelf::State, Shelf::Action>;
using ItemStore = ViewStore<Shelf::Item, Shelf::Add>;

ItemStore itemStore(const ShelfStore& root, std::string id) {
  return root.scope<Shelf::Item, Shelf::Add>(
      [id](const Shelf::State& state) -> const Shelf::Item* { return state.items.find(id); },
      [id](const Shelf::Add& action) { return Shelf::Action(Shelf::ItemAction{id, action}); });
}

struct ViewStoreTest : ::testing::Test {
  ManualMainQueue queue;
  Store<Shelf> store{Shelf::State{{{"a", 1}, {"b", 2}}, 0}, Shelf{}, queue};
  ShelfStore root = ShelfStore::of(store);
};

TEST_F(ViewStoreTest, ScopedStoreReadsItsElementAndSendsAsTheElementAction) {
  ItemStore b = itemStore(root, "b");
  EXPECT_EQ(b.state().count, 2);
  b.send(Shelf::Add{5});
  EXPECT_EQ(store.state().items.find("b")->count, 7);
  EXPECT_EQ(store.state().items.find("a")->count, 1);
}

TEST_F(ViewStoreTest, ObserversHearOnlyChangesOfTheirSliceAndNothingOnceTheElementIsGone) {
  ItemStore a = itemStore(root, "a");
  std::vector<int> seen;
  Connection connection = a.observe([](const Shelf::Item& item) { return item.count; },
                                    [&](int count) { seen.push_back(count); });
  store.send(Shelf::BumpOther{});  // another slice
  a.send(Shelf::Add{1});
  a.send(Shelf::Add{0});           // equal value
  itemStore(root, "b").send(Shelf::Add{1});
  store.send(Shelf::Remove{"a"});
  a.send(Shelf::Add{1});           // to a vanished element: dropped by the root
  EXPECT_EQ(seen, std::vector<int>{2});
  EXPECT_FALSE(a.exists());
  EXPECT_EQ(a.find(), nullptr);
}

TEST_F(ViewStoreTest, BindingRendersAtOnceAndStopsWithItsWidget) {
  testing::qtApp();
  int renders = 0;
  {
    QLabel label;
    bindSlice(&label, root, [](const Shelf::State& state) { return state.other; }, [&](int other) {
      ++renders;
      label.setText(QString::number(other));
    });
    EXPECT_EQ(label.text(), "0");
    store.send(Shelf::BumpOther{});
    EXPECT_EQ(label.text(), "1");
  }
  store.send(Shelf::BumpOther{});  // the label is gone; its observation ended with it
  EXPECT_EQ(renders, 2);
}

}  // namespace
}  // namespace corvale
