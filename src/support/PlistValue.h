#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace corvale {

// One node of a property list, whatever format it was read from (XML, binary or the old text format).
struct PlistValue {
  using Array = std::vector<PlistValue>;
  using Dictionary = std::map<std::string, PlistValue, std::less<>>;
  struct Data {
    std::vector<std::uint8_t> bytes;
    bool operator==(const Data&) const = default;
  };
  struct Date {
    double secondsSince2001 = 0;  // the property-list epoch: 2001-01-01 00:00:00 UTC
    bool operator==(const Date&) const = default;
  };

  std::variant<std::string, std::int64_t, double, bool, Data, Date, Array, Dictionary> value;

  PlistValue() = default;
  PlistValue(std::string text) : value(std::move(text)) {}
  PlistValue(const char* text) : value(std::string(text)) {}
  PlistValue(std::int64_t number) : value(number) {}
  PlistValue(double number) : value(number) {}
  PlistValue(bool flag) : value(flag) {}
  PlistValue(Data data) : value(std::move(data)) {}
  PlistValue(Date date) : value(date) {}
  PlistValue(Array array) : value(std::move(array)) {}
  PlistValue(Dictionary dictionary) : value(std::move(dictionary)) {}

  const std::string* string() const { return std::get_if<std::string>(&value); }
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value); }
  const double* real() const { return std::get_if<double>(&value); }
  const bool* boolean() const { return std::get_if<bool>(&value); }
  const Array* array() const { return std::get_if<Array>(&value); }
  const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value); }

  // The value under `key` when this is a dictionary that holds it.
  const PlistValue* find(std::string_view key) const {
    const Dictionary* dict = dictionary();
    if (!dict) return nullptr;
    auto it = dict->find(key);
    return it == dict->end() ? nullptr : &it->second;
  }

  bool operator==(const PlistValue&) const = default;
};

}  // namespace corvale
