#include "materials/TSClassOrTxture.h"

#include <cstring>
#include <new>

#include "materials/DocumentBlocks.h"
#include "sdk/ObjectTypes.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/StringForms.h"
#include "support/Trace.h"

namespace {

char* Bytes(ClassOrTxtureRecord& r) { return reinterpret_cast<char*>(&r); }

Sint16 ObjectType(MCObjectHandle h) { return (h && gSDK) ? gSDK->GetObjectTypeN(h) : 0; }

// Widens with the sign, so -1 becomes 0xFFFFFFFF and matches only that value, not 65535.
bool SameIndex(Sint16 mIndex, Uint32 index) { return Uint32(Sint32(mIndex)) == index; }

// Calls f on each record in key order until it answers true; true then.
template <class F>
bool AnyRecord(const BDDRam* store, F f) {
  if (!store) return false;
  ClassOrTxtureRecord r{};
  // The callback may replace the record it is given, as ShaderIndexHasBeenExported does, but must
  // not add or delete records: that would shift the positions still to be visited.
  for (int pos = 0; pos < store->GetNbEleBdd(); ++pos) {
    store->ReadFromPos(Bytes(r), unsigned(pos));
    if (f(r, unsigned(pos))) return true;
  }
  return false;
}

}  // namespace

// ---- BDDClassOrTxture ----------------------------------------------------------

short BDDClassOrTxture::InitClassStore() {
  return BddInit(kClassStoreRecordSize, kClassStoreTag, kClassStorePerBlock, kClassStoreBlocks);
}

short BDDClassOrTxture::Compare(char* record, char* key) const {
  Sint32 a, b;
  // The key is the first four bytes of a record. It is copied out because a char pointer promises
  // no alignment, and compared instead of subtracted so that distant keys cannot overflow. Signed
  // order puts -2 before -1 and both before 0.
  std::memcpy(&a, record, sizeof a);
  std::memcpy(&b, key, sizeof b);
  return a > b ? 1 : (a < b ? -1 : 0);
}

// ---- TSClassOrTxture -----------------------------------------------------------

TSClassOrTxture::TSClassOrTxture(bool japanese, Sint32 minValidKey)
    : tabShader(japanese), fMinValidKey(minValidKey) {}

short TSClassOrTxture::LoadTabShaders(Uint8 reset) {
  // With reset 0 nothing happens and the present records stay. With reset set, both the store and
  // the keys noted for the export start empty.
  if (reset) {
    InitTS();
    fKeysToExport.clear();
  }
  return 0;
}

void TSClassOrTxture::SetShaderInfo(short) {}

short TSClassOrTxture::InitTS() {
  delete fStore;
  BDDClassOrTxture* store = new (std::nothrow) BDDClassOrTxture;
  if (store && store->InitClassStore() != 0) {
    delete store;
    store = nullptr;
  }
  fStore = store;
  // After a failure fStore is null, not dangling: FindKey then finds nothing, AddMaterial returns
  // 3 and the walks over the records end at once.
  if (!fStore) return 3;
  fLastContainerKey = -1;
  fPIOKey = -1;
  fNextNegativeKey = -1;
  fLeftOut = false;
  return 0;
}

bool TSClassOrTxture::IsRefused(int key) const {
  if (key < fMinValidKey) return true;
  if (!HasBlock("TSClassOrTxture::GetMIndex")) return false;
  return key == fBlock->IgnoredKey;
}

bool TSClassOrTxture::FindKey(int key, ClassOrTxtureRecord& record, Uint32& position) const {
  if (!fStore) return false;
  // Only the key matters for the search. The other fields are filler until ReadFromPos overwrites
  // them with the stored record.
  record = ClassOrTxtureRecord{key, -1, 0, 0};
  unsigned int pos = 0;
  if (!fStore->Find(Bytes(record), &pos)) return false;
  fStore->ReadFromPos(Bytes(record), pos);
  position = pos;
  return true;
}

short TSClassOrTxture::GetMIndex(int key) {
  if (IsRefused(key)) return -1;
  ClassOrTxtureRecord r;
  Uint32 pos = 0;
  if (FindKey(key, r, pos)) {
    // A record can exist without an index. It gets the next free one here, and Replace stores it
    // so that later calls return the same number.
    if (r.mIndex >= 0) return r.mIndex;
    r.mIndex = fNextMIndex++;
    fStore->Replace(Bytes(r), fStore->GetIndexFromPos(pos));
    return r.mIndex;
  }
  // A virtual call: TSClass makes no record for an invalid class ID, and the second search then
  // turns that into -1.
  AddMaterial(key);
  // An index that no record carries would tie faces to another material's
  // shader: without a record there is no material.
  return FindKey(key, r, pos) ? r.mIndex : -1;
}

short TSClassOrTxture::AddMaterial(int key) {
  if (IsRefused(key)) return 0;
  if (!fStore) return 3;
  ClassOrTxtureRecord r;
  Uint32 pos = 0;
  if (FindKey(key, r, pos)) return 0;
  // Visible like every other record: a new material never hides its objects.
  r = ClassOrTxtureRecord{key, NbMatiere(), 1, 0};
  if (fStore->Load(Bytes(r)) == 0) return 0;
  fLeftOut = true;
  return 3;
}

void TSClassOrTxture::AddSceneMaterial(int key) {
  ClassOrTxtureRecord r;
  Uint32 pos = 0;
  if (!fStore) return;
  // A second shader of the same name still holds its place in the scene's
  // list: it gets a record of its own under a key that names nothing, so
  // the materials after it keep the numbers of their shaders.
  if (FindKey(key, r, pos)) key = fNextNegativeKey--;
  // The last field starts at 1, where AddMaterial starts it at 0.
  r = ClassOrTxtureRecord{key, NbMatiere(), 1, 1};
  fStore->Load(Bytes(r));
}

void TSClassOrTxture::DeleteMaterial(int key) {
  if (IsRefused(key)) return;
  ClassOrTxtureRecord r;
  Uint32 pos = 0;
  if (FindKey(key, r, pos)) fStore->Delete(fStore->GetIndexFromPos(pos), pos);
}

short TSClassOrTxture::GetIndexMatiere(MCObjectHandle h) {
  if (ObjectType(h) == 0) return -1;
  ShaderList keys;
  GetShader(h, keys);
  Sint32 key;
  // A key set by PushPIO wins over the object's own and also leaves fLastContainerKey untouched.
  if (fPIOKey > 0) {
    key = fPIOKey;
  } else {
    // Only the first key counts, even for objects that GetShader gives several.
    key = keys.count > 0 ? keys.keys[0] : -1;
    // A container leaves its key behind and a 2D object takes it instead of its own, so a
    // container must be passed in before the 2D objects inside it.
    if (IsContainerObject(h))
      fLastContainerKey = key;
    else if (Is2DObject(h))
      key = fLastContainerKey;
  }
  return GetMIndex(key);
}

void TSClassOrTxture::PushPIO(MCObjectHandle h) {
  ShaderList keys;
  if (GetShader(h, keys) < 0 || keys.count < 1) return;
  if (!HasBlock("TSClassOrTxture::PushPIO")) return;
  // Has an effect only with the whole-object option on. fPIOKey is a single value, not a stack: a
  // further push overwrites it, and PopPIO ends the override.
  if (fBlock->PIOAsWhole) fPIOKey = keys.keys[0];
}

void TSClassOrTxture::PopPIO() { fPIOKey = -1; }

int TSClassOrTxture::FindMIndex(short index) {
  int key = -1;
  AnyRecord(fStore, [&](const ClassOrTxtureRecord& r, unsigned) {
    if (r.mIndex != index) return false;
    key = r.key;
    return true;
  });
  return key;
}

short TSClassOrTxture::GetMaxIndexTabShader() {
  Sint16 highest = -1;
  AnyRecord(fStore, [&](const ClassOrTxtureRecord& r, unsigned) {
    // All records are read because the store is sorted by key, not by index: keys 4 and 9 may hold
    // indexes 1 and 0. An empty store gives -1.
    if (r.mIndex > highest) highest = r.mIndex;
    return false;
  });
  return highest;
}

namespace {
bool NameTooLong(Sint32 key) {
  TXString name;
  GS_InternalIndexToNameN(gCBP, key, name);
  return name.GetLength() >= 64;
}
}  // namespace

bool TSClassOrTxture::IsOkForExport() {
  // Looks at the noted keys as well as the records, since a key can be noted from the list without
  // having a record. Names of 64 units or more fail; 63 still passes.
  for (Sint32 key : fKeysToExport)
    if (NameTooLong(key)) return false;
  return !AnyRecord(fStore, [](const ClassOrTxtureRecord& r, unsigned) { return NameTooLong(r.key); });
}

void TSClassOrTxture::NoteKeyToExport(Sint32 key) {
  if (!IsRefused(key)) fKeysToExport.insert(key);
}

void TSClassOrTxture::ShaderIndexHasBeenExported(Uint32 index) {
  DvkNoDebug("TSClassOrTxture::ShaderIndexHasBeenExported(%ld)", long(index));
  BDDRam* store = fStore;
  AnyRecord(store, [&](const ClassOrTxtureRecord& r, unsigned pos) {
    if (SameIndex(r.mIndex, index)) {
      ClassOrTxtureRecord marked = r;
      marked.exported = 1;
      store->Replace(Bytes(marked), store->GetIndexFromPos(pos));
    }
    // Answers false even after a match, so the walk goes on and marks every record with this
    // index.
    return false;
  });
}

bool TSClassOrTxture::IsThisIndexBeenExported(Uint32 index) {
  // This is -1 as an unsigned number, the index of an object without a material. It counts as
  // done, so nothing is exported for it.
  if (index == 0xFFFFFFFFu) return true;
  bool exported = false;
  AnyRecord(fStore, [&](const ClassOrTxtureRecord& r, unsigned) {
    if (!SameIndex(r.mIndex, index)) return false;
    exported = r.exported != 0;
    return true;
  });
  return exported;
}

// ---- TSClass -------------------------------------------------------------------

TSClass::TSClass(bool japanese) : TSClassOrTxture(japanese, 0) {}

Uint16* TSClass::GetMName(int classID, Uint16* uniName) const {
  TXString name;
  GS_ClassIDToName(gCBP, classID, name);
  if (name.IsEmpty()) DvkNoDebug("null classname %d (%d)", classID, int(GS_GetNoneClassID(gCBP)));
  TXStringToUniString(name, uniName, kMaterialNameUnits);
  return uniName;
}

void TSClass::AddMaterialFromDB(Uint16* uniName) {
  CheckQuotes(uniName);
  Sint32 key = 0;
  bool found = false;
  // The last ID is included, and IDs that are not valid classes are skipped. Each class name is
  // cut to the same length as in GetMName before the comparison.
  for (InternalIndex i = 0; i <= GS_MaxClassID(gCBP); ++i) {
    if (!GS_ValidClass(gCBP, i)) continue;
    Uint16 name[kMaterialNameUnits + 1];
    TXString text;
    GS_ClassIDToName(gCBP, i, text);
    TXStringToUniString(text, name, kMaterialNameUnits);
    if (EqualStringUni(name, uniName)) {
      key = i;
      found = true;
      break;
    }
  }
  // A flag decides here, not the key, because 0 passes as a class ID in this mode and cannot stand
  // for "not found".
  if (!found) key = fNextNegativeKey--;
  AddSceneMaterial(key);
}

Uint8 TSClass::GetVisibility(int classID) const {
  if (classID < 0) return 0;
  return Uint8(GS_GetClassVisibility(gCBP, classID));
}

void TSClass::SetVisibility(int classID, Uint8 visible) {
  if (classID < 0) return;
  GS_SetClassVisibility(gCBP, classID, visible);
  // The class call alone sets only the class; this second call makes the host work out the
  // visibility of the objects again.
  GS_ResetAllObjectsVisibility(gCBP);
}

short TSClass::GetShader(MCObjectHandle h, ShaderList& keys) const {
  if (ObjectType(h) == 0) return -1;
  keys.keys[0] = GS_GetObjectClass(gCBP, h);
  keys.count = 1;
  return 1;
}

void TSClass::SetShader(MCObjectHandle h, int classID) {
  if (ObjectType(h) == 0) return;
  GS_SetObjectClass(gCBP, h, classID);
  if (!GS_ValidClass(gCBP, classID)) DvkNoDebug("Pas valide");
  GS_ResetObject(gCBP, h);
}

void TSClass::ApplyShaderVisibility() {}

short TSClass::GetMaterialColor(short index) {
  const int key = FindMIndex(index);
  if (key < 0) return short(key);
  ObjectColorType colours;
  GS_GetClColor(gCBP, key, colours);
  return short(colours.fillBack);
}

short TSClass::AddMaterial(int key) {
  if (GS_ValidClass(gCBP, key)) TSClassOrTxture::AddMaterial(key);
  return 0;
}

// ---- TSTexture -----------------------------------------------------------------

TSTexture::TSTexture(bool japanese) : TSClassOrTxture(japanese, 1) {}

Uint16* TSTexture::GetMName(int textureIndex, Uint16* uniName) const {
  TXString name;
  GS_InternalIndexToNameN(gCBP, textureIndex, name);
  TXStringToUniString(name, uniName, kMaterialNameUnits);
  return uniName;
}

void TSTexture::AddMaterialFromDB(Uint16* uniName) {
  Uint16 name[kMaterialNameUnits + 1];
  PPUcopy(uniName, name, kMaterialNameUnits);
  TXString text;
  UniStringToTXString(name, text);
  const InternalIndex index = GS_NameToInternalIndexN(gCBP, text);
  // The host answers 0 for a name it does not know.
  const Sint32 key = index > 0 ? index : fNextNegativeKey--;
  AddSceneMaterial(key);
}

short TSTexture::GetShader(MCObjectHandle h, ShaderList& keys) const {
  // Each object kind has its own run of texture parts: 4 to 6 for extrudes, 7 to 13 for walls, 14
  // to 16 for roofs, 17 to 23 for roof elements, and part 3 alone for the rest. The longest run
  // fills seven keys, which the key list must be able to hold.
  Sint16 first, count;
  switch (ObjectType(h)) {
    case 0: return -1;
    case kExtrudeType: case kExtrude34Type: case kExtrude38Type: first = 4; count = 3; break;
    case kWallType: first = 7; count = 7; break;
    case kRoofType: first = 14; count = 3; break;
    case kRoofElementType: first = 17; count = 7; break;
    default: first = 3; count = 1; break;
  }
  for (Sint16 i = 0; i < count; ++i) keys.keys[i] = GS_GetTextureRef(gCBP, h, Sint16(first + i), true);
  keys.count = count;
  return 0;
}

void TSTexture::SetShader(MCObjectHandle h, int textureIndex) {
  if (ObjectType(h) == 0) return;
  GS_SetTextureRef(gCBP, h, textureIndex, 0);
}

// Stores the finished index, not the key, so the roof's material is settled, and recorded if new,
// at this moment.
void TSTexture::PushRoofer(MCObjectHandle h) { fRoofMaterial = GetIndexMatiere(h); }

short TSTexture::PopRooferMaterial(short& index) {
  // The value is not cleared, so further calls give the same index until the next PushRoofer.
  index = fRoofMaterial;
  return fRoofMaterial;
}
