#pragma once

#include "support/Paths.h"

namespace corvale {

// --minimum-version VERSION ISSUED_AT hands a forced-update floor to the stored floor before the window shows
// (an empty VERSION lifts it). False, with a message on stderr, when the option is malformed.
bool applyMinimumVersionOption(int argc, char** argv, const Paths& paths);

}  // namespace corvale
