#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvale {

// The numbers of a dotted version: "1.2.3-beta" -> 1, 2, 3; "2.0b1" -> 2, 0. Empty pieces add nothing; a piece
// whose leading number characters don't read as a decimal 64-bit integer gives 0.
std::vector<std::int64_t> versionComponents(std::string_view text);

// -1, 0 or 1; missing components count as 0, so 1.0 equals 1.
int compareVersions(std::string_view a, std::string_view b);

}  // namespace corvale
