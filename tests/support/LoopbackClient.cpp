#include "support/LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace corvale::testing {

LoopbackClient::LoopbackClient(std::uint16_t port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (m_fd && ::connect(m_fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) m_fd.reset();
}

bool LoopbackClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t count = ::send(m_fd.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

void LoopbackClient::halfClose() { ::shutdown(m_fd.get(), SHUT_WR); }

std::optional<std::string> LoopbackClient::readToEnd() {
  std::string out;
  char buffer[65536];
  for (;;) {
    pollfd entry{m_fd.get(), POLLIN, 0};
    // Only a bound against a hung server; every expected close comes far sooner.
    if (::poll(&entry, 1, boundMs) <= 0) return std::nullopt;
    ssize_t count = ::recv(m_fd.get(), buffer, sizeof buffer, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) return out;
    out.append(buffer, static_cast<std::size_t>(count));
  }
}

bool LoopbackClient::waitFor(short events, int timeoutMs) {
  // A reset shows as an error or hang-up, which poll reports whatever was asked for.
  pollfd entry{m_fd.get(), events, 0};
  while (::poll(&entry, 1, timeoutMs) < 0)
    if (errno != EINTR) return false;
  return events ? (entry.revents & events) != 0 : (entry.revents & (POLLERR | POLLHUP)) != 0;
}

std::string exchange(std::uint16_t port, std::string_view request) {
  LoopbackClient client(port);
  if (!client.connected() || !client.send(request)) return "";
  return client.readToEnd().value_or("");
}

int statusOf(std::string_view answer) {
  if (answer.substr(0, 9) != "HTTP/1.1 " || answer.size() < 12) return 0;
  return std::stoi(std::string(answer.substr(9, 3)));
}

std::string bodyOf(std::string_view answer) {
  auto at = answer.find("\r\n\r\n");
  return at == std::string_view::npos ? std::string() : std::string(answer.substr(at + 4));
}

}  // namespace corvale::testing
