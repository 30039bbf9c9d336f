// Record formats and records in the host's document.
//
// The document's record formats are the members of one auxiliary object of
// the drawing header (type 57), made with the first format; each format is an
// object of type 47 whose name is the format's name. A record is an auxiliary
// object (type 48) of a drawing object; its definition is its format. Names
// of formats and fields compare with the host string's equality, and no two
// formats (no two fields of a format) share one.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/Document.h"

namespace host {

class Host;

// One choice of a popup parameter: the value its field takes and the text
// shown for it.
struct HostChoice {
  std::string value, text;
};

struct HostField {
  Sint32 id = 0;  // never reused within the format
  std::string name;
  Sint16 style = 0;  // 1 integer, 2 boolean, 3 real, 4 text
  TVariableBlock defaultValue;
  Uint8 flag = 0;  // kept as the plug-in gave it
  Uint8 numStyle = 0, accuracy = 0;
  std::vector<HostChoice> choices;  // parameters shown as a popup
};

struct HostRecordData {
  // Formats.
  std::vector<HostField> fields;
  bool parametric = false;
  bool hidden = false;
  Sint32 nextFieldId = 1;
  // Records: values by field id; a field without one holds its default.
  std::map<Sint32, TVariableBlock> values;
};

// The value type a field style holds; kNone for a style the host lacks.
TVariableBlock::Type StyleValueType(Sint16 style);

// The list of formats (type 57), made when `create` is set and it is missing.
HostObject* FormatList(Document& doc, bool create);
HostObject* FindRecordFormat(Document& doc, const TXString& name);
// Null for an empty name or one a format already bears.
HostObject* NewRecordFormat(Document& doc, const std::string& name, bool parametric = false);
// The format's or record's data; null for another object.
HostRecordData* FormatData(HostObject* format);
HostRecordData* RecordData(HostObject* record);
// Field `index` (from 1) of a format, or null.
HostField* FieldAt(HostObject* format, Sint16 index);
// 0 for no field of that name.
Sint16 FindField(HostObject* format, const TXString& name);
// The new field's index; -1 for an empty or used name, an unknown style or a
// default of another type.
Sint16 AddField(HostObject* format, const std::string& name, Sint16 style, const TVariableBlock& defaultValue,
                Uint8 flag = 0);
// Null for no format, or an object that takes no records.
HostObject* AttachRecord(Document& doc, HostObject* object, HostObject* format);
// The object's first record of the format, or null.
HostObject* FindRecord(HostObject* object, HostObject* format);
// False for no record or no field; a set also for a value of another type.
bool GetRecordValue(HostObject* record, Sint16 index, TVariableBlock& value);
bool SetRecordValue(HostObject* record, Sint16 index, const TVariableBlock& value);
// The object's first record whose format is parametric, or null.
HostObject* ParametricRecord(HostObject* object);
// Finds or makes the parametric format of that name and gives the object a
// record of it; null when a format of that name is not parametric.
HostObject* AttachParametricRecord(Document& doc, HostObject* object, const std::string& formatName);

// The parametric-object service (IID_ParametricObjects).
void RegisterRecordInterfaces(Host& host);

}  // namespace host
