#include "runtime/Store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace corvale {
namespace {

// Eight effects each send a numbered run of actions; the reducer checks each run arrives whole and in order.
struct Flood {
  static constexpr int effects = 8;
  struct State {
    std::vector<int> next = std::vector<int>(effects, 0);
    int outOfOrder = 0;
    bool operator==(const State&) const = default;
  };
  struct Start { int perEffect; bool operator==(const Start&) const = default; };
  struct Item { int effect; int index; bool operator==(const Item&) const = default; };
  using Action = std::variant<Start, Item>;

  Effect<Action> reduce(State& state, const Action& action) const {
    if (auto* start = std::get_if<Start>(&action)) {
      std::vector<Effect<Action>> runs;
      for (int e = 0; e < effects; ++e)
        runs.push_back(Effect<Action>::run([e, count = start->perEffect](const Send<Action>& send) {
          for (int i = 0; i < count && !send.cancelled(); ++i) send(Item{e, i});
        }).cancellable({"flood", ""}));
      return Effect<Action>::merge(std::move(runs));
    }
    const auto& item = std::get<Item>(action);
    if (state.next[item.effect] != item.index) ++state.outOfOrder;
    state.next[item.effect] = item.index + 1;
    return Effect<Action>::none();
  }
};

TEST(StoreSoak, EightEffectsDeliverEveryActionInOrder) {
  ManualMainQueue queue;
  Store<Flood> store(Flood::State{}, Flood{}, queue);
  store.send(Flood::Start{10'000});
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (store.runningEffectCount() > 0 && std::chrono::steady_clock::now() < deadline)
    queue.runOne(std::chrono::milliseconds(10));
  queue.runPending();
  EXPECT_EQ(store.state().next, std::vector<int>(Flood::effects, 10'000));
  EXPECT_EQ(store.state().outOfOrder, 0);
}

TEST(StoreSoak, DestroyingTheStoreMidFlightEndsPromptly) {
  ManualMainQueue queue;
  auto started = std::chrono::steady_clock::now();
  {
    Store<Flood> store(Flood::State{}, Flood{}, queue);
    store.send(Flood::Start{1'000'000});
    for (int i = 0; i < 2'000; ++i) queue.runOne(std::chrono::milliseconds(1));
    // Workers are blocked waiting for the main thread now; the destructor must release and join them.
  }
  queue.runPending();  // leftover jobs find the store gone and do nothing
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

}  // namespace
}  // namespace corvale
