// Framework classes over the host's record formats and records.
//
// A record format (host object type 47) has named fields, numbered from 1,
// each of a style with a default value; a record (type 48) is an auxiliary
// object of a drawing object that holds a value for each field of its format
// (the record's definition). Names compare with the host string's equality.
//
// The handlers hold host handles only; the document owns the formats and
// records. Without a host (no callback block) every query gives its empty
// result.
#pragma once

#include "sdk/HostTypes.h"
#include "sdk/TXString.h"
#include "sdk/Types.h"

// Field styles.
constexpr Sint16 kFieldStyleInteger = 1;
constexpr Sint16 kFieldStyleBoolean = 2;
constexpr Sint16 kFieldStyleReal = 3;
constexpr Sint16 kFieldStyleText = 4;

// One field value of a fixed style. Setting and getting in another type
// converts: numbers and booleans into each other (a real rounds half away
// from zero to an integer; non-zero is true), and every style to and from
// text (booleans as "True" and "False"; reals in their shortest exact form).
// A conversion that cannot be made (a text that is no number, a real that no
// 32-bit integer holds, an item of an unknown style) returns false and
// changes nothing.
class TRecordItem {
 public:
  // The two further bytes are reserved; pass 0.
  explicit TRecordItem(Sint16 style = 0, Uint8 reserved1 = 0, Uint8 reserved2 = 0);

  Sint16 GetFieldStyle() const { return fStyle; }

  bool SetFieldValue(Sint32 value);
  bool SetFieldValue(double value);
  bool SetFieldValue(Boolean value);
  bool SetFieldValueAsString(const TXString& value);
  bool GetFieldValue(Sint32& value) const;
  bool GetFieldValue(double& value) const;
  bool GetFieldValue(Boolean& value) const;
  bool GetFieldValueAsString(TXString& value) const;

  // The form the host keeps: a long, boolean, real or text variable, or an
  // empty one for an unknown style.
  TVariableBlock ToVariable() const;
  // Takes the host's value; false, and the item unchanged, when it is not of
  // the type this item's style holds.
  bool FromVariable(const TVariableBlock& value);

 private:
  Sint16 fStyle;
  Sint32 fInteger = 0;
  double fReal = 0;
  bool fBoolean = false;
  TXString fText;
};

// What record formats and records have in common: the format's fields.
class TFormatBase {
 public:
  virtual ~TFormatBase() = default;

  // The format's handle, null when the handler has none.
  MCObjectHandle GetFormatHandle() const { return fFormat; }
  TXString GetNameOfFormat() const;
  Sint16 GetNumOfFields() const;
  // False, with `name` emptied, for no such field.
  Boolean GetNameOfField(Sint16 index, TXString& name) const;
  // 0 for no field of that name.
  Sint16 GetFieldIndex(const TXString& name) const;
  // 0 for no such field.
  Sint16 GetFieldStyle(Sint16 index) const;
  Boolean GetFieldNumStyle(Sint16 index, Uint8& numStyle, Uint8& accuracy) const;
  Boolean SetFieldNumStyle(Sint16 index, Uint8 numStyle, Uint8 accuracy);
  Boolean IsParametric() const;
  void HideFromUserInterface(Boolean hide);
  Boolean IsHiddenFromUserInterface() const;

 protected:
  explicit TFormatBase(MCObjectHandle format) : fFormat(format) {}
  MCObjectHandle fFormat;
};

class TFormatHandler : public TFormatBase {
 public:
  // On the format behind the handle (a record format, type 47).
  explicit TFormatHandler(MCObjectHandle format);
  // On the document's format of that name, made (without fields) when the
  // document has none; an empty name gives a handler on no format.
  explicit TFormatHandler(const TXString& name);

  // Appends a field of the item's style with the item as its default. The
  // flag byte is kept with the field. The new field's index, or -1.
  Sint16 AddField(const TXString& name, const TRecordItem& defaultValue, Uint8 flag);
  Boolean DeleteField(Sint16 index);
  // Fills an item of the field's style; false for another style.
  Boolean GetFieldDefault(Sint16 index, TRecordItem& item) const;
  // The item must be of the field's style.
  Boolean SetFieldDefault(Sint16 index, const TRecordItem& item);
  // Gives the object a record of this format holding the defaults, unless it
  // has one already. False when no record could be attached.
  Boolean AttachRecordToObject(MCObjectHandle object);
};

class TRecordHandler : public TFormatBase {
 public:
  // On the record behind the handle; its format is the record's definition.
  explicit TRecordHandler(MCObjectHandle record);

  MCObjectHandle GetRecordHandle() const { return fRecord; }
  // Fills an item of the field's style with the record's value; false for
  // another style, no record or no such field. `reserved` is 0.
  Boolean GetFieldObject(Sint16 index, TRecordItem& item, Sint16 reserved = 0) const;
  // Stores an item of the field's style. `reserved` is false.
  Boolean SetFieldObject(Sint16 index, const TRecordItem& item, Boolean reserved = false);

 private:
  MCObjectHandle fRecord;
};
