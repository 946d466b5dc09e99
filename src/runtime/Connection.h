/*
 * A move-only handle that runs its stored disconnect function at most once: on disconnect, on
 * destruction, or when a move assigns over it.
 */
#pragma once

#include <functional>
#include <utility>

namespace corvale {

// Ends an observation when destroyed (or on disconnect()).
class Connection {
 public:
  Connection() = default;
  explicit Connection(std::function<void()> disconnect) : m_disconnect(std::move(disconnect)) {}
  Connection(Connection&& other) noexcept : m_disconnect(std::exchange(other.m_disconnect, nullptr)) {}
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      disconnect();
      m_disconnect = std::exchange(other.m_disconnect, nullptr);
    }
    return *this;
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { disconnect(); }

  void disconnect() {
    // Swapping in nullptr before the call means a second or re-entrant disconnect finds nothing
    // and does nothing.
    if (auto disconnect = std::exchange(m_disconnect, nullptr)) disconnect();
  }

 private:
  std::function<void()> m_disconnect;
};

}  // namespace corvale
