// The material editor: one entry of the colour material table, a colour and
// its material's name, edited in the table of the settings record (Global->
// table, a TSColor). Nothing is written to the document here; the calling
// dialog writes the table on its own OK.
//
// Object form: the colour is chosen in a pop-up and the name typed; makes a
// new entry or moves an existing one to another colour and renames it.
// List form: the colour is fixed; a check box says whether it has a material.
#pragma once

#include "sdk/Types.h"
#include "support/LayoutManagerUI.h"

class tabShader;
class TSColor;

// Runs the editor on *colour (a host colour index). isNew 1: a new entry
// (the object form then starts with no colour chosen); objectForm 1: the
// object form, else the list form. In the object form *colour gets the chosen
// colour on OK. 0 after OK; -1 after Cancel, and without a dialog when colour
// is null or the settings record holds no colour table.
short EditShader(int* colour, Uint8 isNew, Uint8 objectForm);

class TEditShadDlg : public LayoutManagerUI {
 public:
  TEditShadDlg();
  int Prep() override;

  int* fColour = nullptr;      // the caller's; not null while the dialog runs
  Uint8 fNew = 0;
  tabShader* fTable = nullptr;  // Global->table; not owned
  Uint8 fJapanese = 0;          // kept; not read

 protected:
  // The table as a colour table; null for another kind.
  TSColor* Colours() const;
  // True when another colour than `colour` (by its RGB) holds the name.
  bool NameTakenByOther(int colour, const Uint16* uniName) const;
};

class ShadDlgFromObject : public TEditShadDlg {
 public:
  int Prep() override;
  bool AnyBadValues() override;
  void Free() override;
};

class ShadDlgFromList : public TEditShadDlg {
 public:
  int Prep() override;
  bool AnyBadValues() override;
  void ItemHit(int& item) override;
};
