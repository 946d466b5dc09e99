#include "support/Versions.h"

#include <algorithm>
#include <limits>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace corvale {

namespace {

bool isNumberCharacter(UChar32 c) {
  if (c < 0) return false;  // an ill-formed byte sequence
  auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The leading number characters of `piece` read as a decimal integer; 0 when there are none, when one is not a
// decimal digit (a Roman numeral, a superscript), or when the value overflows.
std::int64_t leadingNumber(std::string_view piece) {
  std::int64_t value = 0;
  bool overflow = false, notDecimal = false;
  int32_t i = 0, length = static_cast<int32_t>(piece.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(piece.data());
  while (i < length) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (!isNumberCharacter(c)) break;
    int32_t digit = u_charType(c) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(c) : -1;
    if (digit < 0) {
      notDecimal = true;
      continue;
    }
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) overflow = true;
    else value = value * 10 + digit;
  }
  return overflow || notDecimal ? 0 : value;
}

}  // namespace

std::vector<std::int64_t> versionComponents(std::string_view text) {
  std::vector<std::int64_t> components;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = std::min(text.find('.', start), text.size());
    if (end > start) components.push_back(leadingNumber(text.substr(start, end - start)));
    start = end + 1;
  }
  return components;
}

int compareVersions(std::string_view a, std::string_view b) {
  auto left = versionComponents(a), right = versionComponents(b);
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    std::int64_t x = i < left.size() ? left[i] : 0, y = i < right.size() ? right[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace corvale
