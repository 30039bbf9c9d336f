// Synchronous URL requests over HTTP and HTTPS (libcurl).
//
// Only the http and https schemes are served, for the first request and for
// every redirect it follows (at most 10), so a URL or a server's redirect can
// never make a request read a local file or speak another protocol. Server
// certificates are verified as libcurl does by default; the proxy settings of
// the environment apply.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The time-out of a request that sets none, as the frameworks' default.
constexpr int kDefaultRequestTimeoutSeconds = 60;

struct URLRequest {
  std::string url;             // must be well-formed (platform/URL.h)
  std::string method = "GET";  // "GET" or "POST"
  // Sent in this order after the ones libcurl adds; a field given here
  // replaces libcurl's own of that name. Control characters in a name or
  // value are sent as spaces, so a value cannot start another header line.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;         // POST only
  int timeoutSeconds = 0;   // the whole exchange; 0 or less: the default
};

struct URLResponse {
  long status = 0;           // the final HTTP status
  std::string body;          // its first keepBytes bytes
  size_t bodyLength = 0;     // the whole body's length in bytes
};

// Sends the request and waits for the whole answer or a failure. True when
// an answer arrived, whatever its HTTP status: response gets the status, the
// first keepBytes bytes of the body (the rest is read and dropped) and the
// body's length. False when none arrived (malformed URL or another scheme,
// refused connection, time-out, a broken transfer, a bad certificate), with
// a sentence in error; response is untouched then. A damaged answer (not
// HTTP, a truncated body) is a failure, never a partial success.
bool SendSynchronousRequest(const URLRequest& request, size_t keepBytes, URLResponse& response,
                            std::string& error);

}  // namespace platform
