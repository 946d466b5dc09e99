#pragma once

#include <string>

namespace corvale {

// "12.3s" below a minute, "2m 5s" from a minute on, "—" for a negative, infinite or undefined value.
std::string formatDuration(double seconds);

}  // namespace corvale
