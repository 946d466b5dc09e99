#include "support/FakeXcode.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace corvale {

namespace fs = std::filesystem;

namespace {

const char* const kLinks[] = {"usr/bin/xcrun",   "usr/bin/xcode-select", "usr/bin/open",           "usr/bin/pkill",
                              "usr/bin/killall", "usr/bin/pgrep",        "usr/bin/defaults",       "usr/libexec/PlistBuddy",
                              "usr/libexec/launchctl"};  // put first on PATH inside stand-in simulators

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stand-in's protocol for state files: change under an exclusive flock of "<file>.lock", replace by rename.
void updateStateFile(const fs::path& file, const std::function<void(nlohmann::json&)>& change) {
  const fs::path lockFile = file.parent_path() / (file.filename().string() + ".lock");
  int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) throw std::runtime_error("FakeXcode: cannot lock " + lockFile.string());
  nlohmann::json value;
  const std::string text = readFile(file);
  if (!text.empty()) value = nlohmann::json::parse(text);
  change(value);
  const fs::path temp = file.parent_path() / (file.filename().string() + ".tmp.helper");
  std::ofstream(temp, std::ios::binary | std::ios::trunc) << value.dump(2) << "\n";
  fs::rename(temp, file);
  ::close(lock);
}

// Runs a program with stdout and stderr on one pipe and returns what it wrote and how it ended.
FakeXcode::Run runProgram(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("FakeXcode: pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (error != 0) {
    ::close(pipeFds[0]);
    throw std::runtime_error("FakeXcode: cannot start " + argv[0]);
  }
  FakeXcode::Run run;
  char buffer[65536];
  for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    run.output.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

}  // namespace

FakeXcode::FakeXcode() {
  std::string pattern = (fs::temp_directory_path() / "corvale-fake-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("FakeXcode: mkdtemp failed");
  m_folder = pattern;
  m_root = m_folder / "root";
  m_home = m_folder / "home";
  for (const char* link : kLinks) {
    fs::create_directories((m_root / link).parent_path());
    fs::create_symlink(CORVALE_FAKE_XCODE, m_root / link);
  }
  fs::create_directories(stateFolder());
  fs::create_directories(m_home);
  updateConfig([&](nlohmann::json& config) { config["home"] = m_home.string(); });
}

FakeXcode::~FakeXcode() {
  std::error_code error;
  if (fs::exists(stateFolder() / "world.json", error)) {
    try {
      runProgram({CORVALE_FAKE_XCODE, "reap", m_root.string()});  // builds or hangs a failed test left running
    } catch (...) {
    }
  }
  fs::remove_all(m_folder, error);
}

std::vector<FakeXcode::Call> FakeXcode::calls() const {
  std::vector<Call> result;
  std::istringstream lines(readFile(stateFolder() / "calls.jsonl"));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const auto json = nlohmann::json::parse(line);
    result.push_back({json.at("tool"), json.at("args").get<std::vector<std::string>>(), json.at("cwd")});
  }
  return result;
}

std::vector<FakeXcode::Call> FakeXcode::calls(std::string_view tool, const std::vector<std::string>& leadingArgs) const {
  std::vector<Call> result;
  for (auto& call : calls()) {
    if (call.tool != tool || call.args.size() < leadingArgs.size()) continue;
    if (std::equal(leadingArgs.begin(), leadingArgs.end(), call.args.begin())) result.push_back(std::move(call));
  }
  return result;
}

void FakeXcode::clearCalls() {
  const fs::path file = stateFolder() / "calls.jsonl";
  const fs::path lockFile = stateFolder() / "calls.jsonl.lock";
  int lock = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  std::error_code error;
  fs::remove(file, error);
  if (lock >= 0) ::close(lock);
}

void FakeXcode::updateConfig(const std::function<void(nlohmann::json&)>& change) {
  updateStateFile(stateFolder() / "config.json", [&](nlohmann::json& config) {
    if (!config.is_object()) config = nlohmann::json::object();
    change(config);
  });
}

void FakeXcode::setScenario(const std::string& name) {
  updateConfig([&](nlohmann::json& config) {
    if (name.empty()) {
      config.erase("scenario");
    } else {
      config["scenario"] = name;
    }
  });
}

void FakeXcode::setConfig(const std::string& key, const nlohmann::json& value) {
  updateConfig([&](nlohmann::json& config) { config[key] = value; });
}

fs::path FakeXcode::useXcode(int major, const std::string& appName) {
  const fs::path app = m_folder / "Applications" / appName;
  updateConfig([&](nlohmann::json& config) {
    config["developerDir"] = (app / "Contents/Developer").string();
    config["xcodeLayout"] = major;
  });
  return app;
}

fs::path FakeXcode::installOtherXcode(int major, const std::string& appName) {
  const fs::path app = m_folder / "Applications" / appName;
  updateConfig([&](nlohmann::json& config) {
    config["otherXcodes"].push_back({{"app", app.string()}, {"layout", major}});
  });
  return app;
}

void FakeXcode::addFault(const nlohmann::json& rule) {
  updateStateFile(stateFolder() / "faults.json", [&](nlohmann::json& rules) {
    if (!rules.is_array()) rules = nlohmann::json::array();
    rules.push_back(rule);
  });
}

void FakeXcode::fail(const std::string& tool, const std::vector<std::string>& leadingArgs,
                     const std::vector<std::string>& output, int exitStatus) {
  addFault({{"tool", tool}, {"args", leadingArgs}, {"output", output}, {"exitStatus", exitStatus}});
}

void FakeXcode::answer(const std::string& tool, const std::vector<std::string>& leadingArgs,
                       const std::vector<std::string>& output) {
  fail(tool, leadingArgs, output, 0);
}

void FakeXcode::hang(const std::string& tool, const std::vector<std::string>& leadingArgs,
                     const std::vector<std::string>& output) {
  addFault({{"tool", tool}, {"args", leadingArgs}, {"output", output}, {"hang", true}});
}

void FakeXcode::failTimes(const std::string& tool, const std::vector<std::string>& leadingArgs, int times,
                          int exitStatus, const std::vector<std::string>& output) {
  addFault({{"tool", tool}, {"args", leadingArgs}, {"output", output}, {"exitStatus", exitStatus}, {"times", times}});
}

void FakeXcode::slow(const std::string& tool, const std::vector<std::string>& leadingArgs, int milliseconds) {
  addFault({{"tool", tool}, {"args", leadingArgs}, {"slowMs", milliseconds}});
}

void FakeXcode::linger(const std::string& tool, const std::vector<std::string>& leadingArgs, const std::string& state,
                       int polls) {
  addFault({{"tool", tool}, {"args", leadingArgs}, {"linger", {{"state", state}, {"polls", polls}}}});
}

void FakeXcode::logAround(const std::string& tool, const std::vector<std::string>& leadingArgs,
                          const std::vector<std::string>& before, const std::vector<std::string>& after) {
  addFault({{"tool", tool}, {"args", leadingArgs}, {"stderrBefore", before}, {"stderrAfter", after}});
}

void FakeXcode::clearFaults() {
  updateStateFile(stateFolder() / "faults.json", [](nlohmann::json& rules) { rules = nlohmann::json::array(); });
}

nlohmann::json FakeXcode::world() const {
  const Run run = runProgram({CORVALE_FAKE_XCODE, "world", m_root.string()});
  if (run.exitStatus != 0) throw std::runtime_error("FakeXcode: " + run.output);
  return nlohmann::json::parse(run.output);
}

std::vector<FakeXcode::Simulator> FakeXcode::simulators() const {
  std::vector<Simulator> result;
  const nlohmann::json state = world();
  for (const auto& device : state.at("devices")) {
    result.push_back({device.at("udid"), device.at("name"), device.at("runtime"), device.at("state"),
                      device.at("isAvailable")});
  }
  return result;
}

FakeXcode::Simulator FakeXcode::simulator(std::string_view name, std::string_view runtimeSuffix) const {
  for (auto& simulator : simulators()) {
    if (simulator.name == name && simulator.runtime.ends_with(runtimeSuffix)) return simulator;
  }
  throw std::runtime_error("FakeXcode: no simulator named " + std::string(name));
}

fs::path FakeXcode::fixtureProject(std::string_view name) {
  return fs::path(CORVALE_TEST_FIXTURES) / "projects" / std::string(name);
}

fs::path FakeXcode::writeMacApp(const fs::path& folder, const std::string& name, const std::string& executable) {
  const fs::path app = folder / (name + ".app");
  fs::create_directories(app / "Contents/MacOS");
  std::ofstream(app / "Contents/Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>CFBundleExecutable</key>\n\t<string>"
      << executable << "</string>\n</dict>\n</plist>\n";
  std::ofstream(app / "Contents/MacOS" / executable) << "#!/bin/sh\n";
  return app;
}

int FakeXcode::startMacProcess(const fs::path& executable) const {
  const Run run = runProgram({CORVALE_FAKE_XCODE, "start-mac-app", m_root.string(), executable.string()});
  return run.exitStatus == 0 ? std::atoi(run.output.c_str()) : 0;
}

std::vector<int> FakeXcode::pids(const std::string& pattern) const {
  std::vector<int> found;
  std::istringstream lines(run("pgrep", {"-f", pattern}).output);
  for (int pid; lines >> pid;) found.push_back(pid);
  return found;
}

fs::path FakeXcode::copyProject(std::string_view name) const {
  const fs::path target = m_folder / "projects" / std::string(name);
  fs::create_directories(target.parent_path());
  fs::copy(fixtureProject(name), target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  return target;
}

void FakeXcode::addInnerWorkspace(const fs::path& projectBundle) {
  const fs::path workspace = projectBundle / "project.xcworkspace";
  fs::create_directories(workspace / "xcshareddata/swiftpm");
  std::ofstream(workspace / "contents.xcworkspacedata", std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Workspace\n   version = \"1.0\">\n   <FileRef\n      location = "
         "\"self:\">\n   </FileRef>\n</Workspace>\n";
  fs::copy_file(fs::path(CORVALE_TEST_FIXTURES) / "swiftpm/Package.resolved.v2.tca-integration-excerpt.json",
                workspace / "xcshareddata/swiftpm/Package.resolved", fs::copy_options::overwrite_existing);
}

fs::path FakeXcode::tool(const std::string& name) const {
  return m_root / (name == "PlistBuddy" || name == "launchctl" ? "usr/libexec" : "usr/bin") / name;
}

FakeXcode::Run FakeXcode::run(const std::string& name, const std::vector<std::string>& args) const {
  std::vector<std::string> argv{tool(name).string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv);
}

}  // namespace corvale
