#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fakexcode {

struct PlistEntry;

// A property-list value, enough for the XML files the stand-in writes (Info.plist, entitlements, archive
// Info.plist) and the XML files of sample projects that PlistBuddy reads.
struct PlistValue {
  enum class Kind { String, Integer, Real, Boolean, Date, Data, Array, Dictionary };

  Kind kind = Kind::String;
  std::string text;  // String, Integer, Real, Date, Data (base64 as written)
  bool boolean = false;
  std::vector<PlistValue> items;
  std::vector<PlistEntry> entries;  // in file order

  static PlistValue string(std::string text);
  static PlistValue dictionary();
  static PlistValue array();

  const PlistValue* find(std::string_view key) const;
  void set(std::string key, PlistValue value);  // replaces the entry or appends one
};

// A named struct rather than std::pair: clang can't instantiate a pair of a type that is still incomplete.
struct PlistEntry {
  std::string key;
  PlistValue value;
};

// Reads an XML property list; nothing (and `error` set) when the text is not one.
std::optional<PlistValue> parseXmlPlist(std::string_view text, std::string& error);

std::string xmlPlist(const PlistValue& value);

// Strings, numbers, booleans, arrays and objects of JSON as a property list.
PlistValue plistFromJson(const nlohmann::json& json);

}  // namespace fakexcode
