#pragma once

#include "features/ProjectFeature.h"
#include "models/Simulator.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvale {

struct FootprintProjectIcon {
  UUID id;
  std::string name;  // the icon's help text
  std::optional<Bytes> iconImageData;
  bool operator==(const FootprintProjectIcon&) const = default;
};

struct FootprintRowPresentation {
  std::string id;
  std::string name;
  bool showsReducedMark = false;  // "memorychip" in green, labelled "Reduced memory"
  std::vector<FootprintProjectIcon> projects;
  std::string memory;             // the footprint, or "…" while unmeasured
  std::string help;
  bool operator==(const FootprintRowPresentation&) const = default;
};

struct FootprintSectionPresentation {
  std::string title = "Simulators";
  std::string summary;             // "1.5 GB of 16 GB", or "measuring…"
  std::string accessibilityLabel;  // "Booted simulators, " + summary
  std::vector<FootprintRowPresentation> rows;
  bool operator==(const FootprintSectionPresentation&) const = default;
};

namespace FootprintPresenter {

inline constexpr const char* reducedSymbol = "memorychip";
inline constexpr const char* reducedColour = "green";
inline constexpr const char* reducedLabel = "Reduced memory";

// Only booted simulators, in list order.
std::vector<Simulator> bootedSimulators(const std::vector<Simulator>& simulators);
std::string memorySummary(const std::vector<Simulator>& booted, const SlimStatusMap& slimStatus,
                          std::uint64_t physicalMemory);
std::string rowHelp(const Simulator& simulator, const std::optional<SimulatorSlimStatus>& status);

// None when no simulator is booted: the section is absent then.
std::optional<FootprintSectionPresentation> present(const std::vector<Simulator>& simulators,
                                                    const SlimStatusMap& slimStatus,
                                                    const std::vector<ProjectFeature::State>& projects,
                                                    std::uint64_t physicalMemory);

}  // namespace FootprintPresenter
}  // namespace corvale
