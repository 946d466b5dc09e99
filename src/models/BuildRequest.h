#pragma once

#include "models/Project.h"

namespace corvale {

// What one build is asked to do.
struct BuildRequest {
  Project project;
  bool cleanFirst = false;
  bool operator==(const BuildRequest&) const = default;
};

}  // namespace corvale
