#pragma once

#include <QApplication>

namespace corvale::testing {

// One QApplication for the whole test program, made on first use (tests run under the offscreen platform).
inline QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "corvale_views_tests";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace corvale::testing
