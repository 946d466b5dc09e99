#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace corvale {

// A string whose copies share one buffer, so copying it and comparing copies cost nothing however long it is
// (a console text is copied by every observer of the state). Every write makes a new buffer.
class ImmutableString {
 public:
  ImmutableString() = default;
  ImmutableString(std::string text) : m_text(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}
  ImmutableString(const char* text) : ImmutableString(std::string(text)) {}

  const std::string& str() const { return m_text ? *m_text : none(); }
  operator const std::string&() const { return str(); }
  std::size_t size() const { return str().size(); }
  bool empty() const { return str().empty(); }
  void clear() { m_text.reset(); }
  ImmutableString& operator+=(std::string_view more) {
    std::string text = str();
    text += more;
    return *this = ImmutableString(std::move(text));
  }

  bool operator==(const ImmutableString& other) const { return m_text == other.m_text || str() == other.str(); }
  bool operator==(const std::string& other) const { return str() == other; }
  bool operator==(const char* other) const { return str() == other; }

 private:
  static const std::string& none() {
    static const std::string text;
    return text;
  }

  std::shared_ptr<const std::string> m_text;
};

inline std::ostream& operator<<(std::ostream& out, const ImmutableString& text) { return out << text.str(); }
void to_json(nlohmann::json& json, const ImmutableString& text);

}  // namespace corvale
