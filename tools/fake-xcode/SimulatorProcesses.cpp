#include "SimulatorProcesses.h"

#include "Processes.h"
#include "SlimCatalogueData.h"
#include "StateFile.h"
#include "ToolError.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fakexcode {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStateVariable = "FAKE_XCODE_STATE";
constexpr const char* kReadyVariable = "FAKE_XCODE_READY_FD";
constexpr std::size_t kServiceMemory = 256 * 1024;  // what each running service keeps resident

fs::path overridesFile(const fs::path& state, const std::string& udid) {
  return state / ("launchd-overrides-" + udid + ".json");
}

std::map<std::string, bool> overridesFrom(const nlohmann::json& json) {
  std::map<std::string, bool> overrides;
  if (json.is_object())
    for (const auto& [label, disabled] : json.items())
      if (disabled.is_boolean()) overrides[label] = disabled.get<bool>();
  return overrides;
}

std::string marker(const std::string& udid) { return "/" + udid + "/data/var/run/launchd_bootstrap"; }

// The runtime's major version, from an identifier such as com.apple.CoreSimulator.SimRuntime.iOS-17-5.
int majorVersion(const std::string& runtime) {
  auto dash = runtime.rfind("iOS-");
  return dash == std::string::npos ? 0 : std::atoi(runtime.c_str() + dash + 4);
}

// Alive in the sense that matters here: not ended, not a zombie, and still the process that was recorded.
bool stillRunning(int pid, unsigned long long startTime) {
  if (pid <= 0 || startTimeOf(pid) != startTime) return false;
  std::string stat;
  {
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!file) return false;
    char buffer[512] = {};
    std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    stat.assign(buffer, got);
  }
  auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

bool isSimulatorRoot(const Device& device) {
  return stillRunning(device.launchdPid, device.launchdStartTime) &&
         commandLineOf(device.launchdPid).find(marker(device.udid)) != std::string::npos;
}

// ---- the root process ----

char* argumentsStart = nullptr;  // the root's argv strings, overwritten by each service with its own name
std::size_t argumentsLength = 0;
int readyFd = -1;  // closed in every service, or the booting command would wait for them
int renamedFd = -1;  // each service closes it once it no longer shows the root's command line

[[noreturn]] void runService(const std::string& label, pid_t root) {
  sigset_t none;
  sigemptyset(&none);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) std::signal(signal, SIG_DFL);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (readyFd >= 0) ::close(readyFd);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != root) _exit(0);  // the root died before the line above
  std::memset(argumentsStart, 0, argumentsLength);
  std::memcpy(argumentsStart, label.data(), std::min(label.size(), argumentsLength - 1));
  ::prctl(PR_SET_NAME, label.substr(label.rfind('.') + 1).substr(0, 15).c_str());
  if (renamedFd >= 0) ::close(renamedFd);
  auto* memory = static_cast<volatile char*>(std::malloc(kServiceMemory));
  for (std::size_t i = 0; memory && i < kServiceMemory; i += 512) memory[i] = static_cast<char>(i);
  for (;;) ::pause();
}

}  // namespace

const std::vector<std::string>& simulatorServices() {
  static const std::vector<std::string> services = [] {
    std::vector<std::string> labels = {"com.apple.SpringBoard",         "com.apple.backboardd", "com.apple.runningboardd",
                                       "com.apple.mobile.installd",     "com.apple.lsd",        "com.apple.configd",
                                       "com.apple.cfprefsd.xpc.daemon", "com.apple.notifyd"};
    std::set<std::string> seen(labels.begin(), labels.end());
    const auto catalogue = nlohmann::json::parse(corvale::slimCatalogueJSON);
    for (const auto& category : catalogue.at("categories"))
      for (const auto& label : category.at("labels"))
        if (seen.insert(label.get<std::string>()).second) labels.push_back(label.get<std::string>());
    return labels;
  }();
  return services;
}

std::map<std::string, bool> readOverrides(const Context& context, const std::string& udid) {
  return overridesFrom(StateFile::read(overridesFile(context.state, udid)));
}

void setOverride(const Context& context, const std::string& udid, const std::string& label, bool disabled) {
  StateFile::update(overridesFile(context.state, udid), [&](nlohmann::json& json) {
    if (!json.is_object()) json = nlohmann::json::object();
    json[label] = disabled;
  });
}

void forgetOverrides(const Context& context, const std::string& udid) {
  StateFile::update(overridesFile(context.state, udid), [](nlohmann::json& json) { json = nlohmann::json::object(); });
}

void startSimulatorProcesses(const Context& context, const World& world, Device& device) {
  if (isSimulatorRoot(device)) return;
  const Runtime* runtime = world.runtime(device.runtime);
  if (majorVersion(runtime ? runtime->identifier : device.runtime) < 18) forgetOverrides(context, device.udid);

  const std::string bootstrap = (context.config.home / "Library/Developer/CoreSimulator/Devices" / device.udid /
                                 "data/var/run/launchd_bootstrap.plist").string();
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry)
    if (!std::string_view(*entry).starts_with(kStateVariable) && !std::string_view(*entry).starts_with(kReadyVariable))
      environment.emplace_back(*entry);
  environment.push_back(std::string(kStateVariable) + "=" + context.state.string());
  environment.push_back(std::string(kReadyVariable) + "=" + std::to_string(kReadyFd));
  // The root writes its pid once every service runs; a root that dies closes the descriptor too.
  const int root = startDetached({"launchd_sim", bootstrap}, std::move(environment));
  if (root <= 0) throw ToolError("fake-xcode: the simulator's launchd did not start", kBadState);
  device.launchdPid = root;
  device.launchdStartTime = startTimeOf(root);
}

void stopSimulatorProcesses(Device& device) {
  if (isSimulatorRoot(device)) {
    ::kill(device.launchdPid, SIGTERM);
    // A root slow to end its services (a loaded machine) is killed after a while; either way this returns only
    // once it is gone, so a shut-down simulator never leaves processes behind.
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool killed = false;
    while (stillRunning(device.launchdPid, device.launchdStartTime)) {
      if (!killed && std::chrono::steady_clock::now() > patience) {
        ::kill(device.launchdPid, SIGKILL);
        killed = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  device.launchdPid = 0;
  device.launchdStartTime = 0;
}

void reapSimulatorProcesses(World& world) {
  // Found by command line rather than by the recorded pid, so a root whose record was lost goes too; the UDIDs
  // are this tool root's own. Services die with their root (PR_SET_PDEATHSIG).
  std::vector<std::string> markers;
  for (auto& device : world.devices) {
    markers.push_back(marker(device.udid));
    device.launchdPid = 0;
    device.launchdStartTime = 0;
  }
  DIR* proc = ::opendir("/proc");
  if (!proc) return;
  while (auto* entry = ::readdir(proc)) {
    std::string_view name = entry->d_name;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const int pid = std::atoi(entry->d_name);
    const std::string commandLine = commandLineOf(pid);
    if (!commandLine.starts_with("launchd_sim ")) continue;
    for (const auto& text : markers)
      if (commandLine.find(text) != std::string::npos) ::kill(pid, SIGKILL);
  }
  ::closedir(proc);
}

int runLaunchdSim(int argc, char** argv) {
  if (argc < 2) return kUsage;
  const char* state = std::getenv(kStateVariable);
  const char* readyText = std::getenv(kReadyVariable);
  const std::string bootstrap = argv[1];
  auto end = bootstrap.find("/data/var/run/launchd_bootstrap");
  auto start = end == std::string::npos ? std::string::npos : bootstrap.rfind('/', end - 1);
  if (!state || start == std::string::npos) return kUsage;
  const std::string udid = bootstrap.substr(start + 1, end - start - 1);
  argumentsStart = argv[0];
  argumentsLength = static_cast<std::size_t>(argv[argc - 1] + std::strlen(argv[argc - 1]) + 1 - argv[0]);

  sigset_t watched;
  sigemptyset(&watched);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&watched, signal);
  sigprocmask(SIG_BLOCK, &watched, nullptr);

  std::map<std::string, bool> overrides;
  try {
    overrides = overridesFrom(StateFile::read(overridesFile(state, udid)));
  } catch (...) {
  }
  if (readyText) readyFd = std::atoi(readyText);
  const pid_t root = ::getpid();
  // Until a service has rewritten its arguments it shows the root's command line, and pgrep would take it for a
  // second root; the simulator is ready only when every service has closed its end of this pipe.
  int renamed[2] = {-1, -1};
  if (::pipe2(renamed, O_CLOEXEC) == 0) renamedFd = renamed[1];
  std::vector<pid_t> services;
  for (const auto& label : simulatorServices()) {
    if (auto it = overrides.find(label); it != overrides.end() && it->second) continue;
    pid_t child = ::fork();
    if (child == 0) {
      if (renamed[0] >= 0) ::close(renamed[0]);
      runService(label, root);
    }
    if (child > 0) services.push_back(child);
  }
  if (renamedFd >= 0) {
    ::close(renamedFd);
    renamedFd = -1;
    char byte;
    while (::read(renamed[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(renamed[0]);
  }
  if (readyFd >= 0) {
    const std::string pid = std::to_string(root);
    [[maybe_unused]] auto written = ::write(readyFd, pid.data(), pid.size());
    ::close(readyFd);
  }
  for (;;) {
    int signal = 0;
    if (sigwait(&watched, &signal) != 0) continue;
    if (signal == SIGCHLD) {
      while (::waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      continue;
    }
    for (pid_t service : services) ::kill(service, SIGKILL);
    while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    return 0;
  }
}

}  // namespace fakexcode
