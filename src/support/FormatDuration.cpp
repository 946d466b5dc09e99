#include "support/FormatDuration.h"

#include <charconv>
#include <cmath>

namespace corvale {

namespace {

// Fixed notation with `decimals` digits, independent of the process locale (Qt sets it from the environment).
std::string fixed(double value, int decimals) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string formatDuration(double seconds) {
  if (std::isnan(seconds) || std::isinf(seconds) || seconds < 0) return "\u2014";
  // + 0.0 turns -0.0 into 0.0, so it doesn't print with a sign.
  if (seconds < 60) return fixed(seconds + 0.0, 1) + "s";
  // In floating point, so a huge value can't overflow an integer.
  double whole = std::trunc(seconds);
  double remainder = std::fmod(whole, 60);
  return fixed((whole - remainder) / 60, 0) + "m " + fixed(remainder, 0) + "s";
}

}  // namespace corvale
