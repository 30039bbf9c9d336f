/*
 * Checks wildcard matching and the lookup of strings in JSON tables, which the fixture writes
 * below a temporary directory before adding it as a search root. A failed lookup gives nullopt.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "host/Resources.h"
#include "tests/fixtures/TestHost.h"

namespace {

// The star may match nothing, so "11000 " passes, but the space before it is required.
TEST(Wildcard, Matches) {
  EXPECT_TRUE(host::MatchWildcard("11000 *", "11000 Error messages.json"));
  EXPECT_TRUE(host::MatchWildcard("11000 *", "11000 "));
  EXPECT_FALSE(host::MatchWildcard("11000 *", "110000 x"));
  EXPECT_FALSE(host::MatchWildcard("11000 *", "11000"));
  EXPECT_TRUE(host::MatchWildcard("a*b*c", "aXXbYc"));
  EXPECT_FALSE(host::MatchWildcard("a*b*c", "aXXbY"));
}

class ResourceSetTest : public ::testing::Test {
 protected:
  void Write(const std::string& relative, const std::string& text) {
    auto file = dir.path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  testing_support::TempDir dir;
  host::ResourceSet set;
};

TEST_F(ResourceSetTest, LooksUpEntriesAndLaterRootsWin) {
  Write("base/Res/Strings/11000 Errors.json", R"({"1": "one", "2": "two"})");
  Write("over/Res/Strings/11000 Mine.json", R"({"1": "uno"})");
  set.AddSearchRoot(dir.path / "base");
  EXPECT_EQ(set.Lookup("Res/Strings/11000 *", "2"), "two");
  EXPECT_EQ(set.Lookup("Res/Strings/11000 *", "9"), std::nullopt);
  EXPECT_EQ(set.Lookup("Res/Strings/11001 *", "1"), std::nullopt);
  set.AddSearchRoot(dir.path / "over");
  // Both roots hold entry 1 in differently named files; the root added last answers.
  EXPECT_EQ(set.Lookup("Res/Strings/11000 *", "1"), "uno");
}

TEST_F(ResourceSetTest, DamagedTablesAndClimbingNamesGiveNothing) {
  Write("root/Res/Strings/11000 Bad.json", "{not json");
  Write("root/Res/Strings/11001 Numbers.json", R"({"1": 5})");
  Write("secret/Strings/1 x", R"({"1": "secret"})");
  set.AddSearchRoot(dir.path / "root");
  EXPECT_EQ(set.Lookup("Res/Strings/11000 *", "1"), std::nullopt);
  EXPECT_EQ(set.Lookup("Res/Strings/11001 *", "1"), std::nullopt);
  // This path and the next both lead from root to the neighbouring secret folder, where a valid
  // table exists. Getting nothing therefore shows that the climb is refused, not that a file is
  // absent.
  EXPECT_EQ(set.Lookup("../secret/Strings/1 *", "1"), std::nullopt);
  EXPECT_EQ(set.Lookup("Res/Strings/../../../secret/Strings/1 *", "1"), std::nullopt);
  EXPECT_EQ(set.Lookup("nolist", "1"), std::nullopt);
}

}  // namespace
