// The stand-in host's document model: a drawing header and a tree of host
// objects, each of which may carry data objects.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/Types.h"

namespace host {

// Bytes of a data object that belong to the host, before the plug-in's part.
constexpr size_t kDataObjectHostPart = 84;

// Object type codes the host hands out.
constexpr Sint16 kDrawingHeaderType = 0;
constexpr Sint16 kDataObjectType = 1;
constexpr Sint16 kLayerType = 31;

struct HostObject {
  // A handle is the address of this member; it must stay the first one.
  char* master = nullptr;
  Sint16 type = 0;
  std::string name;
  HostObject* parent = nullptr;
  std::vector<HostObject*> children;
  std::vector<HostObject*> auxList;  // data objects hanging on this object

  // Data objects only: the tag and the whole block, host part first.
  OSType tag = 0;
  HostObject* owner = nullptr;
  std::vector<char> bytes;

  MCObjectHandle handle() { return &master; }
  // The plug-in's part of a data object.
  std::vector<char> Payload() const;
};

class Document {
 public:
  Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  HostObject* header() const { return fHeader; }
  // The object behind a handle, or null for a handle this document never gave
  // out or has since deleted.
  HostObject* Resolve(MCObjectHandle h) const;

  HostObject* NewObject(Sint16 type, const std::string& name, HostObject* parent);
  // Creates a data object of `totalSize` bytes (at least the host part) with
  // the host part filled and the rest zero. Null for a size below the host part.
  HostObject* NewDataObject(HostObject* owner, OSType tag, Sint64 totalSize);
  HostObject* FindDataObject(HostObject* owner, OSType tag) const;
  // Creates a data object holding `payload` after the host part.
  HostObject* AttachData(HostObject* owner, OSType tag, const std::vector<char>& payload);
  // Removes a data object from its owner and frees it; false when `object`
  // is not a data object of `owner`.
  bool DeleteAux(HostObject* object, HostObject* owner);

  bool changed() const { return fChanged; }
  void MarkChanged() { fChanged = true; }
  void ClearChanged() { fChanged = false; }

  // Top-level objects (layers, usually), in drawing order.
  const std::vector<HostObject*>& topLevel() const { return fTopLevel; }

 private:
  HostObject* Adopt(std::unique_ptr<HostObject> object);
  void Free(HostObject* object);

  std::unordered_map<MCObjectHandle, std::unique_ptr<HostObject>> fObjects;
  std::vector<HostObject*> fTopLevel;
  HostObject* fHeader = nullptr;
  bool fChanged = false;
};

std::string TagToString(OSType tag);
// False unless the text is exactly four bytes.
bool TagFromString(const std::string& text, OSType& tag);

}  // namespace host
