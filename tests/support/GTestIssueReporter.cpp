#include "runtime/IssueReporting.h"

#include <gtest/gtest.h>

namespace {

// Every test program links this: a reported issue fails the running test at the place it names.
const bool installed = [] {
  corvale::setIssueReporter([](std::string_view message, corvale::SourceLocation location) {
    ADD_FAILURE_AT(location.file_name(), static_cast<int>(location.line())) << message;
  });
  return true;
}();

}  // namespace
