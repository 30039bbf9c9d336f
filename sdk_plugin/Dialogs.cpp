/*
 * Carries out dialog and control operations by passing them to the host, which knows an item by
 * its dialog number and control number. A layout must exist before controls can be looked up,
 * because its number is what they are built with. During a run the host calls Handler for the
 * set-up and for item events; Handler turns these into calls of the virtual hooks and returns the
 * item to end with, or 0. Control objects keep no copy of texts or states, so reads ask the host
 * again.
 */
#include "sdk_plugin/Dialogs.h"

#include <cstdio>

#include "sdk_plugin/PluginGlobals.h"

SLV_MODULE_EXPORT const char* DefaultPluginVWRIdentifier();

namespace VWFC {
namespace VWUI {

void VWControl::SetControlText(const TXString& text) { GS_SetItemText(gCBP, fDialogID, fControlID, text); }
TXString VWControl::GetControlText() const {
  TXString text;
  GS_GetItemText(gCBP, fDialogID, fControlID, text);
  return text;
}
void VWControl::Show(bool show) { GS_ShowItem(gCBP, fDialogID, fControlID, show); }
void VWControl::Enable(bool enable) { GS_EnableItem(gCBP, fDialogID, fControlID, enable); }

void VWEditTextCtrl::SelectContent() { GS_SelectEditText(gCBP, fDialogID, fControlID); }

void VWEditRealCtrl::SetEditReal(double value, Sint32 type) {
  GS_SetEditReal(gCBP, fDialogID, fControlID, type, value);
}
bool VWEditRealCtrl::GetEditReal(double& value, Sint32 type) const {
  return GS_GetEditReal(gCBP, fDialogID, fControlID, type, value);
}
void VWEditRealCtrl::SelectContent() { GS_SelectEditText(gCBP, fDialogID, fControlID); }

void VWCheckButtonCtrl::SetState(bool on) { GS_SetBooleanItem(gCBP, fDialogID, fControlID, on); }
bool VWCheckButtonCtrl::GetState() const {
  Boolean on = false;
  // A failed read counts as off, whatever the host left in the variable.
  return GS_GetBooleanItem(gCBP, fDialogID, fControlID, on) && on;
}

void VWPullDownMenuCtrl::AddItem(const TXString& text) { GS_AddChoice(gCBP, fDialogID, fControlID, text); }
void VWPullDownMenuCtrl::Clear() { GS_DeleteAllChoices(gCBP, fDialogID, fControlID); }
Sint32 VWPullDownMenuCtrl::GetItemsCount() const { return GS_GetChoiceCount(gCBP, fDialogID, fControlID); }
void VWPullDownMenuCtrl::SelectItem(Sint32 index) { GS_SelectChoice(gCBP, fDialogID, fControlID, index); }
bool VWPullDownMenuCtrl::SelectItem(const TXString& text) {
  Sint32 count = GetItemsCount();
  for (Sint32 i = 0; i < count; ++i) {
    TXString entry;
    // An entry whose text cannot be read is skipped. Equal ignores case, so "WALL" selects an
    // entry "Wall".
    if (GS_GetChoiceText(gCBP, fDialogID, fControlID, i, entry) && entry.Equal(text)) {
      SelectItem(i);
      return true;
    }
  }
  return false;
}
Sint32 VWPullDownMenuCtrl::GetSelectedIndex() const {
  // The host call fills in a text as well; only the index is wanted here.
  TXString text;
  return GS_GetSelectedChoice(gCBP, fDialogID, fControlID, text);
}
TXString VWPullDownMenuCtrl::GetSelectedItem() const {
  TXString text;
  GS_GetSelectedChoice(gCBP, fDialogID, fControlID, text);
  return text;
}

Sint32 VWListBrowserCtrl::InsertColumn(Sint32 column, const TXString& title, Sint32 width) {
  return gSDK ? gSDK->InsertListBrowserColumn(fDialogID, fControlID, column, title, width) : -1;
}
Sint32 VWListBrowserCtrl::InsertItem(Sint32 row, const TXString& text) {
  return GS_InsertListBrowserItem(gCBP, fDialogID, fControlID, row, text);
}
Sint32 VWListBrowserCtrl::GetNumItems() const { return GS_GetNumListBrowserItems(gCBP, fDialogID, fControlID); }
bool VWListBrowserCtrl::IsItemSelected(Sint32 row) const {
  return GS_IsListBrowserItemSelected(gCBP, fDialogID, fControlID, row);
}
void VWListBrowserCtrl::DeleteAllItems() { GS_DeleteAllListBrowserItems(gCBP, fDialogID, fControlID); }

void VWColorPopupCtrl::SetColorIndex(Sint32 colorIndex) {
  if (gSDK) gSDK->SetColorPopup(fDialogID, fControlID, colorIndex);
}
Sint32 VWColorPopupCtrl::GetColorIndex() const {
  // Stays -1 when there is no main service to ask.
  Sint32 color = -1;
  if (gSDK) gSDK->GetColorPopup(fDialogID, fControlID, color);
  return color;
}

void VWImageCtrl::SetImage(const TXString& imageSpecifier) {
  if (gSDK) gSDK->SetImageItem(fDialogID, fControlID, imageSpecifier);
}

bool VWTabCtrl::SetActivePaneControlID(Sint32 pane) { return GS_SetActivePane(gCBP, fDialogID, fControlID, pane); }

VWDialog::~VWDialog() { DropLayout(); }

// Destroys the control objects along with the layout whose number they carry, so pointers from the
// Get...CtrlByID methods end here. Zeroing the number makes a second call do nothing.
void VWDialog::DropLayout() {
  fControls.clear();
  if (fDialogID != 0) GS_DisposeLayoutDialog(gCBP, fDialogID);
  fDialogID = 0;
}

bool VWDialog::CreateDialogLayoutFromRsrc(Sint16 layoutID) {
  DropLayout();
  const char* resourceId = DefaultPluginVWRIdentifier();
  char listName[300];
  // The identifier is cut at 200 characters, which leaves ample room in the buffer for the fixed
  // text and the number. Layout 12 of "Tools" becomes "Tools/DialogLayout/12 *".
  std::snprintf(listName, sizeof listName, "%.200s/DialogLayout/%d *", resourceId ? resourceId : "", layoutID);
  fDialogID = GS_CreateLayoutFromResource(gCBP, listName);
  return fDialogID != 0;
}

Sint32 VWDialog::RunDialogLayout(const TXString& name) {
  // An override may return true without having made a layout, so the number is tested too.
  if (!CreateDialogLayout() || fDialogID == 0) return 0;
  // The host hands `this` back to Handler as env, so the object must stay alive until the run
  // returns.
  Sint32 result = GS_RunLayoutDialog(gCBP, fDialogID, name, &VWDialog::Handler, this);
  // The host disposes of a dialog at the end of its run.
  fControls.clear();
  // After a refused run the layout still exists; keeping its number lets DropLayout dispose of it
  // later.
  if (result != -1) fDialogID = 0;
  return result;
}

void VWDialog::ShowControl(Sint32 controlID, bool show) { GS_ShowItem(gCBP, fDialogID, controlID, show); }
void VWDialog::EnableControl(Sint32 controlID, bool enable) { GS_EnableItem(gCBP, fDialogID, controlID, enable); }
Sint16 VWDialog::GetControlKind(Sint32 controlID) const { return GS_GetItemKind(gCBP, fDialogID, controlID); }

Sint32 VWDialog::Handler(Sint32, Sint32 item, Sint32 code, Sint32 row, void* env) {
  VWDialog* self = static_cast<VWDialog*>(env);
  // Each event starts undecided, so EndDialog counts only when called while an event is being
  // handled; a call made before the run is wiped here.
  self->fEndWith = 0;
  if (item == sdk::kDialogSetupEvent) {
    self->OnInitializeContent();
  } else {
    VWDialogEventArgs args(self, item, code, row);
    // An EndDialog made in this hook can still be replaced by the handler that follows: for item 1
    // the default handler sets 1 again.
    self->OnBeforeDispatchEvent(item, args);
    // An override that neither calls EndDialog nor the base method leaves fEndWith at 0, which is
    // how a dialog can refuse OK on bad input.
    if (item == 1) self->OnDefaultButtonEvent();
    else if (item == 2) self->OnCancelButtonEvent();
    else self->DispatchEvent(item, args);
  }
  return self->fEndWith;
}

}  // namespace VWUI
}  // namespace VWFC
