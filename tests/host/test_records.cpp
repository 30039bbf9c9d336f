// The host's record formats and records: the callbacks, the drawing file and
// the parametric-object service.
#include <gtest/gtest.h>

#include <string>

#include "host/DrawingFile.h"
#include "host/Records.h"
#include "sdk/ParametricObjects.h"
#include "tests/fixtures/TestHost.h"

namespace {

using host::HostObject;
using testing_support::TestHost;

// Members are initialised in the order they are declared, so host has to come before layer, and
// layer before object, because each initialiser uses the ones above it.
class HostRecords : public ::testing::Test {
 protected:
  // Null comes back when the host refuses the name, as it does for an empty one or one already in
  // use.
  MCObjectHandle NewFormat(const char* name) { return GS_CreateRecordFormat(gCBP, TXString(name)); }
  TestHost host;
  HostObject* layer = host.doc().NewObject(kLayerType, "Layer-1", nullptr);
  HostObject* object = host.doc().NewObject(kRectType, "", layer);
};

// Names are compared without regard to capitals, but spaces count: "dOOr" finds the format and
// "Door " does not. The format keeps the spelling it was created with.
TEST_F(HostRecords, FormatNamesAreUniqueUnderHostEquality) {
  MCObjectHandle door = NewFormat("Door");
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(gSDK->GetObjectTypeN(door), kRecordFormatType);
  EXPECT_EQ(NewFormat("DOOR"), nullptr) << "a second format under other capitals";
  EXPECT_EQ(NewFormat(""), nullptr);
  EXPECT_EQ(GS_FindRecordFormat(gCBP, TXString("dOOr")), door);
  EXPECT_EQ(GS_FindRecordFormat(gCBP, TXString("Door ")), nullptr);
  TXString name;
  gSDK->GetObjectName(door, name);
  EXPECT_EQ(name.ToUTF8(), "Door");
  EXPECT_FALSE(GS_IsParametricFormat(gCBP, door));
}

// A successful call returns the new field's number, counted from 1, and a refused one returns -1
// and leaves the format unchanged.
TEST_F(HostRecords, AddFieldChecksNameStyleAndDefault) {
  MCObjectHandle f = NewFormat("F");
  ASSERT_EQ(GS_AddField(gCBP, f, TXString("Width"), 3, TVariableBlock(1.5), 0), 1);
  struct Case {
    const char* name;
    const char* field;
    Sint16 style;
    TVariableBlock value;
    Sint16 expected;
  };
  // The rows share one format and run in order, so the numbers 2, 3 and 4 depend on the rows
  // before them. Defaults are not converted: an integer is refused for the real style 3.
  const Case cases[] = {
      {"integer", "Count", 1, TVariableBlock(Sint32(4)), 2},
      {"boolean", "Open", 2, TVariableBlock(true), 3},
      {"text", "Label", 4, TVariableBlock(TXString("x")), 4},
      {"name in use under other capitals", "WIDTH", 3, TVariableBlock(2.0), -1},
      {"empty name", "", 1, TVariableBlock(Sint32(0)), -1},
      {"unknown style", "Odd", 5, TVariableBlock(Sint32(0)), -1},
      {"default of another type", "Depth", 3, TVariableBlock(Sint32(1)), -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GS_AddField(gCBP, f, TXString(c.field), c.style, c.value, 0), c.expected)
        << c.name << ": field \"" << c.field << "\" style " << c.style;
  // Width and the three accepted rows; the four refused ones added nothing.
  EXPECT_EQ(GS_GetFieldCount(gCBP, f), 4);
  EXPECT_EQ(GS_GetFieldIndex(gCBP, f, TXString("label")), 4);
  EXPECT_EQ(GS_GetFieldStyle(gCBP, f, 2), 1);
  // One past the last field: the style is 0, which none of the accepted fields has.
  EXPECT_EQ(GS_GetFieldStyle(gCBP, f, 5), 0);
}

// A record stores only what was set on it and reads the rest from the format's defaults. Values
// belong to the field and not to its number, so they stay right when fields are deleted.
TEST_F(HostRecords, RecordsHoldDefaultsUntilSetAndKeepValuesByField) {
  MCObjectHandle f = NewFormat("F");
  GS_AddField(gCBP, f, TXString("A"), 1, TVariableBlock(Sint32(1)), 0);
  GS_AddField(gCBP, f, TXString("B"), 1, TVariableBlock(Sint32(2)), 0);
  GS_AddField(gCBP, f, TXString("C"), 4, TVariableBlock(TXString("c")), 0);
  MCObjectHandle record = GS_AttachRecord(gCBP, f, object->handle());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(GS_AttachRecord(gCBP, f, object->handle()), record) << "one record per format";
  EXPECT_EQ(GS_GetDefinition(gCBP, record), f);

  EXPECT_TRUE(GS_SetRecordField(gCBP, record, 3, TVariableBlock(TXString("set"))));
  EXPECT_FALSE(GS_SetRecordField(gCBP, record, 2, TVariableBlock(2.5))) << "a real into an integer field";
  // B has no value of its own in the record, as the real number was refused above. The new default
  // 20 therefore shows through when B is read later.
  EXPECT_TRUE(GS_SetFieldDefault(gCBP, f, 2, TVariableBlock(Sint32(20))));

  // Deleting the first field moves the others down; their values go with them.
  ASSERT_TRUE(GS_DeleteField(gCBP, f, 1));
  TVariableBlock v;
  ASSERT_TRUE(GS_GetRecordField(gCBP, record, 1, v));
  EXPECT_EQ(v.GetLong(), 20) << "B follows its new default";
  ASSERT_TRUE(GS_GetRecordField(gCBP, record, 2, v));
  EXPECT_EQ(v.GetTXString().ToUTF8(), "set");
  EXPECT_FALSE(GS_GetRecordField(gCBP, record, 3, v));
  // A new field of a deleted one's name does not inherit its values.
  GS_AddField(gCBP, f, TXString("A"), 1, TVariableBlock(Sint32(7)), 0);
  ASSERT_TRUE(GS_GetRecordField(gCBP, record, 3, v));
  EXPECT_EQ(v.GetLong(), 7);

  // The drawing header and a format itself cannot carry records, and an ordinary object cannot
  // stand in for a format.
  EXPECT_EQ(GS_AttachRecord(gCBP, f, GS_GetDrawingHeader(gCBP)), nullptr);
  EXPECT_EQ(GS_AttachRecord(gCBP, f, f), nullptr);
  EXPECT_EQ(GS_AttachRecord(gCBP, object->handle(), object->handle()), nullptr) << "no format";
}

// Data objects and records share one list in the order they were attached, which is why the types
// alternate between 1 and 48 instead of being grouped by kind.
TEST_F(HostRecords, AuxiliaryObjectsAreWalkedInOrder) {
  host.doc().AttachData(object, MakeOSType('A', 'B', 'C', 'D'), {1});
  HostObject* first = host::AttachRecord(host.doc(), object, host::NewRecordFormat(host.doc(), "R1"));
  host.doc().AttachData(object, MakeOSType('E', 'F', 'G', 'H'), {});
  HostObject* second = host::AttachRecord(host.doc(), object, host::NewRecordFormat(host.doc(), "R2"));

  std::vector<Sint16> types;
  for (MCObjectHandle aux = GS_FirstAuxObject(gCBP, object->handle()); aux; aux = GS_NextObject(gCBP, aux))
    types.push_back(gSDK->GetObjectTypeN(aux));
  EXPECT_EQ(types, (std::vector<Sint16>{1, 48, 1, 48}));

  MCObjectHandle r = GS_FindAuxObject(gCBP, object->handle(), 48);
  EXPECT_EQ(r, first->handle());
  EXPECT_EQ(GS_NextAuxObject(gCBP, r, 48), r) << "the start counts";
  // The search includes its starting object, so a loop has to step to the next object first or it
  // would find the same record again and never end.
  EXPECT_EQ(GS_NextAuxObject(gCBP, GS_NextObject(gCBP, r), 48), second->handle());
  EXPECT_EQ(GS_NextAuxObject(gCBP, GS_NextObject(gCBP, second->handle()), 48), nullptr);
  EXPECT_EQ(GS_FindDataObject(gCBP, object->handle(), 0), nullptr) << "records are not data objects";
}

// The plain record is attached first and must be passed over. Of the two parametric ones the
// earlier, Door, gives the name.
TEST_F(HostRecords, ParametricFormatNameIsTheFirstParametricRecords) {
  HostObject* plugin = host.doc().NewObject(kPluginObjectType, "", layer);
  host::AttachRecord(host.doc(), plugin, host::NewRecordFormat(host.doc(), "Plain"));
  host::AttachParametricRecord(host.doc(), plugin, "Door");
  host::AttachParametricRecord(host.doc(), plugin, "Window");
  TXString name("stale");
  EXPECT_TRUE(GS_GetParametricFormatName(gCBP, plugin->handle(), name));
  EXPECT_EQ(name.ToUTF8(), "Door");
  // name still holds "Door" from the call before, so finding it empty shows that a failed call
  // clears its output.
  EXPECT_FALSE(GS_GetParametricFormatName(gCBP, object->handle(), name));
  EXPECT_TRUE(name.IsEmpty());
  // Under the host's equality "plain" is the existing format Plain, which is not parametric. It is
  // neither reused nor joined by a second format of that name.
  EXPECT_EQ(host::AttachParametricRecord(host.doc(), plugin, "plain"), nullptr) << "not a parametric format";
}

// The sample takes the reader's less obvious paths: a real field given the integer 40, a value
// whose key "hinge" differs from the field in capitals, fields left to their defaults, a format
// without fields, and an object that names its parametric format directly.
std::string DrawingWithRecords() {
  return R"({
  "format": "solvane-drawing",
  "version": 1,
  "header": {"data": [{"tag": "SO4D", "bytes": "AQI="}]},
  "recordFormats": [
    {"name": "Door", "parametric": true, "hidden": true, "fields": [
      {"name": "Width", "style": "real", "default": 36.5, "numStyle": [2, 3]},
      {"name": "Count", "style": "integer", "default": -4, "flag": 1},
      {"name": "Open", "style": "boolean", "default": true},
      {"name": "Hinge", "style": "text", "default": "L", "choices": [{"value": "L", "text": "Left"}, {"value": "R", "text": "Right"}]}
    ]},
    {"name": "Plain"}
  ],
  "objects": [
    {"type": 31, "name": "Layer-1", "children": [
      {"type": 86, "records": [{"format": "Plain"}, {"format": "Door", "values": {"Width": 40, "hinge": "R"}}],
       "data": [{"tag": "LIGH", "bytes": ""}]},
      {"type": 86, "parametricFormat": "NNA_DesignLayerViewport"}
    ]}
  ]
}
)";
}

TEST(HostRecordFile, RecordsAndFormatsRoundTrip) {
  auto doc = host::ParseDrawing(DrawingWithRecords(), "records.json");
  HostObject* door = host::FindRecordFormat(*doc, TXString("door"));
  ASSERT_NE(door, nullptr);
  EXPECT_TRUE(door->recordData()->parametric);
  EXPECT_TRUE(door->recordData()->hidden);
  ASSERT_EQ(door->recordData()->fields.size(), 4u);
  // The second number of the field's numStyle pair.
  EXPECT_EQ(host::FieldAt(door, 1)->accuracy, 3);
  EXPECT_EQ(host::FieldAt(door, 2)->flag, 1);
  // Fields are counted from 1 and choices from 0, so this is the second choice of the fourth
  // field.
  EXPECT_EQ(host::FieldAt(door, 4)->choices.at(1).text, "Right");

  HostObject* plugin = doc->topLevel()[0]->children[0];
  // The object's first record is of the format Plain, so the lookup has to go by the parametric
  // flag and not by position.
  HostObject* record = host::ParametricRecord(plugin);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->definition(), door);
  TVariableBlock v;
  ASSERT_TRUE(host::GetRecordValue(record, 1, v));
  EXPECT_EQ(v.GetReal(), 40.0) << "an integer in the file is a real field's number";
  ASSERT_TRUE(host::GetRecordValue(record, 2, v));
  // The file gives no value for this field, so the format's default is read through the record.
  EXPECT_EQ(v.GetLong(), -4);
  ASSERT_TRUE(host::GetRecordValue(record, 4, v));
  EXPECT_EQ(v.GetTXString().ToUTF8(), "R");
  ASSERT_NE(doc->FindDataObject(plugin, MakeOSType('L', 'I', 'G', 'H')), nullptr);

  HostObject* viewport = doc->topLevel()[0]->children[1];
  HostObject* shorthand = host::ParametricRecord(viewport);
  ASSERT_NE(shorthand, nullptr);
  // No format of this name is listed in the file; reading the short form creates it together with
  // the record.
  EXPECT_EQ(shorthand->definition()->name, "NNA_DesignLayerViewport");

  std::string text = host::FormatDrawing(*doc);
  EXPECT_EQ(text.find("parametricFormat"), std::string::npos) << "written as a format and a record";
  auto back = host::ParseDrawing(text, "again.json");
  // The output is compared with a second pass and not with the sample, because the short form is
  // written out in full and the text differs from what was read.
  EXPECT_EQ(host::FormatDrawing(*back), text);
  EXPECT_NE(back->FindDataObject(back->header(), MakeOSType('S', 'O', '4', 'D')), nullptr);
}

// Each row breaks one thing in an otherwise valid drawing and expects the message to give the path
// to that element, with list positions counted from 0.
TEST(HostRecordFile, MalformedRecordsNameThePlace) {
  struct Case {
    const char* name;
    const char* formats;  // the root's recordFormats
    const char* records;  // the one object's records
    const char* expected;
  };
  // The integer case uses 2147483648, one more than a signed 32-bit field can hold. In the last
  // row the raw string keeps the JSON escape intact, so the parser meets the control character and
  // the message has to show it as the visible text \x07.
  const Case cases[] = {
      {"formats not a list", R"({})", "[]", "/recordFormats: expected a list"},
      {"format without a name", R"([{"fields": []}])", "[]", "/recordFormats/0/name: missing"},
      {"empty format name", R"([{"name": ""}])", "[]", "/recordFormats/0/name: a record format needs a name"},
      {"second format under other capitals", R"([{"name": "A"}, {"name": "a"}])", "[]",
       "/recordFormats/1/name: a second record format"},
      {"unknown format member", R"([{"name": "A", "colour": 1}])", "[]", "/recordFormats/0/colour: unknown member"},
      {"unknown style", R"([{"name": "A", "fields": [{"name": "F", "style": "date"}]}])", "[]",
       "/recordFormats/0/fields/0/style: unknown field style \"date\""},
      {"default of another type", R"([{"name": "A", "fields": [{"name": "F", "style": "integer", "default": 1.5}]}])",
       "[]", "/recordFormats/0/fields/0/default: an integer field holds an integer"},
      {"integer out of range",
       R"([{"name": "A", "fields": [{"name": "F", "style": "integer", "default": 2147483648}]}])", "[]",
       "/recordFormats/0/fields/0/default: an integer field"},
      {"second field of a name",
       R"([{"name": "A", "fields": [{"name": "F", "style": "real"}, {"name": "f", "style": "text"}]}])", "[]",
       "/recordFormats/0/fields/1/name: a second field"},
      {"flag too large", R"([{"name": "A", "fields": [{"name": "F", "style": "real", "flag": 256}]}])", "[]",
       "/recordFormats/0/fields/0/flag: expected an integer from 0 to 255"},
      {"choice without a value",
       R"([{"name": "A", "fields": [{"name": "F", "style": "text", "choices": [{"text": "x"}]}]}])", "[]",
       "/recordFormats/0/fields/0/choices/0/value: missing"},
      {"record of no format", "[]", R"([{"format": "Gone"}])",
       "/objects/0/children/0/records/0/format: no record format named \"Gone\""},
      {"second record of a format", R"([{"name": "A"}])", R"([{"format": "A"}, {"format": "a"}])",
       "/objects/0/children/0/records/1/format: a second record"},
      {"value of no field", R"([{"name": "A"}])", R"([{"format": "A", "values": {"X": 1}}])",
       "/objects/0/children/0/records/0/values/X: no field of this name"},
      {"value of another type", R"([{"name": "A", "fields": [{"name": "F", "style": "boolean"}]}])",
       R"([{"format": "A", "values": {"F": 1}}])", "/objects/0/children/0/records/0/values/F: expected true or false"},
      {"control character in a name", "[]", R"([{"format": "\u0007Gone"}])",
       "/objects/0/children/0/records/0/format: no record format named \"\\x07Gone\""},
  };
  for (const Case& c : cases) {
    // The fragments are pasted in as they are, so each has to be valid JSON. The object sits in
    // the first layer, hence the /objects/0/children/0 at the start of the record paths.
    std::string text = std::string(R"({"format": "solvane-drawing", "version": 1, "recordFormats": )") + c.formats +
                       R"(, "objects": [{"type": 31, "children": [{"type": 86, "records": )" + c.records + "}]}]}";
    try {
      host::ParseDrawing(text, "bad.json");
      // Reached only when the malformed text was accepted without an exception.
      ADD_FAILURE() << c.name << ": loaded " << text;
    } catch (const host::DrawingFileError& e) {
      std::string message = e.what();
      // A substring search, so a row may give just the start of a message; the file name and the
      // words before the path are still checked.
      EXPECT_NE(message.find(std::string("bad.json: at ") + c.expected), std::string::npos)
          << c.name << "\n  message:  " << message << "\n  expected: " << c.expected;
    }
  }
  // The shorthand names a parametric format only.
  EXPECT_THROW(host::ParseDrawing(R"({"format": "solvane-drawing", "version": 1, "recordFormats": [{"name": "A"}],
                                      "objects": [{"type": 31, "children": [{"type": 86, "parametricFormat": "A"}]}]})",
                                  "bad.json"),
               host::DrawingFileError);
}

// The way to a popup's choices leads from the object to its number, from there to a provider, and
// after Update to a widget and its data. The expected answers come from the format's fields.
TEST_F(HostRecords, ParametricServiceGivesPopupChoicesOfTheParametricRecord) {
  HostObject* plugin = host.doc().NewObject(kPluginObjectType, "", layer);
  HostObject* record = host::AttachParametricRecord(host.doc(), plugin, "Door");
  HostObject* format = record->definition();
  host::AddField(format, "Width", 3, TVariableBlock(1.0));
  host::AddField(format, "Hinge", 4, TVariableBlock(TXString("L")));
  // Only this field gets choices, so its widget is a popup while Width's widget holds a plain
  // value.
  host::FieldAt(format, 2)->choices = {{"L", "Left"}, {"R", "Right"}};

  ISdkUnknown* unknown = nullptr;
  ASSERT_EQ(GS_SdkQueryInterface(gCBP, &IID_ParametricObjects, &unknown), kVCOMError_NoError);
  auto* service = static_cast<IParametricObjects*>(unknown);
  EXPECT_EQ(service->GetObjectNumber(object->handle()), 0) << "not a parametric object";
  Sint32 number = service->GetObjectNumber(plugin->handle());
  ASSERT_GT(number, 0);
  // Asking again for the same object gives the same number and not a new one.
  EXPECT_EQ(service->GetObjectNumber(plugin->handle()), number);
  // A number the service has not given out has no provider.
  EXPECT_EQ(service->GetWidgetProvider(number + 1, -1), nullptr);
  IWidgetProvider* provider = service->GetWidgetProvider(number, -1);
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(provider->GetWidgetByParamIndex(2), nullptr) << "no widgets before the update";
  ASSERT_TRUE(provider->Update());
  ASSERT_NE(provider->GetWidgetByParamIndex(1), nullptr);
  EXPECT_EQ(provider->GetWidgetByParamIndex(1)->GetData()->GetKind(), EWidgetDataKind::kValue);
  IWidgetData* data = provider->GetWidgetByParamIndex(2)->GetData();
  // The cast below is not checked at run time, so the kind has to be confirmed first, and the
  // assertion ends the test if it is another one.
  ASSERT_EQ(data->GetKind(), EWidgetDataKind::kPopup);
  auto* popup = static_cast<IWidgetDataPopup*>(data);
  TXString value, text;
  ASSERT_EQ(popup->GetChoiceCount(), 2);
  // Choices are counted from 0 and parameters from 1: choice 1 is the second of two and choice 2
  // does not exist, while parameter 2 is the last field and 3 has no widget.
  ASSERT_TRUE(popup->GetChoice(1, value, text));
  EXPECT_EQ(value.ToUTF8(), "R");
  EXPECT_EQ(text.ToUTF8(), "Right");
  EXPECT_FALSE(popup->GetChoice(2, value, text));
  EXPECT_EQ(provider->GetWidgetByParamIndex(3), nullptr);
  service->Release();
}

// Compares the identifier as it lies in memory, so the byte order within its members matters as
// well as their values.
TEST(HostRecordFile, ParametricServiceIdentifierHasItsStoredBytes) {
  const Uint8 stored[16] = {0x99, 0xeb, 0x57, 0x22, 0x8e, 0xe0, 0x0c, 0x48,
                            0x88, 0xa7, 0xd6, 0x6b, 0x5e, 0x2f, 0xb3, 0x86};
  EXPECT_EQ(std::memcmp(&IID_ParametricObjects, stored, 16), 0);
}

}  // namespace
