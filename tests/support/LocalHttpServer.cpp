#include "support/LocalHttpServer.h"

#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace corvale::testing {

namespace {

std::uint16_t boundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) throw std::runtime_error("getsockname");
  return ntohs(address.sin_port);
}

UniqueFd loopbackSocket() {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (!fd || ::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("bind 127.0.0.1");
  return fd;
}

std::string lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string trim(const std::string& text) {
  auto start = text.find_first_not_of(" \t");
  auto end = text.find_last_not_of(" \t\r");
  return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

LocalHttpServer::Request parseHead(const std::string& head) {
  LocalHttpServer::Request request;
  std::size_t lineEnd = head.find("\r\n");
  std::string first = head.substr(0, lineEnd);
  auto space = first.find(' ');
  request.method = first.substr(0, space);
  request.target = first.substr(space + 1, first.find(' ', space + 1) - space - 1);
  while (lineEnd != std::string::npos && lineEnd + 2 < head.size()) {
    std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    auto colon = line.find(':');
    if (colon != std::string::npos) request.headers[lowercase(line.substr(0, colon))] = trim(line.substr(colon + 1));
  }
  return request;
}

std::string reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

void writeAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace

LocalHttpServer::LocalHttpServer(Handler reply) : m_reply(std::move(reply)), m_listener(loopbackSocket()) {
  if (::listen(m_listener.get(), 16) != 0) throw std::runtime_error("listen");
  m_port = boundPort(m_listener.get());
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  m_wakeRead.reset(pipeFds[0]);
  m_wakeWrite.reset(pipeFds[1]);
  m_acceptor = std::thread([this] { acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
  // Closing the write end makes the wake pipe readable for every waiter at once.
  m_wakeWrite.reset();
  m_acceptor.join();
  for (auto& connection : m_connections) connection.join();
}

std::string LocalHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

bool LocalHttpServer::waitForRequests(std::size_t count) {
  std::unique_lock lock(m_mutex);
  return m_arrived.wait_for(lock, std::chrono::seconds(60), [&] { return m_requests.size() >= count; });
}

std::vector<LocalHttpServer::Request> LocalHttpServer::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

bool LocalHttpServer::waitReadable(int fd) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakeRead.get(), POLLIN, 0}};
  while (::poll(fds, 2, -1) < 0)
    if (errno != EINTR) return false;
  return fds[1].revents == 0;
}

void LocalHttpServer::acceptLoop() {
  while (waitReadable(m_listener.get())) {
    UniqueFd connection(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) continue;
    std::lock_guard lock(m_mutex);
    m_connections.emplace_back([this, fd = std::make_shared<UniqueFd>(std::move(connection))] { serve(std::move(*fd)); });
  }
}

void LocalHttpServer::serve(UniqueFd connection) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    if (!waitReadable(connection.get())) return;
    ssize_t n = ::recv(connection.get(), buffer, sizeof buffer, 0);
    if (n <= 0) return;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  Request request = parseHead(head.substr(0, head.find("\r\n\r\n") + 2));
  Reply reply = m_reply(request);
  {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
  }
  m_arrived.notify_all();
  if (reply.stall) {
    // Answer nothing until the client hangs up or the server stops.
    while (waitReadable(connection.get()) && ::recv(connection.get(), buffer, sizeof buffer, 0) > 0) {}
    return;
  }
  std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
  for (const auto& [name, value] : reply.headers) response += name + ": " + value + "\r\n";
  if (reply.status != 304) response += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  response += "Connection: close\r\n\r\n";
  if (reply.status != 304) response += reply.body;
  writeAll(connection.get(), response);
}

RefusingPort::RefusingPort() : m_socket(loopbackSocket()), m_port(boundPort(m_socket.get())) {}

}  // namespace corvale::testing
