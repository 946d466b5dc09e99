#pragma once

#include "clients/ToolPaths.h"
#include "models/Project.h"
#include "support/Paths.h"

#include <filesystem>
#include <stop_token>

namespace corvale {

// The project's DerivedData folder as Xcode's settings place it now (`defaults read com.apple.dt.Xcode
// IDECustomDerivedDataLocation`). Unset (defaults exits 1), empty, or a tool that can't start: the default folder.
std::filesystem::path currentDerivedDataLocation(const ToolPaths& tools, const Paths& paths, const Project& project,
                                                 std::stop_token token = {});

}  // namespace corvale
