// One host record format and, once found, the record of that format that one
// object carries: fields added, and values and defaults read and written by
// field name or index in plain types.
//
// Texts: names given as Pascal strings are read as UTF-8; a field name handed
// out as a Pascal string is UTF-8 of at most 62 bytes (buffer of 63). Values
// given as Pascal strings are read in the caller's encoding; values handed
// out as Pascal strings are in that encoding, at most 254 bytes (buffer of
// 255). Longer texts are cut before the first character that does not fit.
// A text that has no form in the wanted encoding comes out empty.
//
// Field indexes are passed to the host as given (from 1); the host decides
// what an unknown one gives. Conversions between a field's style and the
// caller's type are the host's (TRecordItem). Nothing reports an error beyond
// the results listed here; setters fail silently.
//
// Getter failures, with what the caller's variable then holds ("kept": left
// as it was): the wrapper has no format (or, for current values, no record);
// the name is no field (index 0); the host refuses the field.
//   GetValue by name and GetDefValue: 16-bit 0/0/0; 32-bit, real and boolean
//     kept/0/0; texts empty.
//   GetValue by index: 16-bit, 32-bit and real 0/0; boolean kept/0; texts
//     empty.
#pragma once

#include <memory>

#include "sdk_plugin/RecordHandlers.h"
#include "sdk/TXEncoding.h"
#include "sdk/TXString.h"
#include "sdk/Types.h"

class DVKRecordHandler {
 public:
  // Nothing bound, empty format name.
  DVKRecordHandler();
  // h a record format (type 47): bound to it. h a record (type 48): bound to
  // the record and its format; `formatName` is then unused and the format
  // name stays empty. Any other object: bound to the host's format of that
  // name (found or made by the host), then SetObject(h).
  DVKRecordHandler(MCObjectHandle h, const TXString& formatName);
  // Bound to the host's format of that name; no record.
  explicit DVKRecordHandler(const TXString& formatName);
  virtual ~DVKRecordHandler();
  DVKRecordHandler(const DVKRecordHandler&) = delete;
  DVKRecordHandler& operator=(const DVKRecordHandler&) = delete;

  // Releases the format and the record: nothing bound.
  void InitAll();
  // Binds the record of the bound format that h carries (the last of them
  // when it carries several). False, with no record bound, when there is no
  // format or no such record.
  bool SetObject(MCObjectHandle h);
  // Has the host attach a record of the bound format to h (unless it has one)
  // and binds it as SetObject does.
  bool AttachRecordToObject(MCObjectHandle h);
  // True when a format handler is bound (not that the host found a format).
  virtual bool Valid() const;

  // The object whose record was bound by SetObject; null otherwise.
  MCObjectHandle GetObject() const { return fObject; }
  // The bound format's name as SetObject or the constructor by name took it.
  const TXString& GetFormatName() const { return fFormatName; }

  // ---- Format (without a format: -1, false, 0 or empty) ----
  // The host's result: the new field's index, or -1.
  short AddField(const unsigned char* name, TRecordItem& defaultValue, Uint8 flag);
  short AddField(const unsigned char* name, Boolean defaultValue, Uint8 flag);
  short AddField(const unsigned char* name, Sint32 defaultValue, Uint8 flag);
  short AddField(const unsigned char* name, Sint16 defaultValue, Uint8 flag);
  short AddField(const unsigned char* name, double defaultValue, Uint8 flag);
  // The default is a Pascal string read as UTF-8.
  short AddField(const unsigned char* name, const unsigned char* defaultValue, Uint8 flag);
  void DeleteField(short index);
  bool GetFieldDefault(short index, TRecordItem& item) const;
  bool SetFieldDefault(short index, TRecordItem& item);
  short GetNumOfFields() const;
  void GetNameOfField(short index, TXString& name) const;
  // `name` holds 63 bytes.
  void GetNameOfField(short index, unsigned char* name) const;
  // 0 for no such field.
  short GetFieldIndex(const unsigned char* name) const;
  short GetFieldStyle(short index) const;
  bool GetFieldNumStyle(short index, Uint8& numStyle, Uint8& accuracy) const;
  bool SetFieldNumStyle(short index, Uint8 numStyle, Uint8 accuracy) const;
  void HideFromUserInterface(Uint8 hide);
  bool IsHiddenFromUserInterface() const;

  // ---- Field items (need a format and a record; false otherwise) ----
  bool GetFieldObject(short index, TRecordItem& item) const;
  bool SetFieldObject(short index, TRecordItem& item) const;
  // The name is looked up in the record's format; index 0 is passed on.
  bool GetFieldObject(const unsigned char* name, TRecordItem& item) const;
  bool SetFieldObject(const unsigned char* name, TRecordItem& item) const;

  // ---- Current values ----
  void GetValue(const unsigned char* name, Sint16& value) const;
  void GetValue(const unsigned char* name, Sint32& value) const;
  void GetValue(const unsigned char* name, double& value) const;
  void GetValue(const unsigned char* name, Boolean& value) const;
  void GetValue(const unsigned char* name, TXString& value) const;
  // `value` holds 255 bytes.
  void GetValue(const unsigned char* name, unsigned char* value, ETXEncoding encoding) const;
  // `value` holds `size` bytes: at most size - 1 bytes of UTF-8 and a NUL.
  // Nothing is written when size is 0 or less or value is null.
  void GetValue_UTF8(const unsigned char* name, char* value, int size) const;
  void GetValue(short index, Sint16& value) const;
  void GetValue(short index, Sint32& value) const;
  void GetValue(short index, double& value) const;
  void GetValue(short index, Boolean& value) const;
  void GetValue(short index, TXString& value) const;
  void GetValue(short index, unsigned char* value, ETXEncoding encoding) const;

  // ---- Defaults ----
  void GetDefValue(const unsigned char* name, Sint16& value) const;
  void GetDefValue(const unsigned char* name, Sint32& value) const;
  void GetDefValue(const unsigned char* name, double& value) const;
  void GetDefValue(const unsigned char* name, Boolean& value) const;
  void GetDefValue(const unsigned char* name, TXString& value) const;
  void GetDefValue(const unsigned char* name, unsigned char* value, ETXEncoding encoding) const;

  // ---- Coordinates (the field's real, no unit conversion) and whole
  // millimetres (that real rounded half away from zero, clamped to 32 bits).
  // 0 on every failure. ----
  double GetCoordValue(const unsigned char* name) const;
  double GetCoordValue(short index) const;
  double GetDefCoordValue(const unsigned char* name) const;
  Sint32 GetMMValue(const unsigned char* name) const;
  Sint32 GetMMValue(short index) const;
  Sint32 GetDefMMValue(const unsigned char* name) const;

  // ---- Setters: the field's own style takes the value; by name, nothing
  // happens for a name that is no field. ----
  void SetValue(short index, Sint32 value) const;
  void SetValue(short index, double value) const;
  void SetValue(short index, Boolean value) const;
  void SetValue(short index, const unsigned char* value, ETXEncoding encoding) const;
  void SetValue(short index, const TXString& value) const;
  void SetValue(short index, const char* value) const = delete;  // would pass as a boolean
  void SetValue(const unsigned char* name, Sint32 value) const;
  void SetValue(const unsigned char* name, double value) const;
  void SetValue(const unsigned char* name, Boolean value) const;
  void SetValue(const unsigned char* name, const unsigned char* value, ETXEncoding encoding) const;
  void SetValue(const unsigned char* name, const TXString& value) const;
  void SetValue(const unsigned char* name, const char* value) const = delete;
  void SetCoordValue(short index, double value) const;
  void SetCoordValue(const unsigned char* name, double value) const;
  void SetMMValue(short index, Sint32 value) const;
  void SetMMValue(const unsigned char* name, Sint32 value) const;

  void SetDefValue(short index, Sint32 value) const;
  void SetDefValue(short index, double value) const;
  void SetDefValue(short index, Boolean value) const;
  void SetDefValue(short index, const unsigned char* value, ETXEncoding encoding) const;
  void SetDefValue(const unsigned char* name, Sint32 value) const;
  void SetDefValue(const unsigned char* name, double value) const;
  void SetDefValue(const unsigned char* name, Boolean value) const;
  void SetDefValue(const unsigned char* name, const unsigned char* value, ETXEncoding encoding) const;
  void SetDefValue(const unsigned char* name, const TXString& value) const;
  void SetDefValue(const unsigned char* name, const char* value) const = delete;
  void SetDefCoordValue(short index, double value) const;
  void SetDefCoordValue(const unsigned char* name, double value) const;

 public:
  // How a lookup of a field value ended.
  enum class Outcome { kUnbound, kNoField, kRefused, kGranted };

 protected:
  // The name's index in the bound format; 0 for none.
  short NameIndex(const unsigned char* name) const;
  // Fills `item`, of the field's own style, from the record (current) or the
  // format (default).
  Outcome Fetch(short index, bool current, TRecordItem& item) const;
  Outcome Fetch(const unsigned char* name, bool current, TRecordItem& item) const;
  // Makes an item of the field's style, has `put` fill it and stores it.
  template <class Put>
  void Store(short index, bool toDefault, Put put) const;
  template <class Put>
  void Store(const unsigned char* name, bool toDefault, Put put) const;

  std::unique_ptr<TRecordHandler> fRecord;
  std::unique_ptr<TFormatHandler> fFormat;
  MCObjectHandle fObject = nullptr;
  TXString fFormatName;
};

// True when the document defines a record format of that name (host string
// equality).
bool RecordFormatExist(const TXString& name);

// Whole millimetres of a real: rounded half away from zero (with a margin of
// 1e-10 for values just below a half), clamped to the 32-bit range; 0 for
// 0 and for a value that is not a number.
Sint32 RoundToMM(double value);

// Text conversions of the record wrapper. A null Pascal string reads as
// empty; bytes not valid in the encoding give an empty text.
TXString PascalToTXString(const unsigned char* text, ETXEncoding encoding);
// Writes at most maxBytes (at most 255) bytes of text and the length byte,
// never cutting a character.
void TXStringToPascal(const TXString& text, ETXEncoding encoding, unsigned char* out, int maxBytes);
