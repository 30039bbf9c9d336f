// The SDK's dialog framework: a dialog made from a layout resource of the
// plug-in, run modally by the host, and the controls of its items. A subclass
// fills its items in OnInitializeContent and answers item events.
#pragma once

#include <map>
#include <memory>

#include "sdk/DialogTypes.h"
#include "sdk/TXString.h"
#include "sdk/Types.h"

namespace SdkFC {
namespace SdkUI {

class SdkDialog;

class SdkDialogEventArgs {
 public:
  SdkDialogEventArgs(SdkDialog* dialog, Sint32 control, Sint32 code, Sint32 row)
      : fDialog(dialog), fControl(control), fCode(code), fRow(row) {}
  SdkDialog* GetDialog() const { return fDialog; }
  Sint32 GetControlID() const { return fControl; }
  // For an event of a list browser: the host's event code, with the row in
  // *row (null allowed); 0 and row 0 for other items.
  Sint32 GetListBrowserEvent(Sint32* row) const {
    if (row) *row = fRow;
    return fCode;
  }

 private:
  SdkDialog* fDialog;
  Sint32 fControl, fCode, fRow;
};

// An item of a dialog. Controls belong to their dialog and live until its run
// ends or its layout is replaced.
class SdkControl {
 public:
  SdkControl(Sint32 dialogID, Sint32 controlID) : fDialogID(dialogID), fControlID(controlID) {}
  virtual ~SdkControl() = default;
  Sint32 GetControlID() const { return fControlID; }
  Sint32 GetDialogID() const { return fDialogID; }
  void SetControlText(const TXString& text);
  TXString GetControlText() const;
  void Show(bool show);
  void Enable(bool enable);

 protected:
  Sint32 fDialogID, fControlID;
};

class SdkStaticTextCtrl : public SdkControl {
 public:
  using SdkControl::SdkControl;
};

class SdkEditTextCtrl : public SdkControl {
 public:
  using SdkControl::SdkControl;
  void SetEditControlText(const TXString& text) { SetControlText(text); }
  TXString GetEditControlText() const { return GetControlText(); }
  void SelectContent();
};

class SdkEditRealCtrl : public SdkControl {
 public:
  using SdkControl::SdkControl;
  // type: sdk::kEditRealPlain, kEditRealAngle or kEditRealCoordinate.
  void SetEditReal(double value, Sint32 type);
  // False, value untouched, when the text is not a number.
  bool GetEditReal(double& value, Sint32 type) const;
  void SelectContent();
};

class SdkCheckButtonCtrl : public SdkControl {
 public:
  using SdkControl::SdkControl;
  void SetState(bool on);
  bool GetState() const;
};

class SdkRadioButtonCtrl : public SdkCheckButtonCtrl {
 public:
  using SdkCheckButtonCtrl::SdkCheckButtonCtrl;
};

// Entries are numbered from 0.
class SdkPullDownMenuCtrl : public SdkControl {
 public:
  using SdkControl::SdkControl;
  void AddItem(const TXString& text);
  void Clear();
  Sint32 GetItemsCount() const;
  void SelectItem(Sint32 index);
  // Selects the first entry with this text (host equality); false, the
  // selection unchanged, when there is none.
  bool SelectItem(const TXString& text);
  // -1 when nothing is selected.
  Sint32 GetSelectedIndex() const;
  // Empty when nothing is selected.
  TXString GetSelectedItem() const;
};

class SdkListBrowserCtrl : public SdkControl {
 public:
  using SdkControl::SdkControl;
  // The new column's or row's number, or -1.
  Sint32 InsertColumn(Sint32 column, const TXString& title, Sint32 width);
  Sint32 InsertItem(Sint32 row, const TXString& text);
  Sint32 GetNumItems() const;
  bool IsItemSelected(Sint32 row) const;
  void DeleteAllItems();
};

class SdkColorPopupCtrl : public SdkControl {
 public:
  using SdkControl::SdkControl;
  void SetColorIndex(Sint32 colorIndex);
  // -1 for none chosen or no such control.
  Sint32 GetColorIndex() const;
};

class SdkImageCtrl : public SdkControl {
 public:
  using SdkControl::SdkControl;
  void SetImage(const TXString& imageSpecifier);
};

class SdkTabCtrl : public SdkControl {
 public:
  using SdkControl::SdkControl;
  bool SetActivePaneControlID(Sint32 pane);
};

class SdkDialog {
 public:
  SdkDialog() = default;
  SdkDialog(const SdkDialog&) = delete;
  SdkDialog& operator=(const SdkDialog&) = delete;
  // Gives back a layout that was made and never run.
  virtual ~SdkDialog();

  // The host's number of the dialog; 0 before a layout exists and after the
  // run.
  Sint32 GetDialogID() const { return fDialogID; }
  Sint32 GetControlID() const { return fDialogID; }

  // Makes the dialog from the layout "<resource id>/DialogLayout/<number> *"
  // of the plug-in's resource file; false when there is none or it is damaged.
  bool CreateDialogLayoutFromRsrc(Sint16 layoutID);
  // CreateDialogLayout, then the modal run under `name`: the item the dialog
  // ended with (1 OK, 2 Cancel), 0 when no layout was made, -1 when the host
  // refused to run it.
  Sint32 RunDialogLayout(const TXString& name);

  void ShowControl(Sint32 controlID, bool show);
  void EnableControl(Sint32 controlID, bool enable);
  // The item's kind (sdk::DialogItemKind); 0 for none.
  Sint16 GetControlKind(Sint32 controlID) const;

  // The control of an item, or null when the item is missing or of another
  // kind. The dialog owns it.
  SdkStaticTextCtrl* GetStaticTextCtrlByID(Sint32 id) { return Ctrl<SdkStaticTextCtrl>(id, sdk::kItemStaticText); }
  SdkEditTextCtrl* GetEditTextCtrlByID(Sint32 id) { return Ctrl<SdkEditTextCtrl>(id, sdk::kItemEditText); }
  SdkEditRealCtrl* GetEditRealCtrlByID(Sint32 id) { return Ctrl<SdkEditRealCtrl>(id, sdk::kItemEditReal); }
  SdkCheckButtonCtrl* GetCheckButtonCtrlByID(Sint32 id) { return Ctrl<SdkCheckButtonCtrl>(id, sdk::kItemCheckBox); }
  SdkRadioButtonCtrl* GetRadioButtonCtrlByID(Sint32 id) {
    return Ctrl<SdkRadioButtonCtrl>(id, sdk::kItemRadioButton);
  }
  SdkPullDownMenuCtrl* GetPullDownMenuCtrlByID(Sint32 id) { return Ctrl<SdkPullDownMenuCtrl>(id, sdk::kItemPullDown); }
  SdkListBrowserCtrl* GetListBrowserCtrlByID(Sint32 id) { return Ctrl<SdkListBrowserCtrl>(id, sdk::kItemListBrowser); }
  SdkColorPopupCtrl* GetColorPopupCtrlByID(Sint32 id) { return Ctrl<SdkColorPopupCtrl>(id, sdk::kItemColorPopup); }
  SdkImageCtrl* GetImageCtrlByID(Sint32 id) { return Ctrl<SdkImageCtrl>(id, sdk::kItemImage); }
  SdkTabCtrl* GetTabCtrlByID(Sint32 id) { return Ctrl<SdkTabCtrl>(id, sdk::kItemTabControl); }

 protected:
  // Makes the layout when the dialog is run; false (no layout) by default.
  virtual bool CreateDialogLayout() { return false; }
  // Once, before the user acts.
  virtual void OnInitializeContent() {}
  // Every item event, OK and Cancel included, before it is handled.
  virtual void OnBeforeDispatchEvent(Sint32, SdkDialogEventArgs&) {}
  // Item events other than OK and Cancel.
  virtual void DispatchEvent(Sint32, SdkDialogEventArgs&) {}
  // Item 1: ends the dialog with 1.
  virtual void OnDefaultButtonEvent() { EndDialog(1); }
  // Item 2: ends the dialog with 2.
  virtual void OnCancelButtonEvent() { EndDialog(2); }
  // Ends the run after the current event with `item`.
  void EndDialog(Sint32 item) { fEndWith = item; }

 private:
  static Sint32 Handler(Sint32 dialog, Sint32 item, Sint32 code, Sint32 row, void* env);
  template <class C>
  C* Ctrl(Sint32 id, Sint16 kind) {
    if (fDialogID == 0 || GetControlKind(id) != kind) return nullptr;
    std::unique_ptr<SdkControl>& slot = fControls[id];
    if (!slot) slot = std::make_unique<C>(fDialogID, id);
    return static_cast<C*>(slot.get());
  }
  void DropLayout();

  Sint32 fDialogID = 0;
  Sint32 fEndWith = 0;
  std::map<Sint32, std::unique_ptr<SdkControl>> fControls;
};

}  // namespace SdkUI
}  // namespace SdkFC
