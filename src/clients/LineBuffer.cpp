#include "clients/LineBuffer.h"

#include "support/Utf8.h"

#include <cstring>

namespace corvale {

std::vector<std::string> LineBuffer::append(std::string_view bytes) {
  std::vector<std::string> lines;
  append(bytes, lines);
  return lines;
}

void LineBuffer::append(std::string_view bytes, std::vector<std::string>& lines) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  std::lock_guard lock(m_lock);
  auto nextNewline = [&](const char* from) {
    return static_cast<const char*>(std::memchr(from, newline, static_cast<std::size_t>(end - from)));
  };
  const char* found = bytes.empty() ? nullptr : nextNewline(p);
  if (!found) {
    m_partial.append(p, end);
    return;
  }
  // The first line may have begun in an earlier read; the rest are decoded straight from `bytes`.
  if (!m_partial.empty()) {
    m_partial.append(p, found);
    lines.push_back(Utf8::repaired(m_partial));
    m_partial.clear();
  } else {
    lines.push_back(Utf8::repaired(std::string_view(p, static_cast<std::size_t>(found - p))));
  }
  p = found + 1;
  while (p < end && (found = nextNewline(p))) {
    lines.push_back(Utf8::repaired(std::string_view(p, static_cast<std::size_t>(found - p))));
    p = found + 1;
  }
  m_partial.assign(p, end);
}

std::optional<std::string> LineBuffer::flush() {
  std::lock_guard lock(m_lock);
  if (m_partial.empty()) return std::nullopt;
  std::string line = Utf8::repaired(m_partial);
  m_partial.clear();
  m_partial.shrink_to_fit();
  return line;
}

}  // namespace corvale
