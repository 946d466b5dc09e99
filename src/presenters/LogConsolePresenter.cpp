/*
 * Filters console text line by line, matching case-insensitively; ASCII text takes a byte-wise
 * path, and anything else is compared through ICU case folding. It also picks the placeholders and
 * converts line ends to the form a text document keeps. From the shown text and the next one it
 * works out a keep, remove and append edit whose byte offsets match the document's, given both
 * texts in documentText form.
 */
#include "presenters/LogConsolePresenter.h"

#include <unicode/unistr.h>

namespace corvale {

namespace {

std::string_view trimSpacesAndTabs(std::string_view text) {
  auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool isAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Case-insensitive containment; ASCII lines take a fast path, others are compared by Unicode case folding.
class Needle {
 public:
  explicit Needle(std::string_view needle) : m_ascii(isAscii(needle)) {
    for (char c : needle) m_lower += lowerAscii(c);
    m_folded = icu::UnicodeString::fromUTF8(icu::StringPiece(needle.data(), static_cast<int32_t>(needle.size())));
    m_folded.foldCase();
  }

  bool foundIn(std::string_view line) const {
    if (m_ascii && isAscii(line)) {
      if (m_lower.size() > line.size()) return false;
      for (std::size_t start = 0; start + m_lower.size() <= line.size(); ++start) {
        std::size_t i = 0;
        while (i < m_lower.size() && lowerAscii(line[start + i]) == m_lower[i]) ++i;
        if (i == m_lower.size()) return true;
      }
      return false;
    }
    // Any non-ASCII byte on either side sends the line through ICU, so "É" in the filter matches
    // "é" in the line.
    auto folded = icu::UnicodeString::fromUTF8(icu::StringPiece(line.data(), static_cast<int32_t>(line.size())));
    folded.foldCase();
    return folded.indexOf(m_folded) >= 0;
  }

 private:
  bool m_ascii;
  std::string m_lower;
  icu::UnicodeString m_folded;
};

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string LogConsolePresenter::filteredText(std::string_view text, std::string_view filter) {
  std::string_view trimmed = trimSpacesAndTabs(filter);
  if (trimmed.empty()) return std::string(text);
  Needle needle(trimmed);
  std::string result;
  bool first = true;
  std::size_t start = 0;
  // Uses <= so the empty segment after a trailing newline is still visited: "a\nb\n" gives "a",
  // "b" and "".
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (needle.foundIn(line)) {
      // Kept lines are joined by single line feeds, so the result never ends in one.
      if (!first) result += '\n';
      result += line;
      first = false;
    }
    start = end + 1;
  }
  return result;
}

LogConsolePresenter::Display LogConsolePresenter::display(std::string_view text, std::string_view filter) {
  std::string filtered = filteredText(text, filter);
  if (!filtered.empty()) return {std::move(filtered), false};
  // Quotes the filter as typed, untrimmed; a filter of only spaces over empty text still gets this
  // message.
  if (!filter.empty()) return {"No lines match \u201c" + std::string(filter) + "\u201d.", true};
  return {"No output yet. Press Build to start.", true};
}

std::string LogConsolePresenter::documentText(std::string text) {
  std::size_t from = text.find('\r');
  if (from == std::string::npos) return text;
  // Rewrites the string in place with a write index that never passes the read index, so
  // "a\r\nb\rc" becomes "a\nb\nc".
  std::size_t out = from;
  for (std::size_t in = from; in < text.size(); ++in) {
    if (text[in] != '\r') {
      text[out++] = text[in];
    } else if (in + 1 >= text.size() || text[in + 1] != '\n') {
      text[out++] = '\n';
    }
  }
  text.resize(out);
  return text;
}

LogConsolePresenter::Edit LogConsolePresenter::edit(std::string_view shown, std::string_view next) {
  std::size_t common = 0;
  std::size_t limit = std::min(shown.size(), next.size());
  while (common < limit && shown[common] == next[common]) ++common;
  // The text only grew: keep everything on screen and append the rest.
  if (common == shown.size()) return {shown.size(), 0, std::string(next.substr(common))};
  while (common > 0 && isContinuationByte(next[common])) --common;

  // The tail slid: some of the old text after the common start is gone, the rest is the start of the new text.
  // Look for where the new text's continuation begins in the old text, and check that it runs to the old end.
  std::string_view oldRest = shown.substr(common);
  std::string_view newRest = next.substr(common);
  // Searches for at most 256 bytes of the new tail, which bounds the cost of each find.
  std::string_view probe = newRest.substr(0, std::min<std::size_t>(newRest.size(), 256));
  static constexpr int maxTries = 8;
  if (!probe.empty()) {
    std::size_t from = 1;
    for (int tries = 0; tries < maxTries; ++tries) {
      std::size_t at = oldRest.find(probe, from);
      if (at == std::string_view::npos) break;
      std::string_view kept = oldRest.substr(at);
      // A match counts only if the old text from there to its end begins the new rest; shown
      // "H1234" and next "H34" give keep 1, remove 2 and append nothing.
      if (newRest.substr(0, kept.size()) == kept)
        return {common, at, std::string(newRest.substr(kept.size()))};
      from = at + 1;
    }
  }
  // When no match is found within eight tries, the whole text is replaced.
  return {0, shown.size(), std::string(next)};
}

}  // namespace corvale
