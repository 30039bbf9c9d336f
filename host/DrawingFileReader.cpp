// Loading a drawing: the fast scanner where it takes the text, else the JSON
// library's parse; both build the document through the same tree builder
// and document reader.
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <string_view>

#include "host/DrawingFile.h"
#include "host/DrawingFileDocument.h"
#include "host/DrawingFileLibraryParse.h"
#include "host/DrawingFileScanner.h"
#include "host/DrawingFileTree.h"

namespace fs = std::filesystem;

namespace host {
namespace {

using drawing_file::DocumentReader;
using drawing_file::Json;
using drawing_file::LibraryParse;
using drawing_file::Scan;
using drawing_file::ScanResult;
using drawing_file::TreeBuilder;

// Null when the document must be read again another way: objects were read
// ahead and the drawing turned out to be faulty or out of the order the host
// writes (reading the whole tree then names the fault as the file's order
// has it), or the fast scanner gave up on the text.
std::unique_ptr<Document> Parse(std::string_view text, const std::string& fileName, bool fast, bool release = false) {
  Json root;
  auto doc = std::make_unique<Document>();
  DocumentReader reader(fileName, *doc);
  TreeBuilder builder(root, fileName, fast ? &reader : nullptr);
  if (fast) {
    if (Scan(text, builder, release) != ScanResult::kDone) return nullptr;
  } else {
    LibraryParse(text, fileName, builder);
  }
  try {
    reader.ReadRoot(root);
  } catch (const DrawingFileError&) {
    if (fast) return nullptr;
    throw;
  }
  if (!reader.AllPlaced()) return nullptr;
  doc->ClearChanged();
  return doc;
}

// Memory running out is reported as the file's error, once all that was
// read has been let go.
template <class Read>
std::unique_ptr<Document> OutOfMemoryReported(const std::string& fileName, Read&& read) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    throw DrawingFileError("out of memory while reading " + fileName);
  }
}

}  // namespace

std::unique_ptr<Document> ParseDrawing(const std::string& text, const std::string& fileName) {
  return OutOfMemoryReported(fileName, [&] {
    if (auto doc = Parse(text, fileName, true)) return doc;
    return Parse(text, fileName, false);
  });
}

std::unique_ptr<Document> ParseDrawingTree(const std::string& text, const std::string& fileName) {
  return OutOfMemoryReported(fileName, [&] { return Parse(text, fileName, false); });
}

namespace {

// Memory of its own for a file's text: its pages can be given back while
// the text is read.
class PageBuffer {
 public:
  explicit PageBuffer(size_t size) : fSize(size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    fData = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
  }
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  ~PageBuffer() {
    if (fData) ::munmap(fData, fSize);
  }
  char* data() const { return fData; }

 private:
  char* fData;
  size_t fSize;
};

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DrawingFileError(file.string() + ": cannot open the drawing file: " + std::strerror(errno));
  // One buffer of the file's size: no copies of a large drawing's text.
  std::string text;
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (!ec) text.reserve(size_t(size));
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) text.append(chunk, size_t(in.gcount()));
  if (in.bad()) throw DrawingFileError(file.string() + ": cannot read the drawing file");
  return text;
}

}  // namespace

static std::unique_ptr<Document> LoadFile(const fs::path& file) {
  // A large drawing is first read by the fast path from pages given back as
  // it goes, so that its text and its document are never held at once;
  // anything that path does not take reads the file again the old way.
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (!ec && size > 0 && fs::is_regular_file(file, ec)) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DrawingFileError(file.string() + ": cannot open the drawing file: " + std::strerror(errno));
    PageBuffer buffer{size_t(size)};
    if (buffer.data() && in.read(buffer.data(), std::streamsize(size)) && in.peek() == std::ifstream::traits_type::eof())
      if (auto doc = Parse(std::string_view(buffer.data(), size_t(size)), file.string(), true, true)) return doc;
  }
  return ParseDrawing(ReadText(file), file.string());
}

std::unique_ptr<Document> LoadDrawing(const fs::path& file) {
  return OutOfMemoryReported(file.string(), [&] { return LoadFile(file); });
}

}  // namespace host
