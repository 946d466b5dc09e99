#include "support/Utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>

namespace corvale::Utf8 {

namespace {

constexpr char replacement[] = "\xEF\xBF\xBD";

// Bytes before the first one at or above 0x80, eight at a time.
std::size_t asciiPrefix(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    if (word & 0x8080808080808080ULL) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// The length of the well-formed sequence at p, or 0 and in `invalid` the length of the maximal subpart of a
// well-formed sequence found there (at least 1), which becomes one U+FFFD.
std::size_t sequenceLength(const std::uint8_t* p, std::size_t n, std::size_t& invalid) {
  const std::uint8_t lead = p[0];
  std::size_t trail;
  std::uint8_t low = 0x80, high = 0xBF;  // the allowed range of the first trailing byte
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    if (lead == 0xE0) low = 0xA0;       // no overlong forms
    else if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    if (lead == 0xF0) low = 0x90;
    else if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    invalid = 1;
    return 0;
  }
  for (std::size_t i = 1; i <= trail; ++i) {
    if (i >= n || p[i] < low || p[i] > high) {
      invalid = i;
      return 0;
    }
    low = 0x80;
    high = 0xBF;
  }
  return trail + 1;
}

}  // namespace

void appendRepaired(std::string_view bytes, std::string& out) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  std::size_t run = 0;  // start of the well-formed bytes not yet copied
  while (i < n) {
    i += asciiPrefix(p + i, n - i);
    if (i >= n) break;
    std::size_t invalid = 0;
    if (std::size_t length = sequenceLength(p + i, n - i, invalid)) {
      i += length;
      continue;
    }
    out.append(bytes.data() + run, i - run);
    out.append(replacement, 3);
    i += invalid;
    run = i;
  }
  out.append(bytes.data() + run, n - run);
}

std::string repaired(std::string_view bytes) {
  std::string out;
  appendRepaired(bytes, out);
  return out;
}

std::string trimmedWhitespace(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    begin = next;
  }
  int32_t end = length;
  while (end > begin) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, begin, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

}  // namespace corvale::Utf8
