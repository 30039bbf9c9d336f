// Loading a drawing when memory runs out: the loader must report it, never
// end the program. This program's allocations can be capped, so that the
// shortage comes where the test wants it, also under the sanitizers (which
// an address-space limit would stop from starting).
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "host/DrawingFile.h"
#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/TestHost.h"

namespace {

std::atomic<size_t> gLive{0};
std::atomic<size_t> gLimit{SIZE_MAX};

void* Allocate(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (p) {
    const size_t size = malloc_usable_size(p);
    if (gLive.fetch_add(size) + size > gLimit.load()) {
      gLive.fetch_sub(size);
      std::free(p);
      p = nullptr;
    }
  }
  if (!p) throw std::bad_alloc();
  return p;
}

void Free(void* p) noexcept {
  if (!p) return;
  gLive.fetch_sub(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }

namespace {

// A layer of polygons; with the class given after the objects that use it,
// the loader reads the whole JSON tree at once.
std::string Drawing(bool classFirst) {
  std::string polygon = R"({"type": 25, "class": "C", "closed": true, "vertices": [)";
  for (int i = 0; i < 2000; ++i) polygon += (i ? ", [" : "[") + std::to_string(i) + ", 0.5, 1]";
  polygon += "]}";
  std::string objects = R"("objects": [{"type": 31, "name": "L", "children": [)";
  for (int i = 0; i < 100; ++i) objects += (i ? ", " : "") + polygon;
  objects += "]}]";
  const std::string classes = R"("classes": [{"name": "C"}])";
  return std::string(R"({"format": "solvane-drawing", "version": 1, )") +
         (classFirst ? classes + ", " + objects : objects + ", " + classes) + "}";
}

TEST(DrawingFileMemory, RunningOutWhileReadingIsReported) {
  testing_support::TempDir dir;
  for (bool classFirst : {true, false}) {
    const std::string text = Drawing(classFirst);
    const auto file = dir.path / (classFirst ? "in-order.json" : "classes-last.json");
    std::ofstream(file, std::ios::binary) << text;
    for (bool fromFile : {true, false}) {
      // Below the document's own size (its vertices alone take 4.8 MB), and plenty.
      for (size_t budget : {size_t(256) << 10, size_t(1) << 20, size_t(3) << 20, size_t(256) << 20}) {
        SCOPED_TRACE(file.string() + (fromFile ? " loaded" : " parsed") + " with " + std::to_string(budget) + " bytes");
        // 0 loaded, 1 refused as out of memory, 2 another message, 3 another exception
        const int result = testing_support::RunInChild([&] {
          try {
            gLimit = gLive.load() + budget;
            auto doc = fromFile ? host::LoadDrawing(file) : host::ParseDrawing(text, file.string());
            gLimit = SIZE_MAX;
            return doc->topLevel()[0]->children.size() == 100 ? 0 : 3;
          } catch (const host::DrawingFileError& e) {
            gLimit = SIZE_MAX;
            return std::string(e.what()) == "out of memory while reading " + file.string() ? 1 : 2;
          } catch (...) {
            return 3;
          }
        });
        EXPECT_EQ(result, budget == size_t(256) << 20 ? 0 : 1);
      }
    }
  }
}

}  // namespace
