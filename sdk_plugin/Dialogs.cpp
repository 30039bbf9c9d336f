/*
 * Runs a modal dialog on the host's callbacks: a layout is made, the host runs it, and Handler
 * turns each event into a call of the subclass's virtual methods. Controls keep only the dialog
 * and item numbers, so what they read or write goes straight to the host's item. Most calls go
 * through gCBP, which must be set first; list columns, colors and images go through gSDK, and
 * without it they do nothing or answer -1.
 */
#include "sdk_plugin/Dialogs.h"

#include <cstdio>

#include "sdk_plugin/PluginGlobals.h"

SLV_MODULE_EXPORT const char* DefaultPluginSdkRIdentifier();

namespace SdkFC {
namespace SdkUI {

void SdkControl::SetControlText(const TXString& text) { GS_SetItemText(gCBP, fDialogID, fControlID, text); }
TXString SdkControl::GetControlText() const {
  TXString text;
  GS_GetItemText(gCBP, fDialogID, fControlID, text);
  return text;
}
void SdkControl::Show(bool show) { GS_ShowItem(gCBP, fDialogID, fControlID, show); }
void SdkControl::Enable(bool enable) { GS_EnableItem(gCBP, fDialogID, fControlID, enable); }

void SdkEditTextCtrl::SelectContent() { GS_SelectEditText(gCBP, fDialogID, fControlID); }

void SdkEditRealCtrl::SetEditReal(double value, Sint32 type) {
  GS_SetEditReal(gCBP, fDialogID, fControlID, type, value);
}
bool SdkEditRealCtrl::GetEditReal(double& value, Sint32 type) const {
  return GS_GetEditReal(gCBP, fDialogID, fControlID, type, value);
}
void SdkEditRealCtrl::SelectContent() { GS_SelectEditText(gCBP, fDialogID, fControlID); }

void SdkCheckButtonCtrl::SetState(bool on) { GS_SetBooleanItem(gCBP, fDialogID, fControlID, on); }
bool SdkCheckButtonCtrl::GetState() const {
  Boolean on = false;
  // A failed query counts as off, so a caller can't tell a cleared box from an item the host could
  // not read.
  return GS_GetBooleanItem(gCBP, fDialogID, fControlID, on) && on;
}

void SdkPullDownMenuCtrl::AddItem(const TXString& text) { GS_AddChoice(gCBP, fDialogID, fControlID, text); }
void SdkPullDownMenuCtrl::Clear() { GS_DeleteAllChoices(gCBP, fDialogID, fControlID); }
Sint32 SdkPullDownMenuCtrl::GetItemsCount() const { return GS_GetChoiceCount(gCBP, fDialogID, fControlID); }
void SdkPullDownMenuCtrl::SelectItem(Sint32 index) { GS_SelectChoice(gCBP, fDialogID, fControlID, index); }
// Walks the entries from 0 and stops at the first match. Case is ignored: with "Red" and "RED" in
// the menu, asking for "red" selects entry 0. An entry whose text can't be read is passed over.
bool SdkPullDownMenuCtrl::SelectItem(const TXString& text) {
  Sint32 count = GetItemsCount();
  for (Sint32 i = 0; i < count; ++i) {
    TXString entry;
    if (GS_GetChoiceText(gCBP, fDialogID, fControlID, i, entry) && entry.Equal(text)) {
      SelectItem(i);
      return true;
    }
  }
  return false;
}
Sint32 SdkPullDownMenuCtrl::GetSelectedIndex() const {
  TXString text;
  return GS_GetSelectedChoice(gCBP, fDialogID, fControlID, text);
}
TXString SdkPullDownMenuCtrl::GetSelectedItem() const {
  TXString text;
  GS_GetSelectedChoice(gCBP, fDialogID, fControlID, text);
  return text;
}

Sint32 SdkListBrowserCtrl::InsertColumn(Sint32 column, const TXString& title, Sint32 width) {
  return gSDK ? gSDK->InsertListBrowserColumn(fDialogID, fControlID, column, title, width) : -1;
}
Sint32 SdkListBrowserCtrl::InsertItem(Sint32 row, const TXString& text) {
  return GS_InsertListBrowserItem(gCBP, fDialogID, fControlID, row, text);
}
Sint32 SdkListBrowserCtrl::GetNumItems() const { return GS_GetNumListBrowserItems(gCBP, fDialogID, fControlID); }
bool SdkListBrowserCtrl::IsItemSelected(Sint32 row) const {
  return GS_IsListBrowserItemSelected(gCBP, fDialogID, fControlID, row);
}
void SdkListBrowserCtrl::DeleteAllItems() { GS_DeleteAllListBrowserItems(gCBP, fDialogID, fControlID); }

void SdkColorPopupCtrl::SetColorIndex(Sint32 colorIndex) {
  if (gSDK) gSDK->SetColorPopup(fDialogID, fControlID, colorIndex);
}
Sint32 SdkColorPopupCtrl::GetColorIndex() const {
  Sint32 color = -1;
  if (gSDK) gSDK->GetColorPopup(fDialogID, fControlID, color);
  return color;
}

void SdkImageCtrl::SetImage(const TXString& imageSpecifier) {
  if (gSDK) gSDK->SetImageItem(fDialogID, fControlID, imageSpecifier);
}

bool SdkTabCtrl::SetActivePaneControlID(Sint32 pane) { return GS_SetActivePane(gCBP, fDialogID, fControlID, pane); }

SdkDialog::~SdkDialog() { DropLayout(); }

void SdkDialog::DropLayout() {
  // Controls carry the number of the layout they were made for, so they go before it does;
  // pointers to them dangle from here on.
  fControls.clear();
  if (fDialogID != 0) GS_DisposeLayoutDialog(gCBP, fDialogID);
  fDialogID = 0;
}

bool SdkDialog::CreateDialogLayoutFromRsrc(Sint16 layoutID) {
  DropLayout();
  const char* resourceId = DefaultPluginSdkRIdentifier();
  char listName[300];
  // The precision cuts a long resource id at 200 bytes so that the number and the closing " *"
  // still fit in the buffer. Id "Tool" with layout 12 gives "Tool/DialogLayout/12 *".
  std::snprintf(listName, sizeof listName, "%.200s/DialogLayout/%d *", resourceId ? resourceId : "", layoutID);
  fDialogID = GS_CreateLayoutFromResource(gCBP, listName);
  return fDialogID != 0;
}

Sint32 SdkDialog::RunDialogLayout(const TXString& name) {
  // Both are tested because an override may return true without having made a layout.
  if (!CreateDialogLayout() || fDialogID == 0) return 0;
  Sint32 result = GS_RunLayoutDialog(gCBP, fDialogID, name, &SdkDialog::Handler, this);
  // The host disposes of a dialog at the end of its run.
  fControls.clear();
  // After -1 the dialog never ran and its layout still exists; keeping the number lets DropLayout
  // dispose of it later. In the other case a kept number would be disposed of twice.
  if (result != -1) fDialogID = 0;
  return result;
}

void SdkDialog::ShowControl(Sint32 controlID, bool show) { GS_ShowItem(gCBP, fDialogID, controlID, show); }
void SdkDialog::EnableControl(Sint32 controlID, bool enable) { GS_EnableItem(gCBP, fDialogID, controlID, enable); }
Sint16 SdkDialog::GetControlKind(Sint32 controlID) const { return GS_GetItemKind(gCBP, fDialogID, controlID); }

Sint32 SdkDialog::Handler(Sint32, Sint32 item, Sint32 code, Sint32 row, void* env) {
  SdkDialog* self = static_cast<SdkDialog*>(env);
  // Cleared for each event, so EndDialog counts only when called while an event is handled; a
  // result of 0 lets the run go on.
  self->fEndWith = 0;
  if (item == sdk::kDialogSetupEvent) {
    self->OnInitializeContent();
  } else {
    SdkDialogEventArgs args(self, item, code, row);
    // Runs ahead of the button methods, so their EndDialog wins: EndDialog(5) here is replaced by
    // 1 on the default OK, but stands for another item if DispatchEvent leaves it alone.
    self->OnBeforeDispatchEvent(item, args);
    if (item == 1) self->OnDefaultButtonEvent();
    else if (item == 2) self->OnCancelButtonEvent();
    else self->DispatchEvent(item, args);
  }
  return self->fEndWith;
}

}  // namespace SdkUI
}  // namespace SdkFC
