// The material picker: the colour table's entries in a list, with new, edit
// (through the material editor), delete, import and export; on OK the
// selected objects take the chosen colour, which gives them its material in
// the colour modes. Works on the settings record (Global->table and the mode
// of Global->block).
#pragma once

#include "sdk/HostTypes.h"
#include "sdk/Types.h"
#include "support/LayoutManagerUI.h"

class List_Color;

// Runs the picker on the first selected object's colour. 0 after OK or
// Cancel, and in the class and texture modes (after the alert of entry 29);
// the table load's code when it fails; 18 when nothing is selected; on OK the
// table write's code. -1 without a settings record or table.
short DoShaderSLV();

class TShadDlg : public LayoutManagerUI {
 public:
  TShadDlg();
  // Builds the list and selects fCurrent; item 4 shows its material name as
  // the list's row shows it.
  int Prep() override;
  // True (stays open, no message) while no row is selected; else the chosen
  // colour is kept in fCurrent.
  bool AnyBadValues() override;
  void ItemHit(int& item) override;
  // Releases the list and its store.
  void Free() override;
  void ShowContextHelp() override;
  // With flag set, edits the entry of row - 1.
  virtual void DoListEvent(long, long row, bool flag);
  virtual bool IsListItem(int item);

  Sint32 fCurrent = -1;        // in: the colour to select; out: the chosen one
  List_Color* fList = nullptr;  // owned; from Prep to Free
  Uint8 fJapanese = 0;          // the encoding of MatToStr
};

// The colour's material name as a Pascal string (text: 256 bytes), Shift-JIS
// when japanese is set, else the system encoding; empty when the colour has
// no material or no table is set.
void MatToStr(int colour, Uint8* text, bool japanese);

// Traversal callback; data is the colour (int*). Gives the object that
// colour in the table's mode. 0 (go on).
Sint32 ApplyShader(MCObjectHandle object, CallBackBlock* cbp, void* data);
