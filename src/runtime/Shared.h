#pragma once

#include "runtime/Connection.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace corvale {

// One value per key in a registry, readable and writable from several features and threads, each write under
// its own lock; persisted by its storage (a JSON file, a user-defaults key, or memory) and observed.
template <class T>
class Shared {
 public:
  struct Box {
    mutable std::mutex mutex;
    T value;
    std::function<void(const T&)> persist;  // called under the lock, so writes reach storage in order
    std::mutex observersMutex;
    std::map<std::uint64_t, std::function<void(const T&)>> observers;
    std::uint64_t observerSerial = 0;
    explicit Box(T initial) : value(std::move(initial)) {}
  };

  explicit Shared(std::shared_ptr<Box> box) : m_box(std::move(box)) {}
  // A value no registry knows, for previews and tests of records that hold one.
  static Shared detached(T value) { return Shared(std::make_shared<Box>(std::move(value))); }

  T get() const {
    std::lock_guard lock(m_box->mutex);
    return m_box->value;
  }

  // Changes the value under its lock; persists and notifies observers when it changed.
  template <class F>
  decltype(auto) withLock(F&& change) {
    std::unique_lock lock(m_box->mutex);
    T before = m_box->value;
    if constexpr (std::is_void_v<decltype(change(m_box->value))>) {
      change(m_box->value);
      finishWrite(lock, before);
    } else {
      auto result = change(m_box->value);
      finishWrite(lock, before);
      return result;
    }
  }
  void set(T value) {
    withLock([&](T& current) { current = std::move(value); });
  }

  Connection observe(std::function<void(const T&)> onChange) const {
    std::lock_guard lock(m_box->observersMutex);
    std::uint64_t id = ++m_box->observerSerial;
    m_box->observers.emplace(id, std::move(onChange));
    std::weak_ptr<Box> weak = m_box;
    return Connection([weak, id] {
      if (auto box = weak.lock()) {
        std::lock_guard lock(box->observersMutex);
        box->observers.erase(id);
      }
    });
  }

  bool sameStorage(const Shared& other) const { return m_box == other.m_box; }
  // Equal when both name one storage or hold equal values, so states holding shared values compare by content.
  bool operator==(const Shared& other) const { return m_box == other.m_box || get() == other.get(); }

 private:
  void finishWrite(std::unique_lock<std::mutex>& lock, const T& before) {
    if (m_box->value == before) return;
    if (m_box->persist) m_box->persist(m_box->value);
    T after = m_box->value;
    lock.unlock();
    std::vector<std::function<void(const T&)>> observers;
    {
      std::lock_guard observersLock(m_box->observersMutex);
      for (auto& [id, observer] : m_box->observers) observers.push_back(observer);
    }
    for (auto& observer : observers) observer(after);
  }

  std::shared_ptr<Box> m_box;
};

template <class T>
void to_json(nlohmann::json& json, const Shared<T>& shared) {
  json = shared.get();
}

class UserDefaults;

// Hands out the one shared value per key. Each test makes its own registry and temp folder.
class SharedRegistry {
 public:
  explicit SharedRegistry(std::shared_ptr<UserDefaults> defaults = nullptr) : m_defaults(std::move(defaults)) {}

  // Bound to a JSON file, written atomically on every change. A missing file gives `fallback`. A file that exists
  // but cannot be read or decoded gives `fallback` and is left untouched until the first change, which sets it
  // aside as "<name>.unreadable" before writing; if it cannot be set aside, nothing is written.
  template <class T>
  Shared<T> fileStorage(const std::string& path, T fallback);

  // Bound to a user-defaults key (bool, double, text or date); an optional one is absent while the key is.
  template <class T>
  Shared<T> appStorage(const std::string& key, T fallback);

  template <class T>
  Shared<T> inMemory(const std::string& key, T fallback) {
    return box<T>("memory:" + key, [&] { return std::make_shared<typename Shared<T>::Box>(std::move(fallback)); });
  }

 private:
  template <class T, class Make>
  Shared<T> box(const std::string& key, Make make) {
    std::lock_guard lock(m_mutex);
    auto it = m_boxes.find(key);
    if (it != m_boxes.end()) {
      if (it->second.type != std::type_index(typeid(T))) throw std::logic_error("shared key '" + key + "' holds another type");
      return Shared<T>(std::static_pointer_cast<typename Shared<T>::Box>(it->second.box));
    }
    std::shared_ptr<typename Shared<T>::Box> created = make();
    m_boxes.emplace(key, Entry{std::type_index(typeid(T)), created});
    return Shared<T>(created);
  }

  struct Entry {
    std::type_index type;
    std::shared_ptr<void> box;
  };
  std::mutex m_mutex;
  std::map<std::string, Entry> m_boxes;
  std::shared_ptr<UserDefaults> m_defaults;

  // Non-template halves, in Shared.cpp.
  struct FileLoad {
    std::optional<nlohmann::json> document;  // nothing: missing file
    bool unreadable = false;
  };
  static FileLoad loadFile(const std::string& path);
  static bool writeFile(const std::string& path, const nlohmann::json& document, bool& setAsideFirst);
};

template <class T>
Shared<T> SharedRegistry::fileStorage(const std::string& path, T fallback) {
  return box<T>("file:" + path, [&] {
    auto load = loadFile(path);
    bool setAsideFirst = load.unreadable;
    T initial = fallback;
    if (load.document) {
      try {
        initial = load.document->template get<T>();
      } catch (const nlohmann::json::exception&) {
        setAsideFirst = true;
      }
    }
    auto box = std::make_shared<typename Shared<T>::Box>(std::move(initial));
    auto pendingSetAside = std::make_shared<bool>(setAsideFirst);
    box->persist = [path, pendingSetAside](const T& value) { writeFile(path, nlohmann::json(value), *pendingSetAside); };
    return box;
  });
}

}  // namespace corvale

#include "runtime/UserDefaults.h"

namespace corvale {

template <class T>
struct DefaultsSlot {  // a key that always holds a value
  using Value = T;
  static T from(std::optional<T> stored, T fallback) { return stored ? std::move(*stored) : std::move(fallback); }
  static void write(UserDefaults& defaults, const std::string& key, const T& value) { defaults.set(key, value); }
};
template <class T>
struct DefaultsSlot<std::optional<T>> {  // absent is the key's absence
  using Value = T;
  static std::optional<T> from(std::optional<T> stored, std::optional<T>) { return stored; }
  static void write(UserDefaults& defaults, const std::string& key, const std::optional<T>& value) {
    if (value) defaults.set(key, *value);
    else defaults.remove(key);
  }
};

template <class T>
Shared<T> SharedRegistry::appStorage(const std::string& key, T fallback) {
  using Slot = DefaultsSlot<T>;
  static_assert(std::is_constructible_v<DefaultsValue, typename Slot::Value>, "user defaults hold bool, double, text or date");
  return box<T>("defaults:" + key, [&] {
    std::optional<typename Slot::Value> stored;
    if (m_defaults)
      if (auto value = m_defaults->value(key))
        if (auto* typed = std::get_if<typename Slot::Value>(&*value)) stored = *typed;
    auto box = std::make_shared<typename Shared<T>::Box>(Slot::from(std::move(stored), std::move(fallback)));
    std::weak_ptr<UserDefaults> defaults = m_defaults;
    box->persist = [defaults, key](const T& value) {
      if (auto target = defaults.lock()) Slot::write(*target, key, value);
    };
    return box;
  });
}

}  // namespace corvale
