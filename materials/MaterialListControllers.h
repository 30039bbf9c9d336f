// List controllers of the material dialogs: one list-browser item showing
// colours with their material names and swatches (List_Color), or the
// classes or textures the drawing uses (List_ClassTxture).
//
// Both read the material table through Global->table, which must be set and
// loaded before a list is built. Material names are never kept here: each
// row's text is asked from the table when the row is made.
//
// List_Color rows: column 0 the material name (empty without one), column 1
// an owner-drawn swatch of the colour. Each row's item data is the sorted
// position of its record in the controller's store; the host may sort the
// rows, so a row number is never used as a store position. The store's
// records hold the host colour index in their index field.
#pragma once

#include "sdk/HostTypes.h"
#include "sdk/TXString.h"
#include "sdk/Types.h"

class BDDColor;
class LayoutManagerUI;

// The value GetSel gives when no row is selected.
constexpr int kNoListSelection = 0xFFFF;

class List_Color {
 public:
  // The dialog (not owned) must have its layout, as in its Prep. Init must be
  // called before _BuildList.
  List_Color(LayoutManagerUI* dialog, short listItem);
  List_Color(const List_Color&) = delete;
  List_Color& operator=(const List_Color&) = delete;

  // fromTable 1: the table's colours (only those with a material get rows);
  // 0: the colours the drawing uses (BuildTabColor), named or not.
  void Init(Uint8 fromTable);
  // Releases the store; the caller then deletes the controller.
  void Free();
  // Removes every row and releases the store; _BuildList makes a new one.
  void DeleteAllItems();

  // 0. Nothing when no row is selected.
  virtual short Do_Bib_Delete();
  // Makes the columns (first time only), a new store filled from the table
  // or the drawing, and one row per record; sorts on column 0. True.
  virtual bool _BuildList();
  // Edits the row's entry in the material editor: its result (0 OK, -1
  // cancelled or no entry behind the row).
  virtual short Do_Bib_Modif(int row);
  // The colour of the selected row; kNoListSelection for none.
  virtual int GetSel();
  // The first selected row; -1 for none.
  virtual short GetSelItem();
  // The colour index of the row's record; -1 when the row has no item data
  // or its data names no record.
  virtual int GetShader(int row);
  // Inserts a row for the colour at `row` with item data `data`; none for a
  // table list whose colour has no material. 0.
  virtual short AddLineList(int colour, short row, unsigned data, Uint8 select);
  // The colour's material name, empty without one.
  virtual void MakeListLine(int colour, TXString& text);
  virtual ~List_Color();

  // Rebuilds the rows from the store, keeping column 0's sort state.
  void RefreshList();
  // Selects the rows of the colour's record; nothing when the store lacks it.
  void SetSelect(int colour);
  // A new entry through the material editor. 0.
  short Do_Bib_Nouveau();

  const BDDColor* store() const { return fStore; }

 protected:
  BDDColor* fStore = nullptr;  // owned
  Uint8 fFromTable = 0;
  LayoutManagerUI* fDialog;  // not owned
  short fListItem;
  short fDialogID;
  Uint8 fJapanese;  // kept, not read
  Uint8 fBuilt = 0;
};

// The classes or textures (by the table's mode) that the drawing's objects
// use, each listed once; a row's item data is the class ID or texture index.
// No store.
class List_ClassTxture : public List_Color {
 public:
  List_ClassTxture(LayoutManagerUI* dialog, short listItem);

  // One column; the objects of the traversal feed _AddLineList. True.
  bool _BuildList() override;
  // Without a use; keeps the slot. 0.
  virtual short UnusedSlot8();

  // Adds a row for the key's name unless it is empty or listed already. 0.
  short _AddLineList(int key);
};

// One record per material position of the table (Global->table).
void BuildBddFromTabShader(BDDColor* store);
// 8-bit channels of a colour with 16-bit channels.
void RGB16ToRGB8(RGBColor& colour, Uint8& r, Uint8& g, Uint8& b);
// Traversal callback; data is the List_ClassTxture. 0 (go on).
Sint32 _AddClassOrTextureToList(MCObjectHandle object, CallBackBlock* cbp, void* data);
