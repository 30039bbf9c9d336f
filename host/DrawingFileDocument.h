// The building of a document from a drawing file's JSON, naming the place of
// every problem as a JSON pointer.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/DrawingFileFormat.h"

namespace host::drawing_file {

// Throws the DrawingFileError "FILE: at PLACE: PROBLEM"; bytes that are not
// printable are shown escaped (platform::utf8::AppendPrintable).
[[noreturn]] void FailAt(const std::string& file, const std::string& place, const std::string& problem);

// A drawing object of the commonest members only, as the fast scanner reads
// it straight from the text.
struct PlainObject {
  Sint16 type = 0;
  bool hasName = false, hasClass = false, hasClosed = false, hasSelected = false, hasVertices = false;
  bool closed = false, selected = false;
  std::string name, className;
  std::vector<WorldPt3> vertices;
};

// Throws DrawingFileError for a document that breaks the format's rules.
class DocumentReader {
 public:
  DocumentReader(const std::string& fileName, Document& doc);
  ~DocumentReader();
  DocumentReader(const DocumentReader&) = delete;
  DocumentReader& operator=(const DocumentReader&) = delete;

  // The whole JSON document; objects read ahead stand in their lists as
  // marks (binary values that count them).
  void ReadRoot(const Json& root);

  // An object of a member list read ahead, while the file is still being
  // parsed: it waits outside the tree, unnamed (names give unique IDs, which
  // follow the file's order), until its place in the list comes.
  void ReadAhead(const Json& item, const std::string& at, size_t depth);
  // Reads ahead an object the scanner read itself, as the tree's would be;
  // false, with nothing changed, for one whose class is not known.
  bool ReadAhead(PlainObject& p);
  // Whether every object read ahead found its place.
  bool AllPlaced() const;
  // The drawing's textures and classes, read as soon as their lists end so
  // that objects read ahead find them; false for a list met twice.
  bool ResourcesAhead(const std::string& key, const Json& list);

 private:
  class Impl;
  std::unique_ptr<Impl> fImpl;
};

}  // namespace host::drawing_file
