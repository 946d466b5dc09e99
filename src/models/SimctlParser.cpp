/*
 * Turns simctl's JSON listings into Simulator values and a count of iOS runtimes. Both readers
 * first pass the text through parseOutsideJsonDocument and then walk the document strictly.
 * parseDevices gives up on the whole listing at the first malformed entry, while
 * availableRuntimeCount returns 0 instead. Each kept simulator takes its runtime label from
 * runtimeDisplayName and its state from state, and the result is ordered by simulatorOrder. The
 * helpers in the anonymous namespace read string members and the availability flag in the same way
 * for devices and for runtimes.
 */
#include "models/SimctlParser.h"

#include "runtime/OutsideJson.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

namespace corvale::SimctlParser {

namespace {

using nlohmann::json;

// Returns null when the key is absent or holds a non-string. Otherwise the pointer points into
// `object` and is valid only while that JSON value lives.
const std::string* stringMember(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// A missing or null flag counts as available; any other non-Boolean makes the entry undecodable.
std::optional<bool> availability(const json& object) {
  auto it = object.find("isAvailable");
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

// Splits at every separator and drops empty pieces, so "a..b." gives {"a", "b"}. The pieces are
// views into `text` and must not outlive it.
std::vector<std::string_view> splitDroppingEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    // When no separator remains, find returns npos and min clamps it to the end. The last piece is
    // then taken, and start becomes size + 1, which ends the loop.
    auto end = std::min(text.find(separator, start), text.size());
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

}  // namespace

Simulator::State state(std::string_view word) {
  if (word == "Booted") return Simulator::State::booted;
  // "Creating" also counts as booting.
  if (word == "Booting" || word == "Creating") return Simulator::State::booting;
  if (word == "Shutting Down") return Simulator::State::shuttingDown;
  if (word == "Shutdown") return Simulator::State::shutdown;
  return Simulator::State::unknown;
}

std::optional<std::vector<Simulator>> parseDevices(std::string_view text) {
  auto document = parseOutsideJsonDocument(text);
  // Text without a readable document, or with a top-level value that is not an object, yields
  // nothing rather than an empty list.
  if (!document || !document->is_object()) return std::nullopt;
  auto devices = document->find("devices");
  if (devices == document->end() || !devices->is_object()) return std::nullopt;

  std::vector<Simulator> simulators;
  for (const auto& [runtime, entries] : devices->items()) {
    if (!entries.is_array()) return std::nullopt;
    // Every entry is decoded, even under a runtime that is skipped: one bad entry spoils the document.
    bool iOS = runtime.find(".iOS-") != std::string::npos;
    std::string runtimeName = iOS ? runtimeDisplayName(runtime) : std::string();
    for (const json& entry : entries) {
      if (!entry.is_object()) return std::nullopt;
      const std::string* udid = stringMember(entry, "udid");
      const std::string* name = stringMember(entry, "name");
      const std::string* word = stringMember(entry, "state");
      std::optional<bool> available = availability(entry);
      // A missing udid, name or state, or a non-Boolean availability flag, rejects the whole
      // listing.
      if (!udid || !name || !word || !available) return std::nullopt;
      if (!iOS || !*available) continue;
      // isAvailable is always true here, because unavailable entries were skipped just above.
      simulators.push_back(Simulator{*udid, *name, runtimeName, state(*word), true});
    }
  }
  // stable_sort keeps simctl's order among entries the comparator ties: the same booted-ness, the
  // same runtime name and the same name.
  std::stable_sort(simulators.begin(), simulators.end(), simulatorOrder);
  return simulators;
}

std::string runtimeDisplayName(std::string_view identifier) {
  // Only the last dot-separated piece matters: "com.apple.CoreSimulator.SimRuntime.iOS-18-2" gives
  // "iOS-18-2", which splits into "iOS", "18" and "2". An empty identifier, or one made only of
  // dots, is returned unchanged.
  auto pieces = splitDroppingEmpty(identifier, '.');
  if (pieces.empty()) return std::string(identifier);
  std::string_view last = pieces.back();
  auto parts = splitDroppingEmpty(last, '-');
  if (!parts.empty() && parts.front() == "iOS") {
    std::string version;
    for (std::size_t i = 1; i < parts.size(); ++i) {
      if (i > 1) version += '.';
      version += parts[i];
    }
    // A piece such as "iOS-" has no version parts, so it yields the bare "iOS".
    return version.empty() ? std::string("iOS") : "iOS " + version;
  }
  std::string name(last);
  // For a non-iOS piece such as "watchOS-11-0", each dash becomes a blank, giving "watchOS 11 0".
  std::replace(name.begin(), name.end(), '-', ' ');
  return name;
}

bool simulatorOrder(const Simulator& a, const Simulator& b) {
  bool aBooted = a.state == Simulator::State::booted, bBooted = b.state == Simulator::State::booted;
  // A booted simulator sorts before every non-booted one, whatever its runtime.
  if (aBooted != bBooted) return aBooted;
  // std::string compares bytes as unsigned char, which for UTF-8 is code-point order.
  if (a.runtimeName != b.runtimeName) return a.runtimeName > b.runtimeName;
  // Because the comparison is by code point, "iOS 9.0" sorts ahead of "iOS 18.2": '9' is greater
  // than '1'.
  return a.name < b.name;
}

int availableRuntimeCount(std::string_view text) {
  auto document = parseOutsideJsonDocument(text);
  if (!document || !document->is_object()) return 0;
  auto runtimes = document->find("runtimes");
  if (runtimes == document->end() || !runtimes->is_array()) return 0;
  int count = 0;
  for (const json& runtime : *runtimes) {
    // Any malformed entry makes the count 0, the same as an unreadable document, so 0 does not
    // tell "none" apart from "unreadable".
    if (!runtime.is_object()) return 0;
    const std::string* identifier = stringMember(runtime, "identifier");
    std::optional<bool> available = availability(runtime);
    if (!identifier || !available) return 0;
    // Unavailable runtimes and runtimes that are not iOS are decoded but not counted.
    if (*available && identifier->find(".iOS-") != std::string::npos) ++count;
  }
  return count;
}

}  // namespace corvale::SimctlParser
