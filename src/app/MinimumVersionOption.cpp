#include "app/MinimumVersionOption.h"

#include "features/MinimumVersionStore.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace corvale {

bool applyMinimumVersionOption(int argc, char** argv, const Paths& paths) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--minimum-version") continue;
    std::int64_t issuedAt = 0;
    std::string_view issued = i + 2 < argc ? argv[i + 2] : "";
    auto [end, error] = std::from_chars(issued.data(), issued.data() + issued.size(), issuedAt);
    if (i + 2 >= argc || issued.empty() || error != std::errc() || end != issued.data() + issued.size()) {
      std::fprintf(stderr, "corvale: --minimum-version needs VERSION ISSUED_AT (an integer, a larger one is newer)\n");
      return false;
    }
    MinimumVersionStore::at(paths).storeIfNewer(std::string(argv[i + 1]), issuedAt);
    i += 2;
  }
  return true;
}

}  // namespace corvale
