#pragma once

#include "runtime/Connection.h"
#include "runtime/Effect.h"
#include "runtime/IssueReporting.h"
#include "runtime/MainQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace corvale {

// The state container: holds one feature's state, runs its reducer on the main thread and its effects on
// worker threads. Every member is called on the main thread.
template <class F>
class Store {
 public:
  using State = typename F::State;
  using Action = typename F::Action;
  // Told after each reduced action with the state it left: `fromEffect` is false for the action given to send().
  using ReduceHook = std::function<void(const Action&, const State&, bool fromEffect)>;

  Store(State initial, F feature, MainQueue& queue)
      : m_core(std::make_shared<Core>(std::move(initial), std::move(feature), queue)) {}

  // Cancels every running effect, then joins them. A worker waiting in Send is released by the cancellation.
  ~Store() {
    std::vector<std::shared_ptr<Running>> running;
    for (auto& [serial, effect] : m_core->running) {
      effect->stop.request_stop();
      running.push_back(effect);
    }
    for (auto& effect : running)
      if (effect->thread.joinable()) effect->thread.join();
    m_core->running.clear();
  }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Reduces at once; the state has changed when this returns, and the effects have started in order.
  void send(const Action& action) { m_core->process(action, false); }

  const State& state() const { return m_core->state; }

  // Calls onChange with the selected slice after each action that changed it (by ==).
  template <class Select, class OnChange>
  Connection observe(Select select, OnChange onChange) {
    using Slice = std::decay_t<decltype(select(std::declval<const State&>()))>;
    auto last = std::make_shared<Slice>(select(m_core->state));
    return observeActions([select, onChange, last](const State& state) {
      Slice slice = select(state);
      if (slice == *last) return;
      *last = slice;
      onChange(*last);
    });
  }

  // Calls onAction with the state after every reduced action, changed or not; views compare their own slices.
  Connection observeActions(std::function<void(const State&)> onAction) {
    std::uint64_t id = ++m_core->observerSerial;
    m_core->observers.push_back({id, std::move(onAction)});
    std::weak_ptr<Core> weak = m_core;
    return Connection([weak, id] {
      if (auto core = weak.lock())
        std::erase_if(core->observers, [id](const auto& observer) { return observer.id == id; });
    });
  }

  // Effects whose body has not returned yet (cancelled ones included until they end).
  std::size_t runningEffectCount() const { return m_core->activeCount.load(); }
  void setReduceHook(ReduceHook hook) { m_core->reduceHook = std::move(hook); }

 private:
  struct Running {
    std::stop_source stop;
    std::vector<CancelID> ids;
    std::thread thread;
  };

  // Handshake between a worker's Send and the main thread.
  struct Handoff {
    std::mutex mutex;
    std::condition_variable_any done;
    bool finished = false;
    void complete() {
      {
        std::lock_guard lock(mutex);
        finished = true;
      }
      done.notify_all();
    }
    void wait(std::stop_token token) {
      std::unique_lock lock(mutex);
      done.wait(lock, token, [&] { return finished; });
    }
  };

  struct Observer {
    std::uint64_t id;
    std::function<void(const State&)> check;
  };

  struct Core : std::enable_shared_from_this<Core> {
    Core(State initial, F f, MainQueue& q) : state(std::move(initial)), feature(std::move(f)), queue(q) {}

    State state;
    F feature;
    MainQueue& queue;
    std::map<std::uint64_t, std::shared_ptr<Running>> running;
    std::uint64_t runSerial = 0;
    std::atomic<std::size_t> activeCount{0};
    std::vector<Observer> observers;
    std::uint64_t observerSerial = 0;
    ReduceHook reduceHook;

    void process(const Action& action, bool fromEffect) {
      Effect<Action> effect = feature.reduce(state, action);
      if (reduceHook) reduceHook(action, state, fromEffect);
      notify();
      start(std::move(effect));
    }

    void notify() {
      if (observers.empty()) return;
      auto snapshot = observers;  // an observer may disconnect itself
      for (auto& observer : snapshot) observer.check(state);
    }

    void start(Effect<Action> effect) {
      for (auto& operation : effect.operations()) {
        if (auto* send = std::get_if<typename Effect<Action>::SendOp>(&operation)) {
          process(send->action, true);
        } else if (auto* cancel = std::get_if<typename Effect<Action>::CancelOp>(&operation)) {
          cancelEffects(cancel->id);
        } else {
          launch(std::move(std::get<typename Effect<Action>::RunOp>(operation)));
        }
      }
    }

    void cancelEffects(const CancelID& id) {
      for (auto& [serial, effect] : running)
        if (std::find(effect->ids.begin(), effect->ids.end(), id) != effect->ids.end()) effect->stop.request_stop();
    }

    void launch(typename Effect<Action>::RunOp run) {
      auto effect = std::make_shared<Running>();
      effect->ids = std::move(run.ids);
      std::uint64_t serial = ++runSerial;
      running.emplace(serial, effect);
      activeCount.fetch_add(1);
      std::weak_ptr<Core> weak = this->shared_from_this();
      MainQueue* mainQueue = &queue;
      std::stop_token token = effect->stop.get_token();
      typename Send<Action>::Deliver deliver = [weak, mainQueue, token](Action action) {
        auto handoff = std::make_shared<Handoff>();
        mainQueue->post([weak, token, handoff, action = std::move(action)] {
          // An action posted just before its effect was cancelled is dropped here.
          if (!token.stop_requested())
            if (auto core = weak.lock()) core->process(action, true);
          handoff->complete();
        });
        handoff->wait(token);
      };
      effect->thread = std::thread([this, weak, serial, body = std::move(run.body), deliver = std::move(deliver),
                                    token, mainQueue] {
        currentEffectSerial = serial;
        try {
          body(Send<Action>(deliver, token));
        } catch (const std::exception& error) {
          reportIssue(std::string("An effect threw: ") + error.what());
        } catch (...) {
          reportIssue("An effect threw");
        }
        // The store joins every thread before it destroys the core, so the core is alive here.
        activeCount.fetch_sub(1);
        mainQueue->post([weak, serial] {
          if (auto core = weak.lock()) core->reap(serial);
        });
      });
    }

    void reap(std::uint64_t serial) {
      auto it = running.find(serial);
      if (it == running.end()) return;
      if (it->second->thread.joinable()) it->second->thread.join();
      running.erase(it);
    }
  };

  std::shared_ptr<Core> m_core;
};

}  // namespace corvale
