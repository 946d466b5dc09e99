#pragma once

#include "support/ProcessInfo.h"

#include <map>

namespace corvale {

// A process table written by the test: a missing parent or footprint reads as unreadable. A pid listed twice
// answers its parents in listing order, as a pid reused between two reads would (that is how cycles arise).
class FakeProcessInfo final : public ProcessInfo {
 public:
  struct Entry {
    std::int32_t pid = 0;
    std::optional<std::int32_t> parent;
    std::optional<std::int64_t> footprint;
  };

  explicit FakeProcessInfo(std::vector<Entry> entries) : m_entries(std::move(entries)) {}

  std::vector<std::int32_t> listAllPIDs() const override {
    std::vector<std::int32_t> pids;
    for (const auto& entry : m_entries) pids.push_back(entry.pid);
    return pids;
  }
  std::optional<std::int32_t> parent(std::int32_t pid) const override {
    std::vector<const Entry*> matches;
    for (const auto& entry : m_entries)
      if (entry.pid == pid) matches.push_back(&entry);
    if (matches.empty()) return std::nullopt;
    return matches[m_parentReads[pid]++ % matches.size()]->parent;
  }
  std::optional<std::int64_t> footprint(std::int32_t pid) const override {
    const auto* entry = find(pid);
    return entry ? entry->footprint : std::nullopt;
  }

 private:
  const Entry* find(std::int32_t pid) const {
    for (const auto& entry : m_entries)
      if (entry.pid == pid) return &entry;
    return nullptr;
  }
  std::vector<Entry> m_entries;
  mutable std::map<std::int32_t, std::size_t> m_parentReads;
};

}  // namespace corvale
