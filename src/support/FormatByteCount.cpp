#include "support/FormatByteCount.h"

#include <array>
#include <cmath>
#include <unicode/numberformatter.h>

namespace corvale {

namespace {

icu::number::LocalizedNumberFormatter formatter(int maxFractionDigits) {
  return icu::number::NumberFormatter::withLocale(icu::Locale("en", "US"))
      .precision(icu::number::Precision::minMaxFraction(0, maxFractionDigits))
      .roundingMode(UNUM_ROUND_HALFEVEN);
}

// Rounded half to even like the system's number formatter, grouped in thousands.
std::string decimal(double value, int maxFractionDigits) {
  // Setting a formatter up costs far more than formatting, and every status answer and row formats several
  // amounts; formatters are immutable, so one per precision serves every thread.
  static const std::array<icu::number::LocalizedNumberFormatter, 3> formatters = {formatter(0), formatter(1),
                                                                                  formatter(2)};
  UErrorCode status = U_ZERO_ERROR;
  auto formatted = formatters.at(static_cast<std::size_t>(maxFractionDigits)).formatDouble(value, status);
  std::string text;
  if (U_SUCCESS(status)) formatted.toString(status).toUTF8String(text);
  return text;
}

}  // namespace

std::string formatMemoryByteCount(std::int64_t bytes) {
  if (bytes == 0) return "Zero KB";
  if (bytes == 1 || bytes == -1) return decimal(static_cast<double>(bytes), 0) + " byte";
  constexpr std::array<const char*, 6> units = {"KB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes);
  if (std::fabs(value) < 1024) return decimal(value, 0) + " bytes";
  // The unit follows the exact amount, not the rounded one: 1023.9 KB reads "1,024 KB".
  std::size_t unit = 0;
  value /= 1024;
  while (unit + 1 < units.size() && std::fabs(value) >= 1024) {
    value /= 1024;
    ++unit;
  }
  int fractionDigits = unit == 0 ? 0 : unit == 1 ? 1 : 2;
  return decimal(value, fractionDigits) + " " + units[unit];
}

}  // namespace corvale
