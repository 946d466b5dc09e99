#pragma once

#include <string>
#include <string_view>

namespace corvale::Utf8 {

// Tool output as text: well-formed UTF-8 is kept as is and every ill-formed sequence (its maximal subpart, as ICU
// and Foundation count it) becomes U+FFFD. Never fails.
std::string repaired(std::string_view bytes);
void appendRepaired(std::string_view bytes, std::string& out);

// The text without Unicode white space and line breaks at both ends (as Foundation trims a tool's output).
std::string trimmedWhitespace(std::string_view text);

}  // namespace corvale::Utf8
