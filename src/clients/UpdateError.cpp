#include "clients/UpdateError.h"

namespace corvale {

std::string UpdateError::description() const {
  switch (kind) {
    case Kind::network: return "Couldn't reach the update server. " + detail;
    case Kind::malformedManifest: return "The update server returned something Corvale couldn't read.";
  }
  return {};
}

}  // namespace corvale
