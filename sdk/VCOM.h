// Component interfaces: identifiers and reference counting.
#pragma once

#include <cstring>

#include "sdk/Types.h"

using VCOMError = Uint32;
constexpr VCOMError kVCOMError_NoError = 0;
constexpr VCOMError kVCOMError_Failed = 1;
constexpr VCOMError kVCOMError_NoInterface = 2;
constexpr VCOMError kVCOMError_NotInitialized = 3;

// 16-byte interface identifier, written {d1-d2-d3-d4-d5}.
struct SdkIID {
  Uint32 data1;
  Uint16 data2;
  Uint16 data3;
  Uint8 data4[8];

  bool operator==(const SdkIID& o) const { return std::memcmp(this, &o, sizeof(SdkIID)) == 0; }
  bool operator!=(const SdkIID& o) const { return !(*this == o); }
};
static_assert(sizeof(SdkIID) == 16, "SdkIID is 16 bytes");

class ISdkUnknown {
 public:
  virtual ~ISdkUnknown() = default;
  virtual Uint32 AddRef() = 0;
  virtual Uint32 Release() = 0;
};

// Reference counting for interfaces implemented inside one side of the
// boundary. OnRefCountZero decides what the last Release does.
template <class Interface>
class VCOMImpl : public Interface {
 public:
  Uint32 AddRef() override { return ++fRefCount; }
  Uint32 Release() override {
    if (fRefCount == 0) return 0;
    Uint32 left = --fRefCount;
    if (left == 0) OnRefCountZero();
    return left;
  }
  Uint32 RefCount() const { return fRefCount; }

 protected:
  virtual void OnRefCountZero() { delete this; }
  Uint32 fRefCount = 0;
};
