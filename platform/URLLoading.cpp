/*
 * Performs one blocking HTTP exchange for each call, on a libcurl handle of its own.
 * SendSynchronousRequest first refuses what it does not serve, then builds the header list, sets
 * the options and runs the transfer. During the transfer libcurl passes the body in pieces to
 * Write, which gathers them in a Sink on the caller's stack. The response is filled from that Sink
 * only after the transfer has succeeded.
 */
#include "platform/URLLoading.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/URL.h"

namespace platform {
namespace {

constexpr long kMaxRedirects = 10;

void InitOnce() {
  // libcurl's global setup must be done before the first handle is made; threads that arrive
  // together wait here until it is.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  size_t keep = 0;
  std::string body;
  size_t length = 0;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
  Sink* sink = static_cast<Sink*>(user);
  size_t n = size * count;
  // Keeps the start of the body and only counts the rest: with keep at 10, pieces of 8 and 5 bytes
  // store 8 and 2, and length ends at 13.
  if (sink->body.size() < sink->keep) sink->body.append(data, std::min(n, sink->keep - sink->body.size()));
  sink->length += n;
  // Must be the full piece even when bytes were dropped, as libcurl takes any other count for a
  // write error and ends the transfer.
  return n;
}

std::string HeaderLine(const std::string& name, const std::string& value) {
  std::string line = name + ": " + value;
  // Cleaned after joining, so that name and value are both covered; a CR LF inside a value becomes
  // two spaces.
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return line;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

bool SendSynchronousRequest(const URLRequest& request, size_t keepBytes, URLResponse& response,
                            std::string& error) {
  if (!IsWellFormedURLString(request.url)) {
    error = "malformed URL";
    return false;
  }
  std::string scheme = URLScheme(request.url);
  // A text without a scheme is refused here too, before libcurl could guess one for it.
  if (scheme != "http" && scheme != "https") {
    error = "unsupported URL scheme";
    return false;
  }
  if (request.method != "GET" && request.method != "POST") {
    error = "unsupported method";
    return false;
  }
  InitOnce();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    error = "no transfer handle";
    return false;
  }
  CURL* c = curl.get();
  // Suppresses the wait for "100 Continue" on larger bodies.
  std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Expect:"));
  for (const auto& [name, value] : request.headers) {
    // Appending to a list that has entries returns the same head, so headers stays the owner; on
    // failure the old list is intact and headers frees it.
    curl_slist* more = curl_slist_append(headers.get(), HeaderLine(name, value).c_str());
    if (!more) {
      error = "out of memory";
      return false;
    }
  }
  Sink sink;
  sink.keep = keepBytes;
  char message[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Keeps libcurl from using signals for its time-outs, which would be unsuitable in a process
  // with several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT,
                   long(request.timeoutSeconds > 0 ? request.timeoutSeconds : kDefaultRequestTimeoutSeconds));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
  if (request.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl does not copy this body, so request must stay unchanged until the transfer ends. The
    // explicit size lets it hold zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
  }
  CURLcode result = curl_easy_perform(c);
  if (result != CURLE_OK) {
    // libcurl may leave the buffer empty, and then its general text for the code is used.
    error = message[0] ? message : curl_easy_strerror(result);
    return false;
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  response.status = status;
  response.body = std::move(sink.body);
  response.bodyLength = sink.length;
  return true;
}

}  // namespace platform
