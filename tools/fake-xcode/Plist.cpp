#include "Plist.h"

#include <cstdint>
#include <cstdlib>

namespace fakexcode {

PlistValue PlistValue::string(std::string text) {
  PlistValue value;
  value.text = std::move(text);
  return value;
}

PlistValue PlistValue::dictionary() {
  PlistValue value;
  value.kind = Kind::Dictionary;
  return value;
}

PlistValue PlistValue::array() {
  PlistValue value;
  value.kind = Kind::Array;
  return value;
}

const PlistValue* PlistValue::find(std::string_view key) const {
  for (const auto& [name, value] : entries) {
    if (name == key) return &value;
  }
  return nullptr;
}

void PlistValue::set(std::string key, PlistValue value) {
  for (auto& entry : entries) {
    if (entry.key == key) {
      entry.value = std::move(value);
      return;
    }
  }
  entries.push_back({std::move(key), std::move(value)});
}

namespace {

struct ParseError {
  std::string message;
};

void appendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

class XmlReader {
 public:
  explicit XmlReader(std::string_view text) : m_text(text) {}

  PlistValue document() {
    skipMisc();
    auto tag = openTag();
    if (tag.name != "plist") fail("expected <plist>");
    skipMisc();
    PlistValue value = valueFrom(openTag());
    skipMisc();
    closeTag("plist");
    return value;
  }

 private:
  struct Tag {
    std::string name;
    bool selfClosing = false;
  };

  [[noreturn]] void fail(const std::string& message) const {
    throw ParseError{message + " at byte " + std::to_string(m_at)};
  }

  bool startsWith(std::string_view prefix) const { return m_text.substr(m_at).starts_with(prefix); }

  void skipPast(std::string_view end) {
    auto found = m_text.find(end, m_at);
    if (found == std::string_view::npos) fail("unterminated markup");
    m_at = found + end.size();
  }

  // White space, the XML declaration, the doctype and comments.
  void skipMisc() {
    while (m_at < m_text.size()) {
      char c = m_text[m_at];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++m_at;
      } else if (startsWith("<?")) {
        skipPast("?>");
      } else if (startsWith("<!--")) {
        skipPast("-->");
      } else if (startsWith("<!")) {
        skipPast(">");
      } else {
        break;
      }
    }
  }

  Tag openTag() {
    if (m_at >= m_text.size() || m_text[m_at] != '<' || startsWith("</")) fail("expected an element");
    auto end = m_text.find('>', m_at);
    if (end == std::string_view::npos) fail("unterminated element");
    std::string_view inside = m_text.substr(m_at + 1, end - m_at - 1);
    m_at = end + 1;
    Tag tag;
    if (!inside.empty() && inside.back() == '/') {
      tag.selfClosing = true;
      inside.remove_suffix(1);
    }
    auto space = inside.find_first_of(" \t\r\n");
    tag.name = std::string(inside.substr(0, space));
    return tag;
  }

  void closeTag(std::string_view name) {
    std::string expected = "</" + std::string(name) + ">";
    if (!startsWith(expected)) fail("expected " + expected);
    m_at += expected.size();
  }

  std::string textUntilClose(std::string_view name) {
    std::string expected = "</" + std::string(name) + ">";
    auto end = m_text.find(expected, m_at);
    if (end == std::string_view::npos) fail("missing " + expected);
    std::string text = decode(m_text.substr(m_at, end - m_at));
    m_at = end + expected.size();
    return text;
  }

  std::string decode(std::string_view raw) const {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '&') {
        out += raw[i];
        continue;
      }
      auto semicolon = raw.find(';', i);
      if (semicolon == std::string_view::npos) fail("bad entity");
      std::string_view entity = raw.substr(i + 1, semicolon - i - 1);
      if (entity == "lt") out += '<';
      else if (entity == "gt") out += '>';
      else if (entity == "amp") out += '&';
      else if (entity == "quot") out += '"';
      else if (entity == "apos") out += '\'';
      else if (entity.starts_with("#x")) appendUtf8(out, static_cast<std::uint32_t>(std::strtoul(std::string(entity.substr(2)).c_str(), nullptr, 16)));
      else if (entity.starts_with("#")) appendUtf8(out, static_cast<std::uint32_t>(std::strtoul(std::string(entity.substr(1)).c_str(), nullptr, 10)));
      else fail("unknown entity &" + std::string(entity) + ";");
      i = semicolon;
    }
    return out;
  }

  PlistValue valueFrom(const Tag& tag) {
    PlistValue value;
    using Kind = PlistValue::Kind;
    if (tag.name == "dict" || tag.name == "array") {
      const bool dict = tag.name == "dict";
      value.kind = dict ? Kind::Dictionary : Kind::Array;
      if (tag.selfClosing) return value;
      while (true) {
        skipMisc();
        if (startsWith("</")) {
          closeTag(tag.name);
          return value;
        }
        if (dict) {
          auto keyTag = openTag();
          if (keyTag.name != "key") fail("expected <key>");
          std::string key = keyTag.selfClosing ? std::string() : textUntilClose("key");
          skipMisc();
          value.entries.push_back({std::move(key), valueFrom(openTag())});
        } else {
          value.items.push_back(valueFrom(openTag()));
        }
      }
    }
    if (tag.name == "true" || tag.name == "false") {
      if (!tag.selfClosing) closeTag(tag.name);
      value.kind = Kind::Boolean;
      value.boolean = tag.name == "true";
      return value;
    }
    if (tag.name == "string") value.kind = Kind::String;
    else if (tag.name == "integer") value.kind = Kind::Integer;
    else if (tag.name == "real") value.kind = Kind::Real;
    else if (tag.name == "date") value.kind = Kind::Date;
    else if (tag.name == "data") value.kind = Kind::Data;
    else fail("unknown element <" + tag.name + ">");
    if (!tag.selfClosing) value.text = textUntilClose(tag.name);
    return value;
  }

  std::string_view m_text;
  size_t m_at = 0;
};

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
  return out;
}

void appendXml(std::string& out, const PlistValue& value, int depth) {
  const std::string indent(static_cast<size_t>(depth), '\t');
  using Kind = PlistValue::Kind;
  switch (value.kind) {
    case Kind::Dictionary:
      if (value.entries.empty()) {
        out += indent + "<dict/>\n";
        return;
      }
      out += indent + "<dict>\n";
      for (const auto& [key, item] : value.entries) {
        out += indent + "\t<key>" + escaped(key) + "</key>\n";
        appendXml(out, item, depth + 1);
      }
      out += indent + "</dict>\n";
      return;
    case Kind::Array:
      if (value.items.empty()) {
        out += indent + "<array/>\n";
        return;
      }
      out += indent + "<array>\n";
      for (const auto& item : value.items) appendXml(out, item, depth + 1);
      out += indent + "</array>\n";
      return;
    case Kind::Boolean: out += indent + (value.boolean ? "<true/>\n" : "<false/>\n"); return;
    case Kind::String: out += indent + "<string>" + escaped(value.text) + "</string>\n"; return;
    case Kind::Integer: out += indent + "<integer>" + value.text + "</integer>\n"; return;
    case Kind::Real: out += indent + "<real>" + value.text + "</real>\n"; return;
    case Kind::Date: out += indent + "<date>" + value.text + "</date>\n"; return;
    case Kind::Data: out += indent + "<data>" + value.text + "</data>\n"; return;
  }
}

}  // namespace

std::optional<PlistValue> parseXmlPlist(std::string_view text, std::string& error) {
  try {
    return XmlReader(text).document();
  } catch (const ParseError& failure) {
    error = failure.message;
    return std::nullopt;
  }
}

std::string xmlPlist(const PlistValue& value) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n";
  appendXml(out, value, 0);
  out += "</plist>\n";
  return out;
}

PlistValue plistFromJson(const nlohmann::json& json) {
  PlistValue value;
  using Kind = PlistValue::Kind;
  if (json.is_object()) {
    value.kind = Kind::Dictionary;
    for (const auto& [key, item] : json.items()) value.entries.push_back({key, plistFromJson(item)});
  } else if (json.is_array()) {
    value.kind = Kind::Array;
    for (const auto& item : json) value.items.push_back(plistFromJson(item));
  } else if (json.is_boolean()) {
    value.kind = Kind::Boolean;
    value.boolean = json.get<bool>();
  } else if (json.is_number_integer()) {
    value.kind = Kind::Integer;
    value.text = json.dump();
  } else if (json.is_number()) {
    value.kind = Kind::Real;
    value.text = json.dump();
  } else if (json.is_string()) {
    value.text = json.get<std::string>();
  }
  return value;
}

}  // namespace fakexcode
