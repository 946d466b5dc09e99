/*
 * Parses the old text property-list format into a PlistValue by recursive descent over a
 * string_view. parseText builds a TextParser whose run() skips a UTF-8 byte-order mark and leading
 * space, parses one value, and refuses anything but space and comments after it. parseValue
 * chooses dictionary, array, data or string by the first character, and the container parsers call
 * it back one level deeper, so nesting past maxDepth fails. Each failure goes through fail(),
 * which keeps only the first message with its line number; every step then returns false or
 * nullopt so the callers unwind without parsing further.
 */
#include "support/PropertyList.h"

#include <algorithm>
#include <optional>

namespace corvale::PropertyList {

namespace {

// Deeper nesting than any project file has is refused rather than risking the stack.
constexpr int maxDepth = 512;

// Characters allowed in an unquoted string; any other character ends it, so "a.b-c" reads whole
// but "a+b" stops before '+'.
bool isBareCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '/' || c == ':' || c == '.' || c == '-';
}

// Returns -1 for a non-hex character, which callers use both to stop reading digits and to reject
// input.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes one code point as one to four bytes chosen by range; e.g. 0xE9 is below 0x800, giving
// 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9. The callers never pass a lone surrogate, because parseQuoted
// turns those into U+FFFD first.
void appendUTF8(std::string& out, char32_t code) {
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

class TextParser {
 public:
  explicit TextParser(std::string_view text) : m_text(text) {}

  Result<PlistValue, std::string> run() {
    // Without this skip the mark's first byte would fail as an unexpected character.
    if (m_text.starts_with("\xEF\xBB\xBF")) m_pos = 3;
    if (!skipSpace()) return Failure{m_error};
    // Text holding only space and comments is refused rather than read as an empty value.
    if (atEnd()) return Failure{std::string("empty property list")};
    auto value = parseValue(0);
    if (!value) return Failure{m_error};
    if (!skipSpace()) return Failure{m_error};
    // One top-level value only: "a b" fails here once "a" has been read.
    if (!atEnd()) return Failure{message("unexpected text after the property list")};
    return std::move(*value);
  }

 private:
  bool atEnd() const { return m_pos >= m_text.size(); }
  char peek() const { return m_text[m_pos]; }

  // The line is 1-based and counts the newlines before the current position, which is clamped to
  // the text size.
  std::string message(std::string_view what) const {
    const auto end = std::min(m_pos, m_text.size());
    const auto line = 1 + std::count(m_text.begin(), m_text.begin() + static_cast<std::ptrdiff_t>(end), '\n');
    return "line " + std::to_string(line) + ": " + std::string(what);
  }
  // The first failure is the innermost one, so later calls on the way out cannot overwrite it.
  // Returns false so callers can write "return fail(...)".
  bool fail(std::string_view what) {
    if (m_error.empty()) m_error = message(what);
    return false;
  }

  // White space and both kinds of comments.
  bool skipSpace() {
    while (!atEnd()) {
      const char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++m_pos;
      } else if (m_text.substr(m_pos, 2) == "//") {
        const auto end = m_text.find('\n', m_pos);
        m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
      } else if (m_text.substr(m_pos, 2) == "/*") {
        const auto end = m_text.find("*/", m_pos + 2);
        if (end == std::string_view::npos) return fail("unterminated comment");
        m_pos = end + 2;
      } else {
        break;
      }
    }
    return true;
  }

  // depth counts the containers around this value; the top level is 0.
  std::optional<PlistValue> parseValue(int depth) {
    if (depth > maxDepth) {
      fail("nesting too deep");
      return std::nullopt;
    }
    if (atEnd()) {
      fail("unexpected end of text");
      return std::nullopt;
    }
    const char c = peek();
    if (c == '{') return parseDictionary(depth);
    if (c == '(') return parseArray(depth);
    if (c == '<') return parseData();
    // Anything else must be a string; parseString records its own failure, so nothing is added
    // here.
    if (auto text = parseString()) return PlistValue(std::move(*text));
    return std::nullopt;
  }

  std::optional<std::string> parseString() {
    if (atEnd()) {
      fail("unexpected end of text");
      return std::nullopt;
    }
    const char c = peek();
    if (c == '"' || c == '\'') return parseQuoted(c);
    // A bare string is the longest run of bare characters starting here.
    const auto start = m_pos;
    while (!atEnd() && isBareCharacter(peek())) ++m_pos;
    if (m_pos == start) {
      // Reached for a character such as '=', ';' or '}' where a value or key is expected.
      fail(std::string("unexpected character '") + c + "'");
      return std::nullopt;
    }
    return std::string(m_text.substr(start, m_pos - start));
  }

  // Called with the position on the opening quote; only the same quote character ends the string,
  // so the other kind is literal inside it.
  std::optional<std::string> parseQuoted(char quote) {
    ++m_pos;
    std::string out;
    char32_t pendingHigh = 0;  // a high surrogate waiting for its partner, or 0
    // A high surrogate not followed at once by a \U low surrogate becomes U+FFFD.
    auto flushPending = [&] {
      if (pendingHigh) appendUTF8(out, 0xFFFD);
      pendingHigh = 0;
    };
    while (true) {
      if (atEnd()) {
        fail("unterminated string");
        return std::nullopt;
      }
      const char c = m_text[m_pos++];
      if (c == quote) break;
      if (c != '\\') {
        flushPending();
        out += c;
        continue;
      }
      if (atEnd()) {
        fail("unterminated string");
        return std::nullopt;
      }
      const char e = m_text[m_pos++];
      if (e == 'U') {
        char32_t unit = 0;
        int digits = 0;
        // Up to four hex digits are read, and fewer are accepted: "\U41" gives 'A', and "\U"
        // followed by a non-hex character gives code 0.
        while (digits < 4 && !atEnd() && hexDigit(peek()) >= 0) {
          unit = unit * 16 + static_cast<char32_t>(hexDigit(m_text[m_pos++]));
          ++digits;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          flushPending();
          pendingHigh = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
          // Pairs with a waiting high surrogate; e.g. \UD83D\UDE00 gives 0x10000 + (0x3D << 10) +
          // 0x200 = 0x1F600. A low surrogate with nothing waiting becomes U+FFFD.
          if (pendingHigh) appendUTF8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
          else appendUTF8(out, 0xFFFD);
          pendingHigh = 0;
        } else {
          flushPending();
          appendUTF8(out, unit);
        }
        continue;
      }
      // Any escape other than \U ends a waiting high surrogate.
      flushPending();
      // One to three octal digits, masked to a byte and encoded as that code point: \351 is 233,
      // so U+00E9 as two UTF-8 bytes, and \777 (511) becomes 255.
      if (e >= '0' && e <= '7') {
        char32_t code = static_cast<char32_t>(e - '0');
        for (int i = 0; i < 2 && !atEnd() && peek() >= '0' && peek() <= '7'; ++i) {
          code = code * 8 + static_cast<char32_t>(m_text[m_pos++] - '0');
        }
        appendUTF8(out, code & 0xFF);
        continue;
      }
      switch (e) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        default: out += e; break;  // \" \' \\ and any other character stand for themselves
      }
    }
    // Covers a high surrogate right before the closing quote.
    flushPending();
    return out;
  }

  // Called on '<'. Space, tab, newline and CR are skipped even between the two digits of a byte,
  // and digits pair high then low: "<0a 1B>" and "<0 a1B>" both give 0x0A 0x1B.
  std::optional<PlistValue> parseData() {
    ++m_pos;
    PlistValue::Data data;
    int high = -1;
    while (true) {
      if (atEnd()) {
        fail("unterminated data");
        return std::nullopt;
      }
      const char c = m_text[m_pos++];
      if (c == '>') break;
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
      const int digit = hexDigit(c);
      if (digit < 0) {
        fail("bad character in data");
        return std::nullopt;
      }
      if (high < 0) {
        high = digit;
      } else {
        data.bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
        high = -1;
      }
    }
    if (high >= 0) {
      fail("odd number of hex digits in data");
      return std::nullopt;
    }
    return PlistValue(std::move(data));
  }

  // Elements are separated by commas, and a trailing comma is accepted: "(a, b,)" gives two
  // elements and "()" none. A missing comma, as in "(a b)", fails.
  std::optional<PlistValue> parseArray(int depth) {
    ++m_pos;
    PlistValue::Array array;
    while (true) {
      if (!skipSpace()) return std::nullopt;
      if (!atEnd() && peek() == ')') {
        ++m_pos;
        break;
      }
      auto element = parseValue(depth + 1);
      if (!element) return std::nullopt;
      array.push_back(std::move(*element));
      if (!skipSpace()) return std::nullopt;
      if (atEnd()) {
        fail("unterminated array");
        return std::nullopt;
      }
      if (peek() == ',') {
        ++m_pos;
      } else if (peek() != ')') {
        fail("expected ',' or ')'");
        return std::nullopt;
      }
    }
    return PlistValue(std::move(array));
  }

  // Every entry needs "key = value;", with the semicolon required on the last entry too; the key
  // may be quoted or bare.
  std::optional<PlistValue> parseDictionary(int depth) {
    ++m_pos;
    PlistValue::Dictionary dictionary;
    while (true) {
      if (!skipSpace()) return std::nullopt;
      if (atEnd()) {
        fail("unterminated dictionary");
        return std::nullopt;
      }
      if (peek() == '}') {
        ++m_pos;
        break;
      }
      auto key = parseString();
      if (!key) return std::nullopt;
      if (!skipSpace()) return std::nullopt;
      if (atEnd() || peek() != '=') {
        fail("expected '='");
        return std::nullopt;
      }
      ++m_pos;
      if (!skipSpace()) return std::nullopt;
      auto value = parseValue(depth + 1);
      if (!value) return std::nullopt;
      if (!skipSpace()) return std::nullopt;
      if (atEnd() || peek() != ';') {
        fail("expected ';'");
        return std::nullopt;
      }
      ++m_pos;
      // A repeated key keeps its last value.
      dictionary.insert_or_assign(std::move(*key), std::move(*value));
    }
    return PlistValue(std::move(dictionary));
  }

  // Not owned: the text must outlive the parser, which parseText ensures by running it within the
  // call.
  std::string_view m_text;
  std::size_t m_pos = 0;
  // Empty until the first failure; run() returns it as the reason.
  std::string m_error;
};

}  // namespace

// GCC 12 reports a false "maybe uninitialized" when a recursive variant is moved into a Result.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
Result<PlistValue, std::string> parseText(std::string_view text) { return TextParser(text).run(); }

}  // namespace corvale::PropertyList
