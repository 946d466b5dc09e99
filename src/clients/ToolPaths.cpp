#include "clients/ToolPaths.h"

#include <cstdlib>

namespace corvale {

ToolPaths ToolPaths::live() {
  const char* root = std::getenv("CORVALE_TOOL_ROOT");
  std::string value = root ? root : "";
  while (!value.empty() && value.back() == '/') value.pop_back();
  return ToolPaths{value};
}

}  // namespace corvale
