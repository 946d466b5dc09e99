#pragma once

#include <string>
#include <string_view>

namespace corvale {

// The application's own version, build and web addresses. Version and build come from the build; the web host
// and support address are build settings (CORVALE_WEB_HOST, CORVALE_SUPPORT_ADDRESS).
namespace AppInfo {

std::string version();  // "0.0.0" when the build gave none
std::string build();    // "0" when the build gave none

// mailto:<support address>?subject=Corvale <version> (<build>); the product page when no address is set.
std::string supportMailURL();
std::string supportMailURL(std::string_view address, std::string_view version, std::string_view build);

const std::string& websiteURL();         // https://<host>/apps/corvale/
const std::string& updateManifestURL();  // https://<host>/corvale/appcast.json

}  // namespace AppInfo

}  // namespace corvale
