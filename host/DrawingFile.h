// Drawing files: a JSON form of a document (see docs/drawing-format.md).
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/Document.h"

namespace host {

// Raised for a file that cannot be read or written; the message names the
// file, the place in it and the problem.
class DrawingFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A damaged or malformed file throws and loads nothing.
std::unique_ptr<Document> LoadDrawing(const std::filesystem::path& file);
std::unique_ptr<Document> ParseDrawing(const std::string& text, const std::string& fileName);
// The same through the whole JSON tree at once, without reading objects
// ahead: for checking that both ways load the same document.
std::unique_ptr<Document> ParseDrawingTree(const std::string& text, const std::string& fileName);

// Writes beside the target and renames over it, so a failed save leaves the
// old file as it was.
void SaveDrawing(const Document& document, const std::filesystem::path& file);
std::string FormatDrawing(const Document& document);

}  // namespace host
