/*
 * Answers panels from scripts instead of a user. RunPanel records the request and takes the next
 * answer under the state's lock, then makes the path absolute and checks it against the request
 * with the lock released. A refused answer is used up all the same, so the next panel gets the one
 * after it.
 */
#include "platform/Panels.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/SystemLog.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

using Answer = std::optional<std::string>;  // nullopt: cancel

struct PanelState {
  std::mutex lock;
  std::deque<Answer> queued;
  std::deque<Answer> environment;
  bool environmentRead = false;
  PanelRequest last;
};

PanelState& State() {
  static PanelState state;
  return state;
}

// The caller holds the lock. The flag is set before the lookup, so an unset variable is not looked
// up again either.
void ReadEnvironment(PanelState& s) {
  if (s.environmentRead) return;
  s.environmentRead = true;
  const char* list = std::getenv("SLV_PANEL_ANSWERS");
  if (!list) return;
  std::string all(list);
  size_t start = 0;
  // "a::cancel" gives "a", an empty entry that is skipped, then a cancel; start is then 10, past
  // the size of 9, and the loop ends.
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string entry = all.substr(start, end - start);
    if (entry == "cancel")
      s.environment.push_back(std::nullopt);
    else if (!entry.empty())
      s.environment.push_back(entry);
    start = end + 1;
  }
}

Answer NextAnswer(PanelState& s) {
  // Read even when the program's queue has an answer, which fixes the environment's list at the
  // first panel.
  ReadEnvironment(s);
  for (auto* q : {&s.queued, &s.environment}) {
    if (q->empty()) continue;
    Answer a = q->front();
    q->pop_front();
    return a;
  }
  return std::nullopt;
}

// Only A to Z are folded; other bytes, such as those of UTF-8 letters, must match exactly.
bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

// Why the panel could not have offered `where`; empty when it could.
std::string Refusal(const PanelRequest& r, const fs::path& where) {
  std::error_code ec;
  fs::file_status st = fs::status(where, ec);
  if (r.save) {
    // An existing plain file passes, so a save may name a file that is already there.
    if (fs::is_directory(st)) return "names a folder";
    if (!fs::is_directory(fs::status(where.parent_path(), ec))) return "its folder does not exist";
    return {};
  }
  if (!fs::exists(st)) return "does not exist";
  bool folder = fs::is_directory(st);
  if (folder && !r.canChooseDirectories) return "is a folder";
  if (!folder && !r.canChooseFiles) return "is not a folder";
  if (!folder && !r.allowedFileTypes.empty()) {
    // Only the last extension counts, without its point: "a.tar.gz" is tested as "gz". A name
    // without one is tested as empty text.
    std::string ext = where.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    bool allowed = false;
    for (const auto& type : r.allowedFileTypes) allowed = allowed || EqualIgnoringAsciiCase(type, ext);
    if (!allowed) return "is not of an allowed type";
  }
  return {};
}

}  // namespace

int RunPanel(const PanelRequest& request, std::string& path) {
  PanelState& s = State();
  Answer answer;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.last = request;
    answer = NextAnswer(s);
  }
  if (!answer) return kModalResponseCancel;
  std::error_code ec;
  fs::path where = fs::absolute(fs::path(*answer), ec);
  if (ec) where = fs::path(*answer);
  where = where.lexically_normal();
  // From "/w", the answer "x/../dir/" is normalized to "/w/dir/", which has no filename, and its
  // parent path is "/w/dir". The root has no filename either but stays as it is.
  if (!where.has_filename() && where != where.root_path()) where = where.parent_path();  // "dir/" names dir
  std::string why = Refusal(request, where);
  if (!why.empty()) {
    SystemLog("panel answer refused: " + where.string() + " " + why);
    return kModalResponseCancel;
  }
  path = where.string();
  return kModalResponseOK;
}

// The text is taken as a path as it stands: "cancel" here names a file, unlike in the
// environment's list.
void QueuePanelAnswer(const std::string& path) {
  PanelState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.queued.push_back(path);
}

void QueuePanelCancel() {
  PanelState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.queued.push_back(std::nullopt);
}

void ClearPanelAnswers() {
  PanelState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.queued.clear();
}

PanelRequest LastPanelRequest() {
  PanelState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.last;
}

}  // namespace platform
