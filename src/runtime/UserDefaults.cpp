#include "runtime/UserDefaults.h"

#include "runtime/AtomicFile.h"
#include "runtime/OutsideJson.h"

#include <nlohmann/json.hpp>

namespace corvale {

std::optional<DefaultsValue> InMemoryUserDefaults::value(const std::string& key) const {
  std::lock_guard lock(m_mutex);
  auto it = m_values.find(key);
  if (it == m_values.end()) return std::nullopt;
  return it->second;
}

void InMemoryUserDefaults::set(const std::string& key, DefaultsValue value) {
  std::lock_guard lock(m_mutex);
  m_values[key] = std::move(value);
}

void InMemoryUserDefaults::remove(const std::string& key) {
  std::lock_guard lock(m_mutex);
  m_values.erase(key);
}

namespace {

using nlohmann::json;

std::optional<DefaultsValue> decodeValue(const json& value) {
  if (value.is_boolean()) return DefaultsValue(value.get<bool>());
  if (value.is_number()) return DefaultsValue(value.get<double>());
  if (value.is_string()) return DefaultsValue(value.get<std::string>());
  if (value.is_object() && value.contains("date") && value["date"].is_number()) {
    // A date the clock can't hold is undecodable like any other bad value (converting it would be undefined).
    // Date counts nanoseconds in 64 bits, about 292 years either side of 1970; this stays safely inside.
    constexpr double limit = 9.2e9;
    const double seconds = value["date"].get<double>();
    if (!(seconds > -limit && seconds < limit)) return std::nullopt;
    if (value["date"].is_number_integer() && value.contains("nanoseconds") && value["nanoseconds"].is_number_integer()) {
      const auto nanoseconds = value["nanoseconds"].get<std::int64_t>();
      if (nanoseconds <= -1'000'000'000 || nanoseconds >= 1'000'000'000) return std::nullopt;
      auto since = std::chrono::seconds(value["date"].get<std::int64_t>()) + std::chrono::nanoseconds(nanoseconds);
      return DefaultsValue(Date(std::chrono::duration_cast<Date::duration>(since)));
    }
    return DefaultsValue(Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds))));
  }
  return std::nullopt;
}

json encodeValue(const DefaultsValue& value) {
  // Whole seconds and the nanoseconds past them: a double of seconds would round the instant.
  if (auto* date = std::get_if<Date>(&value)) {
    auto since = date->time_since_epoch();
    auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    return json{{"date", seconds.count()},
                {"nanoseconds", std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count()}};
  }
  return std::visit([](const auto& v) -> json {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, Date>) return nullptr;
    else return json(v);
  }, value);
}

}  // namespace

JsonFileUserDefaults::JsonFileUserDefaults(std::filesystem::path path) : m_path(std::move(path)) {
  std::error_code error;
  if (!std::filesystem::exists(m_path, error)) return;
  auto contents = readFile(m_path);
  json document = contents ? parseOutsideJson(*contents) : json(json::value_t::discarded);
  if (!document.is_object()) {
    m_writable = false;
    return;
  }
  for (const auto& [key, stored] : document.items())
    if (auto decoded = decodeValue(stored)) m_values[key] = *decoded;
}

std::optional<DefaultsValue> JsonFileUserDefaults::value(const std::string& key) const {
  std::lock_guard lock(m_mutex);
  auto it = m_values.find(key);
  if (it == m_values.end()) return std::nullopt;
  return it->second;
}

void JsonFileUserDefaults::set(const std::string& key, DefaultsValue value) {
  std::lock_guard lock(m_mutex);
  m_values[key] = std::move(value);
  save();
}

void JsonFileUserDefaults::remove(const std::string& key) {
  std::lock_guard lock(m_mutex);
  m_values.erase(key);
  save();
}

void JsonFileUserDefaults::save() {
  if (!m_writable) {
    if (!setAsideUnreadableFile(m_path)) return;
    m_writable = true;
  }
  json document = json::object();
  for (const auto& [key, value] : m_values) document[key] = encodeValue(value);
  writeSettingsFile(m_path, document.dump(2) + "\n");
}

}  // namespace corvale
