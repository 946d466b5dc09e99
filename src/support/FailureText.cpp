#include "support/FailureText.h"

#include <vector>

namespace corvale {

std::string failureDescription(std::string_view heading, std::string_view output, std::size_t lineCount) {
  return std::string(heading) + "\n" + lastNonEmptyLines(output, lineCount);
}

std::string lastNonEmptyLines(std::string_view output, std::size_t lineCount) {
  // Walk back from the end so a huge output costs only its tail.
  std::vector<std::string_view> lines;
  std::size_t end = output.size();
  while (end > 0 && lines.size() < lineCount) {
    std::size_t newline = output.rfind('\n', end - 1);
    std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
    if (end > start) lines.push_back(output.substr(start, end - start));
    if (newline == std::string_view::npos) break;
    end = newline;
  }
  std::string text;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    if (line != lines.rbegin()) text += '\n';
    text += *line;
  }
  return text;
}

}  // namespace corvale
