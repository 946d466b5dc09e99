#pragma once

#include "features/ProjectFeature.h"
#include "runtime/UUID.h"

#include <optional>
#include <string>
#include <vector>

namespace corvale {

// One project row of the sidebar.
struct SidebarRowPresentation {
  UUID id;
  std::string name;
  std::string caption;
  std::optional<std::string> dotColour;  // none while idle
  std::optional<std::string> badge;      // the error count, only above 0
  std::optional<Bytes> iconImageData;    // drawn when it decodes; otherwise the placeholder symbol
  bool operator==(const SidebarRowPresentation&) const = default;
};

struct SidebarPresentation {
  std::vector<SidebarRowPresentation> rows;  // busy projects first
  std::optional<UUID> selectedProjectID;
  bool canRemove = false;
  bool operator==(const SidebarPresentation&) const = default;
};

namespace SidebarPresenter {

inline constexpr const char* sectionTitle = "Projects";
inline constexpr const char* placeholderSymbol = "app.dashed";
inline constexpr const char* addSymbol = "plus";
inline constexpr const char* addHelp = "Add a project or workspace";
inline constexpr const char* removeSymbol = "minus";
inline constexpr const char* removeHelp = "Remove selected project";
inline constexpr const char* revealTitle = "Reveal in Finder";
inline constexpr const char* openInXcodeTitle = "Open in Xcode";
inline constexpr const char* removeTitle = "Remove";

// Busy projects first, in list order among themselves, then the others in list order.
std::vector<UUID> orderedProjectIDs(const std::vector<ProjectFeature::State>& projects);
// The selected simulator's name, else the name of the folder holding the project file.
std::string caption(const ProjectFeature::State& project);
// Errors only; warnings and notes are not counted.
int errorCount(const ProjectFeature::State& project);

SidebarPresentation present(const std::vector<ProjectFeature::State>& projects,
                            const std::optional<UUID>& selectedProjectID);

}  // namespace SidebarPresenter
}  // namespace corvale
