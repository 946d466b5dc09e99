#pragma once

#include <string>

namespace corvale {

// Why an Xcode client operation failed. launchFailed carries the process runner's reason unchanged (the tool
// could not be started); the other kinds are the client's own.
struct XcodeError {
  enum class Kind { launchFailed, commandFailed, noBuildSettings, noSchemeSelected, noSchemeToResolve, openFailed };
  Kind kind = Kind::commandFailed;
  std::string payload;  // launchFailed: the system's reason; commandFailed, openFailed: the tool's whole output

  static XcodeError launchFailed(std::string reason) { return {Kind::launchFailed, std::move(reason)}; }
  static XcodeError commandFailed(std::string output) { return {Kind::commandFailed, std::move(output)}; }
  static XcodeError noBuildSettings() { return {Kind::noBuildSettings, {}}; }
  static XcodeError noSchemeSelected() { return {Kind::noSchemeSelected, {}}; }
  // xcodebuild resolves a workspace's packages only for one of its schemes.
  static XcodeError noSchemeToResolve() { return {Kind::noSchemeToResolve, {}}; }
  // open refused to open a built Mac app (damaged, too new for this macOS, signature refused, gone).
  static XcodeError openFailed(std::string output) { return {Kind::openFailed, std::move(output)}; }

  // The user-facing text. commandFailed and openFailed keep only the last 8 non-empty lines of the output.
  std::string description() const;

  bool operator==(const XcodeError&) const = default;
};

}  // namespace corvale
