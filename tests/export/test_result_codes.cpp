// The export's result codes: the README's table and the alert each code
// shows agree with the enum.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "export/ResultCodes.h"
#include "support/ResourceStrings.h"
#include "tests/fixtures/TestHost.h"

namespace {

struct Code {
  const char* name;
  int value;
  bool answered;  // the routine can return it, so the README's table lists it
};
#define CODE(name, answered) {#name, name, answered}
const Code kCodes[] = {
    CODE(kExportDone, true),         CODE(kExportRefused, true),        CODE(kErrStore, true),
    CODE(kErrUpdateNotWritten, true), CODE(kErrNewNotWritten, true),    CODE(kErrNothingToExport, true),
    CODE(kErrNameTooLong, true),      CODE(kErrTextureNameTooLong, true), CODE(kErrNoSceneManager, true),
    CODE(kErrDuplicateName, true),    CODE(kErrOutOfMemory, true),      CODE(kErrSceneUnreadable, true),
    CODE(kErrSceneFormat, true),      CODE(kWalkCancelled, false),      CODE(kErrTooManyLights, false),
    CODE(kErrTableFull, false),       CODE(kErrTableNotStored, false),    CODE(kErrPrefsNotStored, false),
};
#undef CODE

// The rows "| code | `name` | meaning |" of the README.
std::map<std::string, int> ReadmeRows() {
  // A README that cannot be opened leaves the text empty and so the map too, which the caller's
  // ASSERT_FALSE reports.
  std::ifstream in(testing_support::SourceDir() / "README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  // The match stops at the bar after the name, leaving the line's end for the next row's leading
  // \n. "| 3 | `kErrStore` |" at a line start gives rows["kErrStore"] = 3.
  const std::regex row(R"(\n\| (-?[0-9]+) \| `(k[A-Za-z]+)` \|)");
  std::map<std::string, int> rows;
  for (auto it = std::sregex_iterator(s.begin(), s.end(), row); it != std::sregex_iterator(); ++it)
    rows[(*it)[2]] = std::stoi((*it)[1]);
  return rows;
}

TEST(ResultCodes, TheReadmeTableListsEveryAnsweredCodeWithItsValue) {
  const std::map<std::string, int> rows = ReadmeRows();
  ASSERT_FALSE(rows.empty()) << "no result-code table in README.md";
  size_t answered = 0;
  for (const Code& c : kCodes) {
    if (!c.answered) continue;
    ++answered;
    auto it = rows.find(c.name);
    ASSERT_NE(it, rows.end()) << c.name << " is missing from the README's table";
    EXPECT_EQ(it->second, c.value) << c.name;
  }
  // The loop has found all 13 answered names, so a 14th row can only be an extra one.
  EXPECT_EQ(rows.size(), answered) << "the README lists a code the routine does not answer";
}

// -1 as well: slvhost explains every code but 0 from the table.
TEST(ResultCodes, EveryErrorCodeHasAnAlertText) {
  testing_support::TestHost host;
  for (const Code& c : kCodes) {
    if (c.value == 0) continue;
    TXString text;
    GetSdkRString(text, kErrorStrings, short(c.value));
    EXPECT_FALSE(text.IsEmpty()) << c.name << " (" << c.value << ") has no entry in the error table";
  }
}

}  // namespace
