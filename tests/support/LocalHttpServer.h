#pragma once

#include "clients/UniqueFd.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvale::testing {

// A small HTTP/1.1 server on 127.0.0.1 (a port the system picks) that answers each request from `reply` and
// records what it received. A stalled reply holds the connection open, answering nothing, until the client
// gives up or the server goes away.
class LocalHttpServer {
 public:
  struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
  };
  struct Reply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool stall = false;
  };
  using Handler = std::function<Reply(const Request&)>;

  explicit LocalHttpServer(Handler reply);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  std::uint16_t port() const { return m_port; }
  std::string url(const std::string& path) const;

  // Waits (bounded and generous) until `count` requests have arrived; false if they did not.
  bool waitForRequests(std::size_t count);
  std::vector<Request> requests() const;

 private:
  void acceptLoop();
  void serve(UniqueFd connection);
  bool waitReadable(int fd);  // false when the server is stopping

  Handler m_reply;
  UniqueFd m_listener;
  UniqueFd m_wakeRead, m_wakeWrite;
  std::uint16_t m_port = 0;
  mutable std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<Request> m_requests;
  std::vector<std::thread> m_connections;
  std::thread m_acceptor;
};

// A port on 127.0.0.1 that is bound but not listening, so a connection to it is refused for as long as it lives.
class RefusingPort {
 public:
  RefusingPort();
  std::uint16_t port() const { return m_port; }

 private:
  UniqueFd m_socket;
  std::uint16_t m_port = 0;
};

}  // namespace corvale::testing
