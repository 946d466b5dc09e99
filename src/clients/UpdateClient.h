#pragma once

#include "clients/UpdateError.h"
#include "models/UpdateManifest.h"
#include "runtime/Result.h"

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace corvale {

// Fetches the maker's update manifest. Holds no state and never compares versions: the manifest as the server
// sent it, or an UpdateError. Stopping the token ends a running request at once.
struct UpdateClient {
  std::function<Result<UpdateManifest, UpdateError>(std::stop_token)> check;

  struct Options {
    std::string url;
    std::string userAgent;
    std::chrono::milliseconds timeout{15'000};
  };

  // One GET of the manifest URL, no caches, redirects followed to https only. The URL is the maker's unless
  // CORVALE_UPDATE_MANIFEST_URL names another (tests and demos point it at a local server).
  static UpdateClient live();
  static UpdateClient live(Options options);
  // Calling check reports an unimplemented dependency and fails.
  static UpdateClient test();

  static std::string manifestURL();
  // "Corvale/1.4.2 (macOS)"
  static std::string userAgent(std::string_view version);
};

}  // namespace corvale
