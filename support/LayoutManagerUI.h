// The base of every dialog of the plug-in: a layout taken by number from the
// plug-in's resource file (or built in code), a set-up hook, one handler for
// all item events, a check on OK that can keep the dialog open, a current
// edit field with a hook for leaving it, five radio-button groups, and item
// operations that put values into items and read them back.
//
// Items are numbered within the dialog; 1 is OK and 2 Cancel. Put operations
// on an item that is missing or of another kind put nothing; their select
// step (the `select` flag: SelField after the put) still runs. Texts typed by
// the user are read in full from the host; Pascal forms are cut to fit their
// buffers and never written past them.
#pragma once

#include "sdk_plugin/Dialogs.h"
#include "sdk/HostTypes.h"
#include "sdk/TXString.h"

class LayoutManagerUI : public SdkFC::SdkUI::SdkDialog {
 public:
  // layoutID 1 or more: the layout of that number in the resource file; 0 or
  // less: BuildLayout makes it. userData is kept for the subclass and never
  // read here. Reads the document's units once.
  LayoutManagerUI(short layoutID, void* userData);
  ~LayoutManagerUI() override;

  // Runs the dialog modally under `name`; true when it ended with OK, false
  // for Cancel and when no layout could be made (nothing is shown then).
  virtual bool DoDialog(TXString name);
  // Fills the items; called once the layout is up. The result is not used.
  virtual int Prep();
  // Asked on OK before the dialog closes: true keeps it open (call BadValue
  // on the offending item first).
  virtual bool AnyBadValues();
  // Every item event, OK and Cancel included; changes to `item` go nowhere.
  virtual void ItemHit(int& item);
  // For an item on a tab pane: true with the tab control's item and the pane.
  virtual bool GetItemPane(int item, int& tabItem, short& pane);
  // True keeps the current field when `item` is hit.
  virtual bool IgnoreFieldChange(int item);
  // Makes the layout in code for a layout ID below 1; true when it did.
  virtual bool BuildLayout();
  // Releases what Prep built; the opener calls it after the run.
  virtual void Free();
  virtual void ShowContextHelp();
  // The user left the current field `item` for another item.
  virtual void LeaveField(int item);

  // ---- Texts ----
  // Static text or edit text.
  void PutDlgString(int item, TXString text, unsigned char select);
  // Selects an edit item's whole text; the item becomes the current field
  // whatever its kind.
  void SelField(int item);
  // Always true; text is empty for a missing item.
  bool GetDlgString(int item, TXString& text);
  // pstr (255 bytes) gets the text as UTF-8 Pascal string of at most 254
  // bytes, cut at a character boundary. Always true.
  bool GetDlgString(int item, unsigned char* pstr);
  // Length in UTF-16 units outside min..max: beeps, selects the item, leaves
  // text unchanged and answers false.
  bool GetDlgStringMax(int item, TXString& text, short min, short max);
  // The same on the Pascal form (its length byte); pstr: 255 bytes.
  bool GetDlgStringMax(int item, unsigned char* pstr, short min, short max);
  // Shows the item's tab pane (GetItemPane) and selects it; returns 1.
  int BadValue(int item);

  // ---- Visibility ----
  void ShowItem(int item, unsigned char show);
  // A set flag disables the item.
  void GrayItem(int item, unsigned char gray);

  // ---- Radio groups and check boxes ----
  // Switches first..last off and `selected` on; the slot (0 to 4), or -1
  // when last <= first or all five slots are taken.
  short AddRadioGroup(int first, int last, int selected);
  // The item number of the group's button that is on; -1 for none, a bad or
  // a free slot.
  int SelectedRadioButton(short slot);
  void PutDlgChkRadio(int item, unsigned char state);
  // 1 when the check box or radio button is on, else 0.
  unsigned char GetDlgChkRadio(int item);

  // ---- Numbers ----
  // asText: a static text shows the dimension text; else an edit-real item
  // gets the coordinate.
  void PutDlgCoord(int item, double value, unsigned char select, unsigned char asText);
  // False, value untouched, when the item is not an edit-real item or its
  // text is no number.
  bool GetDlgCoord(int item, double& value);
  void PutDlgAngle(int item, double value, unsigned char select);
  bool GetDlgAngle(int item, double& value);
  // Whole millimetres as document coordinates; reading rounds half away from
  // zero and clamps to the 32-bit range. False, mm untouched, also when the
  // document's units give no finite, non-zero coordinates per millimetre.
  void PutDlgLongMM(int item, int mm, unsigned char select, unsigned char asText);
  bool GetDlgLongMM(int item, int& mm);
  // asText: a static text shows the decimal value; else an edit integer.
  void PutDlgLong(int item, int value, unsigned char select, unsigned char asText);
  // The host's answer; false when the text is not a whole number.
  bool GetDlgLong(int item, int& value);
  void PutDlgWord(int item, short value, unsigned char select);
  // value gets the low 16 bits on success; untouched on failure.
  bool GetDlgWord(int item, short& value);
  // True only for a whole number in min..max (both included); else beeps,
  // and value keeps what was read.
  bool GetDlgLongMax(int item, int& value, int min, int max);
  // The text as an arithmetic expression with a trailing unit ("12 mm",
  // "2*(3+4)", "1,5+1"); an empty text is 0 and a syntax error is not
  // reported (the value is what the evaluator delivers). Always true.
  bool GetDlgDouble(int item, double& value);
  // Fixed-point text with `decimals` digits (below 0: none) and a decimal
  // comma. A value whose text would not fit 255 bytes (magnitudes near 1e250
  // and above, or not finite) puts nothing.
  void PutDlgDouble(int item, const double& value, short decimals, unsigned char select);

  // ---- Images and dates ----
  void PutDlgImageSpecifier(int item, TXString spec);
  // time in seconds since 1970 as a short date; 0 empties the item.
  void PutDlgDateN(short item, long time, unsigned char select);

  void* userData() const { return fUserData; }
  int currentField() const { return fCurrentField; }
  short layoutID() const { return fLayoutID; }

 protected:
  bool CreateDialogLayout() override;
  void OnInitializeContent() override;
  void OnBeforeDispatchEvent(Sint32 item, SdkFC::SdkUI::SdkDialogEventArgs& args) override;
  void OnDefaultButtonEvent() override;

 private:
  // Document coordinate units per millimetre.
  double CoordsPerMM() const;

  void* fUserData;
  struct RadioSlot {
    int first, last;
  } fRadio[5];
  UnitsType fUnits;
  short fLayoutID;
  int fCurrentField;
};
