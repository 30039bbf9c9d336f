/*
 * Shows geometry in a dialog's preview items by way of temporary symbol definitions in the
 * document. An update makes a fresh definition, lets the subclass's hook fill it, then passes its
 * name and a view record to the host; a clear does the same without the hook. The two-symbol class
 * runs both symbols through shared Update and Clear methods, chosen by `which`. Its second name is
 * built from the first, so fSymbolName1 must stay declared before fSymbolName2.
 */
#include "support/SymbolPreviewDialogs.h"

#include <cstdint>
#include <string>

#include "platform/Dates.h"
#include "sdk/ObjectTypes.h"
#include "sdk_plugin/PluginGlobals.h"

using sdk::SymbolPreviewView;

namespace {

constexpr int64_t kSecondsPerDay = 86400;

TXString TempSymbolName() {
  // The second modulo keeps a time before 1970 in range: -1 gives -1, then 86399, so the result is
  // 0 to 86399.
  int64_t seconds = ((platform::CurrentUnixTime() % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
  return TXString("DVK_TempSymdef" + std::to_string(seconds));
}

// Only a symbol definition can be one of ours; an object of another kind
// under the name is the user's.
void DeleteTempSymbol(const TXString& name) {
  if (!gSDK) return;
  MCObjectHandle found = gSDK->GetNamedObject(name);
  if (found && gSDK->GetObjectTypeN(found) == kSymbolDefType) GS_DeleteObject(gCBP, found, false);
}

MCObjectHandle NewTempSymbol(const TXString& name) {
  // The old definition has to go first, so that its name is free for the new one.
  DeleteTempSymbol(name);
  return gSDK ? gSDK->CreateSymbolDefinition(name) : nullptr;
}

// The arguments cross over: `second` goes to at12 and `first` to at14.
SymbolPreviewView UpdateView(short first, short second) {
  SymbolPreviewView view;
  view.at0 = -1;
  view.at8 = -1;
  view.at12 = second;
  view.at14 = first;
  view.at16 = 4;
  view.at20 = 0;
  view.at24 = 0;
  return view;
}

// Takes at16 and at20 as arguments too, because the two dialog classes clear with different
// values.
SymbolPreviewView ClearView(Sint16 at12, Sint16 at14, Uint8 at16, Sint32 at20) {
  SymbolPreviewView view;
  view.at0 = -1;
  view.at8 = -1;
  view.at12 = at12;
  view.at14 = at14;
  view.at16 = at16;
  view.at20 = at20;
  view.at24 = 0;
  return view;
}

void ShowPreview(Sint32 dialog, int item, const TXString& name, const SymbolPreviewView& view) {
  if (gSDK) gSDK->UpdateSymbolPreview(dialog, item, name, &view);
}

}  // namespace

// ---- One symbol ----

LayoutManagerPreviewUI::LayoutManagerPreviewUI(short layoutID, void* userData)
    : LayoutManagerUI(layoutID, userData), fSymbolName(TempSymbolName()) {}

LayoutManagerPreviewUI::~LayoutManagerPreviewUI() = default;

bool LayoutManagerPreviewUI::DoDialog(TXString name) {
  Sint32 result = RunDialogLayout(name);
  // Runs after the dialog has returned, whatever its result. The call is virtual, so a subclass's
  // override takes part in the cleanup.
  RemoveTempSymbols();
  return result == 1;
}

void LayoutManagerPreviewUI::FillSymbolDC(int, MCObjectHandle, void*) {}

void LayoutManagerPreviewUI::RemoveTempSymbols() { DeleteTempSymbol(fSymbolName); }

MCObjectHandle LayoutManagerPreviewUI::CreateTempSDCdef() { return NewTempSymbol(fSymbolName); }

void LayoutManagerPreviewUI::UpdateSymbolDC(int item, void* data, short first, short second) {
  MCObjectHandle definition = CreateTempSDCdef();
  if (!definition) return;
  // The hook must run before ShowPreview, so that the definition already has its geometry when the
  // host is asked to show it.
  FillSymbolDC(item, definition, data);
  ShowPreview(GetControlID(), item, fSymbolName, UpdateView(first, second));
}

void LayoutManagerPreviewUI::ClearSymbolDC(int item) {
  // Replacing the definition is what removes the old geometry; the host is then pointed at the
  // empty one.
  if (!CreateTempSDCdef()) return;
  ShowPreview(GetControlID(), item, fSymbolName, ClearView(2, 0, 1, 2));
}

// ---- Two symbols ----

LayoutManagerPreviewUI2::LayoutManagerPreviewUI2(short layoutID, void* userData)
    : LayoutManagerUI(layoutID, userData), fSymbolName1(TempSymbolName()), fSymbolName2(fSymbolName1 + "_2") {}

LayoutManagerPreviewUI2::~LayoutManagerPreviewUI2() = default;

bool LayoutManagerPreviewUI2::DoDialog(TXString name) {
  Sint32 result = RunDialogLayout(name);
  RemoveTempSymbols();
  return result == 1;
}

void LayoutManagerPreviewUI2::FillSymbolDC1(int, MCObjectHandle, void*) {}
void LayoutManagerPreviewUI2::FillSymbolDC2(int, MCObjectHandle, void*) {}

void LayoutManagerPreviewUI2::RemoveTempSymbols() {
  DeleteTempSymbol(fSymbolName1);
  DeleteTempSymbol(fSymbolName2);
}

MCObjectHandle LayoutManagerPreviewUI2::CreateTempSDCdef(short which) {
  // Update and Clear repeat this choice when they pass the name to ShowPreview. The two must
  // agree, or the item would show the other symbol.
  return NewTempSymbol(which == 1 ? fSymbolName1 : fSymbolName2);
}

void LayoutManagerPreviewUI2::Update(short which, int item, void* data, short first, short second) {
  MCObjectHandle definition = CreateTempSDCdef(which);
  if (!definition) return;
  if (which == 1) FillSymbolDC1(item, definition, data);
  else FillSymbolDC2(item, definition, data);
  ShowPreview(GetControlID(), item, which == 1 ? fSymbolName1 : fSymbolName2, UpdateView(first, second));
}

void LayoutManagerPreviewUI2::Clear(short which, int item) {
  if (!CreateTempSDCdef(which)) return;
  ShowPreview(GetControlID(), item, which == 1 ? fSymbolName1 : fSymbolName2, ClearView(7, 1, 4, 0));
}

void LayoutManagerPreviewUI2::UpdateSymbolDC1(int item, void* data, short first, short second) {
  Update(1, item, data, first, second);
}
void LayoutManagerPreviewUI2::UpdateSymbolDC2(int item, void* data, short first, short second) {
  Update(2, item, data, first, second);
}
void LayoutManagerPreviewUI2::ClearSymbolDC1(int item) { Clear(1, item); }
void LayoutManagerPreviewUI2::ClearSymbolDC2(int item) { Clear(2, item); }
