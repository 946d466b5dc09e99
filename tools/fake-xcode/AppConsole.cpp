#include "AppConsole.h"

#include "Output.h"
#include "Plist.h"
#include "Processes.h"
#include "Signals.h"
#include "StateFile.h"
#include "ToolError.h"

#include <csignal>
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

}  // namespace

AppScript appScript(const std::filesystem::path& app) {
  const auto file = app / "FakeApp.json";
  AppScript script;
  nlohmann::json json = StateFile::read(file);
  if (json.is_null()) return script;
  try {
    script.lines = json.value("lines", std::vector<std::string>{});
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

int runConsole(const Context& context, const std::string& processName, const AppScript& script,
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
    writeOut(line + "\n");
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
