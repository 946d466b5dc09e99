#include "support/ProjectVersions.h"

#include "support/PropertyList.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <vector>

namespace corvale {

namespace {

constexpr std::string_view applicationProductType = "com.apple.product-type.application";

const PlistValue::Dictionary* dictionaryAt(const PlistValue::Dictionary& objects, const PlistValue* id) {
  if (!id || !id->string()) return nullptr;
  auto it = objects.find(*id->string());
  return it == objects.end() ? nullptr : it->second.dictionary();
}

const PlistValue* member(const PlistValue::Dictionary* dictionary, std::string_view key) {
  if (!dictionary) return nullptr;
  auto it = dictionary->find(key);
  return it == dictionary->end() ? nullptr : &it->second;
}

bool isListOfTexts(const PlistValue* value) {
  if (!value || !value->array()) return false;
  for (const auto& element : *value->array()) {
    if (!element.string()) return false;
  }
  return true;
}

// The configuration ids of the first application target, or nothing.
const PlistValue::Array* applicationConfigurations(const PlistValue::Dictionary& objects,
                                                   const PlistValue::Array& targets) {
  for (const auto& targetID : targets) {
    const auto* target = dictionaryAt(objects, &targetID);
    const PlistValue* type = member(target, "productType");
    if (!type || type->string() == nullptr || *type->string() != applicationProductType) continue;
    const auto* list = dictionaryAt(objects, member(target, "buildConfigurationList"));
    const PlistValue* configurations = member(list, "buildConfigurations");
    if (!isListOfTexts(configurations)) continue;
    return configurations->array();
  }
  return nullptr;
}

icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// The characters the file's reader takes into an unquoted word; a slash inside one starts no comment.
bool isBareWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c == '/' || c == ':' || c == '.' || c == '-';
}

// `<indent>NAME = <value>;` from the indent's end to just after the ';'.
struct SettingLine {
  std::size_t nameStart;
  std::size_t end;
};

// Reads project.pbxproj as its reader does (quoted values, which may span lines, and both kinds of comments) to
// find the setting lines of `name`: lines that begin outside any quoted value or comment, whose value ends with a
// ';' on the same line. Quotes and comments that never close leave the rest of the file to be read line by line,
// as the plain pattern would. One pass: every unclosed quote or comment is looked for only once.
class SettingLineScanner {
 public:
  SettingLineScanner(std::string_view name, std::string_view text) : m_name(name), m_text(text) {}

  std::vector<SettingLine> run() {
    std::vector<SettingLine> found;
    std::size_t i = 0;
    bool atLineStart = true;
    while (i < m_text.size()) {
      if (atLineStart) {
        atLineStart = false;
        std::size_t spanEnd = 0;
        if (auto line = settingAt(i, spanEnd)) {
          found.push_back(*line);
          i = line->end;
          continue;
        }
        if (spanEnd) {
          i = spanEnd;
          continue;
        }
      }
      const char c = m_text[i];
      if (isLineEnd(c)) {
        atLineStart = true;
        ++i;
      } else if (auto skipped = skipQuotedOrComment(i, /*lineComments=*/true)) {
        i = *skipped;
      } else {
        ++i;
      }
    }
    return found;
  }

 private:
  // The setting line starting at `start`, when there is one. When the line reads as this setting but a quoted part
  // or comment of its value runs onto later lines, `spanEnd` is set just past that part: the lines it covers are
  // inside this value, as the rewrite reads it, so none of them may be rewritten either (else a second rewrite
  // could find a setting the first one didn't).
  std::optional<SettingLine> settingAt(std::size_t start, std::size_t& spanEnd) {
    std::size_t i = start;
    while (i < m_text.size() && (m_text[i] == ' ' || m_text[i] == '\t')) ++i;
    const std::size_t nameStart = i;
    if (m_text.substr(i, m_name.size()) != m_name) return std::nullopt;
    i += m_name.size();
    if (m_text.substr(i, 3) != " = ") return std::nullopt;
    i += 3;
    while (i < m_text.size()) {
      const char c = m_text[i];
      if (c == ';') return SettingLine{nameStart, i + 1};
      if (isLineEnd(c)) return std::nullopt;
      // A "//" here is value text, not a comment: a value an older version wrote bare as "//1" can be written over.
      auto skipped = skipQuotedOrComment(i, /*lineComments=*/false);
      if (!skipped) {
        ++i;
        continue;
      }
      // A quoted part or comment that runs onto another line makes this no setting line of its own.
      if (std::find_if(m_text.begin() + static_cast<std::ptrdiff_t>(i), m_text.begin() + static_cast<std::ptrdiff_t>(*skipped),
                       isLineEnd) != m_text.begin() + static_cast<std::ptrdiff_t>(*skipped)) {
        spanEnd = *skipped;
        return std::nullopt;
      }
      i = *skipped;
    }
    return std::nullopt;
  }

  // Just past the quoted value or comment that starts at `i`; nothing when none starts there or it never closes.
  std::optional<std::size_t> skipQuotedOrComment(std::size_t i, bool lineComments) {
    const char c = m_text[i];
    if (c == '"' || c == '\'') {
      std::size_t& unclosedFrom = c == '"' ? m_unclosedDoubleFrom : m_unclosedSingleFrom;
      if (i >= unclosedFrom) return std::nullopt;
      for (std::size_t j = i + 1; j < m_text.size(); ++j) {
        if (m_text[j] == '\\') ++j;
        else if (m_text[j] == c) return j + 1;
      }
      unclosedFrom = i;  // a later quote lies inside this one's would-be value, escaped, so it can't close either
      return std::nullopt;
    }
    if (c != '/' || i + 1 >= m_text.size() || (i > 0 && isBareWordCharacter(m_text[i - 1]))) return std::nullopt;
    if (m_text[i + 1] == '/' && lineComments) {
      std::size_t end = i + 2;
      while (end < m_text.size() && !isLineEnd(m_text[end])) ++end;
      return end;
    }
    if (m_text[i + 1] == '*') {
      if (i >= m_unclosedCommentFrom) return std::nullopt;
      const auto end = m_text.find("*/", i + 2);
      if (end != std::string_view::npos) return end + 2;
      m_unclosedCommentFrom = i;
    }
    return std::nullopt;
  }

  std::string_view m_name;
  std::string_view m_text;
  std::size_t m_unclosedDoubleFrom = std::string_view::npos;
  std::size_t m_unclosedSingleFrom = std::string_view::npos;
  std::size_t m_unclosedCommentFrom = std::string_view::npos;
};

std::vector<SettingLine> settingLines(std::string_view name, std::string_view text) {
  return SettingLineScanner(name, text).run();
}

bool isBareLiteralCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-' || c == '/';
}

}  // namespace

std::optional<std::string> literalSettingValue(const PlistValue* value) {
  if (!value) return std::nullopt;
  std::string text;
  if (const auto* string = value->string()) {
    text = *string;
  } else if (const auto* integer = value->integer()) {
    text = std::to_string(*integer);
  } else if (const auto* real = value->real()) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *real);
    if (error != std::errc()) return std::nullopt;
    text.assign(buffer, end);
  } else {
    return std::nullopt;
  }
  if (text.empty() || text.starts_with("$(")) return std::nullopt;
  return text;
}

ProjectFileVersions projectFileVersions(const std::filesystem::path& projectFile) {
  auto root = PropertyList::read(projectFile);
  if (!root || !root->dictionary()) return {};
  const PlistValue* objectsValue = root->find("objects");
  const PlistValue* rootID = root->find("rootObject");
  if (!objectsValue || !objectsValue->dictionary() || !rootID || !rootID->string()) return {};
  const auto& objects = *objectsValue->dictionary();
  for (const auto& [id, object] : objects) {
    if (!object.dictionary()) return {};  // "objects" must map ids to objects
  }
  const PlistValue* targets = member(dictionaryAt(objects, rootID), "targets");
  if (!isListOfTexts(targets)) return {};
  const PlistValue::Array* configurations = applicationConfigurations(objects, *targets->array());
  if (!configurations) return {};

  ProjectFileVersions versions{std::string(), std::string()};
  for (const auto& configurationID : *configurations) {
    const PlistValue* settings = member(dictionaryAt(objects, &configurationID), "buildSettings");
    if (!settings || !settings->dictionary()) continue;
    if (versions.marketing->empty()) {
      if (auto value = literalSettingValue(settings->find("MARKETING_VERSION"))) versions.marketing = *value;
    }
    if (versions.build->empty()) {
      if (auto value = literalSettingValue(settings->find("CURRENT_PROJECT_VERSION"))) versions.build = *value;
    }
  }
  return versions;
}

SettingReplacement replaceSetting(std::string_view name, std::string_view value, std::string_view text) {
  SettingReplacement unchanged{std::string(text), 0};
  if (name.empty() || text.find(name) == std::string_view::npos) return unchanged;

  std::vector<SettingLine> lines = settingLines(name, text);
  if (lines.empty()) return unchanged;
  SettingReplacement result;
  std::size_t copied = 0;
  for (const auto& line : lines) {
    result.text.append(text.substr(copied, line.nameStart - copied));
    result.text.append(name).append(" = ").append(value).append(";");
    copied = line.end;
  }
  result.text.append(text.substr(copied));
  result.count = static_cast<int>(lines.size());
  return result;
}

std::optional<std::string> projectFileLiteral(std::string_view value) {
  const icu::UnicodeString text = unicode(value);
  for (int32_t i = 0; i < text.length(); ++i) {
    const char16_t c = text.charAt(i);
    if (c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029) return std::nullopt;
  }
  bool bare = !value.empty();
  for (char c : value) bare = bare && isBareLiteralCharacter(c);
  // Slashes are word characters, but "//" or "/*" where a value begins reads as a comment.
  bare = bare && value.find("//") == std::string_view::npos && value.find("/*") == std::string_view::npos;
  if (bare) return std::string(value);
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace corvale
