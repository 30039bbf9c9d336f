// System services: HTTP requests against a local server of the test's own,
// running programs with hostile arguments, user folders under a set
// environment, version texts, screens, the pasteboard, labels and the
// workspace.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/CFString.h"
#include "platform/FinderLabels.h"
#include "platform/Pasteboard.h"
#include "platform/ProcessInfo.h"
#include "platform/Screens.h"
#include "platform/Sound.h"
#include "platform/Workspace.h"
#include "support/SystemServices.h"
#include "tests/fixtures/ScopedEnvironment.h"
#include "tests/fixtures/TestHost.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// ---- A one-thread HTTP server on 127.0.0.1 ------------------------------------

struct HttpRequest {
  std::string method, target, body;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in order
  // Returns the first header of that name, which must be given in lower case. A missing header and
  // an empty one both give an empty string; Count tells them apart and also shows duplicates.
  std::string Header(const std::string& name) const {
    for (const auto& [n, v] : headers)
      if (n == name) return v;
    return {};
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& h : headers) n += h.first == name;
    return n;
  }
};

struct HttpReply {
  int status = 200;
  std::string body;
  std::vector<std::string> extraHeaders;
  bool silent = false;  // accept, read, never answer
};

HttpReply Reply(int status, std::string body, std::vector<std::string> extraHeaders = {}) {
  HttpReply r;
  r.status = status;
  r.body = std::move(body);
  r.extraHeaders = std::move(extraHeaders);
  return r;
}

// Serves one connection at a time on its own thread. The handler runs on that thread, so whatever
// it captures by reference has to outlive the server. The test thread and the server thread share
// requests_, guarded by lock_, and the atomic stop_.
class HttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequest&)>;
  explicit HttpServer(Handler handler) : handler_(std::move(handler)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, and getsockname below reads back which one it
    // was. Parallel test runs therefore do not compete for a fixed number.
    addr.sin_port = 0;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 8) != 0) {
      ADD_FAILURE() << "test server cannot listen";
      return;
    }
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started last, when the socket listens and port_ is known. If listening fails, the
    // constructor returns before this line, and the destructor finds no thread to join.
    thread_ = std::thread([this] { Serve(); });
  }
  ~HttpServer() {
    // The order matters: the flag ends the loop in Serve, the join waits for it, and the socket is
    // closed after that. Closing earlier would leave the thread polling a descriptor that may
    // already belong to something else.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(fd_);
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<HttpRequest> Requests() {
    // Hands out a copy made under the lock, so the caller can read it while the server thread goes
    // on adding requests.
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The wait is limited to 20 ms so that stop_ is looked at regularly; a blocking accept would
      // hang the destructor when no further client connects.
      if (poll(&p, 1, 20) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      // A client that connects but sends nothing makes recv fail after five seconds, so it cannot
      // hold up the server thread, and with it the join, for good.
      timeval tv{5, 0};
      setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      HttpRequest request;
      if (Read(c, request)) {
        {
          // The request is stored before the reply goes out, so a test that has received its
          // answer will find the request in Requests(). The inner block releases the lock before
          // the handler runs.
          std::lock_guard<std::mutex> guard(lock_);
          requests_.push_back(request);
        }
        HttpReply reply = handler_(request);
        // A silent reply keeps the connection open without a byte until the server is destroyed.
        // Closing it at once would show the client an ended connection instead of a timeout.
        if (reply.silent) {
          while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else {
          std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\nContent-Length: " +
                            std::to_string(reply.body.size()) + "\r\nConnection: close\r\n";
          for (const std::string& h : reply.extraHeaders) out += h + "\r\n";
          out += "\r\n" + reply.body;
          // send may take just part of the data, so the loop continues from the count sent so far.
          // MSG_NOSIGNAL turns a connection the client has already closed into an error result;
          // without it, SIGPIPE would end the test process.
          for (size_t sent = 0; sent < out.size();) {
            ssize_t n = send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
          }
        }
      }
      close(c);
    }
  }

  // Collects bytes until the blank line that ends the headers, then reads as much body as
  // Content-Length announces. Returns false when the client closes, fails or times out before the
  // request is complete; Serve then drops the connection without recording it.
  static bool Read(int c, HttpRequest& request) {
    std::string data;
    char buf[4096];
    size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) return false;
      data.append(buf, size_t(n));
    }
    std::string head = data.substr(0, end);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // The target lies between the first and the last blank. In "GET /ok HTTP/1.1" these are at 3
    // and 7, so three characters from position 4 are taken: "/ok". Using the last blank keeps a
    // target with a blank inside in one piece.
    size_t s1 = first.find(' '), s2 = first.rfind(' ');
    request.method = first.substr(0, s1);
    request.target = first.substr(s1 + 1, s2 - s1 - 1);
    // Here at points to the line break before a header, so the line starts two characters later.
    // The last header has no break after it; next is then npos, which takes the rest of the text
    // and ends the loop.
    for (size_t at = lineEnd; at != std::string::npos && at < head.size();) {
      size_t next = head.find("\r\n", at + 2);
      std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        // tolower is undefined for negative values other than EOF, and a plain char above 127 may
        // be negative, hence the cast.
        for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers.emplace_back(name, value);
      }
      at = next;
    }
    // Without the header the text is empty and atol gives 0, so a GET request does not wait for a
    // body.
    size_t length = size_t(std::atol(request.Header("content-length").c_str()));
    // The last recv may have brought part of the body along with the headers. Those bytes are kept
    // here, and the loop below fetches just what is still missing.
    request.body = data.substr(end + 4);
    while (request.body.size() < length) {
      ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) return false;
      request.body.append(buf, size_t(n));
    }
    return true;
  }

  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::vector<HttpRequest> requests_;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort() {
  // Binding to port 0 reserves a free port, and closing the socket without ever listening leaves a
  // number at which a connection is refused straight away.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Owns a CFString for as long as the object lives. A temporary lasts to the end of the full
// expression, so CFText(...) can be written directly as a call argument.
class CFText {
 public:
  explicit CFText(const std::string& ascii) {
    // Widens byte by byte, which is correct for ASCII alone; the bytes of a UTF-8 character would
    // become separate units.
    std::u16string units(ascii.begin(), ascii.end());
    s_ = CFStringCreateWithCharacters(reinterpret_cast<const UniChar*>(units.data()), CFIndex(units.size()));
  }
  ~CFText() { CFRelease(s_); }
  operator CFStringRef() const { return s_; }

 private:
  CFStringRef s_;
};

// A buffer of exactly `size` bytes, so that AddressSanitizer sees any write
// past it, filled with 'X' to show what was not written.
std::vector<char> Buffer(size_t size) { return std::vector<char>(size, 'X'); }

// Proxies of the environment would take the requests away from the local
// server.
class Http : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(v);
  }
};

TEST_F(Http, AnswerIsCopiedWhateverItsStatus) {
  HttpServer server([](const HttpRequest& r) {
    if (r.target == "/ok") return Reply(200, "hello");
    return Reply(404, "not here");
  });
  struct Case {
    const char* name;
    const char* path;
    const char* expected;
  } cases[] = {{"success", "/ok", "hello"}, {"error page", "/missing", "not here"}};
  for (const Case& c : cases) {
    auto out = Buffer(64);
    // The result tells whether an answer arrived, not what its status was: the 404 page also gives
    // 0 and its body is copied.
    short r = LoadURLIntoString(CFText(server.Url(c.path)), out.data(), 64, 5);
    EXPECT_EQ(r, 0) << c.name;
    EXPECT_STREQ(out.data(), c.expected) << c.name;
  }
  ASSERT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[0].method, "GET");
}

TEST_F(Http, LongBodyIsCutAtTheBuffer) {
  std::string body(10000, 'a');
  // Repeating the alphabet gives neighbouring bytes different values, so a skipped or shifted
  // block shows up, which a body of one letter would hide.
  for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + i % 26);
  HttpServer server([&](const HttpRequest&) { return Reply(200, body); });
  struct Case {
    const char* name;
    short size;
  } cases[] = {{"size 1: only the end byte", 1}, {"shorter than the body", 100},
               {"one byte short", 10000}, {"room for all", 10001}, {"more than enough", 20000}};
  for (const Case& c : cases) {
    auto out = Buffer(size_t(c.size));
    short r = LoadURLIntoString(CFText(server.Url("/big")), out.data(), c.size, 5);
    // One byte is reserved for the end byte: size 10000 keeps 9999 characters, size 10001 keeps
    // all 10000, and size 1 keeps none.
    size_t kept = std::min(body.size(), size_t(c.size - 1));
    EXPECT_EQ(r, 0) << c.name;
    EXPECT_EQ(std::string(out.data()), body.substr(0, kept)) << c.name << ": size " << c.size;
  }
}

TEST_F(Http, FailuresLeaveTheBufferUntouched) {
  HttpServer server([](const HttpRequest& r) {
    if (r.target == "/to-file") return Reply(302, "", {"Location: file:///etc/hostname"});
    return Reply(200, "should not be read");
  });
  std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  struct Case {
    const char* name;
    std::string url;
  } cases[] = {
      {"refused connection", refused},
      {"malformed: a space", server.Url("/a b")},
      {"a local file", "file:///etc/hostname"},
      {"another scheme", "ftp://127.0.0.1/x"},
      {"redirect to a local file", server.Url("/to-file")},
      {"no scheme", "127.0.0.1/x"},
  };
  for (const Case& c : cases) {
    auto out = Buffer(32);
    short r = LoadURLIntoString(CFText(c.url), out.data(), 32, 5);
    EXPECT_EQ(r, -1) << c.name << ": " << c.url;
    // The full 32 bytes are compared, so a failure may not write even an end byte. A caller cannot
    // count on an empty string after -1 and has to look at the result first.
    EXPECT_EQ(std::string(out.data(), 32), std::string(32, 'X')) << c.name;
  }
}

TEST_F(Http, SilentServerTimesOut) {
  HttpServer server([](const HttpRequest&) { HttpReply r;
    r.silent = true;
    return r;
  });
  auto out = Buffer(16);
  auto start = std::chrono::steady_clock::now();
  // The last argument is the time limit in seconds. One second keeps the test short, and the bound
  // of ten below leaves room for a slow machine while still catching a call that ignores the
  // limit.
  EXPECT_EQ(LoadURLIntoString(CFText(server.Url("/")), out.data(), 16, 1), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(out[0], 'X');
}

TEST_F(Http, PlusIsSentEscaped) {
  HttpServer server([](const HttpRequest&) { return Reply(200, "ok"); });
  auto out = Buffer(8);
  // The plus is expected as %2B in the path and in the query. Form decoding reads a bare plus as a
  // blank, so "1+2" would otherwise reach many servers as "1 2".
  ASSERT_EQ(LoadURLIntoString(CFText(server.Url("/q+1?a=1+2")), out.data(), 8, 5), 0);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].target, "/q%2B1?a=1%2B2");
}

TEST_F(Http, JoinedQueryIsEscaped) {
  HttpServer server([](const HttpRequest&) { return Reply(200, "ok"); });
  struct Case {
    const char* name;
    const char* query;
    const char* expectedTarget;
  } cases[] = {
      {"blank and percent", "name=a b&x=100%", "/find?name=a%20b&x=100%25"},
      {"plus after escaping", "a=1+1", "/find?a=1%2B1"},
      {"quotes and angles", "q=\"<x>\"", "/find?q=%22%3Cx%3E%22"},
      {"line break cannot start a header", "a\r\nX-Injected: 1", "/find?a%0D%0AX-Injected:%201"},
  };
  std::string base = server.Url("/find?");
  for (const Case& c : cases) {
    auto out = Buffer(8);
    EXPECT_EQ(LoadURLIntoString(base.c_str(), c.query, out.data(), 8, 5), 0) << c.name;
    ASSERT_FALSE(server.Requests().empty());
    EXPECT_EQ(server.Requests().back().target, c.expectedTarget) << c.name << ": query " << c.query;
    // Had the line break been sent as it is, the text after it would have arrived as a header of
    // its own, and Count would be 1.
    EXPECT_EQ(server.Requests().back().Count("x-injected"), 0) << c.name;
  }
  size_t before = server.Requests().size();
  auto out = Buffer(8);
  // The literal is split before the "e" because a hex escape takes in as many hex digits as
  // follow, and "\x9Fe" would be read as one oversized character.
  EXPECT_EQ(LoadURLIntoString(base.c_str(), "name=Gr\xC3\xBC\xC3\x9F" "e", out.data(), 8, 5), -1);
  EXPECT_EQ(server.Requests().size(), before) << "a text that is not ASCII is not sent";
}

TEST_F(Http, FormPostSendsBodyAndHeaders) {
  platform::SetSystemVersion("10.15.7", std::nullopt);
  HttpServer server([](const HttpRequest& r) { return Reply(201, "got " + r.body); });
  const char* body = "a=1&b=x%20y";
  auto out = Buffer(64);
  EXPECT_EQ(LoadPostURLIntoString(CFText(server.Url("/form")), body, out.data(), 64, 5), 0);
  EXPECT_STREQ(out.data(), "got a=1&b=x%20y");
  ASSERT_EQ(server.Requests().size(), 1u);
  const HttpRequest r = server.Requests()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, body);
  // Header returns just the first match, so a second Content-Length, added beside the one of the
  // HTTP library, would show up in this count alone.
  EXPECT_EQ(r.Count("content-length"), 1);
  EXPECT_EQ(r.Header("content-length"), std::to_string(std::strlen(body)));
  EXPECT_EQ(r.Header("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.Header("user-agent"), platform::ApplicationName() + " - macOS 10.15.7");
  platform::SetSystemVersion(std::nullopt, std::nullopt);
}

// ---- Running a program ----------------------------------------------------------

// A script that writes each argument, NUL-terminated, to args.out in its
// current folder, and exits with the status given in EXIT_WITH (default 0).
class Task : public ::testing::Test {
 protected:
  void SetUp() override {
    script = (dir.path / "echo-args").string();
    // "$@" in quotes passes on each argument separately, and the NUL after each one keeps empty
    // arguments and line breaks distinguishable. As args.out is a relative name, finding it in the
    // work folder also proves that the program was started there.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > args.out\n"
                             "exit ${EXIT_WITH:-0}\n";
    fs::permissions(script, fs::perms::owner_all);
    work = dir.path / "work";
    fs::create_directory(work);
  }
  std::vector<std::string> Received() const {
    std::ifstream in(work / "args.out", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    // Each piece ends at a NUL, so the bytes "a", NUL, NUL give "a" and an empty string. An empty
    // or missing file gives an empty list.
    for (size_t at = 0; at < all.size();) {
      size_t end = all.find('\0', at);
      args.push_back(all.substr(at, end - at));
      at = end + 1;
    }
    return args;
  }
  TempDir dir;
  std::string script;
  fs::path work;
};

TEST_F(Task, ShellMetacharactersReachTheProgramUnchanged) {
  // This file appears just if a shell interprets one of the arguments, since the script itself
  // does not create it.
  std::string marker = (dir.path / "pwned").string();
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"command separators", {"; touch " + marker, "&& touch " + marker, "| touch " + marker, "\ntouch " + marker,
                              "x"}},
      {"substitutions", {"$(touch " + marker + ")", "`touch " + marker + "`", "${HOME}", "$0", "*"}},
      {"quotes and blanks", {"a b", "'", "\"", "\\", " "}},
      {"empty arguments", {"", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    // The previous output is removed first; otherwise a run that did not start could pass with the
    // arguments of the case before.
    fs::remove(work / "args.out");
    int status = RunTaskCommand(script.c_str(), work.c_str(), c.args[0].c_str(), c.args[1].c_str(),
                                c.args[2].c_str(), c.args[3].c_str(), c.args[4].c_str());
    EXPECT_EQ(status, 0) << c.name;
    EXPECT_EQ(Received(), c.args) << c.name;
    EXPECT_FALSE(fs::exists(marker)) << c.name << ": an argument ran a command";
  }
}

TEST_F(Task, FirstNullArgumentEndsTheList) {
  // "four" is not null but comes after the first null, so it is dropped along with "five". The
  // second call starts with a null, and the script then replaces args.out with an empty file.
  EXPECT_EQ(RunTaskCommand(script.c_str(), work.c_str(), "one", "two", nullptr, "four", "five"), 0);
  EXPECT_EQ(Received(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(RunTaskCommand(script.c_str(), work.c_str(), nullptr, "two", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(Received(), std::vector<std::string>{});
}

TEST_F(Task, StatusOfTheProgramOrOfItsStart) {
  // The child inherits the environment, which is how the script learns its exit status. The
  // variable is removed again so that later runs end with 0.
  setenv("EXIT_WITH", "7", 1);
  EXPECT_EQ(RunTaskCommand(script.c_str(), work.c_str(), "x", nullptr, nullptr, nullptr, nullptr), 7);
  unsetenv("EXIT_WITH");
  std::string killer = (dir.path / "killer").string();
  std::ofstream(killer) << "#!/bin/sh\nkill -TERM $$\n";
  fs::permissions(killer, fs::perms::owner_all);
  // SIGTERM has the number 15: for a program ended by a signal, the signal's number is returned.
  EXPECT_EQ(RunTaskCommand(killer.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 15);

  std::string missingFolder = (dir.path / "nowhere").string();
  std::string notExecutable = (dir.path / "plain").string();
  // A new file gets no execute permission, and here it is not added as it was for the scripts
  // above, so the start must fail.
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  struct Case {
    const char* name;
    const char* program;
    const char* folder;
  } failures[] = {
      {"no such program", "/nonexistent/program", nullptr},
      {"a name is not searched for", "sh", nullptr},
      {"not executable", notExecutable.c_str(), nullptr},
      {"missing folder", script.c_str(), missingFolder.c_str()},
      {"null program", nullptr, nullptr},
  };
  for (const Case& c : failures)
    EXPECT_EQ(RunTaskCommand(c.program, c.folder, "x", nullptr, nullptr, nullptr, nullptr), -1) << c.name;
}

// ---- User folders ---------------------------------------------------------------

// Sets the folder variables for one test and puts them back.
class UserFolders : public ::testing::Test {
 protected:
  // Clear removes exactly these variables before each case. A case that sets another one has to
  // list it here, or its value would carry over into the cases after it.
  static constexpr const char* kVariables[] = {"HOME", "XDG_DOCUMENTS_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
  void SetUp() override { Clear(); }
  void Clear() {
    for (const char* v : kVariables) env.Set(v, std::nullopt);
  }
  testing_support::ScopedEnvironment env;
};

using PathQuery = short (*)(char*, short);

TEST_F(UserFolders, PathsUnderASetEnvironment) {
  struct Case {
    const char* name;
    PathQuery query;
    std::map<std::string, std::string> env;
    const char* expected;  // null: -1 and empty
  } cases[] = {
      {"documents under HOME", GetDocumentsPath, {{"HOME", "/home/ann"}}, "/home/ann/Documents"},
      {"documents set", GetDocumentsPath, {{"HOME", "/home/ann"}, {"XDG_DOCUMENTS_DIR", "/data/docs/"}}, "/data/docs"},
      {"relative setting ignored", GetDocumentsPath, {{"HOME", "/home/ann"}, {"XDG_DOCUMENTS_DIR", "docs"}},
       "/home/ann/Documents"},
      {"application support under HOME", GetAppSupportPath, {{"HOME", "/home/ann/"}}, "/home/ann/.local/share"},
      {"application support set", GetAppSupportPath, {{"HOME", "/h"}, {"XDG_DATA_HOME", "/srv/data"}}, "/srv/data"},
      {"preferences under HOME", GetUserPrefsPath, {{"HOME", "/home/ann"}}, "/home/ann/.config"},
      {"preferences set", GetUserPrefsPath, {{"HOME", "/h"}, {"XDG_CONFIG_HOME", "/etc/ann"}}, "/etc/ann"},
      {"HOME at the root", GetUserPrefsPath, {{"HOME", "/"}}, "/.config"},
      {"no HOME", GetDocumentsPath, {}, nullptr},
      {"relative HOME", GetAppSupportPath, {{"HOME", "home/ann"}}, nullptr},
  };
  // A setting that is not an absolute path is passed over in favour of HOME, but a relative HOME
  // is a failure. A slash at the end is dropped, and HOME "/" gives "/.config" with a single
  // slash. Unlike a failed URL load, a failure here leaves an empty string.
  for (const Case& c : cases) {
    Clear();
    for (const auto& [name, value] : c.env) setenv(name.c_str(), value.c_str(), 1);
    auto out = Buffer(256);
    short r = c.query(out.data(), 256);
    EXPECT_EQ(r, c.expected ? 0 : -1) << c.name;
    EXPECT_STREQ(out.data(), c.expected ? c.expected : "") << c.name;
  }
}

TEST_F(UserFolders, PathMustFitWithItsEndByte) {
  setenv("HOME", "/home/ann", 1);
  const std::string path = "/home/ann/Documents";
  struct Case {
    const char* name;
    short size;
    // The path has 19 characters, so a size of 20 fits and 19 does not. It is not shortened to
    // fit, since a cut path would name some other folder.
    bool fits;
  } cases[] = {{"room for the end byte", short(path.size() + 1), true},
               {"size equal to the length", short(path.size()), false},
               {"one byte", 1, false}};
  for (const Case& c : cases) {
    auto out = Buffer(size_t(c.size));
    EXPECT_EQ(GetDocumentsPath(out.data(), c.size), c.fits ? 0 : -1) << c.name;
    EXPECT_EQ(std::string(out.data()), c.fits ? path : "") << c.name;
  }
  char none = 'X';
  // With size 0 there is no room even for the end byte, so the buffer must stay as it is.
  EXPECT_EQ(GetDocumentsPath(&none, 0), -1);
  EXPECT_EQ(none, 'X');
}

// ---- Version texts and screens -------------------------------------------------

TEST(SystemVersion, NumbersOfTheVersionText) {
  // The two queries read the text differently. GetOSVersion gives the number after "10.", wherever
  // that stands: 11.2 gives 0, and a build text of 10.42 gives 42. GetFullOSVersion takes the
  // numbers that follow "Version" and leaves the outputs without a number unchanged. Numbers too
  // large for their type are held at its maximum.
  struct Case {
    const char* text;
    short minor;
    int major, fullMinor, patch;  // -9: left unchanged
  } cases[] = {
      {"Version 10.15.7 (Build 19H2)", 15, 10, 15, 7},
      {"Version 11.2 (Build 20D64)", 0, 11, 2, -9},
      {"Version 12.1 (Build 10.42)", 42, 12, 1, -9},
      {"Version 10.9", 9, 10, 9, -9},
      {"Version", 0, -9, -9, -9},
      {"", 0, -9, -9, -9},
      {"Version x.1.2", 0, -9, -9, -9},
      {"Version 99999999999.1.2", 0, INT_MAX, 1, 2},
      {"Version 10.99999", SHRT_MAX, 10, 99999, -9},
  };
  for (const Case& c : cases) {
    platform::SetSystemVersion(std::nullopt, std::string(c.text));
    short minor = -9;
    GetOSVersion(minor);
    int major = -9, fullMinor = -9, patch = -9;
    GetFullOSVersion(major, fullMinor, patch);
    EXPECT_EQ(minor, c.minor) << '"' << c.text << '"';
    EXPECT_EQ(major, c.major) << '"' << c.text << '"';
    EXPECT_EQ(fullMinor, c.fullMinor) << '"' << c.text << '"';
    EXPECT_EQ(patch, c.patch) << '"' << c.text << '"';
  }
  platform::SetSystemVersion(std::nullopt, std::nullopt);
}

TEST(SystemVersion, ProductVersionFitsItsBuffer) {
  platform::SetSystemVersion("10.15.7", std::nullopt);
  auto out = Buffer(kSystemVersionTextSize);
  EXPECT_EQ(GetCocoaSystemVersion(out.data()), out.data());
  EXPECT_STREQ(out.data(), "10.15.7");

  platform::SetSystemVersion(std::string(200, '7'), std::nullopt);
  GetCocoaSystemVersion(out.data());
  EXPECT_EQ(std::string(out.data()), std::string(kSystemVersionTextSize - 1, '7'));

  // 51 two-byte characters: the cut falls inside the 52nd and drops it whole.
  std::string wide;
  for (int i = 0; i < 60; ++i) wide += "\xC3\xA9";
  platform::SetSystemVersion(wide, std::nullopt);
  GetCocoaSystemVersion(out.data());
  // 51 characters of two bytes make 102. A 103rd byte would be the first half of the next
  // character and leave invalid UTF-8 at the end.
  EXPECT_EQ(std::string(out.data()), wide.substr(0, 102));
  platform::SetSystemVersion(std::nullopt, std::nullopt);
}

TEST(SystemVersion, EnvironmentSetsTheVersion) {
  setenv("SLV_SYSTEM_VERSION", "10.14.6", 1);
  char out[kSystemVersionTextSize];
  GetCocoaSystemVersion(out);
  // No override is active here, so both queries answer from the variable; 14 is the number after
  // "10." in its value.
  short minor = 0;
  GetOSVersion(minor);
  unsetenv("SLV_SYSTEM_VERSION");
  EXPECT_STREQ(out, "10.14.6");
  EXPECT_EQ(minor, 14);
}

TEST(Screens, CountAndMainScreen) {
  using platform::ScreenFrame;
  struct Case {
    const char* name;
    std::vector<ScreenFrame> screens;
    std::optional<size_t> main;
    int count, width, height;
  } cases[] = {
      {"second of two is main", {{0, 0, 1920, 1080}, {1920, 0, 1280.9, 800.5}}, 1, 2, 1280, 800},
      {"no main screen", {{0, 0, 1920, 1080}, {1920, 0, 1280, 800}}, std::nullopt, 2, 0, 0},
      {"no screens", {}, std::nullopt, 0, 0, 0},
  };
  for (const Case& c : cases) {
    platform::SetScreens(c.screens, c.main);
    // Starting at -1 shows that the zeros are written. Without a main screen the count is still
    // reported, just the size becomes 0; fractions are cut off, so 1280.9 gives 1280.
    int count = -1, width = -1, height = -1;
    GetScreensInfo(count, width, height);
    EXPECT_EQ(count, c.count) << c.name;
    EXPECT_EQ(width, c.width) << c.name;
    EXPECT_EQ(height, c.height) << c.name;
  }
  platform::ResetScreens();
  int count = 0, width = 0, height = 0;
  GetScreensInfo(count, width, height);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
}

// ---- Pasteboard, text, labels, folders --------------------------------------------

TEST(Pasteboard, TextReplacesWhatWasThere) {
  ASSERT_TRUE(CocoaCopyToPasteboard("Gr\xC3\xBC\xC3\x9F" "e"));
  EXPECT_EQ(platform::GeneralPasteboardString(), std::optional<std::string>("Gr\xC3\xBC\xC3\x9F" "e"));
  // The byte FF cannot occur in UTF-8. The old content is cleared before the text is refused, so a
  // failed copy also loses what was there.
  EXPECT_FALSE(CocoaCopyToPasteboard("bad \xFF byte"));
  EXPECT_EQ(platform::GeneralPasteboardString(), std::nullopt) << "the pasteboard is cleared all the same";
  EXPECT_FALSE(CocoaCopyToPasteboard(nullptr));
}

TEST(RomanToUTF, ThreeBytesPerCharacterAtMost) {
  struct Case {
    const char* name;
    const char* roman;
    const char* utf8;
  } cases[] = {
      {"ASCII", "abc", "abc"},
      {"a umlaut", "\x8A", "\xC3\xA4"},
      {"euro sign, three bytes each", "\xDB\xDB\xDB", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
      {"apple sign, private use", "\xF0", "\xEF\xA3\xBF"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    // Three bytes per character and the end byte: the euro case fills its 3 * 3 + 1 = 10 bytes
    // exactly.
    auto out = Buffer(3 * std::strlen(c.roman) + 1);
    CocoaRomanToUTF(c.roman, out.data());
    EXPECT_STREQ(out.data(), c.utf8) << c.name;
  }
  char out[4] = "XXX";
  CocoaRomanToUTF(nullptr, out);
  EXPECT_STREQ(out, "");
}

TEST(FinderLabel, SetAndRefused) {
  TempDir dir;
  std::string file = (dir.path / "f.txt").string();
  std::ofstream(file) << "x";
  // Labels run from 0 to 7, and 0 takes the label away. The file ends up at 0 before the refused
  // calls, so the last check shows that they changed nothing.
  ASSERT_TRUE(SetFinderLabel(file.c_str(), 3));
  EXPECT_EQ(platform::FinderLabelNumber(file), 3);
  ASSERT_TRUE(SetFinderLabel(dir.path.c_str(), 7));
  EXPECT_EQ(platform::FinderLabelNumber(dir.path.string()), 7);
  ASSERT_TRUE(SetFinderLabel(file.c_str(), 0));
  EXPECT_EQ(platform::FinderLabelNumber(file), 0);
  struct Case {
    const char* name;
    const char* path;
    int label;
  } refused[] = {{"label 8", file.c_str(), 8},
                 {"negative label", file.c_str(), -1},
                 {"missing item", "/nonexistent/f", 1},
                 {"null path", nullptr, 1}};
  for (const Case& c : refused) EXPECT_FALSE(SetFinderLabel(c.path, c.label)) << c.name;
  EXPECT_EQ(platform::FinderLabelNumber(file), 0);
}

TEST(FolderEntries, ShallowCountWithHiddenEntries) {
  TempDir dir;
  std::ofstream(dir.path / "a") << "1";
  std::ofstream(dir.path / ".hidden") << "2";
  fs::create_directory(dir.path / "sub");
  std::ofstream(dir.path / "sub" / "deep") << "3";
  // The count takes in the file, the hidden file and the folder itself, but not what lies inside
  // it. A plain file, a missing folder and null give 0, so 0 does not prove that a folder exists
  // and is empty.
  EXPECT_EQ(GetNumberOfFilesInFolder(dir.path.c_str()), 3);
  EXPECT_EQ(GetNumberOfFilesInFolder((dir.path / "sub").c_str()), 1);
  EXPECT_EQ(GetNumberOfFilesInFolder((dir.path / "a").c_str()), 0);
  EXPECT_EQ(GetNumberOfFilesInFolder("/nonexistent/folder"), 0);
  EXPECT_EQ(GetNumberOfFilesInFolder(nullptr), 0);
}

// ---- Workspace and beep ------------------------------------------------------------

TEST(Workspace, URLsFilesAndApplications) {
  platform::ClearRecordedServiceRequests();
  struct Case {
    const char* name;
    const char* url;
    bool accepted;
  } urls[] = {
      {"web address", "https://example.org/a?b=c#d", true},
      {"mail address", "mailto:ann@example.org", true},
      {"blank inside", "https://example.org/a b", false},
      {"no scheme", "example.org", false},
      {"not ASCII", "https://example.org/\xC3\xA9", false},
      {"null", nullptr, false},
  };
  for (const Case& c : urls) EXPECT_EQ(OpenURL(c.url), c.accepted) << c.name;

  TempDir dir;
  std::string file = (dir.path / "doc.txt").string();
  std::ofstream(file) << "x";
  OpenFile(file.c_str());
  OpenFile((dir.path / "gone.txt").c_str());
  OpenFile(nullptr);

  platform::SetInstalledApplications({"Viewer"});
  EXPECT_TRUE(LaunchApplication("Viewer"));
  EXPECT_FALSE(LaunchApplication("Editor"));
  EXPECT_FALSE(LaunchApplication(nullptr));
  platform::SetInstalledApplications({});

  std::vector<platform::ServiceRequest> r = platform::RecordedServiceRequests();
  // Four of the six URLs are recorded, including the refused ones with a blank or without a
  // scheme. Two files and two applications follow, as their null calls leave no record. The files
  // therefore start at index 4.
  ASSERT_EQ(r.size(), 4u + 2 + 2) << "refused texts that are not ASCII or null never reach the workspace";
  EXPECT_EQ(r[4].action, platform::WorkspaceAction::kOpenFile);
  EXPECT_TRUE(r[4].accepted);
  EXPECT_EQ(r[5].target, (dir.path / "gone.txt").string());
  EXPECT_FALSE(r[5].accepted);
}

TEST(Beep, EachCallBeepsOnce) {
  // The counter covers the whole process and may already have counted beeps, so the test compares
  // the difference.
  unsigned before = platform::BeepCount();
  DvkSysBeep();
  DvkSysBeep();
  EXPECT_EQ(platform::BeepCount(), before + 2);
}

}  // namespace
