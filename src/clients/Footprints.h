#pragma once

#include "models/SimulatorFootprint.h"
#include "support/ProcessInfo.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvale {

// The pattern pgrep is asked for; a simulator's root process holds "/<UDID>" right before it.
inline constexpr std::string_view launchdBootstrapPattern = "data/var/run/launchd_bootstrap";

// `pgrep -lf <pattern>` as Shell::output gives it: trimmed output, or nothing when no process matched.
using PgrepRunner = std::function<std::optional<std::string>()>;

// For each UDID whose root launchd process is found: the size of its process tree and the physical memory of its
// processes. Never fails: what cannot be read is left out or counts as zero.
std::map<std::string, SimulatorFootprint> measureFootprints(const std::vector<std::string>& udids,
                                                            const PgrepRunner& pgrep, const ProcessInfo& processes);

// The root launchd process of each UDID, from pgrep's "PID full-command-line" lines; a later line wins.
std::map<std::string, std::int32_t> launchdSimPIDs(std::string_view pgrepOutput, const std::vector<std::string>& udids);

// One snapshot of the process table: each parent's children in listing order. Processes whose parent cannot be
// read are left out.
std::unordered_map<std::int32_t, std::vector<std::int32_t>> childrenByParent(const ProcessInfo& processes);

}  // namespace corvale
