#include "CounterFeature.h"
#include "support/Eventually.h"
#include "support/TestStore.h"

#include <gtest/gtest.h>

namespace corvale {
namespace {

using namespace testfeature;
using namespace std::chrono_literals;

TEST(Store, TickerAdvancesWithTheClockAndStopsWhenCancelledByID) {
  auto clock = std::make_shared<TestClock>();
  TestStore<Ticker> store(Ticker::State{"a"}, Ticker{clock}, clock);
  store.send(Ticker::StartTapped{});
  clock->advance(1s);
  store.receive(Ticker::Ticked{}, [](auto& s) { s.ticks = 1; });
  clock->advance(2s);
  store.receive(Ticker::Ticked{}, [](auto& s) { s.ticks = 2; });
  store.receive(Ticker::Ticked{}, [](auto& s) { s.ticks = 3; });
  store.send(Ticker::StopTapped{});
  clock->advance(5s);
  store.finish();
}

TEST(Store, CancelInFlightReplacesTheEarlierEffect) {
  auto clock = std::make_shared<TestClock>();
  TestStore<Ticker> store(Ticker::State{"a"}, Ticker{clock}, clock);
  store.send(Ticker::StartTapped{});
  clock->advance(500ms);
  store.send(Ticker::StartTapped{});  // restarts the second: the first would have ticked at 1 s
  clock->advance(700ms);
  clock->advance(800ms);
  store.receive(Ticker::Ticked{}, [](auto& s) { s.ticks = 1; });
  store.send(Ticker::StopTapped{});
  store.finish();
}

TEST(Store, ImmediateSendIsHandledBeforeSendReturns) {
  ManualMainQueue queue;
  Store<Board> store(Board::State{{Ticker::State{"a", 5}}}, Board{}, queue);
  store.send(Board::TickerAction{"a", Ticker::ResetTapped{}});
  EXPECT_EQ(store.state().tickers[0].ticks, 0);
  EXPECT_EQ(store.state().resets, 1);
  EXPECT_TRUE(queue.empty());

  TestStore<Ticker> test(Ticker::State{"a", 5}, Ticker{});
  test.send(Ticker::ResetTapped{}, [](auto& s) { s.ticks = 0; });
  test.receive(Ticker::DelegateReset{});
}

TEST(Store, RemovingAnElementCancelsItsEffectsAndDropsItsLaterActions) {
  auto clock = std::make_shared<TestClock>();
  Board board{Ticker{clock}};
  TestStore<Board> store(Board::State{{Ticker::State{"a"}, Ticker::State{"b"}}}, board, clock);
  store.send(Board::TickerAction{"a", Ticker::StartTapped{}});
  store.send(Board::TickerAction{"b", Ticker::StartTapped{}});
  clock->advance(1s);
  store.receive(Board::TickerAction{"a", Ticker::Ticked{}}, [](auto& s) { s.tickers[0].ticks = 1; });
  store.receive(Board::TickerAction{"b", Ticker::Ticked{}}, [](auto& s) { s.tickers[1].ticks = 1; });
  store.send(Board::RemoveTapped{"a"}, [](auto& s) { s.tickers.remove("a"); });
  clock->advance(1s);
  store.receive(Board::TickerAction{"b", Ticker::Ticked{}}, [](auto& s) { s.tickers[0].ticks = 2; });
  // Actions for a missing element change nothing.
  store.send(Board::TickerAction{"a", Ticker::Ticked{}});
  store.send(Board::TickerAction{"b", Ticker::StopTapped{}});
  store.finish();
}

TEST(Store, ActionPostedJustBeforeCancelIsDropped) {
  auto clock = std::make_shared<TestClock>();
  ManualMainQueue queue;
  Store<Ticker> store(Ticker::State{"a"}, Ticker{clock}, queue);
  store.send(Ticker::FetchTapped{7});
  // Let the effect post its response without the main thread reducing it, then cancel.
  ASSERT_TRUE(testing::eventually([&] { return !queue.empty(); }));
  store.send(Ticker::FetchTapped{9});  // cancel-in-flight: the posted 7 must be dropped
  for (int i = 0; i < 2000 && store.runningEffectCount() > 0; ++i) queue.runOne(5ms);
  queue.runPending();
  EXPECT_EQ(store.state().ticks, 9);
}

TEST(Store, ObserversAreToldOnlyWhenTheirSliceChanges) {
  ManualMainQueue queue;
  Store<Ticker> store(Ticker::State{"a", 3}, Ticker{}, queue);
  std::vector<int> seen;
  auto connection = store.observe([](const Ticker::State& s) { return s.ticks; }, [&](int ticks) { seen.push_back(ticks); });
  store.send(Ticker::FetchResponse{3});  // unchanged
  store.send(Ticker::FetchResponse{4});
  store.send(Ticker::ResetTapped{});
  connection.disconnect();
  store.send(Ticker::FetchResponse{8});
  EXPECT_EQ(seen, (std::vector<int>{4, 0}));
}

TEST(Store, AWaitingEffectIsCancelledByANewOneInFlight) {
  auto clock = std::make_shared<TestClock>();
  auto gate = std::make_shared<TestGate>(clock->parking());
  TestStore<Ticker> store(Ticker::State{"a"}, Ticker{clock, gate}, clock);
  store.send(Ticker::FetchTapped{1});
  store.settle();
  EXPECT_EQ(gate->waiting(), 1u);
  store.send(Ticker::FetchTapped{2});  // the first leaves the gate cancelled and sends nothing
  store.settle();
  gate->open();
  store.receive(Ticker::FetchResponse{2}, [](auto& s) { s.ticks = 2; });
  store.finish();
}

}  // namespace
}  // namespace corvale
