// Dialogs that show geometry in symbol preview items. Each keeps temporary
// symbol definitions in the open document under names made at construction
// ("DVK_TempSymdef" and the seconds since midnight UTC; the second one of the
// two-symbol class adds "_2"). A subclass fills a definition through its fill
// hook; every update or clear replaces the definition of that name by a new
// one, and DoDialog deletes them all when the run ends, whatever its result.
// Definitions belong to the document; these classes only make and delete
// them, and their destructors delete none.
//
// An object found under a temporary name is deleted only when it is a symbol
// definition; another object of that name is left alone, and no definition
// can then be made under it: the preview shows nothing and no error is
// reported. The same holds when the host makes no definition.
#pragma once

#include "sdk/DialogTypes.h"
#include "sdk/HostTypes.h"
#include "sdk/TXString.h"
#include "support/LayoutManagerUI.h"

class LayoutManagerPreviewUI : public LayoutManagerUI {
 public:
  LayoutManagerPreviewUI(short layoutID, void* userData);
  ~LayoutManagerPreviewUI() override;

  // The base's run, then RemoveTempSymbols; true when it ended with OK.
  bool DoDialog(TXString name) override;
  // Puts the geometry to show into `definition`, a new empty definition the
  // document owns. `data` is the caller's, passed through. Does nothing here.
  virtual void FillSymbolDC(int item, MCObjectHandle definition, void* data);
  // Deletes the temporary definition when there is one.
  virtual void RemoveTempSymbols();

  // A new, empty definition under the symbol's name (an older one deleted
  // first); null when the host made none.
  MCObjectHandle CreateTempSDCdef();
  // A new definition filled by FillSymbolDC, shown in the image item; the two
  // shorts go to the host's view record as they are. Without a definition
  // nothing is shown and the hook is not called.
  void UpdateSymbolDC(int item, void* data, short first, short second);
  // A new, empty definition shown in the item; the hook is not called.
  void ClearSymbolDC(int item);

  const TXString& symbolName() const { return fSymbolName; }

 private:
  TXString fSymbolName;
};

class LayoutManagerPreviewUI2 : public LayoutManagerUI {
 public:
  LayoutManagerPreviewUI2(short layoutID, void* userData);
  ~LayoutManagerPreviewUI2() override;

  // The base's run, then RemoveTempSymbols; true when it ended with OK.
  bool DoDialog(TXString name) override;
  // The fill hooks of the first and the second symbol, as FillSymbolDC above.
  virtual void FillSymbolDC1(int item, MCObjectHandle definition, void* data);
  virtual void FillSymbolDC2(int item, MCObjectHandle definition, void* data);
  // Deletes both temporary definitions, those that exist.
  virtual void RemoveTempSymbols();

  // `which` 1: the first symbol, any other value the second; null when the
  // host made none.
  MCObjectHandle CreateTempSDCdef(short which);
  void UpdateSymbolDC1(int item, void* data, short first, short second);
  void UpdateSymbolDC2(int item, void* data, short first, short second);
  void ClearSymbolDC1(int item);
  void ClearSymbolDC2(int item);

  const TXString& symbolName1() const { return fSymbolName1; }
  const TXString& symbolName2() const { return fSymbolName2; }

 private:
  void Update(short which, int item, void* data, short first, short second);
  void Clear(short which, int item);

  TXString fSymbolName1;
  TXString fSymbolName2;
};
