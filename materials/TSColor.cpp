#include "materials/TSColor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "materials/DocumentBlocks.h"
#include "sdk/ObjectTypes.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/ResourceStrings.h"
#include "support/StringForms.h"
#include "support/Trace.h"

namespace {

char* Bytes(ColorRecordBDD& r) { return reinterpret_cast<char*>(&r); }

Sint16 ObjectType(MCObjectHandle h) { return (h && gSDK) ? gSDK->GetObjectTypeN(h) : 0; }

int ColorIndexOf(const ColorRecordBDD& r) {
  RGBColor rgb;
  rgb.red = r.red;
  rgb.green = r.green;
  rgb.blue = r.blue;
  return GS_RGBToColorIndex(gCBP, rgb);
}

// The member of the colours that the mode names; -1 outside modes 1 to 4.
int ModeMember(const ObjectColorType& c, short mode) {
  switch (mode) {
    case kModeFillFore: return c.fillFore;
    case kModeFillBack: return c.fillBack;
    case kModePenFore: return c.penFore;
    case kModePenBack: return c.penBack;
    default: return -1;
  }
}

void SetModeMember(ObjectColorType& c, short mode, ColorRef colour) {
  switch (mode) {
    case kModeFillFore: c.fillFore = colour; break;
    case kModeFillBack: c.fillBack = colour; break;
    case kModePenFore: c.penFore = colour; break;
    case kModePenBack: c.penBack = colour; break;
    default: break;
  }
}

std::vector<ColorRecordBDD> AllRecords(const BDDRam* store) {
  std::vector<ColorRecordBDD> records;
  if (!store) return records;
  records.resize(size_t(store->GetNbEleBdd()));
  for (size_t i = 0; i < records.size(); ++i) store->ReadFromPos(Bytes(records[i]), unsigned(i));
  return records;
}

// Calls f on each record in store order until it answers true; true then.
template <class F>
bool AnyRecord(const BDDRam* store, F f) {
  if (!store) return false;
  ColorRecordBDD r{};
  for (int pos = 0; pos < store->GetNbEleBdd(); ++pos) {
    store->ReadFromPos(Bytes(r), unsigned(pos));
    if (f(r)) return true;
  }
  return false;
}

BDDColor* NewColorStore() {
  BDDColor* store = new (std::nothrow) BDDColor;
  if (store && store->InitColorStore() != 0) {
    delete store;
    store = nullptr;
  }
  return store;
}

}  // namespace

// ---- BDDColor ------------------------------------------------------------------

short BDDColor::InitColorStore() {
  return BddInit(kColorStoreRecordSize, kColorStoreTag, kColorStorePerBlock, kColorStoreBlocks);
}

short BDDColor::Compare(char* record, char* key) const {
  Uint16 a[3], b[3];
  std::memcpy(a, record, sizeof a);
  std::memcpy(b, key, sizeof b);
  for (int i = 0; i < 3; ++i)
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  return 0;
}

Uint32 BDDColor::AddColor(int colour, const Uint16* uniName) {
  ColorRecordBDD r{};
  PutColorKey(colour, r);
  if (uniName) PPUcopy(uniName, r.name, kMaterialNameUnits);
  r.mIndex = Sint16(colour);
  r.visible = 1;
  Load(Bytes(r));
  unsigned int pos = 0;
  Find(Bytes(r), &pos);
  return pos;
}

// ---- TSColor -------------------------------------------------------------------

TSColor::TSColor(bool japanese) : tabShader(japanese) {}

TSColor::~TSColor() { delete fStaging; }

short TSColor::Mode(const char* operation) const {
  if (!HasBlock(operation)) return 0;
  return Sint16(fBlock->ShaderInfo);
}

bool TSColor::FindInStore(const BDDRam* store, ColorRecordBDD& record, Uint32& position) const {
  if (!store) return false;
  unsigned int pos = 0;
  if (!store->Find(Bytes(record), &pos)) return false;
  store->ReadFromPos(Bytes(record), pos);
  position = pos;
  return true;
}

short TSColor::LoadTabShaders(Uint8 reset) {
  if (reset) {
    ClearTabMatiere();
    InitTS();
  }
  fAside.clear();
  fDamaged = false;
  fChanged = false;
  fLeftOut = false;
  fSceneCount = 0;
  fPastIndex = 0;
  if (!HasBlock("TSColor::LoadTabShaders")) return 0;
  ReadDataTabShader(fBlock);

  // A damaged set gives the records that it holds whole, never records made
  // of unread memory.
  std::vector<ColorRecordDO> stored;
  fDamaged = !ReadWholeTabColors(fBlock, stored);

  if (!reset) {
    delete fStaging;
    fStaging = NewColorStore();
    if (!fStaging) return 3;
  }

  if (fStore) {
    for (const ColorRecordDO& d : stored) {
      ColorRecordBDD r{};
      r.red = d.red;
      r.green = d.green;
      r.blue = d.blue;
      PPUcopy(d.name, r.name, kMaterialNameUnits);
      r.visible = 1;
      // A colour stored twice keeps its first number and takes the later
      // name, so the numbers stay 0 .. count - 1 as the scene writer needs.
      ColorRecordBDD existing = r;
      Uint32 pos = 0;
      r.mIndex = FindInStore(fStore, existing, pos) ? existing.mIndex : Sint16(fStore->GetNbEleBdd());
      if (fStore->Load(Bytes(r)) != 0) {
        // The document keeps what the store cannot hold.
        fAside.push_back(d);
        fLeftOut = true;
      }
    }
  }
  fNextMIndex = NbMatiere();
  return 0;
}

ColorRecordDO* TSColor::AllocAndExportTabColorsFromBDD() {
  if (!HasBlock("TSColor::AllocAndExportTabColorsFromBDD")) return nullptr;
  std::vector<ColorRecordBDD> records = AllRecords(fStore);
  Sint32 count = 0;
  for (const ColorRecordBDD& r : records)
    if (r.name[0] != 0 && !r.libraryOnly) ++count;
  // Those kept aside were read through a 16-bit count, so the sum fits one.
  count = std::min<Sint32>(count + Sint32(fAside.size()), 0x7FFF);
  fBlock->NumMatiere = Sint16(count);
  if (count == 0) return nullptr;
  const Sint32 bytes = Sint32(count) * kColorRecordDOSize;
  ColorRecordDO* buffer = reinterpret_cast<ColorRecordDO*>(GS_NewPtr(gCBP, bytes));
  if (!buffer) return nullptr;
  std::memset(buffer, 0, size_t(bytes));
  ColorRecordDO* out = buffer;
  ColorRecordDO* const end = buffer + count;
  for (const ColorRecordBDD& r : records) {
    if (r.name[0] == 0 || r.libraryOnly) continue;
    out->red = r.red;
    out->green = r.green;
    out->blue = r.blue;
    PPUcopy(r.name, out->name, kMaterialNameUnits);
    out->visible = r.visible;
    ++out;
  }
  for (const ColorRecordDO& d : fAside) {
    if (out == end) break;
    *out++ = d;
  }
  return buffer;
}

short TSColor::WriteTabShaders() {
  if (!HasBlock("TSColor::WriteTabShaders")) return -1;
  // A table that never got its store has nothing to say about the document.
  if (!fStore) return 3;
  // What a damaged set held whole is all this table knows of it: unless the
  // table was changed, the document keeps its own records.
  if (fDamaged && !fChanged) return 0;
  const short before = fBlock->NumMatiere;
  ColorRecordDO* buffer = AllocAndExportTabColorsFromBDD();
  short status = 0;
  if (buffer) {
    if (WriteDataTabColors(buffer, fBlock->NumMatiere) != 0) {
      // The old records may be gone already: the block announces none.
      fBlock->NumMatiere = 0;
      status = 3;
    }
    GS_DisposePtr(gCBP, reinterpret_cast<char*>(buffer));
  } else if (fBlock->NumMatiere > 0) {
    // No memory for the records: the document keeps its block and records.
    fBlock->NumMatiere = before;
    return 3;
  }
  const short written = WriteDataTS(fBlock);
  return written != 0 ? written : status;
}

short TSColor::GetMIndex(int colour) {
  if (!fStore) return -1;
  ColorRecordBDD r{};
  PutColorKey(colour, r);
  Uint32 pos = 0;
  if (FindInStore(fStore, r, pos)) {
    if (r.mIndex >= 0) return r.mIndex;
    r.mIndex = fNextMIndex++;
    fStore->Replace(Bytes(r), fStore->GetIndexFromPos(pos));
    return r.mIndex;
  }
  if (!fAddAllColors) return -1;
  Uint16 name[kMaterialNameUnits + 1];
  FindUnikColorName(colour, name);
  const short n = NbMatiere();
  return AddMaterial(colour, name) == 0 ? n : -1;
}

short TSColor::GetMIndex2(int colour) {
  ColorRecordBDD r{};
  PutColorKey(colour, r);
  Uint32 pos = 0;
  if (FindInStore(fStore, r, pos) && r.mIndex >= 0) return r.mIndex;
  return -1;
}

Uint16* TSColor::GetMName(int colour, Uint16* uniName) const {
  uniName[0] = 0;
  ColorRecordBDD r{};
  PutColorKey(colour, r);
  Uint32 pos = 0;
  if (FindInStore(fStore, r, pos)) PPUcopy(r.name, uniName, kMaterialNameUnits);
  return uniName;
}

int TSColor::FindMIndex(short index) {
  int colour = 65535;
  AnyRecord(fStore, [&](const ColorRecordBDD& r) {
    if (r.mIndex != index) return false;
    colour = ColorIndexOf(r);
    return true;
  });
  return colour;
}

short TSColor::GetIndexMatiere(MCObjectHandle h) {
  ShaderList keys;
  if (GetShader(h, keys) != 0) return -1;
  return GetMIndex(keys.keys[0]);
}

void TSColor::AddMaterialFromDB(Uint16* uniName) {
  if (!fStaging || !fStore) return;
  Uint16 name[kMaterialNameUnits + 1];
  PPUcopy(uniName, name, kMaterialNameUnits);
  // The material's number is its place in the scene's list, whether or not
  // the staging store can hold its record.
  const Sint32 place = fSceneCount++;
  ColorRecordBDD r{};
  const bool own = FindNameInData(name, &r);
  if (own) {
    r.libraryOnly = 0;
  } else {
    PPUcopy(name, r.name, kMaterialNameUnits);
    r.libraryOnly = 1;
    // A colour that no record of either store has (the export run seeds rand).
    for (;;) {
      r.red = Uint16(std::rand() & 0xFFFF);
      r.green = Uint16(std::rand() & 0xFFFF);
      r.blue = Uint16(std::rand() & 0xFFFF);
      ColorRecordBDD probe = r;
      Uint32 pos = 0;
      if (!FindInStore(fStore, probe, pos) && !FindInStore(fStaging, probe, pos)) break;
    }
  }
  if (place > 0x7FFF) return;  // no material index can name that place
  r.mIndex = Sint16(place);
  r.visible = 1;
  r.exported = 1;
  r.reserved = 0;
  // A table's own record leaves the main store only once it is staged: a
  // full staging store keeps it there, to be numbered after the scene's.
  if (fStaging->Load(Bytes(r)) != 0 || !own) return;
  Uint32 pos = 0;
  ColorRecordBDD found = r;
  if (FindInStore(fStore, found, pos)) fStore->Delete(fStore->GetIndexFromPos(pos), pos);
}

void TSColor::Destock() {
  if (!fStaging) return;
  if (fStore) {
    std::vector<ColorRecordBDD> staged = AllRecords(fStaging);
    std::vector<ColorRecordBDD> others = AllRecords(fStore);
    // Rebuilt from scratch: the records that AddMaterialFromDB took out of
    // the main store still hold slots there, and slots are reused only after
    // a clear. The table's own records go in first (they held room in the
    // store before the update); the scene's alone take what room is left.
    fStore->BddClear();
    for (ColorRecordBDD& r : staged)
      if (!r.libraryOnly) fStore->Load(Bytes(r));
    for (ColorRecordBDD& r : others) {
      ColorRecordBDD probe = r;
      Uint32 pos = 0;
      if (FindInStore(fStore, probe, pos)) continue;  // the scene's record wins
      r.mIndex = -1;
      fStore->Load(Bytes(r));
    }
    for (ColorRecordBDD& r : staged)
      if (r.libraryOnly) fStore->Load(Bytes(r));
    // After every place of the scene's list, so that no own material takes
    // the number of a scene shader.
    Sint32 next = fSceneCount;
    for (int pos = 0; pos < fStore->GetNbEleBdd(); ++pos) {
      ColorRecordBDD r{};
      fStore->ReadFromPos(Bytes(r), unsigned(pos));
      if (r.mIndex != -1) continue;
      if (next > 0x7FFF) {
        fLeftOut = true;  // no material index left to give
        continue;
      }
      r.mIndex = Sint16(next++);
      fStore->Replace(Bytes(r), fStore->GetIndexFromPos(unsigned(pos)));
    }
    fPastIndex = std::min<Sint32>(next, 0x7FFF);
  }
  delete fStaging;
  fStaging = nullptr;
}

Uint8 TSColor::GetVisibility(int colour) const {
  ColorRecordBDD r{};
  PutColorKey(colour, r);
  Uint32 pos = 0;
  return FindInStore(fStore, r, pos) ? r.visible : 0;
}

void TSColor::SetVisibility(int colour, Uint8 visible) {
  ColorRecordBDD r{};
  PutColorKey(colour, r);
  Uint32 pos = 0;
  if (!FindInStore(fStore, r, pos)) return;
  r.visible = visible;
  fStore->Replace(Bytes(r), fStore->GetIndexFromPos(pos));
  fChanged = true;
}

void RecursiveGetShader(MCObjectHandle h, ObjectColorType& colours) {
  const Sint16 type = ObjectType(h);
  if (type == 0) return;
  if (type != kSolidType) {
    GS_GetColor(gCBP, h, colours);
    return;
  }
  for (MCObjectHandle m = GS_FirstMemberObj(gCBP, h); m; m = GS_NextObject(gCBP, m))
    RecursiveGetShader(m, colours);
}

short TSColor::GetShader(MCObjectHandle h, ShaderList& keys) const {
  const Sint16 type = ObjectType(h);
  if (type == 0) return -1;
  const short mode = Mode("TSColor::GetShader");
  ObjectColorType colours;
  GS_GetColor(gCBP, h, colours);
  keys.count = 1;
  keys.keys[0] = ModeMember(colours, mode);
  keys.keys[1] = -1;
  if (type == kSolidType) {
    // A solid without leaves answers its own colour twice.
    ObjectColorType leaf = colours;
    RecursiveGetShader(h, leaf);
    keys.count = 2;
    keys.keys[1] = ModeMember(leaf, mode);
  }
  return 0;
}

void TSColor::RecursiveSetShader(MCObjectHandle h, short colour) {
  for (MCObjectHandle m = GS_FirstMemberObj(gCBP, h); m; m = GS_NextObject(gCBP, m)) {
    switch (ObjectType(m)) {
      case 0: break;
      case kGroupType: case kExtrudeType: case kExtrude34Type: case kExtrude38Type: case kRoofType: case kSolidType:
        RecursiveSetShader(m, colour);
        break;
      default: SetShader(m, colour); break;
    }
  }
}

void TSColor::SetShader(MCObjectHandle h, int colour) {
  const Sint16 type = ObjectType(h);
  if (type == 0) return;
  if (type == kExtrudeType || type == kExtrude38Type || type == kRoofType || type == kSolidType)
    RecursiveSetShader(h, short(colour));
  ObjectColorType colours;
  GS_GetColor(gCBP, h, colours);
  SetModeMember(colours, Mode("TSColor::SetShader"), ColorRef(colour));
  GS_SetColor(gCBP, h, colours);
}

short TSColor::GetMaxIndexTabShader() { return Sint16(std::max<Sint32>(NbMatiere(), fPastIndex)); }

short TSColor::InitTS() {
  delete fStore;
  fStore = NewColorStore();
  return fStore ? 0 : 3;
}

void TSColor::DeleteMaterial(int colour) {
  ColorRecordBDD r{};
  PutColorKey(colour, r);
  Uint32 pos = 0;
  if (!FindInStore(fStore, r, pos)) return;
  fStore->Delete(fStore->GetIndexFromPos(pos), pos);
  fChanged = true;
}

short TSColor::GetMaterialColor(short index) { return short(FindMIndex(index)); }

short TSColor::CheckTabShader() {
  const std::vector<ColorRecordBDD> records = AllRecords(fStore);
  for (size_t i = 0; i < records.size(); ++i)
    for (size_t j = i + 1; j < records.size(); ++j)
      if (EqualStringUni(records[i].name, records[j].name)) return 36;
  return 0;
}

bool TSColor::GetRecordFromIndex(Uint32 index, ColorRecordBDD& out) const {
  return AnyRecord(fStore, [&](const ColorRecordBDD& r) {
    if (Uint32(Sint32(r.mIndex)) != index) return false;
    out = r;
    return true;
  });
}

void TSColor::ShaderIndexHasBeenExported(Uint32 index) {
  ColorRecordBDD r{};
  if (!GetRecordFromIndex(index, r) || r.exported) return;
  Uint32 pos = 0;
  ColorRecordBDD found = r;
  if (!FindInStore(fStore, found, pos)) return;
  r.exported = 1;
  fStore->Replace(Bytes(r), fStore->GetIndexFromPos(pos));
}

bool TSColor::IsThisIndexBeenExported(Uint32 index) {
  ColorRecordBDD r{};
  return GetRecordFromIndex(index, r) && r.exported != 0;
}

short TSColor::GetShaderFromIndex(Uint32 position) {
  if (!fStore || position >= Uint32(fStore->GetNbEleBdd())) return -1;
  ColorRecordBDD r{};
  fStore->ReadFromPos(Bytes(r), position);
  return short(ColorIndexOf(r));
}

short TSColor::UnusedSlot34() { return -1; }
short TSColor::UnusedSlot35() { return -1; }

short TSColor::AddMaterial(int colour, const Uint16* uniName) {
  if (!fStore) return 3;
  ColorRecordBDD r{};
  PutColorKey(colour, r);
  Uint32 pos = 0;
  ColorRecordBDD existing = r;
  if (FindInStore(fStore, existing, pos)) return 0;
  if (uniName) PPUcopy(uniName, r.name, kMaterialNameUnits);
  if (FindNameInData(r.name, nullptr)) return -1;
  r.mIndex = NbMatiere();
  // Visible, as every loaded record is: a new material never hides its
  // objects.
  r.visible = 1;
  if (fStore->Load(Bytes(r)) != 0) {
    fLeftOut = true;
    return 3;
  }
  fChanged = true;
  return 0;
}

void TSColor::ReplaceMaterial(int oldColour, int newColour, const Uint16* uniName) {
  ColorRecordBDD r{};
  PutColorKey(oldColour, r);
  Uint32 pos = 0;
  if (!FindInStore(fStore, r, pos)) return;
  const unsigned int locator = fStore->GetIndexFromPos(pos);
  PutColorKey(newColour, r);
  r.name[0] = 0;
  if (uniName) PPUcopy(uniName, r.name, kMaterialNameUnits);
  unsigned int position = pos;
  // 777 (another record has the new colour) writes nothing.
  if (fStore->WriteAndReindex(Bytes(r), locator, &position) == 0) fChanged = true;
}

void TSColor::FindUnikColorName(int colour, Uint16* uniName) const {
  TXString text;
  GetSdkRString(text, kMiscStrings, 18);
  text += TXString(std::to_string(unsigned(Uint16(colour))));
  const std::u16string& units = text.Units();
  const size_t n = units.size() < 62 ? units.size() : 62;
  uniName[0] = Uint16(n);
  for (size_t i = 0; i < n; ++i) uniName[i + 1] = units[i];
}

bool TSColor::FindNameInData(const Uint16* uniName, ColorRecordBDD* out) const {
  Uint16 name[kMaterialNameUnits + 1];
  PPUcopy(uniName, name, kMaterialNameUnits);
  return AnyRecord(fStore, [&](const ColorRecordBDD& r) {
    if (!EqualStringUni(r.name, name)) return false;
    if (out) *out = r;
    return true;
  });
}

bool TSColor::FindAndGetColor(ColorRecordBDD& record, Uint32& position) const {
  return FindInStore(fStore, record, position);
}

bool TSColor::FindAndGetColor(Uint16 colour, ColorRecordBDD& record, Uint32& position) const {
  PutColorKey(colour, record);
  return FindInStore(fStore, record, position);
}
