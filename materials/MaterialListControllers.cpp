#include "materials/MaterialListControllers.h"

#include "materials/DrawingColours.h"
#include "materials/ExportSettings.h"
#include "materials/MaterialEditor.h"
#include "materials/TSClassOrTxture.h"
#include "materials/TSColor.h"
#include "materials/TabShader.h"
#include "sdk/CallBack.h"
#include "sdk/ObjectTypes.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/LayoutManagerUI.h"
#include "support/ResourceStrings.h"
#include "support/StringForms.h"

namespace {

// Host codes for the swatch column, passed unchanged.
constexpr Sint32 kSwatchControlType = 1;
constexpr Sint32 kSwatchDisplayType = 1;
constexpr Sint32 kSwatchOwnerDrawn = 1;
constexpr Sint16 kClassTextureTraversal = kTraverseAll | kTraverseDescend | kTraverseAllLayers | kTraverseSymbolDefs;
static_assert(kClassTextureTraversal == 198, "the host's option value for the class and texture lists");

tabShader* Table() { return Global ? Global->table : nullptr; }


BDDColor* NewListStore() {
  BDDColor* store = new BDDColor;
  store->BddInit(kColorStoreRecordSize, kColorStoreTag, kColorStorePerBlock, kColorStoreBlocks);
  return store;
}

char* Bytes(ColorRecordBDD& r) { return reinterpret_cast<char*>(&r); }

}  // namespace

// ---- List_Color ------------------------------------------------------------

List_Color::List_Color(LayoutManagerUI* dialog, short listItem)
    : fDialog(dialog),
      fListItem(listItem),
      fDialogID(short(dialog ? dialog->GetDialogID() : 0)),
      fJapanese(IsRunningJapanese() ? 1 : 0) {}

List_Color::~List_Color() = default;

void List_Color::Init(Uint8 fromTable) { fFromTable = fromTable; }

void List_Color::Free() {
  delete fStore;
  fStore = nullptr;
}

// Leaves fBuilt as it is, so a following _BuildList fills the rows again without inserting the
// columns a second time.
void List_Color::DeleteAllItems() {
  GS_DeleteAllListBrowserItems(gCBP, fDialogID, fListItem);
  if (fStore) fStore->BddClear();
  delete fStore;
  fStore = nullptr;
}

bool List_Color::_BuildList() {
  if (fBuilt) {
    delete fStore;
    fStore = nullptr;
    // A rebuild without DeleteAllItems would list every colour twice.
    GS_DeleteAllListBrowserItems(gCBP, fDialogID, fListItem);
  } else {
    TXString title;
    GetSdkRString(title, kColorListStrings, 16);
    gSDK->InsertListBrowserColumn(fDialogID, fListItem, 0, title, 240);
    title.Clear();
    GetSdkRString(title, kColorListStrings, 17);
    gSDK->InsertListBrowserColumn(fDialogID, fListItem, 1, title, 80);
    GS_SetListBrowserControlType(gCBP, fDialogID, fListItem, 1, kSwatchControlType);
    GS_SetListBrowserItemDisplayType(gCBP, fDialogID, fListItem, 1, kSwatchDisplayType);
    GS_EnableListBrowserSingleLineSelection(gCBP, fDialogID, fListItem, true);
  }
  fStore = NewListStore();
  if (fFromTable == 1) BuildBddFromTabShader(fStore);
  else BuildTabColor(fStore);
  const int count = fStore->GetNbEleBdd();
  for (int i = 0; i < count; ++i) {
    ColorRecordBDD r{};
    fStore->ReadFromPos(Bytes(r), Uint32(i));
    AddLineList(r.mIndex, short(i), unsigned(i), 0);
  }
  GS_EnableListBrowserSorting(gCBP, fDialogID, fListItem, true);
  GS_SetListBrowserSortColumn(gCBP, fDialogID, fListItem, 0, false);
  fBuilt = 1;
  return true;
}

void List_Color::RefreshList() {
  // Read before the rows are removed and applied after the new ones are in. State 0 restores
  // nothing; 1 is passed on as true and any other value as false.
  const Sint32 state = GS_GetListBrowserColumnSortState(gCBP, fDialogID, fListItem, 0);
  GS_DeleteAllListBrowserItems(gCBP, fDialogID, fListItem);
  const int count = fStore ? fStore->GetNbEleBdd() : 0;
  for (int i = 0; i < count; ++i) {
    ColorRecordBDD r{};
    fStore->ReadFromPos(Bytes(r), Uint32(i));
    AddLineList(r.mIndex, short(i), unsigned(i), 0);
  }
  if (state != 0) GS_SetListBrowserSortColumn(gCBP, fDialogID, fListItem, 0, state == 1);
}

short List_Color::AddLineList(int colour, short row, unsigned data, Uint8 select) {
  tabShader* table = Table();
  // Only a table list drops colours without a material. A list of the drawing's colours keeps
  // them, and MakeListLine then gives an empty name.
  if (fFromTable == 1 && (!table || table->GetMIndex2(colour) < 0)) return 0;
  TXString text;
  MakeListLine(colour, text);
  // Everything below addresses the returned row, not the requested one: once a record has been
  // skipped, the two no longer agree.
  const Sint32 at = GS_InsertListBrowserItem(gCBP, fDialogID, fListItem, row, text);
  GS_SetListBrowserItemData(gCBP, fDialogID, fListItem, at, 0, Sint32(data));
  RGBColor rgb;
  GS_ColorIndexToRGB(gCBP, ColorRef(colour), rgb);
  Uint8 r = 0, g = 0, b = 0;
  RGB16ToRGB8(rgb, r, g, b);
  GS_SetListBrowserColumnOwnerDrawnType(gCBP, fDialogID, fListItem, at, 1, kSwatchOwnerDrawn);
  GS_SetListBrowserItemFillForeColor(gCBP, fDialogID, fListItem, at, 1, r, g, b);
  if (select) GS_SetListBrowserSelection(gCBP, fDialogID, fListItem, at, at, true);
  return 0;
}

void List_Color::MakeListLine(int colour, TXString& text) {
  text.Clear();
  tabShader* table = Table();
  if (!table || table->GetMIndex2(colour) < 0) return;
  Uint16 name[kMaterialNameUnits + 1] = {};
  table->GetMName(colour, name);
  UniStringToTXString(name, text);
}

short List_Color::GetSelItem() {
  for (Sint32 row = 0; row < GS_GetNumListBrowserItems(gCBP, fDialogID, fListItem); ++row)
    if (GS_IsListBrowserItemSelected(gCBP, fDialogID, fListItem, row)) return short(row);
  return -1;
}

int List_Color::GetShader(int row) {
  Sint32 data = 0;
  // A row without data (none there) must not stand for the first record.
  if (!GS_GetListBrowserItemData(gCBP, fDialogID, fListItem, row, 0, data)) return -1;
  // Tests the position against the store's present count, so a stale one is not read. With 5
  // records, 0 to 4 pass and 5 gives -1.
  if (!fStore || data < 0 || data >= fStore->GetNbEleBdd()) return -1;
  ColorRecordBDD r{};
  fStore->ReadFromPos(Bytes(r), Uint32(data));
  return r.mIndex;
}

// No selected row and a row without a record both give 0xFFFF, not -1. Callers must compare with
// kNoListSelection; a test for a negative value would take the failure for a colour.
int List_Color::GetSel() {
  const short row = GetSelItem();
  if (row < 0) return kNoListSelection;
  const int colour = GetShader(row);
  return colour < 0 ? kNoListSelection : colour;
}

void List_Color::SetSelect(int colour) {
  if (!fStore) return;
  ColorRecordBDD key{};
  PutColorKey(colour, key);
  unsigned int pos = 0;
  if (!fStore->Find(Bytes(key), &pos)) return;
  const Sint32 count = GS_GetNumListBrowserItems(gCBP, fDialogID, fListItem);
  // Clears the old selection over the whole range first. Without the count test an empty list
  // would pass -1 as its last row.
  if (count > 0) GS_SetListBrowserSelection(gCBP, fDialogID, fListItem, 0, count - 1, false);
  for (Sint32 row = 0; row < count; ++row) {
    Sint32 data = 0;
    // The store position is looked for in the item data of every row, since sorting can have put
    // the record's row anywhere.
    if (GS_GetListBrowserItemData(gCBP, fDialogID, fListItem, row, 0, data) && Uint32(data) == pos)
      GS_SetListBrowserSelection(gCBP, fDialogID, fListItem, row, row, true);
  }
}

short List_Color::Do_Bib_Nouveau() {
  int colour = 0;
  // When this returns 0, the object form has put the chosen colour in `colour` and the material in
  // the table. The starting 0 is never used as a colour, because that form sets it to -1 for a new
  // entry.
  if (EditShader(&colour, 1, 1) != 0) return 0;
  const Sint32 count = GS_GetNumListBrowserItems(gCBP, fDialogID, fListItem);
  if (count > 0) GS_SetListBrowserSelection(gCBP, fDialogID, fListItem, 0, count - 1, false);
  if (!fStore) fStore = NewListStore();
  fStore->AddColor(colour, nullptr);
  RefreshList();
  // Must follow RefreshList: the search compares the new record's position with the item data of
  // the rows just made.
  SetSelect(colour);
  return 0;
}

short List_Color::Do_Bib_Modif(int row) {
  int colour = GetShader(row);
  if (colour < 0) return -1;
  // The object form, used for a table list, can move the entry to another colour, so the old index
  // is kept to find the record to remove. Moving 12 to 40 deletes the record of 12 and adds one
  // for 40; the list form hands back the same colour.
  const int oldColour = colour;
  const short r = EditShader(&colour, 0, fFromTable);
  if (r != 0) return r;
  ColorRecordBDD key{};
  PutColorKey(oldColour, key);
  unsigned int pos = 0;
  if (fStore->Find(Bytes(key), &pos)) fStore->Delete(fStore->GetIndexFromPos(pos), pos);
  Uint16 name[kMaterialNameUnits + 1] = {};
  if (tabShader* table = Table()) table->GetMName(colour, name);
  fStore->AddColor(colour, name);
  RefreshList();
  SetSelect(colour);
  return r;
}

short List_Color::Do_Bib_Delete() {
  const short row = GetSelItem();
  if (row < 0) return 0;
  // The colour is fetched before the record goes, because afterwards the same position may name
  // the next record, and the table needs the colour for its own deletion.
  const int colour = GetShader(row);
  if (colour < 0) return 0;
  Sint32 data = 0;
  // GetShader has just accepted this row's data, so the position read here lies inside the store.
  GS_GetListBrowserItemData(gCBP, fDialogID, fListItem, row, 0, data);
  fStore->Delete(fStore->GetIndexFromPos(Uint32(data)), Uint32(data));
  if (tabShader* table = Table()) table->DeleteMaterial(colour);
  RefreshList();
  return 0;
}

// ---- List_ClassTxture ------------------------------------------------------

List_ClassTxture::List_ClassTxture(LayoutManagerUI* dialog, short listItem) : List_Color(dialog, listItem) {}

bool List_ClassTxture::_BuildList() {
  TXString title;
  GetSdkRString(title, kColorListStrings, 16);
  gSDK->InsertListBrowserColumn(fDialogID, fListItem, 0, title, 300);
  GS_EnableListBrowserSingleLineSelection(gCBP, fDialogID, fListItem, true);
  GS_ForEachObject(gCBP, kClassTextureTraversal, &_AddClassOrTextureToList, this);
  GS_EnableListBrowserSorting(gCBP, fDialogID, fListItem, true);
  GS_SetListBrowserSortColumn(gCBP, fDialogID, fListItem, 0, false);
  return true;
}

short List_ClassTxture::UnusedSlot8() { return 0; }

short List_ClassTxture::_AddLineList(int key) {
  TXString name;
  gSDK->GetNameFromInternalIndex(key, name);
  if (name.IsEmpty()) return 0;
  const Sint32 count = GS_GetNumListBrowserItems(gCBP, fDialogID, fListItem);
  for (Sint32 row = 0; row < count; ++row) {
    Sint32 data = 0;
    // Duplicates are recognised by key, not by name, so two keys with the same name get two rows.
    // The scan covers all rows for each key fed in, and its cost grows with the length of the
    // list.
    if (GS_GetListBrowserItemData(gCBP, fDialogID, fListItem, row, 0, data) && data == key) return 0;
  }
  const Sint32 at = gSDK->InsertListBrowserRow(fDialogID, fListItem, 0, name);
  GS_SetListBrowserItemData(gCBP, fDialogID, fListItem, at < 0 ? 0 : at, 0, key);
  return 0;
}

Sint32 _AddClassOrTextureToList(MCObjectHandle object, CallBackBlock*, void* data) {
  auto* list = static_cast<List_ClassTxture*>(data);
  tabShader* table = Table();
  if (!object || !list || !table || gSDK->GetObjectTypeN(object) == 0) return 0;
  ShaderList keys;
  // Only a negative result means that the object has no keys. On success the class table answers 1
  // and the texture table 0, so a test for 0 would drop every class.
  if (table->GetShader(object, keys) < 0) return 0;
  // The table's name test then sees the listed classes or textures.
  auto* keyed = dynamic_cast<TSClassOrTxture*>(table);
  for (Sint16 i = 0; i < keys.count && i < kMaxObjectKeys; ++i) {
    list->_AddLineList(keys.keys[i]);
    // Noted even if _AddLineList made no row because the key was listed already or had no name.
    if (keyed) keyed->NoteKeyToExport(keys.keys[i]);
  }
  return 0;
}

// ---- Free functions ----------------------------------------------------------

void BuildBddFromTabShader(BDDColor* store) {
  tabShader* table = Table();
  if (!store || !table) return;
  for (int i = 0; i < table->GetMaxIndexTabShader(); ++i) {
    // A negative answer gives no record. The name is passed as null because the rows ask the table
    // for it when they are made.
    const short colour = table->GetShaderFromIndex(Uint32(i));
    if (colour >= 0) store->AddColor(colour, nullptr);
  }
}

void RGB16ToRGB8(RGBColor& colour, Uint8& r, Uint8& g, Uint8& b) {
  // Keeps the high byte and cuts the rest off without rounding: 0xFFFF gives 255 and 0x80FF gives
  // 128.
  r = Uint8(colour.red >> 8);
  g = Uint8(colour.green >> 8);
  b = Uint8(colour.blue >> 8);
}
