#pragma once

#include "runtime/MainQueue.h"
#include "runtime/SourceLocation.h"
#include "runtime/Store.h"
#include "support/Eventually.h"
#include "support/Parking.h"
#include "support/TestClock.h"

#include <algorithm>
#include <chrono>
#include <cxxabi.h>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <typeinfo>

namespace corvale {

namespace testing_detail {

std::string demangle(const char* name);

template <class T>
std::string describeValue(const T& value) {
  if constexpr (requires { nlohmann::json(value); }) {
    return nlohmann::json(value).dump();
  } else {
    return "<" + demangle(typeid(T).name()) + ">";
  }
}

template <class V>
std::string describeAction(const V& action) {
  return std::visit([](const auto& a) { return demangle(typeid(a).name()) + " " + describeValue(a); }, action);
}

// "field: expected X, got Y" lines when the state converts to JSON; a plain note otherwise.
template <class State>
std::string stateDiff(const State& expected, const State& actual) {
  if constexpr (requires { nlohmann::json(expected); }) {
    nlohmann::json want = expected, got = actual;
    std::ostringstream text;
    for (const auto& change : nlohmann::json::diff(want, got)) {
      std::string path = change["path"].get<std::string>();
      auto pointer = nlohmann::json::json_pointer(path);
      text << "  " << (path.empty() ? "/" : path) << ": expected "
           << (want.contains(pointer) ? want[pointer].dump() : std::string("(absent)")) << ", got "
           << (got.contains(pointer) ? got[pointer].dump() : std::string("(absent)")) << "\n";
    }
    std::string lines = text.str();
    return lines.empty() ? "  (states differ in a field that has no JSON form)\n" : lines;
  } else {
    return "  (states differ; give the state a to_json for a field diff)\n";
  }
}

}  // namespace testing_detail

// An exhaustive test store: every state change is asserted exactly, every action an effect sends must be
// received in order, and finish() fails on unreceived actions or effects still running. Effects run on real
// worker threads; the test's thread is the main thread and pumps the main queue while it waits.
template <class F>
class TestStore {
 public:
  using State = typename F::State;
  using Action = typename F::Action;
  using Update = std::function<void(State&)>;
  static constexpr auto defaultTimeout = testing::patience;

  TestStore(State initial, F feature, std::shared_ptr<TestClock> clock = nullptr)
      : m_expected(initial), m_parking(clock ? clock->parking() : std::make_shared<Parking>()),
        m_store(std::make_unique<Store<F>>(std::move(initial), std::move(feature), m_queue)), m_clock(std::move(clock)) {
    m_parking->setOnChange([this] { m_queue.post([] {}); });
    if (m_clock) m_clock->setSettle([this] { settle(); });
    m_store->setReduceHook([this](const Action& action, const State& after, bool fromEffect) {
      if (fromEffect) m_received.push_back({action, after});
      else m_sentState = after;
    });
  }

  ~TestStore() {
    if (!m_finished && !::testing::Test::HasFailure()) finish();
    if (m_clock) m_clock->setSettle(nullptr);
    m_parking->setOnChange(nullptr);
    m_store.reset();
  }

  // Sends `action` and checks the state changed exactly as `update` says (nothing, when it is absent).
  void send(const Action& action, Update update = nullptr, SourceLocation where = SourceLocation::current()) {
    if (!m_received.empty()) {
      fail(where, "Must handle " + std::to_string(m_received.size()) + " received action(s) before sending; next: " +
                      testing_detail::describeAction(m_received.front().action));
      m_received.clear();
    }
    m_store->send(action);
    check(m_sentState, update, "sending " + testing_detail::describeAction(action), where);
    // Immediate Effect::send actions were reduced inside send(); their states follow.
  }

  // Takes the next action an effect sent, which must equal `expected`.
  void receive(const Action& expected, Update update = nullptr, SourceLocation where = SourceLocation::current()) {
    auto next = nextReceived(where);
    if (!next) return;
    if (!(next->action == expected))
      fail(where, "Received " + testing_detail::describeAction(next->action) + "\n  expected " +
                      testing_detail::describeAction(expected));
    check(next->after, update, "receiving " + testing_detail::describeAction(next->action), where);
  }

  // Takes the next action an effect sent, which must be the case `Case`.
  template <class Case>
  void receive(Update update = nullptr, SourceLocation where = SourceLocation::current()) {
    receiveWith<Case>([&](State& expected, const Case&) { if (update) update(expected); }, where);
  }

  // Takes the next action an effect sent, which must be the case `Case`; `update` also sees its payload, for
  // values a test can't predict (fresh ids).
  template <class Case>
  std::optional<Case> receiveWith(std::function<void(State&, const Case&)> update,
                                  SourceLocation where = SourceLocation::current()) {
    auto next = nextReceived(where);
    if (!next) return std::nullopt;
    const Case* value = std::get_if<Case>(&next->action);
    if (!value) {
      fail(where, "Received " + testing_detail::describeAction(next->action) + "\n  expected a " +
                      testing_detail::demangle(typeid(Case).name()));
      return std::nullopt;
    }
    Case payload = *value;
    check(next->after, [&](State& expected) { update(expected, payload); },
          "receiving " + testing_detail::describeAction(next->action), where);
    return payload;
  }

  // The next received action's payload, for assertions on values a test can't predict; the state is checked.
  template <class Case>
  std::optional<Case> receiveCase(Update update = nullptr, SourceLocation where = SourceLocation::current()) {
    return receiveWith<Case>([&](State& expected, const Case&) { if (update) update(expected); }, where);
  }

  // Takes the next actions effects sent, which must be `expected` in some order (effects running side by side
  // finish in any order); the state after the last must differ from the one before the first exactly as `update` says.
  void receiveInAnyOrder(std::vector<Action> expected, Update update = nullptr,
                         std::source_location where = std::source_location::current()) {
    std::vector<Action> remaining = expected;
    std::optional<Received> last;
    while (!remaining.empty()) {
      auto next = nextReceived(where);
      if (!next) return;
      auto match = std::find(remaining.begin(), remaining.end(), next->action);
      if (match == remaining.end()) {
        fail(where, "Received " + testing_detail::describeAction(next->action) + "\n  expected one of " +
                        std::to_string(remaining.size()) + " other action(s)");
        return;
      }
      remaining.erase(match);
      last = std::move(next);
    }
    if (last) check(last->after, update, "receiving " + std::to_string(expected.size()) + " action(s)", where);
  }

  // Ends the test with effects that run for the store's life (a monitor) still running: fails on unreceived
  // actions; the store cancels what runs when it goes.
  void finishSkippingInFlightEffects(std::source_location where = std::source_location::current()) {
    m_finished = true;
    settle();
    if (!m_received.empty())
      fail(where, std::to_string(m_received.size()) + " received action(s) were not asserted; next: " +
                      testing_detail::describeAction(m_received.front().action));
  }

  // Waits (bounded) until every effect has ended, then fails on unreceived actions or effects still running.
  void finish(std::chrono::milliseconds timeout = defaultTimeout, SourceLocation where = SourceLocation::current()) {
    m_finished = true;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_store->runningEffectCount() > 0 && std::chrono::steady_clock::now() < deadline)
      m_queue.runOne(std::chrono::milliseconds(5));
    m_queue.runPending();
    if (!m_received.empty())
      fail(where, std::to_string(m_received.size()) + " received action(s) were not asserted; next: " +
                      testing_detail::describeAction(m_received.front().action));
    if (m_store->runningEffectCount() > 0)
      fail(where, std::to_string(m_store->runningEffectCount()) + " effect(s) still running at the end of the test");
  }

  // Pumps the main queue until every running effect is parked on a TestClock or TestGate (or done).
  void settle(std::chrono::milliseconds timeout = defaultTimeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      m_queue.runPending();
      if (m_store->runningEffectCount() <= m_parking->parked() && m_queue.empty()) return;
      if (std::chrono::steady_clock::now() >= deadline) {
        ADD_FAILURE() << "Effects did not settle: " << m_store->runningEffectCount() << " running, "
                      << m_parking->parked() << " parked";
        return;
      }
      m_queue.runOne(std::chrono::milliseconds(2));
    }
  }

  std::shared_ptr<TestGate> makeGate() { return std::make_shared<TestGate>(m_parking); }
  const State& state() const { return m_store->state(); }
  Store<F>& store() { return *m_store; }
  std::size_t runningEffectCount() const { return m_store->runningEffectCount(); }

 private:
  struct Received {
    Action action;
    State after;
  };

  std::optional<Received> nextReceived(const SourceLocation& where) {
    auto deadline = std::chrono::steady_clock::now() + defaultTimeout;
    while (m_received.empty() && std::chrono::steady_clock::now() < deadline)
      m_queue.runOne(std::chrono::milliseconds(5));
    if (m_received.empty()) {
      fail(where, "Expected to receive an action, but none arrived in time");
      return std::nullopt;
    }
    Received next = std::move(m_received.front());
    m_received.pop_front();
    return next;
  }

  void check(const State& actual, const Update& update, const std::string& what, const SourceLocation& where) {
    State expected = m_expected;
    if (update) update(expected);
    if (!(expected == actual))
      fail(where, "State after " + what + " differs:\n" + testing_detail::stateDiff(expected, actual));
    m_expected = actual;
  }

  static void fail(const SourceLocation& where, const std::string& message) {
    ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << message;
  }

  ManualMainQueue m_queue;
  State m_expected;
  State m_sentState{m_expected};
  std::shared_ptr<Parking> m_parking;
  std::unique_ptr<Store<F>> m_store;
  std::shared_ptr<TestClock> m_clock;
  std::deque<Received> m_received;
  bool m_finished = false;
};

}  // namespace corvale
