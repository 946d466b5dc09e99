#include "agent/AgentServer.h"
#include "support/LoopbackClient.h"
#include "support/MainThread.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <future>
#include <vector>

namespace corvale {
namespace {

using testing::exchange;
using testing::LoopbackClient;
using testing::MainThread;
using testing::statusOf;

// More than the kernel buffers on both ends of a loopback connection hold, so a client that doesn't read stalls it.
const std::size_t largeAnswerBytes = 16 << 20;

// A server on a free port whose route echoes the request; "/defer" keeps the reply for the test to send, "/large"
// answers largeAnswerBytes.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { startServer({}); }
  void TearDown() override {
    if (m_server) main.sync([&] { m_server->stop(); });
  }

  void startServer(AgentServer::Limits limits, std::uint16_t port = 0, std::shared_ptr<const Clock> clock = nullptr) {
    m_server = std::make_unique<AgentServer>(port, limits, std::move(clock));
    m_server->serve(main.queue(), [this](const HTTPRequest& request, AgentServer::Reply reply) {
      if (request.path == "/defer") {
        deferred.set_value(std::move(reply));
        return;
      }
      if (request.path == "/drop") return;
      if (request.path == "/large") return reply(HTTPResponse::text(std::string(largeAnswerBytes, 'x')));
      ++routed;
      reply(HTTPResponse::json({{"method", request.method}, {"path", request.path}, {"body", request.body}}, 200));
    });
    main.sync([&] { m_server->start(); });
  }
  AgentServer& server() { return *m_server; }
  std::uint16_t port() { return main.sync([&] { return m_server->port(); }); }

  MainThread main;
  std::promise<AgentServer::Reply> deferred;
  std::atomic<int> routed{0};

 private:
  std::unique_ptr<AgentServer> m_server;
};

TEST_F(ServerTest, AnswersOneRequestAndCloses) {
  std::string answer = exchange(port(), "GET /status HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port()) + "\r\n\r\n");
  EXPECT_EQ(answer.substr(0, answer.find("\r\n\r\n") + 4),
            "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                std::to_string(testing::bodyOf(answer).size()) + "\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(nlohmann::json::parse(testing::bodyOf(answer))["path"], "/status");
}

TEST_F(ServerTest, StatusTexts) {
  std::vector<std::string> seen;
  Connection observation = main.sync([&] {
    return server().observeStatus([&](const std::string& text) { seen.push_back(text); });
  });
  std::uint16_t bound = port();
  EXPECT_EQ(main.sync([&] { return server().statusDescription(); }),
            "Running at http://127.0.0.1:" + std::to_string(bound));
  main.sync([&] { server().start(); });  // a second start changes nothing
  EXPECT_EQ(port(), bound);
  main.sync([&] { server().stop(); });
  EXPECT_EQ(main.sync([&] { return server().statusDescription(); }), "Not running");
  EXPECT_EQ(port(), 0);
  EXPECT_EQ(exchange(bound, "GET / HTTP/1.1\r\n\r\n"), "");
  main.sync([&] { server().start(); });
  EXPECT_NE(port(), 0);
  main.sync([&] { observation.disconnect(); });
  EXPECT_EQ(seen, (std::vector<std::string>{"Not running", "Running at http://127.0.0.1:" + std::to_string(port())}));
}

TEST_F(ServerTest, PortTakenFailsClearlyAndStartsLater) {
  std::uint16_t taken = port();
  AgentServer second(taken);
  second.serve(main.queue(), [](const HTTPRequest&, AgentServer::Reply reply) { reply(HTTPResponse::text("second")); });
  main.sync([&] { second.start(); });
  EXPECT_EQ(main.sync([&] { return second.statusDescription(); }),
            "Failed: Address already in use (is port " + std::to_string(taken) + " in use?)");
  main.sync([&] { server().stop(); });
  main.sync([&] { second.start(); });
  EXPECT_EQ(main.sync([&] { return second.statusDescription(); }),
            "Running at http://127.0.0.1:" + std::to_string(taken));
  EXPECT_EQ(testing::bodyOf(exchange(taken, "GET / HTTP/1.1\r\n\r\n")), "second");
  main.sync([&] { second.stop(); });
}

TEST_F(ServerTest, RequestsInPiecesAreAnsweredOnceComplete) {
  std::vector<std::vector<std::string>> pieces = {
      {"POST /x HTTP/1.1\r\nContent-Length: 5\r\n\r", "\n", "hel", "lo"},
      {"GET /x HTTP/1.1\r\n", "\r\n"},
      {"G", "E", "T", " ", "/", "x", "\r", "\n", "\r", "\n"},
  };
  for (const auto& parts : pieces) {
    LoopbackClient client(port());
    for (const auto& part : parts) ASSERT_TRUE(client.send(part));
    auto answer = client.readToEnd();
    ASSERT_TRUE(answer);
    EXPECT_EQ(statusOf(*answer), 200);
  }
  // The last bytes arriving with the client's half-close still count.
  LoopbackClient client(port());
  client.send("POST /x HTTP/1.1\r\nContent-Length: 2\r\n\r\nok");
  client.halfClose();
  auto answer = client.readToEnd();
  ASSERT_TRUE(answer);
  EXPECT_EQ(nlohmann::json::parse(testing::bodyOf(*answer))["body"], "ok");
}

TEST_F(ServerTest, OnlyTheFirstOfTwoRequestsIsAnswered) {
  // The second request is unread input when the server closes: the first answer still arrives whole, not reset.
  std::string second(200000, 'x');
  auto answer = exchange(port(), "GET /first HTTP/1.1\r\n\r\nGET /second HTTP/1.1\r\n\r\n" + second);
  EXPECT_EQ(statusOf(answer), 200);
  EXPECT_EQ(nlohmann::json::parse(testing::bodyOf(answer))["path"], "/first");
  EXPECT_EQ(routed, 1);
}

TEST_F(ServerTest, BadInputGetsAClearErrorOrNothing) {
  std::uint16_t p = port();
  std::string host = "Host: 127.0.0.1:" + std::to_string(p) + "\r\n";
  struct Case {
    std::string name;
    std::string bytes;
    int status;  // 0: closed without an answer
  };
  std::vector<Case> cases = {
      {"truncated head", "GET /status HTTP/1.1\r\nHost: x", 0},
      {"garbage", std::string("\x00\x01\xff\xfe garbage \x7f", 15), 0},
      {"garbage head", "\x16\x03\x01hello\r\n\r\n", 400},
      {"request line alone", "GET\r\n\r\n", 400},
      {"2 MiB head", "GET / HTTP/1.1\r\nX: " + std::string(2 << 20, 'a'), 413},
      {"negative length", "POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
      {"huge length", "POST /x HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n", 413},
      {"chunked", "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 411},
      {"bad escape", "GET /projects/%zz HTTP/1.1\r\n\r\n", 400},
      {"other host", "GET / HTTP/1.1\r\nHost: attacker.example:" + std::to_string(p) + "\r\n\r\n", 403},
      {"other port", "GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n", 403},
      {"web page", "POST /x HTTP/1.1\r\n" + host + "Origin: https://attacker.example\r\n\r\n", 403},
      {"no host", "GET / HTTP/1.0\r\n\r\n", 200},
      {"localhost", "GET / HTTP/1.1\r\nHost: LOCALHOST:" + std::to_string(p) + "\r\n\r\n", 200},
  };
  for (const auto& c : cases) {
    LoopbackClient client(p);
    ASSERT_TRUE(client.connected());
    client.send(c.bytes);  // the server may answer and close before it has read everything
    client.halfClose();
    auto answer = client.readToEnd();
    ASSERT_TRUE(answer) << c.name << ": reset";
    EXPECT_EQ(statusOf(*answer), c.status) << c.name;
    if (c.status >= 400) {
      EXPECT_TRUE(nlohmann::json::parse(testing::bodyOf(*answer)).contains("error")) << c.name;
    }
  }
  EXPECT_EQ(routed, 2);
  EXPECT_EQ(statusOf(exchange(p, "GET / HTTP/1.1\r\n\r\n")), 200);
}

TEST_F(ServerTest, SurvivesAThousandDroppedConnections) {
  for (int i = 0; i < 1000; ++i) {
    LoopbackClient client(port());
    ASSERT_TRUE(client.connected());
    if (i % 2) client.send("GET /sta");
  }
  EXPECT_EQ(statusOf(exchange(port(), "GET / HTTP/1.1\r\n\r\n")), 200);
}

TEST_F(ServerTest, DeferredAnswerArrivesAfterStop) {
  LoopbackClient client(port());
  client.send("POST /defer HTTP/1.1\r\n\r\n");
  AgentServer::Reply reply = deferred.get_future().get();
  main.sync([&] { server().stop(); });
  EXPECT_EQ(main.sync([&] { return server().statusDescription(); }), "Not running");
  main.sync([&] { reply(HTTPResponse::text("late")); });
  auto answer = client.readToEnd();
  ASSERT_TRUE(answer);
  EXPECT_EQ(testing::bodyOf(*answer), "late");
}

TEST_F(ServerTest, DroppedReplyStillAnswers) {
  EXPECT_EQ(statusOf(exchange(port(), "GET /drop HTTP/1.1\r\n\r\n")), 500);
}

TEST_F(ServerTest, IdleIncompleteRequestIsClosed) {
  main.sync([&] { server().stop(); });
  AgentServer::Limits limits;
  limits.idleTimeout = std::chrono::milliseconds(50);
  startServer(limits);
  LoopbackClient client(port());
  client.send("GET /status HTTP/1.1\r\n");
  auto answer = client.readToEnd();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "");
}

// The send limit on a clock the test moves, so no busy machine can make a reader seem stalled.
TEST_F(ServerTest, AnswerNobodyReadsIsAbandonedWhileOthersAreServed) {
  main.sync([&] { server().stop(); });
  AgentServer::Limits limits;
  limits.sendTimeout = std::chrono::milliseconds(1000);
  auto clock = std::make_shared<TestClock>();
  startServer(limits, 0, clock);
  LoopbackClient stalled(port());
  stalled.send("GET /large HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(stalled.waitReadable());
  // The server reads nothing while it writes, so this byte is unread when it gives up, which makes its close a
  // reset: something this client can see without reading the answer.
  stalled.send("x");

  // Short of the limit it is kept, while others are served; each of their requests wakes the server to see the
  // time. The stalled answer may still trickle into the kernel's growing buffers at first, which counts as
  // progress, so time moves on by whole limits until it is cut.
  clock->advance(limits.sendTimeout - std::chrono::milliseconds(1));
  EXPECT_EQ(statusOf(exchange(port(), "GET /status HTTP/1.1\r\n\r\n")), 200);
  EXPECT_FALSE(stalled.isReset());
  for (int round = 0; round < 20 && !stalled.isReset(); ++round) {
    clock->advance(limits.sendTimeout);
    EXPECT_EQ(statusOf(exchange(port(), "GET /status HTTP/1.1\r\n\r\n")), 200);
  }
  ASSERT_TRUE(stalled.waitReset());

  // A reader that keeps up gets the whole answer under the same limit, time passing short of it on the way.
  LoopbackClient reader(port());
  reader.send("GET /large HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(reader.waitReadable());
  clock->advance(limits.sendTimeout - std::chrono::milliseconds(1));
  auto answer = reader.readToEnd();
  ASSERT_TRUE(answer);
  EXPECT_EQ(testing::bodyOf(*answer).size(), largeAnswerBytes);
}

TEST_F(ServerTest, ConnectionsBeyondTheLimitWaitTheirTurn) {
  main.sync([&] { server().stop(); });
  AgentServer::Limits limits;
  limits.maxConnections = 2;
  startServer(limits);
  LoopbackClient first(port()), second(port());
  first.send("GET /a");
  second.send("GET /b");
  // Accepted by the kernel, served only once a slot frees up.
  LoopbackClient third(port());
  third.send("GET /c HTTP/1.1\r\n\r\n");
  first.close();
  auto answer = third.readToEnd();
  ASSERT_TRUE(answer);
  EXPECT_EQ(statusOf(*answer), 200);
  second.send(" HTTP/1.1\r\n\r\n");
  EXPECT_EQ(statusOf(second.readToEnd().value_or("")), 200);
}

TEST(AgentServer, NotReadyWithoutARoute) {
  MainThread main;
  AgentServer server(0);
  main.sync([&] { server.start(); });
  EXPECT_EQ(statusOf(exchange(main.sync([&] { return server.port(); }), "GET / HTTP/1.1\r\n\r\n")), 503);
  main.sync([&] { server.stop(); });
}

}  // namespace
}  // namespace corvale
