/*
 * Checks that the agent settings tab's checkbox both writes the stored enabled flag and stops or
 * restarts the agent server, probing the loopback port with raw sockets to see whether it really
 * listens. `freePort` asks the kernel for an unused port, and the test retries starting on such a
 * port. `ask` reports either "refused" or the HTTP status line of GET /status. The tab sees
 * changes made through `AgentSettingsPresenter::setEnabled` only once Qt events are processed.
 */
#include "presenters/AgentSettingsPresenter.h"
#include "runtime/UserDefaults.h"
#include "views/AgentSettingsTab.h"

#include "support/QtTestApp.h"

#include <QCheckBox>
#include <QLabel>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvale {
namespace {

// A port free at this moment, so the server can be stopped and started again on the same one.
std::uint16_t freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The value-initialised address leaves sin_port at 0, so bind lets the kernel choose a port, and
  // getsockname reads it back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// "refused", or the first line of the answer to GET /status.
std::string ask(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval limit{30, 0};  // a guard against a hang, not a speed target
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int error = errno;
    ::close(fd);
    // Only ECONNREFUSED maps to "refused", so a stopped server is told apart from any other
    // connect failure.
    return error == ECONNREFUSED ? "refused" : "connect failed";
  }
  std::string request = "GET /status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  // MSG_NOSIGNAL makes a peer that has already closed produce an error instead of a SIGPIPE that
  // would end the test process.
  [[maybe_unused]] auto written = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  ssize_t got;
  while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  // Reads until the peer closes or the timeout hits. Without a CRLF, find gives npos and the whole
  // answer is returned.
  return answer.substr(0, answer.find("\r\n"));
}

TEST(AgentSettingsTab, SwitchClosesAndReopensThePortAndStoresTheChoice) {
  testing::qtApp();
  auto defaults = std::make_shared<InMemoryUserDefaults>();
  SharedRegistry registry(defaults);
  auto isEnabled = registry.appStorage<bool>(AgentSettingsPresenter::enabledKey, true);

  std::uint16_t port = 0;
  std::unique_ptr<AgentServer> server;
  // The port can be taken by someone else between freePort's close and start; a port() of 0 means
  // the start failed, so up to five fresh ports are tried.
  for (int attempt = 0; attempt < 5 && !port; ++attempt) {
    server = std::make_unique<AgentServer>(freePort());
    server->start();
    port = server->port();
  }
  ASSERT_NE(port, 0) << server->statusDescription();
  // rfind at position 0 is a prefix test: any HTTP/1.1 status line passes.
  EXPECT_EQ(ask(port).rfind("HTTP/1.1 ", 0), 0u);

  AgentSettingsTab tab(isEnabled, *server);
  auto* toggle = tab.findChild<QCheckBox*>("agentSettings.enabled");
  auto* status = tab.findChild<QLabel*>("agentSettings.status");
  ASSERT_TRUE(toggle && status);
  EXPECT_TRUE(toggle->isChecked());  // the key is absent: on
  EXPECT_EQ(status->text().toStdString(), "Running at http://127.0.0.1:" + std::to_string(port));

  toggle->click();
  EXPECT_EQ(defaults->boolValue(AgentSettingsPresenter::enabledKey), false);
  EXPECT_EQ(status->text(), "Not running");
  EXPECT_EQ(ask(port), "refused");

  toggle->click();
  EXPECT_EQ(defaults->boolValue(AgentSettingsPresenter::enabledKey), true);
  // The restarted listener is back on the same port, not on a new ephemeral one.
  EXPECT_EQ(server->port(), port);
  EXPECT_EQ(ask(port).rfind("HTTP/1.1 ", 0), 0u);
  EXPECT_EQ(status->text().toStdString(), "Running at http://127.0.0.1:" + std::to_string(port));

  // On while already listening: the listener stays as it is.
  AgentSettingsPresenter::setEnabled(isEnabled, true, [&] { server->start(); }, [&] { server->stop(); });
  EXPECT_EQ(server->port(), port);
  // The tab picks up the stored value only after pending events run.
  QCoreApplication::processEvents();
  EXPECT_TRUE(toggle->isChecked());
  server->stop();
}

}  // namespace
}  // namespace corvale
