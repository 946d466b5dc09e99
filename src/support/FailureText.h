#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvale {

// A tool failure as users see it: `heading` ("simctl failed:"), a line break, then the last `lineCount`
// non-empty lines of the tool's output joined by line breaks.
std::string failureDescription(std::string_view heading, std::string_view output, std::size_t lineCount);

// The last `count` non-empty lines of `text`, joined by line breaks.
std::string lastNonEmptyLines(std::string_view text, std::size_t count);

}  // namespace corvale
