/*
 * Builds dialogs from a table of texts and plays them without a screen. Create parses a layout and
 * keeps it under a new id. Run then takes the oldest queued script, lets the handler set the items
 * up, and turns each accepted action into an item change followed by one handler call, until the
 * handler answers with a nonzero result or the script ends. Find and Item give out pointers into
 * the same layout Run works on, so a change made through them during a run decides what the next
 * action meets. A finished run removes its dialog and leaves a record, so an id can be run once.
 */
#include "host/DialogHost.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host/Resources.h"

namespace host {
namespace {

struct KindName {
  const char* name;
  Sint16 kind;
};
// Names are compared exactly, case included; ParseLayout refuses an item whose kind is not in this
// table.
constexpr KindName kKinds[] = {
    {"button", sdk::kItemButton},         {"staticText", sdk::kItemStaticText},
    {"editText", sdk::kItemEditText},     {"editReal", sdk::kItemEditReal},
    {"editInteger", sdk::kItemEditInteger}, {"checkBox", sdk::kItemCheckBox},
    {"radio", sdk::kItemRadioButton},     {"pullDown", sdk::kItemPullDown},
    {"listBrowser", sdk::kItemListBrowser}, {"colorPopup", sdk::kItemColorPopup},
    {"image", sdk::kItemImage},           {"tab", sdk::kItemTabControl},
};

// For " radio 3 " b is 1 and e is 7, giving the 7 characters "radio 3". Text of blanks alone has
// no such bounds and gives an empty string.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A whole number in [lo, hi] filling the token.
bool ParseNumber(const std::string& token, long lo, long hi, long& out) {
  // strtol reads nothing from an empty string and stops at its terminator, so without this test an
  // empty token would pass as 0.
  if (token.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(token.c_str(), &end, 10);
  // "12x" stops at the x and fails. A number too large for long comes back as the largest long,
  // which the range test turns away. `out` is left alone on failure.
  if (*end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool IsEdit(Sint16 kind) {
  return kind == sdk::kItemEditText || kind == sdk::kItemEditReal || kind == sdk::kItemEditInteger;
}

}  // namespace

DialogItem* DialogLayout::Find(Sint32 n) {
  for (DialogItem& item : items)
    if (item.number == n) return &item;
  return nullptr;
}
// The other overload changes nothing itself, and its result becomes const again here.
const DialogItem* DialogLayout::Find(Sint32 n) const { return const_cast<DialogLayout*>(this)->Find(n); }

DialogAction DialogAction::SetText(Sint32 item, std::string text) {
  return {Kind::kSetText, item, std::move(text), 0, 0};
}
DialogAction DialogAction::Click(Sint32 item) { return {Kind::kClick, item, {}, 0, 0}; }
DialogAction DialogAction::Choose(Sint32 item, std::string text) {
  return {Kind::kChoose, item, std::move(text), 0, 0};
}
DialogAction DialogAction::SetColor(Sint32 item, Sint32 colorIndex) { return {Kind::kSetColor, item, {}, colorIndex, 0}; }
DialogAction DialogAction::ListEvent(Sint32 item, Sint32 code, Sint32 row) {
  return {Kind::kListEvent, item, {}, code, row};
}
// OK and Cancel carry the item numbers 1 and 2, which Run passes to the handler even when the
// layout lists no such items.
DialogAction DialogAction::OK() { return {Kind::kOK, 1, {}, 0, 0}; }
DialogAction DialogAction::Cancel() { return {Kind::kCancel, 2, {}, 0, 0}; }

std::optional<DialogLayout> DialogHost::ParseLayout(ResourceSet& resources, const std::string& listName,
                                                    std::string& error) {
  std::optional<std::string> list = resources.Lookup(listName, "items");
  if (!list) {
    error = "no layout with an \"items\" entry";
    return std::nullopt;
  }
  DialogLayout layout;
  layout.title = resources.Lookup(listName, "title").value_or("");
  size_t pos = 0;
  while (pos < list->size()) {
    size_t end = list->find(' ', pos);
    if (end == std::string::npos) end = list->size();
    std::string token = list->substr(pos, end - pos);
    pos = end + 1;
    // Two spaces in a row, or a leading one, give an empty token.
    if (token.empty()) continue;
    long number = 0;
    if (!ParseNumber(token, 1, 32767, number)) {
      error = "item number \"" + token + "\" is not a number from 1 to 32767";
      return std::nullopt;
    }
    // Find returns the first item with a number, so a second one with the same number could never
    // be reached.
    if (layout.Find(number)) {
      error = "item " + token + " is listed twice";
      return std::nullopt;
    }
    std::optional<std::string> entry = resources.Lookup(listName, token);
    // A missing entry is treated like one without a colon, so the test below covers both before
    // `entry` is read.
    size_t colon = entry ? entry->find(':') : std::string::npos;
    if (colon == std::string::npos) {
      error = "item " + token + " has no entry \"<kind>: <text>\"";
      return std::nullopt;
    }
    // The first colon splits the entry. "radio 3: Left: inner" gives the head "radio 3", the kind
    // "radio", the group 3 and the text "Left: inner".
    std::string head = Trim(entry->substr(0, colon));
    std::string kindName = head.substr(0, head.find(' '));
    DialogItem item;
    item.number = static_cast<Sint32>(number);
    for (const KindName& k : kKinds)
      if (kindName == k.name) item.kind = k.kind;
    // A name not found in kKinds leaves the item's default kind, kItemNone.
    if (item.kind == sdk::kItemNone) {
      error = "item " + token + " has the unknown kind \"" + kindName + "\"";
      return std::nullopt;
    }
    // A head longer than its first word has something after the kind, which must be a group
    // number. A radio button without one keeps group 0.
    if (kindName.size() < head.size()) {
      long group = 0;
      if (item.kind != sdk::kItemRadioButton || !ParseNumber(Trim(head.substr(kindName.size())), 1, 32767, group)) {
        error = "item " + token + ": only a radio button takes a group number (1 to 32767)";
        return std::nullopt;
      }
      item.group = static_cast<Sint32>(group);
    }
    item.text = entry->substr(colon + 1);
    // Only one space belongs to the separator; further ones are part of the text.
    if (!item.text.empty() && item.text[0] == ' ') item.text.erase(0, 1);
    layout.items.push_back(std::move(item));
  }
  return layout;
}

Sint32 DialogHost::Create(ResourceSet& resources, const std::string& listName) {
  std::string error;
  std::optional<DialogLayout> layout = ParseLayout(resources, listName, error);
  if (!layout) {
    std::fprintf(stderr, "%s: dialog layout %s: %s; not created\n", program_invocation_short_name, listName.c_str(),
                 error.c_str());
    return 0;
  }
  // The number behind "<resource id>/DialogLayout/<number> *".
  size_t slash = listName.rfind('/');
  // atoi stops at the first character that is not a digit, so a name ending in "/128 *" gives 128.
  // Without a slash the name is read from its start.
  layout->number = static_cast<Sint16>(std::atoi(listName.c_str() + (slash == std::string::npos ? 0 : slash + 1)));
  // Ids count up from 1, which leaves 0 free to report a failed creation.
  Sint32 id = fNext++;
  fOpen[id].layout = std::move(*layout);
  return id;
}

// A handler may dispose of its own dialog while Run still holds a reference to the layout. The
// call then does nothing, and Run removes the dialog when it ends.
void DialogHost::Dispose(Sint32 dialog) {
  auto it = fOpen.find(dialog);
  if (it != fOpen.end() && !it->second.running) fOpen.erase(it);
}

// The pointer holds until the dialog is disposed of or its run ends; creating other dialogs does
// not move it.
DialogLayout* DialogHost::Find(Sint32 dialog) {
  auto it = fOpen.find(dialog);
  return it == fOpen.end() ? nullptr : &it->second.layout;
}

DialogItem* DialogHost::Item(Sint32 dialog, Sint32 item) {
  DialogLayout* layout = Find(dialog);
  return layout ? layout->Find(item) : nullptr;
}

// An item of another kind is answered like a missing one.
DialogItem* DialogHost::Item(Sint32 dialog, Sint32 item, Sint16 kind) {
  DialogItem* found = Item(dialog, item);
  return found && found->kind == kind ? found : nullptr;
}

// Returns the handler's first nonzero answer, 2 when the script runs out, or -1 when the run
// cannot start. A refused start takes no script from the queue and leaves no record.
Sint32 DialogHost::Run(Sint32 dialog, const std::string& name, sdk::GSDialogHandler handler, void* env) {
  auto it = fOpen.find(dialog);
  if (it == fOpen.end() || it->second.running || !handler) return -1;
  it->second.running = true;
  // std::map keeps its nodes in place while nested dialogs come and go.
  DialogLayout& layout = it->second.layout;
  // The script leaves the queue before the handler is first called, so a dialog run from inside
  // the handler gets the next script and not this one. An empty queue gives an empty script.
  DialogScript script;
  if (!fScripts.empty()) {
    script = std::move(fScripts.front());
    fScripts.pop_front();
  }
  DialogRecord record;
  record.name = name;
  Sint32 result = handler(dialog, sdk::kDialogSetupEvent, 0, 0, env);
  // Copied after set-up even when set-up itself ended the dialog; the loop below then plays
  // nothing.
  record.shown = layout;

  auto ignore = [&](const char* verb, const DialogAction& a, const char* why) {
    record.ignored.push_back(std::string(verb) + " " + std::to_string(a.item) + ": " + why);
  };
  for (const DialogAction& a : script) {
    if (result != 0) break;
    // Looked up anew for each action, as the handler may have changed the item list since the last
    // one.
    DialogItem* item = layout.Find(a.item);
    const char* verb = "";
    switch (a.kind) {
      case DialogAction::Kind::kSetText: verb = "type into"; break;
      case DialogAction::Kind::kClick: verb = "click"; break;
      case DialogAction::Kind::kChoose: verb = "choose in"; break;
      case DialogAction::Kind::kSetColor: verb = "set colour of"; break;
      case DialogAction::Kind::kListEvent: verb = "list event in"; break;
      case DialogAction::Kind::kOK: verb = "OK"; break;
      case DialogAction::Kind::kCancel: verb = "Cancel"; break;
    }
    bool button = a.kind == DialogAction::Kind::kOK || a.kind == DialogAction::Kind::kCancel;
    // OK and Cancel need no item. The other actions read `item` below and must not get there with
    // null.
    if (!item && !button) {
      ignore(verb, a, "no such item");
      continue;
    }
    // This also holds for OK and Cancel when the layout has their items: a disabled item 1 blocks
    // OK.
    if (item && (!item->enabled || !item->shown)) {
      ignore(verb, a, item->enabled ? "hidden" : "disabled");
      continue;
    }
    Sint32 code = 0, row = 0;
    // The item changes here, before the handler hears of it. `continue` goes on to the next
    // action, so an ignored one never reaches the handler.
    switch (a.kind) {
      case DialogAction::Kind::kSetText:
        if (!IsEdit(item->kind)) {
          ignore(verb, a, "not an edit item");
          continue;
        }
        item->text = a.text;
        break;
      case DialogAction::Kind::kClick:
        if (item->kind == sdk::kItemCheckBox) {
          item->on = !item->on;
        } else if (item->kind == sdk::kItemRadioButton) {
          // Clearing the group also clears the clicked button, so it is switched on afterwards.
          // Group 0 means no group, and such a button leaves the others as they are.
          if (item->group > 0)
            for (DialogItem& other : layout.items)
              if (other.kind == sdk::kItemRadioButton && other.group == item->group) other.on = false;
          item->on = true;
        } else if (item->kind != sdk::kItemButton) {
          ignore(verb, a, "not a button, check box or radio button");
          continue;
        }
        break;
      case DialogAction::Kind::kChoose: {
        // Stays -1 both for an item that is not a pull-down and for an unknown text. Among equal
        // choices the last one is taken.
        Sint32 index = -1;
        if (item->kind == sdk::kItemPullDown)
          for (size_t i = 0; i < item->choices.size(); ++i)
            if (item->choices[i] == a.text) index = static_cast<Sint32>(i);
        if (index < 0) {
          ignore(verb, a, "no such choice");
          continue;
        }
        item->choice = index;
        break;
      }
      case DialogAction::Kind::kSetColor:
        if (item->kind != sdk::kItemColorPopup) {
          ignore(verb, a, "not a colour pop-up");
          continue;
        }
        item->color = a.value;
        break;
      case DialogAction::Kind::kListEvent:
        // Row -1 stands for no row and clears the selection, so with 3 rows the values -1 to 2
        // pass. The size is cast to a signed type so that -1 compares as less.
        if (item->kind != sdk::kItemListBrowser || a.row < -1 ||
            a.row >= static_cast<Sint32>(item->list.rows.size())) {
          ignore(verb, a, "not a list browser with that row");
          continue;
        }
        for (ListBrowserRow& r : item->list.rows) r.selected = false;
        if (a.row >= 0) item->list.rows[a.row].selected = true;
        code = a.value;
        row = a.row;
        break;
      case DialogAction::Kind::kOK:
      case DialogAction::Kind::kCancel:
        break;
    }
    // A nonzero answer ends the dialog at the top of the next round; 0 keeps it open, which after
    // OK counts as a refusal.
    result = handler(dialog, a.item, code, row, env);
    if (a.kind == DialogAction::Kind::kOK && result == 0) ++record.refusedOKs;
  }
  if (result == 0) {
    // The user closes the window: Cancel, whatever the dialog answers.
    record.scriptRanOut = true;
    handler(dialog, 2, 0, 0, env);
    result = 2;
  }
  // `layout` refers into fOpen, so it must be copied before the erase below.
  record.closed = layout;
  record.result = result;
  fOpen.erase(dialog);
  // Records are added as runs finish, so a nested dialog's record comes before that of the dialog
  // that opened it.
  fRecords.push_back(std::move(record));
  return result;
}

}  // namespace host
