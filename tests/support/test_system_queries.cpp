// System queries: the system text, URLs, bundle versions of folders, dates in
// seconds since 1904, the locale and the user's folders under a set
// environment, the Command key and the current time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Dates.h"
#include "platform/Events.h"
#include "platform/ProcessInfo.h"
#include "platform/Workspace.h"
#include "support/SystemQueries.h"
#include "support/SystemServices.h"
#include "tests/fixtures/ScopedEnvironment.h"
#include "tests/fixtures/TestHost.h"
#include "tests/support/text_helpers.h"

namespace fs = std::filesystem;
using testing_support::PascalText;
using testing_support::TempDir;

namespace {

// Sets environment variables for one test and puts them back.
class Environment : public ::testing::Test {
 protected:
  // An empty optional stands for a variable that is not set, which is a different case from an
  // empty string; the locale table uses both for LC_ALL.
  void Set(const char* name, const std::optional<std::string>& value) { env.Set(name, value); }
  testing_support::ScopedEnvironment env;
};

// ---- System text and URLs ------------------------------------------------------

TEST(SystemInfo, NameAndVersionInBothForms) {
  struct Case {
    const char* name;
    std::string version;
    std::string expected;
  } cases[] = {
      {"usual version", "10.15.7", "MacOS 10.15.7"},
      {"longest version", std::string(150, '9'), "MacOS " + std::string(kSystemVersionTextSize - 1, '9')},
  };
  for (const Case& c : cases) {
    platform::SetSystemVersion(c.version, std::nullopt);
    // A Pascal string has one length byte and at most 255 characters, so 256 bytes hold the
    // longest one. The element type of the buffer picks the overload: unsigned char for the Pascal
    // form, char for the C form.
    std::vector<unsigned char> P(256, 0xEE);
    GetSystemInfo(P.data());
    std::vector<char> C(kSystemInfoTextSize, 'X');
    GetSystemInfo(C.data());
    EXPECT_EQ(PascalText(P.data()), c.expected) << c.name;
    EXPECT_EQ(std::string(C.data()), c.expected) << c.name;
  }
  // The version override is global to the process, so it is taken back before other tests run.
  platform::SetSystemVersion(std::nullopt, std::nullopt);
}

TEST(LaunchURL, BothFormsReachTheWorkspace) {
  platform::ClearRecordedServiceRequests();
  auto p = testing_support::PascalString("  https://example.org/a?b=1 ");
  DVKLaunchURL(p.data());
  DVKLaunchURL("mailto:ann@example.org");
  // Blanks around a URL are trimmed, as the first request shows, so a text of blanks becomes empty
  // and is dropped. A bare nullptr would fit both overloads equally well, hence the casts below.
  auto blank = testing_support::PascalString("   ");
  DVKLaunchURL(blank.data());
  DVKLaunchURL(static_cast<const char*>(nullptr));
  DVKLaunchURL(static_cast<const unsigned char*>(nullptr));
  auto r = platform::RecordedServiceRequests();
  ASSERT_EQ(r.size(), 2u) << "a blank selection and null reach nothing";
  EXPECT_EQ(r[0].target, "https://example.org/a?b=1");
  EXPECT_TRUE(r[0].accepted);
  EXPECT_EQ(r[1].target, "mailto:ann@example.org");
}

// ---- Bundle versions -----------------------------------------------------------

TEST(BundleVersion, OfTheFolderAtAReference) {
  TempDir dir;
  struct Case {
    const char* name;
    std::optional<std::string> info;  // Info.json; none: no file
    short result;
    const char* version;
  } cases[] = {
      {"with a version", R"({"identifier": "com.example.qb1", "shortVersion": "2.5.1"})", 0, "2.5.1"},
      {"without a version", R"({"identifier": "com.example.qb2"})", 0, ""},
      {"damaged information", "{not json", -1, ""},
      {"no information file", std::nullopt, -1, ""},
  };
  int n = 0;
  // Information that can be read but has no version is a success with an empty text; damaged or
  // absent information gives -1. The output is expected to be an empty Pascal string in both
  // situations, so callers tell them apart by the result.
  for (const Case& c : cases) {
    fs::path folder = dir.path / ("b" + std::to_string(n++) + ".bundle");
    fs::create_directory(folder);
    if (c.info) std::ofstream(folder / "Info.json") << *c.info;
    FSRef ref;
    ASSERT_EQ(FSPathMakeRef(folder.c_str(), &ref, nullptr), noErr);
    unsigned char out[kBundleVersionSize];
    // The filler would read as a length of 238, so an output left unwritten cannot pass for an
    // empty string.
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(FSGetBundleVersion(&ref, out), c.result) << c.name;
    EXPECT_EQ(PascalText(out), c.version) << c.name;
  }
}

TEST(BundleVersion, ReferencesThatMakeNoBundle) {
  TempDir dir;
  fs::path file = dir.path / "plain.txt";
  std::ofstream(file) << "x";
  FSRef fileRef;
  ASSERT_EQ(FSPathMakeRef(file.c_str(), &fileRef, nullptr), noErr);
  // The old length of 5 makes the check on out[0] meaningful: it turns to 0 just when the call
  // clears the output.
  unsigned char out[kBundleVersionSize] = {5, 'x', 'x', 'x', 'x', 'x'};
  EXPECT_EQ(FSGetBundleVersion(&fileRef, out), 0) << "a file makes a URL but no bundle";
  EXPECT_EQ(out[0], 0);

  fs::path gone = dir.path / "gone.bundle";
  fs::create_directory(gone);
  FSRef goneRef;
  ASSERT_EQ(FSPathMakeRef(gone.c_str(), &goneRef, nullptr), noErr);
  // The reference is made while the folder exists and the folder is removed afterwards, which
  // leaves a valid reference to a path that leads nowhere.
  fs::remove(gone);
  out[0] = 3;
  EXPECT_EQ(FSGetBundleVersion(&goneRef, out), -1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(FSGetBundleVersion(nullptr, out), -1);
}

// ---- Dates in seconds since 1904 -----------------------------------------------

TEST(Seconds1904, DatesToSeconds) {
  // From 1904 to 1970 there are 66 years with 17 leap days: 24107 days of 86400 seconds, or
  // 2082844800. A highSeconds of 1 stands for 2^32 seconds, which an unsigned int cannot hold, so
  // the expected result is 0, the same as for the epoch.
  struct Case {
    const char* name;
    UTCDateTime date;
    unsigned int seconds;
  } cases[] = {
      {"the epoch", {0, 0, 0}, 0},
      {"1970, half a second dropped", {0, 2082844800u, 0x8000}, 2082844800u},
      {"last second of the range", {0, 0xFFFFFFFFu, 0xFFFF}, 0xFFFFFFFFu},
      {"past the 32-bit range", {1, 0, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(UTCDate2Seconds(c.date), c.seconds) << c.name;
}

TEST(Seconds1904, SecondsToDatesAndBack) {
  for (unsigned int s : {0u, 1u, 2082844800u, 3061152000u, 0xFFFFFFFFu}) {
    // Starting from 7 in the three fields shows that each one is overwritten, including
    // highSeconds and fraction, whose expected value is 0.
    UTCDateTime date{7, 7, 7};
    Seconds2UTCDate(s, date);
    EXPECT_EQ(date.highSeconds, 0) << s;
    EXPECT_EQ(date.lowSeconds, s) << s;
    EXPECT_EQ(date.fraction, 0) << s;
    EXPECT_EQ(UTCDate2Seconds(date), s) << s;
  }
}

// ---- Locale --------------------------------------------------------------------

class Locale : public Environment {};

TEST_F(Locale, IdentifierUnderASetEnvironment) {
  struct Case {
    const char* name;
    std::optional<std::string> lcAll, lcMessages, lang;
    const char* expected;
  } cases[] = {
      {"language and region", std::nullopt, std::nullopt, "de_CH.UTF-8", "de_CH"},
      {"LC_ALL first", "fr_FR.UTF-8", "it_IT", "de_CH", "fr_FR"},
      {"LC_MESSAGES before LANG", std::nullopt, "it_IT", "de_CH", "it_IT"},
      {"empty LC_ALL is not used", "", std::nullopt, "ja_JP.SJIS", "ja_JP"},
      {"modifier dropped", std::nullopt, std::nullopt, "sr_RS@latin", "sr_RS"},
      {"dash form", std::nullopt, std::nullopt, "en-GB", "en_GB"},
      {"C locale", "C", std::nullopt, std::nullopt, "en_US_POSIX"},
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, "en_US_POSIX"},
      {"not a locale name", std::nullopt, std::nullopt, "x;rm -rf", "en_US_POSIX"},
      {"longer than its buffer", std::nullopt, std::nullopt, std::string(32, 'a'), ""},
      {"exactly 31 bytes", std::nullopt, std::nullopt, std::string(31, 'a'), nullptr},
  };
  for (const Case& c : cases) {
    // The three variables are set or removed in each case, so neither the previous case nor the
    // environment of the test run can influence the answer.
    Set("LC_ALL", c.lcAll);
    Set("LC_MESSAGES", c.lcMessages);
    Set("LANG", c.lang);
    unsigned char out[kLocaleIdentifierSize];
    std::memset(out, 0xEE, sizeof out);
    GetLocaleIdentifier(out);
    // A null expectation stands for the 31-letter name. With its length byte it takes 32 bytes;
    // one letter more gives an empty result instead of a shortened name.
    std::string expected = c.expected ? c.expected : std::string(31, 'a');
    EXPECT_EQ(PascalText(out), expected) << c.name;
  }
}

// ---- Unified folders ------------------------------------------------------------

// A home of the test's own, with the temporary folder inside it.
class UnifiedFolders : public Environment {
 protected:
  void SetUp() override {
    // The canonical path has no symbolic links in it, so the string comparisons in the tests do
    // not depend on how the temporary folder is reached. The subfolders, tmp included, are not
    // created here, because the first test needs them missing.
    home = fs::canonical(dir.path);
    Set("HOME", home.string());
    Set("XDG_CONFIG_HOME", std::nullopt);
    Set("XDG_DESKTOP_DIR", std::nullopt);
    Set("TMPDIR", (home / "tmp").string());
  }
  TempDir dir;
  fs::path home;
};

TEST_F(UnifiedFolders, FoldersAreFoundNotMade) {
  struct Case {
    short which;
    fs::path folder;
  } cases[] = {{1, home / ".config"}, {2, home / "Desktop"}, {3, home / "tmp"}};
  for (const Case& c : cases) {
    FSRef ref;
    // The folder is asked for before and after it is made. The first call must report it missing
    // and must not create it, so the later success comes from the test's own create_directory.
    EXPECT_EQ(GetUnifiedFolderType(c.which, &ref), fnfErr) << c.which << ": missing " << c.folder;
    EXPECT_FALSE(fs::exists(c.folder)) << c.which << ": created";
    fs::create_directory(c.folder);
    ASSERT_EQ(GetUnifiedFolderType(c.which, &ref), noErr) << c.which;
    EXPECT_STREQ(ref.path, c.folder.c_str()) << c.which;
    char path[kUnifiedFolderPathSize];
    ASSERT_EQ(GetUnifiedFolderType(c.which, path), noErr) << c.which;
    EXPECT_STREQ(path, c.folder.c_str()) << c.which;
  }
  // Numbers outside 1 to 3 give -1, not fnfErr, so an unknown folder number can be told from a
  // known folder that is missing.
  for (short which : {0, 4, -1}) {
    FSRef ref;
    char path[kUnifiedFolderPathSize] = "untouched";
    EXPECT_EQ(GetUnifiedFolderType(which, &ref), -1) << which;
    EXPECT_EQ(GetUnifiedFolderType(which, path), -1) << which;
    EXPECT_STREQ(path, "untouched");
  }
}

TEST_F(UnifiedFolders, FolderPathLongerThanItsBuffer) {
  // Names of 60 letters are appended until the path has at least kUnifiedFolderPathSize
  // characters, which leaves no room for the end byte. The FSRef form still succeeds with this
  // path, while the char form fails and writes nothing.
  fs::path deep = home;
  while (deep.string().size() < kUnifiedFolderPathSize) deep /= std::string(60, 'd');
  fs::create_directories(deep);
  Set("XDG_CONFIG_HOME", deep.string());
  FSRef ref;
  EXPECT_EQ(GetUnifiedFolderType(kUnifiedPreferencesFolder, &ref), noErr);
  std::vector<char> path(kUnifiedFolderPathSize, 'X');
  EXPECT_EQ(GetUnifiedFolderType(kUnifiedPreferencesFolder, path.data()), pathTooLongErr);
  EXPECT_EQ(path[0], 'X');
}

TEST_F(UnifiedFolders, FileReferenceInAFolder) {
  fs::create_directory(home / ".config");
  std::ofstream(home / ".config" / "app.prefs") << "x";
  // A name of exactly the room left in 300 bytes after the folder, '/' and
  // the end byte, in folders since one name may not be that long.
  size_t room = 300 - (home / ".config").string().size() - 2;
  // Each round adds 50 bytes, 49 letters and a slash, while more than 60 are left. With a room of
  // 250 that makes four folders and a last name of 50 letters, so no single name comes near the
  // usual limit of 255 bytes.
  std::string fitting;
  while (room - fitting.size() > 60) fitting += std::string(49, 'd') + "/";
  fitting += std::string(room - fitting.size(), 'n');
  fs::create_directories((home / ".config" / fitting).parent_path());
  std::ofstream(home / ".config" / fitting) << "x";
  // This file exists as well, one byte past the limit, so the expected pathTooLongErr is due to
  // the length and not to a missing file.
  std::string tooLong = fitting + "n";
  std::ofstream(home / ".config" / tooLong) << "x";
  struct Case {
    const char* name;
    short which;
    const char* file;
    short status;
  } cases[] = {
      {"existing file", 1, "app.prefs", noErr},
      {"name that just fits", 1, fitting.c_str(), noErr},
      {"missing file", 1, "none.prefs", fnfErr},
      {"joined path too long", 1, tooLong.c_str(), pathTooLongErr},
      {"missing folder", 2, "app.prefs", fnfErr},
      {"unknown folder number", 9, "app.prefs", -1},
      {"null name", 1, nullptr, paramErr},
  };
  for (const Case& c : cases) {
    FSRef ref;
    // The marker shows that a failed call leaves the caller's reference as it was; each case
    // starts with a fresh one.
    std::strcpy(ref.path, "untouched");
    EXPECT_EQ(GetUnifiedFileRef(c.which, c.file, &ref), c.status) << c.name;
    if (c.status == noErr)
      EXPECT_EQ(std::string(ref.path), (home / ".config" / c.file).string()) << c.name;
    else
      EXPECT_STREQ(ref.path, "untouched") << c.name;
  }
}

// ---- Keys and clock ---------------------------------------------------------------

TEST(CommandKey, FromTheCurrentEvent) {
  struct Case {
    const char* name;
    std::optional<uint64_t> flags;
    bool pressed;
  } cases[] = {
      {"command", platform::kEventModifierFlagCommand, true},
      {"command with shift", platform::kEventModifierFlagCommand | platform::kEventModifierFlagShift, true},
      {"option and control", platform::kEventModifierFlagOption | platform::kEventModifierFlagControl, false},
      {"no event", std::nullopt, false},
  };
  for (const Case& c : cases) {
    platform::SetCurrentEvent(c.flags);
    EXPECT_EQ(CommandKeyPressed(), c.pressed) << c.name;
  }
  platform::SetCurrentEvent(std::nullopt);
}

TEST(DateTime, NowInSecondsSince1904) {
  struct Case {
    const char* name;
    int64_t unixTime;
    unsigned int expected;
  } cases[] = {
      {"1970", 0, 2082844800u},
      {"2024-03-05 UTC", 1709596800, 3792441600u},
      {"last second before the wrap", 2212122495, 0xFFFFFFFFu},
      {"the wrap in 2040", 2212122496, 0u},
  };
  for (const Case& c : cases) {
    platform::SetFixedClock(c.unixTime);
    // Starting at 1 makes the last case count: the clock wraps to 0 there, and a value that was
    // not written would still be 1. The wrap follows from 2212122496 + 2082844800 = 2^32.
    unsigned int out = 1;
    GetDateTimeN(&out);
    EXPECT_EQ(out, c.expected) << c.name;
  }
  platform::SetFixedClock(std::nullopt);
}

}  // namespace
