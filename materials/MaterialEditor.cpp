#include "materials/MaterialEditor.h"

#include "materials/ExportSettings.h"
#include "materials/TSColor.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/ResourceStrings.h"
#include "support/StringForms.h"

namespace {

constexpr short kEditorLayout = 11012;
constexpr int kItemColour = 3;
constexpr int kItemName = 4;
constexpr int kItemHasMaterial = 10;
constexpr int kErrorColourTaken = 24;
constexpr short kNameMin = 3;

// The name typed in item 4 as a material name; false (after the beep and the
// selection of the item) when its length is outside 3..63.
bool ReadName(LayoutManagerUI& dlg, Uint16* uniName) {
  TXString text;
  if (!dlg.GetDlgStringMax(kItemName, text, kNameMin, kMaterialNameUnits)) return false;
  TXStringToUniString(text, uniName, kMaterialNameUnits);
  return true;
}

}  // namespace

short EditShader(int* colour, Uint8 isNew, Uint8 objectForm) {
  // Any table that is not a TSColor ends here, which is why the forms can use the result of
  // Colours() without testing it for null.
  if (!colour || !Global || !dynamic_cast<TSColor*>(Global->table)) return -1;
  TEditShadDlg* dlg = objectForm ? static_cast<TEditShadDlg*>(new ShadDlgFromObject)
                                 : static_cast<TEditShadDlg*>(new ShadDlgFromList);
  dlg->fColour = colour;
  dlg->fNew = isNew;
  dlg->fTable = Global->table;
  const bool ok = dlg->DoDialog("DV_SLV_EditShader");
  dlg->Free();
  delete dlg;
  return ok ? 0 : -1;
}

TEditShadDlg::TEditShadDlg() : LayoutManagerUI(kEditorLayout, nullptr) {}

TSColor* TEditShadDlg::Colours() const { return dynamic_cast<TSColor*>(fTable); }

bool TEditShadDlg::NameTakenByOther(int colour, const Uint16* uniName) const {
  ColorRecordBDD holder{};
  if (!Colours()->FindNameInData(uniName, &holder)) return false;
  const RGBColor key = ColorKey(colour);
  // Compared by RGB, so the colour's own record does not count and an entry can be accepted with
  // its name unchanged.
  return holder.red != key.red || holder.green != key.green || holder.blue != key.blue;
}

int TEditShadDlg::Prep() {
  if (gSDK) gSDK->SetColorPopup(GetDialogID(), kItemColour, *fColour);
  fJapanese = IsRunningJapanese() ? 1 : 0;
  Uint16 uniName[kMaterialNameUnits + 1] = {};
  fTable->GetMName(*fColour, uniName);
  TXString name;
  UniStringToTXString(uniName, name);
  if (fNew) *fColour = -1;
  else PutDlgString(kItemName, name, 0);
  return LayoutManagerUI::Prep();
}

// ---- Object form ----

int ShadDlgFromObject::Prep() {
  ShowItem(kItemHasMaterial, 0);
  // Set before the shared Prep runs, because that one passes *fColour to the pop-up first and
  // resets it only afterwards.
  if (fNew) *fColour = -1;
  SelField(kItemName);
  return TEditShadDlg::Prep();
}

bool ShadDlgFromObject::AnyBadValues() {
  Sint32 chosen = -1;
  if (gSDK) gSDK->GetColorPopup(GetDialogID(), kItemColour, chosen);
  if (chosen < 0) return true;
  // An entry may keep its own colour: editing 12 with 12 chosen passes, while 15 is refused if 15
  // has a material. For a new entry *fColour is -1, so every colour with a material is refused.
  if (fTable->GetMIndex2(chosen) >= 0 && chosen != *fColour) {
    DoError(kErrorColourTaken);
    return true;
  }
  Uint16 uniName[kMaterialNameUnits + 1] = {};
  if (!ReadName(*this, uniName)) return true;
  TSColor* colours = Colours();
  if (fNew) {
    if (colours->AddMaterial(chosen, uniName) != 0) return BadValue(kItemName), true;
  } else {
    // A rename onto another material's name would give the table two
    // materials of one name, which the export refuses.
    if (NameTakenByOther(*fColour, uniName)) return BadValue(kItemName), true;
    colours->ReplaceMaterial(*fColour, chosen, uniName);
  }
  *fColour = chosen;
  return false;
}

void ShadDlgFromObject::Free() {}

// ---- List form ----

int ShadDlgFromList::Prep() {
  const bool has = fTable->GetMIndex2(*fColour) >= 0;
  PutDlgChkRadio(kItemHasMaterial, has ? 1 : 0);
  GrayItem(kItemName, has ? 0 : 1);
  if (has) SelField(kItemName);
  if (gSDK) gSDK->EnableItem(GetDialogID(), kItemColour, false);
  return TEditShadDlg::Prep();
}

void ShadDlgFromList::ItemHit(int& item) {
  if (item != kItemHasMaterial) return;
  const bool on = GetDlgChkRadio(kItemHasMaterial) != 0;
  GrayItem(kItemName, on ? 0 : 1);
  if (on) SelField(kItemName);
}

bool ShadDlgFromList::AnyBadValues() {
  // A cleared check box means deletion. The name is not read on this path, so a text of the wrong
  // length in the greyed item cannot block OK.
  if (!GetDlgChkRadio(kItemHasMaterial)) {
    fTable->DeleteMaterial(*fColour);
    return false;
  }
  Uint16 uniName[kMaterialNameUnits + 1] = {};
  if (!ReadName(*this, uniName)) return true;
  // Refused names are caught before the old material goes, so that a refusal
  // followed by Cancel leaves the colour its material.
  if (NameTakenByOther(*fColour, uniName)) return BadValue(kItemName), true;
  TSColor* colours = Colours();
  Uint16 oldName[kMaterialNameUnits + 1] = {};
  // Noted before the deletion, because afterwards the table no longer shows whether there was a
  // material to put back if the new name is refused.
  const bool had = fTable->GetMIndex2(*fColour) >= 0;
  fTable->GetMName(*fColour, oldName);
  fTable->DeleteMaterial(*fColour);
  if (colours->AddMaterial(*fColour, uniName) != 0) {
    if (had) colours->AddMaterial(*fColour, oldName);
    return BadValue(kItemName), true;
  }
  return false;
}
