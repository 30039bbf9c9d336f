// The export-preferences dialog, a dialog-driven front of the export, and the
// library-version preference that it keeps in the document ('CsLv').
//
// Everything here works on the settings record `Global`, which must hold a
// loaded block and its table (as during a routine call); with Global null
// the dialog operations answer -1 and do nothing.
#pragma once

#include "support/DataObj.h"
#include "support/LayoutManagerUI.h"

constexpr short kExportPrefsLayout = 12000;
constexpr OSType kVersPrefsTag = MakeOSType('C', 's', 'L', 'v');
// Room of a versions list: at most seven versions and the ending 0.
constexpr int kVersionsListSize = 10;
// The first version that this system's own export run writes.
constexpr short kOwnExportVersion = 9;

// 'CsLv': one signed byte, the library version; 9 when missing.
class VersPrefs : public DVKLocalPref {
 public:
  VersPrefs();
  void DefaultValues(char* record) override;
};

// The stored version; 9 when the drawing header has none, 0 when there is no
// drawing header.
short GetVersionCSLV();
// Writes the version (record version 1). 0; -1 without a drawing header; 1
// when the host cannot create the object.
short PutVersionCSLV(char version);

// Fills the caller's list of kVersionsListSize zeros: 9, then each older
// version n from 8 down to 3 whose routine "SLV_Export_<n>" the host has.
// The list keeps its ending 0. Nothing for a null list.
void AvalaibleCSLVVersions(short* versions);

// Runs the dialog. 0 after OK: the options, vers_cslv and export_all_colors
// of Global are set, the version is stored in the document, and with the
// add-all-colours box on the colour table is told to give every colour a
// material and the block is written. -1 after Cancel (vers_cslv is then 0).
// After OK, a version the document did not take is shown and answered (47,
// vers_cslv 0, nothing else done), and so is a block it did not take (46,
// export_all_colors unchanged).
short DoPrefSLV();
// The dialog, then the export for the chosen version: this system's export
// run for a version above 8, else the routine "SLV_Export_<n>". The dialog's
// answer when not 0 (Cancel, or what it could not store); else the run's or
// the routine's result.
int DoExportSLV();
// Calls "SLV_Export_<version>" with Global's four options and vers_cslv; its
// long result. -1 when the host has no such routine or the call fails.
int CallExportLibrary(short version);

class TPrefDlg : public LayoutManagerUI {
 public:
  // versions: the offered versions, ended by 0; not owned, must outlive the
  // dialog.
  explicit TPrefDlg(short* versions);

  int Prep() override;
  // Reads the choices into Global and the dialog, stores the version (its
  // result in versionStored); never refuses.
  bool AnyBadValues() override;
  void ItemHit(int& item) override;
  void ShowContextHelp() override;

  short objectGroup = -1;
  short optionGroup = -1;
  short fileModeGroup = -1;
  Sint8 version = 0;
  short versionStored = 0;  // PutVersionCSLV's answer on OK
  Uint8 addAllColors = 0;
  short* versions;
};
