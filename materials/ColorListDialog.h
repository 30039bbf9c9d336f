// The colour list dialog: what the drawing uses and which material each entry
// stands for.
#pragma once

#include <map>
#include <memory>

#include "sdk/HostTypes.h"
#include "sdk/Types.h"
#include "support/LayoutManagerUI.h"

class List_Color;

// Shows the drawing's colours (modes 1 to 4) or used classes or textures
// (modes 5 and 6) of the table in Global->table, which it first reloads from
// the document. In the colour modes a double-click edits a row's material
// and OK writes the table into the document. 0 (Cancel, or OK in modes 5
// and 6); the code of a failed load or write; -1 without a settings record
// or table.
short DoListColor();

// The dialog of DoListColor: layout 11014.
class ListColorDlg : public LayoutManagerUI {
 public:
  ListColorDlg();
  ~ListColorDlg() override;

  int Prep() override;
  bool AnyBadValues() override;
  // 9 import, 10 export of the exchange file; errors are shown at once.
  void ItemHit(int& item) override;
  // Releases the list controller.
  void Free() override;
  void ShowContextHelp() override;
  // Event code -5 (double-click) in the colour modes edits the row.
  void OnListBoxControl(Sint32 control, SdkFC::SdkUI::SdkDialogEventArgs& args);

  List_Color* list() const { return fList; }

 protected:
  // Events of controls with a handler in the event map; others go nowhere.
  void DispatchEvent(Sint32 control, SdkFC::SdkUI::SdkDialogEventArgs& args) override;

 private:
  using Handler = void (ListColorDlg::*)(Sint32, SdkFC::SdkUI::SdkDialogEventArgs&);
  using EventMap = std::map<Sint32, Handler>;
  void InitDispatchEventMapIfNeeded();

  List_Color* fList = nullptr;  // owned
  std::shared_ptr<EventMap> fEvents;
};
