#include "clients/Shell.h"

#include "clients/ChildProcess.h"
#include "clients/LineBuffer.h"
#include "clients/ProcessRegistry.h"
#include "support/Utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace corvale::Shell {

namespace {

std::string launchErrorText(int error) { return std::generic_category().message(error); }

// How long a stopped capture's tool has to end on SIGTERM before it is killed: a wedged tool must not hold its
// caller for ever.
constexpr auto killGrace = std::chrono::seconds(3);

// Links a waiting capture to its tool, so a stop request can terminate a tool that starts later, and kill it when
// it outlives the grace.
struct ProcessBox {
  std::mutex lock;
  std::condition_variable changed;
  std::shared_ptr<ChildProcess> process;
  bool cancelled = false;
  bool finished = false;  // the capture has its result: nothing is left to kill
  std::jthread killer;    // last, so it is joined while the rest still stands

  void killAfterGrace() {
    try {
      killer = std::jthread([this] {
        std::unique_lock held(lock);
        if (changed.wait_for(held, killGrace, [this] { return finished; })) return;
        if (process) process->kill();
      });
    } catch (const std::system_error&) {
      // No thread to be had: SIGTERM alone has to do.
    }
  }
  void finish() {
    {
      std::lock_guard held(lock);
      finished = true;
    }
    changed.notify_all();
  }
};

// What a terminal shows of a line: the carriage returns before its line feed only move the cursor.
void asShownOnTerminal(std::string& line) {
  while (!line.empty() && line.back() == '\r') line.pop_back();
}

// Starts the tool and records it, so a quit ends it even when the quit comes while the tool is being launched.
Result<std::shared_ptr<ChildProcess>, int> launch(const std::string& executable, const std::vector<std::string>& arguments,
                                                  const std::optional<std::string>& currentDirectory,
                                                  const ChildProcess::Options& options) {
  auto& registry = ProcessRegistry::shared();
  const auto ticket = registry.ticket();
  auto started = ChildProcess::spawn(executable, arguments, currentDirectory, options);
  if (started) registry.add(started.value(), ticket);
  return started;
}

enum class Started { no, onPipe, onTerminal };

Started startStream(const EventStream<BuildEvent>::Continuation& continuation, const std::string& executable,
                    const std::vector<std::string>& arguments, const std::optional<std::string>& currentDirectory,
                    const ChildProcess::Options& options) {
  auto started = launch(executable, arguments, currentDirectory, options);
  if (!started) {
    continuation.yield(BuildEvent::failedToStart(launchErrorText(started.error())));
    continuation.finish();
    return Started::no;
  }
  std::shared_ptr<ChildProcess> process = std::move(started.value());
  const bool onTerminal = process->onTerminal();
  // The consumer stopping (or the stream ending) terminates the tool; a reaped tool is never signalled.
  continuation.onTermination([weak = std::weak_ptr<ChildProcess>(process)] {
    if (auto process = weak.lock()) process->terminate();
  });

  auto read = [continuation, process, onTerminal] {
    LineBuffer buffer;
    std::vector<std::string> lines;
    bool listening = true;
    auto deliver = [&](std::string line) {
      if (onTerminal) asShownOnTerminal(line);
      listening = continuation.yield(BuildEvent::output(std::move(line)));
    };
    std::int32_t exitCode = process->readUntilExit([&](std::string_view chunk) {
      if (!listening) return;  // keep draining so the terminated tool can end
      buffer.append(chunk, lines);
      for (auto& line : lines) {
        deliver(std::move(line));
        if (!listening) break;
      }
      lines.clear();
    });
    if (auto last = buffer.flush(); last && listening) deliver(std::move(*last));
    ProcessRegistry::shared().remove(process.get());
    continuation.yield(BuildEvent::finished(exitCode));
    continuation.finish();
  };
  try {
    std::thread(read).detach();
  } catch (const std::system_error&) {
    read();  // no thread to be had: read here rather than lose the tool
  }
  return onTerminal ? Started::onTerminal : Started::onPipe;
}

}  // namespace

Result<CommandResult, LaunchError> capture(const std::string& executable, const std::vector<std::string>& arguments,
                                           const std::optional<std::string>& currentDirectory, std::stop_token token) {
  ProcessBox box;
  struct Finish {
    ProcessBox& box;
    ~Finish() { box.finish(); }
  } finish{box};
  // Runs at once when the stop was requested before; then the tool is terminated right after its start.
  std::stop_callback onStop(token, [&box] {
    std::shared_ptr<ChildProcess> process;
    {
      std::lock_guard lock(box.lock);
      box.cancelled = true;
      process = box.process;
      box.killAfterGrace();
    }
    if (process) process->terminate();
  });

  auto started = launch(executable, arguments, currentDirectory, {});
  if (!started) return Failure{LaunchError{launchErrorText(started.error())}};
  std::shared_ptr<ChildProcess> process = std::move(started.value());
  bool cancelled;
  {
    std::lock_guard lock(box.lock);
    box.process = process;
    cancelled = box.cancelled;
  }
  if (cancelled) process->terminate();

  std::string bytes;
  std::int32_t exitCode = process->readUntilExit([&bytes](std::string_view chunk) { bytes.append(chunk); });
  ProcessRegistry::shared().remove(process.get());
  return CommandResult{exitCode, Utf8::repaired(bytes)};
}

std::optional<std::string> output(const std::string& executable, const std::vector<std::string>& arguments,
                                  std::stop_token token) {
  auto result = capture(executable, arguments, std::nullopt, token);
  if (!result || result->exitCode != 0) return std::nullopt;
  std::string text = Utf8::trimmedWhitespace(result->output);
  if (text.empty()) return std::nullopt;
  return text;
}

void stream(EventStream<BuildEvent>::Continuation continuation, const std::string& executable,
            const std::vector<std::string>& arguments, const std::optional<std::string>& currentDirectory) {
  startStream(continuation, executable, arguments, currentDirectory, {});
}

EventStream<BuildEvent> stream(const std::string& executable, const std::vector<std::string>& arguments,
                               const std::optional<std::string>& currentDirectory) {
  return EventStream<BuildEvent>::make(
      [&](EventStream<BuildEvent>::Continuation continuation) { stream(continuation, executable, arguments, currentDirectory); });
}

ConsoleStream streamConsole(const std::string& executable, const std::vector<std::string>& arguments,
                            const Environment& environment) {
  Started started = Started::no;
  auto events = EventStream<BuildEvent>::make([&](EventStream<BuildEvent>::Continuation continuation) {
    started = startStream(continuation, executable, arguments, std::nullopt,
                          {.terminal = true, .environment = environment});
  });
  return ConsoleStream{std::move(events), started == Started::onPipe};
}

}  // namespace corvale::Shell
