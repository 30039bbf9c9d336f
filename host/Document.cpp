#include "host/Document.h"

#include <algorithm>
#include <cstring>

namespace host {

std::vector<char> HostObject::Payload() const {
  if (bytes.size() <= kDataObjectHostPart) return {};
  return std::vector<char>(bytes.begin() + kDataObjectHostPart, bytes.end());
}

Document::Document() {
  auto header = std::make_unique<HostObject>();
  header->type = kDrawingHeaderType;
  fHeader = Adopt(std::move(header));
}

HostObject* Document::Adopt(std::unique_ptr<HostObject> object) {
  HostObject* raw = object.get();
  raw->master = reinterpret_cast<char*>(raw);
  fObjects.emplace(raw->handle(), std::move(object));
  return raw;
}

HostObject* Document::Resolve(MCObjectHandle h) const {
  auto it = fObjects.find(h);
  return it == fObjects.end() ? nullptr : it->second.get();
}

HostObject* Document::NewObject(Sint16 type, const std::string& name, HostObject* parent) {
  auto object = std::make_unique<HostObject>();
  object->type = type;
  object->name = name;
  object->parent = parent;
  HostObject* raw = Adopt(std::move(object));
  (parent ? parent->children : fTopLevel).push_back(raw);
  return raw;
}

HostObject* Document::NewDataObject(HostObject* owner, OSType tag, Sint64 totalSize) {
  if (!owner || totalSize < Sint64(kDataObjectHostPart) || totalSize > (Sint64(1) << 30)) return nullptr;
  auto object = std::make_unique<HostObject>();
  object->type = kDataObjectType;
  object->tag = tag;
  object->owner = owner;
  object->bytes.assign(size_t(totalSize), 0);
  // The host part: the tag and the total size, big-endian, then zeros.
  for (int i = 0; i < 4; ++i) object->bytes[i] = char(tag >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) object->bytes[4 + i] = char(Uint32(totalSize) >> (24 - 8 * i));
  HostObject* raw = Adopt(std::move(object));
  // Data objects hand out their bytes through the master pointer.
  raw->master = raw->bytes.data();
  owner->auxList.push_back(raw);
  return raw;
}

HostObject* Document::AttachData(HostObject* owner, OSType tag, const std::vector<char>& payload) {
  HostObject* object = NewDataObject(owner, tag, Sint64(kDataObjectHostPart + payload.size()));
  if (object && !payload.empty())
    std::memcpy(object->bytes.data() + kDataObjectHostPart, payload.data(), payload.size());
  return object;
}

HostObject* Document::FindDataObject(HostObject* owner, OSType tag) const {
  if (!owner) return nullptr;
  for (HostObject* aux : owner->auxList)
    if (aux->tag == tag) return aux;
  return nullptr;
}

bool Document::DeleteAux(HostObject* object, HostObject* owner) {
  if (!object || !owner || object->owner != owner) return false;
  auto& list = owner->auxList;
  auto it = std::find(list.begin(), list.end(), object);
  if (it == list.end()) return false;
  list.erase(it);
  Free(object);
  return true;
}

void Document::Free(HostObject* object) {
  for (HostObject* aux : object->auxList) Free(aux);
  for (HostObject* child : object->children) Free(child);
  fObjects.erase(object->handle());
}

std::string TagToString(OSType tag) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = char(tag >> (24 - 8 * i));
  return s;
}

bool TagFromString(const std::string& text, OSType& tag) {
  if (text.size() != 4) return false;
  tag = MakeOSType(text[0], text[1], text[2], text[3]);
  return true;
}

}  // namespace host
