#include "AppConsole.h"

#include "Output.h"
#include "Plist.h"
#include "Processes.h"
#include "Signals.h"
#include "StateFile.h"
#include "ToolError.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <random>
#include <unistd.h>

namespace fakexcode {

namespace {

volatile std::sig_atomic_t appEnded = 0;

void onAppEnded(int) { appEnded = 1; }

// Sleeps in short steps so the end of the app is seen promptly; false when the console should stop.
bool waitWhileRunning(int milliseconds) {
  for (int waited = 0; waited < milliseconds || milliseconds < 0; waited += 10) {
    if (appEnded || Signals::stopRequested()) return false;
    Signals::sleepFor(std::min(10, milliseconds < 0 ? 10 : milliseconds - waited));
  }
  return !appEnded && !Signals::stopRequested();
}

// libtrace mirrors the log to stderr unless the variable is absent or says no.
bool mirrorsLog(const AppProcess& app) {
  auto mode = app.environment.find("OS_ACTIVITY_DT_MODE");
  return mode != app.environment.end() && !mode->second.empty() && mode->second != "NO" && mode->second != "0";
}

// A logged line as the mirror writes it: "2026-01-05 09:41:07.123456+0000 SyncUps[4242:4243] text".
std::string mirroredLogLine(const AppProcess& app, const std::string& text) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, ".%06lld+0000", static_cast<long long>(micros));
  return std::string(stamp) + fraction + " " + app.name + "[" + std::to_string(app.pid) + ":" +
         std::to_string(app.pid + 1) + "] " + text + "\n";
}

}  // namespace

AppScript appScript(const std::filesystem::path& app) {
  const auto file = app / "FakeApp.json";
  AppScript script;
  nlohmann::json json = StateFile::read(file);
  if (json.is_null()) return script;
  try {
    for (const auto& line : json.value("lines", nlohmann::json::array())) {
      if (line.is_string()) script.lines.push_back({line.get<std::string>()});
      else script.lines.push_back({line.at("logged").get<std::string>(), true});
    }
    script.lineDelayMs = json.value("lineDelayMs", 0);
    script.exitStatus = json.value("exitStatus", 0);
    script.runsUntilStopped = json.value("runsUntilStopped", false);
  } catch (const nlohmann::json::exception& error) {
    throw ToolError(file.string() + ": " + error.what(), kBadState);
  }
  return script;
}

std::string bundleIdentifierOf(const std::filesystem::path& app) {
  std::ifstream in(app / "Info.plist", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto plist = parseXmlPlist(text.str(), error);
  const PlistValue* identifier = plist ? plist->find("CFBundleIdentifier") : nullptr;
  return identifier && identifier->kind == PlistValue::Kind::String ? identifier->text : std::string();
}

int fakeAppPid() {
  std::random_device seed;
  return 10000 + static_cast<int>(seed() % 80000);
}

void endConsole(const World& world, const InstalledApp& app) {
  if (app.consolePid <= 0) return;
  for (const auto& process : world.processes) {
    if (process.pid == app.consolePid && isLive(process)) ::kill(process.pid, SIGUSR1);
  }
}

int runConsole(const Context& context, const std::string& processName, const AppScript& script, const AppProcess& app,
               const std::function<void(World&)>& attach, const std::function<void(World&, bool ended)>& detach,
               const std::string& greeting) {
  // Before anyone can learn this pid, so an early end is never fatal.
  struct sigaction action {};
  action.sa_handler = onAppEnded;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, nullptr);

  ProcessRegistration registration(context, processName);
  World::update(context, attach);
  printOut(greeting);
  bool running = true;
  for (const auto& line : script.lines) {
    if (!waitWhileRunning(0)) {
      running = false;
      break;
    }
    if (!line.logged) writeOut(line.text + "\n");
    else if (mirrorsLog(app)) writeErr(mirroredLogLine(app, line.text));
    if (script.lineDelayMs > 0 && !waitWhileRunning(script.lineDelayMs)) {
      running = false;
      break;
    }
  }
  if (running && script.runsUntilStopped) waitWhileRunning(-1);

  const bool stopped = Signals::stopRequested() && !appEnded;
  World::update(context, [&](World& world) { detach(world, !stopped); });
  if (appEnded) return 0;
  return script.exitStatus;
}

}  // namespace fakexcode
