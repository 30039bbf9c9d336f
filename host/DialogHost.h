// Headless layout dialogs. A dialog's layout comes from a resource file of
// the plug-in; while it runs, the host plays a script of user actions that the
// embedding program or a test queued for it, and records what the dialog
// showed. With no script left a dialog is cancelled.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sdk/DialogTypes.h"
#include "sdk/TXString.h"

namespace host {

class Host;
class ResourceSet;

struct ListBrowserCell {
  std::string text;
  Sint32 data = 0;
  Sint32 ownerDrawnType = 0;
  Sint32 red = 0, green = 0, blue = 0;
};

struct ListBrowserRow {
  std::vector<ListBrowserCell> cells;  // one per column, at least one
  bool selected = false;
};

struct ListBrowserColumn {
  std::string title;
  Sint32 width = 0;
  Sint32 controlType = 0;
  Sint32 displayType = 0;
};

struct ListBrowser {
  std::vector<ListBrowserColumn> columns;
  std::vector<ListBrowserRow> rows;
  bool singleLineSelection = false;
  bool sortingEnabled = false;
  Sint32 sortColumn = -1;
  bool ascending = true;
};

struct DialogItem {
  Sint32 number = 0;
  Sint16 kind = sdk::kItemNone;
  std::string text;          // label, static or edit text
  Sint32 group = 0;          // radio buttons of one group (> 0) exclude each other
  bool on = false;           // check box, radio button
  bool enabled = true;
  bool shown = true;
  Sint32 color = -1;         // colour pop-up: host colour index
  std::vector<std::string> choices;  // pull-down menu
  Sint32 choice = -1;
  std::string image;         // image specifier
  // Image items: the symbol of the last preview update (empty: none), the
  // members its definition had then (-1: no definition of that name) and
  // the view record it came with.
  std::string previewSymbol;
  Sint32 previewMembers = -1;
  sdk::SymbolPreviewView previewView;
  Sint32 pane = 1;           // tab control
  ListBrowser list;
};

// A layout and the state of its items.
struct DialogLayout {
  Sint16 number = 0;  // the resource number
  std::string title;
  std::vector<DialogItem> items;  // in the layout file's order
  Sint32 selectedItem = -1;       // the edit item whose text was last selected

  DialogItem* Find(Sint32 number);
  const DialogItem* Find(Sint32 number) const;
};

// One user action of a script.
struct DialogAction {
  enum class Kind { kSetText, kClick, kChoose, kSetColor, kListEvent, kOK, kCancel };
  Kind kind = Kind::kCancel;
  Sint32 item = 0;
  std::string text;
  Sint32 value = 0;  // colour index; list event code
  Sint32 row = 0;    // list event row

  // Types the text into an edit item (replacing its text).
  static DialogAction SetText(Sint32 item, std::string text);
  // Clicks a button, check box (toggles it) or radio button (switches it on
  // and the others of its group off).
  static DialogAction Click(Sint32 item);
  // Chooses the pull-down entry with this text.
  static DialogAction Choose(Sint32 item, std::string text);
  static DialogAction SetColor(Sint32 item, Sint32 colorIndex);
  // Selects the row (only it) and sends the list browser's event code.
  static DialogAction ListEvent(Sint32 item, Sint32 code, Sint32 row);
  static DialogAction OK();
  static DialogAction Cancel();
};
using DialogScript = std::vector<DialogAction>;

// What one run showed.
struct DialogRecord {
  std::string name;
  DialogLayout shown;   // the items after set-up, before the first action
  DialogLayout closed;  // the items when the dialog ended
  Sint32 result = 0;    // the item it ended with (1 OK, 2 Cancel)
  int refusedOKs = 0;   // OK presses the dialog kept itself open on
  // Actions the user could not do (a disabled, hidden or missing item, an
  // unknown choice), as texts such as "click 7: disabled".
  std::vector<std::string> ignored;
  bool scriptRanOut = false;  // ended by the host's cancel, not the script
};

class DialogHost {
 public:
  // Scripts for the next dialog runs, oldest first; each run takes one.
  void QueueScript(DialogScript script) { fScripts.push_back(std::move(script)); }
  std::deque<DialogScript>& scripts() { return fScripts; }
  // Every finished run, oldest first.
  const std::vector<DialogRecord>& records() const { return fRecords; }
  const DialogRecord* last() const { return fRecords.empty() ? nullptr : &fRecords.back(); }
  void ClearRecords() { fRecords.clear(); }

  // The calls behind the callback block and the main service interface.
  Sint32 Create(ResourceSet& resources, const std::string& listName);
  Sint32 Run(Sint32 dialog, const std::string& name, sdk::GSDialogHandler handler, void* env);
  void Dispose(Sint32 dialog);
  DialogLayout* Find(Sint32 dialog);
  DialogItem* Item(Sint32 dialog, Sint32 item);
  DialogItem* Item(Sint32 dialog, Sint32 item, Sint16 kind);

  // The layout read from a layout file's table of texts (see docs/host.md);
  // nothing, with the reason in `error`, for a damaged one.
  static std::optional<DialogLayout> ParseLayout(ResourceSet& resources, const std::string& listName,
                                                 std::string& error);

 private:
  struct Open {
    DialogLayout layout;
    bool running = false;
  };
  std::map<Sint32, Open> fOpen;
  Sint32 fNext = 1;
  std::deque<DialogScript> fScripts;
  std::vector<DialogRecord> fRecords;
};

// The host's dialogs (kept by its main service interface).
DialogHost& Dialogs(Host& host);

}  // namespace host
