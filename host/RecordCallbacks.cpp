// Host functions of records and record formats.
#include "host/CallbackDecls.h"
#include "host/Records.h"

namespace host {
namespace cb {

Boolean GetParametricFormatName(CallBackPtr cbp, MCObjectHandle h, TXString& name) {
  HostObject* record = ParametricRecord(Obj(cbp, h));
  // Cleared before the check, so that a caller who ignores the result sees an empty name rather
  // than its old text.
  name.Clear();
  if (!record) return false;
  name = TXString(record->definition()->name);
  return true;
}

MCObjectHandle FindRecordFormat(CallBackPtr cbp, const TXString& name) {
  Count(cbp);
  HostObject* format = host::FindRecordFormat(Doc(cbp), name);
  return format ? format->handle() : nullptr;
}

// Gives null for an empty name and also for a name already in use; the existing format is not
// handed back, so look it up with FindRecordFormat first.
MCObjectHandle CreateRecordFormat(CallBackPtr cbp, const TXString& name) {
  Count(cbp);
  HostObject* format = NewRecordFormat(Doc(cbp), name.ToUTF8());
  if (!format) return nullptr;
  Doc(cbp).MarkChanged();
  return format->handle();
}

Boolean IsParametricFormat(CallBackPtr cbp, MCObjectHandle format) {
  HostRecordData* data = FormatData(Obj(cbp, format));
  return data && data->parametric;
}

void SetFormatHidden(CallBackPtr cbp, MCObjectHandle format, Boolean hidden) {
  if (HostRecordData* data = FormatData(Obj(cbp, format))) {
    data->hidden = hidden;
    Doc(cbp).MarkChanged();
  }
}

Boolean IsFormatHidden(CallBackPtr cbp, MCObjectHandle format) {
  HostRecordData* data = FormatData(Obj(cbp, format));
  return data && data->hidden;
}

Sint16 GetFieldCount(CallBackPtr cbp, MCObjectHandle format) {
  HostRecordData* data = FormatData(Obj(cbp, format));
  // The cast cannot overflow, because AddField refuses a field beyond 32767.
  return data ? Sint16(data->fields.size()) : 0;
}

Boolean GetFieldName(CallBackPtr cbp, MCObjectHandle format, Sint16 index, TXString& name) {
  HostField* field = FieldAt(Obj(cbp, format), index);
  // The name is overwritten in both cases, so a bad index leaves it empty and not stale.
  name = field ? TXString(field->name) : TXString();
  return field != nullptr;
}

Sint16 GetFieldStyle(CallBackPtr cbp, MCObjectHandle format, Sint16 index) {
  HostField* field = FieldAt(Obj(cbp, format), index);
  // 0 is free to mean "no such field" because AddField accepts styles 1 to 4 only.
  return field ? field->style : 0;
}

Sint16 GetFieldIndex(CallBackPtr cbp, MCObjectHandle format, const TXString& name) {
  return FindField(Obj(cbp, format), name);
}

Sint16 AddField(CallBackPtr cbp, MCObjectHandle format, const TXString& name, Sint16 style,
                const TVariableBlock& defaultValue, Uint8 flag) {
  Sint16 index = host::AddField(Obj(cbp, format), name.ToUTF8(), style, defaultValue, flag);
  // The index is the new field's position counted from 1, and -1 means it was refused; only a real
  // addition marks the document.
  if (index > 0) Doc(cbp).MarkChanged();
  return index;
}

Boolean DeleteField(CallBackPtr cbp, MCObjectHandle format, Sint16 index) {
  HostObject* f = Obj(cbp, format);
  // A field found here proves that f is a format and that index is in range, which the unchecked
  // FormatData call and the erase below depend on.
  if (!FieldAt(f, index)) return false;
  // Records keep values by field id, and ids are never reused, so the
  // deleted field's values can no longer be reached.
  auto& fields = FormatData(f)->fields;
  // Later fields move down by one: after deleting field 2 of 3, the old field 3 answers to index
  // 2. Indices a caller kept must be looked up again, while record values follow their field
  // because they are keyed by id.
  fields.erase(fields.begin() + (index - 1));
  Doc(cbp).MarkChanged();
  return true;
}

Boolean GetFieldDefault(CallBackPtr cbp, MCObjectHandle format, Sint16 index, TVariableBlock& value) {
  HostField* field = FieldAt(Obj(cbp, format), index);
  if (!field) return false;
  value = field->defaultValue;
  return true;
}

Boolean SetFieldDefault(CallBackPtr cbp, MCObjectHandle format, Sint16 index, const TVariableBlock& value) {
  HostField* field = FieldAt(Obj(cbp, format), index);
  // The type must match the field's style exactly, since records without a value of their own hand
  // this default out as the field's value. They show a new default at once.
  if (!field || value.GetType() != StyleValueType(field->style)) return false;
  field->defaultValue = value;
  Doc(cbp).MarkChanged();
  return true;
}

Boolean GetFieldNumStyle(CallBackPtr cbp, MCObjectHandle format, Sint16 index, Uint8& numStyle, Uint8& accuracy) {
  HostField* field = FieldAt(Obj(cbp, format), index);
  if (!field) return false;
  numStyle = field->numStyle;
  accuracy = field->accuracy;
  return true;
}

Boolean SetFieldNumStyle(CallBackPtr cbp, MCObjectHandle format, Sint16 index, Uint8 numStyle, Uint8 accuracy) {
  HostField* field = FieldAt(Obj(cbp, format), index);
  if (!field) return false;
  field->numStyle = numStyle;
  field->accuracy = accuracy;
  Doc(cbp).MarkChanged();
  return true;
}

MCObjectHandle AttachRecord(CallBackPtr cbp, MCObjectHandle format, MCObjectHandle object) {
  HostObject* f = Obj(cbp, format);
  HostObject* o = Doc(cbp).Resolve(object);
  if (!o || o->type == kRecordFormatType || o->type == kFormatListType) return nullptr;
  // Looked up before attaching, because AttachRecord also returns a record that was there already.
  // Comparing with this keeps a repeated call from marking the document changed.
  HostObject* had = FindRecord(o, f);
  HostObject* record = host::AttachRecord(Doc(cbp), o, f);
  if (record && !had) Doc(cbp).MarkChanged();
  return record ? record->handle() : nullptr;
}

Boolean GetRecordField(CallBackPtr cbp, MCObjectHandle record, Sint16 index, TVariableBlock& value) {
  // True does not mean that the record stores a value: a field never set in it reads as the
  // format's default.
  return GetRecordValue(Obj(cbp, record), index, value);
}

Boolean SetRecordField(CallBackPtr cbp, MCObjectHandle record, Sint16 index, const TVariableBlock& value) {
  // Fails without marking the document when the record's format is gone, the index is out of range
  // or the value has another type than the field's style.
  if (!SetRecordValue(Obj(cbp, record), index, value)) return false;
  Doc(cbp).MarkChanged();
  return true;
}

MCObjectHandle FindAuxObject(CallBackPtr cbp, MCObjectHandle h, Sint16 type) {
  HostObject* o = Obj(cbp, h);
  if (!o) return nullptr;
  for (HostObject* aux : o->auxList())
    if (aux->type == type) return aux->handle();
  return nullptr;
}

MCObjectHandle NextAuxObject(CallBackPtr cbp, MCObjectHandle h, Sint16 type) {
  HostObject* o = Obj(cbp, h);
  // An object without an owner is in no auxiliary list, so there is nothing to walk.
  if (!o || !o->owner()) return nullptr;
  const auto& list = o->owner()->auxList();
  bool reached = false;
  for (HostObject* aux : list) {
    reached = reached || aux == o;
    if (reached && aux->type == type) return aux->handle();
  }
  return nullptr;
}

}  // namespace cb
}  // namespace host
