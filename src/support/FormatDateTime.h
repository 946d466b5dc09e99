#pragma once

#include "runtime/Clock.h"

#include <string>

namespace corvale {

// A date with the abbreviated date style and the short time style ("Dec 12, 2026, 7:40 PM" in en_US).
// The user's locale and time zone unless given (tests pin both).
std::string formatAbbreviatedDateTime(Date date, const std::string& locale = {}, const std::string& timeZone = {});

}  // namespace corvale
