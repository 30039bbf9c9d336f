/*
 * Keeps record formats and records as document objects and serves the fields of parametric records
 * as widgets. A format holds the field list; a record points to its format through its definition
 * and stores only the values that were set, keyed by field id. A read goes from index to field in
 * the format, then by id into the record, and falls back to the field's default. The widget
 * service resolves a numbered plug-in object, finds its parametric record and builds one widget
 * per field in field order, so a provider has no widgets until Update has succeeded.
 */
#include "host/Records.h"

#include <memory>

#include "host/Host.h"
#include "sdk/ParametricObjects.h"

namespace host {

TVariableBlock::Type StyleValueType(Sint16 style) {
  switch (style) {
    case 1: return TVariableBlock::kLong;
    case 2: return TVariableBlock::kBoolean;
    case 3: return TVariableBlock::kReal;
    case 4: return TVariableBlock::kString;
    default: return TVariableBlock::kNone;
  }
}

HostObject* FormatList(Document& doc, bool create) {
  for (HostObject* aux : doc.header()->auxList())
    if (aux->type == kFormatListType) return aux;
  return create ? doc.NewAuxObject(doc.header(), kFormatListType) : nullptr;
}

HostObject* FindRecordFormat(Document& doc, const TXString& name) {
  // Looking up a format must not change the document, so a missing list is not made here.
  HostObject* list = FormatList(doc, false);
  if (!list) return nullptr;
  for (HostObject* format : list->children)
    if (format->type == kRecordFormatType && TXString(format->name) == name) return format;
  return nullptr;
}

HostObject* NewRecordFormat(Document& doc, const std::string& name, bool parametric) {
  // Both checks run before FormatList may create the list, so a refused name leaves the document
  // untouched.
  if (name.empty() || FindRecordFormat(doc, TXString(name))) return nullptr;
  HostObject* format = doc.NewObject(kRecordFormatType, name, FormatList(doc, true));
  format->edit().recordData = std::make_shared<HostRecordData>();
  format->recordData()->parametric = parametric;
  return format;
}

// Formats and records share one data struct, so the type test is what keeps a record from passing
// as a format without fields.
HostRecordData* FormatData(HostObject* format) {
  return format && format->type == kRecordFormatType ? format->recordData().get() : nullptr;
}

HostRecordData* RecordData(HostObject* record) {
  return record && record->type == kRecordType ? record->recordData().get() : nullptr;
}

// The pointer leads into the format's field vector and holds only until a field is added. With
// three fields, index 1 gives fields[0], and 0 or 4 gives null.
HostField* FieldAt(HostObject* format, Sint16 index) {
  HostRecordData* data = FormatData(format);
  if (!data || index < 1 || size_t(index) > data->fields.size()) return nullptr;
  return &data->fields[size_t(index) - 1];
}

Sint16 FindField(HostObject* format, const TXString& name) {
  HostRecordData* data = FormatData(format);
  if (!data) return 0;
  for (size_t i = 0; i < data->fields.size(); ++i)
    if (TXString(data->fields[i].name) == name) return Sint16(i + 1);
  return 0;
}

Sint16 AddField(HostObject* format, const std::string& name, Sint16 style, const TVariableBlock& defaultValue,
                Uint8 flag) {
  HostRecordData* data = FormatData(format);
  // Indices are Sint16: the last field accepted is added at size 32766 and gets index 32767.
  if (!data || name.empty() || FindField(format, TXString(name)) || data->fields.size() >= 32767) return -1;
  TVariableBlock::Type type = StyleValueType(style);
  // kNone is refused on its own, because a default of type kNone would otherwise match an unknown
  // style.
  if (type == TVariableBlock::kNone || defaultValue.GetType() != type) return -1;
  HostField field;
  // Taken only after every check has passed, so a refused field uses up no id.
  field.id = data->nextFieldId++;
  field.name = name;
  field.style = style;
  field.defaultValue = defaultValue;
  field.flag = flag;
  data->fields.push_back(std::move(field));
  return Sint16(data->fields.size());
}

HostObject* FindRecord(HostObject* object, HostObject* format) {
  if (!object) return nullptr;
  for (HostObject* aux : object->auxList())
    if (aux->type == kRecordType && aux->definition() == format) return aux;
  return nullptr;
}

HostObject* AttachRecord(Document& doc, HostObject* object, HostObject* format) {
  if (!FormatData(format) || !object || object == doc.header() || object->owner()) return nullptr;
  // Attaching twice returns the first record with its values intact, which keeps one record per
  // format on an object.
  if (HostObject* existing = FindRecord(object, format)) return existing;
  HostObject* record = doc.NewAuxObject(object, kRecordType);
  record->edit().definition = format;
  // The value map starts empty, so every field reads as its default until it is set.
  record->edit().recordData = std::make_shared<HostRecordData>();
  return record;
}

namespace {
// The record's format, when the record and its format are both alive.
HostObject* FormatOf(HostObject* record) {
  // RecordData comes first because it rejects a null record before definition() is called on it.
  return RecordData(record) && FormatData(record->definition()) ? record->definition() : nullptr;
}
}  // namespace

bool GetRecordValue(HostObject* record, Sint16 index, TVariableBlock& value) {
  HostField* field = FieldAt(FormatOf(record), index);
  if (!field) return false;
  const auto& values = record->recordData()->values;
  auto it = values.find(field->id);
  // The default is read from the format at each call, not copied into the record. A real field
  // with default 1.5 reads 1.5 while the map has no entry for its id, and 4.0 once 4.0 is set.
  value = it == values.end() ? field->defaultValue : it->second;
  return true;
}

bool SetRecordValue(HostObject* record, Sint16 index, const TVariableBlock& value) {
  HostField* field = FieldAt(FormatOf(record), index);
  // Types must match exactly, without conversion: a kLong value for a field of style 3 is refused.
  if (!field || value.GetType() != StyleValueType(field->style)) return false;
  record->recordData()->values[field->id] = value;
  return true;
}

HostObject* ParametricRecord(HostObject* object) {
  if (!object) return nullptr;
  for (HostObject* aux : object->auxList()) {
    HostRecordData* format = aux->type == kRecordType ? FormatData(aux->definition()) : nullptr;
    if (format && format->parametric) return aux;
  }
  return nullptr;
}

HostObject* AttachParametricRecord(Document& doc, HostObject* object, const std::string& formatName) {
  HostObject* format = FindRecordFormat(doc, TXString(formatName));
  if (!format) format = NewRecordFormat(doc, formatName, true);
  // Also catches the null that NewRecordFormat returns for an empty name.
  if (!FormatData(format) || !format->recordData()->parametric) return nullptr;
  return AttachRecord(doc, object, format);
}

namespace {

class ValueData : public IWidgetData {
 public:
  EWidgetDataKind GetKind() const override { return EWidgetDataKind::kValue; }
};

// Holds its own copy of the choices, so it does not depend on the field after Update. Choices
// count from 0, while widgets and fields count from 1.
class PopupData : public IWidgetDataPopup {
 public:
  explicit PopupData(std::vector<HostChoice> choices) : fChoices(std::move(choices)) {}
  EWidgetDataKind GetKind() const override { return EWidgetDataKind::kPopup; }
  Sint32 GetChoiceCount() const override { return Sint32(fChoices.size()); }
  bool GetChoice(Sint32 index, TXString& value, TXString& text) const override {
    if (index < 0 || size_t(index) >= fChoices.size()) return false;
    value = TXString(fChoices[size_t(index)].value);
    text = TXString(fChoices[size_t(index)].text);
    return true;
  }

 private:
  std::vector<HostChoice> fChoices;
};

class Widget : public IWidget {
 public:
  explicit Widget(std::unique_ptr<IWidgetData> data) : fData(std::move(data)) {}
  IWidgetData* GetData() override { return fData.get(); }

 private:
  std::unique_ptr<IWidgetData> fData;
};

// Keeps the object's handle, not a pointer, and resolves it anew at each Update.
class WidgetProvider : public IWidgetProvider {
 public:
  WidgetProvider(Host& host, MCObjectHandle object) : fHost(host), fObject(object) {}
  bool Update() override {
    fHost.CountCall();
    // Destroys the widgets handed out before, so callers must fetch them again after each Update.
    // When no parametric record is found, the list stays empty.
    fWidgets.clear();
    HostObject* record = ParametricRecord(fHost.document().Resolve(fObject));
    if (!record) return false;
    // The format's data needs no null check, since ParametricRecord returns only records whose
    // format has data.
    for (const HostField& field : FormatData(record->definition())->fields) {
      std::unique_ptr<IWidgetData> data;
      if (field.choices.empty()) data = std::make_unique<ValueData>();
      else data = std::make_unique<PopupData>(field.choices);
      fWidgets.push_back(std::make_unique<Widget>(std::move(data)));
    }
    return true;
  }
  IWidget* GetWidgetByParamIndex(Sint32 index) override {
    fHost.CountCall();
    if (index < 1 || size_t(index) > fWidgets.size()) return nullptr;
    return fWidgets[size_t(index) - 1].get();
  }

 private:
  Host& fHost;
  MCObjectHandle fObject;
  std::vector<std::unique_ptr<Widget>> fWidgets;
};

// Numbers objects in the order they are asked for, for the service's life.
class ParametricObjects : public VCOMImpl<IParametricObjects> {
 public:
  explicit ParametricObjects(Host& host) : fHost(host) {}
  Sint32 GetObjectNumber(MCObjectHandle object) override {
    fHost.CountCall();
    HostObject* o = fHost.document().Resolve(object);
    if (!o || o->type != kPluginObjectType) return 0;
    // A handle seen before keeps its number; the first object asked for is 1, and 0 is left to
    // mean no plug-in object.
    for (size_t i = 0; i < fObjects.size(); ++i)
      if (fObjects[i] == object) return Sint32(i + 1);
    fObjects.push_back(object);
    // An empty slot keeps fProviders in step with fObjects; the provider itself is made on first
    // request.
    fProviders.emplace_back();
    return Sint32(fObjects.size());
  }
  IWidgetProvider* GetWidgetProvider(Sint32 objectNumber, Sint32) override {
    fHost.CountCall();
    if (objectNumber < 1 || size_t(objectNumber) > fObjects.size()) return nullptr;
    auto& provider = fProviders[size_t(objectNumber) - 1];
    if (!provider) provider = std::make_unique<WidgetProvider>(fHost, fObjects[size_t(objectNumber) - 1]);
    // The vector owns providers through pointers, so this address stays good when more objects are
    // numbered.
    return provider.get();
  }

 private:
  Host& fHost;
  std::vector<MCObjectHandle> fObjects;
  std::vector<std::unique_ptr<WidgetProvider>> fProviders;
};

}  // namespace

void RegisterRecordInterfaces(Host& host) {
  // Numbering belongs to the instance, so each service made here starts again from 1.
  host.RegisterInterface(IID_ParametricObjects, [](Host& h) -> ISdkUnknown* { return new ParametricObjects(h); });
}

}  // namespace host
