#include "app/CorvaleApp.h"
#include "features/MinimumVersionStore.h"

#include <QApplication>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

// --minimum-version VERSION ISSUED_AT hands a forced-update floor to the store before the window shows.
bool applyMinimumVersion(int argc, char** argv, const corvale::Paths& paths) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "--minimum-version") continue;
    std::int64_t issuedAt = 0;
    std::string_view issued = i + 2 < argc ? argv[i + 2] : "";
    auto [end, error] = std::from_chars(issued.data(), issued.data() + issued.size(), issuedAt);
    if (i + 2 >= argc || error != std::errc() || end != issued.data() + issued.size()) {
      std::fprintf(stderr, "corvale: --minimum-version needs VERSION ISSUED_AT (an integer, a larger one is newer)\n");
      return false;
    }
    corvale::MinimumVersionStore::at(paths).storeIfNewer(std::string(argv[i + 1]), issuedAt);
    i += 2;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName("Corvale");
  QApplication::setQuitOnLastWindowClosed(false);  // quitting goes through the shell's quit path
  auto environment = corvale::CorvaleApp::Environment::live();
  corvale::Paths paths = environment.dependencies.paths;
  corvale::CorvaleApp app(std::move(environment));  // makes the storage folder the floor is written into
  if (!applyMinimumVersion(argc, argv, paths)) return 2;
  app.launch();
  return QApplication::exec();
}
