#pragma once

#include <regex.h>
#include <string>

namespace fakexcode {

// The pattern pgrep and pkill take: an extended regular expression, as on macOS.
class Pattern {
 public:
  // Throws a ToolError ("<tool>: illegal regular expression: ...", exit 2) when it does not compile.
  Pattern(const std::string& tool, const std::string& expression, bool ignoreCase = false);
  ~Pattern();
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  bool matches(const std::string& text) const;

 private:
  regex_t m_regex;
};

}  // namespace fakexcode
