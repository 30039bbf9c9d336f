#include "host/RecordFile.h"

#include <limits>
#include <set>

#include "host/DrawingFile.h"
#include "host/DrawingFileDocument.h"
#include "host/Records.h"

namespace host {
namespace {

// A style's name sits at style - 1, so "real" at position 2 is style 3. The order must stay in
// step with Value, ZeroValue and StyleValueType.
const char* const kStyleNames[] = {"integer", "boolean", "real", "text"};

class RecordReader {
 public:
  RecordReader(const std::string& file, Document& doc) : fFile(file), fDoc(doc) {}

  [[noreturn]] void Fail(const std::string& place, const std::string& problem) const {
    drawing_file::FailAt(fFile, place, problem);
  }

  // Call this before reaching into j: it proves that j is an object. Refusing unknown names turns
  // a misspelt optional member, such as "hiden", into an error instead of silently using the
  // default.
  void Members(const RecordJson& j, const std::string& place, std::initializer_list<const char*> allowed) const {
    if (!j.is_object()) Fail(place, "expected an object");
    std::set<std::string> names(allowed.begin(), allowed.end());
    for (auto it = j.begin(); it != j.end(); ++it)
      if (!names.count(it.key())) Fail(place + "/" + it.key(), "unknown member");
  }

  const RecordJson& List(const RecordJson& j, const std::string& place) const {
    if (!j.is_array()) Fail(place, "expected a list");
    return j;
  }

  std::string Text(const RecordJson& j, const std::string& place) const {
    if (!j.is_string()) Fail(place, "expected a text");
    return j.get<std::string>();
  }

  bool Bool(const RecordJson& j, const std::string& place) const {
    if (!j.is_boolean()) Fail(place, "expected true or false");
    return j.get<bool>();
  }

  Uint8 Byte(const RecordJson& j, const std::string& place) const {
    if (!j.is_number_integer() || j.get<long long>() < 0 || j.get<long long>() > 255 ||
        (j.is_number_unsigned() && j.get<unsigned long long>() > 255))
      Fail(place, "expected an integer from 0 to 255");
    return Uint8(j.get<int>());
  }

  // A field value of the style, as the JSON value gives it.
  TVariableBlock Value(const RecordJson& j, Sint16 style, const std::string& place) const {
    switch (style) {
      case 1: {
        // The unsigned test has to come before the signed conversion: 18446744073709551615 would
        // convert to -1 and pass the range check. A number written as 5.0 is not an integer to the
        // JSON library and is refused too.
        bool fits = j.is_number_integer() && !(j.is_number_unsigned() && j.get<unsigned long long>() > INT32_MAX) &&
                    j.get<long long>() >= INT32_MIN && j.get<long long>() <= INT32_MAX;
        if (!fits) Fail(place, "an integer field holds an integer from -2147483648 to 2147483647");
        return TVariableBlock(Sint32(j.get<long long>()));
      }
      case 2: return TVariableBlock(Bool(j, place));
      case 3:
        // Integers count as numbers here, so 3 is accepted and stored as 3.0.
        if (!j.is_number()) Fail(place, "a real field holds a number");
        return TVariableBlock(j.get<double>());
      default: return TVariableBlock(TXString(Text(j, place)));
    }
  }

  void ReadFormat(const RecordJson& j, const std::string& place) {
    Members(j, place, {"name", "parametric", "hidden", "fields"});
    // Presence is tested before each access, because operator[] on a const JSON object must not be
    // given a missing key.
    if (!j.contains("name")) Fail(place + "/name", "missing");
    std::string name = Text(j["name"], place + "/name");
    if (name.empty()) Fail(place + "/name", "a record format needs a name");
    bool parametric = j.contains("parametric") && Bool(j["parametric"], place + "/parametric");
    HostObject* format = NewRecordFormat(fDoc, name, parametric);
    // The empty name was refused above, so null can only mean a duplicate and the message is
    // accurate.
    if (!format) Fail(place + "/name", "a second record format of this name");
    if (j.contains("hidden")) format->recordData()->hidden = Bool(j["hidden"], place + "/hidden");
    if (!j.contains("fields")) return;
    const RecordJson& fields = List(j["fields"], place + "/fields");
    // The order in the list becomes the field order, and so the 1-based index by which callers
    // address each field.
    for (size_t i = 0; i < fields.size(); ++i) ReadField(fields[i], place + "/fields/" + std::to_string(i), format);
  }

  void ReadField(const RecordJson& j, const std::string& place, HostObject* format) {
    Members(j, place, {"name", "style", "default", "flag", "numStyle", "choices"});
    if (!j.contains("name")) Fail(place + "/name", "missing");
    if (!j.contains("style")) Fail(place + "/style", "missing");
    std::string name = Text(j["name"], place + "/name");
    std::string styleName = Text(j["style"], place + "/style");
    Sint16 style = 0;
    // Style stays 0 when no name matches; "text" matches at s = 4.
    for (Sint16 s = 1; s <= 4; ++s)
      if (styleName == kStyleNames[s - 1]) style = s;
    if (!style) Fail(place + "/style", "unknown field style \"" + styleName + "\" (integer, boolean, real, text)");
    // Either branch yields the value type that belongs to the style, so AddField cannot refuse the
    // default.
    TVariableBlock defaultValue =
        j.contains("default") ? Value(j["default"], style, place + "/default") : ZeroValue(style);
    Uint8 flag = j.contains("flag") ? Byte(j["flag"], place + "/flag") : 0;
    if (name.empty()) Fail(place + "/name", "a field needs a name");
    Sint16 index = AddField(format, name, style, defaultValue, flag);
    // Style, default and empty name are settled by now, which leaves a duplicate name or the 32767
    // limit as reasons for -1.
    if (index < 0) Fail(place + "/name", "a second field of this name, or too many fields");
    // Points into the format's field vector, so it holds only until another field is added or
    // erased; nothing below does that.
    HostField* field = FieldAt(format, index);
    if (j.contains("numStyle")) {
      const RecordJson& n = j["numStyle"];
      if (!n.is_array() || n.size() != 2) Fail(place + "/numStyle", "expected [style, accuracy]");
      field->numStyle = Byte(n[0], place + "/numStyle/0");
      field->accuracy = Byte(n[1], place + "/numStyle/1");
    }
    if (j.contains("choices")) {
      const RecordJson& choices = List(j["choices"], place + "/choices");
      for (size_t i = 0; i < choices.size(); ++i) {
        std::string at = place + "/choices/" + std::to_string(i);
        Members(choices[i], at, {"value", "text"});
        if (!choices[i].contains("value")) Fail(at + "/value", "missing");
        std::string value = Text(choices[i]["value"], at + "/value");
        // A choice without a text shows its value: {"value": "A"} is stored as the pair A, A.
        std::string text = choices[i].contains("text") ? Text(choices[i]["text"], at + "/text") : value;
        field->choices.push_back({value, text});
      }
    }
  }

  // The explicit types matter: each must be the one StyleValueType names for the style, or
  // AddField returns -1.
  static TVariableBlock ZeroValue(Sint16 style) {
    switch (style) {
      case 1: return TVariableBlock(Sint32(0));
      case 2: return TVariableBlock(false);
      case 3: return TVariableBlock(0.0);
      default: return TVariableBlock(TXString());
    }
  }

  void ReadRecord(const RecordJson& j, const std::string& place, HostObject* object) {
    Members(j, place, {"format", "values"});
    if (!j.contains("format")) Fail(place + "/format", "missing");
    std::string name = Text(j["format"], place + "/format");
    HostObject* format = FindRecordFormat(fDoc, TXString(name));
    if (!format) Fail(place + "/format", "no record format named \"" + name + "\"");
    // Must come before AttachRecord, which would return the existing record and let a second entry
    // overwrite its values unnoticed.
    if (FindRecord(object, format)) Fail(place + "/format", "a second record of this format");
    HostObject* record = AttachRecord(fDoc, object, format);
    if (!j.contains("values")) return;
    const RecordJson& values = j["values"];
    if (!values.is_object()) Fail(place + "/values", "expected an object of field name to value");
    for (auto it = values.begin(); it != values.end(); ++it) {
      std::string at = place + "/values/" + it.key();
      Sint16 index = FindField(format, TXString(it.key()));
      if (!index) Fail(at, "no field of this name in \"" + name + "\"");
      // Reading by the field's own style gives the type SetRecordValue insists on. A 1 for a
      // boolean field therefore fails in Value, with its place, and is not dropped here.
      SetRecordValue(record, index, Value(it.value(), FieldAt(format, index)->style, at));
    }
  }

  std::string fFile;
  Document& fDoc;
};

RecordJson ValueJson(const TVariableBlock& v) {
  switch (v.GetType()) {
    case TVariableBlock::kLong: return v.GetLong();
    case TVariableBlock::kBoolean: return v.GetBoolean();
    case TVariableBlock::kReal: return v.GetReal();
    default: return v.GetTXString().ToUTF8();
  }
}

}  // namespace

void ReadRecordFormats(const RecordJson& list, const std::string& place, const std::string& file, Document& doc) {
  RecordReader r(file, doc);
  // Called only for its check; without it a non-list would go straight into the indexed loop.
  r.List(list, place);
  for (size_t i = 0; i < list.size(); ++i) r.ReadFormat(list[i], place + "/" + std::to_string(i));
}

void ReadRecords(const RecordJson& list, const std::string& place, const std::string& file, Document& doc,
                 HostObject* object) {
  RecordReader r(file, doc);
  r.List(list, place);
  for (size_t i = 0; i < list.size(); ++i) r.ReadRecord(list[i], place + "/" + std::to_string(i), object);
}

void ReadParametricFormat(const RecordJson& name, const std::string& place, const std::string& file, Document& doc,
                          HostObject* object) {
  RecordReader r(file, doc);
  std::string text = r.Text(name, place);
  // Tested here because AttachParametricRecord also answers an empty name with null, which would
  // give the wrong message below.
  if (text.empty()) r.Fail(place, "a record format needs a name");
  // A missing format is created as parametric, and a record of that format already on the object
  // is reused, so naming a format that "records" also lists does not make a second record.
  if (!AttachParametricRecord(doc, object, text)) r.Fail(place, "the record format \"" + text + "\" is not parametric");
}

RecordJson RecordFormatsJson(Document& doc) {
  RecordJson list = RecordJson::array();
  // Passing false keeps writing from adding a format list to a document that has none.
  HostObject* formats = FormatList(doc, false);
  if (!formats) return list;
  for (HostObject* format : formats->children) {
    HostRecordData* data = FormatData(format);
    if (!data) continue;
    RecordJson j = {{"name", format->name}};
    if (data->parametric) j["parametric"] = true;
    if (data->hidden) j["hidden"] = true;
    RecordJson fields = RecordJson::array();
    for (const HostField& f : data->fields) {
      // The table lookup relies on AddField having let only styles 1 to 4 into the format.
      RecordJson fj = {{"name", f.name}, {"style", kStyleNames[f.style - 1]}, {"default", ValueJson(f.defaultValue)}};
      if (f.flag) fj["flag"] = f.flag;
      // One nonzero part is enough to write the pair, so 0 and 3 give [0, 3]. Both are numbers, so
      // the braces build a list and not an object.
      if (f.numStyle || f.accuracy) fj["numStyle"] = {f.numStyle, f.accuracy};
      if (!f.choices.empty()) {
        RecordJson choices = RecordJson::array();
        for (const HostChoice& c : f.choices) choices.push_back({{"value", c.value}, {"text", c.text}});
        fj["choices"] = choices;
      }
      fields.push_back(fj);
    }
    if (!fields.empty()) j["fields"] = fields;
    list.push_back(j);
  }
  return list;
}

RecordJson RecordsJson(const HostObject& object) {
  RecordJson list = RecordJson::array();
  for (HostObject* record : object.auxList()) {
    HostRecordData* data = RecordData(record);
    // Auxiliary objects that are not records, and records whose format is no longer available, end
    // up null here and are left out.
    HostRecordData* format = data ? FormatData(record->definition()) : nullptr;
    if (!format) continue;
    RecordJson j = {{"format", record->definition()->name}};
    RecordJson values = RecordJson::object();
    // Walking the format's fields, not the stored values, gives the format's order and drops
    // values left over from deleted fields. Fields the record never set are not written, so they
    // go on following the default after a reload.
    for (const HostField& f : format->fields) {
      auto it = data->values.find(f.id);
      if (it != data->values.end()) values[f.name] = ValueJson(it->second);
    }
    if (!values.empty()) j["values"] = values;
    list.push_back(j);
  }
  return list;
}

}  // namespace host
