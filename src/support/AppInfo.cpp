#include "support/AppInfo.h"

#include "BuildInfo.h"

namespace corvale::AppInfo {

namespace {

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Every byte but the unreserved ones and `allowed` as %XX, so a blank, "&", "#" or "=" can't change the URL.
std::string percentEncoded(std::string_view text, std::string_view allowed = {}) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (unsigned char c : text) {
    if (isUnreserved(c) || allowed.find(static_cast<char>(c)) != std::string_view::npos) {
      encoded.push_back(static_cast<char>(c));
    } else {
      encoded.push_back('%');
      encoded.push_back(hex[c >> 4]);
      encoded.push_back(hex[c & 0x0F]);
    }
  }
  return encoded;
}

std::string orFallback(std::string_view value, const char* fallback) {
  return value.empty() ? std::string(fallback) : std::string(value);
}

}  // namespace

std::string version() { return orFallback(CORVALE_VERSION, "0.0.0"); }

std::string build() { return orFallback(CORVALE_BUILD, "0"); }

std::string supportMailURL() { return supportMailURL(CORVALE_SUPPORT_ADDRESS, version(), build()); }

std::string supportMailURL(std::string_view address, std::string_view version, std::string_view build) {
  if (address.empty()) return websiteURL();
  std::string subject = "Corvale " + std::string(version) + " (" + std::string(build) + ")";
  return "mailto:" + percentEncoded(address, "@+") + "?subject=" + percentEncoded(subject);
}

const std::string& websiteURL() {
  static const std::string url = "https://" + std::string(CORVALE_WEB_HOST) + "/apps/corvale/";
  return url;
}

const std::string& updateManifestURL() {
  static const std::string url = "https://" + std::string(CORVALE_WEB_HOST) + "/corvale/appcast.json";
  return url;
}

}  // namespace corvale::AppInfo
