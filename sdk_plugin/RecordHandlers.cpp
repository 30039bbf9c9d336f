/*
 * Holds single field values in one of four styles and carries them between callers and the host's
 * formats and records. A TRecordItem converts on the way in and out, its style choosing which
 * member is in use. The handlers pass items on as TVariableBlock values, built by ToVariable and
 * taken back by FromVariable, which checks types and converts nothing. An item therefore needs the
 * field's style before a handler fills it. Each handler method tests its handle first and gives an
 * empty result when it is null.
 */
#include "sdk_plugin/RecordHandlers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "sdk_plugin/PluginGlobals.h"

namespace {

// Strips spaces and tabs at both ends and nothing else. A text of blanks alone becomes empty,
// which both number parsers refuse.
std::string Trimmed(const TXString& text) {
  std::string s = text.ToUTF8();
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool ParseInteger(const TXString& text, Sint32& out) {
  std::string s = Trimmed(text);
  // std::from_chars accepts a leading minus but no plus, so a plus is dropped first: "+5" is read
  // as 5.
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  Sint32 v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used up, so "12a" fails, and so does "2147483648", which is out of
  // range. Writing out only after this test keeps the caller's old value on failure.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return false;
  out = v;
  return true;
}

bool ParseReal(const TXString& text, double& out) {
  std::string s = Trimmed(text);
  if (s.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // strtod stops at the first character it cannot use; an end short of the text's end, as with
  // "3.5m", means it is not purely a number.
  if (end != s.c_str() + s.size()) return false;
  out = v;
  return true;
}

bool ParseBoolean(const TXString& text, bool& out) {
  // Wrapped in a TXString again so that its equality, not that of std::string, decides which
  // spellings match.
  TXString t(Trimmed(text));
  if (t == "true" || t == "1") out = true;
  else if (t == "false" || t == "0") out = false;
  else return false;
  return true;
}

bool RealToInteger(double v, Sint32& out) {
  // The range is tested before rounding: 2147483647.4 still rounds to 2147483647, while
  // 2147483647.5 would round past the largest Sint32. Comparisons with NaN are false, hence the
  // negated form.
  if (!(v >= -2147483648.5 && v < 2147483647.5)) return false;  // NaN too
  out = Sint32(std::lround(v));
  return true;
}

TXString RealText(double v) {
  char buffer[40];
  // Without a precision argument to_chars writes the shortest text that reads back as the same
  // double, 0.1 as "0.1". That takes at most 24 characters, so the buffer has room to spare.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? TXString(std::string(buffer, end)) : TXString();
}

}  // namespace

TRecordItem::TRecordItem(Sint16 style, Uint8, Uint8) : fStyle(style) {}

// The value is converted when it is stored, and only the member of the item's style is written.
// What the conversion drops cannot be read back later.
bool TRecordItem::SetFieldValue(Sint32 value) {
  switch (fStyle) {
    case kFieldStyleInteger: fInteger = value; return true;
    case kFieldStyleBoolean: fBoolean = value != 0; return true;
    case kFieldStyleReal: fReal = value; return true;
    case kFieldStyleText: fText = TXString(std::to_string(value)); return true;
    default: return false;
  }
}

bool TRecordItem::SetFieldValue(double value) {
  switch (fStyle) {
    // An integer item given 2.5 stores 3, and GetFieldValue(double&) then returns 3.
    case kFieldStyleInteger: return RealToInteger(value, fInteger);
    case kFieldStyleBoolean: fBoolean = value != 0; return true;
    case kFieldStyleReal: fReal = value; return true;
    case kFieldStyleText: fText = RealText(value); return true;
    default: return false;
  }
}

bool TRecordItem::SetFieldValue(Boolean value) {
  switch (fStyle) {
    case kFieldStyleInteger: fInteger = value ? 1 : 0; return true;
    case kFieldStyleBoolean: fBoolean = value; return true;
    case kFieldStyleReal: fReal = value ? 1 : 0; return true;
    case kFieldStyleText: fText = TXString(value ? "True" : "False"); return true;
    default: return false;
  }
}

// The parsers get the member itself as their output and write it only on success, so a refused
// text leaves the stored value as it was.
bool TRecordItem::SetFieldValueAsString(const TXString& value) {
  switch (fStyle) {
    case kFieldStyleInteger: return ParseInteger(value, fInteger);
    case kFieldStyleBoolean: return ParseBoolean(value, fBoolean);
    case kFieldStyleReal: return ParseReal(value, fReal);
    case kFieldStyleText: fText = value; return true;
    default: return false;
  }
}

bool TRecordItem::GetFieldValue(Sint32& value) const {
  switch (fStyle) {
    case kFieldStyleInteger: value = fInteger; return true;
    case kFieldStyleBoolean: value = fBoolean ? 1 : 0; return true;
    case kFieldStyleReal: return RealToInteger(fReal, value);
    // Text is parsed anew at each read and by the rules of the requested type: "7.5" can be read
    // as a double but not as a Sint32.
    case kFieldStyleText: return ParseInteger(fText, value);
    default: return false;
  }
}

bool TRecordItem::GetFieldValue(double& value) const {
  switch (fStyle) {
    case kFieldStyleInteger: value = fInteger; return true;
    case kFieldStyleBoolean: value = fBoolean ? 1 : 0; return true;
    case kFieldStyleReal: value = fReal; return true;
    case kFieldStyleText: return ParseReal(fText, value);
    default: return false;
  }
}

bool TRecordItem::GetFieldValue(Boolean& value) const {
  switch (fStyle) {
    case kFieldStyleInteger: value = fInteger != 0; return true;
    case kFieldStyleBoolean: value = fBoolean; return true;
    // Tests the unrounded real, so 0.4 reads as true here although the Sint32 getter returns 0 for
    // it.
    case kFieldStyleReal: value = fReal != 0; return true;
    case kFieldStyleText: return ParseBoolean(fText, value);
    default: return false;
  }
}

bool TRecordItem::GetFieldValueAsString(TXString& value) const {
  switch (fStyle) {
    case kFieldStyleInteger: value = TXString(std::to_string(fInteger)); return true;
    case kFieldStyleBoolean: value = TXString(fBoolean ? "True" : "False"); return true;
    case kFieldStyleReal: value = RealText(fReal); return true;
    case kFieldStyleText: value = fText; return true;
    default: return false;
  }
}

// The variable's type follows from the type of the member passed, so each style must hand over its
// own member for FromVariable to accept the value again.
TVariableBlock TRecordItem::ToVariable() const {
  switch (fStyle) {
    case kFieldStyleInteger: return TVariableBlock(fInteger);
    case kFieldStyleBoolean: return TVariableBlock(fBoolean);
    case kFieldStyleReal: return TVariableBlock(fReal);
    case kFieldStyleText: return TVariableBlock(fText);
    default: return TVariableBlock();
  }
}

// The type is compared before the value is fetched, and nothing is converted: an item of real
// style refuses even a long.
bool TRecordItem::FromVariable(const TVariableBlock& value) {
  switch (fStyle) {
    case kFieldStyleInteger:
      if (value.GetType() != TVariableBlock::kLong) return false;
      fInteger = value.GetLong();
      return true;
    case kFieldStyleBoolean:
      if (value.GetType() != TVariableBlock::kBoolean) return false;
      fBoolean = value.GetBoolean();
      return true;
    case kFieldStyleReal:
      if (value.GetType() != TVariableBlock::kReal) return false;
      fReal = value.GetReal();
      return true;
    case kFieldStyleText:
      if (value.GetType() != TVariableBlock::kString) return false;
      fText = value.GetTXString();
      return true;
    default: return false;
  }
}

TXString TFormatBase::GetNameOfFormat() const {
  TXString name;
  // The name comes through gSDK, unlike the other queries, which use gCBP; hence the additional
  // test.
  if (fFormat && gSDK) gSDK->GetObjectName(fFormat, name);
  return name;
}

// Fields are numbered from 1, so a loop up to this count does nothing when there is no format.
Sint16 TFormatBase::GetNumOfFields() const { return fFormat ? GS_GetFieldCount(gCBP, fFormat) : 0; }

Boolean TFormatBase::GetNameOfField(Sint16 index, TXString& name) const {
  // Emptied before the handle is tested, so that no earlier name survives a failed call.
  name.Clear();
  return fFormat && GS_GetFieldName(gCBP, fFormat, index, name);
}

Sint16 TFormatBase::GetFieldIndex(const TXString& name) const {
  return fFormat ? GS_GetFieldIndex(gCBP, fFormat, name) : 0;
}

Sint16 TFormatBase::GetFieldStyle(Sint16 index) const { return fFormat ? GS_GetFieldStyle(gCBP, fFormat, index) : 0; }

Boolean TFormatBase::GetFieldNumStyle(Sint16 index, Uint8& numStyle, Uint8& accuracy) const {
  return fFormat && GS_GetFieldNumStyle(gCBP, fFormat, index, numStyle, accuracy);
}

Boolean TFormatBase::SetFieldNumStyle(Sint16 index, Uint8 numStyle, Uint8 accuracy) {
  return fFormat && GS_SetFieldNumStyle(gCBP, fFormat, index, numStyle, accuracy);
}

Boolean TFormatBase::IsParametric() const { return fFormat && GS_IsParametricFormat(gCBP, fFormat); }

void TFormatBase::HideFromUserInterface(Boolean hide) {
  if (fFormat) GS_SetFormatHidden(gCBP, fFormat, hide);
}

Boolean TFormatBase::IsHiddenFromUserInterface() const { return fFormat && GS_IsFormatHidden(gCBP, fFormat); }

TFormatHandler::TFormatHandler(MCObjectHandle format) : TFormatBase(format) {}

TFormatHandler::TFormatHandler(const TXString& name) : TFormatBase(nullptr) {
  if (name.IsEmpty()) return;
  // Searching comes first, so a second handler with the same name shares the existing format. If
  // creation yields null too, the handler behaves as one without a format.
  fFormat = GS_FindRecordFormat(gCBP, name);
  if (!fFormat) fFormat = GS_CreateRecordFormat(gCBP, name);
}

Sint16 TFormatHandler::AddField(const TXString& name, const TRecordItem& defaultValue, Uint8 flag) {
  if (!fFormat) return -1;
  // Style and default come from the same item and so agree with each other.
  return GS_AddField(gCBP, fFormat, name, defaultValue.GetFieldStyle(), defaultValue.ToVariable(), flag);
}

Boolean TFormatHandler::DeleteField(Sint16 index) { return fFormat && GS_DeleteField(gCBP, fFormat, index); }

Boolean TFormatHandler::GetFieldDefault(Sint16 index, TRecordItem& item) const {
  TVariableBlock value;
  // The item is touched last, and only when the host has supplied a value; create it with
  // GetFieldStyle(index) so that the types match.
  return fFormat && GS_GetFieldDefault(gCBP, fFormat, index, value) && item.FromVariable(value);
}

Boolean TFormatHandler::SetFieldDefault(Sint16 index, const TRecordItem& item) {
  return fFormat && GS_SetFieldDefault(gCBP, fFormat, index, item.ToVariable());
}

Boolean TFormatHandler::AttachRecordToObject(MCObjectHandle object) {
  // The new record's handle is reduced to a yes or no; a caller who wants to edit the record must
  // get its handle elsewhere.
  return fFormat && GS_AttachRecord(gCBP, fFormat, object) != nullptr;
}

// The base is initialized before fRecord, so the definition is looked up from the parameter and
// not from the member.
TRecordHandler::TRecordHandler(MCObjectHandle record)
    : TFormatBase(record ? GS_GetDefinition(gCBP, record) : nullptr), fRecord(record) {}

Boolean TRecordHandler::GetFieldObject(Sint16 index, TRecordItem& item, Sint16) const {
  TVariableBlock value;
  // Tests fRecord and not fFormat, because the values belong to the record; the inherited methods
  // work on its format.
  return fRecord && GS_GetRecordField(gCBP, fRecord, index, value) && item.FromVariable(value);
}

Boolean TRecordHandler::SetFieldObject(Sint16 index, const TRecordItem& item, Boolean) {
  // The item goes out in its own style without conversion, so its style should be taken from the
  // field beforehand.
  return fRecord && GS_SetRecordField(gCBP, fRecord, index, item.ToVariable());
}
