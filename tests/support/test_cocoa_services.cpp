// Date texts, Mac time, panels, file operations, alerts, bundle strings, keys
// and the application folder, over the headless platform stand-ins.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/Alerts.h"
#include "platform/Dates.h"
#include "platform/Events.h"
#include "platform/MainBundle.h"
#include "platform/Panels.h"
#include "platform/SystemLog.h"
#include "support/CocoaServices.h"
#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/TestHost.h"
#include "tests/support/text_helpers.h"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// As this is exactly midnight, the local date west of GMT is still March 4, which the row
// local_day_west_of_gmt depends on.
constexpr int64_t kTue5March2024Utc = 1709596800;  // 2024-03-05 00:00:00 UTC
constexpr const char* kUtc = "UTC0";
// POSIX zone strings give the hours to add to local time to reach UTC, so a minus sign means east
// and the 5 in EST5 means west.
constexpr const char* kPlus2 = "XYZ-2";  // two hours east of GMT
constexpr const char* kEst = "EST5";
// Summer time runs from the last Sunday of March to the last Sunday of October, so the offset is
// 3600 seconds in January and 7200 in July.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Fixes the time zone and the clock for one test and puts them back.
class CocoaDates : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // The text is copied because a later setenv may invalidate the pointer that getenv returned.
    if (tz) savedTz = tz;
    hadTz = tz != nullptr;
  }
  void TearDown() override {
    // An unset TZ and an empty one mean different things to the C library, so the flag decides
    // between restoring and removing the variable.
    if (hadTz)
      setenv("TZ", savedTz.c_str(), 1);
    else
      unsetenv("TZ");
    // The C library keeps the zone it parsed last; without this call later tests could still see
    // the zone of this one.
    tzset();
    platform::SetFixedClock(std::nullopt);
  }
  static void Zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  std::string savedTz;
  bool hadTz = false;
};

// ---- Date and time texts --------------------------------------------------

struct DateCase {
  const char* name;
  const char* tz;
  int64_t time;
  // 1 gives the weekday and the month name, and 2 leaves out the weekday. The table expects the
  // short numeric form for the other values it tries, 0, 3 and -1.
  short style;
  const char* expected;
};

// EST5 is five hours behind, so midnight UTC on March 5 is 19:00 on Monday, March 4. The last row
// checks that a negative time works: -86400 is one day before the epoch.
const DateCase kDateCases[] = {
    {"full", kUtc, kTue5March2024Utc, 1, "Tuesday, March 5, 2024"},
    {"long", kUtc, kTue5March2024Utc, 2, "March 5, 2024"},
    {"short_0", kUtc, kTue5March2024Utc, 0, "3/5/24"},
    {"short_3", kUtc, kTue5March2024Utc, 3, "3/5/24"},
    {"short_negative", kUtc, kTue5March2024Utc, -1, "3/5/24"},
    {"local_day_west_of_gmt", kEst, kTue5March2024Utc, 1, "Monday, March 4, 2024"},
    {"two_digit_year", kUtc, 1104624000 /* 2005-01-02 */, 0, "1/2/05"},
    {"epoch", kUtc, 0, 2, "January 1, 1970"},
    {"before_1970", kUtc, -86400, 0, "12/31/69"},
};

TEST_F(CocoaDates, DateTextsFollowTheStyleAndTheLocalZone) {
  for (const DateCase& c : kDateCases) {
    Zone(c.tz);
    // The filler makes a missing terminator or an untouched buffer show up as a wrong text.
    std::vector<char> out(kDateTextSize, '#');
    DateToCStringN(c.time, c.style, out.data());
    EXPECT_STREQ(out.data(), c.expected) << c.name << ": time " << c.time << " style " << c.style << " in " << c.tz;
    // A Pascal string is a length byte followed by at most 255 characters, so 256 bytes hold any
    // of them.
    std::vector<unsigned char> P(256, 0xEE);
    DateToStringN(c.time, c.style, P.data());
    EXPECT_EQ(testing_support::PascalText(P.data()), c.expected) << c.name << " (Pascal form)";
  }
}

TEST_F(CocoaDates, TimeTextsAreLocal24HourClockWithOrWithoutSeconds) {
  Zone(kPlus2);
  // The zone is two hours ahead, so 7200 seconds come off to get the UTC time: 09:05:07 local is
  // 07:05:07 UTC.
  const int64_t nineOhFiveSevenLocal = kTue5March2024Utc + 9 * 3600 + 5 * 60 + 7 - 7200;
  const int64_t lateEvening = kTue5March2024Utc + 23 * 3600 + 59 * 60 + 59 - 7200;
  struct {
    const char* name;
    int64_t time;
    bool withSeconds;
    const char* expected;
  } cases[] = {
      {"seconds", nineOhFiveSevenLocal, true, "09:05:07"},
      {"minutes", nineOhFiveSevenLocal, false, "09:05"},
      {"24_hour", lateEvening, true, "23:59:59"},
  };
  for (const auto& c : cases) {
    std::vector<char> out(kDateTextSize, '#');
    TimeToCStringN(c.time, out.data(), c.withSeconds);
    EXPECT_STREQ(out.data(), c.expected) << c.name << ": time " << c.time;
    std::vector<unsigned char> P(256, 0xEE);
    TimeToStringN(c.time, P.data(), c.withSeconds);
    EXPECT_EQ(testing_support::PascalText(P.data()), c.expected) << c.name << " (Pascal form)";
  }
}

TEST_F(CocoaDates, ATimeWithoutLocalDateGivesEmptyTexts) {
  Zone(kUtc);
  // With a 64-bit long this lies so many years ahead that the year no longer fits the int in
  // struct tm, and the conversion to local time fails.
  const long far = std::numeric_limits<long>::max();
  std::vector<char> out(kDateTextSize, '#');
  DateToCStringN(far, 1, out.data());
  EXPECT_STREQ(out.data(), "");
  // Refilled so that the terminator left by the date call can't make the time check pass.
  std::fill(out.begin(), out.end(), '#');
  TimeToCStringN(far, out.data(), true);
  EXPECT_STREQ(out.data(), "");
}

// ---- Classic Mac time -------------------------------------------------------

TEST_F(CocoaDates, MacTimeToUnixTimeTakesOffTheEpochAndTheCurrentOffset) {
  platform::SetFixedClock(1720000000);  // July 2024: summer time in central Europe
  struct {
    const char* name;
    const char* tz;
    unsigned int mac;
    long expected;
  } cases[] = {
      {"epoch_at_gmt", kUtc, kMacToUnixEpochSeconds, 0},
      {"epoch_east_of_gmt", kPlus2, kMacToUnixEpochSeconds, -7200},
      {"epoch_west_of_gmt", kEst, kMacToUnixEpochSeconds, 18000},
      // a January date still takes the summer offset in force now
      {"offset_of_now_not_of_the_date", kCentralEurope, kMacToUnixEpochSeconds + 1704067200u, 1704067200 - 7200},
      {"before_1970_wraps", kUtc, 0u, 2212122496L},
  };
  for (const auto& c : cases) {
    Zone(c.tz);
    // A start value that no row expects, so a call that writes nothing can't pass, not even where
    // 0 is the right answer.
    long out = 12345;
    OldDateTimeToBSDTime(c.mac, &out);
    EXPECT_EQ(out, c.expected) << c.name << ": mac " << c.mac << " in " << c.tz;
  }
}

// The Mac time is the clock plus the epoch distance plus the local offset, cut to 32 bits. In the
// last row the sum is 4294967296 + 5, so only 5 is left.
TEST_F(CocoaDates, CarbonTimeIsLocalSince1904AndInverseToTheConversion) {
  struct {
    const char* name;
    const char* tz;
    int64_t now;
    unsigned int expected;
  } cases[] = {
      {"unix_epoch_at_gmt", kUtc, 0, kMacToUnixEpochSeconds},
      {"east_of_gmt", kPlus2, 0, kMacToUnixEpochSeconds + 7200},
      {"winter_central_europe", kCentralEurope, 1704067200, kMacToUnixEpochSeconds + 1704067200u + 3600},
      {"low_32_bits_after_2040", kUtc, 4294967296LL - kMacToUnixEpochSeconds + 5, 5},
  };
  for (const auto& c : cases) {
    Zone(c.tz);
    platform::SetFixedClock(c.now);
    unsigned int mac = 0;
    GetCarbonDateTime(&mac);
    EXPECT_EQ(mac, c.expected) << c.name << ": now " << c.now << " in " << c.tz;
    // A wrapped Mac time has lost its high bits and can't be turned back, so the row that gives 5
    // skips the round trip. For the others the clock is still fixed at c.now, so both directions
    // use the same offset.
    if (c.now >= 0 && mac >= kMacToUnixEpochSeconds) {
      long back = 0;
      OldDateTimeToBSDTime(mac, &back);
      EXPECT_EQ(back, c.now) << c.name << " round trip";
    }
  }
}

// ---- Panels -------------------------------------------------------------------

// Scripted panel answers in a temporary folder; the system log is captured.
class CocoaPanels : public ::testing::Test {
 protected:
  void SetUp() override {
    // Answers from the environment would be used once the queue is empty, and the tests that
    // expect a cancel there would fail.
    unsetenv("SLV_PANEL_ANSWERS");
    platform::ClearPanelAnswers();
    // The sink holds a pointer to this fixture, so TearDown has to replace it before the log
    // member is destroyed.
    platform::SetSystemLogSink([this](const std::string& line) { log.push_back(line); });
  }
  void TearDown() override {
    platform::ClearPanelAnswers();
    platform::SetSystemLogSink({});
  }
  // Missing parent folders are made first, so a name such as "d/x/y.txt" works. The temporary
  // stream closes at the end of its statement, so the content is on disk when the path is
  // returned.
  std::string Make(const std::string& name, const std::string& content = "x") {
    fs::path p = dir.path / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << content;
    return p.string();
  }
  std::string Folder(const std::string& name) {
    fs::create_directories(dir.path / name);
    return (dir.path / name).string();
  }
  TempDir dir;
  std::vector<std::string> log;
};

TEST_F(CocoaPanels, OpenPanelAsksForOneFileOfTheTypeAndGivesItsPath) {
  std::string file = Make("table.mat");
  platform::QueuePanelAnswer(file);
  std::vector<char> out(kChosenFilePathSize, '#');
  EXPECT_EQ(doChooseFile("mat", out.data()), 0);
  EXPECT_STREQ(out.data(), file.c_str());
  // The request that the platform layer recorded shows how the panel was set up, which the
  // returned path alone can't tell.
  platform::PanelRequest r = platform::LastPanelRequest();
  EXPECT_FALSE(r.save);
  EXPECT_TRUE(r.canChooseFiles);
  EXPECT_FALSE(r.canChooseDirectories);
  EXPECT_FALSE(r.allowsMultipleSelection);
  EXPECT_EQ(r.allowedFileTypes, std::vector<std::string>{"mat"});
}

TEST_F(CocoaPanels, PanelsTakeTheQueuedAnswersInOrderAndCancelWhenNoneIsLeft) {
  std::string first = Make("a.mat"), second = Make("b.mat");
  platform::QueuePanelAnswer(first);
  platform::QueuePanelCancel();
  platform::QueuePanelAnswer(second);
  std::vector<char> out(kChosenFilePathSize, '#');
  EXPECT_EQ(doChooseFile("mat", out.data()), 0);
  EXPECT_STREQ(out.data(), first.c_str());

  // A known text in the buffer proves that a cancelled panel leaves it alone; otherwise the first
  // path would still be there and hide a stray write.
  std::strcpy(out.data(), "unchanged");
  EXPECT_EQ(doChooseFile("mat", out.data()), -1);
  EXPECT_STREQ(out.data(), "unchanged");

  EXPECT_EQ(doChooseFile("mat", out.data()), 0);
  EXPECT_STREQ(out.data(), second.c_str());

  std::strcpy(out.data(), "unchanged");
  EXPECT_EQ(doChooseFile("mat", out.data()), -1);
  EXPECT_STREQ(out.data(), "unchanged");
}

// A scripted answer can name something a real panel would have greyed out. Such an answer has to
// end like a cancel, with -1 and the buffer as it was.
TEST_F(CocoaPanels, OpenPanelsRefuseWhatTheyWouldNotOffer) {
  std::string file = Make("table.mat"), upper = Make("TABLE2.MAT"), text = Make("notes.txt");
  std::string folder = Folder("sub");
  struct {
    const char* name;
    bool folderPanel;
    const char* type;
    std::string answer;
    short expected;
  } cases[] = {
      {"matching_type", false, "mat", file, 0},
      {"type_ignores_case", false, "mat", upper, 0},
      {"no_type_allows_any", false, nullptr, text, 0},
      {"other_type", false, "mat", text, -1},
      {"missing_file", false, "mat", (dir.path / "gone.mat").string(), -1},
      {"folder_in_file_panel", false, nullptr, folder, -1},
      {"folder_panel", true, nullptr, folder, 0},
      {"folder_with_final_slash", true, nullptr, folder + "/", 0},
      {"file_in_folder_panel", true, nullptr, file, -1},
  };
  for (const auto& c : cases) {
    // Answers are used in order, so one left over from an earlier row would be taken in place of
    // this row's.
    platform::ClearPanelAnswers();
    platform::QueuePanelAnswer(c.answer);
    std::vector<char> out(kChosenFilePathSize, '#');
    out[0] = '\0';
    short got = c.folderPanel ? doChooseFolder(out.data()) : doChooseFile(c.type, out.data());
    EXPECT_EQ(got, c.expected) << c.name << ": answer " << c.answer << " gave \"" << out.data() << "\"";
    if (c.expected == 0) {
      // The chosen path comes back without a final slash. Normalizing "sub/" keeps the slash and
      // leaves an empty file name, so the parent path, "sub", is the expected text.
      fs::path chosen = fs::path(c.answer).lexically_normal();
      if (!chosen.has_filename()) chosen = chosen.parent_path();
      EXPECT_EQ(std::string(out.data()), chosen.string()) << c.name;
    }
    else
      EXPECT_STREQ(out.data(), "") << c.name << " changed the buffer";
  }
}

TEST_F(CocoaPanels, SavePanelProposesTheNameAndAcceptsANewFileInAnExistingFolder) {
  Folder("existing");
  std::string fresh = (dir.path / "new.mat").string();
  platform::QueuePanelAnswer(fresh);
  std::vector<char> out(kChosenSavePathSize, '#');
  EXPECT_EQ(doChooseFileLocation("Caf\xC3\xA9.mat", out.data()), 0);
  EXPECT_STREQ(out.data(), fresh.c_str());
  platform::PanelRequest r = platform::LastPanelRequest();
  EXPECT_TRUE(r.save);
  EXPECT_EQ(r.nameFieldStringValue, "Caf\xC3\xA9.mat");
  EXPECT_FALSE(r.treatsFilePackagesAsDirectories);

  // The proposed name is UTF-8, as paths are: any letter, none lost.
  const std::pair<const char*, std::string> names[] = {
      {"\xD0\x94\xD0\xBE\xD0\xBC.mat", "\xD0\x94\xD0\xBE\xD0\xBC.mat"},
      {"\xE6\x9C\xA8.mat", "\xE6\x9C\xA8.mat"},
      {"Caf\x8e.mat", ""},  // not UTF-8: nothing proposed
  };
  // A name that can't be proposed does not stop the panel: the last row still returns 0 and only
  // the name field stays empty. Its byte \x8e is é in Mac Roman but is not valid UTF-8.
  for (const auto& [name, proposed] : names) {
    platform::QueuePanelAnswer(fresh);
    EXPECT_EQ(doChooseFileLocation(name, out.data()), 0) << name;
    EXPECT_EQ(platform::LastPanelRequest().nameFieldStringValue, proposed) << name;
  }

  struct {
    const char* name;
    std::string answer;
    short expected;
  } cases[] = {
      {"existing_file", Make("old.mat"), 0},
      {"missing_folder", (dir.path / "nowhere" / "x.mat").string(), -1},
      {"a_folder", (dir.path / "existing").string(), -1},
  };
  // An existing file is accepted, since saving may replace it. A missing parent folder, or a
  // folder in the file's place, gives -1 and keeps the buffer. The null name passed here counts as
  // no proposal.
  for (const auto& c : cases) {
    platform::QueuePanelAnswer(c.answer);
    std::strcpy(out.data(), "unchanged");
    EXPECT_EQ(doChooseFileLocation(nullptr, out.data()), c.expected) << c.name << ": " << c.answer;
    EXPECT_STREQ(out.data(), c.expected == 0 ? c.answer.c_str() : "unchanged") << c.name;
    EXPECT_EQ(platform::LastPanelRequest().nameFieldStringValue, "") << c.name << ": null name";
  }
}

// The environment's answers are read once per process, so the check runs in a
// fresh one.
TEST_F(CocoaPanels, EnvironmentAnswersFollowTheProgramsQueue) {
  std::string file = Make("env.mat"), other = Make("queued.mat");
  // In this style the child starts the test program again and runs this test from its beginning,
  // so nothing has read the environment yet. It therefore has its own fixture, folder and files.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [&] {
    // The variable has to be set before the first panel call of the process. Entries are separated
    // by colons and empty ones are skipped: the two leading colons and the trailing one yield no
    // answers, which leaves a cancel and then the path.
    setenv("SLV_PANEL_ANSWERS", ("::cancel:" + file + ":").c_str(), 1);
    platform::QueuePanelAnswer(other);
    char out[kChosenFilePathSize] = "";
    bool ok = doChooseFile("mat", out) == 0 && other == out;       // the program's queue first
    ok = ok && doChooseFile("mat", out) == -1;                      // "cancel"
    ok = ok && doChooseFile("mat", out) == 0 && file == out;        // then the path
    ok = ok && doChooseFile("mat", out) == -1;                      // then nothing
    // exit runs no destructor: the child's own folder goes by hand.
    std::error_code ec;
    fs::remove_all(dir.path, ec);
    // Failed expectations in the child would not reach the parent, so the four results are folded
    // into one flag and handed over as the exit code.
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

// A path of exactly `length` bytes under the folder, its parent folders made.
std::string PathOfLength(const fs::path& folder, size_t length) {
  std::string base = folder.string();
  std::string middle(100, 'd');
  fs::path p = folder / middle / middle;
  fs::create_directories(p);
  size_t used = p.string().size() + 1;  // the '/' before the name
  std::string name(length - used - 4, 'n');
  return (p / (name + ".mat")).string();
}

// The terminator needs one byte of the room, so room - 1 is the longest path that fits and a path
// as long as the room is refused.
TEST_F(CocoaPanels, APathThatDoesNotFitTheBufferIsRefusedAndNothingIsWritten) {
  struct {
    const char* name;
    bool save;
    size_t room;
    size_t length;
    short expected;
  } cases[] = {
      {"open_fits", false, kChosenFilePathSize, kChosenFilePathSize - 1, 0},
      {"open_one_too_long", false, kChosenFilePathSize, kChosenFilePathSize, -1},
      {"save_fits", true, kChosenSavePathSize, kChosenSavePathSize - 1, 0},
      {"save_one_too_long", true, kChosenSavePathSize, kChosenSavePathSize, -1},
  };
  for (const auto& c : cases) {
    std::string path = PathOfLength(dir.path, c.length);
    ASSERT_EQ(path.size(), c.length);
    // The file is made for the save rows too. A save panel accepts an existing file, so the length
    // is the only possible reason for a refusal.
    std::ofstream(path) << "x";
    platform::QueuePanelAnswer(path);
    std::vector<char> out(c.room);  // exact size: the sanitizer sees any step past it
    std::strcpy(out.data(), "unchanged");
    short got = c.save ? doChooseFileLocation("x.mat", out.data()) : doChooseFile("mat", out.data());
    EXPECT_EQ(got, c.expected) << c.name << ": path of " << c.length << " bytes, room " << c.room;
    EXPECT_STREQ(out.data(), c.expected == 0 ? path.c_str() : "unchanged") << c.name;
  }
}

// ---- File operations ----------------------------------------------------------

// Every file under the folder with its content, folders as "<dir>".
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    if (e.is_symlink())
      tree[rel] = "<link " + fs::read_symlink(e.path()).string() + ">";
    else if (e.is_directory())
      tree[rel] = "<dir>";
    else {
      std::ifstream in(e.path());
      tree[rel] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

std::string Show(const std::map<std::string, std::string>& tree) {
  std::string s;
  for (const auto& [k, v] : tree) s += k + "=" + v + " ";
  return s;
}

using CocoaFiles = CocoaPanels;

// Replacing is not merging: after copying folder "e" over "d", "d/old" is gone and only "d/x" is
// left. A file may also take the place of a folder. Comparing the whole tree proves as well that
// no staging item stays behind.
TEST_F(CocoaFiles, CopyAndMoveReplaceWhatIsAtTheDestination) {
  using Tree_t = std::map<std::string, std::string>;
  struct {
    const char* name;
    bool move;
    const char* from;
    const char* to;
    Tree_t expected;
  } cases[] = {
      {"copy_file_over_file", false, "a.txt", "b.txt", {{"a.txt", "A"}, {"b.txt", "A"}, {"d", "<dir>"}, {"d/old", "O"}, {"e", "<dir>"}, {"e/x", "X"}}},
      {"copy_to_new_name", false, "a.txt", "c.txt", {{"a.txt", "A"}, {"b.txt", "B"}, {"c.txt", "A"}, {"d", "<dir>"}, {"d/old", "O"}, {"e", "<dir>"}, {"e/x", "X"}}},
      {"copy_folder_over_folder", false, "e", "d", {{"a.txt", "A"}, {"b.txt", "B"}, {"d", "<dir>"}, {"d/x", "X"}, {"e", "<dir>"}, {"e/x", "X"}}},
      {"copy_file_over_folder", false, "a.txt", "d", {{"a.txt", "A"}, {"b.txt", "B"}, {"d", "A"}, {"e", "<dir>"}, {"e/x", "X"}}},
      {"move_file_over_file", true, "a.txt", "b.txt", {{"b.txt", "A"}, {"d", "<dir>"}, {"d/old", "O"}, {"e", "<dir>"}, {"e/x", "X"}}},
      {"move_folder_over_folder", true, "e", "d", {{"a.txt", "A"}, {"b.txt", "B"}, {"d", "<dir>"}, {"d/x", "X"}}},
      {"move_into_subfolder", true, "a.txt", "d/a.txt", {{"b.txt", "B"}, {"d", "<dir>"}, {"d/a.txt", "A"}, {"d/old", "O"}, {"e", "<dir>"}, {"e/x", "X"}}},
  };
  for (const auto& c : cases) {
    // Each row changes its tree, so it gets a new folder and can't depend on the order of the
    // rows.
    TempDir t;
    std::ofstream(t.path / "a.txt") << "A";
    std::ofstream(t.path / "b.txt") << "B";
    fs::create_directories(t.path / "d");
    std::ofstream(t.path / "d" / "old") << "O";
    fs::create_directories(t.path / "e");
    std::ofstream(t.path / "e" / "x") << "X";
    std::string from = (t.path / c.from).string(), to = (t.path / c.to).string();
    short got = c.move ? doMoveObject(from.c_str(), to.c_str()) : doCopyObject(from.c_str(), to.c_str());
    EXPECT_EQ(got, 0) << c.name;
    EXPECT_EQ(Tree(t.path), c.expected) << c.name << ": got " << Show(Tree(t.path));
  }
  // GoogleTest evaluates the streamed message only on failure, so front() is never called on an
  // empty log.
  EXPECT_TRUE(log.empty()) << log.front();
}

// A copy or move killed halfway leaves its staging item beside the target;
// the next one that succeeds removes those of its own names whose process
// has ended, and nothing else.
TEST_F(CocoaFiles, ASuccessfulReplaceRemovesStaleStagingItems) {
  const std::string dead = std::to_string(testing_support::EndedProcessId());
  // Two processes that are certainly running: the one that started this test and the test itself.
  // Their staging items may still be in use and have to stay.
  const std::string live = std::to_string(getppid()), self = std::to_string(getpid());
  ASSERT_NE(dead, "-1");
  // The name is a dot, the target's name, ".replacing-", a process id, a dash and a counter. The
  // counter may have several digits, as in "-12".
  const std::vector<std::string> stale = {".b.txt.replacing-" + dead + "-0", ".b.txt.replacing-" + dead + "-12"};
  // Each name misses the pattern in one point: a running process, a missing counter, another
  // target, a letter after the counter, no leading dot, a leading zero in the process id, or
  // another tag. A looser match would delete files that belong to someone else.
  const std::vector<std::string> kept = {
      ".b.txt.replacing-" + live + "-0",  ".b.txt.replacing-" + self + "-1",  ".b.txt.replacing-0",
      ".c.txt.replacing-" + dead + "-0",  ".b.txt.replacing-" + dead + "-0x", ".b.txt.replacing-" + dead,
      "b.txt.replacing-" + dead + "-0",   ".b.txt.replacing-0" + dead + "-0", ".b.txt.tmp-" + dead + "-0",
  };
  for (bool move : {false, true}) {
    TempDir t;
    std::ofstream(t.path / "a.txt") << "A";
    std::ofstream(t.path / "b.txt") << "B";
    std::ofstream(t.path / stale[0]) << "half a copy";
    // A stale item can be a folder with content, which needs a recursive removal.
    fs::create_directories(t.path / stale[1] / "inner");
    // A stale link has to go without being followed, or the source "a.txt" would be deleted
    // through it.
    fs::create_symlink(t.path / "a.txt", t.path / (".b.txt.replacing-" + dead + "-7"));
    for (const std::string& k : kept) std::ofstream(t.path / k) << "keep";

    const std::string missing = (t.path / "missing").string(), to = (t.path / "b.txt").string();
    // The failing copy comes first, while the stale items still exist, to show that cleaning up
    // depends on a successful replace.
    EXPECT_EQ(doCopyObject(missing.c_str(), to.c_str()), -1);
    EXPECT_TRUE(fs::exists(t.path / stale[0])) << "a failed replace removes nothing";

    const std::string from = (t.path / "a.txt").string();
    EXPECT_EQ(move ? doMoveObject(from.c_str(), to.c_str()) : doCopyObject(from.c_str(), to.c_str()), 0);
    for (const std::string& s : stale) EXPECT_FALSE(fs::exists(t.path / s)) << s << (move ? " (move)" : " (copy)");
    // symlink_status looks at the link itself. After a move "a.txt" is gone, so a check that
    // follows the link would report false even if the link were still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(t.path / (".b.txt.replacing-" + dead + "-7")))) << "a link, as a link";
    for (const std::string& k : kept) EXPECT_TRUE(fs::exists(t.path / k)) << k << (move ? " (move)" : " (copy)");
    if (!move) EXPECT_TRUE(fs::exists(t.path / "a.txt")) << "the link's target stays";
  }
  log.clear();
}

// The paths need resolving before they are compared: "./d/../a.txt" is "a.txt" under another
// spelling. Putting "d/old" in the place of "d" is refused because removing the old "d" would take
// the source with it.
TEST_F(CocoaFiles, RefusedCopiesAndMovesLogTwoLinesAndTouchNothing) {
  struct {
    const char* name;
    bool move;
    const char* from;
    const char* to;
  } cases[] = {
      {"copy_missing_source_keeps_destination", false, "missing", "b.txt"},
      {"move_missing_source_keeps_destination", true, "missing", "b.txt"},
      {"copy_onto_itself", false, "a.txt", "a.txt"},
      {"move_onto_itself", true, "a.txt", "./d/../a.txt"},
      {"copy_folder_into_itself", false, "d", "d/inner"},
      {"move_folder_into_itself", true, "d", "d/inner"},
      {"move_over_own_folder", true, "d/old", "d"},
      {"copy_over_own_folder", false, "d/old", "d"},
      {"copy_into_missing_folder", false, "a.txt", "nowhere/a.txt"},
      {"move_into_missing_folder", true, "a.txt", "nowhere/a.txt"},
  };
  for (const auto& c : cases) {
    TempDir t;
    std::ofstream(t.path / "a.txt") << "A";
    std::ofstream(t.path / "b.txt") << "B";
    fs::create_directories(t.path / "d");
    std::ofstream(t.path / "d" / "old") << "O";
    // The snapshot is compared after the call, so a lost source, a changed destination and a
    // leftover staging item all show up.
    auto before = Tree(t.path);
    // The log grows over the whole test, so it is emptied for each row to count just that row's
    // two lines.
    log.clear();
    std::string from = (t.path / c.from).string(), to = (t.path / c.to).string();
    short got = c.move ? doMoveObject(from.c_str(), to.c_str()) : doCopyObject(from.c_str(), to.c_str());
    EXPECT_EQ(got, -1) << c.name;
    EXPECT_EQ(Tree(t.path), before) << c.name << ": got " << Show(Tree(t.path));
    EXPECT_EQ(log.size(), 2u) << c.name;
  }
}

TEST_F(CocoaFiles, RemoveTakesFilesFoldersAndLinksButNotWhatALinkPointsTo) {
  std::string file = Make("a.txt"), inFolder = Make("d/x/y.txt");
  std::string target = Make("target.txt", "T");
  fs::create_symlink(target, dir.path / "link");
  EXPECT_EQ(doRemoveObject(file.c_str()), 0);
  EXPECT_FALSE(fs::exists(file));
  // The folder still holds "x/y.txt", so the removal has to be recursive. The temporary path lives
  // until the end of the full expression, which keeps its c_str() valid during the call.
  EXPECT_EQ(doRemoveObject((dir.path / "d").c_str()), 0);
  EXPECT_FALSE(fs::exists(dir.path / "d"));
  EXPECT_EQ(doRemoveObject((dir.path / "link").c_str()), 0);
  // Asked without following the link, since its target still exists and would make a plain check
  // answer true.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path / "link")));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_TRUE(log.empty());
}

TEST_F(CocoaFiles, RemovingNothingIsAnErrorLoggedInTwoLines) {
  std::string missing = (dir.path / "missing").string();
  EXPECT_EQ(doRemoveObject(missing.c_str()), -1);
  // Stops here if a line is missing, because the checks below index both. The path appears in each
  // line, so either one alone tells which item was meant.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find(missing), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("path = " + missing), std::string::npos) << log[1];
}

// ---- Alerts and bundle strings --------------------------------------------------

class CocoaStrings : public ::testing::Test {
 protected:
  // Recorded alerts belong to the process and not to the fixture, so leftovers from an earlier
  // test would upset the counts.
  void SetUp() override { platform::ClearRecordedAlerts(); }
  void TearDown() override {
    platform::SetMainBundleStrings({});
    platform::ClearRecordedAlerts();
  }
};

TEST_F(CocoaStrings, AlertTakesItsTextsFromTheBundleAndAnswersTheDefaultButton) {
  platform::SetMainBundleStrings({{"DVK_ALERT_STRING_3", "Replace %s in %s?"},
                                  {"DVK_ALERT_STRING_3_Title", "Replace"},
                                  {"DVK_ALERT_STRING_3_OK", "Replace"},
                                  {"DVK_ALERT_STRING_3_Cancel", "Keep"}});
  // The text passed in is Mac Roman and the recorded message is UTF-8: byte \x8e becomes \xC3\xA9.
  // The null texts are accepted, as the format has only two places to fill.
  EXPECT_EQ(doCocoaAlert(3, "Caf\x8e", "Box", nullptr, nullptr, true), platform::kAlertDefaultReturn);
  // The last argument decides about the second button: with false it stays empty although the
  // bundle has a text for it. The surplus texts "c" and "d" are ignored.
  EXPECT_EQ(doCocoaAlert(3, "a", "b", "c", "d", false), platform::kAlertDefaultReturn);
  auto alerts = platform::RecordedAlerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].message, "Replace Caf\xC3\xA9 in Box?");
  EXPECT_EQ(alerts[0].title, "Replace");
  EXPECT_EQ(alerts[0].defaultButton, "Replace");
  EXPECT_EQ(alerts[0].alternateButton, "Keep");
  EXPECT_EQ(alerts[1].message, "Replace a in b?");
  EXPECT_EQ(alerts[1].alternateButton, "");
}

// Only %s and %% are interpreted. Other conversions are copied as they stand and use up no text,
// so in "%d %n %x %@ %1$s %s" the final %s still gets the first one. A fifth %s becomes empty
// instead of reading past the four arguments.
TEST_F(CocoaStrings, AlertFormatFillsOnlyItsFourTexts) {
  struct {
    const char* name;
    const char* format;
    const char* expected;
  } cases[] = {
      {"four_in_order", "%s-%s-%s-%s", "1-2-3-4"},
      {"fifth_is_empty", "%s%s%s%s[%s]", "1234[]"},
      {"percent_sign", "100%% %s", "100% 1"},
      {"other_conversions_kept", "%d %n %x %@ %1$s %s", "%d %n %x %@ %1$s 1"},
      {"trailing_percent", "%s%", "1%"},
  };
  for (const auto& c : cases) {
    platform::SetMainBundleStrings({{"DVK_ALERT_STRING_7", c.format}});
    platform::ClearRecordedAlerts();
    doCocoaAlert(7, "1", "2", "3", "4", false);
    auto alerts = platform::RecordedAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, c.expected) << c.name << ": format \"" << c.format << "\"";
  }
}

// A key without an entry is shown in place of its text, so an alert still appears and tells which
// strings are absent.
TEST_F(CocoaStrings, AlertWithoutStringsShowsTheKeys) {
  doCocoaAlert(12, "x", nullptr, nullptr, nullptr, true);
  auto alerts = platform::RecordedAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message, "DVK_ALERT_STRING_12");
  EXPECT_EQ(alerts[0].title, "DVK_ALERT_STRING_12_Title");
  EXPECT_EQ(alerts[0].alternateButton, "DVK_ALERT_STRING_12_Cancel");
}

// The key is built from both numbers, minus sign included, and the UTF-8 text is converted to Mac
// Roman. A text that has no such form or is longer than 254 characters gives an empty result, not
// a shortened one. This holds for the Pascal form too, although that could store 255.
TEST_F(CocoaStrings, BundleStringsAreMacRomanInTheirBuffers) {
  platform::SetMainBundleStrings({{"CARBON_STR_2_5", "Caf\xC3\xA9"},
                                  {"CARBON_STR_-1_0", "negative"},
                                  {"CARBON_STR_1_1", "\xE6\x97\xA5"},  // no Mac Roman form
                                  {"CARBON_STR_1_2", std::string(254, 'x')},
                                  {"CARBON_STR_1_3", std::string(255, 'x')},
                                  {"CARBON_STR_1_4", ""}});
  struct {
    const char* name;
    short a, b;
    std::string expected;
  } cases[] = {
      {"roman", 2, 5, "Caf\x8e"},
      {"negative_numbers", -1, 0, "negative"},
      {"no_roman_form", 1, 1, ""},
      {"fits", 1, 2, std::string(254, 'x')},
      {"too_long", 1, 3, ""},
      {"empty_text", 1, 4, ""},
      {"missing_gives_the_key", 9, 9, "CARBON_STR_9_9"},
  };
  for (const auto& c : cases) {
    // The buffer has exactly the agreed size, so a memory checker notices a write of even one byte
    // more.
    std::vector<char> out(kBundleCStringSize, '#');  // exact size
    GetCocoaCString(out.data(), c.a, c.b, 77);
    EXPECT_EQ(std::string(out.data()), c.expected) << c.name << ": key " << c.a << "_" << c.b;
    std::vector<unsigned char> P(256, 0xEE);
    GetCocoaString(P.data(), c.a, c.b);
    EXPECT_EQ(testing_support::PascalText(P.data()), c.expected) << c.name << " (Pascal form)";
  }
}

// ---- Keys and the application folder ------------------------------------------------

TEST(CocoaKeys, FlagsOfTheCurrentEvent) {
  using platform::kEventModifierFlagCommand;
  using platform::kEventModifierFlagControl;
  using platform::kEventModifierFlagOption;
  using platform::kEventModifierFlagShift;
  struct {
    const char* name;
    // An empty optional stands for having no current event, which has to read as no key held.
    std::optional<uint64_t> flags;
    bool command, shift, option;
  } cases[] = {
      {"no_event", std::nullopt, false, false, false},
      {"shift_only", kEventModifierFlagShift, false, true, false},
      {"command_only", kEventModifierFlagCommand, true, false, false},
      {"option_only", kEventModifierFlagOption, false, false, true},
      {"control_is_none_of_them", kEventModifierFlagControl, false, false, false},
      {"all_three", kEventModifierFlagCommand | kEventModifierFlagShift | kEventModifierFlagOption, true, true, true},
  };
  for (const auto& c : cases) {
    platform::SetCurrentEvent(c.flags);
    // Each output starts as the opposite of what is expected, so the call has to write all three,
    // even when there is no event.
    bool command = !c.command, shift = !c.shift, option = !c.option;
    DvkCocoaGetKeys(command, shift, option);
    EXPECT_EQ(command, c.command) << c.name;
    EXPECT_EQ(shift, c.shift) << c.name;
    EXPECT_EQ(option, c.option) << c.name;
  }
  // The current event is shared by the process, so it is cleared for the tests that follow.
  platform::SetCurrentEvent(std::nullopt);
}

// The result is the bundle's parent folder, or an empty text if that is the root or does not fit.
// In just_fits the slash and size - 2 letters make size - 1 characters, which leaves one byte for
// the terminator; too_long needs size + 2 bytes.
TEST(CocoaAppFolder, FolderHoldingTheMainBundle) {
  struct {
    const char* name;
    std::string bundle;
    std::string expected;
  } cases[] = {
      {"app_in_folder", "/Applications/Host/Host.app", "/Applications/Host"},
      {"app_at_root", "/Host.app", ""},
      {"too_long", "/" + std::string(kAppFolderPathSize, 'f') + "/Host.app", ""},
      {"just_fits", "/" + std::string(kAppFolderPathSize - 2, 'f') + "/Host.app",
       "/" + std::string(kAppFolderPathSize - 2, 'f')},
  };
  for (const auto& c : cases) {
    platform::SetMainBundlePath(c.bundle);
    std::vector<char> out(kAppFolderPathSize, '#');  // exact size
    GetThisAppBundleParentPathN(out.data());
    EXPECT_EQ(std::string(out.data()), c.expected) << c.name << ": bundle " << c.bundle.substr(0, 60);
  }
  // Unset, the main bundle is the running program's folder.
  platform::SetMainBundlePath("");
  std::vector<char> out(kAppFolderPathSize, '#');
  GetThisAppBundleParentPathN(out.data());
  // Both sides are compared as paths, with the expected one normalized first, so a "." or ".." in
  // the program's folder makes no difference.
  EXPECT_EQ(fs::path(out.data()), fs::path(testing_support::BinaryDir()).lexically_normal());
}

}  // namespace
