#include "support/ProjectVersions.h"

#include "support/PropertyList.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <charconv>
#include <memory>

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

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The name as a literal inside a pattern, whatever characters it holds.
std::string quotedPattern(std::string_view name) {
  std::string out = "\\Q";
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name.substr(i, 2) == "\\E") {
      out += "\\E\\\\E\\Q";
      ++i;
    } else {
      out += name[i];
    }
  }
  return out + "\\E";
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

  // A value is a quoted string (which may hold ';' and escaped quotes) or bare text up to the ';'. Only a line
  // feed ends a line, so no character inside a quoted value can start a new match.
  const std::string pattern = "(?m)(?d)^([ \\t]*)" + quotedPattern(name) +
                              " = (?:\"(?:[^\"\\\\\\n]|\\\\.)*\"[ \\t]*|[^;\\n\"]*);";
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(unicode(pattern), 0, status));
  if (U_FAILURE(status) || !compiled) return unchanged;
  const icu::UnicodeString input = unicode(text);
  std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
  if (U_FAILURE(status) || !matcher) return unchanged;

  // Built by hand rather than with a replacement template, so '$' and '\' in the value stay literal.
  const icu::UnicodeString replacementTail = unicode(std::string(name) + " = " + std::string(value) + ";");
  icu::UnicodeString output;
  int32_t copied = 0;
  int count = 0;
  while (matcher->find(status) && U_SUCCESS(status)) {
    const int32_t start = matcher->start(status);
    const int32_t end = matcher->end(status);
    if (U_FAILURE(status)) return unchanged;
    output.append(input, copied, start - copied);
    output.append(matcher->group(1, status));
    output.append(replacementTail);
    copied = end;
    ++count;
  }
  if (U_FAILURE(status) || count == 0) return unchanged;
  output.append(input, copied, input.length() - copied);
  return {utf8(output), count};
}

std::optional<std::string> projectFileLiteral(std::string_view value) {
  const icu::UnicodeString text = unicode(value);
  for (int32_t i = 0; i < text.length(); ++i) {
    const char16_t c = text.charAt(i);
    if (c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029) return std::nullopt;
  }
  bool bare = !value.empty();
  for (char c : value) bare = bare && isBareLiteralCharacter(c);
  if (bare) return std::string(value);
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace corvale
