// The callback block's layout-dialog functions, over host/DialogHost.h.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/CallbackDecls.h"
#include "host/DialogHost.h"

namespace host {
namespace {

using sdk::DialogItemKind;

// Counts the call while fetching the host's dialogs, so functions that go through here, or through
// ItemOf, ListOf and CellOf, need no Count of their own.
DialogHost& D(CallBackPtr cbp) { return Dialogs(cb::Count(cbp)); }

DialogItem* ItemOf(CallBackPtr cbp, Sint32 dialog, Sint32 item) { return D(cbp).Item(dialog, item); }
DialogItem* ItemOf(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint16 kind) {
  return D(cbp).Item(dialog, item, kind);
}
ListBrowser* ListOf(CallBackPtr cbp, Sint32 dialog, Sint32 item) {
  DialogItem* found = ItemOf(cbp, dialog, item, sdk::kItemListBrowser);
  return found ? &found->list : nullptr;
}
// Finds a cell and widens a short row on the way, for reads as well as writes. With three columns
// and a row made when there was one, column 2 grows the row from one cell to three, and column 3
// gives null. The pointer holds only until the row's cells or the list's rows change, so use it at
// once.
ListBrowserCell* CellOf(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 row, Sint32 column) {
  ListBrowser* list = ListOf(cbp, dialog, item);
  if (!list || row < 0 || row >= static_cast<Sint32>(list->rows.size()) || column < 0) return nullptr;
  std::vector<ListBrowserCell>& cells = list->rows[row].cells;
  // Cells of columns made after the row exist as soon as they are written.
  Sint32 columns = std::max<Sint32>(1, static_cast<Sint32>(list->columns.size()));
  // Because of the minimum of 1, a list without columns still has column 0, where
  // InsertListBrowserItem puts a row's text.
  if (column >= columns) return nullptr;
  if (static_cast<Sint32>(cells.size()) <= column) cells.resize(column + 1);
  return &cells[column];
}

bool IsEdit(Sint16 kind) {
  return kind == sdk::kItemEditText || kind == sdk::kItemEditReal || kind == sdk::kItemEditInteger;
}

// Shortest text that reads back as the same value, up to 10 significant digits.
std::string RealText(double value) {
  char buf[64];
  // %.10g drops trailing zeros and turns to an exponent for large values: 2.50 gives 2.5 and
  // 10000000000 gives 1e+10, which ParseReal can read back.
  std::snprintf(buf, sizeof buf, "%.10g", value);
  return buf;
}

// A real filling the text; ',' counts as the decimal point.
bool ParseReal(std::string text, double& value) {
  // So "1,5" reads as 1.5, but "1,234.5" becomes "1.234.5" and is refused below: thousands
  // separators are not understood.
  std::replace(text.begin(), text.end(), ',', '.');
  size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
  // Blank text is no number, and without this return substr would be called with npos and throw.
  if (b == std::string::npos) return false;
  text = text.substr(b, e - b + 1);
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // Characters left over refuse the text instead of being dropped, so "12mm" fails, as do inf, nan
  // and numbers too large for a double. value is written only after this test, so a failed call
  // leaves it alone.
  if (*end != '\0' || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace

namespace cb {

Sint32 CreateLayoutFromResource(CallBackPtr cbp, const char* listName) {
  Host& host = Count(cbp);
  return listName ? Dialogs(host).Create(host.resources(), listName) : 0;
}

Sint32 RunLayoutDialog(CallBackPtr cbp, Sint32 dialog, const TXString& name,
                       Sint32 (*handler)(Sint32, Sint32, Sint32, Sint32, void*), void* env) {
  return D(cbp).Run(dialog, name.ToUTF8(), handler, env);
}

void DisposeLayoutDialog(CallBackPtr cbp, Sint32 dialog) { D(cbp).Dispose(dialog); }

Sint16 GetItemKind(CallBackPtr cbp, Sint32 dialog, Sint32 item) {
  DialogItem* found = ItemOf(cbp, dialog, item);
  return found ? found->kind : Sint16{sdk::kItemNone};
}

void SetItemText(CallBackPtr cbp, Sint32 dialog, Sint32 item, const TXString& text) {
  if (DialogItem* found = ItemOf(cbp, dialog, item)) found->text = text.ToUTF8();
}

void GetItemText(CallBackPtr cbp, Sint32 dialog, Sint32 item, TXString& text) {
  DialogItem* found = ItemOf(cbp, dialog, item);
  text = found ? TXString(found->text) : TXString();
}

void SelectEditText(CallBackPtr cbp, Sint32 dialog, Sint32 item) {
  DialogItem* found = ItemOf(cbp, dialog, item);
  if (found && IsEdit(found->kind)) D(cbp).Find(dialog)->selectedItem = item;
}

void SetBooleanItem(CallBackPtr cbp, Sint32 dialog, Sint32 item, Boolean on) {
  DialogItem* found = ItemOf(cbp, dialog, item);
  if (found && (found->kind == sdk::kItemCheckBox || found->kind == sdk::kItemRadioButton)) found->on = on;
}

Boolean GetBooleanItem(CallBackPtr cbp, Sint32 dialog, Sint32 item, Boolean& on) {
  DialogItem* found = ItemOf(cbp, dialog, item);
  if (!found || (found->kind != sdk::kItemCheckBox && found->kind != sdk::kItemRadioButton)) return false;
  on = found->on;
  return true;
}

void EnableItem(CallBackPtr cbp, Sint32 dialog, Sint32 item, Boolean enable) {
  if (DialogItem* found = ItemOf(cbp, dialog, item)) found->enabled = enable;
}

void ShowItem(CallBackPtr cbp, Sint32 dialog, Sint32 item, Boolean show) {
  if (DialogItem* found = ItemOf(cbp, dialog, item)) found->shown = show;
}

// The field's text is what holds its value, so this and SetItemText overwrite each other, and
// GetEditInteger parses the text afresh on each read.
void SetEditInteger(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 value) {
  DialogItem* found = ItemOf(cbp, dialog, item);
  if (found && (found->kind == sdk::kItemEditInteger || found->kind == sdk::kItemEditText))
    found->text = std::to_string(value);
}

Boolean GetEditInteger(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32& value) {
  DialogItem* found = ItemOf(cbp, dialog, item);
  if (!found || (found->kind != sdk::kItemEditInteger && found->kind != sdk::kItemEditText)) return false;
  double v = 0;
  // Going through a double lets "3,0" and "1e3" count as whole numbers while "2.5" does not. The
  // range test must come before the cast, since converting a double that does not fit Sint32 is
  // undefined; 2147483648 is refused here.
  if (!ParseReal(found->text, v) || v != std::trunc(v) || v < -2147483648.0 || v > 2147483647.0) return false;
  value = static_cast<Sint32>(v);
  return true;
}

void SetEditReal(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32, double value) {
  // Document units and coordinates are one here, so every type shows the value.
  if (DialogItem* found = ItemOf(cbp, dialog, item, sdk::kItemEditReal)) found->text = RealText(value);
}

// What comes back is the shown text, not the number that was set: 1.23456789012 given to
// SetEditReal reads back as 1.23456789. A blank or unreadable field gives false and leaves value
// alone.
Boolean GetEditReal(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32, double& value) {
  DialogItem* found = ItemOf(cbp, dialog, item, sdk::kItemEditReal);
  return found && ParseReal(found->text, value);
}

void CoordToDimString(CallBackPtr cbp, double coordinate, TXString& text) {
  Count(cbp);
  text = TXString(RealText(coordinate));
}

void AddChoice(CallBackPtr cbp, Sint32 dialog, Sint32 item, const TXString& text) {
  if (DialogItem* found = ItemOf(cbp, dialog, item, sdk::kItemPullDown)) {
    found->choices.push_back(text.ToUTF8());
    // Like a menu on screen, a pull-down always shows an entry once it has one.
    if (found->choice < 0) found->choice = 0;
  }
}

void DeleteAllChoices(CallBackPtr cbp, Sint32 dialog, Sint32 item) {
  if (DialogItem* found = ItemOf(cbp, dialog, item, sdk::kItemPullDown)) {
    found->choices.clear();
    // The -1 has to go with the clearing: it keeps GetSelectedChoice from indexing an empty vector
    // and lets the next AddChoice select entry 0.
    found->choice = -1;
  }
}

Sint32 GetChoiceCount(CallBackPtr cbp, Sint32 dialog, Sint32 item) {
  DialogItem* found = ItemOf(cbp, dialog, item, sdk::kItemPullDown);
  return found ? static_cast<Sint32>(found->choices.size()) : 0;
}

// An index outside the list is ignored and the former choice stays. GetSelectedChoice tests only
// the sign of choice before indexing with it, so the upper bound has to be kept here.
void SelectChoice(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 index) {
  DialogItem* found = ItemOf(cbp, dialog, item, sdk::kItemPullDown);
  if (found && index >= 0 && index < static_cast<Sint32>(found->choices.size())) found->choice = index;
}

Sint32 GetSelectedChoice(CallBackPtr cbp, Sint32 dialog, Sint32 item, TXString& text) {
  DialogItem* found = ItemOf(cbp, dialog, item, sdk::kItemPullDown);
  if (!found || found->choice < 0) {
    text.Clear();
    return -1;
  }
  text = TXString(found->choices[found->choice]);
  return found->choice;
}

Boolean GetChoiceText(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 index, TXString& text) {
  DialogItem* found = ItemOf(cbp, dialog, item, sdk::kItemPullDown);
  bool ok = found && index >= 0 && index < static_cast<Sint32>(found->choices.size());
  text = ok ? TXString(found->choices[index]) : TXString();
  return ok;
}

Boolean SetActivePane(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 pane) {
  DialogItem* found = ItemOf(cbp, dialog, item, sdk::kItemTabControl);
  if (!found) return false;
  found->pane = pane;
  return true;
}

Sint32 InsertListBrowserItem(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 row, const TXString& text) {
  ListBrowser* list = ListOf(cbp, dialog, item);
  if (!list || row < 0) return -1;
  // A row past the end means append: with three rows, 10 becomes 3, and the caller learns the real
  // place from the return value. Negative rows were already refused with -1.
  row = std::min(row, static_cast<Sint32>(list->rows.size()));
  ListBrowserRow line;
  // At least one cell is made, so cells[0] exists even before the list has columns.
  line.cells.resize(std::max<size_t>(1, list->columns.size()));
  line.cells[0].text = text.ToUTF8();
  // The row goes in where asked even when a sort column is set; SetListBrowserSortColumn has to be
  // called again to bring it into order.
  list->rows.insert(list->rows.begin() + row, std::move(line));
  return row;
}

Boolean DeleteAllListBrowserItems(CallBackPtr cbp, Sint32 dialog, Sint32 item) {
  ListBrowser* list = ListOf(cbp, dialog, item);
  if (!list) return false;
  list->rows.clear();
  return true;
}

Boolean DeleteListBrowserItem(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 row) {
  ListBrowser* list = ListOf(cbp, dialog, item);
  if (!list || row < 0 || row >= static_cast<Sint32>(list->rows.size())) return false;
  list->rows.erase(list->rows.begin() + row);
  return true;
}

Boolean SetListBrowserItemData(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 row, Sint32 column, Sint32 data) {
  ListBrowserCell* cell = CellOf(cbp, dialog, item, row, column);
  if (!cell) return false;
  cell->data = data;
  return true;
}

// A cell that CellOf had to create on the way still gives true, with a new cell's data. False
// means that the list, row or column was not found.
Boolean GetListBrowserItemData(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 row, Sint32 column,
                               Sint32& data) {
  ListBrowserCell* cell = CellOf(cbp, dialog, item, row, column);
  if (!cell) return false;
  data = cell->data;
  return true;
}

Sint32 GetNumListBrowserItems(CallBackPtr cbp, Sint32 dialog, Sint32 item) {
  ListBrowser* list = ListOf(cbp, dialog, item);
  return list ? static_cast<Sint32>(list->rows.size()) : 0;
}

Boolean IsListBrowserItemSelected(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 row) {
  ListBrowser* list = ListOf(cbp, dialog, item);
  return list && row >= 0 && row < static_cast<Sint32>(list->rows.size()) && list->rows[row].selected;
}

Boolean SetListBrowserSelection(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 first, Sint32 last,
                                Boolean select) {
  ListBrowser* list = ListOf(cbp, dialog, item);
  Sint32 count = list ? static_cast<Sint32>(list->rows.size()) : 0;
  if (!list || first < 0 || last < first || last >= count) return false;
  // In single-line mode only the last row of the range ends up selected: rows 2 to 5 leave just 5.
  // Deselecting skips this and clears the range as given.
  if (select && list->singleLineSelection) {
    for (ListBrowserRow& r : list->rows) r.selected = false;
    first = last;
  }
  for (Sint32 r = first; r <= last; ++r) list->rows[r].selected = select;
  return true;
}

void EnableListBrowserSingleLineSelection(CallBackPtr cbp, Sint32 dialog, Sint32 item, Boolean enable) {
  if (ListBrowser* list = ListOf(cbp, dialog, item)) list->singleLineSelection = enable;
}

void EnableListBrowserSorting(CallBackPtr cbp, Sint32 dialog, Sint32 item, Boolean enable) {
  if (ListBrowser* list = ListOf(cbp, dialog, item)) list->sortingEnabled = enable;
}

// Records the column and direction for GetListBrowserColumnSortState and reorders the rows at
// once. Whole rows move, so cell data and selection travel with them, but row numbers a caller
// kept may no longer fit.
void SetListBrowserSortColumn(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 column, Boolean ascending) {
  ListBrowser* list = ListOf(cbp, dialog, item);
  if (!list || column < 0 || column >= std::max<Sint32>(1, static_cast<Sint32>(list->columns.size()))) return;
  list->sortColumn = column;
  list->ascending = ascending;
  auto text = [column](const ListBrowserRow& r) {
    // A row made before the column existed may have no cell there. It sorts as empty text and is
    // not widened, unlike in CellOf.
    return column < static_cast<Sint32>(r.cells.size()) ? r.cells[column].text : std::string();
  };
  std::stable_sort(list->rows.begin(), list->rows.end(), [&](const ListBrowserRow& a, const ListBrowserRow& b) {
    // Descending swaps the operands; negating the ascending test instead would put equal rows
    // before each other and break the strict order stable_sort needs. Equal rows keep their order
    // both ways. The comparison is by text, so "10" comes before "9".
    return ascending ? text(a) < text(b) : text(b) < text(a);
  });
}

Sint32 GetListBrowserColumnSortState(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 column) {
  ListBrowser* list = ListOf(cbp, dialog, item);
  if (!list || list->sortColumn != column) return 0;
  return list->ascending ? 1 : -1;
}

// Needs a column that was really made: the setting lives in the column, not in a cell, so unlike
// in CellOf a list without columns has no column 0 here.
Boolean SetListBrowserControlType(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 column, Sint32 type) {
  ListBrowser* list = ListOf(cbp, dialog, item);
  if (!list || column < 0 || column >= static_cast<Sint32>(list->columns.size())) return false;
  list->columns[column].controlType = type;
  return true;
}

Boolean SetListBrowserItemDisplayType(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 column, Sint32 type) {
  ListBrowser* list = ListOf(cbp, dialog, item);
  if (!list || column < 0 || column >= static_cast<Sint32>(list->columns.size())) return false;
  list->columns[column].displayType = type;
  return true;
}

Boolean SetListBrowserColumnOwnerDrawnType(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 row, Sint32 column,
                                           Sint32 type) {
  ListBrowserCell* cell = CellOf(cbp, dialog, item, row, column);
  if (!cell) return false;
  cell->ownerDrawnType = type;
  return true;
}

Boolean SetListBrowserItemFillForeColor(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 row, Sint32 column,
                                        Sint32 red, Sint32 green, Sint32 blue) {
  ListBrowserCell* cell = CellOf(cbp, dialog, item, row, column);
  if (!cell) return false;
  cell->red = red;
  cell->green = green;
  cell->blue = blue;
  return true;
}

// text is cleared when there is no such cell. An existing cell may be empty too, so only the
// result tells the two apart.
Boolean GetListBrowserItemText(CallBackPtr cbp, Sint32 dialog, Sint32 item, Sint32 row, Sint32 column,
                               TXString& text) {
  ListBrowserCell* cell = CellOf(cbp, dialog, item, row, column);
  text = cell ? TXString(cell->text) : TXString();
  return cell != nullptr;
}

}  // namespace cb
}  // namespace host
