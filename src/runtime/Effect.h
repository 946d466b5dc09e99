#pragma once

#include "runtime/CancelID.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <utility>
#include <variant>
#include <vector>

namespace corvale {

// The launch number of the effect running on this thread (0 off effect threads). Test clocks use it to wake
// sleepers with equal deadlines in the order their effects started, as a single-threaded runtime would.
inline thread_local std::uint64_t currentEffectSerial = 0;

// Handed to a running effect to send actions back to its store.
template <class A>
class Send {
 public:
  using Deliver = std::function<void(A)>;
  Send(Deliver deliver, std::stop_token token) : m_deliver(std::move(deliver)), m_token(std::move(token)) {}

  // Hops to the main thread and returns once the action was reduced there; dropped (returning at once) when the
  // effect was cancelled, before or while waiting.
  void operator()(A action) const {
    if (!m_token.stop_requested()) m_deliver(std::move(action));
  }
  bool cancelled() const { return m_token.stop_requested(); }
  // For blocking calls (clients, clocks): a stop request means the effect was cancelled.
  const std::stop_token& token() const { return m_token; }

 private:
  Deliver m_deliver;
  std::stop_token m_token;
};

// What a reducer returns: work for the store to start, in order.
template <class A>
class Effect {
 public:
  using Body = std::function<void(const Send<A>&)>;
  struct SendOp {
    A action;
  };
  struct RunOp {
    Body body;
    std::vector<CancelID> ids;
  };
  struct CancelOp {
    CancelID id;
  };
  using Operation = std::variant<SendOp, RunOp, CancelOp>;

  Effect() = default;

  static Effect none() { return Effect(); }
  // Reduced before Store::send returns.
  static Effect send(A action) { return Effect(SendOp{std::move(action)}); }
  // The body runs on its own worker thread.
  static Effect run(Body body) { return Effect(RunOp{std::move(body), {}}); }
  static Effect cancel(CancelID id) { return Effect(CancelOp{std::move(id)}); }
  static Effect merge(std::vector<Effect> effects) {
    Effect merged;
    for (auto& effect : effects)
      for (auto& operation : effect.m_operations) merged.m_operations.push_back(std::move(operation));
    return merged;
  }

  // Tags every running part with `id`; with cancelInFlight, effects already running under `id` are cancelled
  // before these start.
  Effect cancellable(CancelID id, bool cancelInFlight = false) && {
    for (auto& operation : m_operations)
      if (auto* run = std::get_if<RunOp>(&operation)) run->ids.push_back(id);
    if (cancelInFlight) m_operations.insert(m_operations.begin(), CancelOp{std::move(id)});
    return std::move(*this);
  }

  // Child action -> parent action.
  template <class P, class Embed>
  Effect<P> map(Embed embed) && {
    Effect<P> mapped;
    for (auto& operation : m_operations) {
      std::visit(
          [&](auto& op) {
            using Op = std::decay_t<decltype(op)>;
            if constexpr (std::is_same_v<Op, SendOp>) {
              mapped.append(typename Effect<P>::SendOp{P(embed(std::move(op.action)))});
            } else if constexpr (std::is_same_v<Op, RunOp>) {
              auto body = [body = std::move(op.body), embed](const Send<P>& parent) {
                Send<A> child([parent, embed](A action) { parent(P(embed(std::move(action)))); }, parent.token());
                body(child);
              };
              mapped.append(typename Effect<P>::RunOp{std::move(body), std::move(op.ids)});
            } else {
              mapped.append(typename Effect<P>::CancelOp{std::move(op.id)});
            }
          },
          operation);
    }
    return mapped;
  }

  bool isNone() const { return m_operations.empty(); }
  const std::vector<Operation>& operations() const { return m_operations; }
  std::vector<Operation>& operations() { return m_operations; }
  void append(Operation operation) { m_operations.push_back(std::move(operation)); }

 private:
  explicit Effect(Operation operation) { m_operations.push_back(std::move(operation)); }
  std::vector<Operation> m_operations;
};

}  // namespace corvale
