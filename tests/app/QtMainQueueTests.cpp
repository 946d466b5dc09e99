#include "app/QtMainQueue.h"
#include "runtime/Store.h"

#include "support/QtTestApp.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

namespace corvale {
namespace {

struct Echo {
  struct State {
    std::vector<int> values;
    std::thread::id reducedOn;
    bool operator==(const State&) const = default;
  };
  struct Start { bool operator==(const Start&) const = default; };
  struct Value { int value; bool operator==(const Value&) const = default; };
  using Action = std::variant<Start, Value>;
  Effect<Action> reduce(State& state, const Action& action) const {
    if (std::holds_alternative<Start>(action))
      return Effect<Action>::run([](const Send<Action>& send) {
        for (int i = 0; i < 3; ++i) send(Value{i});
      });
    state.values.push_back(std::get<Value>(action).value);
    state.reducedOn = std::this_thread::get_id();
    return Effect<Action>::none();
  }
};

TEST(QtMainQueue, EffectActionsAreReducedOnTheEventLoopThread) {
  QtMainQueue queue(&testing::qtApp());
  Store<Echo> store(Echo::State{}, Echo{}, queue);
  store.send(Echo::Start{});
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (store.state().values.size() == 3 && store.runningEffectCount() == 0) loop.quit();
  });
  poll.start(5);
  QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(store.state().values, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(store.state().reducedOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace corvale
