// measureFootprints for four booted stand-in simulators on a host of about 1,000 processes.
#include "clients/Footprints.h"
#include "clients/Shell.h"
#include "clients/SimulatorClient.h"
#include "clients/ToolPaths.h"
#include "models/SimctlParser.h"
#include "support/FakeXcode.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace corvale;

int processCount() {
  int count = 0;
  if (DIR* proc = ::opendir("/proc")) {
    while (auto* entry = ::readdir(proc))
      if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') ++count;
    ::closedir(proc);
  }
  return count;
}

// A private tool root with four booted simulators, and idle processes until the host holds about 1,000.
struct Host {
  FakeXcode fake;
  ToolPaths tools = fake.toolPaths();
  std::vector<std::string> udids;
  std::vector<pid_t> fillers;
  std::string error;

  Host() {
    auto listing = Shell::capture(tools.xcrun(), {"simctl", "list", "-j", "devices", "available"});
    if (!listing) {
      error = "the stand-in did not start";
      return;
    }
    for (const auto& simulator : SimctlParser::parseDevices(listing->output).value_or(std::vector<Simulator>{})) {
      if (udids.size() == 4) break;
      if (simulator.runtimeMajorVersion().value_or(0) < 18) continue;
      if (!bootSimulator(tools, simulator.id)) {
        error = "cannot boot " + simulator.id;
        return;
      }
      udids.push_back(simulator.id);
    }
    const pid_t self = ::getpid();
    for (int missing = 1000 - processCount(); missing > 0; --missing) {
      pid_t child = ::fork();
      if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != self) _exit(0);
        for (;;) ::pause();
      }
      if (child > 0) fillers.push_back(child);
    }
  }

  ~Host() {
    for (const auto& udid : udids) shutdownSimulator(tools, udid);
    for (pid_t child : fillers) ::kill(child, SIGKILL);
    for (pid_t child : fillers) ::waitpid(child, nullptr, 0);
  }
};

void BM_MeasureFootprints(benchmark::State& state) {
  static Host host;
  if (!host.error.empty() || host.udids.size() != 4) {
    state.SkipWithError(host.error.empty() ? "fewer than four simulators" : host.error.c_str());
    return;
  }
  const auto processes = ProcessInfo::live();
  PgrepRunner pgrep = [&] { return Shell::output(host.tools.pgrep(), {"-lf", std::string(launchdBootstrapPattern)}); };
  int measured = 0;
  for (auto _ : state) {
    auto result = measureFootprints(host.udids, pgrep, *processes);
    measured = 0;
    for (const auto& [udid, footprint] : result) measured += footprint.processes;
    benchmark::DoNotOptimize(result);
  }
  state.counters["hostProcesses"] = processCount();
  state.counters["simulatorProcesses"] = measured;
}
BENCHMARK(BM_MeasureFootprints)->Unit(benchmark::kMillisecond);

// The process-table half alone, without pgrep's process start.
void BM_ChildrenByParent(benchmark::State& state) {
  const auto processes = ProcessInfo::live();
  for (auto _ : state) benchmark::DoNotOptimize(childrenByParent(*processes));
  state.counters["hostProcesses"] = processCount();
}
BENCHMARK(BM_ChildrenByParent)->Unit(benchmark::kMillisecond);

}  // namespace
