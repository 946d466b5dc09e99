/*
 * Decodes and encodes the update manifest. decodeUpdateManifest reads the body with
 * parseOutsideJson, and from_json then requires the three strings. It checks downloadURL with
 * libcurl's URL parser before reading the optional members. Any parse or decode failure becomes
 * nothing. to_json writes each optional member only when it is set.
 */
#include "models/UpdateManifest.h"

#include "runtime/OutsideJson.h"

#include <curl/curl.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace corvale {

namespace {

using nlohmann::json;

// Only a web address may reach the download button: a tampered manifest must not open a file or an app's scheme.
bool isWebURL(const std::string& text) {
  // The unique_ptr frees the URL handle on every return path. curl_url can return null, and that
  // is treated as "not a web URL".
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  char* host = nullptr;
  // Both the scheme and the host must be retrievable, the scheme must be exactly http or https,
  // and the host must be non-empty. A URL without a host therefore fails.
  bool web = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
             curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
             (std::string_view(scheme) == "https" || std::string_view(scheme) == "http") && *host != '\0';
  curl_free(scheme);
  curl_free(host);
  return web;
}

template <class T>
std::optional<T> optionalMember(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return it->get<T>();
}

}  // namespace

void to_json(json& out, const UpdateManifest& manifest) {
  out = {{"version", manifest.version}, {"build", manifest.build}, {"downloadURL", manifest.downloadURL}};
  if (manifest.minimumSystemVersion) out["minimumSystemVersion"] = *manifest.minimumSystemVersion;
  if (manifest.releaseNotes) out["releaseNotes"] = *manifest.releaseNotes;
  if (manifest.publishedAt) out["publishedAt"] = *manifest.publishedAt;
}

void from_json(const json& in, UpdateManifest& manifest) {
  if (!in.is_object()) throw json::type_error::create(302, "the manifest is not an object", &in);
  UpdateManifest decoded;
  decoded.version = in.at("version").get<std::string>();
  decoded.build = in.at("build").get<std::string>();
  decoded.downloadURL = in.at("downloadURL").get<std::string>();
  // The URL is checked before the optional members are read, so an unsafe link rejects the
  // manifest whatever else it holds.
  if (!isWebURL(decoded.downloadURL)) throw json::other_error::create(501, "downloadURL is not a web address", &in);
  decoded.minimumSystemVersion = optionalMember<std::string>(in, "minimumSystemVersion");
  decoded.releaseNotes = optionalMember<std::vector<std::string>>(in, "releaseNotes");
  decoded.publishedAt = optionalMember<std::string>(in, "publishedAt");
  // Assigning only after every check passes leaves `manifest` unchanged whenever decoding throws.
  manifest = std::move(decoded);
}

std::optional<UpdateManifest> decodeUpdateManifest(std::string_view body) {
  auto document = parseOutsideJson(body);
  // parseOutsideJson reports unreadable text as a discarded value instead of throwing.
  if (document.is_discarded()) return std::nullopt;
  try {
    return document.get<UpdateManifest>();
  } catch (const json::exception&) {
    // Decode errors of every kind, including a rejected downloadURL, collapse into nothing.
    return std::nullopt;
  }
}

}  // namespace corvale
