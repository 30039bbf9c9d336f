// The material-mode preferences dialog: what the material table is keyed by
// (fill or pen colour, class, texture) and the two options of the class mode.
#pragma once

#include "support/LayoutManagerUI.h"

constexpr short kMaterialModeLayout = 11015;

// Runs the dialog on the settings record `Global` (which must hold a loaded
// block and its table). On OK the block gets the chosen mode and options, is
// written into the document and the table object is deleted and replaced by
// a new one of the mode's class: 0. When the document does not take the
// block, the block and the table stay as they were, and the error is shown
// and answered (46). Cancel changes nothing: 0. Nothing happens when Global
// is null.
short DoPrefMaterial();

class PrefMatDlg : public LayoutManagerUI {
 public:
  PrefMatDlg();

  int Prep() override;
  // Reads the choices back into `mode` and the block's two option bytes;
  // never refuses.
  bool AnyBadValues() override;
  void ItemHit(int& item) override;
  void ShowContextHelp() override;

  // Mode from the mode group; greys the class options outside the class mode.
  void ClassMode();

  short modeGroup = -1;
  short noneClassGroup = -1;
  short pluginObjectGroup = -1;
  // 1 to 6; a value outside shows no mode button and is kept on OK.
  short mode = 0;
};
