#pragma once

// A tiny feature that lives only in the tests, to exercise the store: a 1 s ticker cancelled by id, a fetch
// that cancels in flight, an immediate send, and a child collection.

#include "runtime/Clock.h"
#include "runtime/Effect.h"
#include "runtime/ForEach.h"
#include "runtime/IdentifiedVector.h"
#include "support/TestClock.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

namespace corvale::testfeature {

struct Ticker {
  struct State {
    std::string id;
    int ticks = 0;
    bool operator==(const State&) const = default;
  };
  struct StartTapped { bool operator==(const StartTapped&) const = default; };
  struct StopTapped { bool operator==(const StopTapped&) const = default; };
  struct Ticked { bool operator==(const Ticked&) const = default; };
  struct FetchTapped { int value; bool operator==(const FetchTapped&) const = default; };
  struct FetchResponse { int value; bool operator==(const FetchResponse&) const = default; };
  struct ResetTapped { bool operator==(const ResetTapped&) const = default; };
  struct DelegateReset { bool operator==(const DelegateReset&) const = default; };
  using Action = std::variant<StartTapped, StopTapped, Ticked, FetchTapped, FetchResponse, ResetTapped, DelegateReset>;

  std::shared_ptr<Clock> clock;
  std::shared_ptr<TestGate> fetchGate;  // fetches wait here when set

  static CancelID timerID(const std::string& id) { return {"Ticker.timer", id}; }
  static CancelID fetchID(const std::string& id) { return {"Ticker.fetch", id}; }

  Effect<Action> reduce(State& state, const Action& action) const {
    using E = Effect<Action>;
    struct Visitor {
      const Ticker& self;
      State& state;
      E operator()(const StartTapped&) {
        auto clock = self.clock;
        return E::run([clock](const Send<Action>& send) {
                 while (clock->sleepFor(std::chrono::seconds(1), send.token())) send(Ticked{});
               })
            .cancellable(timerID(state.id), true);
      }
      E operator()(const StopTapped&) { return E::cancel(timerID(state.id)); }
      E operator()(const Ticked&) {
        ++state.ticks;
        return E::none();
      }
      E operator()(const FetchTapped& fetch) {
        auto gate = self.fetchGate;
        int value = fetch.value;
        return E::run([gate, value](const Send<Action>& send) {
                 if (gate && !gate->wait(send.token())) return;
                 send(FetchResponse{value});
               })
            .cancellable(fetchID(state.id), true);
      }
      E operator()(const FetchResponse& response) {
        state.ticks = response.value;
        return E::none();
      }
      E operator()(const ResetTapped&) {
        state.ticks = 0;
        return E::send(DelegateReset{});
      }
      E operator()(const DelegateReset&) { return E::none(); }
    };
    return std::visit(Visitor{*this, state}, action);
  }
};

inline void to_json(nlohmann::json& json, const Ticker::State& state) { json = {{"id", state.id}, {"ticks", state.ticks}}; }

// A parent holding tickers in an identified collection.
struct Board {
  struct State {
    IdentifiedVector<Ticker::State> tickers;
    int resets = 0;
    bool operator==(const State&) const = default;
  };
  struct TickerAction {
    std::string id;
    Ticker::Action action;
    bool operator==(const TickerAction&) const = default;
  };
  struct RemoveTapped { std::string id; bool operator==(const RemoveTapped&) const = default; };
  using Action = std::variant<TickerAction, RemoveTapped>;

  Ticker ticker;

  Effect<Action> reduce(State& state, const Action& action) const {
    auto before = state.tickers.ids();
    auto text = [](const std::string& id) { return id; };
    Effect<Action> effect;
    if (auto* child = std::get_if<TickerAction>(&action)) {
      effect = reduceElement<Action>(ticker, state.tickers, child->id, child->action,
                                     [](const std::string& id, Ticker::Action a) { return TickerAction{id, std::move(a)}; }, text);
      if (std::holds_alternative<Ticker::DelegateReset>(child->action)) ++state.resets;
    } else {
      state.tickers.remove(std::get<RemoveTapped>(action).id);
    }
    return Effect<Action>::merge({std::move(effect), cancelRemovedElements<Action>(before, state.tickers, text)});
  }
};

inline void to_json(nlohmann::json& json, const Board::State& state) {
  json = {{"tickers", state.tickers}, {"resets", state.resets}};
}

}  // namespace corvale::testfeature
