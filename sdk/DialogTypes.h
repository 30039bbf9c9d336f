// What the plug-in's dialog framework and the host's dialog loop share: the
// kinds of layout items and the events a running dialog receives.
#pragma once

#include <cstddef>

#include "sdk/Types.h"

namespace sdk {

// Item kinds of a dialog layout; 0 is "no such item".
enum DialogItemKind : Sint16 {
  kItemNone = 0,
  kItemButton = 1,
  kItemStaticText = 2,
  kItemEditText = 3,
  kItemEditReal = 4,
  kItemEditInteger = 5,
  kItemCheckBox = 6,
  kItemRadioButton = 7,
  kItemPullDown = 8,
  kItemListBrowser = 9,
  kItemColorPopup = 10,
  kItemImage = 11,
  kItemTabControl = 12,
};

// Edit-real value types: 1 plain real, 2 angle (degrees), 3 coordinate.
constexpr Sint32 kEditRealPlain = 1;
constexpr Sint32 kEditRealAngle = 2;
constexpr Sint32 kEditRealCoordinate = 3;

// The item number of the set-up event, sent once before any user action.
constexpr Sint32 kDialogSetupEvent = -1;

// The handler of a running dialog: called with the dialog, the item of the
// event (or kDialogSetupEvent) and, for a list browser, the host's event code
// and row (else 0, 0). It answers 0 to keep the dialog open, or the item
// number the dialog ends with (1 OK, 2 Cancel).
using GSDialogHandler = Sint32 (*)(Sint32 dialog, Sint32 item, Sint32 code, Sint32 row, void* env);

// The view record of a symbol preview. Its fields mean what the host makes
// of them; they are named by their byte offsets, which are fixed.
struct SymbolPreviewView {
  Sint64 at0 = 0;
  Sint32 at8 = 0;
  Sint16 at12 = 0;
  Sint16 at14 = 0;
  Uint8 at16 = 0;
  Sint32 at20 = 0;
  Uint8 at24 = 0;
};
static_assert(offsetof(SymbolPreviewView, at8) == 8 && offsetof(SymbolPreviewView, at12) == 12 &&
              offsetof(SymbolPreviewView, at14) == 14 && offsetof(SymbolPreviewView, at16) == 16 &&
              offsetof(SymbolPreviewView, at20) == 20 && offsetof(SymbolPreviewView, at24) == 24);

}  // namespace sdk
