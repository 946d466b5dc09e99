#pragma once

#include "runtime/Clock.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace corvale {

using DefaultsValue = std::variant<bool, double, std::string, Date>;

// Typed user settings under "corvale." keys. A key that was never written is absent, which differs from false.
class UserDefaults {
 public:
  virtual ~UserDefaults() = default;
  virtual std::optional<DefaultsValue> value(const std::string& key) const = 0;
  virtual void set(const std::string& key, DefaultsValue value) = 0;
  virtual void remove(const std::string& key) = 0;

  // Absent when the key is missing or holds another type.
  std::optional<bool> boolValue(const std::string& key) const { return typed<bool>(key); }
  std::optional<double> number(const std::string& key) const { return typed<double>(key); }
  std::optional<std::string> string(const std::string& key) const { return typed<std::string>(key); }
  std::optional<Date> date(const std::string& key) const { return typed<Date>(key); }

 private:
  template <class T>
  std::optional<T> typed(const std::string& key) const {
    auto stored = value(key);
    if (!stored) return std::nullopt;
    if (auto* typedValue = std::get_if<T>(&*stored)) return *typedValue;
    return std::nullopt;
  }
};

class InMemoryUserDefaults final : public UserDefaults {
 public:
  std::optional<DefaultsValue> value(const std::string& key) const override;
  void set(const std::string& key, DefaultsValue value) override;
  void remove(const std::string& key) override;

 private:
  mutable std::mutex m_mutex;
  std::map<std::string, DefaultsValue> m_values;
};

// A JSON file of typed values (dates as {"date": whole seconds since 1970, "nanoseconds": the rest}, read back
// as the same instant; a date written as fractional seconds alone still reads). A file that exists but cannot be read
// is never overwritten: the first change sets it aside (setAsideUnreadableFile) before writing.
class JsonFileUserDefaults final : public UserDefaults {
 public:
  explicit JsonFileUserDefaults(std::filesystem::path path);
  std::optional<DefaultsValue> value(const std::string& key) const override;
  void set(const std::string& key, DefaultsValue value) override;
  void remove(const std::string& key) override;

 private:
  void save();
  std::filesystem::path m_path;
  bool m_writable = true;
  mutable std::mutex m_mutex;
  std::map<std::string, DefaultsValue> m_values;
};

}  // namespace corvale
