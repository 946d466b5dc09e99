#include "features/Dependencies.h"

#include "runtime/IssueReporting.h"


namespace corvale {

namespace {

// A clock nobody overrode: using it fails the test.
class UnimplementedClock final : public Clock {
 public:
  Duration now() const override {
    reportIssue("Unimplemented: clock.now");
    return {};
  }
  bool sleepFor(Duration, std::stop_token) override {
    reportIssue("Unimplemented: clock.sleepFor");
    return false;
  }
};

// A thumbnailer nobody overrode: using it fails the test.
class UnimplementedThumbnailer final : public ImageThumbnailer {
 public:
  std::optional<std::vector<std::uint8_t>> thumbnail(const std::string&, int) const override {
    reportIssue("Unimplemented: thumbnailer.thumbnail");
    return std::nullopt;
  }
};

}  // namespace

Dependencies Dependencies::live() {
  Dependencies deps;
  deps.clock = std::make_shared<LiveClock>();
  deps.date = [] { return std::chrono::system_clock::now(); };
  deps.uuid = [] { return UUID::random(); };
  deps.localTime = systemLocalTime();
  deps.paths = Paths::live();
  deps.tools = ToolPaths::live();
  deps.xcodeClient = XcodeClient::live(deps.tools, deps.paths, deps.clock);
  deps.simulatorClient = SimulatorClient::live(deps.tools);
  deps.deviceClient = DeviceClient::live(deps.tools);
  deps.slimClient = SlimClient::live(deps.tools, {}, deps.clock);
  deps.resetClient = ResetClient::live(deps.tools, deps.paths);
  deps.updateClient = UpdateClient::live();
  deps.defaults = std::make_shared<JsonFileUserDefaults>(deps.paths.storageFolder() / "defaults.json");
  deps.shared = std::make_shared<SharedRegistry>(deps.defaults);
  return deps;
}

Dependencies Dependencies::test() {
  Dependencies deps;
  deps.xcodeClient = XcodeClient::test();
  deps.simulatorClient = SimulatorClient::test();
  deps.deviceClient = DeviceClient::test();
  deps.slimClient = SlimClient::test();
  deps.resetClient = ResetClient::test();
  deps.updateClient = UpdateClient::test();
  deps.clock = std::make_shared<UnimplementedClock>();
  deps.date = unimplemented<Date>("date");
  deps.uuid = unimplemented<UUID>("uuid");
  deps.localTime = utcLocalTime();  // stable whatever the machine's zone
  deps.defaults = std::make_shared<InMemoryUserDefaults>();
  deps.shared = std::make_shared<SharedRegistry>(deps.defaults);
  // A home that does not exist: nothing reaches a real folder unless a test gives a temp home.
  deps.paths = Paths::forHome(std::filesystem::temp_directory_path() /
                              ("corvale-unset-home-" + UUID::random().uuidString()));
  deps.tools = ToolPaths::withRoot("/nonexistent/corvale-test-tools");
  deps.thumbnailer = std::make_shared<UnimplementedThumbnailer>();
  return deps;
}

}  // namespace corvale
