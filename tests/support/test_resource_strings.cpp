/*
 * Checks text lookup in resource tables, the error alert and language flag that depend on it, and
 * the debug trace. The lookup tests write small JSON tables into a temporary folder that is
 * registered as a search root, then compare both the text returned and the request the test host
 * recorded. The trace tests replace the system log sink with one that collects lines, so what was
 * written can be compared as plain strings.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/SystemLog.h"
#include "support/ResourceStrings.h"
#include "support/Trace.h"
#include "tests/fixtures/TestHost.h"

namespace {

using testing_support::TempDir;
using testing_support::TestHost;

// A host whose resource file holds just the given tables.
class ResourceFixture : public ::testing::Test {
 protected:
  // The search root is registered in SetUp, before a table exists, so tables are found at lookup
  // time. The temporary stream closes at the end of its statement, which puts the whole JSON on
  // disk before the caller's next lookup.
  void WriteTable(const std::string& fileName, const std::string& json) {
    auto folder = dir.path / "Solvane_Export_EN" / "Strings";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / fileName) << json;
  }
  void SetUp() override { host.app.resources().AddSearchRoot(dir.path); }
  const ::host::Host::ResourceRequest& LastRequest() { return host.app.resourceRequests().back(); }
  // Declared before host, so it is destroyed after it and the folder outlives the host that
  // searches it.
  TempDir dir;
  TestHost host;
};

TEST_F(ResourceFixture, LookupFormsListNameAndKey) {
  TXString text;
  GetSdkRString(text, 11001, 21);
  ASSERT_EQ(host.app.resourceRequests().size(), 1u);
  EXPECT_EQ(LastRequest().listName, "Solvane_Export_EN/Strings/11001 *");
  EXPECT_EQ(LastRequest().key, "21");
  EXPECT_EQ(LastRequest().flag, 1);

  GetSdkRString(text, 11000, -3, "Other");
  EXPECT_EQ(LastRequest().listName, "Other/Strings/11000 *");
  EXPECT_EQ(LastRequest().key, "-3");
}

TEST_F(ResourceFixture, OverlongResourceIdIsRefusedNotOverrun) {
  std::string fits(110, 'r');
  std::string tooLong(200, 'r');
  TXString text("kept");
  GetSdkRString(text, 11000, 1, fits.c_str());
  ASSERT_EQ(host.app.resourceRequests().size(), 1u);
  EXPECT_EQ(LastRequest().listName, fits + "/Strings/11000 *");
  GetSdkRString(text, 11000, 1, tooLong.c_str());
  // The count stays at 1 because the refused call ends before it reaches the host, and the text
  // keeps its old value.
  EXPECT_EQ(host.app.resourceRequests().size(), 1u);
  EXPECT_EQ(text, "kept");
}

TEST_F(ResourceFixture, MissingEntryLeavesTheText) {
  WriteTable("11001 Few.json", R"({"1": "one"})");
  TXString text("before");
  GetSdkRString(text, 11001, 2);
  EXPECT_EQ(text, "before");
  GetSdkRString(text, 11001, 1);
  EXPECT_EQ(text, "one");
}

TEST_F(ResourceFixture, LanguageFlag) {
  struct Case {
    const char* table;  // the 11005 table's JSON
    bool japanese;
  };
  // The first character decides: "1" and "1 Japanese" turn the flag on, while a leading blank, an
  // empty entry and a missing key 3 leave it off.
  const Case cases[] = {{R"({"3": "1"})", true},  {R"({"3": "1 Japanese"})", true}, {R"({"3": "0"})", false},
                        {R"({"3": " 1"})", false}, {R"({"3": ""})", false},          {R"({"4": "1"})", false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    // A new file name per case, so no cached table answers.
    std::filesystem::remove_all(dir.path / "Solvane_Export_EN");
    WriteTable("11005 Case" + std::to_string(n++) + ".json", c.table);
    host.app.resources().AddSearchRoot(dir.path);
    EXPECT_EQ(IsRunningJapanese(), c.japanese);
    EXPECT_EQ(LastRequest().listName, "Solvane_Export_EN/Strings/11005 *");
    EXPECT_EQ(LastRequest().key, "3");
  }
}

TEST(DoErrorTest, ShowsTheErrorTableEntryAndNothingForNonPositiveCodes) {
  TestHost host;
  // Comparing the call count shows that codes of zero or below return before touching the host,
  // which an empty alert list alone would not prove.
  Uint64 before = host.app.callCount();
  DoError(0);
  DoError(-5);
  EXPECT_EQ(host.app.callCount(), before);
  EXPECT_TRUE(host.app.alerts().empty());

  DoError(12);
  ASSERT_EQ(host.app.alerts().size(), 1u);
  EXPECT_NE(host.app.alerts()[0].find("150 lights"), std::string::npos) << host.app.alerts()[0];
}

TEST(ResourceFiles, ErrorTableHasTheCodesTheExportRaises) {
  TestHost host;
  for (int code : {1, 3, 9, 12, 13, 14, 24, 29, 30, 31, 32, 34, 36, 39, 40, 769, 770, 771, 772, 773, 774, 775, 776,
                   777, 778}) {
    TXString text;
    GetSdkRString(text, kErrorStrings, short(code));
    EXPECT_FALSE(text.IsEmpty()) << "no message for error " << code;
  }
  EXPECT_FALSE(IsRunningJapanese());
}

TEST(ResourceFiles, AnotherResourceSetOverridesTheLanguageFlag) {
  TempDir dir;
  std::filesystem::create_directories(dir.path / "Solvane_Export_EN" / "Strings");
  std::ofstream(dir.path / "Solvane_Export_EN" / "Strings" / "11005 Japanese.json") << R"({"3": "1 ja"})";
  TestHost host;
  host.app.resources().AddSearchRoot(dir.path);
  EXPECT_TRUE(IsRunningJapanese());
}

class LogCapture {
 public:
  // The sink holds a pointer to this object, so the destructor has to remove it; a later log line
  // would otherwise be appended to a destroyed vector.
  LogCapture() {
    platform::SetSystemLogSink([this](const std::string& line) { lines.push_back(line); });
  }
  ~LogCapture() { platform::SetSystemLogSink(nullptr); }
  std::vector<std::string> lines;
};

TEST(Trace, FormatsAndWritesNonEmptyMessages) {
  LogCapture log;
  DvkDebugAlways("%d", 0);
  DvkDebugAlways("%s", "");
  __SendToConsole("100%d done");
  // Three calls give two lines: the empty text writes nothing, and "100%d done" comes through with
  // its percent sign unformatted.
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0], "0");
  EXPECT_EQ(log.lines[1], "100%d done");
}

TEST(Trace, ValueForms) {
  LogCapture log;
  DvkDebugAlways(TransformMatrix::Identity());
  DvkDebugAlways(WorldPt(1.5, -2));
  DvkDebugAlways(WorldPt3(1, 2, 3));
  // The first byte is the length, 3, so the trace must stop after "abc" and leave out the X bytes.
  unsigned char pascal[8] = {3, 'a', 'b', 'c', 'X', 'X', 'X', 'X'};
  DvkDebugAlways(pascal);
  const std::vector<std::string> expected = {"i 1.00,0.00,0.00", "j 0.00,1.00,0.00", "k 0.00,0.00,1.00",
                                             "Off 0.00,0.00,0.00", "Pt 1.500,-2.000", "Pt3 1.000,2.000,3.000",
                                             "str:abc"};
  EXPECT_EQ(log.lines, expected);
}

TEST(Trace, LongMessageIsCutToTheBuffer) {
  LogCapture log;
  std::string big(5000, 'x');
  DvkDebugAlways("%s", big.c_str());
  ASSERT_EQ(log.lines.size(), 1u);
  // 1023 characters and the end byte make a buffer of 1024 bytes.
  EXPECT_EQ(log.lines[0].size(), 1023u);
}

}  // namespace
