#pragma once

#include "models/ProjectListing.h"

#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// Reads `xcodebuild -list -json`: an object with optional "project" and "workspace" objects, each with optional
// "schemes" and "configurations" string arrays. xcodebuild's own lines before or after the JSON are skipped
// (runtime/OutsideJson.h); anything undecodable gives empty lists, never an error.
namespace SchemeListParser {

// The workspace's schemes when listed, otherwise the project's.
std::vector<std::string> schemes(std::string_view output);
// The project's configurations when listed, otherwise the workspace's.
std::vector<std::string> configurations(std::string_view output);
ProjectListing listing(std::string_view output);

}  // namespace SchemeListParser

}  // namespace corvale
