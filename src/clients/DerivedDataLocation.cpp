#include "clients/DerivedDataLocation.h"

#include "clients/Shell.h"
#include "support/DerivedDataFolders.h"

namespace corvale {

std::filesystem::path currentDerivedDataLocation(const ToolPaths& tools, const Paths& paths, const Project& project,
                                                 std::stop_token token) {
  // Read each time: the user may change the setting in Xcode while we run.
  auto custom = Shell::output(tools.defaults(), {"read", "com.apple.dt.Xcode", "IDECustomDerivedDataLocation"}, token);
  return derivedDataLocation(project, paths, custom);
}

}  // namespace corvale
