// The record wrapper against the in-process host's record formats.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "host/Records.h"
#include "support/RecordWrapper.h"
#include "tests/fixtures/PascalString.h"
#include "tests/fixtures/TestHost.h"

namespace {

using host::HostObject;
using testing_support::PascalText;
using testing_support::TestHost;
using P = testing_support::PascalString;

// A document with the format "Door" (Width real 36, Count integer 2, Open
// boolean, Label text) and an object carrying a record of it with Width 40.
class RecordWrapperTest : public ::testing::Test {
 protected:
  // Fields are numbered from 1 in the order they are added, so Width is 1, Count 2, Open 3 and
  // Label 4. The third argument is the style: 1 integer, 2 boolean, 3 real, 4 text. Only the
  // record's Width becomes 40 while the default stays 36, so a test can tell a value read from the
  // record from one read from the format.
  RecordWrapperTest() {
    door = host::NewRecordFormat(host.doc(), "Door");
    host::AddField(door, "Width", 3, TVariableBlock(36.0));
    host::AddField(door, "Count", 1, TVariableBlock(Sint32(2)));
    host::AddField(door, "Open", 2, TVariableBlock(true));
    host::AddField(door, "Label", 4, TVariableBlock(TXString("front")));
    record = host::AttachRecord(host.doc(), object, door);
    host::SetRecordValue(record, 1, TVariableBlock(40.0));
  }
  // Reads straight from the host, past the wrapper, so a setter is not judged by the wrapper's own
  // getter.
  TVariableBlock Stored(Sint16 index) {
    TVariableBlock v;
    host::GetRecordValue(record, index, v);
    return v;
  }
  // Must stay the first member: the initializers of layer and object below already call
  // host.doc(). The constructor body fills in door and record afterwards.
  TestHost host;
  HostObject* layer = host.doc().NewObject(kLayerType, "Layer-1", nullptr);
  HostObject* object = host.doc().NewObject(kRectType, "", layer);
  HostObject* door = nullptr;
  HostObject* record = nullptr;
};

TEST_F(RecordWrapperTest, ConstructorsBindByTheHandlesType) {
  HostObject* bare = host.doc().NewObject(kRectType, "", layer);
  struct Case {
    const char* name;
    // Each wrapper is built only when the loop reaches its case; the unique_ptr there takes over
    // the raw pointer.
    std::function<DVKRecordHandler*()> make;
    bool valid, recordBound;
    const char* formatName;
    MCObjectHandle object;
  };
  // A handle to a format or record binds by itself: the name beside it is ignored and
  // GetFormatName stays empty. A name is matched without regard to capitals and comes back in the
  // document's spelling, so "DOOR" yields "Door". GetObject returns the object only when the
  // record was found on it.
  const Case cases[] = {
      {"nothing", [] { return new DVKRecordHandler(); }, false, false, "", nullptr},
      {"format handle", [&] { return new DVKRecordHandler(door->handle(), TXString("ignored")); }, true, false, "",
       nullptr},
      {"record handle", [&] { return new DVKRecordHandler(record->handle(), TXString("ignored")); }, true, true, "",
       nullptr},
      {"object and name", [&] { return new DVKRecordHandler(object->handle(), TXString("Door")); }, true, true,
       "Door", object->handle()},
      {"object and name in other capitals",
       [&] { return new DVKRecordHandler(object->handle(), TXString("DOOR")); }, true, true, "Door",
       object->handle()},
      {"object without such a record", [&] { return new DVKRecordHandler(bare->handle(), TXString("Door")); }, true,
       false, "Door", nullptr},
      {"name only, other capitals", [] { return new DVKRecordHandler(TXString("dOOR")); }, true, false, "Door",
       nullptr},
  };
  for (const Case& c : cases) {
    std::unique_ptr<DVKRecordHandler> w(c.make());
    // -1 is neither the record's 40 nor the default 36, so an untouched variable shows that no
    // record answered and that the default was not used instead.
    double width = -1;
    w->GetValue(P("Width"), width);
    EXPECT_EQ(w->Valid(), c.valid) << c.name;
    EXPECT_EQ(width, c.recordBound ? 40.0 : -1.0) << c.name << " (kept without a record)";
    EXPECT_EQ(w->GetFormatName().ToUTF8(), c.formatName) << c.name;
    EXPECT_EQ(w->GetObject(), c.object) << c.name;
  }
}

TEST_F(RecordWrapperTest, RecordHandleWrapperReadsAndWrites) {
  // No object and an empty name are given; the record handle alone is enough to read and write by
  // field name.
  DVKRecordHandler w(record->handle(), TXString());
  w.SetValue(P("Count"), Sint32(9));
  Sint32 count = 0;
  w.GetValue(P("Count"), count);
  EXPECT_EQ(count, 9);
  EXPECT_EQ(Stored(2).GetLong(), 9);
}

TEST_F(RecordWrapperTest, FailedSetObjectDropsTheRecord) {
  DVKRecordHandler w(object->handle(), TXString("Door"));
  HostObject* bare = host.doc().NewObject(kRectType, "", layer);
  // After a false return the wrapper is in a mixed state: format and old object stay, but the old
  // record is gone, so Width reads 0 and not 40. A caller must not go on reading as if the former
  // record were still bound.
  EXPECT_FALSE(w.SetObject(bare->handle()));
  EXPECT_TRUE(w.Valid());
  EXPECT_EQ(w.GetObject(), object->handle()) << "the object stays as it was";
  EXPECT_EQ(w.GetCoordValue(P("Width")), 0.0) << "no record bound";

  // Attaching makes the missing record and binds both it and the object, which brings the wrapper
  // back to use. The call needs a format, so an unbound wrapper returns false.
  EXPECT_TRUE(w.AttachRecordToObject(bare->handle()));
  EXPECT_EQ(w.GetObject(), bare->handle());
  EXPECT_EQ(w.GetCoordValue(P("Width")), 36.0) << "a new record holds the defaults";
  EXPECT_FALSE(DVKRecordHandler().AttachRecordToObject(bare->handle()));
}

// Under the leak checker: the handlers let go are freed, not dropped.
TEST_F(RecordWrapperTest, InitAllReleasesTheFormatAndTheRecord) {
  DVKRecordHandler w(object->handle(), TXString("Door"));
  ASSERT_TRUE(w.Valid());
  w.InitAll();
  EXPECT_FALSE(w.Valid());
  double width = -1;
  w.GetValue(P("Width"), width);
  EXPECT_EQ(width, -1.0) << "no record bound";
  EXPECT_FALSE(w.SetObject(object->handle())) << "no format bound";
  // The return value alone could hide a field added anyway, so the host is asked too: door has
  // four fields and must not have gained a fifth.
  EXPECT_EQ(w.AddField(P("Height"), 2.0, 0), -1);
  EXPECT_EQ(host::FieldAt(door, 5), nullptr);
  // A second call finds nothing bound and must still be harmless.
  w.InitAll();
  EXPECT_FALSE(w.Valid());
}

TEST_F(RecordWrapperTest, AddFieldMakesTheStyleOfTheDefault) {
  EXPECT_EQ(DVKRecordHandler().AddField(P("X"), Sint32(1), 0), -1);
  // No format of this name exists yet, so constructing the wrapper by name creates it, empty and
  // ready for fields.
  DVKRecordHandler w{TXString("Panel")};
  ASSERT_TRUE(RecordFormatExist(TXString("Panel"))) << "the host made the format";
  struct Case {
    const char* name;
    std::function<short()> add;
    Sint16 style;
    const char* defaultText;
  };
  // The type of the default picks the field's style: both integer widths give 1, Boolean 2, double
  // 3 and a Pascal string 4. The default is compared as text so that one table can serve all the
  // styles.
  const Case cases[] = {
      {"boolean", [&] { return w.AddField(P("B"), Boolean(true), 0); }, 2, "True"},
      {"32-bit", [&] { return w.AddField(P("L"), Sint32(-7), 0); }, 1, "-7"},
      {"16-bit", [&] { return w.AddField(P("S"), Sint16(12), 0); }, 1, "12"},
      {"real", [&] { return w.AddField(P("R"), 2.25, 0); }, 3, "2.25"},
      {"text", [&] { return w.AddField(P("T"), static_cast<const unsigned char*>(P("caf\xC3\xA9")), 0); }, 4,
       "caf\xC3\xA9"},
  };
  for (const Case& c : cases) {
    // Indexes are positive, so -1 or 0 means that no field was added and the queries below would
    // have nothing to ask for.
    short index = c.add();
    ASSERT_GT(index, 0) << c.name;
    EXPECT_EQ(w.GetFieldStyle(index), c.style) << c.name;
    TRecordItem item(c.style);
    TXString text;
    ASSERT_TRUE(w.GetFieldDefault(index, item)) << c.name;
    item.GetFieldValueAsString(text);
    EXPECT_EQ(text.ToUTF8(), c.defaultText) << c.name;
  }
  // Field names differing only in capitals count as the same, so "b" collides with "B" and the
  // count stays at five.
  EXPECT_EQ(w.AddField(P("b"), Sint32(1), 0), -1) << "the host refuses a name in use";
  EXPECT_EQ(w.GetNumOfFields(), 5);
}

// What each getter leaves in a variable that held 7 (or the text "old").
TEST_F(RecordWrapperTest, GettersOnFailureKeepOrClearAsDocumented) {
  DVKRecordHandler unbound;
  DVKRecordHandler bound(object->handle(), TXString("Door"));
  using Get = std::function<std::string(const DVKRecordHandler&)>;
  // Turns results into text so that one table can hold every type. A double prints with six
  // decimals, hence "0.000000" for the coordinate getter; the real cases cast to int first to give
  // a plain "7" or "0".
  auto num = [](auto value) { return std::to_string(value); };
  struct Case {
    const char* name;
    Get get;
    const char* unboundResult;
    const char* failedResult;  // a name that is no field, or an index the host refuses
  };
  // With a record bound, a failed read clears the variable in every case. With nothing bound it
  // depends on the overload: strings and 16-bit integers are cleared, the by-name 32-bit, real and
  // boolean forms keep the old value, and by index only the boolean keeps it. Callers may lean on
  // either outcome, so a change to one form shows up here.
  const Case cases[] = {
      {"by name, 16-bit", [&](auto& w) { Sint16 v = 7; w.GetValue(P("Nope"), v); return num(v); }, "0", "0"},
      {"by name, 32-bit", [&](auto& w) { Sint32 v = 7; w.GetValue(P("Nope"), v); return num(v); }, "7", "0"},
      {"by name, real", [&](auto& w) { double v = 7; w.GetValue(P("Nope"), v); return num(int(v)); }, "7", "0"},
      {"by name, boolean", [&](auto& w) { Boolean v = true; w.GetValue(P("Nope"), v); return num(v); }, "1", "0"},
      {"by name, host string",
       [&](auto& w) { TXString v("old"); w.GetValue(P("Nope"), v); return v.ToUTF8(); }, "", ""},
      {"by name, Pascal",
       [&](auto& w) { P v("old"); w.GetValue(P("Nope"), v.data(), eUTF8); return PascalText(v.data()); }, "", ""},
      {"by name, UTF-8",
       [&](auto& w) { char v[8] = "old"; w.GetValue_UTF8(P("Nope"), v, 8); return std::string(v); }, "", ""},
      {"by index, 16-bit", [&](auto& w) { Sint16 v = 7; w.GetValue(short(99), v); return num(v); }, "0", "0"},
      {"by index, 32-bit", [&](auto& w) { Sint32 v = 7; w.GetValue(short(99), v); return num(v); }, "0", "0"},
      {"by index, real", [&](auto& w) { double v = 7; w.GetValue(short(99), v); return num(int(v)); }, "0", "0"},
      {"by index, boolean", [&](auto& w) { Boolean v = true; w.GetValue(short(99), v); return num(v); }, "1", "0"},
      {"by index, host string",
       [&](auto& w) { TXString v("old"); w.GetValue(short(99), v); return v.ToUTF8(); }, "", ""},
      {"default by name, 16-bit", [&](auto& w) { Sint16 v = 7; w.GetDefValue(P("Nope"), v); return num(v); }, "0",
       "0"},
      {"default by name, 32-bit", [&](auto& w) { Sint32 v = 7; w.GetDefValue(P("Nope"), v); return num(v); }, "7",
       "0"},
      {"default by name, host string",
       [&](auto& w) { TXString v("old"); w.GetDefValue(P("Nope"), v); return v.ToUTF8(); }, "", ""},
      {"coordinate by name", [&](auto& w) { return num(w.GetCoordValue(P("Nope"))); }, "0.000000", "0.000000"},
      {"millimetres by index", [&](auto& w) { return num(w.GetMMValue(short(99))); }, "0", "0"},
  };
  // The same getter runs against both wrappers, so each row pins down two separate failure paths.
  for (const Case& c : cases) {
    EXPECT_EQ(c.get(unbound), c.unboundResult) << c.name << ", nothing bound";
    EXPECT_EQ(c.get(bound), c.failedResult) << c.name << ", no such field";
  }
}

TEST_F(RecordWrapperTest, ValuesGoThroughTheFieldsOwnStyle) {
  DVKRecordHandler w(object->handle(), TXString("Door"));
  w.SetValue(P("Width"), Sint32(12));  // an integer into a real field
  EXPECT_EQ(Stored(1).GetReal(), 12.0);
  w.SetValue(short(2), 7.6);  // a real into an integer field rounds
  EXPECT_EQ(Stored(2).GetLong(), 8);
  // Text is parsed to suit the field: "false" becomes a boolean here, while "many" below cannot
  // become an integer and leaves the 8 in place.
  w.SetValue(P("Open"), TXString("false"));
  EXPECT_FALSE(Stored(3).GetBoolean());
  w.SetValue(P("Count"), TXString("many"));  // no number: nothing stored
  EXPECT_EQ(Stored(2).GetLong(), 8);
  // An unknown name is passed over without an error, as the setter returns nothing to check.
  w.SetValue(P("Nope"), Sint32(1));
  // Byte 8E is é in Mac Roman. It is converted on the way in, so the host holds the two UTF-8
  // bytes C3 A9, and converted back when read as Mac Roman below.
  w.SetValue(short(4), P("Caf\x8E"), eMacRoman);
  EXPECT_EQ(Stored(4).GetTXString().ToUTF8(), "Caf\xC3\xA9");

  unsigned char roman[256];
  w.GetValue(P("Label"), roman, eMacRoman);
  EXPECT_EQ(PascalText(roman), "Caf\x8E");
  Sint16 shortCount = 0;
  w.GetValue(P("Count"), shortCount);
  EXPECT_EQ(shortCount, 8);
  TXString width;
  w.GetValue(short(1), width);
  EXPECT_EQ(width.ToUTF8(), "12");

  // Without a record, setters change neither values nor defaults.
  DVKRecordHandler formatOnly{TXString("Door")};
  formatOnly.SetValue(P("Count"), Sint32(100));
  EXPECT_EQ(Stored(2).GetLong(), 8);
  // Defaults belong to the format, so these setters work without a record: Count goes from 2 to 5
  // and Width from 36 to 50.5.
  formatOnly.SetDefValue(P("Count"), Sint32(5));
  formatOnly.SetDefValue(short(1), 50.5);
  formatOnly.SetDefValue(P("Label"), TXString("back"));
  Sint32 count = 0;
  formatOnly.GetDefValue(P("Count"), count);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(formatOnly.GetDefCoordValue(P("Width")), 50.5);
  TXString label;
  formatOnly.GetDefValue(P("label"), label);
  EXPECT_EQ(label.ToUTF8(), "back");
}

TEST_F(RecordWrapperTest, TextsAreCutToTheirRooms) {
  std::string longText(300, 'x');
  host::SetRecordValue(record, 4, TVariableBlock(TXString(longText)));
  DVKRecordHandler w(object->handle(), TXString("Door"));
  unsigned char pascal[256];
  w.GetValue(P("Label"), pascal, eUTF8);
  // The text is cut to 254 bytes, one fewer than a length byte could express.
  EXPECT_EQ(pascal[0], 254);

  // With room for one byte only the terminator fits, so the 'z' must be overwritten with 0.
  char one[1] = {'z'};
  w.GetValue_UTF8(P("Label"), one, 1);
  EXPECT_EQ(one[0], 0);
  host::SetRecordValue(record, 4, TVariableBlock(TXString("ab\xC3\xA9")));  // é is two bytes
  // "ab", the two bytes of é and the terminator would need five bytes. Four would hold half of é,
  // so the whole character is dropped.
  char four[4];
  w.GetValue_UTF8(P("Label"), four, 4);
  EXPECT_STREQ(four, "ab") << "a character is never cut";

  std::string longName = std::string(61, 'n') + "\xC3\xA9" + "z";  // the 62nd byte starts é
  host::AddField(door, longName, 1, TVariableBlock(Sint32(0)));
  // One length byte and 62 bytes of text: the first byte of é would fit but not its second, so the
  // name ends after the 61 n's. Fields count from 1, so GetNumOfFields is also the index of the
  // field just added.
  unsigned char name[63];
  w.GetNameOfField(w.GetNumOfFields(), name);
  EXPECT_EQ(PascalText(name), std::string(61, 'n'));
}

TEST(RecordWrapperRounding, MillimetresRoundHalfAwayFromZeroAndClamp) {
  struct Case {
    double value;
    Sint32 expected;
  };
  // A value a hair below a half counts as the half, so 2.49999999995 gives 3, while 2.4999999 is
  // far enough away to give 2. Values outside the Sint32 range stop at its ends, and NaN gives 0.
  const Case cases[] = {{2.5, 3},           {-2.5, -3},          {2.4999999, 2},
                        {2.49999999995, 3}, {-2.49999999995, -3}, {3.0e9, 2147483647},
                        {-3.0e9, INT32_MIN}, {2147483647.0, 2147483647}, {0, 0},
                        {std::nan(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(RoundToMM(c.value), c.expected) << "value " << c.value;
}

TEST_F(RecordWrapperTest, MillimetresOfValuesAndDefaults) {
  // Default and value get different numbers, 10.4 and 20.6, so a getter reading the wrong one
  // would not return the expected 10 or 21.
  host::FieldAt(door, 1)->defaultValue = TVariableBlock(10.4);
  host::SetRecordValue(record, 1, TVariableBlock(20.6));
  DVKRecordHandler w(object->handle(), TXString("Door"));
  EXPECT_EQ(w.GetDefMMValue(P("Width")), 10);
  EXPECT_EQ(w.GetMMValue(P("Width")), 21);
  // The millimetres go in as an integer, yet the field must keep its real type, so 12 is stored as
  // 12.0.
  w.SetMMValue(short(1), 12);
  EXPECT_EQ(Stored(1).GetType(), TVariableBlock::kReal);
  EXPECT_EQ(Stored(1).GetReal(), 12.0);
}

TEST_F(RecordWrapperTest, FieldItemsByNameUseTheRecordsFormat) {
  DVKRecordHandler w(object->handle(), TXString("Door"));
  TRecordItem item(kFieldStyleInteger);
  ASSERT_TRUE(w.GetFieldObject(P("count"), item));
  Sint32 v = 0;
  item.GetFieldValue(v);
  EXPECT_EQ(v, 2);
  item.SetFieldValue(Sint32(3));
  EXPECT_TRUE(w.SetFieldObject(P("Count"), item));
  EXPECT_EQ(Stored(2).GetLong(), 3);
  EXPECT_FALSE(w.GetFieldObject(P("Nope"), item)) << "index 0 goes to the host, which refuses it";
  // The item still carries the integer style it was made with. Unlike SetValue, which converts,
  // this path refuses a style that differs from the field's.
  EXPECT_FALSE(w.SetFieldObject(P("Width"), item)) << "an integer item for a real field";
}

TEST_F(RecordWrapperTest, FormatQueriesAndFlags) {
  // Bound by name alone: the queries and flags below need only the format, not a record.
  DVKRecordHandler w{TXString("Door")};
  EXPECT_EQ(w.GetFieldIndex(P("OPEN")), 3);
  // A name must match in full; a mere beginning gives 0, which is no field's index since they
  // start at 1.
  EXPECT_EQ(w.GetFieldIndex(P("Ope")), 0);
  TXString name("old");
  w.GetNameOfField(2, name);
  EXPECT_EQ(name.ToUTF8(), "Count");
  w.GetNameOfField(9, name);
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_TRUE(w.SetFieldNumStyle(1, 2, 4));
  Uint8 style = 0, accuracy = 0;
  EXPECT_TRUE(w.GetFieldNumStyle(1, style, accuracy));
  // Packs both results into one number, 2 * 10 + 4, so swapped or missing values fail the check.
  EXPECT_EQ(style * 10 + accuracy, 24);
  w.HideFromUserInterface(1);
  EXPECT_TRUE(w.IsHiddenFromUserInterface());
  w.DeleteField(1);
  EXPECT_EQ(w.GetNumOfFields(), 3);
  EXPECT_FALSE(DVKRecordHandler().IsHiddenFromUserInterface());
}

TEST(RecordFormatExistTest, ComparesNamesAsTheHostDoes) {
  // Uses its own host, since the fixture's constructor would already have made a "Door" format.
  TestHost host;
  EXPECT_FALSE(RecordFormatExist(TXString("Door"))) << "no auxiliary object on the header";
  host.doc().AttachData(host.doc().header(), MakeOSType('S', 'O', '4', 'D'), {});
  EXPECT_FALSE(RecordFormatExist(TXString("Door"))) << "no format list";
  // With two formats present, the answer has to come from comparing names and not from the mere
  // existence of a list.
  host::NewRecordFormat(host.doc(), "Other");
  host::NewRecordFormat(host.doc(), "Door");
  EXPECT_TRUE(RecordFormatExist(TXString("door")));
  EXPECT_FALSE(RecordFormatExist(TXString("Doors")));
}

}  // namespace
