#include "clients/XcodeClient.h"

#include "support/Utf8.h"

#include "models/SimctlParser.h"
#include "runtime/IssueReporting.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace corvale {

namespace {

constexpr const char* noXcodebuild = "xcrun could not run xcodebuild at all.";


std::vector<std::string> nonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string trimmedBlanks(const std::string& text) {
  auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// Some installations print framework warnings ("objc[...]: Class ... is implemented in both ...") before the
// version: the line naming Xcode wins, the first line only when none does.
const std::string& versionLine(const std::vector<std::string>& lines) {
  for (const auto& line : lines)
    if (trimmedBlanks(line).starts_with("Xcode ")) return line;
  return lines.front();
}

}  // namespace

Toolchain toolchainFrom(std::optional<std::string> developerDirectory,
                        const Result<Shell::CommandResult, Shell::LaunchError>& version,
                        const Result<Shell::CommandResult, Shell::LaunchError>& runtimes) {
  Toolchain toolchain;
  toolchain.developerDirectory = std::move(developerDirectory);

  if (!version) {
    toolchain.diagnostic = noXcodebuild;
  } else {
    const std::string output = Utf8::trimmedWhitespace(version->output);
    const auto lines = nonEmptyLines(output);
    if (version->exitCode == 0) {
      if (lines.empty()) toolchain.diagnostic = noXcodebuild;
      else toolchain.xcodeVersion = trimmedBlanks(versionLine(lines));
    } else if (output.empty()) {
      toolchain.diagnostic = noXcodebuild;
    } else {
      std::string diagnostic;
      for (std::size_t i = 0; i < lines.size() && i < 3; ++i) diagnostic += (i ? " " : "") + lines[i];
      toolchain.diagnostic = diagnostic;
    }
  }

  if (runtimes && runtimes->exitCode == 0) toolchain.simulatorRuntimeCount = SimctlParser::availableRuntimeCount(runtimes->output);
  return toolchain;
}

std::string absoluteFilePath(const Project& project, const std::string& filePath) {
  if (filePath.starts_with('/')) return filePath;
  std::string bundle = project.path;
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  auto slash = bundle.rfind('/');
  std::string folder = slash == std::string::npos || slash == 0 ? "/" : bundle.substr(0, slash);
  return folder == "/" ? "/" + filePath : folder + "/" + filePath;
}

XcodeClient XcodeClient::test() {
  auto fail = [](const char* name) {
    return [name](auto&&...) {
      reportIssue(std::string("Unimplemented: XcodeClient.") + name);
      return XcodeError::commandFailed(std::string("Unimplemented: XcodeClient.") + name);
    };
  };
  auto failedStream = [](const char* name) {
    return [name](auto&&...) {
      reportIssue(std::string("Unimplemented: XcodeClient.") + name);
      return EventStream<BuildEvent>::make([name](EventStream<BuildEvent>::Continuation continuation) {
        continuation.yield(BuildEvent::failedToStart(std::string("Unimplemented: XcodeClient.") + name));
        continuation.finish();
      });
    };
  };
  XcodeClient client;
  client.toolchain = [](std::stop_token) {
    reportIssue("Unimplemented: XcodeClient.toolchain");
    return Toolchain{};
  };
  client.listing = [f = fail("listing")](const Project& p, std::stop_token t) -> Result<ProjectListing, XcodeError> {
    return Failure{f(p, t)};
  };
  client.build = failedStream("build");
  client.resolveProduct = [f = fail("resolveProduct")](const Project& p, std::stop_token t) -> Result<AppProduct, XcodeError> {
    return Failure{f(p, t)};
  };
  client.openInXcode = [f = fail("openInXcode")](const Project& p, std::stop_token t) -> Result<Done, XcodeError> {
    return Failure{f(p, t)};
  };
  client.openFile = [f = fail("openFile")](const Project& p, const std::string& file, std::optional<std::int64_t> line,
                                           std::stop_token t) -> Result<Done, XcodeError> { return Failure{f(p, file, line, t)}; };
  client.readVersions = [f = fail("readVersions")](const Project& p, std::stop_token t) -> Result<Versions, XcodeError> {
    return Failure{f(p, t)};
  };
  client.setVersions = [f = fail("setVersions")](const Project& p, const std::string& m, const std::string& b,
                                                 std::stop_token t) -> Result<Done, XcodeError> { return Failure{f(p, m, b, t)}; };
  client.archive = failedStream("archive");
  client.openArchive = [f = fail("openArchive")](const std::string& path, std::stop_token t) -> Result<Done, XcodeError> {
    return Failure{f(path, t)};
  };
  client.launchMacApp = [f = fail("launchMacApp")](const std::string& path, std::stop_token t) -> Result<Done, XcodeError> {
    return Failure{f(path, t)};
  };
  return client;
}

}  // namespace corvale
