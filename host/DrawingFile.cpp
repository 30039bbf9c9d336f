/*
 * Turns drawing files in JSON into documents and back. LoadDrawing reads the file and hands its
 * text to ParseDrawing, where Reader checks the parsed tree and fills a new Document as it goes,
 * parents before their members. FormatDrawing builds the tree from a document, and SaveDrawing
 * writes that text through a temporary file. Reader is strict, so a member added on the writing
 * side must also be added to its lists of allowed names. Problems found in the file are thrown as
 * DrawingFileError with the file's name in front.
 */
#include "host/DrawingFile.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "host/Base64.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace host {
namespace {

constexpr const char* kFormatName = "solvane-drawing";
// Written to each file and the highest version accepted on reading.
constexpr int kFormatVersion = 1;
// The top-level list has depth 0 and a list at depth 64 still passes, so 65 levels of objects can
// be read. This bounds the recursion of ReadObjects.
constexpr size_t kMaxDepth = 64;

// Reads one JSON document into a Document, naming the place of every problem
// as a JSON pointer.
class Reader {
 public:
  // Keeps a reference to the document and fills it in place, so a failed read leaves it partly
  // filled.
  Reader(const std::string& fileName, Document& doc) : fFile(fileName), fDoc(doc) {}

  void ReadRoot(const Json& root) {
    Object(root, "", {"format", "version", "header", "objects"});
    // Looking up a missing key in a constant JSON object is not allowed, so contains() comes
    // first. A missing and a different format give the same message.
    if (!root.contains("format") || root["format"] != kFormatName)
      Fail("/format", std::string("expected \"") + kFormatName + "\"; this is not a drawing file");
    // The upper limit is not kFormatVersion, so that version 2 reaches the clearer message below
    // instead of being called out of range.
    int version = Int(Member(root, "", "version"), "/version", 1, std::numeric_limits<int>::max());
    if (version > kFormatVersion)
      Fail("/version", "format version " + std::to_string(version) + " is newer than this host reads (" +
                           std::to_string(kFormatVersion) + ")");
    if (root.contains("header")) {
      const Json& header = root["header"];
      Object(header, "/header", {"data"});
      if (header.contains("data")) ReadData(header["data"], "/header/data", fDoc.header());
    }
    if (root.contains("objects")) ReadObjects(root["objects"], "/objects", nullptr, 0);
  }

 private:
  // Callers rely on this not returning: they go on to use the value just checked without a branch
  // of their own. A type missing from the first object reads "plan.json: at /objects/0/type:
  // missing".
  [[noreturn]] void Fail(const std::string& place, const std::string& problem) const {
    throw DrawingFileError(fFile + ": at " + (place.empty() ? "/" : place) + ": " + problem);
  }

  // Refuses unknown names, so a misspelt optional member is reported instead of being silently
  // dropped. Required members are checked by Member.
  void Object(const Json& j, const std::string& place, std::initializer_list<const char*> allowed) const {
    if (!j.is_object()) Fail(place, "expected an object");
    std::set<std::string> names(allowed.begin(), allowed.end());
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!names.count(it.key())) Fail(place + "/" + it.key(), "unknown member");
  }

  const Json& Member(const Json& j, const std::string& place, const char* name) const {
    if (!j.contains(name)) Fail(place + "/" + name, "missing");
    return j[name];
  }

  // A number written as 3.0 is refused, as it is stored as floating point. The limits passed in
  // must fit an int, because the result is narrowed to one.
  int Int(const Json& j, const std::string& place, long long lo, long long hi) const {
    if (!j.is_number_integer()) Fail(place, "expected an integer");
    long long v = j.get<long long>();
    if (v < lo || v > hi) Fail(place, "out of range " + std::to_string(lo) + " to " + std::to_string(hi));
    return int(v);
  }

  std::string String(const Json& j, const std::string& place) const {
    if (!j.is_string()) Fail(place, "expected a text");
    return j.get<std::string>();
  }

  void ReadData(const Json& list, const std::string& place, HostObject* owner) {
    if (!list.is_array()) Fail(place, "expected a list");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/" + std::to_string(i);
      const Json& item = list[i];
      Object(item, at, {"tag", "bytes"});
      OSType tag;
      if (!TagFromString(String(Member(item, at, "tag"), at + "/tag"), tag))
        Fail(at + "/tag", "a tag is exactly four characters");
      // Data objects are looked up by owner and tag, so a tag may occur once for each owner; the
      // same tag on another object is fine.
      if (fDoc.FindDataObject(owner, tag)) Fail(at + "/tag", "a second data object with this tag");
      auto bytes = DecodeBase64(String(Member(item, at, "bytes"), at + "/bytes"));
      if (!bytes) Fail(at + "/bytes", "not base64");
      if (!fDoc.AttachData(owner, tag, *bytes)) Fail(at + "/bytes", "data object too large");
    }
  }

  void ReadObjects(const Json& list, const std::string& place, HostObject* parent, size_t depth) {
    if (!list.is_array()) Fail(place, "expected a list");
    if (depth > kMaxDepth) Fail(place, "objects nested deeper than " + std::to_string(kMaxDepth));
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/" + std::to_string(i);
      const Json& item = list[i];
      Object(item, at, {"type", "name", "data", "children"});
      // The upper limit makes the narrowing to Sint16 below lossless; types 0 and 1 are refused.
      int type = Int(Member(item, at, "type"), at + "/type", 2, std::numeric_limits<Sint16>::max());
      std::string name = item.contains("name") ? String(item["name"], at + "/name") : "";
      // The object is made before its data and children are read, since both need it to hang on.
      // Appending in list order keeps the drawing order.
      HostObject* object = fDoc.NewObject(Sint16(type), name, parent);
      if (item.contains("data")) ReadData(item["data"], at + "/data", object);
      if (item.contains("children")) ReadObjects(item["children"], at + "/children", object, depth + 1);
    }
  }

  std::string fFile;
  Document& fDoc;
};

std::string LineAndColumn(const std::string& text, size_t byte) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

Json DataList(const HostObject& owner) {
  Json list = Json::array();
  for (const HostObject* aux : owner.auxList)
    list.push_back({{"tag", TagToString(aux->tag)}, {"bytes", EncodeBase64(aux->Payload())}});
  return list;
}

Json ObjectList(const std::vector<HostObject*>& objects) {
  // An explicit array, so that no objects are written as an empty list; a default JSON value would
  // be null, which ReadObjects refuses.
  Json list = Json::array();
  for (const HostObject* o : objects) {
    Json j = {{"type", o->type}};
    if (!o->name.empty()) j["name"] = o->name;
    if (!o->auxList.empty()) j["data"] = DataList(*o);
    if (!o->children.empty()) j["children"] = ObjectList(o->children);
    list.push_back(std::move(j));
  }
  return list;
}

}  // namespace

std::unique_ptr<Document> ParseDrawing(const std::string& text, const std::string& fileName) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    size_t colon = what.rfind(": ");
    std::string problem = colon == std::string::npos ? what : what.substr(colon + 2);
    // The parser counts bytes from 1, LineAndColumn offsets from 0, so a reported byte 5 becomes
    // offset 4. Zero is kept as it is, since subtracting from it would wrap around.
    throw DrawingFileError(fileName + ": at " + LineAndColumn(text, e.byte ? e.byte - 1 : 0) +
                           ": not valid JSON: " + problem);
  }
  auto doc = std::make_unique<Document>();
  Reader(fileName, *doc).ReadRoot(root);
  // Leaves a freshly read document unchanged, whatever building it has marked.
  doc->ClearChanged();
  return doc;
}

// The path is used for opening and for messages; the document's own file path is not set here. An
// empty file gives an empty text, which the parser then refuses.
std::unique_ptr<Document> LoadDrawing(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DrawingFileError(file.string() + ": cannot open the drawing file");
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) throw DrawingFileError(file.string() + ": cannot read the drawing file");
  return ParseDrawing(text.str(), file.string());
}

std::string FormatDrawing(const Document& document) {
  Json root = {{"format", kFormatName}, {"version", kFormatVersion}};
  if (!document.header()->auxList.empty()) root["header"] = {{"data", DataList(*document.header())}};
  root["objects"] = ObjectList(document.topLevel());
  return root.dump(2) + "\n";
}

void SaveDrawing(const Document& document, const fs::path& file) {
  // The text is made before any file is touched, as dump() throws on a name that is not valid
  // UTF-8.
  std::string text = FormatDrawing(document);
  fs::path temp = file;
  // The temporary file lies beside the target, so the rename stays within one file system and
  // replaces the old drawing in one step; until then that one is intact. The process ID keeps two
  // processes saving the same drawing from sharing it.
  temp += ".tmp-" + std::to_string(::getpid());
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) throw DrawingFileError(file.string() + ": cannot write the drawing file");
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The call stands before "&& ok" so that it runs even after a failed write; in the next line
  // this is what closes the file. Buffered data may fail to reach the disk only here, so both
  // results count.
  ok = (std::fflush(f) == 0) && ok;
  ok = (std::fclose(f) == 0) && ok;
  std::error_code ec;
  if (ok) fs::rename(temp, file, ec);
  if (!ok || ec) {
    // The result of the removal is ignored, as the error is thrown either way.
    fs::remove(temp, ec);
    throw DrawingFileError(file.string() + ": cannot write the drawing file");
  }
}

}  // namespace host
