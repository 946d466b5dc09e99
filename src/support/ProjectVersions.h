#pragma once

#include "support/PlistValue.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvale {

// The marketing version and build number an app target sets literally in project.pbxproj. Both are absent when
// the file can't be read or has no application target; both are present, possibly empty, otherwise.
struct ProjectFileVersions {
  std::optional<std::string> marketing;
  std::optional<std::string> build;
  bool operator==(const ProjectFileVersions&) const = default;
};

// Reads the first application target's configurations in order; the first literal value of each setting wins.
ProjectFileVersions projectFileVersions(const std::filesystem::path& projectFile);

// A text (or a number as decimal text) that is not empty and not a "$(...)" reference.
std::optional<std::string> literalSettingValue(const PlistValue* value);

struct SettingReplacement {
  std::string text;
  int count = 0;
  bool operator==(const SettingReplacement&) const = default;
};

// Rewrites every line `<indent>NAME = <value>;` to carry `value`, inserted exactly as given (the caller encodes
// it with projectFileLiteral). A quoted old value may hold ';'. The rest of each line stays. Lines are ended by
// a line feed or a carriage return; a line inside another quoted value or a comment is none of the file's lines,
// and an old value that runs onto the next line is not replaced.
SettingReplacement replaceSetting(std::string_view name, std::string_view value, std::string_view text);

// How a value is written into project.pbxproj so that it stays one value on one line and reads back unchanged:
// bare when made only of letters, digits and "._-/" without "//" or "/*", otherwise quoted with '"' and '\'
// escaped. Nothing for a value holding a line break or another control character, which the file can't hold on
// one line.
std::optional<std::string> projectFileLiteral(std::string_view value);

}  // namespace corvale
