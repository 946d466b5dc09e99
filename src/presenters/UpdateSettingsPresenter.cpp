/*
 * Turns the update feature's state into the Updates tab's text and flags, using libcurl's URL
 * parser to put the manifest's host into the footer.
 */
#include "presenters/UpdateSettingsPresenter.h"

#include "support/FormatDateTime.h"

#include <curl/curl.h>

namespace corvale {

std::string urlHost(const std::string& url) {
  CURLU* handle = curl_url();
  if (!handle) return {};
  std::string host;
  char* part = nullptr;
  // Both parsing and host extraction must succeed. A relative path or unparsable text leaves the
  // host empty.
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(handle, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    host = part;
    curl_free(part);
  }
  curl_url_cleanup(handle);
  return host;
}

// isChecking drives both flags, so Check Now is disabled exactly while progress shows.
UpdateSettingsPresentation UpdateSettingsPresenter::present() const {
  return {
      .automaticChecks = automaticChecks,
      .lastChecked = lastCheckedAt ? formatAbbreviatedDateTime(*lastCheckedAt, locale, timeZone) : "Never",
      .thisVersion = version + " (" + build + ")",
      .footer = "Corvale downloads a small file from " + urlHost(manifestURL) +
                " at most once a day and sends nothing about you or your projects.",
      .checkNowEnabled = !isChecking,
      .showsProgress = isChecking,
  };
}

}  // namespace corvale
