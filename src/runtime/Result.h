#pragma once

#include <utility>
#include <variant>

namespace corvale {

// A value or an error, for operations that can fail (the standard's expected arrives with C++23).
template <class T, class E>
class Result {
 public:
  Result(T value) : m_storage(std::in_place_index<0>, std::move(value)) {}
  static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

  bool hasValue() const { return m_storage.index() == 0; }
  explicit operator bool() const { return hasValue(); }
  T& value() & { return std::get<0>(m_storage); }
  const T& value() const& { return std::get<0>(m_storage); }
  T&& value() && { return std::get<0>(std::move(m_storage)); }
  const E& error() const { return std::get<1>(m_storage); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  bool operator==(const Result&) const = default;

 private:
  template <std::size_t I, class V>
  Result(std::in_place_index_t<I> index, V&& v) : m_storage(index, std::forward<V>(v)) {}
  std::variant<T, E> m_storage;
};

// The error case, so `return Failure{error};` converts to any Result<T, E>.
template <class E>
struct Failure {
  E error;
  template <class T>
  operator Result<T, E>() && { return Result<T, E>::failure(std::move(error)); }
};
template <class E>
Failure(E) -> Failure<E>;

}  // namespace corvale
