#include "features/IssueList.h"

#include <nlohmann/json.hpp>

namespace corvale {

std::string IssueList::place(const BuildIssue& issue) {
  std::string key = issue.filePath ? "1" + *issue.filePath : "0";
  key += '\x1f' + (issue.line ? std::to_string(*issue.line) : "-");
  key += '\x1f' + (issue.column ? std::to_string(*issue.column) : "-");
  key += '\x1f' + issue.message;
  return key;
}

bool IssueList::append(const BuildIssue& issue) {
  if (!m_index) {
    m_index = std::make_unique<Index>();
    for (std::size_t i = 0; i < m_size; ++i) {
      m_index->places.insert(place((*this)[i]));
      m_index->ids.emplace((*this)[i].id, i);
    }
  }
  if (m_index->ids.contains(issue.id) || !m_index->places.insert(place(issue)).second) return false;
  m_index->ids.emplace(issue.id, m_size);

  if (!m_tail || m_tail.use_count() > 1) {
    auto tail = std::make_shared<Chunk>();
    tail->reserve(chunkSize);
    if (m_tail) tail->assign(m_tail->begin(), m_tail->end());
    m_tail = std::move(tail);
  }
  m_tail->push_back(issue);
  ++m_size;
  if (m_tail->size() == chunkSize) {
    if (!m_chunks || m_chunks.use_count() > 1)
      m_chunks = m_chunks ? std::make_shared<Chunks>(*m_chunks) : std::make_shared<Chunks>();
    m_chunks->push_back(std::move(m_tail));
    m_tail.reset();
  }
  return true;
}

const BuildIssue* IssueList::find(const UUID& id) const {
  if (m_index) {
    auto it = m_index->ids.find(id);
    return it == m_index->ids.end() ? nullptr : &(*this)[it->second];
  }
  for (const auto& issue : *this)
    if (issue.id == id) return &issue;
  return nullptr;
}

// Chunks hold fixed positions, so equal lists have equal chunks; shared ones need no look inside.
bool IssueList::operator==(const IssueList& other) const {
  if (m_size != other.m_size) return false;
  if (m_chunks != other.m_chunks)
    for (std::size_t i = 0; i < fullChunkCount(); ++i) {
      const auto& mine = (*m_chunks)[i];
      const auto& theirs = (*other.m_chunks)[i];
      if (mine != theirs && *mine != *theirs) return false;
    }
  if (m_size % chunkSize == 0 || m_tail == other.m_tail) return true;
  return *m_tail == *other.m_tail;
}

void to_json(nlohmann::json& json, const IssueList& issues) {
  json = nlohmann::json::array();
  for (const auto& issue : issues) json.push_back(issue);
}

}  // namespace corvale
