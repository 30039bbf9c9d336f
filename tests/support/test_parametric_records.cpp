// Parametric records and their popup parameters against the in-process host.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/Records.h"
#include "support/ParametricRecords.h"
#include "tests/fixtures/PascalString.h"
#include "tests/fixtures/TestHost.h"

namespace {

using host::HostObject;
using testing_support::TestHost;
using P = testing_support::PascalString;

// A plug-in object carrying a record of the plain format "Plain" and then
// one of the parametric format "Door": Width (real), Hinge (popup A, B, C,
// value "c"), Label (text, no popup), Blank (popup with an empty value).
class ParametricTest : public ::testing::Test {
 protected:
  // Attachment order matters: "Plain" goes on first and also has a field called Hinge, so a lookup
  // that ignores the format name would meet the wrong record. Fields count from 1 in the order
  // they are added, which makes Width 1, Hinge 2, Label 3 and Blank 4.
  ParametricTest() {
    HostObject* plain = host::NewRecordFormat(host.doc(), "Plain");
    host::AddField(plain, "Hinge", 4, TVariableBlock(TXString("A")));
    host::AttachRecord(host.doc(), plugin, plain);
    record = host::AttachParametricRecord(host.doc(), plugin, "Door");
    HostObject* door = record->definition();
    host::AddField(door, "Width", 3, TVariableBlock(36.0));
    host::AddField(door, "Hinge", 4, TVariableBlock(TXString("c")));
    host::AddField(door, "Label", 4, TVariableBlock(TXString("front")));
    host::AddField(door, "Blank", 4, TVariableBlock(TXString()));
    // Each pair holds the stored value and then the shown text. Hinge stores "c" while the third
    // choice has "C", so the expected position 3 depends on a comparison that ignores case.
    host::FieldAt(door, 2)->choices = {{"A", "Left"}, {"B", "Right"}, {"C", "Centre"}};
    // The first choice has an empty value, just like the field itself. The tests still expect 0
    // for this field, so an empty value must not be matched against the choices.
    host::FieldAt(door, 4)->choices = {{"", "none"}, {"x", "x"}};
  }
  // Reads the field straight from the host, so checks on a write do not depend on the class under
  // test.
  std::string Stored(Sint16 index) {
    TVariableBlock v;
    host::GetRecordValue(record, index, v);
    return v.GetTXString().ToUTF8();
  }
  TestHost host;
  // Members are initialised in declaration order: host must stand before layer, and layer before
  // plugin, since each initialiser uses the one above it.
  HostObject* layer = host.doc().NewObject(kLayerType, "Layer-1", nullptr);
  HostObject* plugin = host.doc().NewObject(kPluginObjectType, "", layer);
  HostObject* record = nullptr;
};

TEST_F(ParametricTest, BindsOnlyTheParametricFormatOfThatName) {
  struct Case {
    const char* formatName;
    bool valid;
  };
  // Case is ignored but a trailing blank is not. "Plain" is attached to the object and still gives
  // an invalid binding, because it is not parametric.
  const Case cases[] = {{"Door", true}, {"dOOR", true}, {"Door ", false}, {"Plain", false}, {"", false}};
  for (const Case& c : cases) {
    DVKParametric p(plugin->handle(), TXString(c.formatName));
    EXPECT_EQ(p.Valid(), c.valid) << "format name \"" << c.formatName << "\"";
    // The object handle is kept even when no record could be bound.
    EXPECT_EQ(p.GetObject(), plugin->handle()) << c.formatName;
  }
  // Bound to the record of "Door", not to the plain one before it.
  EXPECT_EQ(DVKParametric(plugin->handle(), TXString("Door")).GetMenuChoice(P("Hinge"), 0), 3);
}

TEST_F(ParametricTest, MenuChoiceIsThePositionOfTheFieldsValue) {
  DVKParametric p(plugin->handle(), TXString("Door"));
  host::SetRecordValue(record, 3, TVariableBlock(TXString("B")));  // Label holds a choice text, but is no popup
  struct Case {
    const char* name;
    std::function<short()> get;
    short expected;
  };
  const Case cases[] = {
      {"value in other capitals, by index", [&] { return p.GetMenuChoice(short(2), 0); }, 3},
      {"by Pascal name", [&] { return p.GetMenuChoice(P("hinge"), 0); }, 3},
      {"by host-string name", [&] { return p.GetMenuChoice(TXString("HINGE"), 0); }, 3},
      {"field that is no popup", [&] { return p.GetMenuChoice(short(3), 0); }, 0},
      {"empty value", [&] { return p.GetMenuChoice(short(4), 0); }, 0},
      {"name that is no field", [&] { return p.GetMenuChoice(P("Colour"), 0); }, 0},
      {"index the host refuses", [&] { return p.GetMenuChoice(short(9), 0); }, 0},
      {"nothing bound",
       [&] { return DVKParametric(plugin->handle(), TXString("Plain")).GetMenuChoice(short(1), 0); }, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.get(), c.expected) << c.name;

  // p was built before this change and gave 3 for the field until now. Expecting 0 shows that the
  // value is read at each call, not remembered from construction.
  host::SetRecordValue(record, 2, TVariableBlock(TXString("Z")));
  EXPECT_EQ(p.GetMenuChoice(short(2), 0), 0) << "a value that matches no choice";
}

TEST_F(ParametricTest, SetMenuChoiceStoresTheChoicesValue) {
  DVKParametric p(plugin->handle(), TXString("Door"));
  p.SetMenuChoice(short(2), 0, 0);
  // Hinge has three choices, so 4 is the first number past the end, as 0 is the last one before
  // the start.
  p.SetMenuChoice(short(2), 0, 4);
  EXPECT_EQ(Stored(2), "c") << "choices 0 and count + 1 change nothing";
  p.SetMenuChoice(short(2), 0, 1);
  EXPECT_EQ(Stored(2), "A");
  p.SetMenuChoice(P("HINGE"), 0, 2);
  EXPECT_EQ(Stored(2), "B");
  p.SetMenuChoice(TXString("Hinge"), 0, 3);
  EXPECT_EQ(Stored(2), "C");
  p.SetMenuChoice(short(3), 0, 1);
  EXPECT_EQ(Stored(3), "front") << "no popup";
  p.SetMenuChoice(P("Colour"), 0, 1);

  // A choice value of 70 bytes is stored as its first 62, the same limit that applies to field
  // names.
  host::FieldAt(record->definition(), 2)->choices[0].value = std::string(70, 'v');
  p.SetMenuChoice(short(2), 0, 1);
  EXPECT_EQ(Stored(2), std::string(62, 'v'));
}

TEST_F(ParametricTest, LongHostStringNamesAreLookedUpUnderTheirFirst62Bytes) {
  std::string name62(62, 'n');
  HostObject* door = record->definition();
  host::AddField(door, name62, 4, TVariableBlock(TXString("B")));
  // The fixture has already added four fields, so this one has index 5.
  host::FieldAt(door, 5)->choices = {{"A", "A"}, {"B", "B"}};
  DVKParametric p(plugin->handle(), TXString("Door"));
  EXPECT_EQ(p.GetMenuChoice(TXString(name62 + "tail"), 0), 2) << "found as the field of the cut name";
  // The first 62 bytes are 61 times n and an x, which differ from the field's name in the last
  // byte alone. No field may be found, and the write below must leave "B" in place.
  EXPECT_EQ(p.GetMenuChoice(TXString(std::string(61, 'n') + "xtail"), 0), 0);
  p.SetMenuChoice(TXString(std::string(61, 'n') + "xtail"), 0, 1);
  EXPECT_EQ(Stored(5), "B");
  p.SetMenuChoice(TXString(name62 + "tail"), 0, 1);
  EXPECT_EQ(Stored(5), "A");
}

TEST_F(ParametricTest, RecordHandleConstructorBindsTheRecordButNoNamedFormat) {
  // Valid follows the record handle, while GetObject and the lookup by name go through the format
  // name, which is empty here. That is why a valid binding gives a null object and choice 0.
  DVKParametric p(plugin->handle(), record->handle());
  EXPECT_TRUE(p.Valid());
  EXPECT_EQ(p.GetObject(), nullptr) << "no record of an empty format name on the object";
  EXPECT_EQ(p.GetMenuChoice(P("Hinge"), 0), 0) << "the host makes no format of an empty name";
}

}  // namespace
