// The agent API's router: any method, target and body, routed through a real root store on fake clients, gets
// exactly one answer with a status the routes give, and the store answers the status route afterwards.
//
// Input: the method on the first line, the target (path and query) on the second, the body after that.
#include "FuzzCheck.h"
#include "agent/AgentRouter.h"
#include "features/Dependencies.h"
#include "runtime/IssueReporting.h"
#include "runtime/MainQueue.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace corvale;

// Time passes at once, so a waiting request and the build's ticker run their course without the fuzzer waiting.
class InstantClock final : public Clock {
 public:
  Duration now() const override { return Duration(m_now.load()); }
  bool sleepFor(Duration duration, std::stop_token token) override {
    m_now += duration.count();
    std::this_thread::yield();
    return !token.stop_requested();
  }

 private:
  std::atomic<Duration::rep> m_now{0};
};

const std::filesystem::path& home() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvale-fuzz-router-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(home(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

Project project(const char* name, const char* id, std::optional<std::string> destination, bool scheme = true) {
  Project made;
  made.id = *UUID::parse(id);
  made.name = name;
  made.path = "/Users/dev/" + std::string(name) + "/" + name + ".xcodeproj";
  if (scheme) made.scheme = name;
  made.configuration = "Debug";
  made.destinationUDID = std::move(destination);
  return made;
}

// Builds fail at once; the lists are empty. Any other client reached is a finding.
Dependencies dependencies() {
  Dependencies deps = Dependencies::test();
  deps.clock = std::make_shared<InstantClock>();
  deps.date = [] { return Date{}; };
  deps.uuid = [] { return UUID::random(); };
  deps.paths = Paths::forHome(home());
  deps.xcodeClient.build = [](const BuildRequest&) {
    auto [stream, continuation] = EventStream<BuildEvent>::makeWithContinuation();
    continuation.yield(BuildEvent::finished(65));
    continuation.finish();
    return std::move(stream);
  };
  deps.simulatorClient.list = [](std::stop_token) -> Result<std::vector<Simulator>, SimulatorError> {
    return std::vector<Simulator>{};
  };
  deps.deviceClient.list = [](std::stop_token) -> Result<std::vector<Device>, DeviceError> {
    return std::vector<Device>{};
  };
  return deps;
}

struct Answer {
  int calls = 0;
  HTTPResponse response;
};

// Routes one request and runs the main queue until it is answered.
std::shared_ptr<Answer> route(AgentRouter& router, ManualMainQueue& queue, const HTTPRequest& request) {
  auto answer = std::make_shared<Answer>();
  router.route(request, [answer](HTTPResponse response) {
    ++answer->calls;
    answer->response = std::move(response);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (answer->calls == 0 && std::chrono::steady_clock::now() < deadline) queue.runOne(std::chrono::milliseconds(1));
  fuzz::fuzzCheck(answer->calls == 1, "a request got no answer");
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int installed = [] {
    setIssueReporter([](std::string_view message, SourceLocation) {
      std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
      fuzz::fuzzCheck(false, "the router reached a client the fuzzer does not fake");
    });
    return 0;
  }();
  (void)installed;

  const auto text = fuzz::text(data, size);
  const auto methodEnd = text.find('\n');
  const auto targetEnd = methodEnd == std::string_view::npos ? methodEnd : text.find('\n', methodEnd + 1);
  if (targetEnd == std::string_view::npos) return 0;
  const auto method = text.substr(0, methodEnd), target = text.substr(methodEnd + 1, targetEnd - methodEnd - 1);
  const auto body = text.substr(targetEnd + 1);
  // Whatever the server would refuse before routing never reaches the router.
  auto request = HTTPRequest::parse(std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\n\r\n" + std::string(body));
  if (!request || request->fault) return 0;

  Dependencies deps = dependencies();
  ManualMainQueue queue;
  auto state = AppFeature::State::make(*deps.shared, deps.paths);
  state.simulators = {Simulator{"SIM-1", "iPhone 16", "iOS 17.5", Simulator::State::booted, true}};
  for (const auto& made : {project("Shop", "11111111-2222-3333-4444-555555555555", Project::macDestinationID),
                           project("NoScheme", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE", std::nullopt, false),
                           project("Phone", "99999999-8888-7777-6666-555555555555", "SIM-1")}) {
    auto projectState = ProjectFeature::State::make(made, *deps.shared, deps.paths);
    if (made.name == "Phone") projectState.availableSimulators.append(state.simulators.front());
    state.projects.append(std::move(projectState));
  }
  Store<AppFeature> store(std::move(state), AppFeature(deps), queue);
  {
    AgentRouter router(store, queue, deps, [] { return std::int64_t(16) << 30; });
    auto answer = route(router, queue, *request)->response;
    const int status = answer.status;
    fuzz::fuzzCheck(status == 200 || status == 202 || status == 404 || status == 409, "an answer of another status");
    if (answer.contentType == "application/json") {
      auto json = nlohmann::json::parse(answer.body, nullptr, /*allow_exceptions=*/false);
      fuzz::fuzzCheck(json.is_object(), "a JSON answer that is not an object");
      fuzz::fuzzCheck(status < 400 || (json.size() == 1 && json.contains("error")), "an error answer without its error");
    }
    auto statusRequest = HTTPRequest::parse("GET /status HTTP/1.1\r\n\r\n");
    fuzz::fuzzCheck(route(router, queue, *statusRequest)->response.status == 200, "the status route stopped answering");
  }
  queue.runPending();
  return 0;
}
