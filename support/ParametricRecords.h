// The parameter record of one parametric (plug-in) object, with popup
// parameters read and set by the position of their value among the popup's
// choices, which the host's parametric-object service gives.
#pragma once

#include "support/RecordWrapper.h"

class DVKParametric : public DVKRecordHandler {
 public:
  // Binds the object's record of the parametric format of that name (host
  // string equality) and that format; nothing bound when it has none.
  DVKParametric(MCObjectHandle object, const TXString& formatName);
  // Binds `record` as the record, with the format the host gives for an
  // empty name: the host makes no format without a name, so field look-ups
  // and the menu choices of such a wrapper find nothing.
  DVKParametric(MCObjectHandle object, MCObjectHandle record);
  ~DVKParametric() override;

  // Searches the object's records, in the host's order, for the first one
  // whose format is parametric and bears the name; binds it or nothing.
  void Init(const TXString& formatName);
  // True when both a record and a format are bound.
  bool Valid() const override;

  // The 1-based position of the field's value among the first texts of the
  // popup's choices; 0 when nothing is bound, the field is no popup, its
  // value is empty or matches no choice. `reserved` is not used.
  short GetMenuChoice(short fieldIndex, short reserved) const;
  // Names are read as UTF-8, at most 62 bytes (a longer host string is cut).
  short GetMenuChoice(const unsigned char* fieldName, short reserved) const;
  short GetMenuChoice(const TXString& fieldName, short reserved) const;
  // Sets the field to the first text of choice `choice` (from 1), cut to 62
  // bytes of UTF-8; nothing happens for a choice out of range or a field
  // that is no popup.
  void SetMenuChoice(short fieldIndex, short reserved, short choice) const;
  void SetMenuChoice(const unsigned char* fieldName, short reserved, short choice) const;
  void SetMenuChoice(const TXString& fieldName, short reserved, short choice) const;
};
