#include "agent/AgentServer.h"

#include "agent/AgentRouter.h"
#include "clients/UniqueFd.h"
#include "support/HostMemory.h"
#include "runtime/MainQueue.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <variant>
#include <vector>

namespace corvale {

namespace {

std::string errorText(int error) { return std::strerror(error); }

bool setNonBlockingCloseOnExec(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// Writes to a closed peer fail with EPIPE instead of killing the process.
void preventSigpipe([[maybe_unused]] int fd) {
#ifdef SO_NOSIGPIPE
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
}

ssize_t sendNoSignal(int fd, const char* data, std::size_t size) {
#ifdef MSG_NOSIGNAL
  return ::send(fd, data, size, MSG_NOSIGNAL);
#else
  return ::send(fd, data, size, 0);
#endif
}

int acceptConnection(int listener) {
#ifdef __linux__
  return ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
#else
  int fd = ::accept(listener, nullptr, nullptr);
  if (fd >= 0 && !setNonBlockingCloseOnExec(fd)) {
    ::close(fd);
    errno = ECONNABORTED;
    return -1;
  }
  return fd;
#endif
}

std::string asciiLowercased(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

struct AgentServer::Core : std::enable_shared_from_this<Core> {
  Core(std::uint16_t port, Limits limits, std::shared_ptr<const Clock> clock)
      : configuredPort(port), limits(limits), clock(std::move(clock)) {}

  const std::uint16_t configuredPort;
  const Limits limits;
  const std::shared_ptr<const Clock> clock;  // deadlines are read on it, so tests can move time by hand

  // Main thread only.
  std::string status = "Not running";
  std::vector<std::pair<std::uint64_t, std::function<void(const std::string&)>>> observers;
  std::uint64_t observerSerial = 0;
  bool listening = false;
  std::uint64_t generation = 0;

  // Shared with the I/O thread.
  struct Listen {
    UniqueFd fd;
    std::uint64_t generation;
    std::uint16_t port;
  };
  struct Unlisten {
    std::shared_ptr<std::promise<void>> done;
  };
  struct Answer {
    std::uint64_t connection;
    std::string bytes;
  };
  struct Quit {};
  using Command = std::variant<Listen, Unlisten, Answer, Quit>;
  std::mutex mutex;
  std::deque<Command> commands;
  MainQueue* mainQueue = nullptr;
  Route route;
  std::atomic<std::uint16_t> boundPort{0};
  UniqueFd wakeRead, wakeWrite;
  std::thread io;

  // I/O thread only.
  struct Client {
    enum class Phase { reading, routing, writing, draining };
    UniqueFd fd;
    Phase phase = Phase::reading;
    HTTPRequestReader reader;
    std::string out;
    std::size_t sent = 0;
    Duration deadline;
  };
  std::map<std::uint64_t, Client> clients;
  std::uint64_t clientSerial = 0;
  UniqueFd listener;
  std::uint64_t listenerGeneration = 0;
  std::uint16_t listenerPort = 0;
  Duration acceptPausedUntil{};
  std::vector<char> scratch;

  // --- main thread -----------------------------------------------------------------------------------------

  void setStatus(std::string text) {
    if (text == status) return;
    status = std::move(text);
    auto snapshot = observers;  // an observer may disconnect itself
    for (auto& [id, onChange] : snapshot) onChange(status);
  }

  void push(Command command) {
    {
      std::lock_guard lock(mutex);
      commands.push_back(std::move(command));
    }
    char byte = 1;
    // A full pipe already holds a wake-up.
    [[maybe_unused]] auto written = ::write(wakeWrite.get(), &byte, 1);
  }

  void start() {
    if (listening) return;
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM, 0));
    int on = 1;
    if (!fd || !setNonBlockingCloseOnExec(fd.get()) ||
        ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
      setStatus("Could not start: " + errorText(errno));
      return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(configuredPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.get(), SOMAXCONN) != 0) {
      setStatus("Failed: " + errorText(errno) + " (is port " + std::to_string(configuredPort) + " in use?)");
      return;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
    std::uint16_t port = ntohs(address.sin_port);
    boundPort = port;
    listening = true;
    push(Listen{std::move(fd), ++generation, port});
    setStatus("Running at http://127.0.0.1:" + std::to_string(port));
  }

  void stop() {
    if (listening) {
      // Waits for the I/O thread to close the socket, so a start right after can bind the port again.
      auto done = std::make_shared<std::promise<void>>();
      auto closed = done->get_future();
      push(Unlisten{done});
      closed.wait();
      listening = false;
      boundPort = 0;
    }
    setStatus("Not running");
  }

  // A listener that broke after it was running; reports of one already stopped or replaced are dropped.
  void listenerFailed(std::uint64_t failedGeneration, const std::string& description) {
    if (!listening || failedGeneration != generation) return;
    listening = false;
    boundPort = 0;
    setStatus("Failed: " + description + " (is port " + std::to_string(configuredPort) + " in use?)");
  }

  // --- I/O thread ------------------------------------------------------------------------------------------

  void run() {
    scratch.resize(limits.readBytes);
    std::vector<pollfd> fds;
    std::vector<std::uint64_t> polled;
    for (;;) {
      auto now = clock->now();
      fds.clear();
      polled.clear();
      fds.push_back({wakeRead.get(), POLLIN, 0});
      bool accepting = listener && clients.size() < limits.maxConnections && now >= acceptPausedUntil;
      if (accepting) fds.push_back({listener.get(), POLLIN, 0});
      auto wakeAt = Duration::max();
      if (listener && now < acceptPausedUntil) wakeAt = acceptPausedUntil;
      for (auto& [id, client] : clients) {
        if (client.phase == Client::Phase::routing) continue;
        short events = client.phase == Client::Phase::writing ? POLLOUT : POLLIN;
        fds.push_back({client.fd.get(), events, 0});
        polled.push_back(id);
        wakeAt = std::min(wakeAt, client.deadline);
      }
      int timeout = -1;
      if (wakeAt != Duration::max()) {
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - now).count() + 1;
        timeout = static_cast<int>(std::clamp<long long>(wait, 0, 60000));
      }
      if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) continue;
      now = clock->now();

      if (fds[0].revents) {
        char buffer[256];
        while (::read(wakeRead.get(), buffer, sizeof buffer) > 0) {
        }
        std::deque<Command> pending;
        {
          std::lock_guard lock(mutex);
          pending.swap(commands);
        }
        for (auto& command : pending)
          if (!apply(command, now)) return;
      }
      std::size_t next = 1;
      if (accepting) {
        // A listener replaced or closed by a command above is not the one polled.
        if (fds[next].revents && listener.get() == fds[next].fd) acceptClients(fds[next].revents, now);
        ++next;
      }
      for (std::size_t i = 0; i < polled.size(); ++i) {
        short revents = fds[next + i].revents;
        if (!revents) continue;
        auto it = clients.find(polled[i]);
        if (it == clients.end()) continue;
        service(it, now);
      }
      for (auto it = clients.begin(); it != clients.end();) {
        auto& client = it->second;
        bool expired = client.phase != Client::Phase::routing && now >= client.deadline;
        it = expired ? clients.erase(it) : std::next(it);
      }
    }
  }

  // False on Quit.
  bool apply(Command& command, Duration now) {
    if (auto* listen = std::get_if<Listen>(&command)) {
      listener = std::move(listen->fd);
      listenerGeneration = listen->generation;
      listenerPort = listen->port;
      acceptPausedUntil = {};
    } else if (auto* unlisten = std::get_if<Unlisten>(&command)) {
      listener.reset();
      unlisten->done->set_value();
    } else if (auto* answer = std::get_if<Answer>(&command)) {
      auto it = clients.find(answer->connection);
      if (it != clients.end() && it->second.phase == Client::Phase::routing) write(it, std::move(answer->bytes), now);
    } else {
      clients.clear();
      listener.reset();
      return false;
    }
    return true;
  }

  void acceptClients(short revents, Duration now) {
    if (revents & (POLLERR | POLLNVAL)) {
      int error = 0;
      socklen_t length = sizeof error;
      ::getsockopt(listener.get(), SOL_SOCKET, SO_ERROR, &error, &length);
      failListener(error ? error : EIO);
      return;
    }
    while (listener && clients.size() < limits.maxConnections) {
      int fd = acceptConnection(listener.get());
      if (fd < 0) {
        int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) return;
        if (error == EINTR || error == ECONNABORTED || error == EPROTO || error == EPERM) continue;
        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
          // Out of descriptors: the pending client waits in the backlog rather than spinning the thread.
          acceptPausedUntil = now + std::chrono::milliseconds(100);
          return;
        }
        failListener(error);
        return;
      }
      preventSigpipe(fd);
      Client client;
      client.fd.reset(fd);
      client.deadline = now + limits.idleTimeout;
      clients.emplace(++clientSerial, std::move(client));
    }
  }

  void failListener(int error) {
    listener.reset();
    std::uint64_t failed = listenerGeneration;
    std::string description = errorText(error);
    postToMain([failed, description](Core& core) { core.listenerFailed(failed, description); });
  }

  void service(std::map<std::uint64_t, Client>::iterator it, Duration now) {
    Client& client = it->second;
    switch (client.phase) {
      case Client::Phase::reading: {
        ssize_t count = ::recv(client.fd.get(), scratch.data(), scratch.size(), 0);
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (count <= 0) {
          // End of stream or an error before the request was complete: nothing to answer.
          clients.erase(it);
          return;
        }
        client.deadline = now + limits.idleTimeout;
        if (client.reader.append(std::string_view(scratch.data(), static_cast<std::size_t>(count))) ==
            HTTPRequestReader::Outcome::complete)
          dispatch(it->first, client, now);
        return;
      }
      case Client::Phase::routing: return;
      case Client::Phase::writing: {
        while (client.sent < client.out.size()) {
          ssize_t count = sendNoSignal(client.fd.get(), client.out.data() + client.sent, client.out.size() - client.sent);
          if (count < 0 && errno == EINTR) continue;
          if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
          if (count <= 0) {
            clients.erase(it);
            return;
          }
          client.sent += static_cast<std::size_t>(count);
          client.deadline = now + limits.sendTimeout;
        }
        // Closing with unread input would reset the connection and could discard the answer on the client's
        // side, so half-close and drain until the client closes too.
        client.out.clear();
        ::shutdown(client.fd.get(), SHUT_WR);
        client.phase = Client::Phase::draining;
        client.deadline = now + limits.lingerTimeout;
        return;
      }
      case Client::Phase::draining: {
        ssize_t count = ::recv(client.fd.get(), scratch.data(), scratch.size(), 0);
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (count <= 0) clients.erase(it);
        return;
      }
    }
  }

  void write(std::map<std::uint64_t, Client>::iterator it, std::string bytes, Duration now) {
    Client& client = it->second;
    client.out = std::move(bytes);
    client.phase = Client::Phase::writing;
    client.deadline = now + limits.sendTimeout;
    service(it, now);
  }

  // A complete request: refused here when it can't be routed or doesn't come from a local program, else routed on
  // the main thread.
  void dispatch(std::uint64_t id, Client& client, Duration now) {
    const HTTPRequest& request = client.reader.request();
    std::optional<HTTPResponse> refusal;
    if (request.fault) {
      refusal = HTTPResponse::error(corvale::status(*request.fault), description(*request.fault));
    } else if (request.hasOrigin) {
      // Browsers send Origin on cross-site and on every POST; local programs don't.
      refusal = HTTPResponse::error(403, "Requests from web pages are refused.");
    } else if (request.host && !isLocalHost(*request.host)) {
      // A page that rebinds a name of its own to 127.0.0.1 still sends that name.
      refusal = HTTPResponse::error(403, "Requests for another host are refused.");
    }
    MainQueue* queue;
    {
      std::lock_guard lock(mutex);
      queue = mainQueue;
    }
    if (!refusal && !queue) refusal = HTTPResponse::error(503, "The agent API is not ready yet.");
    if (refusal) return write(clients.find(id), refusal->data(), now);
    client.phase = Client::Phase::routing;
    std::weak_ptr<Core> weak = weak_from_this();
    queue->post([weak, id, request] {
      auto core = weak.lock();
      if (!core) return;
      Route route;
      {
        std::lock_guard lock(core->mutex);
        route = core->route;
      }
      route(request, Reply(ReplyOnce::make(weak, id)));
    });
  }

  bool isLocalHost(const std::string& host) const {
    std::string port = std::to_string(listenerPort);
    std::string name = asciiLowercased(host);
    return name == "127.0.0.1:" + port || name == "localhost:" + port;
  }

  template <class F>
  void postToMain(F job) {
    MainQueue* queue;
    {
      std::lock_guard lock(mutex);
      queue = mainQueue;
    }
    if (!queue) return;
    std::weak_ptr<Core> weak = weak_from_this();
    queue->post([weak, job = std::move(job)] {
      if (auto core = weak.lock()) job(*core);
    });
  }

  // Sends the answer once; a reply dropped unanswered (a router that went away) still answers, so no client waits
  // for ever.
  struct ReplyOnce {
    ReplyOnce(std::weak_ptr<Core> core, std::uint64_t connection) : core(std::move(core)), connection(connection) {}
    ReplyOnce(const ReplyOnce&) = delete;
    ReplyOnce& operator=(const ReplyOnce&) = delete;

    std::weak_ptr<Core> core;
    std::uint64_t connection;
    bool answered = false;

    static std::function<void(HTTPResponse)> make(std::weak_ptr<Core> core, std::uint64_t connection) {
      auto once = std::make_shared<ReplyOnce>(std::move(core), connection);
      return [once](HTTPResponse response) { once->answer(response.data()); };
    }
    void answer(std::string bytes) {
      if (std::exchange(answered, true)) return;
      if (auto strong = core.lock()) strong->push(Answer{connection, std::move(bytes)});
    }
    ~ReplyOnce() {
      if (!answered) answer(HTTPResponse::error(500, "The request was dropped.").data());
    }
  };
};

AgentServer& AgentServer::shared() {
  // Never destroyed: the I/O thread runs until the process ends and no destructor joins it at exit.
  static AgentServer* server = new AgentServer(defaultPort);
  return *server;
}

AgentServer::AgentServer(std::uint16_t port) : AgentServer(port, Limits{}) {}

AgentServer::AgentServer(std::uint16_t port, Limits limits, std::shared_ptr<const Clock> clock)
    : m_core(std::make_shared<Core>(port, limits, clock ? std::move(clock) : std::make_shared<LiveClock>())) {
  int fds[2];
  if (::pipe(fds) != 0) throw std::system_error(errno, std::generic_category(), "agent server wake pipe");
  m_core->wakeRead.reset(fds[0]);
  m_core->wakeWrite.reset(fds[1]);
  setNonBlockingCloseOnExec(fds[0]);
  setNonBlockingCloseOnExec(fds[1]);
  m_core->io = std::thread([core = m_core.get()] { core->run(); });
}

AgentServer::~AgentServer() {
  m_core->push(Core::Quit{});
  m_core->io.join();
}

void AgentServer::serve(MainQueue& mainQueue, Route route) {
  std::lock_guard lock(m_core->mutex);
  m_core->mainQueue = &mainQueue;
  m_core->route = std::move(route);
}

void AgentServer::attach(Store<AppFeature>& store, MainQueue& mainQueue, const Dependencies& dependencies) {
  auto router = std::make_shared<AgentRouter>(store, mainQueue, dependencies, hostPhysicalMemoryBytes);
  serve(mainQueue, [router](const HTTPRequest& request, Reply reply) { router->route(request, std::move(reply)); });
}

void AgentServer::start() { m_core->start(); }
void AgentServer::stop() { m_core->stop(); }
const std::string& AgentServer::statusDescription() const { return m_core->status; }
std::uint16_t AgentServer::port() const { return m_core->boundPort; }

Connection AgentServer::observeStatus(std::function<void(const std::string&)> onChange) {
  std::uint64_t id = ++m_core->observerSerial;
  m_core->observers.emplace_back(id, std::move(onChange));
  std::weak_ptr<Core> weak = m_core;
  return Connection([weak, id] {
    if (auto core = weak.lock()) std::erase_if(core->observers, [id](const auto& entry) { return entry.first == id; });
  });
}

}  // namespace corvale
