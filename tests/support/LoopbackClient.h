#pragma once

#include "clients/UniqueFd.h"

#include <poll.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvale::testing {

// A raw TCP client on 127.0.0.1 for feeding a server exactly the bytes a test wants. Blocking calls; reads give up
// after a generous bound so a broken server fails the test instead of hanging it.
class LoopbackClient {
 public:
  explicit LoopbackClient(std::uint16_t port);

  bool connected() const { return static_cast<bool>(m_fd); }
  bool send(std::string_view bytes);
  void halfClose();
  void close() { m_fd.reset(); }
  // Everything until the server closes; nothing when the connection was reset or the bound passed.
  std::optional<std::string> readToEnd();
  // Without reading: until there are bytes to read, or until the server resets the connection. False at the bound.
  bool waitReadable() { return waitFor(POLLIN); }
  bool waitReset() { return waitFor(0); }
  // Whether the server has reset the connection by now, without waiting.
  bool isReset() { return waitFor(0, 0); }

 private:
  bool waitFor(short events, int timeoutMs = boundMs);

  static constexpr int boundMs = 60000;

  UniqueFd m_fd;
};

// One request on a fresh connection, the whole answer back ("" when the server closed without one).
std::string exchange(std::uint16_t port, std::string_view request);

// The status code of a raw answer; 0 when there is none.
int statusOf(std::string_view answer);
// The body of a raw answer.
std::string bodyOf(std::string_view answer);

}  // namespace corvale::testing
