/*
 * Gives Simulator its runtime-version reading and its JSON form. runtimeMajorVersion takes the
 * last blank-separated word of runtimeName and then the part before its first dot. It accepts that
 * part only as an optionally signed run of decimal digits. to_json writes the five fields under
 * their member names, with the state spelled by caseName.
 */
#include "models/Simulator.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

namespace corvale {

namespace {

// The last non-empty piece of `text` split on `separator`.
std::string_view lastPiece(std::string_view text, char separator) {
  // Trailing separators are skipped first, so "iOS 18.2 " still gives "18.2". An empty text, or
  // one made only of separators, gives an empty view.
  auto end = text.find_last_not_of(separator);
  if (end == std::string_view::npos) return {};
  auto start = text.rfind(separator, end);
  start = start == std::string_view::npos ? 0 : start + 1;
  return text.substr(start, end + 1 - start);
}

// Leading separators are skipped: "18.2" gives "18", ".5" gives "5", and "18" is returned whole.
std::string_view firstPiece(std::string_view text, char separator) {
  auto start = text.find_first_not_of(separator);
  if (start == std::string_view::npos) return {};
  auto end = text.find(separator, start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

}  // namespace

std::optional<int> Simulator::runtimeMajorVersion() const {
  // For example, "iOS 18.2" gives "18.2" and then "18". A bare "iOS" stays "iOS" and then fails
  // the digit check below.
  std::string_view major = firstPiece(lastPiece(runtimeName, ' '), '.');
  bool negative = false;
  if (!major.empty() && (major.front() == '+' || major.front() == '-')) {
    negative = major.front() == '-';
    major.remove_prefix(1);
  }
  if (major.empty()) return std::nullopt;
  // One sign at most, then digits only.
  if (!std::all_of(major.begin(), major.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int value = 0;
  // from_chars can still fail on all-digit text that overflows int, such as "99999999999", and
  // that gives nothing.
  auto [end, error] = std::from_chars(major.data(), major.data() + major.size(), value);
  if (error != std::errc() || end != major.data() + major.size()) return std::nullopt;
  return negative ? -value : value;
}

std::string_view caseName(Simulator::State state) {
  switch (state) {
    case Simulator::State::booted: return "booted";
    case Simulator::State::booting: return "booting";
    case Simulator::State::shuttingDown: return "shuttingDown";
    case Simulator::State::shutdown: return "shutdown";
    case Simulator::State::unknown: return "unknown";
  }
  // Reached only by a value outside the five enumerators, because the switch has no default case.
  return "";
}

void to_json(nlohmann::json& json, const Simulator& simulator) {
  json = {{"id", simulator.id},
          {"name", simulator.name},
          {"runtimeName", simulator.runtimeName},
          {"state", std::string(caseName(simulator.state))},
          {"isAvailable", simulator.isAvailable}};
}

}  // namespace corvale
