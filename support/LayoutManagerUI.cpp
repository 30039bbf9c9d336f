#include "support/LayoutManagerUI.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "sdk_plugin/PluginGlobals.h"
#include "support/CocoaServices.h"
#include "support/ExpressionEval.h"
#include "support/StringForms.h"
#include "support/SystemServices.h"

using SdkFC::SdkUI::SdkDialog;
using SdkFC::SdkUI::SdkDialogEventArgs;

namespace {

// Room of the Pascal buffers here: a length byte and 254 bytes of text.
constexpr size_t kPascalRoom = 255;

// Copies UTF-8 text into a Pascal buffer of kPascalRoom bytes without
// splitting a character.
void CopyToPascal(const std::string& utf8, unsigned char* pstr) {
  // The limit of 254 keeps the length within the length byte and the text within the buffer. With
  // 253 ASCII bytes followed by a two-byte character, the prefix is 253 bytes, not 254.
  const size_t n = UTF8PrefixLength(utf8, kPascalRoom - 1);
  pstr[0] = static_cast<unsigned char>(n);
  std::memcpy(pstr + 1, utf8.data(), n);
}

}  // namespace

// The units are read here and not again, so millimetre conversions keep using the units the
// document had when the object was made. A current field of -1 means none yet.
LayoutManagerUI::LayoutManagerUI(short layoutID, void* userData)
    : fUserData(userData), fUnits(), fLayoutID(layoutID), fCurrentField(-1) {
  // A negative first marks a slot as free; AddRadioGroup and SelectedRadioButton both test for it.
  for (RadioSlot& slot : fRadio) slot = {-1, -1};
  GS_GetUnits(gCBP, fUnits);
}

LayoutManagerUI::~LayoutManagerUI() = default;

bool LayoutManagerUI::DoDialog(TXString name) { return RunDialogLayout(name) == 1; }
int LayoutManagerUI::Prep() { return 1; }
bool LayoutManagerUI::AnyBadValues() { return false; }
void LayoutManagerUI::ItemHit(int&) {}
bool LayoutManagerUI::GetItemPane(int, int&, short&) { return false; }
bool LayoutManagerUI::IgnoreFieldChange(int) { return false; }
bool LayoutManagerUI::BuildLayout() { return false; }
void LayoutManagerUI::Free() {}
void LayoutManagerUI::ShowContextHelp() {}
void LayoutManagerUI::LeaveField(int) {}

// BuildLayout is asked only for an ID below 1, and its default answer of false means that no
// layout was made.
bool LayoutManagerUI::CreateDialogLayout() {
  return fLayoutID >= 1 ? CreateDialogLayoutFromRsrc(fLayoutID) : BuildLayout();
}

void LayoutManagerUI::OnInitializeContent() {
  SdkDialog::OnInitializeContent();
  Prep();
}

void LayoutManagerUI::OnBeforeDispatchEvent(Sint32 item, SdkDialogEventArgs&) {
  if (fCurrentField > 0 && item >= 2 && item != fCurrentField && !IgnoreFieldChange(item)) {
    LeaveField(fCurrentField);
    fCurrentField = item;
  }
  int copy = item;
  ItemHit(copy);
}

void LayoutManagerUI::OnDefaultButtonEvent() {
  if (AnyBadValues()) return;
  SdkDialog::OnDefaultButtonEvent();
}

// With a scale of 1 and 25.4 units per inch the factor is 1, so 10 mm is coordinate 10; with 1
// unit per inch, 254 mm is coordinate 10.
double LayoutManagerUI::CoordsPerMM() const {
  // The two reals are the units' scale and the coordinates per inch.
  return fUnits.scaleFactor / 25.4 * fUnits.unitsPerInch;
}

// ---- Texts ----

void LayoutManagerUI::PutDlgString(int item, TXString text, unsigned char select) {
  if (auto* st = GetStaticTextCtrlByID(item)) st->SetControlText(text);
  else if (auto* ed = GetEditTextCtrlByID(item)) ed->SetEditControlText(text);
  if (select) SelField(item);
}

// Makes the item current without calling LeaveField for the previous one; that call comes from the
// event handler.
void LayoutManagerUI::SelField(int item) {
  if (auto* ed = GetEditTextCtrlByID(item)) ed->SelectContent();
  else if (auto* er = GetEditRealCtrlByID(item)) er->SelectContent();
  fCurrentField = item;
}

bool LayoutManagerUI::GetDlgString(int item, TXString& text) {
  // Cleared first, so no old text stays behind when the host gives none.
  text.Clear();
  if (gSDK) gSDK->GetItemText(GetControlID(), item, text);
  return true;
}

bool LayoutManagerUI::GetDlgString(int item, unsigned char* pstr) {
  if (!pstr) return true;
  TXString text;
  GS_GetItemText(gCBP, GetControlID(), item, text);
  CopyToPascal(text.ToUTF8(), pstr);
  return true;
}

bool LayoutManagerUI::GetDlgStringMax(int item, TXString& text, short min, short max) {
  // Read into a local first, so the caller's text changes only after the length has passed.
  TXString read;
  GetDlgString(item, read);
  long length = static_cast<long>(read.GetLength());
  if (length < min || length > max) {
    DvkSysBeep();
    SelField(item);
    return false;
  }
  text = read;
  return true;
}

bool LayoutManagerUI::GetDlgStringMax(int item, unsigned char* pstr, short min, short max) {
  unsigned char read[kPascalRoom];
  GetDlgString(item, read);
  // The length counts UTF-8 bytes after the cut to 254, so an accented letter such as é counts 2
  // here but 1 in the TXString form. A max of 254 or more therefore accepts a longer text in its
  // cut form.
  if (read[0] < min || read[0] > max) {
    DvkSysBeep();
    SelField(item);
    return false;
  }
  // Copies the length byte and the text, at most 255 bytes; a null pstr just makes this a length
  // check.
  if (pstr) std::memcpy(pstr, read, read[0] + 1u);
  return true;
}

int LayoutManagerUI::BadValue(int item) {
  int tab = 0;
  short pane = 0;
  // The pane is brought to the front before the item is selected, so the selection falls on an
  // item the user can see.
  if (GetItemPane(item, tab, pane))
    if (auto* tabs = GetTabCtrlByID(tab)) tabs->SetActivePaneControlID(pane);
  SelField(item);
  return 1;
}

// ---- Visibility ----

void LayoutManagerUI::ShowItem(int item, unsigned char show) { ShowControl(item, show != 0); }
// The host call takes an enable flag, hence the inversion.
void LayoutManagerUI::GrayItem(int item, unsigned char gray) { GS_EnableItem(gCBP, GetControlID(), item, gray == 0); }

// ---- Radio groups and check boxes ----

short LayoutManagerUI::AddRadioGroup(int first, int last, int selected) {
  // A group needs at least two buttons with consecutive item numbers.
  if (last <= first) return -1;
  for (short slot = 0; slot < 5; ++slot) {
    if (fRadio[slot].first >= 0) continue;
    fRadio[slot] = {first, last};
    for (int item = first; item <= last; ++item) GS_SetBooleanItem(gCBP, GetControlID(), item, false);
    // Comes after the loop, which would otherwise switch this button off again.
    GS_SetBooleanItem(gCBP, GetControlID(), selected, true);
    return slot;
  }
  return -1;
}

int LayoutManagerUI::SelectedRadioButton(short slot) {
  if (slot < 0 || slot > 4) return -1;
  const RadioSlot& group = fRadio[slot];
  if (group.first < 0 || group.first > group.last) return -1;
  // Gives the item number, not an index within the group: for buttons 10 to 13 with 12 on, the
  // result is 12. The lowest button that is on wins.
  for (int item = group.first; item <= group.last; ++item) {
    Boolean on = false;
    if (GS_GetBooleanItem(gCBP, GetControlID(), item, on) && on) return item;
  }
  return -1;
}

void LayoutManagerUI::PutDlgChkRadio(int item, unsigned char state) {
  if (gSDK) gSDK->SetBooleanItem(GetControlID(), item, state != 0);
}

unsigned char LayoutManagerUI::GetDlgChkRadio(int item) {
  bool on = false;
  if (gSDK) gSDK->GetBooleanItem(GetControlID(), item, on);
  return on ? 1 : 0;
}

// ---- Numbers ----

void LayoutManagerUI::PutDlgCoord(int item, double value, unsigned char select, unsigned char asText) {
  if (asText) {
    if (auto* st = GetStaticTextCtrlByID(item)) {
      TXString text;
      GS_CoordToDimString(gCBP, value, text);
      st->SetControlText(text);
    }
  } else if (auto* er = GetEditRealCtrlByID(item)) {
    er->SetEditReal(value, sdk::kEditRealCoordinate);
  }
  if (select) SelField(item);
}

bool LayoutManagerUI::GetDlgCoord(int item, double& value) {
  auto* er = GetEditRealCtrlByID(item);
  return er && er->GetEditReal(value, sdk::kEditRealCoordinate);
}

void LayoutManagerUI::PutDlgAngle(int item, double value, unsigned char select) {
  GS_SetEditReal(gCBP, GetControlID(), item, sdk::kEditRealAngle, value);
  if (select) SelField(item);
}

bool LayoutManagerUI::GetDlgAngle(int item, double& value) {
  return GS_GetEditReal(gCBP, GetControlID(), item, sdk::kEditRealAngle, value);
}

// The conversion happens before PutDlgCoord, so a static text shows the dimension text of the
// coordinate rather than the bare count of millimetres.
void LayoutManagerUI::PutDlgLongMM(int item, int mm, unsigned char select, unsigned char asText) {
  PutDlgCoord(item, mm * CoordsPerMM(), select, asText);
}

bool LayoutManagerUI::GetDlgLongMM(int item, int& mm) {
  double value = 0;
  if (!GetDlgCoord(item, value)) return false;
  // Without a finite, non-zero factor no text means a length in millimetres.
  const double k = CoordsPerMM();
  if (k == 0 || !std::isfinite(k)) return false;
  double x = value / k;
  // NaN fails every comparison below and would end up as 0; an infinite value is clamped instead.
  if (std::isnan(x)) return false;
  // The limits are tested before the cast, since converting a double outside the range of int is
  // undefined. Adding half and truncating turns 2.5 into 3, -2.5 into -3 and 2.4 into 2. The tiny
  // excess over one half lets a value that the division left just below a half still round away
  // from zero.
  if (x > 2147483647.0) mm = 2147483647;
  else if (x < -2147483648.0) mm = -2147483647 - 1;
  else if (x > 0) mm = static_cast<int>(std::trunc(x + 0.5000000001));
  else if (x < 0) mm = static_cast<int>(std::trunc(x - 0.5000000001));
  else mm = 0;
  return true;
}

void LayoutManagerUI::PutDlgLong(int item, int value, unsigned char select, unsigned char asText) {
  if (asText) {
    if (auto* st = GetStaticTextCtrlByID(item)) st->SetControlText(TXString(std::to_string(value)));
  } else {
    GS_SetEditInteger(gCBP, GetControlID(), item, value);
  }
  if (select) SelField(item);
}

bool LayoutManagerUI::GetDlgLong(int item, int& value) {
  Sint32 read = value;
  bool ok = GS_GetEditInteger(gCBP, GetControlID(), item, read);
  if (ok) value = read;
  return ok;
}

void LayoutManagerUI::PutDlgWord(int item, short value, unsigned char select) {
  GS_SetEditInteger(gCBP, GetControlID(), item, value);
  if (select) SelField(item);
}

bool LayoutManagerUI::GetDlgWord(int item, short& value) {
  Sint32 read = 0;
  if (!GS_GetEditInteger(gCBP, GetControlID(), item, read)) return false;
  // Larger numbers wrap instead of failing: 65535 becomes -1 and 70000 becomes 4464.
  value = static_cast<short>(static_cast<unsigned short>(static_cast<Uint32>(read) & 0xFFFF));
  return true;
}

bool LayoutManagerUI::GetDlgLongMax(int item, int& value, int min, int max) {
  Sint32 read = value;
  bool ok = GS_GetEditInteger(gCBP, GetControlID(), item, read);
  // Stored before the range test, so a caller sees the rejected number too. Unlike
  // GetDlgStringMax, this does not select the item.
  if (ok) value = read;
  if (!ok || value < min || value > max) {
    DvkSysBeep();
    return false;
  }
  return true;
}

bool LayoutManagerUI::GetDlgDouble(int item, double& value) {
  unsigned char text[kPascalRoom];
  GetDlgString(item, text);
  if (text[0] == 0) {
    value = 0;
    return true;
  }
  // Works on the buffer itself, so the length byte is read again for Eval afterwards. The error
  // code stays here.
  EraseLitterals(text);
  short err = 0;
  value = Eval(text + 1, text[0], &err);
  return true;
}

void LayoutManagerUI::PutDlgDouble(int item, const double& value, short decimals, unsigned char select) {
  char text[256];
  // snprintf returns the length the full text needs, so 256 or more means it was cut; a value that
  // is not finite takes the same way out through -1. For 1234.5 and 2 decimals the item gets
  // "1234,50".
  int n = std::isfinite(value) ? std::snprintf(text, sizeof text, "%.*f", decimals < 0 ? 0 : decimals, value) : -1;
  if (n >= 0 && n < 256) {
    for (char* c = text; *c; ++c)
      if (*c == '.') *c = ',';
    // Put without selecting, since the select step below has to run even when nothing was put.
    PutDlgString(item, TXString(text), 0);
  }
  if (select) SelField(item);
}

// ---- Images and dates ----

void LayoutManagerUI::PutDlgImageSpecifier(int item, TXString spec) {
  if (gSDK) gSDK->SetImageItem(GetControlID(), item, spec);
}

void LayoutManagerUI::PutDlgDateN(short item, long time, unsigned char select) {
  TXString text;
  if (time != 0) {
    // Zeroed so that the length byte is 0, and the item ends up empty, if no date is written.
    unsigned char date[256] = {0};
    DateToStringN(time, 0, date);
    text = TXString(std::string(reinterpret_cast<const char*>(date + 1), date[0]));
  }
  PutDlgString(item, text, select);
}
