#include "platform/Memory.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// The size sits in front of the block, in a header that keeps the block
// aligned for any type.
constexpr size_t kHeader = alignof(std::max_align_t);

Ptr Allocate(Size size, bool clear) {
  if (size < 0) return nullptr;
  char* raw = static_cast<char*>(std::malloc(kHeader + size_t(size)));
  if (!raw) return nullptr;
  std::memcpy(raw, &size, sizeof size);
  if (clear) std::memset(raw + kHeader, 0, size_t(size));
  return raw + kHeader;
}

}  // namespace

Ptr NewPtr(Size size) { return Allocate(size, false); }
Ptr NewPtrClear(Size size) { return Allocate(size, true); }

void DisposePtr(Ptr p) {
  if (p) std::free(p - kHeader);
}

Size GetPtrSize(Ptr p) {
  if (!p) return 0;
  Size size;
  std::memcpy(&size, p - kHeader, sizeof size);
  return size;
}
