#include "HelperMode.h"

#include <cstdio>
#include <cstring>
#include <string_view>

// One program, linked into a tool root under the names of Xcode's tools; it answers according to its name.
int main(int argc, char** argv) {
  std::string_view name = argv[0];
  if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // `fake-xcode helper ...`: the process runner's test helper.
  if (name == "fake-xcode" && argc > 1 && std::strcmp(argv[1], "helper") == 0) return fakexcode::runHelper(argc - 2, argv + 2);
  std::fprintf(stderr, "fake-xcode: unknown tool %.*s\n", static_cast<int>(name.size()), name.data());
  return 1;
}
