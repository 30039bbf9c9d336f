// The drawing-file loader on any bytes, as a round trip: what it loads it
// saves, the saved text loads again, and the two documents hold the same;
// and what it loads is what reading the whole JSON tree at once loads.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/DrawingFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<host::Document> first;
  try {
    first = host::ParseDrawing(text, "input.json");
  } catch (const host::DrawingFileError&) {
    return 0;  // refused with a message: what the loader should do
  }
  // Objects read ahead while parsing give what the whole tree gives.
  std::unique_ptr<host::Document> tree = host::ParseDrawingTree(text, "input.json");
  if (const std::string difference = host::FirstDifference(*first, *tree); !difference.empty()) {
    std::fprintf(stderr, "reading ahead loads differently at %s\n", difference.c_str());
    std::abort();
  }
  const std::string saved = host::FormatDrawing(*first);
  std::unique_ptr<host::Document> second;
  try {
    second = host::ParseDrawing(saved, "saved.json");
  } catch (const host::DrawingFileError& e) {
    std::fprintf(stderr, "the saved drawing is refused: %s\n%s", e.what(), saved.c_str());
    std::abort();
  }
  const std::string difference = host::FirstDifference(*first, *second);
  if (!difference.empty()) {
    std::fprintf(stderr, "the saved drawing loads differently at %s\n%s", difference.c_str(), saved.c_str());
    std::abort();
  }
  if (host::FormatDrawing(*second) != saved) {
    std::fprintf(stderr, "saving the reloaded drawing gives another text\n%s", saved.c_str());
    std::abort();
  }
  return 0;
}
