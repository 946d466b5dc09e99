#pragma once

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace corvale {

// How an element names itself; specialise for elements whose id is not a field called `id`.
template <class T>
struct IdentityOf {
  static auto get(const T& element) { return element.id; }
};

// Elements in insertion order, unique by id.
template <class T>
class IdentifiedVector {
 public:
  using ID = std::decay_t<decltype(IdentityOf<T>::get(std::declval<const T&>()))>;

  IdentifiedVector() = default;
  // Later duplicates of an id are dropped.
  IdentifiedVector(std::initializer_list<T> elements) {
    for (const auto& element : elements) append(element);
  }

  static ID idOf(const T& element) { return IdentityOf<T>::get(element); }

  T* find(const ID& id) {
    auto index = indexOf(id);
    return index ? &m_elements[*index] : nullptr;
  }
  const T* find(const ID& id) const { return const_cast<IdentifiedVector*>(this)->find(id); }
  bool contains(const ID& id) const { return m_index.count(id) > 0; }
  std::optional<std::size_t> indexOf(const ID& id) const {
    auto it = m_index.find(id);
    return it == m_index.end() ? std::nullopt : std::optional(it->second);
  }

  // False (and nothing changes) when an element with that id is already there.
  bool append(T element) {
    auto [it, inserted] = m_index.emplace(idOf(element), m_elements.size());
    if (!inserted) return false;
    m_elements.push_back(std::move(element));
    return true;
  }
  // Replaces the element with the same id in place, or appends.
  void upsert(T element) {
    if (T* existing = find(idOf(element))) *existing = std::move(element);
    else append(std::move(element));
  }
  bool remove(const ID& id) {
    auto index = indexOf(id);
    if (!index) return false;
    m_elements.erase(m_elements.begin() + static_cast<std::ptrdiff_t>(*index));
    reindex();
    return true;
  }
  template <class Predicate>
  std::size_t removeIf(Predicate predicate) {
    std::size_t removed = std::erase_if(m_elements, predicate);
    if (removed) reindex();
    return removed;
  }

  std::vector<ID> ids() const {
    std::vector<ID> result;
    result.reserve(m_elements.size());
    for (const auto& element : m_elements) result.push_back(idOf(element));
    return result;
  }

  std::size_t size() const { return m_elements.size(); }
  bool empty() const { return m_elements.empty(); }
  // Element access by position; an element's id must not be changed through it.
  T& operator[](std::size_t index) { return m_elements[index]; }
  const T& operator[](std::size_t index) const { return m_elements[index]; }
  auto begin() { return m_elements.begin(); }  // ids must stay as they are
  auto end() { return m_elements.end(); }
  auto begin() const { return m_elements.begin(); }
  auto end() const { return m_elements.end(); }
  const std::vector<T>& elements() const { return m_elements; }

  // The index is derived from the elements; equality looks at the elements alone.
  bool operator==(const IdentifiedVector& other) const { return m_elements == other.m_elements; }

 private:
  void reindex() {
    m_index.clear();
    for (std::size_t i = 0; i < m_elements.size(); ++i) m_index.emplace(idOf(m_elements[i]), i);
  }

  std::vector<T> m_elements;
  std::unordered_map<ID, std::size_t> m_index;
};

template <class T>
void to_json(nlohmann::json& json, const IdentifiedVector<T>& vector) {
  json = nlohmann::json::array();
  for (const auto& element : vector) json.push_back(element);
}

// A duplicate id is a decoding error: the file is not ours to repair.
template <class T>
void from_json(const nlohmann::json& json, IdentifiedVector<T>& vector) {
  if (!json.is_array()) throw nlohmann::json::type_error::create(302, "expected an array", &json);
  IdentifiedVector<T> decoded;
  for (const auto& element : json)
    if (!decoded.append(element.template get<T>()))
      throw nlohmann::json::other_error::create(501, "duplicate id in list", &json);
  vector = std::move(decoded);
}

}  // namespace corvale
