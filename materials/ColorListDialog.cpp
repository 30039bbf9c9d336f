/*
 * Runs the dialog that lists the material table's entries, from loading the table to writing it
 * back. DoListColor loads the table first, because Prep reads its mode to choose the list
 * controller and the visible controls. List events then pass through a map of member handlers, and
 * only the colour modes allow editing and writing.
 */
#include "materials/ColorListDialog.h"

#include "materials/ExchangeFile.h"
#include "materials/ExportSettings.h"
#include "materials/MaterialListControllers.h"
#include "materials/TabShader.h"
#include "sdk/CallBack.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/ResourceStrings.h"

namespace {

tabShader* Table() { return Global ? Global->table : nullptr; }

constexpr short kColorListLayout = 11014;
constexpr Sint32 kListItem = 3;
constexpr Sint32 kDoubleClick = -5;
constexpr const char* kHelpTopic = "Solvane_Export_EN/Help/MaterialList";

// Mode 0, which Prep uses when there is no table, also counts as a colour mode.
bool ColourMode(short mode) { return mode < kModeClass; }

}  // namespace

// ---- ListColorDlg -------------------------------------------------------------

ListColorDlg::ListColorDlg() : LayoutManagerUI(kColorListLayout, nullptr) {}

ListColorDlg::~ListColorDlg() { delete fList; }

int ListColorDlg::Prep() {
  tabShader* table = Table();
  const short mode = table ? table->GetShaderInfo() : 0;
  // Drops the list of an earlier Prep before a new one is made.
  delete fList;
  if (ColourMode(mode)) {
    fList = new List_Color(this, kListItem);
  } else {
    fList = new List_ClassTxture(this, kListItem);
    EnableControl(11, false);
  }
  fList->Init(0);
  fList->_BuildList();
  ShowItem(4, mode < kModeClass);
  ShowItem(12, mode > kModePenBack);
  // Only warns: the dialog still opens when the table is not fit for export.
  if (table && !table->IsOkForExport()) {
    TXString text;
    GetSdkRString(text, kErrorStrings, mode == kModeTexture ? 32 : 31);
    gSDK->AlertMessage(text);
  }
  return LayoutManagerUI::Prep();
}

bool ListColorDlg::AnyBadValues() { return LayoutManagerUI::AnyBadValues(); }

void ListColorDlg::ItemHit(int& item) {
  if (item == 9) {
    const short result = ImportShader();
    // The rows still show the old table after an import, so they are cleared and built again.
    if (result == 0 && fList) {
      fList->DeleteAllItems();
      fList->_BuildList();
    } else {
      DoError(result);
    }
  } else if (item == 10) {
    DoError(ExportShader());
  }
}

void ListColorDlg::Free() {
  if (!fList) return;
  fList->Free();
  delete fList;
  // Cleared so that the destructor or a second Free does not release the list again.
  fList = nullptr;
}

void ListColorDlg::ShowContextHelp() { GS_DisplayContextualHelp(gCBP, kHelpTopic); }

void ListColorDlg::OnListBoxControl(Sint32, SdkFC::SdkUI::SdkDialogEventArgs& args) {
  Sint32 row = 0;
  // The call returns the event code and also fills in the row.
  const Sint32 code = args.GetListBrowserEvent(&row);
  tabShader* table = Table();
  if (code != kDoubleClick || !fList || !table || !ColourMode(table->GetShaderInfo())) return;
  fList->Do_Bib_Modif(row);
}

void ListColorDlg::InitDispatchEventMapIfNeeded() {
  // The map is built once per dialog, on its first event.
  if (fEvents) return;
  fEvents = std::make_shared<EventMap>();
  (*fEvents)[kListItem] = &ListColorDlg::OnListBoxControl;
}

void ListColorDlg::DispatchEvent(Sint32 control, SdkFC::SdkUI::SdkDialogEventArgs& args) {
  InitDispatchEventMapIfNeeded();
  auto it = fEvents->find(control);
  if (it != fEvents->end() && it->second) (this->*(it->second))(control, args);
}

short DoListColor() {
  tabShader* table = Table();
  if (!table) return -1;
  const short loaded = table->LoadTabShaders(1);
  if (loaded != 0) return loaded;
  ListColorDlg dialog;
  const bool ok = dialog.DoDialog("DV_SLV_ListColors");
  dialog.Free();
  // The mode is read again after the dialog closes, and a write's code becomes the result.
  if (ok && ColourMode(table->GetShaderInfo())) return table->WriteTabShaders();
  return 0;
}
