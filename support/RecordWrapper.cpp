/*
 * Gives typed access, by field name or index, to a host record format and to the record of that
 * format on an object, converting between Pascal strings and TXString on the way. A handler holds
 * a format and, once one is found, a record: defaults need the format alone, current values need
 * both. Typed reads go through Fetch, whose outcome TakeValue or TakeText turns into a value;
 * typed writes go through Store, which fills an item in the field's style and hands it to the
 * host. RecordFormatExist stands apart and searches the drawing's list of formats.
 */
#include "support/RecordWrapper.h"

#include <cstring>
#include <string>

#include "platform/TextEncoding.h"
#include "sdk/ObjectTypes.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/StringForms.h"

namespace {

// These limits leave out the length byte, so a caller's buffer needs 63 bytes for a field name and
// 255 for a value.
constexpr int kFieldNameBytes = 62;
constexpr int kValueBytes = 254;

// out is set only when the answer is true; for an encoding not listed here, both string
// conversions below end with an empty string.
bool PlatformEncoding(ETXEncoding encoding, CFStringEncoding& out) {
  switch (encoding) {
    case eMacRoman: out = kCFStringEncodingMacRoman; return true;
    case eSystemEncoding: out = platform::GetSystemEncoding(); return true;
    case eWindowsLatin1: out = kCFStringEncodingWindowsLatin1; return true;
    case eUTF8: out = kCFStringEncodingUTF8; return true;
    case eShiftJIS: out = kCFStringEncodingShiftJIS; return true;
    default: return false;
  }
}

Sint16 ObjectType(MCObjectHandle h) { return gSDK ? gSDK->GetObjectTypeN(h) : 0; }

TXString NameText(const unsigned char* name) { return PascalToTXString(name, eUTF8); }

void Clear(unsigned char* pascal) {
  if (pascal) pascal[0] = 0;
}

}  // namespace

TXString PascalToTXString(const unsigned char* text, ETXEncoding encoding) {
  CFStringEncoding platformEncoding;
  std::u16string units;
  // Null, an empty string, an unlisted encoding and, below, bytes that do not decode give the same
  // empty result, so a caller cannot tell them apart.
  if (!text || !text[0] || !PlatformEncoding(encoding, platformEncoding)) return TXString();
  if (!platform::DecodeText(platformEncoding, reinterpret_cast<const char*>(text + 1), text[0], units))
    return TXString();
  return TXString(units);
}

// out needs maxBytes + 1 bytes, because the length byte comes on top. It is emptied first, so that
// the early returns after that leave a valid empty string.
void TXStringToPascal(const TXString& text, ETXEncoding encoding, unsigned char* out, int maxBytes) {
  if (!out) return;
  out[0] = 0;
  CFStringEncoding platformEncoding;
  if (maxBytes <= 0 || !PlatformEncoding(encoding, platformEncoding)) return;
  // The length byte cannot count further than this.
  if (maxBytes > 255) maxBytes = 255;
  const std::u16string& units = text.Units();
  std::string whole;
  if (!platform::EncodeText(platformEncoding, units.data(), units.size(), whole)) return;
  if (whole.size() > size_t(maxBytes)) {
    // Character by character, so that no character is cut in two.
    whole.clear();
    for (size_t i = 0; i < units.size();) {
      // A high surrogate is encoded together with the unit after it, since half a pair is no
      // character by itself.
      size_t n = (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size()) ? 2 : 1;
      std::string one;
      // Ends at the first character that does not fit, even if a shorter one follows: with
      // maxBytes 4, abc and then a two-byte character gives abc, because 3 + 2 is above 4.
      if (!platform::EncodeText(platformEncoding, units.data() + i, n, one) ||
          whole.size() + one.size() > size_t(maxBytes))
        break;
      whole += one;
      i += n;
    }
  }
  out[0] = static_cast<unsigned char>(whole.size());
  std::memcpy(out + 1, whole.data(), whole.size());
}

// Rounds halves away from zero, with a tiny surplus that also lifts values just short of a half:
// 2.5 and 2.49999999995 both give 3, and -2.5 gives -3. The conversion to Sint32 drops the
// fraction and is undefined for values out of range, so those are clamped first. A NaN fails the
// comparisons and gives 0.
Sint32 RoundToMM(double value) {
  if (value > 2147483647.0) return 2147483647;
  if (value < -2147483648.0) return -2147483647 - 1;
  if (value > 0) return Sint32(value + 0.5000000001 > 2147483647.0 ? 2147483647.0 : value + 0.5000000001);
  if (value < 0) return Sint32(value - 0.5000000001 < -2147483648.0 ? -2147483648.0 : value - 0.5000000001);
  return 0;
}

DVKRecordHandler::DVKRecordHandler() = default;

// h may be a format, a record, or an object that carries records; formatName matters in the last
// case alone. When the object has no record of that format, the format stays bound and fRecord
// stays null, so defaults can be read but current values cannot.
DVKRecordHandler::DVKRecordHandler(MCObjectHandle h, const TXString& formatName) {
  Sint16 type = ObjectType(h);
  if (type == kRecordFormatType) {
    fFormat = std::make_unique<TFormatHandler>(h);
  } else if (type == kRecordType) {
    fRecord = std::make_unique<TRecordHandler>(h);
    fFormat = std::make_unique<TFormatHandler>(GS_GetDefinition(gCBP, h));
  } else {
    fFormat = std::make_unique<TFormatHandler>(formatName);
    SetObject(h);
  }
}

// Binds no record: fields and defaults are within reach, while current values wait for SetObject
// or AttachRecordToObject.
DVKRecordHandler::DVKRecordHandler(const TXString& formatName)
    : fFormat(std::make_unique<TFormatHandler>(formatName)) {
  fFormatName = fFormat->GetNameOfFormat();
}

DVKRecordHandler::~DVKRecordHandler() = default;

// Afterwards SetObject and AttachRecordToObject refuse too, since both need a format and neither
// creates one.
void DVKRecordHandler::InitAll() {
  fRecord.reset();
  fFormat.reset();
}

bool DVKRecordHandler::SetObject(MCObjectHandle h) {
  if (!fFormat) return false;
  // The former record is dropped before the search, so that a failed call leaves no record bound
  // rather than one from another object.
  fRecord.reset();
  fFormatName = fFormat->GetNameOfFormat();
  // Records are matched by the name of their format. The walk goes on after a match, so if several
  // match, the last one in the chain is kept.
  for (MCObjectHandle aux = GS_FirstAuxObject(gCBP, h); aux; aux = GS_NextObject(gCBP, aux)) {
    if (ObjectType(aux) != kRecordType) continue;
    if (TRecordHandler(aux).GetNameOfFormat() == fFormatName) fRecord = std::make_unique<TRecordHandler>(aux);
  }
  if (!fRecord) return false;
  fObject = h;
  return true;
}

bool DVKRecordHandler::AttachRecordToObject(MCObjectHandle h) {
  if (!fFormat) return false;
  // Success is judged by the result: SetObject has to find a record of the format on h, and binds
  // it in the same step.
  fFormat->AttachRecordToObject(h);
  return SetObject(h);
}

bool DVKRecordHandler::Valid() const { return fFormat != nullptr; }

// ---- Format ----

short DVKRecordHandler::AddField(const unsigned char* name, TRecordItem& defaultValue, Uint8 flag) {
  return fFormat ? fFormat->AddField(NameText(name), defaultValue, flag) : -1;
}

short DVKRecordHandler::AddField(const unsigned char* name, Boolean defaultValue, Uint8 flag) {
  if (!fFormat) return -1;
  // The C++ type of the default value picks the item's style in these overloads; the 16-bit form
  // widens its value and shares the integer style.
  TRecordItem item(kFieldStyleBoolean, 0, 0);
  item.SetFieldValue(defaultValue);
  return AddField(name, item, flag);
}

short DVKRecordHandler::AddField(const unsigned char* name, Sint32 defaultValue, Uint8 flag) {
  if (!fFormat) return -1;
  TRecordItem item(kFieldStyleInteger, 0, 0);
  item.SetFieldValue(defaultValue);
  return AddField(name, item, flag);
}

short DVKRecordHandler::AddField(const unsigned char* name, Sint16 defaultValue, Uint8 flag) {
  return AddField(name, Sint32(defaultValue), flag);
}

short DVKRecordHandler::AddField(const unsigned char* name, double defaultValue, Uint8 flag) {
  if (!fFormat) return -1;
  TRecordItem item(kFieldStyleReal, 0, 0);
  item.SetFieldValue(defaultValue);
  return AddField(name, item, flag);
}

short DVKRecordHandler::AddField(const unsigned char* name, const unsigned char* defaultValue, Uint8 flag) {
  if (!fFormat) return -1;
  TRecordItem item(kFieldStyleText, 0, 0);
  item.SetFieldValueAsString(PascalToTXString(defaultValue, eUTF8));
  return AddField(name, item, flag);
}

void DVKRecordHandler::DeleteField(short index) {
  if (fFormat) fFormat->DeleteField(index);
}

bool DVKRecordHandler::GetFieldDefault(short index, TRecordItem& item) const {
  return fFormat && fFormat->GetFieldDefault(index, item);
}

bool DVKRecordHandler::SetFieldDefault(short index, TRecordItem& item) {
  return fFormat && fFormat->SetFieldDefault(index, item);
}

short DVKRecordHandler::GetNumOfFields() const { return fFormat ? fFormat->GetNumOfFields() : 0; }

void DVKRecordHandler::GetNameOfField(short index, TXString& name) const {
  // Cleared first, so that without a format the caller does not go on with an old name.
  name.Clear();
  if (fFormat) fFormat->GetNameOfField(index, name);
}

void DVKRecordHandler::GetNameOfField(short index, unsigned char* name) const {
  Clear(name);
  TXString text;
  if (!fFormat || !name) return;
  fFormat->GetNameOfField(index, text);
  // A name above 62 bytes is cut at a whole character, and the shortened name may then no longer
  // find its field through GetFieldIndex.
  TXStringToPascal(text, eUTF8, name, kFieldNameBytes);
}

short DVKRecordHandler::GetFieldIndex(const unsigned char* name) const {
  return fFormat ? fFormat->GetFieldIndex(NameText(name)) : 0;
}

short DVKRecordHandler::GetFieldStyle(short index) const { return fFormat ? fFormat->GetFieldStyle(index) : 0; }

bool DVKRecordHandler::GetFieldNumStyle(short index, Uint8& numStyle, Uint8& accuracy) const {
  return fFormat && fFormat->GetFieldNumStyle(index, numStyle, accuracy);
}

bool DVKRecordHandler::SetFieldNumStyle(short index, Uint8 numStyle, Uint8 accuracy) const {
  return fFormat && fFormat->SetFieldNumStyle(index, numStyle, accuracy);
}

void DVKRecordHandler::HideFromUserInterface(Uint8 hide) {
  if (fFormat) fFormat->HideFromUserInterface(hide != 0);
}

bool DVKRecordHandler::IsHiddenFromUserInterface() const { return fFormat && fFormat->IsHiddenFromUserInterface(); }

// ---- Field items ----

bool DVKRecordHandler::GetFieldObject(short index, TRecordItem& item) const {
  return fFormat && fRecord && fRecord->GetFieldObject(index, item, 0);
}

bool DVKRecordHandler::SetFieldObject(short index, TRecordItem& item) const {
  return fFormat && fRecord && fRecord->SetFieldObject(index, item, false);
}

bool DVKRecordHandler::GetFieldObject(const unsigned char* name, TRecordItem& item) const {
  if (!fFormat || !fRecord) return false;
  // The index comes from the record here, not from the format as in NameIndex, and it is passed on
  // without a test for 0.
  return GetFieldObject(fRecord->GetFieldIndex(NameText(name)), item);
}

bool DVKRecordHandler::SetFieldObject(const unsigned char* name, TRecordItem& item) const {
  if (!fFormat || !fRecord) return false;
  return SetFieldObject(fRecord->GetFieldIndex(NameText(name)), item);
}

// ---- Typed values ----

short DVKRecordHandler::NameIndex(const unsigned char* name) const {
  // Also 0 without a format. Fetch and Store take 0 for an unknown name and stop, so it is not
  // used as a field index there.
  return fFormat ? fFormat->GetFieldIndex(NameText(name)) : 0;
}

DVKRecordHandler::Outcome DVKRecordHandler::Fetch(short index, bool current, TRecordItem& item) const {
  // Only a current value needs a record. kUnbound is kept apart from kRefused because TakeValue
  // may leave the caller's variable alone in the first case but not in the second.
  if (!fFormat || (current && !fRecord)) return Outcome::kUnbound;
  // Made anew in the field's style, so that nothing from an earlier use of the caller's item
  // remains.
  item = TRecordItem(fFormat->GetFieldStyle(index), 0, 0);
  bool granted = current ? fRecord->GetFieldObject(index, item, 0) : fFormat->GetFieldDefault(index, item);
  return granted ? Outcome::kGranted : Outcome::kRefused;
}

DVKRecordHandler::Outcome DVKRecordHandler::Fetch(const unsigned char* name, bool current, TRecordItem& item) const {
  if (!fFormat || (current && !fRecord)) return Outcome::kUnbound;
  short index = NameIndex(name);
  return index == 0 ? Outcome::kNoField : Fetch(index, current, item);
}

namespace {

// A number, boolean or 32-bit integer out of a lookup: kept when nothing is
// bound unless `zeroWhenUnbound`, 0 on the other failures.
template <class T>
void TakeValue(DVKRecordHandler::Outcome outcome, const TRecordItem& item, T& value, bool zeroWhenUnbound) {
  using Outcome = DVKRecordHandler::Outcome;
  // Take a variable that holds 7: with nothing bound it stays 7 unless zeroWhenUnbound is set; an
  // unknown field or a refusal makes it 0; a granted lookup goes on to read the field's value.
  if (outcome == Outcome::kUnbound && !zeroWhenUnbound) return;
  value = T();
  if (outcome == Outcome::kGranted) item.GetFieldValue(value);
}

TXString TakeText(DVKRecordHandler::Outcome outcome, const TRecordItem& item) {
  TXString text;
  // Text is not kept in the way numbers can be: an unbound handler gives an empty string like the
  // other failures.
  if (outcome == DVKRecordHandler::Outcome::kGranted) item.GetFieldValueAsString(text);
  return text;
}

}  // namespace

// By name: 16-bit 0 on every failure, the others kept when nothing is bound.
#define SLV_BY_NAME_GETTERS(Member, current)                                                    \
  void DVKRecordHandler::Member(const unsigned char* name, Sint16& value) const {              \
    Sint32 wide = 0;                                                                            \
    Member(name, wide);                                                                         \
    value = Sint16(wide);                                                                       \
  }                                                                                             \
  void DVKRecordHandler::Member(const unsigned char* name, Sint32& value) const {              \
    TRecordItem item;                                                                           \
    TakeValue(Fetch(name, current, item), item, value, false);                                  \
  }                                                                                             \
  void DVKRecordHandler::Member(const unsigned char* name, double& value) const {              \
    TRecordItem item;                                                                           \
    TakeValue(Fetch(name, current, item), item, value, false);                                  \
  }                                                                                             \
  void DVKRecordHandler::Member(const unsigned char* name, Boolean& value) const {             \
    TRecordItem item;                                                                           \
    TakeValue(Fetch(name, current, item), item, value, false);                                  \
  }                                                                                             \
  void DVKRecordHandler::Member(const unsigned char* name, TXString& value) const {            \
    TRecordItem item;                                                                           \
    value = TakeText(Fetch(name, current, item), item);                                         \
  }                                                                                             \
  void DVKRecordHandler::Member(const unsigned char* name, unsigned char* value, ETXEncoding encoding) const { \
    TRecordItem item;                                                                           \
    TXStringToPascal(TakeText(Fetch(name, current, item), item), encoding, value, kValueBytes); \
  }

// The second argument picks the source: true for the record's current value, false for the
// format's default, which needs no record. The 16-bit form hands a local that starts at 0 to the
// 32-bit form, so it gives 0 for an unbound handler although the 32-bit form leaves its argument
// untouched.
SLV_BY_NAME_GETTERS(GetValue, true)
SLV_BY_NAME_GETTERS(GetDefValue, false)
#undef SLV_BY_NAME_GETTERS

void DVKRecordHandler::GetValue_UTF8(const unsigned char* name, char* value, int size) const {
  if (!value || size <= 0) return;
  TRecordItem item;
  std::string text = TakeText(Fetch(name, true, item), item).ToUTF8();
  // size includes the ending zero: a buffer of 10 bytes gets at most 9 bytes of text, and a buffer
  // of 1 gets the zero alone.
  text.resize(UTF8PrefixLength(text, size_t(size) - 1));
  std::memcpy(value, text.data(), text.size());
  value[text.size()] = 0;
}

// By index: numbers 0 on every failure, a boolean kept when nothing is bound.
void DVKRecordHandler::GetValue(short index, Sint16& value) const {
  Sint32 wide = 0;
  GetValue(index, wide);
  // Keeps the low 16 bits, so a field value of 70000 arrives as 4464.
  value = Sint16(wide);
}

void DVKRecordHandler::GetValue(short index, Sint32& value) const {
  TRecordItem item;
  TakeValue(Fetch(index, true, item), item, value, true);
}

void DVKRecordHandler::GetValue(short index, double& value) const {
  TRecordItem item;
  TakeValue(Fetch(index, true, item), item, value, true);
}

void DVKRecordHandler::GetValue(short index, Boolean& value) const {
  TRecordItem item;
  TakeValue(Fetch(index, true, item), item, value, false);
}

void DVKRecordHandler::GetValue(short index, TXString& value) const {
  TRecordItem item;
  value = TakeText(Fetch(index, true, item), item);
}

void DVKRecordHandler::GetValue(short index, unsigned char* value, ETXEncoding encoding) const {
  TRecordItem item;
  TXStringToPascal(TakeText(Fetch(index, true, item), item), encoding, value, kValueBytes);
}

double DVKRecordHandler::GetCoordValue(const unsigned char* name) const {
  // The preset matters: with nothing bound the read by name leaves the variable as it is, and this
  // 0 is returned. A caller cannot tell it from a stored 0.
  double value = 0;
  GetValue(name, value);
  return value;
}

double DVKRecordHandler::GetCoordValue(short index) const {
  double value = 0;
  GetValue(index, value);
  return value;
}

double DVKRecordHandler::GetDefCoordValue(const unsigned char* name) const {
  double value = 0;
  GetDefValue(name, value);
  return value;
}

// Goes through the real value, so a stored 12.5 reads as 13 and a failed read as 0.
Sint32 DVKRecordHandler::GetMMValue(const unsigned char* name) const { return RoundToMM(GetCoordValue(name)); }
Sint32 DVKRecordHandler::GetMMValue(short index) const { return RoundToMM(GetCoordValue(index)); }
Sint32 DVKRecordHandler::GetDefMMValue(const unsigned char* name) const { return RoundToMM(GetDefCoordValue(name)); }

// ---- Setters ----

template <class Put>
void DVKRecordHandler::Store(short index, bool toDefault, Put put) const {
  // A default can be set without a record. The setters return nothing, so a value dropped here or
  // below goes unreported.
  if (!fFormat || (!toDefault && !fRecord)) return;
  // The item has the field's style, whatever the type of the value; put then asks it to take the
  // value, and its answer decides whether the host is called.
  TRecordItem item(fFormat->GetFieldStyle(index), 0, 0);
  // A value the field's style cannot take is not stored as a zero.
  if (!put(item)) return;
  if (toDefault) fFormat->SetFieldDefault(index, item);
  else fRecord->SetFieldObject(index, item, false);
}

template <class Put>
void DVKRecordHandler::Store(const unsigned char* name, bool toDefault, Put put) const {
  if (!fFormat || (!toDefault && !fRecord)) return;
  // An unknown name is skipped; setting a value does not add the field.
  short index = NameIndex(name);
  if (index != 0) Store(index, toDefault, put);
}

// Each use makes four overloads for one kind of key and one target, and the type of the key
// selects the Store overload. The lambdas capture value and text by reference, which holds because
// Store calls put before it returns; put must not be kept for later.
#define SLV_SETTERS(Member, Key, toDefault)                                                     \
  void DVKRecordHandler::Member(Key key, Sint32 value) const {                                  \
    Store(key, toDefault, [&](TRecordItem& item) { return item.SetFieldValue(value); });        \
  }                                                                                             \
  void DVKRecordHandler::Member(Key key, double value) const {                                  \
    Store(key, toDefault, [&](TRecordItem& item) { return item.SetFieldValue(value); });        \
  }                                                                                             \
  void DVKRecordHandler::Member(Key key, Boolean value) const {                                 \
    Store(key, toDefault, [&](TRecordItem& item) { return item.SetFieldValue(value); });        \
  }                                                                                             \
  void DVKRecordHandler::Member(Key key, const unsigned char* value, ETXEncoding encoding) const { \
    TXString text = PascalToTXString(value, encoding);                                          \
    Store(key, toDefault, [&](TRecordItem& item) { return item.SetFieldValueAsString(text); }); \
  }

SLV_SETTERS(SetValue, short, false)
SLV_SETTERS(SetValue, const unsigned char*, false)
SLV_SETTERS(SetDefValue, short, true)
SLV_SETTERS(SetDefValue, const unsigned char*, true)
#undef SLV_SETTERS

void DVKRecordHandler::SetValue(short index, const TXString& value) const {
  // A TXString goes in without an encoding step. The Pascal forms decode first, and bytes that do
  // not decode become an empty string, which is then what gets stored.
  Store(index, false, [&](TRecordItem& item) { return item.SetFieldValueAsString(value); });
}

void DVKRecordHandler::SetValue(const unsigned char* name, const TXString& value) const {
  Store(name, false, [&](TRecordItem& item) { return item.SetFieldValueAsString(value); });
}

void DVKRecordHandler::SetDefValue(const unsigned char* name, const TXString& value) const {
  Store(name, true, [&](TRecordItem& item) { return item.SetFieldValueAsString(value); });
}

void DVKRecordHandler::SetCoordValue(short index, double value) const { SetValue(index, value); }
void DVKRecordHandler::SetCoordValue(const unsigned char* name, double value) const { SetValue(name, value); }
// A double holds each 32-bit integer exactly, so nothing is lost here. The value then takes the
// path of the double overload, even for an integer field.
void DVKRecordHandler::SetMMValue(short index, Sint32 value) const { SetCoordValue(index, double(value)); }
void DVKRecordHandler::SetMMValue(const unsigned char* name, Sint32 value) const {
  SetCoordValue(name, double(value));
}
void DVKRecordHandler::SetDefCoordValue(short index, double value) const { SetDefValue(index, value); }
void DVKRecordHandler::SetDefCoordValue(const unsigned char* name, double value) const { SetDefValue(name, value); }

// ---- Formats of the document ----

bool RecordFormatExist(const TXString& name) {
  if (!gSDK) return false;
  MCObjectHandle list = nullptr;
  // The formats are members of a list object attached to the drawing header; testing list in the
  // condition ends the walk at the first such object.
  for (MCObjectHandle aux = GS_FirstAuxObject(gCBP, GS_GetDrawingHeader(gCBP)); aux && !list;
       aux = GS_NextObject(gCBP, aux))
    if (gSDK->GetObjectTypeN(aux) == kFormatListType) list = aux;
  if (!list) return false;
  for (MCObjectHandle format = GS_FirstMemberObj(gCBP, list); format; format = GS_NextObject(gCBP, format)) {
    // Members of another type are passed over before their name is read, so one that happens to
    // bear the same name is not taken for a format.
    if (gSDK->GetObjectTypeN(format) != kRecordFormatType) continue;
    TXString formatName;
    gSDK->GetObjectName(format, formatName);
    if (formatName == name) return true;
  }
  return false;
}
