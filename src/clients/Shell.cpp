#include "clients/Shell.h"

#include "clients/ChildProcess.h"
#include "clients/LineBuffer.h"
#include "clients/ProcessRegistry.h"
#include "support/Utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <mutex>
#include <system_error>
#include <thread>

namespace corvale::Shell {

namespace {

std::string launchErrorText(int error) { return std::generic_category().message(error); }

// Links a waiting capture to its tool, so a stop request can terminate a tool that starts later.
struct ProcessBox {
  std::mutex lock;
  std::shared_ptr<ChildProcess> process;
  bool cancelled = false;
};


}  // namespace

Result<CommandResult, LaunchError> capture(const std::string& executable, const std::vector<std::string>& arguments,
                                           const std::optional<std::string>& currentDirectory, std::stop_token token) {
  ProcessBox box;
  // Runs at once when the stop was requested before; then the tool is terminated right after its start.
  std::stop_callback onStop(token, [&box] {
    std::shared_ptr<ChildProcess> process;
    {
      std::lock_guard lock(box.lock);
      box.cancelled = true;
      process = box.process;
    }
    if (process) process->terminate();
  });

  auto started = ChildProcess::spawn(executable, arguments, currentDirectory);
  if (!started) return Failure{LaunchError{launchErrorText(started.error())}};
  std::shared_ptr<ChildProcess> process = std::move(started.value());
  ProcessRegistry::shared().add(process);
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
  auto started = ChildProcess::spawn(executable, arguments, currentDirectory);
  if (!started) {
    continuation.yield(BuildEvent::failedToStart(launchErrorText(started.error())));
    continuation.finish();
    return;
  }
  std::shared_ptr<ChildProcess> process = std::move(started.value());
  ProcessRegistry::shared().add(process);
  // The consumer stopping (or the stream ending) terminates the tool; a reaped tool is never signalled.
  continuation.onTermination([weak = std::weak_ptr<ChildProcess>(process)] {
    if (auto process = weak.lock()) process->terminate();
  });

  auto read = [continuation, process] {
    LineBuffer buffer;
    std::vector<std::string> lines;
    bool listening = true;
    std::int32_t exitCode = process->readUntilExit([&](std::string_view chunk) {
      if (!listening) return;  // keep draining so the terminated tool can end
      buffer.append(chunk, lines);
      for (auto& line : lines) {
        if (!continuation.yield(BuildEvent::output(std::move(line)))) {
          listening = false;
          break;
        }
      }
      lines.clear();
    });
    if (auto last = buffer.flush(); last && listening) continuation.yield(BuildEvent::output(std::move(*last)));
    ProcessRegistry::shared().remove(process.get());
    continuation.yield(BuildEvent::finished(exitCode));
    continuation.finish();
  };
  try {
    std::thread(read).detach();
  } catch (const std::system_error&) {
    read();  // no thread to be had: read here rather than lose the tool
  }
}

EventStream<BuildEvent> stream(const std::string& executable, const std::vector<std::string>& arguments,
                               const std::optional<std::string>& currentDirectory) {
  return EventStream<BuildEvent>::make(
      [&](EventStream<BuildEvent>::Continuation continuation) { stream(continuation, executable, arguments, currentDirectory); });
}

}  // namespace corvale::Shell
