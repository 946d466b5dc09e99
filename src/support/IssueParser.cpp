#include "support/IssueParser.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace corvale::IssueParser {

namespace {

// Pattern 1 (file, line, column), pattern 2 (file, line), pattern 3 (no location). ICU syntax and semantics:
// "." stops at line terminators and "$" also matches before a final one, so a trailing "\r" stays out of the message.
constexpr const char16_t* patternTexts[3] = {
    u"^(.+?):(\\d+):(\\d+): (error|warning|note): (.+)$",
    u"^(.+?):(\\d+): (error|warning|note): (.+)$",
    u"^(?:[\\w.+-]+: )?(error|warning): (.+)$",
};

// Compiled once for the life of the process (never freed, so no thread's matcher can outlive them).
const std::array<icu::RegexPattern*, 3>& patterns() {
  static const std::array<icu::RegexPattern*, 3> compiled = [] {
    std::array<icu::RegexPattern*, 3> result{};
    for (std::size_t i = 0; i < 3; ++i) {
      UErrorCode status = U_ZERO_ERROR;
      UParseError error;
      result[i] = icu::RegexPattern::compile(icu::UnicodeString(patternTexts[i]), 0, error, status);
      if (U_FAILURE(status)) result[i] = nullptr;
    }
    return result;
  }();
  return compiled;
}

// In the engine's steps (units of about ten thousand): far beyond any real line, so that no line can stall the
// build's reader. Counted in steps, not time, so a busy machine changes nothing.
constexpr int32_t matchTimeLimit = 5000;

// ICU matchers are not thread-safe; each thread keeps its own, built from the shared patterns.
struct Matchers {
  icu::UnicodeString input;
  std::array<std::unique_ptr<icu::RegexMatcher>, 3> matchers;

  Matchers() {
    for (std::size_t i = 0; i < 3; ++i) {
      if (!patterns()[i]) continue;
      UErrorCode status = U_ZERO_ERROR;
      matchers[i].reset(patterns()[i]->matcher(status));
      if (U_SUCCESS(status)) matchers[i]->setTimeLimit(matchTimeLimit, status);
      if (U_FAILURE(status)) matchers[i].reset();
    }
  }
};

Matchers& threadMatchers() {
  thread_local Matchers matchers;
  return matchers;
}

// Horizontal whitespace: tab and the space separators (Unicode category Zs), as UTF-8 byte sequences.
std::size_t spaceAtStart(std::string_view s) {
  if (s.empty()) return 0;
  auto b = [&](std::size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  if (b(0) == ' ' || b(0) == '\t') return 1;
  if (b(0) == 0xC2 && b(1) == 0xA0) return 2;                                             // U+00A0
  if (b(0) == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;                             // U+1680
  if (b(0) == 0xE2 && b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xAF)) return 3;  // U+2000-200A, U+202F
  if (b(0) == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;                             // U+205F
  if (b(0) == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;                             // U+3000
  return 0;
}

std::size_t spaceAtEnd(std::string_view s) {
  if (s.empty()) return 0;
  unsigned char last = static_cast<unsigned char>(s.back());
  if (last == ' ' || last == '\t') return 1;
  if (last < 0x80) return 0;
  for (std::size_t length : {2u, 3u}) {
    if (s.size() >= length && spaceAtStart(s.substr(s.size() - length)) == length) return length;
  }
  return 0;
}

std::string_view trimmed(std::string_view line) {
  while (std::size_t n = spaceAtStart(line)) line.remove_prefix(n);
  while (std::size_t n = spaceAtEnd(line)) line.remove_suffix(n);
  return line;
}

// Every match holds "error: ", "warning: " or "note: "; most lines hold none and never reach the regex engine.
bool mayHoldDiagnostic(std::string_view line) {
  const char* begin = line.data();
  const char* end = begin + line.size();
  for (const char* colon = static_cast<const char*>(std::memchr(begin, ':', line.size())); colon;
       colon = static_cast<const char*>(std::memchr(colon + 1, ':', static_cast<std::size_t>(end - colon - 1)))) {
    if (colon + 1 >= end || colon[1] != ' ') continue;
    std::string_view before(begin, static_cast<std::size_t>(colon - begin));
    if (before.ends_with("error") || before.ends_with("warning") || before.ends_with("note")) return true;
  }
  return false;
}

bool isLineTerminator(char16_t c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// "." stops at every line terminator and "$" only passes a final one (a final "\r\n" counts as one), so no
// pattern matches a line with a terminator anywhere else. Rejecting such a line here also keeps it from the
// engine's slow path: every "path:N: error: " prefix retried up to the terminator.
bool hasInnerLineTerminator(const icu::UnicodeString& line) {
  const int32_t length = line.length();
  for (int32_t i = 0; i + 1 < length; ++i) {
    if (!isLineTerminator(line.charAt(i))) continue;
    if (line.charAt(i) == 0x0D && i + 2 == length && line.charAt(i + 1) == 0x0A) return false;
    return true;
  }
  return false;
}

// ICU keeps a backtracking entry per digit of a number group, so a run of a hundred thousand digits overflows its
// stack (read as no match) and is slow long before. No pattern counts digits and no group starts or ends inside a
// run, so the engine sees every run cut to `longestRun` digits and groups are read from the line as it was.
constexpr int32_t longestRun = 32;

struct ShortenedLine {
  icu::UnicodeString text;
  std::vector<int32_t> origin;  // for each index of `text`, and its end, the index in the original line
};

ShortenedLine shortenDigitRuns(const icu::UnicodeString& line) {
  ShortenedLine shortened;
  shortened.origin.reserve(static_cast<std::size_t>(line.length()) + 1);
  int32_t run = 0;
  for (int32_t i = 0; i < line.length();) {
    const UChar32 c = line.char32At(i);
    const int32_t units = U16_LENGTH(c);
    run = u_isdigit(c) ? run + 1 : 0;  // the decimal digits "\d" matches
    if (run <= longestRun) {
      shortened.text.append(c);
      for (int32_t unit = 0; unit < units; ++unit) shortened.origin.push_back(i + unit);
    }
    i += units;
  }
  shortened.origin.push_back(line.length());
  return shortened;
}

std::string group(icu::RegexMatcher& matcher, int index, const icu::UnicodeString& line,
                  const std::vector<int32_t>& origin) {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t start = matcher.start(index, status);
  const int32_t end = matcher.end(index, status);
  if (U_FAILURE(status) || start < 0) return {};
  std::string text;
  line.tempSubStringBetween(origin[static_cast<std::size_t>(start)], origin[static_cast<std::size_t>(end)])
      .toUTF8String(text);
  return text;
}

// Decimal digits that fit a signed 64-bit integer; anything else (overflow, digits of other scripts) is absent.
std::optional<std::int64_t> number(const std::string& digits) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

struct Groups {
  int severity, file, line, column, message;  // 0: the pattern has no such group
};
constexpr Groups groupsOf[3] = {{4, 1, 2, 3, 5}, {3, 1, 2, 0, 4}, {1, 0, 0, 0, 2}};

}  // namespace

IssueSeverity severity(std::optional<std::string_view> text) {
  if (text == "error") return IssueSeverity::error;
  if (text == "warning") return IssueSeverity::warning;
  return IssueSeverity::note;
}

std::optional<BuildIssue> parse(std::string_view line) {
  line = trimmed(line);
  if (line.empty() || !mayHoldDiagnostic(line)) return std::nullopt;

  Matchers& state = threadMatchers();
  const icu::UnicodeString original =
      icu::UnicodeString::fromUTF8(icu::StringPiece(line.data(), static_cast<int32_t>(line.size())));
  if (hasInnerLineTerminator(original)) return std::nullopt;
  ShortenedLine shortened = shortenDigitRuns(original);
  state.input = std::move(shortened.text);
  for (std::size_t i = 0; i < 3; ++i) {
    icu::RegexMatcher* matcher = state.matchers[i].get();
    if (!matcher) continue;
    UErrorCode status = U_ZERO_ERROR;
    matcher->reset(state.input);
    const bool found = matcher->find(status);
    if (status == U_REGEX_TIME_OUT) {
      std::fprintf(stderr, "IssueParser: gave up on a line of %zu bytes that took too long to match\n", line.size());
      return std::nullopt;
    }
    if (!found || U_FAILURE(status)) continue;

    const Groups& g = groupsOf[i];
    auto text = [&](int index) { return group(*matcher, index, original, shortened.origin); };
    BuildIssue issue;
    issue.id = UUID::random();
    issue.severity = severity(text(g.severity));
    if (g.file) issue.filePath = text(g.file);
    if (g.line) issue.line = number(text(g.line));
    if (g.column) issue.column = number(text(g.column));
    issue.message = text(g.message);
    return issue;
  }
  return std::nullopt;
}

}  // namespace corvale::IssueParser
