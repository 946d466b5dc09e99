#pragma once

#include "models/BuildIssue.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvale {

// The diagnostics of one build in arrival order, each place and message listed once.
// A build with thousands of warnings must not pay for the whole list per line: full chunks of issues are shared
// by copies and never change, so copying a list (every observer keeps one) and comparing two copies cost about
// nothing; only the short last chunk is copied, when a shared one is written. The places and ids used to refuse
// duplicates are kept by the list that appends, not by its copies.
class IssueList {
 public:
  IssueList() = default;
  IssueList(std::initializer_list<BuildIssue> issues) {
    for (const auto& issue : issues) append(issue);
  }
  IssueList(const IssueList& other) : m_chunks(other.m_chunks), m_tail(other.m_tail), m_size(other.m_size) {}
  IssueList& operator=(const IssueList& other) {
    if (this != &other) {
      m_chunks = other.m_chunks;
      m_tail = other.m_tail;
      m_size = other.m_size;
      m_index.reset();
    }
    return *this;
  }
  IssueList(IssueList&& other) noexcept { swap(other); }
  IssueList& operator=(IssueList&& other) noexcept {
    IssueList moved(std::move(other));
    swap(moved);
    return *this;
  }

  // Appends unless an issue with the same id, or with the same file, line, column and message, is listed.
  bool append(const BuildIssue& issue);

  const BuildIssue* find(const UUID& id) const;
  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const BuildIssue& operator[](std::size_t index) const {
    std::size_t chunk = index / chunkSize;
    return chunk < fullChunkCount() ? (*(*m_chunks)[chunk])[index % chunkSize] : (*m_tail)[index % chunkSize];
  }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = BuildIssue;
    using difference_type = std::ptrdiff_t;
    using pointer = const BuildIssue*;
    using reference = const BuildIssue&;
    const_iterator() = default;
    const_iterator(const IssueList* list, std::size_t index) : m_list(list), m_index(index) {}
    reference operator*() const { return (*m_list)[m_index]; }
    pointer operator->() const { return &(*m_list)[m_index]; }
    const_iterator& operator++() {
      ++m_index;
      return *this;
    }
    const_iterator operator++(int) {
      auto before = *this;
      ++m_index;
      return before;
    }
    bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

   private:
    const IssueList* m_list = nullptr;
    std::size_t m_index = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, m_size}; }

  bool operator==(const IssueList& other) const;

 private:
  static constexpr std::size_t chunkSize = 32;
  using Chunk = std::vector<BuildIssue>;
  using Chunks = std::vector<std::shared_ptr<const Chunk>>;
  struct Index {
    std::unordered_set<std::string> places;
    std::unordered_map<UUID, std::size_t> ids;
  };

  std::size_t fullChunkCount() const { return m_chunks ? m_chunks->size() : 0; }
  static std::string place(const BuildIssue& issue);
  void swap(IssueList& other) noexcept {
    std::swap(m_chunks, other.m_chunks);
    std::swap(m_tail, other.m_tail);
    std::swap(m_size, other.m_size);
    std::swap(m_index, other.m_index);
  }

  // Written in place only while this list is their one owner.
  std::shared_ptr<Chunks> m_chunks;
  std::shared_ptr<Chunk> m_tail;
  std::size_t m_size = 0;
  std::unique_ptr<Index> m_index;  // built at the first append of this value
};

void to_json(nlohmann::json& json, const IssueList& issues);

}  // namespace corvale
