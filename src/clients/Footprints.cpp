#include "clients/Footprints.h"

#include <charconv>
#include <unordered_set>

namespace corvale {

std::map<std::string, std::int32_t> launchdSimPIDs(std::string_view pgrepOutput,
                                                   const std::vector<std::string>& udids) {
  std::map<std::string, std::int32_t> pids;
  std::vector<std::string> needles;
  needles.reserve(udids.size());
  for (const auto& udid : udids) needles.push_back("/" + udid + "/" + std::string(launchdBootstrapPattern));
  while (!pgrepOutput.empty()) {
    auto end = pgrepOutput.find('\n');
    auto line = pgrepOutput.substr(0, end);
    pgrepOutput.remove_prefix(end == std::string_view::npos ? pgrepOutput.size() : end + 1);
    auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) continue;
    auto word = line.substr(start, line.find(' ', start) - start);
    std::int32_t pid = 0;
    auto [last, error] = std::from_chars(word.data(), word.data() + word.size(), pid);
    if (error != std::errc() || last != word.data() + word.size()) continue;
    for (std::size_t i = 0; i < udids.size(); ++i)
      if (line.find(needles[i]) != std::string_view::npos) pids[udids[i]] = pid;
  }
  return pids;
}

std::unordered_map<std::int32_t, std::vector<std::int32_t>> childrenByParent(const ProcessInfo& processes) {
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> children;
  for (auto pid : processes.listAllPIDs())
    if (auto parent = processes.parent(pid)) children[*parent].push_back(pid);
  return children;
}

std::map<std::string, SimulatorFootprint> measureFootprints(const std::vector<std::string>& udids,
                                                            const PgrepRunner& pgrep, const ProcessInfo& processes) {
  std::map<std::string, SimulatorFootprint> result;
  if (udids.empty()) return result;
  auto output = pgrep();
  if (!output) return result;
  auto roots = launchdSimPIDs(*output, udids);
  if (roots.empty()) return result;
  auto children = childrenByParent(processes);
  for (const auto& [udid, root] : roots) {
    std::vector<std::int32_t> stack{root};
    std::unordered_set<std::int32_t> visited;
    std::int64_t bytes = 0;
    while (!stack.empty()) {
      auto pid = stack.back();
      stack.pop_back();
      if (!visited.insert(pid).second) continue;
      bytes += processes.footprint(pid).value_or(0);
      if (auto found = children.find(pid); found != children.end())
        stack.insert(stack.end(), found->second.begin(), found->second.end());
    }
    result[udid] = SimulatorFootprint{static_cast<int>(visited.size()), bytes};
  }
  return result;
}

}  // namespace corvale
