/*
 * Two Store benchmarks. One measures the throughput of sending a trivial action that only
 * increments a counter. The other measures latency from an effect's sends to the reducer: each
 * action carries its send time, and the manual main queue is drained until every stamp is reduced.
 */
#include "runtime/Store.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <thread>
#include <vector>

namespace corvale {
namespace {

// This is the smallest possible reducer: every action increments count and returns no effect.
struct Count {
  struct State {
    long count = 0;
    bool operator==(const State&) const = default;
  };
  struct Increment { bool operator==(const Increment&) const = default; };
  using Action = std::variant<Increment>;
  Effect<Action> reduce(State& state, const Action&) const {
    ++state.count;
    return Effect<Action>::none();
  }
};

// Target: at least 1,000,000 sends a second on the main thread.
void StoreSendTrivialAction(benchmark::State& bench) {
  ManualMainQueue queue;
  Store<Count> store(Count::State{}, Count{}, queue);
  // Each benchmark iteration is exactly one send, so items processed equals iterations.
  for (auto _ : bench) store.send(Count::Increment{});
  // Reading the count after the loop keeps the sends from being optimized away.
  benchmark::DoNotOptimize(store.state().count);
  bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(StoreSendTrivialAction);

// Target: a worker's send reaches the reducer in a median under 50 microseconds through the manual queue.
struct Timed {
  struct State {
    long count = 0;
    bool operator==(const State&) const = default;
  };
  struct Stamp {
    std::chrono::steady_clock::time_point sent;
    bool operator==(const Stamp&) const = default;
  };
  struct Start { int count; bool operator==(const Start&) const = default; };
  using Action = std::variant<Start, Stamp>;
  // The reducer holds a pointer to the benchmark's vector, which is declared before the loop and
  // outlives every store.
  std::vector<double>* latencies;
  Effect<Action> reduce(State& state, const Action& action) const {
    // Start returns an effect that sends count Stamps, each carrying the clock reading taken just
    // before its send.
    if (auto* start = std::get_if<Start>(&action))
      return Effect<Action>::run([n = start->count](const Send<Action>& send) {
        for (int i = 0; i < n; ++i) send(Stamp{std::chrono::steady_clock::now()});
      });
    // Any action that is not Start is a Stamp. The latency is the reducer's clock reading minus
    // the stamp, in microseconds.
    auto elapsed = std::chrono::steady_clock::now() - std::get<Stamp>(action).sent;
    latencies->push_back(std::chrono::duration<double, std::micro>(elapsed).count());
    ++state.count;
    return Effect<Action>::none();
  }
};

void WorkerSendToReducerLatency(benchmark::State& bench) {
  std::vector<double> latencies;
  for (auto _ : bench) {
    // A fresh queue and store per iteration start count at zero. Latencies accumulate across the
    // three iterations, giving 30,000 samples.
    ManualMainQueue queue;
    Store<Timed> store(Timed::State{}, Timed{&latencies}, queue);
    store.send(Timed::Start{10'000});
    while (store.state().count < 10'000) queue.runOne(std::chrono::milliseconds(10));
    // This drains whatever is still queued before the store and queue are destroyed.
    queue.runPending();
  }
  std::sort(latencies.begin(), latencies.end());
  // The samples are sorted first. With 30,000 samples the median is index 15,000 and p99 is index
  // 29,700; an empty vector reports 0.
  bench.counters["median_us"] = latencies.empty() ? 0 : latencies[latencies.size() / 2];
  bench.counters["p99_us"] = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
}
BENCHMARK(WorkerSendToReducerLatency)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace corvale
