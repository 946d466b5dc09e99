#include "Pattern.h"

#include "ToolError.h"

namespace fakexcode {

Pattern::Pattern(const std::string& tool, const std::string& expression, bool ignoreCase) {
  if (regcomp(&m_regex, expression.c_str(), REG_EXTENDED | REG_NOSUB | (ignoreCase ? REG_ICASE : 0)) != 0)
    throw ToolError(tool + ": illegal regular expression: " + expression, 2);
}

Pattern::~Pattern() { regfree(&m_regex); }

bool Pattern::matches(const std::string& text) const { return regexec(&m_regex, text.c_str(), 0, nullptr, 0) == 0; }

}  // namespace fakexcode
