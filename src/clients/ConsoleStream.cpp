#include "clients/ConsoleStream.h"

namespace corvale {

const std::vector<std::pair<std::string, std::string>>& consoleAppEnvironment() {
  static const std::vector<std::pair<std::string, std::string>> variables = {{"NSUnbufferedIO", "YES"},
                                                                           {"OS_ACTIVITY_DT_MODE", "YES"}};
  return variables;
}

}  // namespace corvale
