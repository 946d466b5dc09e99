#pragma once

#include "runtime/Result.h"
#include "support/PlistValue.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace corvale {

// Reading property lists: XML and binary through libplist, the old text format of project.pbxproj through our own
// parser. Errors are a short reason for logs and tests; callers that only need "readable or not" test the result.
namespace PropertyList {

// Any of the three formats, told apart by the first bytes.
Result<PlistValue, std::string> parse(std::string_view bytes);

// The old text format: { key = value; }, ( a, b ), <hex data>, quoted and bare strings, // and /* */ comments.
// Every scalar is a string, as in the format itself.
Result<PlistValue, std::string> parseText(std::string_view text);

// The file's bytes through parse().
Result<PlistValue, std::string> read(const std::filesystem::path& file);

// The top level when it is a dictionary; nothing for an unreadable file or another top level.
std::optional<PlistValue::Dictionary> readDictionary(const std::filesystem::path& file);

}  // namespace PropertyList

}  // namespace corvale
