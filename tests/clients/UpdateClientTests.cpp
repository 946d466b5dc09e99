#include "clients/UpdateClient.h"
#include "support/AppInfo.h"
#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

namespace corvale {
namespace {

using testing::LocalHttpServer;
using Reply = LocalHttpServer::Reply;

const std::string manifestBody =
    R"({"version":"2.0","build":"200","downloadURL":"https://corvale.example.com/Corvale-2.0.zip","releaseNotes":["New"]})";

UpdateClient clientFor(const std::string& url, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
  return UpdateClient::live({url, UpdateClient::userAgent("1.4.2"), timeout});
}

TEST(UpdateClient, FetchesTheManifestFromTheOverriddenURLWithItsUserAgentAndNoCache) {
  LocalHttpServer server([](const LocalHttpServer::Request&) { return Reply{200, manifestBody}; });
  ::setenv("CORVALE_UPDATE_MANIFEST_URL", server.url("/corvale/appcast.json").c_str(), 1);
  auto result = UpdateClient::live().check({});
  ::unsetenv("CORVALE_UPDATE_MANIFEST_URL");

  ASSERT_TRUE(result) << result.error().description();
  EXPECT_EQ(result->version, "2.0");
  EXPECT_EQ(result->releaseNotes, std::vector<std::string>{"New"});
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/corvale/appcast.json");
  EXPECT_EQ(requests[0].headers["user-agent"], "Corvale/" + AppInfo::version() + " (macOS)");
  EXPECT_EQ(requests[0].headers["cache-control"], "no-cache");
  EXPECT_EQ(UpdateClient::userAgent("1.4.2"), "Corvale/1.4.2 (macOS)");
}

TEST(UpdateClient, TheMakersURLUnlessOverridden) {
  ::unsetenv("CORVALE_UPDATE_MANIFEST_URL");
  EXPECT_EQ(UpdateClient::manifestURL(), AppInfo::updateManifestURL());
  EXPECT_EQ(AppInfo::updateManifestURL().rfind("https://", 0), 0u);
}

TEST(UpdateClient, AnswersOtherThanAManifestFailAsTheUserShouldReadThem) {
  struct Case {
    Reply reply;
    std::optional<UpdateError> error;  // nothing: only the kind is checked (network)
  };
  const std::vector<Case> cases = {
      {Reply{304, ""}, UpdateError::network("The server returned HTTP 304.")},
      {Reply{404, "<html>Not here</html>"}, UpdateError::network("The server returned HTTP 404.")},
      {Reply{500, manifestBody}, UpdateError::network("The server returned HTTP 500.")},
      {Reply{200, ""}, UpdateError::malformedManifest()},
      {Reply{200, R"({"version":"2.0","downloadURL":"https://corvale.example.com/x.zip"})"}, UpdateError::malformedManifest()},
      {Reply{200, "<html>captive portal</html>"}, UpdateError::malformedManifest()},
  };
  for (const auto& c : cases) {
    LocalHttpServer server([&](const LocalHttpServer::Request&) { return c.reply; });
    auto result = clientFor(server.url("/corvale/appcast.json")).check({});
    ASSERT_FALSE(result) << c.reply.status;
    EXPECT_EQ(result.error(), *c.error) << c.reply.status << " " << c.reply.body;
  }
  EXPECT_EQ(UpdateError::network("The server returned HTTP 404.").description(),
            "Couldn't reach the update server. The server returned HTTP 404.");
  EXPECT_EQ(UpdateError::malformedManifest().description(), "The update server returned something Corvale couldn't read.");
}

// Each of these fails in transfer, with the reason after the client's own words.
void expectNetworkFailure(const Result<UpdateManifest, UpdateError>& result) {
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, UpdateError::Kind::network);
  EXPECT_FALSE(result.error().detail.empty());
  EXPECT_EQ(result.error().description().rfind("Couldn't reach the update server. ", 0), 0u) << result.error().description();
}

TEST(UpdateClient, ARefusedConnectionAServerThatStallsAndARedirectToHttpAreNetworkFailures) {
  testing::RefusingPort refusing;
  expectNetworkFailure(clientFor("http://127.0.0.1:" + std::to_string(refusing.port()) + "/corvale/appcast.json").check({}));

  LocalHttpServer stalling([](const LocalHttpServer::Request&) { return Reply{.stall = true}; });
  expectNetworkFailure(clientFor(stalling.url("/corvale/appcast.json"), std::chrono::milliseconds(200)).check({}));

  // Redirects are followed to https only: a plain-http target is never asked.
  std::string elsewhere;
  LocalHttpServer redirecting([&](const LocalHttpServer::Request& request) {
    if (request.target == "/elsewhere") return Reply{200, manifestBody};
    return Reply{302, "", {{"Location", elsewhere}}};
  });
  elsewhere = redirecting.url("/elsewhere");
  auto redirected = clientFor(redirecting.url("/corvale/appcast.json")).check({});
  expectNetworkFailure(redirected);
  EXPECT_EQ(redirecting.requests().size(), 1u);
}

TEST(UpdateClient, StoppingTheTokenEndsARunningCheckAtOnce) {
  LocalHttpServer stalling([](const LocalHttpServer::Request&) { return Reply{.stall = true}; });
  auto client = clientFor(stalling.url("/corvale/appcast.json"), std::chrono::hours(1));
  std::stop_source stop;
  auto running = std::async(std::launch::async, [&] { return client.check(stop.get_token()); });
  ASSERT_TRUE(stalling.waitForRequests(1));
  stop.request_stop();
  // Far below the hour-long limit: only the stop can have ended it.
  ASSERT_EQ(running.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  expectNetworkFailure(running.get());
}

}  // namespace
}  // namespace corvale
