/*
 * Holds the objects, classes, textures and colours of one open drawing and owns the memory of its
 * objects. Every object enters through Adopt, which puts it into a hash table keyed by its handle;
 * Resolve asks that table, and a handle it does not know gives null. Ordinary objects also stand
 * in their parent's member list or in the top-level list, auxiliary and data objects in their
 * owner's auxList instead, and the header in neither. Deletion must take an object out of its list
 * first and then Free it with all that hangs from it, since Free leaves that list alone.
 */
#include "host/Document.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace host {

const HostObjectExtra HostObject::kNoExtra;

// The extra record is made on first use, so objects without textures, variables, auxiliary objects
// or data bytes need none. Later calls return the same record, so a reference to it stays good.
HostObjectExtra& HostObject::edit() {
  if (!fExtra) fExtra = std::make_unique<HostObjectExtra>();
  return *fExtra;
}

std::vector<char> HostObject::Payload() const {
  const std::vector<char>& b = bytes();
  if (b.size() <= kDataObjectHostPart) return {};
  return std::vector<char>(b.begin() + kDataObjectHostPart, b.end());
}

namespace {
// A standard palette: white, a 6x6x6 colour cube, greys, black.
std::vector<RGBColor> DefaultPalette() {
  std::vector<RGBColor> p;
  // Index 0 is white and the cube follows: entry (r, g, b) sits at 1 + 36r + 6g + b, so 1 is black
  // and 216 white again. Greys fill 217 to 254 and black ends the palette at 255.
  p.push_back({0xFFFF, 0xFFFF, 0xFFFF});
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back({Uint16(r * 0x3333), Uint16(g * 0x3333), Uint16(b * 0x3333)});
  while (p.size() < 255) {
    Uint16 v = Uint16(0xFFFF - (p.size() - 216) * 0x0690);
    p.push_back({v, v, v});
  }
  p.push_back({0, 0, 0});
  return p;
}
}  // namespace

Document::Document() : fPalette(DefaultPalette()) {
  auto header = std::make_unique<HostObject>();
  header->type = kDrawingHeaderType;
  fHeader = Adopt(std::move(header));
  fClasses.push_back({1, "None", kVisibilityVisible, {}, 0});
  fClassByName.emplace("None", 1);
  fNoneClass = 1;
}

InternalIndex Document::AddClass(const std::string& name, Sint16 visibility) {
  // The ID is the position in fClasses plus one, which FindClass relies on, so classes must not be
  // removed or reordered. A known name returns its old ID and keeps its visibility.
  InternalIndex id = InternalIndex(fClasses.size() + 1);
  auto [it, added] = fClassByName.emplace(name, id);
  if (!added) return it->second;
  fClasses.push_back({id, name, visibility, {}, 0});
  return id;
}

const HostClass* Document::FindClass(InternalIndex id) const {
  if (id < 1 || size_t(id) > fClasses.size()) return nullptr;
  return &fClasses[size_t(id) - 1];
}

HostClass* Document::FindClass(InternalIndex id) {
  return const_cast<HostClass*>(std::as_const(*this).FindClass(id));
}

const HostClass* Document::FindClassByName(const std::string& name) const {
  auto it = fClassByName.find(name);
  return it == fClassByName.end() ? nullptr : &fClasses[size_t(it->second) - 1];
}

InternalIndex Document::AddTexture(const std::string& name) {
  for (const HostTexture& t : fTextures)
    if (t.name == name) return t.index;
  // Internal indexes are shared by all named resources; classes take the
  // low numbers, so textures start well above them.
  InternalIndex index = fTextures.empty() ? 1000 : fTextures.back().index + 1;
  fTextures.push_back({index, name});
  return index;
}

const HostTexture* Document::FindTexture(InternalIndex index) const {
  for (const HostTexture& t : fTextures)
    if (t.index == index) return &t;
  return nullptr;
}

const HostTexture* Document::FindTextureByName(const std::string& name) const {
  for (const HostTexture& t : fTextures)
    if (t.name == name) return &t;
  return nullptr;
}

ColorRef Document::NearestColorIndex(const RGBColor& rgb) const {
  ColorRef best = 0;
  double bestDistance = -1;
  for (size_t i = 0; i < fPalette.size(); ++i) {
    double dr = double(fPalette[i].red) - rgb.red, dg = double(fPalette[i].green) - rgb.green,
           db = double(fPalette[i].blue) - rgb.blue;
    double d = dr * dr + dg * dg + db * db;
    // Ties keep the lower index, so pure white gives 0 and not 216.
    if (bestDistance < 0 || d < bestDistance) {
      best = ColorRef(i);
      bestDistance = d;
      if (d == 0) break;
    }
  }
  return best;
}

HostObject* Document::activeLayer() const {
  if (fActiveLayer) return fActiveLayer;
  for (HostObject* o : fTopLevel)
    if (o->type == kLayerType) return o;
  return nullptr;
}

void Document::NameObject(HostObject* object, const std::string& name) {
  object->name = name;
  if (object->uniqueId == 0) object->uniqueId = fNextUniqueId++;
}

const std::vector<HostObject*>& Document::Siblings(HostObject* object) const {
  return object->parent ? object->parent->children : fTopLevel;
}

namespace {
// The object's position in its list, or the list's size when it is not
// there. Constant time while the list is unchanged; after a change the
// whole list is renumbered once, so that a walk over it stays linear.
size_t IndexAmongSiblings(const std::vector<HostObject*>& list, HostObject* object) {
  size_t i = object->siblingIndex;
  if (i < list.size() && list[i] == object) return i;
  // After `a` is deleted from a, b, c, the index 1 stored in b points at c; renumbering sets b to
  // 0 and c to 1. The test is repeated below because an object outside the list keeps its stale
  // index.
  for (size_t k = 0; k < list.size(); ++k) list[k]->siblingIndex = k;
  i = object->siblingIndex;
  return i < list.size() && list[i] == object ? i : list.size();
}
}  // namespace

HostObject* Document::NextSibling(HostObject* object) const {
  const auto& list = Siblings(object);
  size_t i = IndexAmongSiblings(list, object);
  return i + 1 < list.size() ? list[i + 1] : nullptr;
}

bool Document::DeleteObject(HostObject* object) {
  // Data objects go through DeleteAux instead; other auxiliary objects are turned away below, as
  // no sibling list holds them.
  if (!object || object == fHeader || object->type == kDataObjectType) return false;
  auto& list = object->parent ? object->parent->children : fTopLevel;
  size_t i = IndexAmongSiblings(list, object);
  if (i == list.size()) return false;
  list.erase(list.begin() + long(i));
  if (fActiveLayer == object) fActiveLayer = nullptr;
  Free(object);
  return true;
}

HostObject* Document::NewPoly3D(HostObject* parent, const std::vector<WorldPt3>& vertices, bool closed) {
  HostObject* poly = NewObject(kPoly3DType, "", parent);
  poly->vertices = vertices;
  poly->closed = closed;
  return poly;
}

namespace {
// Marks a slot whose object was deleted, so that searches go on past it.
HostObject* const kErased = reinterpret_cast<HostObject*>(alignof(HostObject));
}  // namespace

Document::ObjectTable::~ObjectTable() {
  for (Slot s : fSlots)
    if (s && s != kErased) delete s;
}

size_t Document::ObjectTable::Index(MCObjectHandle h) const {
  // Objects made one after the other lie near each other in memory and are
  // mostly walked in that order: nearby addresses get nearby slots, so a
  // walk reads the table in order. The address's high bits, spread, keep
  // far apart regions of memory from landing on each other's slots.
  const std::uint64_t a = std::uint64_t(reinterpret_cast<std::uintptr_t>(h)) >> 4;
  // The mask works only while the table's size is a power of two; fBits is its base-two logarithm.
  return size_t((a + (a >> fBits) * 0x9E3779B97F4A7C15ull) & (fSlots.size() - 1));
}

void Document::ObjectTable::Grow() {
  std::vector<Slot> old = std::move(fSlots);
  // Double when mostly live; rebuild at the same size when mostly erased.
  size_t size = old.empty() ? 64 : (fLive * 4 >= old.size() ? old.size() * 2 : old.size());
  fSlots.assign(size, nullptr);
  fBits = 0;
  for (size_t n = size; n > 1; n >>= 1) ++fBits;
  // fUsed counts live objects and erased marks; a rebuild drops the marks. With 64 slots and 32
  // used, the next insert gets here: 32 live objects lead to 128 slots, 10 live ones to 64 again.
  fUsed = fLive;
  for (Slot s : old) {
    if (!s || s == kErased) continue;
    size_t i = Index(s->handle());
    while (fSlots[i]) i = (i + 1) & (fSlots.size() - 1);
    fSlots[i] = s;
  }
}

void Document::ObjectTable::Insert(std::unique_ptr<HostObject> object) {
  // At least half the slots stay empty, without which the probe loops of Find and Erase might
  // never meet the null that ends them.
  if ((fUsed + 1) * 2 > fSlots.size()) Grow();
  size_t i = Index(object->handle());
  while (fSlots[i] && fSlots[i] != kErased) i = (i + 1) & (fSlots.size() - 1);
  if (!fSlots[i]) ++fUsed;
  fSlots[i] = object.release();
  ++fLive;
}

HostObject* Document::ObjectTable::Find(MCObjectHandle h) const {
  // The search compares `h` with the handles of stored objects and never reads through it, so an
  // unknown value simply gives null.
  if (!h || fSlots.empty()) return nullptr;
  for (size_t i = Index(h); fSlots[i]; i = (i + 1) & (fSlots.size() - 1))
    if (fSlots[i] != kErased && fSlots[i]->handle() == h) return fSlots[i];
  return nullptr;
}

void Document::ObjectTable::Erase(HostObject* object) {
  if (fSlots.empty()) return;
  for (size_t i = Index(object->handle()); fSlots[i]; i = (i + 1) & (fSlots.size() - 1))
    if (fSlots[i] == object) {
      // A null here would cut the probe chain: if A and B both hash to slot 5 and B sits in 6,
      // emptying 5 would make B unfindable. fUsed stays as it is, because the mark still takes up
      // the slot.
      fSlots[i] = kErased;
      --fLive;
      delete object;
      return;
    }
}

HostObject* Document::Adopt(std::unique_ptr<HostObject> object) {
  HostObject* raw = object.get();
  raw->master = reinterpret_cast<char*>(raw);
  fObjects.Insert(std::move(object));
  return raw;
}

HostObject* Document::Resolve(MCObjectHandle h) const { return fObjects.Find(h); }

HostObject* Document::NewObject(Sint16 type, const std::string& name, HostObject* parent) {
  auto object = std::make_unique<HostObject>();
  object->type = type;
  object->parent = parent;
  object->classId = fNoneClass;
  HostObject* raw = Adopt(std::move(object));
  if (!name.empty()) NameObject(raw, name);
  auto& list = parent ? parent->children : fTopLevel;
  raw->siblingIndex = list.size();
  list.push_back(raw);
  return raw;
}

HostObject* Document::NewDataObject(HostObject* owner, OSType tag, Sint64 totalSize) {
  // The size is 64 bits wide so that a large payload reaches this test from AttachData without
  // wrapping.
  if (!owner || totalSize < Sint64(kDataObjectHostPart) || totalSize > (Sint64(1) << 30)) return nullptr;
  auto object = std::make_unique<HostObject>();
  object->type = kDataObjectType;
  HostObjectExtra& data = object->edit();
  data.tag = tag;
  data.owner = owner;
  data.bytes.assign(size_t(totalSize), 0);
  // The host part: the tag and the total size, big-endian, then zeros.
  for (int i = 0; i < 4; ++i) data.bytes[i] = char(tag >> (24 - 8 * i));
  // A total of 300 is stored as the bytes 0, 0, 1, 44.
  for (int i = 0; i < 4; ++i) data.bytes[4 + i] = char(Uint32(totalSize) >> (24 - 8 * i));
  // Adopt points `master` at the object itself, so the data address must be set after it. The byte
  // vector must not be resized later, or `master` could point at freed memory.
  HostObject* raw = Adopt(std::move(object));
  // Data objects hand out their bytes through the master pointer.
  raw->master = data.bytes.data();
  owner->edit().auxList.push_back(raw);
  return raw;
}

HostObject* Document::NewAuxObject(HostObject* owner, Sint16 type) {
  if (!owner) return nullptr;
  auto object = std::make_unique<HostObject>();
  object->type = type;
  object->edit().owner = owner;
  HostObject* raw = Adopt(std::move(object));
  owner->edit().auxList.push_back(raw);
  return raw;
}

HostObject* Document::AttachData(HostObject* owner, OSType tag, const std::vector<char>& payload) {
  HostObject* object = NewDataObject(owner, tag, Sint64(kDataObjectHostPart + payload.size()));
  if (object && !payload.empty())
    std::memcpy(object->edit().bytes.data() + kDataObjectHostPart, payload.data(), payload.size());
  return object;
}

HostObject* Document::FindDataObject(HostObject* owner, OSType tag) const {
  if (!owner) return nullptr;
  // With two data objects of one tag the one attached first is found.
  for (HostObject* aux : owner->auxList())
    if (aux->type == kDataObjectType && aux->tag() == tag) return aux;
  return nullptr;
}

bool Document::DeleteAux(HostObject* object, HostObject* owner) {
  if (!object || !owner || object->owner() != owner) return false;
  auto& list = owner->edit().auxList;
  auto it = std::find(list.begin(), list.end(), object);
  if (it == list.end()) return false;
  list.erase(it);
  Free(object);
  return true;
}

void Document::Free(HostObject* object) {
  for (HostObject* aux : object->auxList()) Free(aux);
  for (HostObject* child : object->children) Free(child);
  // Comes last, as Erase deletes the object together with the lists the loops above walk.
  fObjects.Erase(object);
}

std::string TagToString(OSType tag) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = char(tag >> (24 - 8 * i));
  return s;
}

bool TagFromString(const std::string& text, OSType& tag) {
  // `tag` keeps its value when the text is not exactly four bytes long.
  if (text.size() != 4) return false;
  tag = MakeOSType(text[0], text[1], text[2], text[3]);
  return true;
}

}  // namespace host
