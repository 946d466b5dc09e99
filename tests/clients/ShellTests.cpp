#include "clients/ProcessRegistry.h"
#include "clients/Shell.h"
#include "support/Eventually.h"
#include "support/StreamEvents.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// One launch held between the tool's start and the return to its caller, which has not recorded the tool yet.
struct HeldLaunch {
  std::mutex mutex;
  std::condition_variable changed;
  bool armed = false;
  bool released = false;
  std::optional<pid_t> pid;  // the held tool's
};

HeldLaunch& heldLaunch() {
  static HeldLaunch held;
  return held;
}

// Holds the next launch of a tool while it lasts: the tool runs, and Shell has not recorded it.
class LaunchHold {
 public:
  LaunchHold() {
    std::lock_guard lock(held().mutex);
    held().armed = true;
    held().released = false;
    held().pid.reset();
  }
  ~LaunchHold() {
    release();
    std::lock_guard lock(held().mutex);
    held().armed = false;
  }
  // The held tool's pid once it runs; nothing when no launch came.
  std::optional<pid_t> waitForLaunch() {
    std::unique_lock lock(held().mutex);
    held().changed.wait_for(lock, corvale::testing::patience, [] { return held().pid.has_value(); });
    return held().pid;
  }
  void release() {
    {
      std::lock_guard lock(held().mutex);
      held().released = true;
    }
    held().changed.notify_all();
  }

 private:
  static HeldLaunch& held() { return heldLaunch(); }
};

}  // namespace

// This test program links with --wrap=posix_spawn, so every launch of a tool passes here.
extern "C" int __real_posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                                  const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]);

extern "C" int __wrap_posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                                  const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  const int error = __real_posix_spawn(pid, path, actions, attributes, argv, envp);
  auto& held = heldLaunch();
  std::unique_lock lock(held.mutex);
  if (error != 0 || pid == nullptr || !held.armed) return error;
  held.armed = false;
  held.pid = *pid;
  held.changed.notify_all();
  held.changed.wait(lock, [&held] { return held.released; });
  return error;
}

namespace corvale {
namespace {

using testing::eventually;
using testing::nextEvent;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string fakeXcode = CORVALE_FAKE_XCODE;
const std::string replacement = "\xEF\xBF\xBD";

std::vector<std::string> helper(std::vector<std::string> commands) {
  commands.insert(commands.begin(), "helper");
  return commands;
}

// Gone and reaped: a zombie would still accept signal 0.
bool isGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// This test program has no child left, running or unreaped (waitid with WNOWAIT reaps nothing).
bool hasNoChildren() {
  siginfo_t info{};
  return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 && errno == ECHILD;
}

// Every event until the stream ends; a stream that stays open fails the test instead of hanging it.
std::vector<BuildEvent> collect(EventStream<BuildEvent>& stream) {
  std::stop_source timeout;
  std::jthread watchdog([&timeout](std::stop_token done) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait_for(lock, done, testing::patience, [] { return false; });
    if (!done.stop_requested()) timeout.request_stop();
  });
  std::vector<BuildEvent> events;
  while (auto event = stream.next(timeout.get_token())) events.push_back(std::move(*event));
  if (timeout.stop_requested()) ADD_FAILURE() << "the stream did not end";
  return events;
}

std::vector<std::string> describeAll(const std::vector<BuildEvent>& events) {
  std::vector<std::string> out;
  for (const auto& event : events) out.push_back(describe(event));
  return out;
}

TEST(Shell, CaptureReturnsStatusAndMergedOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> commands;
    std::int32_t exitCode;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"exit 1 is a normal result", {"write", "oops\n", "exit", "1"}, 1, "oops\n"},
      {"exit 255", {"exit", "255"}, 255, ""},
      {"silence", {"silent"}, 0, ""},
      {"stdout and stderr in the order written", {"write", "a", "stderr", "b", "write", "c\n"}, 0, "abc\n"},
      {"invalid UTF-8 repaired", {"hex", "61ff62c30a"}, 0, "a" + replacement + "b" + replacement + "\n"},
      {"character written in two pieces", {"hex", "e282", "sleep", "20", "hex", "ac"}, 0, "\xE2\x82\xAC"},
      // A death by signal reports the signal number, as the platform's process facility does.
      {"killed by SIGKILL", {"write", "x", "raise", "9"}, 9, "x"},
      {"killed by SIGTERM", {"raise", "15"}, 15, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = Shell::capture(fakeXcode, helper(c.commands));
    ASSERT_TRUE(result.hasValue()) << result.error().message;
    EXPECT_EQ(*result, (Shell::CommandResult{c.exitCode, c.output}));
  }
  EXPECT_EQ(ProcessRegistry::shared().count(), 0u);
  EXPECT_TRUE(hasNoChildren());
}

TEST(Shell, CaptureAndStreamTakeAMegabyteWithoutDeadlock) {
  const std::size_t size = std::size_t{1} << 20;
  auto result = Shell::capture(fakeXcode, helper({"flood", std::to_string(size), "stderr", "end"}));
  ASSERT_TRUE(result.hasValue());
  EXPECT_EQ(result->exitCode, 0);
  ASSERT_EQ(result->output.size(), size + 3);
  EXPECT_EQ(result->output.substr(0, 100), std::string(99, 'x') + "\n");
  EXPECT_EQ(result->output.substr(size), "end");

  auto stream = Shell::stream(fakeXcode, helper({"flood", std::to_string(size)}));
  auto events = collect(stream);
  ASSERT_EQ(events.size(), (size + 99) / 100 + 1);
  std::size_t bytes = 0;
  for (std::size_t i = 0; i + 1 < events.size(); ++i) bytes += std::get<BuildEvent::Output>(events[i].value).line.size() + 1;
  EXPECT_EQ(bytes, size + 1) << "every line but the flushed last one had its line feed";
  EXPECT_EQ(describe(events.back()), "finished(0)");
}

TEST(Shell, ToolThatCannotStartIsReportedAndNeverRegistered) {
  corvale::testing::TemporaryFolder temp;
  const auto notExecutable = (temp / "plain-file").string();
  std::ofstream(notExecutable) << "#!/bin/sh\necho hi\n";
  struct Case {
    const char* name;
    std::string executable;
    std::optional<std::string> currentDirectory;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing executable", (temp / "no-such-tool").string(), std::nullopt, "No such file or directory"},
      {"file without execute permission", notExecutable, std::nullopt, "Permission denied"},
      {"missing working folder", fakeXcode, (temp / "gone").string(), "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = Shell::capture(c.executable, helper({"silent"}), c.currentDirectory);
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error(), Shell::LaunchError{c.message});

    auto stream = Shell::stream(c.executable, helper({"silent"}), c.currentDirectory);
    EXPECT_EQ(describeAll(collect(stream)), describeAll({BuildEvent::failedToStart(c.message)}));
  }
  EXPECT_EQ(Shell::output(cases[0].executable, {}), std::nullopt);
  EXPECT_EQ(ProcessRegistry::shared().count(), 0u);
}

TEST(Shell, OutputIsTheTrimmedTextOfASuccessfulRun) {
  struct Case {
    const char* name;
    std::vector<std::string> commands;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"trimmed both ends", {"write", " \t/Applications/Xcode.app/Contents/Developer\r\n"}, "/Applications/Xcode.app/Contents/Developer"},
      {"inner line breaks kept", {"write", "\nXcode 15.4\nBuild version 15F31d\n\n"}, "Xcode 15.4\nBuild version 15F31d"},
      {"Unicode spaces trimmed", {"write", "\xC2\xA0v1\xE2\x80\xA8"}, "v1"},
      {"white space only", {"write", " \n\t \r\n"}, std::nullopt},
      {"silence", {"silent"}, std::nullopt},
      {"non-zero exit", {"write", "partial answer\n", "exit", "1"}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Shell::output(fakeXcode, helper(c.commands)), c.expected) << c.name;
}

TEST(Shell, WorkingFolderIsSetOnlyWhenGiven) {
  corvale::testing::TemporaryFolder temp;
  auto inFolder = Shell::capture(fakeXcode, helper({"cwd"}), temp.path().string());
  ASSERT_TRUE(inFolder.hasValue());
  EXPECT_EQ(inFolder->output, temp.path().string() + "\n");

  auto inherited = Shell::capture(fakeXcode, helper({"cwd"}));
  ASSERT_TRUE(inherited.hasValue());
  EXPECT_EQ(inherited->output, fs::current_path().string() + "\n");
}

TEST(Shell, StreamDeliversOneEventPerLineThenFinished) {
  struct Case {
    const char* name;
    std::vector<std::string> commands;
    std::vector<BuildEvent> events;
  };
  using E = BuildEvent;
  const std::vector<Case> cases = {
      {"last line without line feed comes from the flush", {"write", "a\n\nb"}, {E::output("a"), E::output(""), E::output("b"), E::finished(0)}},
      {"carriage return kept", {"write", "x\r\n"}, {E::output("x\r"), E::finished(0)}},
      {"silence", {"silent"}, {E::finished(0)}},
      {"character split across writes", {"hex", "e282", "sleep", "20", "hex", "ac0a"}, {E::output("\xE2\x82\xAC"), E::finished(0)}},
      {"invalid UTF-8 and an exit status", {"hex", "ff0a", "exit", "3"}, {E::output(replacement), E::finished(3)}},
      {"stderr lines too", {"write", "out\n", "stderr", "err\n"}, {E::output("out"), E::output("err"), E::finished(0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = Shell::stream(fakeXcode, helper(c.commands));
    EXPECT_EQ(describeAll(collect(stream)), describeAll(c.events));
  }
  EXPECT_TRUE(eventually([] { return ProcessRegistry::shared().count() == 0; }));
}

// A console tool prints its own lines through stdio, which holds them until the tool exits when it writes into a
// pipe. On a terminal each line comes as it is printed, as the terminal shows it, and the terminal's end ends the
// stream as a pipe's does.
TEST(Shell, AConsoleToolWritesIntoATerminal) {
  {
    auto console = Shell::streamConsole(fakeXcode, helper({"print", "launched\n", "wait-signal"}));
    EXPECT_FALSE(console.ownLinesHeld);
    EXPECT_EQ(nextEvent(console.events), "output(launched)") << "the line came while the tool runs";
  }
  struct Case {
    const char* name;
    std::vector<std::string> commands;
    std::vector<BuildEvent> events;
  };
  using E = BuildEvent;
  const std::vector<Case> cases = {
      {"a terminal for both, wide enough for any launch line, and no colours", {"terminal"},
       {E::output("stdout terminal 24x1000, stderr terminal 24x1000, TERM=dumb"), E::finished(0)}},
      {"no carriage return at a line's end", {"write", "x\r\n", "stderr", "y\r\r\n", "write", "a\rb\n"},
       {E::output("x"), E::output("y"), E::output("a\rb"), E::finished(0)}},
      {"empty lines and an unterminated last line", {"write", "a\n\nb"}, {E::output("a"), E::output(""), E::output("b"), E::finished(0)}},
      {"printed lines and the exit status", {"print", "one\ntwo", "exit", "3"}, {E::output("one"), E::output("two"), E::finished(3)}},
      {"invalid UTF-8", {"hex", "ff0a"}, {E::output(replacement), E::finished(0)}},
      {"silence", {"silent"}, {E::finished(0)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto console = Shell::streamConsole(fakeXcode, helper(c.commands));
    EXPECT_EQ(describeAll(collect(console.events)), describeAll(c.events));
  }
  auto plain = Shell::stream(fakeXcode, helper({"terminal"}));
  EXPECT_EQ(nextEvent(plain).rfind("output(stdout pipe, stderr pipe, TERM="), 0u) << "other tools keep the pipe";
  auto missing = Shell::streamConsole("/nonexistent-corvale-tool", {});
  EXPECT_FALSE(missing.ownLinesHeld);
  EXPECT_EQ(describeAll(collect(missing.events)), describeAll({BuildEvent::failedToStart("No such file or directory")}));
  EXPECT_TRUE(eventually([] { return ProcessRegistry::shared().count() == 0; }));
}

// A Mac discards what a terminal holds unread once the last descriptor of the tool's end closes, which a tool that
// writes more than the terminal holds and exits at once would make its own exit. Linux keeps it either way, so here
// this shows only that every byte, then the end, still come.
TEST(Shell, AConsoleToolsLastOutputOutlivesItsExit) {
  const std::size_t lines = 3000;  // 300,000 bytes, more than a terminal holds (256 KiB)
  auto console = Shell::streamConsole(fakeXcode, helper({"lines", std::to_string(lines), "100"}));
  const auto events = describeAll(collect(console.events));
  ASSERT_EQ(events.size(), lines + 1);
  EXPECT_EQ(std::count(events.begin(), events.end() - 1, "output(" + std::string(99, 'y') + ")"),
            static_cast<std::ptrdiff_t>(lines));
  EXPECT_EQ(events.back(), "finished(0)");
  EXPECT_TRUE(eventually([] { return ProcessRegistry::shared().count() == 0; }));
}

TEST(Shell, CaptureCancelledBeforeStartStillStartsThenTerminatesTheTool) {
  std::stop_source stop;
  stop.request_stop();
  auto result = Shell::capture(fakeXcode, helper({"wait-signal"}), std::nullopt, stop.get_token());
  ASSERT_TRUE(result.hasValue());
  EXPECT_EQ(result->exitCode, SIGTERM);
  EXPECT_EQ(ProcessRegistry::shared().count(), 0u);
  EXPECT_TRUE(hasNoChildren()) << "the terminated tool was reaped";
}

// A stop while the tool runs ends it, and the caller gets what it left. A wedged tool outlives SIGTERM: it is killed
// after a short grace, so the stopped caller still gets its answer.
TEST(Shell, CaptureCancelledWhileRunningReturnsWhatTheToolLeft) {
  struct Case {
    const char* name;
    std::vector<std::string> first;  // helper commands before the common ones
    int endedBy;
  };
  for (const Case& c : {Case{"a tool that ends on SIGTERM", {}, SIGTERM},
                        Case{"a tool that outlives SIGTERM", {"ignore-term"}, SIGKILL}}) {
    SCOPED_TRACE(c.name);
    corvale::testing::TemporaryFolder temp;
    const auto ready = temp / "ready";
    std::vector<std::string> commands = c.first;
    commands.insert(commands.end(), {"pid", "touch", ready.string(), "wait-signal"});
    std::stop_source stop;
    std::optional<Result<Shell::CommandResult, Shell::LaunchError>> result;
    std::thread waiting([&] { result = Shell::capture(fakeXcode, helper(commands), std::nullopt, stop.get_token()); });
    const bool started = eventually([&] { return fs::exists(ready); });
    stop.request_stop();
    waiting.join();
    ASSERT_TRUE(started);

    ASSERT_TRUE(result && result->hasValue());
    const auto& captured = result->value();
    EXPECT_EQ(captured.exitCode, c.endedBy);
    const pid_t pid = std::stoi(captured.output);
    EXPECT_EQ(captured.output, std::to_string(pid) + "\n");
    EXPECT_TRUE(isGone(pid));
    EXPECT_EQ(ProcessRegistry::shared().count(), 0u);
  }
}

TEST(Shell, StoppingToListenTerminatesTheStreamedTool) {
  auto stream = Shell::stream(fakeXcode, helper({"pid", "wait-signal"}));
  auto first = stream.next();
  ASSERT_TRUE(first);
  const pid_t pid = std::stoi(std::get<BuildEvent::Output>(first->value).line);
  stream.cancel();
  EXPECT_TRUE(eventually([&] { return isGone(pid) && ProcessRegistry::shared().count() == 0; }));
}

// The state letter of a process as the kernel shows it ('T' while stopped).
char stateOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto name = text.rfind(')');
  return name == std::string::npos || name + 2 >= text.size() ? '?' : text[name + 2];
}

// A tool stopped once and continued (its caller suspended in a terminal, then resumed) still ends at once on a stop.
TEST(Shell, AToolStoppedAndContinuedIsStillEndedAtOnce) {
  auto stream = Shell::stream(fakeXcode, helper({"pid", "wait-signal"}));
  auto first = stream.next();
  ASSERT_TRUE(first);
  const pid_t pid = std::stoi(std::get<BuildEvent::Output>(first->value).line);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(eventually([&] { return stateOf(pid) == 'T'; }));
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  ASSERT_TRUE(eventually([&] { return stateOf(pid) != 'T'; }));

  stream.cancel();
  EXPECT_TRUE(eventually([&] { return isGone(pid) && ProcessRegistry::shared().count() == 0; }));
}

TEST(Shell, TerminateAllEndsEveryRegisteredTool) {
  ProcessRegistry::shared().terminateAll();  // nothing registered: nothing happens
  EXPECT_EQ(ProcessRegistry::shared().count(), 0u);

  std::optional<Result<Shell::CommandResult, Shell::LaunchError>> captured;
  std::thread waiting([&] { captured = Shell::capture(fakeXcode, helper({"wait-signal"})); });
  auto stream = Shell::stream(fakeXcode, helper({"write", "up\n", "wait-signal"}));
  EXPECT_EQ(nextEvent(stream), "output(up)");
  ASSERT_TRUE(eventually([&] { return ProcessRegistry::shared().count() == 2; }));

  ProcessRegistry::shared().terminateAll();
  EXPECT_EQ(ProcessRegistry::shared().count(), 0u);
  waiting.join();
  ASSERT_TRUE(captured && captured->hasValue());
  EXPECT_EQ(captured->value().exitCode, SIGTERM);
  EXPECT_EQ(describeAll(collect(stream)), describeAll({BuildEvent::finished(SIGTERM)}));
}

// A quit that comes after a tool runs and before Shell has recorded it still ends that tool; a tool whose start
// begins after the quit is kept.
TEST(Shell, AQuitWhileAToolStartsEndsThatTool) {
  struct Case {
    const char* name;
    std::function<std::vector<BuildEvent>()> run;  // a capture's result as the one event a stream ends with
  };
  const std::vector<Case> cases = {
      {"capture",
       [] {
         auto result = Shell::capture(fakeXcode, helper({"wait-signal"}));
         return result ? std::vector{BuildEvent::finished(result->exitCode)}
                       : std::vector{BuildEvent::failedToStart(result.error().message)};
       }},
      {"stream",
       [] {
         auto stream = Shell::stream(fakeXcode, helper({"wait-signal"}));
         return collect(stream);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::mutex mutex;
    std::optional<std::vector<BuildEvent>> events;
    LaunchHold hold;
    std::thread starting([&] {
      auto ended = c.run();
      std::lock_guard lock(mutex);
      events = std::move(ended);
    });
    const auto pid = hold.waitForLaunch();
    if (pid) ProcessRegistry::shared().terminateAll();
    hold.release();
    const bool ended = eventually([&] {
      std::lock_guard lock(mutex);
      return events.has_value();
    });
    if (!ended && pid) ::kill(*pid, SIGKILL);  // the quit missed it: end it so the test can report
    starting.join();
    ASSERT_TRUE(pid) << "no tool was launched";
    EXPECT_TRUE(ended) << "the quit missed the starting tool";
    EXPECT_EQ(describeAll(*events), describeAll({BuildEvent::finished(SIGTERM)}));
    EXPECT_TRUE(eventually([] { return ProcessRegistry::shared().count() == 0; }));
  }

  auto later = Shell::stream(fakeXcode, helper({"pid", "wait-signal"}));
  auto first = later.next();
  ASSERT_TRUE(first);
  const pid_t pid = std::stoi(std::get<BuildEvent::Output>(first->value).line);
  EXPECT_TRUE(::kill(pid, 0) == 0 && ProcessRegistry::shared().count() == 1) << "a start after the quit is kept";
  later.cancel();
  EXPECT_TRUE(eventually([&] { return isGone(pid) && ProcessRegistry::shared().count() == 0; }));
}

TEST(Shell, ToolStartsWithDefaultSignalHandlingWhateverTheCallerBlocked) {
  sigset_t term, previousMask;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  struct sigaction ignore {}, previousAction {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGTERM, &ignore, &previousAction);
  ::pthread_sigmask(SIG_BLOCK, &term, &previousMask);
  auto stream = Shell::stream(fakeXcode, helper({"write", "up\n", "wait-signal"}));
  ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  ::sigaction(SIGTERM, &previousAction, nullptr);

  EXPECT_EQ(nextEvent(stream), "output(up)");
  ProcessRegistry::shared().terminateAll();
  EXPECT_EQ(describeAll(collect(stream)), describeAll({BuildEvent::finished(SIGTERM)}));
}

TEST(Shell, DescendantHoldingThePipeDoesNotKeepTheRunAlive) {
  auto result = Shell::capture(fakeXcode, helper({"spawn-grandchild-holding-pipe", "write", "done\n"}));
  ASSERT_TRUE(result.hasValue());
  EXPECT_EQ(result->exitCode, 0);
  const auto prefix = std::string("grandchild ");
  ASSERT_EQ(result->output.rfind(prefix, 0), 0u) << result->output;
  const pid_t grandchild = std::stoi(result->output.substr(prefix.size()));
  EXPECT_EQ(result->output, prefix + std::to_string(grandchild) + "\ndone\n");
  EXPECT_EQ(::kill(grandchild, 0), 0) << "the run ended while the descendant still held the pipe";
  ::kill(grandchild, SIGKILL);
}

TEST(Shell, ParallelRunsKeepTheirOwnOutput) {
  std::vector<std::thread> threads;
  std::vector<std::string> outputs(8);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 5; ++round) {
        auto result = Shell::capture(fakeXcode, helper({"write", "run " + std::to_string(i) + "\n"}));
        outputs[i] += result ? result->output : "launch failed\n";
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    std::string expected;
    for (int round = 0; round < 5; ++round) expected += "run " + std::to_string(i) + "\n";
    EXPECT_EQ(outputs[i], expected);
  }
}

}  // namespace
}  // namespace corvale
