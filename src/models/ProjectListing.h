#pragma once

#include <string>
#include <vector>

namespace corvale {

// The schemes and configurations of one project, in xcodebuild's order.
struct ProjectListing {
  std::vector<std::string> schemes;
  std::vector<std::string> configurations;
  bool operator==(const ProjectListing&) const = default;
};

}  // namespace corvale
