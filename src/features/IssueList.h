#pragma once

#include "models/BuildIssue.h"
#include "runtime/IdentifiedVector.h"

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <unordered_set>

namespace corvale {

// The diagnostics of one build in arrival order, each place and message listed once. A build with thousands of
// warnings must not pay a scan of the whole list per line, so the places already listed are kept in a set.
class IssueList {
 public:
  IssueList() = default;
  IssueList(std::initializer_list<BuildIssue> issues) {
    for (const auto& issue : issues) append(issue);
  }

  // Appends unless an issue with the same file, line, column and message is listed (id and severity aside).
  bool append(const BuildIssue& issue) {
    if (!m_places.insert(place(issue)).second) return false;
    if (!m_issues.append(issue)) {
      m_places.erase(place(issue));
      return false;
    }
    return true;
  }

  const BuildIssue* find(const UUID& id) const { return m_issues.find(id); }
  std::size_t size() const { return m_issues.size(); }
  bool empty() const { return m_issues.empty(); }
  const BuildIssue& operator[](std::size_t index) const { return m_issues[index]; }
  auto begin() const { return m_issues.begin(); }
  auto end() const { return m_issues.end(); }
  const IdentifiedVector<BuildIssue>& elements() const { return m_issues; }

  bool operator==(const IssueList& other) const { return m_issues == other.m_issues; }

 private:
  static std::string place(const BuildIssue& issue) {
    std::string key = issue.filePath ? "1" + *issue.filePath : "0";
    key += '\x1f' + (issue.line ? std::to_string(*issue.line) : "-");
    key += '\x1f' + (issue.column ? std::to_string(*issue.column) : "-");
    key += '\x1f' + issue.message;
    return key;
  }

  IdentifiedVector<BuildIssue> m_issues;
  std::unordered_set<std::string> m_places;
};

inline void to_json(nlohmann::json& json, const IssueList& issues) { to_json(json, issues.elements()); }

}  // namespace corvale
