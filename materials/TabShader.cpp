/*
 * Implements the base table, whose virtual operations mostly answer with fixed neutral values that
 * derived tables override. The shared operations are built on those overrides: the visibility pass
 * asks GetShader for an object's keys and GetVisibility about the first, while
 * GetIndexMatiereAllParts turns each key into an index through GetMIndex. Operations that read the
 * block test it with HasBlock first, so without a block they leave a trace and change nothing.
 */
#include "materials/TabShader.h"

#include <algorithm>

#include "materials/DocumentBlocks.h"
#include "sdk/ObjectTypes.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/Japanese.h"
#include "support/RecordStore.h"
#include "support/StringForms.h"
#include "support/Trace.h"

namespace {

// Answers 0 for a null handle or while gSDK is unset, so the kind tests below need no check of
// their own.
Sint16 ObjectType(MCObjectHandle h) { return (h && gSDK) ? gSDK->GetObjectTypeN(h) : 0; }

}  // namespace

tabShader::tabShader(bool japanese) : fJapanese(japanese) {}

// Needs the full BDDRam type from RecordStore.h. The store may still be null, which delete
// accepts; the block stays with its owner.
tabShader::~tabShader() { delete fStore; }

short tabShader::LoadTabShaders(Uint8) { return 0; }
short tabShader::WriteTabShaders() { return 0; }
short tabShader::NbMatiere() const { return fStore ? short(fStore->GetNbEleBdd()) : 0; }

short tabShader::GetShaderInfo() const {
  if (!HasBlock("tabShader::GetShaderInfo")) return 0;
  return short(fBlock->ShaderInfo);
}

void tabShader::SetShaderInfo(short mode) {
  if (!HasBlock("tabShader::SetShaderInfo")) return;
  fBlock->ShaderInfo = Uint16(mode);
}

short tabShader::GetMIndex(int) { return -1; }
// The call is virtual, so a table that overrides GetMIndex alone also numbers or creates materials
// through this entry.
short tabShader::GetMIndex2(int key) { return GetMIndex(key); }
Uint16* tabShader::GetMName(int, Uint16* uniName) const { return uniName; }
int tabShader::FindMIndex(short) { return -1; }
short tabShader::GetIndexMatiere(MCObjectHandle) { return -1; }
void tabShader::UnusedSlot12() {}
void tabShader::AddMaterialFromDB(Uint16*) {}
Uint8 tabShader::GetVisibility(int) const { return 1; }
void tabShader::SetVisibility(int, Uint8) {}
short tabShader::GetShader(MCObjectHandle, ShaderList&) const { return -1; }
void tabShader::SetShader(MCObjectHandle, int) {}

// The traversal callback of the visibility pass. The table's flag (1
// visible) is turned into the host's visibility values, in which 0 is
// visible.
static Sint32 _ApplyVis(MCObjectHandle h, CallBackPtr, void* data) {
  const tabShader* table = static_cast<const tabShader*>(data);
  ShaderList keys;
  table->GetShader(h, keys);
  // The count decides, not GetShader's status: the base answer of -1 leaves it at 0, and the
  // object then keeps its present visibility.
  if (keys.count < 1) return 0;  // no key to ask
  // Further keys have no say: a CSG solid in a colour table follows its own colour, not its last
  // leaf's.
  Uint8 visible = table->GetVisibility(keys.keys[0]);
  GS_SetVisibility(gCBP, h, visible ? kVisibilityVisible : kVisibilityInvisible);
  return 0;
}

void tabShader::ApplyShaderVisibility() {
  GS_ForEachObject(gCBP, kTraverseAll | kTraverseDescend | kTraverseAllLayers, _ApplyVis, this);
}

short tabShader::GetMaxIndexTabShader() { return -1; }
short tabShader::InitTS() { return 0; }
void tabShader::DeleteMaterial(int) {}
void tabShader::PopPIO() {}
void tabShader::PushPIO(MCObjectHandle) {}
short tabShader::GetMaterialColor(short) { return -1; }
void tabShader::PushRoofer(MCObjectHandle) {}
short tabShader::PopRooferMaterial(short&) { return -1; }
bool tabShader::IsOkForExport() { return true; }
short tabShader::CheckTabShader() { return 0; }
void tabShader::SetNextMIndex(short index) { fNextMIndex = index; }
void tabShader::ShaderIndexHasBeenExported(Uint32) {}
bool tabShader::IsThisIndexBeenExported(Uint32) { return false; }
short tabShader::GetShaderFromIndex(Uint32) { return -1; }
void tabShader::Destock() {}

void tabShader::ClearTabMatiere() {
  if (fStore) fStore->BddClear();
}

bool tabShader::HasBlock(const char* operation) const {
  if (fBlock) return true;
  DvkNoDebug("TabShaders : DataTS NULL in %s", operation);
  return false;
}

short tabShader::CheckQuotes(Uint16* uniName) {
  // Source and destination are the same buffer; the call only limits the count, which keeps
  // uniName[count] below inside the 64 elements.
  PPUcopy(uniName, uniName, kMaterialNameUnits);
  Uint16 count = uniName[0];
  if (count == 0) return 0;
  // For "Oak" with both quotes the count is 5: units 2 to 5 move down to 1 to 4, and the count
  // becomes 4.
  if (uniName[1] == u'"') {
    std::copy(uniName + 2, uniName + 1 + count, uniName + 1);
    --count;
  }
  // The count is tested again because a name of one lone quote is empty by now, and uniName[0] is
  // the count, not a character.
  if (count > 0 && uniName[count] == u'"') --count;
  uniName[0] = count;
  return short(count);
}

bool tabShader::Is2DObject(MCObjectHandle h) {
  switch (ObjectType(h)) {
    case 2: case 3: case 4: case 5: case 6: case 8: case 12: case 13: case 17: case 21:
      return true;
    default:
      return false;
  }
}

bool tabShader::IsContainerObject(MCObjectHandle h) {
  switch (ObjectType(h)) {
    case kExtrudeType: case kExtrude34Type: case kExtrude38Type: case kRoofType:
      return true;
    default:
      return false;
  }
}

bool tabShader::IsPIOObject(MCObjectHandle h) { return ObjectType(h) == kPluginObjectType; }

short tabShader::GetIndexMatiereAllParts(MCObjectHandle h, IndexesList& list) {
  // Asked for its side effects: the class and texture tables remember the
  // last container and number materials here.
  GetIndexMatiere(h);
  ShaderList keys;
  GetShader(h, keys);
  // Keeps the loop inside both seven-element arrays; a negative count gives an empty list.
  list.count = std::clamp<Sint16>(keys.count, 0, kMaxObjectKeys);
  // GetMIndex may number a material on first sight, so new numbers follow the order of the keys.
  for (int i = 0; i < list.count; ++i) list.indexes[i] = GetMIndex(keys.keys[i]);
  return 0;
}

void tabShader::TabDebug() const {
  if (!HasBlock("tabShader::TabDebug")) return;
  DvkNoDebug("ShaderInfo : %d", int(fBlock->ShaderInfo));
  DvkNoDebug("***** NumMatiere : %d", int(fBlock->NumMatiere));
  DvkNoDebug("      Version : %d", int(fBlock->Version));
}

void UnicodeToPString(const Uint16* uniName, Uint8* pstr, bool japanese) {
  Uint16 name[kMaterialNameUnits + 1];
  // Works on a copy, so the cut to 63 units leaves the caller's name as it was.
  PPUcopy(uniName, name, kMaterialNameUnits);
  if (japanese)
    UniStringToSJIS_PString(name, pstr);
  else
    UniStringToPString(name, pstr, 0);
}

void PStringToUnicode(const Uint8* pstr, Uint16* uniName, bool japanese) {
  if (japanese)
    SJIS_PStringToUniString(pstr, uniName, kMaterialNameUnits);
  else
    PStringToUniString(pstr, uniName, 0, kMaterialNameUnits);
}
