#include "runtime/IssueReporting.h"

#include <cstdio>
#include <mutex>

namespace corvale {

namespace {
std::mutex& reporterMutex() {
  static std::mutex mutex;
  return mutex;
}
IssueReporter& currentReporter() {
  static IssueReporter reporter;
  return reporter;
}
}  // namespace

void reportIssue(std::string_view message, SourceLocation location) {
  IssueReporter reporter;
  {
    std::lock_guard lock(reporterMutex());
    reporter = currentReporter();
  }
  if (reporter) {
    reporter(message, location);
    return;
  }
  std::fprintf(stderr, "%s:%u: issue: %.*s\n", location.file_name(), location.line(), static_cast<int>(message.size()),
               message.data());
}

IssueReporter setIssueReporter(IssueReporter reporter) {
  std::lock_guard lock(reporterMutex());
  return std::exchange(currentReporter(), std::move(reporter));
}

}  // namespace corvale
