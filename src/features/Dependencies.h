#pragma once

#include "clients/DeviceClient.h"
#include "clients/ResetClient.h"
#include "clients/SimulatorClient.h"
#include "clients/SlimClient.h"
#include "clients/ToolPaths.h"
#include "clients/UpdateClient.h"
#include "clients/XcodeClient.h"
#include "runtime/Clock.h"
#include "runtime/Shared.h"
#include "runtime/UserDefaults.h"
#include "support/ImageThumbnailer.h"
#include "support/Paths.h"

#include <memory>

namespace corvale {

// Everything a feature reaches outside itself. live() for the application; test() for tests, where every
// operation nobody overrode fails the test when called.
struct Dependencies {
  XcodeClient xcodeClient;
  SimulatorClient simulatorClient;
  DeviceClient deviceClient;
  SlimClient slimClient;
  ResetClient resetClient;
  UpdateClient updateClient;
  std::shared_ptr<Clock> clock;
  DateGenerator date;
  UUIDGenerator uuid;
  LocalTime localTime;
  std::shared_ptr<UserDefaults> defaults;
  std::shared_ptr<SharedRegistry> shared;
  Paths paths;
  ToolPaths tools;
  // Supplied by the application, which owns an image library; none in live() (no thumbnails).
  std::shared_ptr<const ImageThumbnailer> thumbnailer;

  static Dependencies live();
  static Dependencies test();
};

}  // namespace corvale
