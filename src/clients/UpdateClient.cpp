#include "clients/UpdateClient.h"

#include "runtime/IssueReporting.h"
#include "support/AppInfo.h"

#include <cstdlib>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace corvale {

namespace {

using Outcome = Result<UpdateManifest, UpdateError>;

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One easy handle inside its own multi handle, so a stop request can wake the wait at once.
class Transfer {
 public:
  Transfer() : m_easy(curl_easy_init()), m_multi(curl_multi_init()) {}
  ~Transfer() {
    if (m_added) curl_multi_remove_handle(m_multi, m_easy);
    if (m_headers) curl_slist_free_all(m_headers);
    if (m_easy) curl_easy_cleanup(m_easy);
    if (m_multi) curl_multi_cleanup(m_multi);
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  bool valid() const { return m_easy && m_multi; }
  CURL* easy() const { return m_easy; }
  CURLM* multi() const { return m_multi; }
  void addHeader(const char* line) { m_headers = curl_slist_append(m_headers, line); }
  curl_slist* headers() const { return m_headers; }
  bool start() { return m_added = curl_multi_add_handle(m_multi, m_easy) == CURLM_OK; }

 private:
  CURL* m_easy;
  CURLM* m_multi;
  curl_slist* m_headers = nullptr;
  bool m_added = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// libcurl's messages are sentence fragments; the user reads them after "Couldn't reach the update server. ".
std::string sentence(std::string text) {
  if (text.empty()) return "The request failed.";
  char last = text.back();
  if (last != '.' && last != '!' && last != '?') text += '.';
  return text;
}

Outcome fetch(const UpdateClient::Options& options, std::stop_token token) {
  initialiseCurlOnce();
  Transfer transfer;
  if (!transfer.valid()) return Failure{UpdateError::network("The request could not be created.")};
  std::string body;
  char errors[CURL_ERROR_SIZE] = {};
  // Neither a local cache nor a caching proxy may answer.
  transfer.addHeader("Cache-Control: no-cache");
  transfer.addHeader("Pragma: no-cache");
  CURL* easy = transfer.easy();
  curl_easy_setopt(easy, CURLOPT_URL, options.url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, options.userAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errors);
  if (!transfer.start()) return Failure{UpdateError::network("The request could not be started.")};

  CURLM* multi = transfer.multi();
  std::stop_callback wake(token, [multi] { curl_multi_wakeup(multi); });
  for (;;) {
    if (token.stop_requested()) return Failure{UpdateError::network("The request was cancelled.")};
    int running = 0;
    CURLMcode code = curl_multi_perform(multi, &running);
    if (code == CURLM_OK && running == 0) break;
    if (code == CURLM_OK) code = curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    if (code != CURLM_OK) return Failure{UpdateError::network(sentence(curl_multi_strerror(code)))};
  }
  int left = 0;
  CURLcode result = CURLE_OK;
  while (CURLMsg* message = curl_multi_info_read(multi, &left))
    if (message->msg == CURLMSG_DONE) result = message->data.result;
  if (result != CURLE_OK)
    return Failure{UpdateError::network(sentence(errors[0] ? errors : curl_easy_strerror(result)))};

  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299)
    return Failure{UpdateError::network("The server returned HTTP " + std::to_string(status) + ".")};
  auto manifest = decodeUpdateManifest(body);
  if (!manifest) return Failure{UpdateError::malformedManifest()};
  return *manifest;
}

}  // namespace

std::string UpdateClient::manifestURL() {
  const char* override = std::getenv("CORVALE_UPDATE_MANIFEST_URL");
  return override && *override ? std::string(override) : AppInfo::updateManifestURL();
}

std::string UpdateClient::userAgent(std::string_view version) { return "Corvale/" + std::string(version) + " (macOS)"; }

UpdateClient UpdateClient::live() { return live(Options{manifestURL(), userAgent(AppInfo::version())}); }

UpdateClient UpdateClient::live(Options options) {
  return UpdateClient{[options = std::move(options)](std::stop_token token) -> Outcome {
    try {
      return fetch(options, std::move(token));
    } catch (const std::exception& error) {
      return Failure{UpdateError::network(sentence(error.what()))};
    }
  }};
}

UpdateClient UpdateClient::test() {
  return UpdateClient{[](std::stop_token) -> Outcome {
    reportIssue("Unimplemented: updateClient.check");
    return Failure{UpdateError::network("Unimplemented.")};
  }};
}

}  // namespace corvale
