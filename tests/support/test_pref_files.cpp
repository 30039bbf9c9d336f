/*
 * Checks how preference files are found, read and written, first through the folder look-up, then
 * through raw calls with host-string or Pascal names, and last through DVKGlobalPref records. The
 * fixture gives a test host a temporary root, so a folder kind becomes a numbered directory that a
 * test can prepare and inspect. Tests compare the returned status, the caller's buffer and the
 * bytes on disk, because a failed call has to leave the last two in a defined state. Calls that
 * might block or need a file size limit run in a child process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/ByteOrder.h"
#include "support/PrefFiles.h"
#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/PascalString.h"
#include "tests/fixtures/TestHost.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so a check
// against non-empty content also proves that the file exists.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces what was there. The stream is a temporary that closes at the end of the statement, so
// the bytes are on file before the code under test runs.
void WriteFile(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

class PrefFiles : public ::testing::Test {
 protected:
  // Has to run before a test asks for a folder, since the paths that the tests expect are built
  // from the same root.
  void SetUp() override { host.app.SetFolderRoot(dir.path); }
  // Mirrors the layout under the root: kind 3 is user/3, or application/3 when user is false. It
  // only builds the path and creates nothing.
  fs::path HostFolder(int kind, bool user = true) const {
    return dir.path / (user ? "user" : "application") / std::to_string(kind);
  }
  fs::path PIPrefs(int kind) const { return HostFolder(kind) / "PI Prefs"; }
  // Tests for a missing folder leave this call out, because several forms fail when PI Prefs is
  // not there.
  void MakePIPrefs(int kind) const { fs::create_directories(PIPrefs(kind)); }

  testing_support::TempDir dir;
  testing_support::TestHost host;
};

// ---- Folder look-up -------------------------------------------------------------------------

TEST_F(PrefFiles, FolderSpecByKind) {
  // Kind 0 stands for PI Prefs inside user folder 12 and kind -1 for PI Prefs inside user folder
  // 2; other kinds name a host folder directly. The last row is 65537, which would turn into the
  // valid kind 1 if it were cut to 16 bits.
  struct Case {
    const char* name;
    int kind;
    bool user;
    int piPrefsIn;  // host folder given a "PI Prefs" folder first; 0 for none
    short result;
    fs::path path;  // relative to the folder root
  } cases[] = {
      {"host folder, no PI Prefs step", 1, false, 0, 0, "application/1/log.txt"},
      {"user host folder", 5, true, 0, 0, "user/5/log.txt"},
      {"kind 0 without its folder", 0, true, 0, -1, ""},
      {"kind 0", 0, true, 12, 0, "user/12/PI Prefs/log.txt"},
      {"kind 0, application folder", 0, false, 12, -1, ""},
      {"kind -1", -1, true, 2, 0, "user/2/PI Prefs/log.txt"},
      {"kind -1 is not folder 12", -1, true, 12, -1, ""},
      {"kind beyond a host kind", 65536 + 1, false, 0, -1, ""},
  };
  for (const Case& c : cases) {
    // Rows share one root, so a PI Prefs folder left by an earlier row would let a later row
    // succeed when it must fail.
    fs::remove_all(dir.path / "user");
    if (c.piPrefsIn) MakePIPrefs(c.piPrefsIn);
    // The marker text shows whether a failed look-up wrote to the caller's buffer.
    char path[kPrefPathRoom] = "untouched";
    EXPECT_EQ(DvkGetFolderSpec(c.kind, TXString("log.txt"), c.user, path), c.result) << c.name;
    std::string expected = c.result == 0 ? (dir.path / c.path).string() : "untouched";
    EXPECT_EQ(std::string(path), expected) << c.name;
    // Only a row that made PI Prefs in folder 12 itself may find it there afterwards; the look-up
    // must not create it.
    EXPECT_FALSE(fs::exists(PIPrefs(12)) && c.piPrefsIn != 12) << c.name << ": the folder was created";
  }
}

TEST_F(PrefFiles, FolderSpecRefusesWhatWouldNotFit) {
  char path[kPrefPathRoom] = "untouched";
  // A path that is too long is refused as a whole, not cut, since a cut path would name another
  // file.
  EXPECT_EQ(DvkGetFolderSpec(1, TXString(std::string(400, 'n')), false, path), -1);
  EXPECT_STREQ(path, "untouched");
  EXPECT_EQ(DvkGetFolderSpec(1, TXString("log.txt"), false, nullptr), -1);
  EXPECT_EQ(DvkGetFolderSpec(1, TXString("../outside.txt"), false, path), -1) << "the host refuses";
}

// Uses TEST instead of the fixture, so no TestHost is built here, and each form has to answer -1
// instead of relying on one.
TEST(PrefFilesWithoutHost, EveryFormFails) {
  char path[kPrefPathRoom] = "";
  char record[4] = {1, 2, 3, 4};
  const unsigned char name[] = "\x05x.pre";
  EXPECT_EQ(DvkGetFolderSpec(1, TXString("x"), true, path), -1);
  EXPECT_EQ(SetPrefData(TXString("x"), record, 4, 1), -1);
  EXPECT_EQ(GetPrefsData(TXString("x"), record, 4, 1), -1);
  EXPECT_EQ(GetPrefsData(name, record, 4, 1), -1);
  EXPECT_EQ(SetPrefsData(name, record, 4, 1), -1);
}

// ---- Raw files with host-string names -------------------------------------------------------------

TEST_F(PrefFiles, WriteCreatesPIPrefsAndReadsBack) {
  // The zero byte and 0xFF would expose code that treats the record as text: a C string would end
  // after "ab".
  const char record[6] = {'a', 'b', 0, 'c', '\xff', 'd'};
  // PI Prefs is not made beforehand. The host-string write creates it, while the Pascal write
  // further down fails without it.
  ASSERT_EQ(SetPrefData(TXString("p.bin"), record, 6, 0), 0);
  EXPECT_EQ(ReadFile(PIPrefs(12) / "p.bin"), std::string(record, 6));

  char back[6] = {};
  EXPECT_EQ(GetPrefsData(TXString("p.bin"), back, 6, 0), 0);
  EXPECT_EQ(std::string(back, 6), std::string(record, 6));

  // Other kinds name the file directly in their host folder.
  fs::create_directories(HostFolder(3));
  ASSERT_EQ(SetPrefData(TXString("q.bin"), record, 2, 3), 0);
  EXPECT_EQ(ReadFile(HostFolder(3) / "q.bin"), "ab");
}

// The folder look-up turns kind -1 into PI Prefs of folder 2, but the raw calls with host-string
// names do not. They fail although that folder exists, and the Pascal form accepts the same kind.
TEST_F(PrefFiles, KindMinusOneGoesToTheHostUnchanged) {
  MakePIPrefs(2);
  char record[2] = {1, 2};
  EXPECT_EQ(SetPrefData(TXString("p.bin"), record, 2, -1), -1);
  EXPECT_EQ(GetPrefsData(TXString("p.bin"), record, 2, -1), -1);
  EXPECT_TRUE(fs::is_empty(PIPrefs(2)));
}

TEST_F(PrefFiles, ReadTakesWhatThereIs) {
  MakePIPrefs(12);
  WriteFile(PIPrefs(12) / "short.bin", "xy");
  // Distinct digits show which bytes a short read replaced: "xy" over "12345" leaves "xy345", and
  // the status is still 0.
  char buffer[5] = {'1', '2', '3', '4', '5'};
  EXPECT_EQ(GetPrefsData(TXString("short.bin"), buffer, 5, 0), 0);
  EXPECT_EQ(std::string(buffer, 5), "xy345") << "the rest of the buffer keeps its content";

  WriteFile(PIPrefs(12) / "long.bin", "abcdefgh");
  EXPECT_EQ(GetPrefsData(TXString("long.bin"), buffer, 5, 0), 0);
  EXPECT_EQ(std::string(buffer, 5), "abcde");

  // Reading no byte at all counts as failure in this form, so an empty file gives the same -1 as a
  // missing one.
  WriteFile(PIPrefs(12) / "empty.bin", "");
  EXPECT_EQ(GetPrefsData(TXString("empty.bin"), buffer, 5, 0), -1);
  EXPECT_EQ(GetPrefsData(TXString("missing.bin"), buffer, 5, 0), -1);
  EXPECT_EQ(GetPrefsData(TXString("long.bin"), nullptr, 5, 0), -1);
}

TEST_F(PrefFiles, ReadDoesNotCreatePIPrefs) {
  char buffer[4];
  EXPECT_EQ(GetPrefsData(TXString("p.bin"), buffer, 4, 0), -1);
  EXPECT_FALSE(fs::exists(PIPrefs(12)));
}

// Bad arguments must be refused before the file is opened for writing or replaced, otherwise the
// old content would be lost.
TEST_F(PrefFiles, FailedWriteLeavesTheFileAlone) {
  MakePIPrefs(12);
  WriteFile(PIPrefs(12) / "keep.bin", "old");
  const char record[3] = {'n', 'e', 'w'};
  EXPECT_EQ(SetPrefData(TXString("keep.bin"), nullptr, 3, 0), -1);
  EXPECT_EQ(SetPrefData(TXString("keep.bin"), record, 0, 0), -1);
  EXPECT_EQ(SetPrefData(TXString("keep.bin"), record, -5, 0), -1);
  EXPECT_EQ(ReadFile(PIPrefs(12) / "keep.bin"), "old");
}

// ---- Raw files with Pascal names --------------------------------------------------------------------

TEST_F(PrefFiles, PascalFormsStatuses) {
  // The first byte is the length, 5 for "p.bin". The Pascal forms tell failures apart: -1 when the
  // folder is not found, -44 when the file cannot be opened, -43 when the transfer is incomplete.
  const unsigned char name[] = "\x05p.bin";
  char record[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(SetPrefsData(name, record, 4, 0), -1) << "no PI Prefs folder, and it is not created";
  EXPECT_FALSE(fs::exists(PIPrefs(12)));

  MakePIPrefs(12);
  EXPECT_EQ(GetPrefsData(name, record, 4, 0), -44) << "missing file";
  EXPECT_EQ(SetPrefsData(name, record, 4, 0), 0);
  EXPECT_EQ(ReadFile(PIPrefs(12) / "p.bin"), "abcd");

  char back[5] = {};
  EXPECT_EQ(GetPrefsData(name, back, 4, 0), 0);
  EXPECT_EQ(std::string(back, 4), "abcd");
  // The file holds 4 bytes and 5 are asked for. The host-string form would accept this short read;
  // the Pascal form reports it.
  EXPECT_EQ(GetPrefsData(name, back, 5, 0), -43) << "one byte short";

  fs::create_directories(PIPrefs(12) / "dir.bin");
  // The literal is split because "d" is a hexadecimal digit and would otherwise be taken into the
  // escape of the length byte.
  const unsigned char folderName[] = "\x07" "dir.bin";
  EXPECT_EQ(SetPrefsData(folderName, record, 4, 0), -44) << "a folder cannot be opened for writing";
}

TEST_F(PrefFiles, PascalNameIsReadAsUtf8) {
  MakePIPrefs(2);
  // The length counts bytes, not characters: two for each accented letter and three for "t.p" make
  // 7, for a name of five characters.
  const unsigned char name[] = "\x07" "\xC3\xA9t\xC3\xA9.p";  // "été.p"
  char record[2] = {'o', 'k'};
  ASSERT_EQ(SetPrefsData(name, record, 2, -1), 0);
  EXPECT_EQ(ReadFile(PIPrefs(2) / "\xC3\xA9t\xC3\xA9.p"), "ok");
}

// ---- Preference records --------------------------------------------------------------------------------

struct Settings {
  // One 4-byte field and two 2-byte fields fill 8 bytes without padding. The comparison with
  // memcmp and the expected file bytes both depend on that.
  Sint32 count;
  Sint16 mode;
  Sint16 flags;
};

// Kept big-endian on disk, with its own defaults.
class SettingsPref : public DVKGlobalPref {
 public:
  SettingsPref(const TXString& name, short kind) : DVKGlobalPref(sizeof(Settings), name, kind) {}
  SettingsPref(const unsigned char* name, short kind) : DVKGlobalPref(sizeof(Settings), name, kind) {}
  // The values differ from zero and from the 99 that tests put in beforehand, so a count of 7
  // proves that the defaults were filled in.
  void DefaultValues(char* record) override {
    Settings* s = reinterpret_cast<Settings*>(record);
    s->count = 7;
    s->mode = 1;
    s->flags = 0;
  }
  // Reverses each field by itself, so a second call restores the record. The casts fix the width
  // that AlwaysSwapByte reverses: 0x01020304 becomes 0x04030201, and 0x0506 becomes 0x0605.
  void Swap(char* record) override {
    Settings* s = reinterpret_cast<Settings*>(record);
    s->count = AlwaysSwapByte(int(s->count));
    s->mode = AlwaysSwapByte(short(s->mode));
    s->flags = AlwaysSwapByte(short(s->flags));
  }
};

bool Same(const Settings& a, const Settings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(PrefFiles, RecordRoundTripInTheFilesOrder) {
  MakePIPrefs(12);
  SettingsPref pref(TXString("settings.pref"), 0);
  Settings s{0x01020304, 0x0506, -2};
  const Settings before = s;
  ASSERT_EQ(pref.Write(reinterpret_cast<char*>(&s)), 0);
  EXPECT_TRUE(Same(s, before)) << "the caller's record is in the machine's order again";
  // Each field starts with its most significant byte: 01 02 03 04 for the count, 05 06 for the
  // mode, and FF FE for -2 in 16 bits.
  EXPECT_EQ(ReadFile(PIPrefs(12) / "settings.pref"), std::string("\x01\x02\x03\x04\x05\x06\xff\xfe", 8));

  Settings back{};
  EXPECT_EQ(pref.Read(reinterpret_cast<char*>(&back)), 0);
  EXPECT_TRUE(Same(back, before));
}

TEST_F(PrefFiles, RecordReadFailuresGiveDefaults) {
  MakePIPrefs(12);
  const Settings defaults{7, 1, 0};
  struct Case {
    const char* name;
    const char* file;  // null: no file
    std::string bytes;
    short result;
  } cases[] = {
      {"missing file", nullptr, "", -44},
      {"one byte short", "short.pref", std::string(sizeof(Settings) - 1, '\x11'), -43},
      {"empty file", "empty.pref", "", -43},
  };
  for (const Case& c : cases) {
    const char* name = c.file ? c.file : "missing.pref";
    if (c.file) WriteFile(PIPrefs(12) / c.file, c.bytes);
    SettingsPref pref(TXString(name), 0);
    // The 99s must all be gone after a failed read. In the row that is one byte short, seven bytes
    // of 0x11 could be read, and none of them may remain in the record either.
    Settings s{99, 99, 99};
    EXPECT_EQ(pref.Read(reinterpret_cast<char*>(&s)), c.result) << c.name;
    EXPECT_TRUE(Same(s, defaults)) << c.name << ": count " << s.count << " mode " << s.mode;
  }
  // Kind -1 looks in folder 2, while only folder 12 was prepared. The defaults are due even when
  // the failure comes before a file is tried.
  SettingsPref noFolder(TXString("x.pref"), -1);
  Settings s{99, 99, 99};
  EXPECT_EQ(noFolder.Read(reinterpret_cast<char*>(&s)), -1) << "no PI Prefs in folder 2";
  EXPECT_TRUE(Same(s, defaults));
}

// Writing puts the record into file order in the caller's own memory, so an early failure must not
// leave it swapped.
TEST_F(PrefFiles, FailedWriteKeepsTheCallersRecord) {
  SettingsPref pref(TXString("settings.pref"), 0);  // no PI Prefs folder
  Settings s{0x01020304, 0x0506, -2};
  const Settings before = s;
  EXPECT_EQ(pref.Write(reinterpret_cast<char*>(&s)), -1);
  EXPECT_TRUE(Same(s, before));
  EXPECT_EQ(pref.Write(nullptr), -1);
}

// The limit is in bytes, but the cut may not split a character: 40 characters of two bytes become
// 31 characters, 62 bytes, because a 63rd byte would be half of the next one.
TEST(DVKGlobalPrefName, CutTo63Bytes) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string kept;
  } cases[] = {
      {"short", "prefs", "prefs"},
      {"70 characters", std::string(70, 'a'), std::string(63, 'a')},
      // 40 two-byte characters: byte 63 would fall inside the 32nd.
      {"cut inside a character", [] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += "\xC3\xA9";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 31; ++i) s += "\xC3\xA9";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    DVKGlobalPref pref(4, TXString(c.utf8), 0);
    const unsigned char* n = pref.Name();
    EXPECT_EQ(testing_support::PascalText(n), c.kept) << c.name;
  }

  // A Pascal name of 70 characters, in a buffer of exactly 71 bytes.
  std::string pascal(71, 'b');
  pascal[0] = 70;
  DVKGlobalPref fromPascal(4, reinterpret_cast<const unsigned char*>(pascal.data()), 0);
  EXPECT_EQ(fromPascal.Name()[0], 63);
  // The cast selects the constructor for Pascal names. A null name gives an empty one with length
  // byte 0.
  DVKGlobalPref fromNull(4, static_cast<const unsigned char*>(nullptr), 0);
  EXPECT_EQ(fromNull.Name()[0], 0);
}

TEST_F(PrefFiles, CutNameStillNamesTheSameFile) {
  MakePIPrefs(12);
  std::string longName;
  for (int i = 0; i < 40; ++i) longName += "\xC3\xA9";
  SettingsPref writer(TXString(longName), 0);
  Settings s{1, 2, 3};
  ASSERT_EQ(writer.Write(reinterpret_cast<char*>(&s)), 0);
  // The file on disk carries the cut name, the first 62 of 80 bytes.
  EXPECT_TRUE(fs::exists(PIPrefs(12) / longName.substr(0, 62)));

  // The reader starts from the name already cut and converted to Pascal form, so cutting it again
  // must change nothing.
  SettingsPref reader(writer.Name(), 0);
  Settings back{};
  EXPECT_EQ(reader.Read(reinterpret_cast<char*>(&back)), 0);
  EXPECT_TRUE(Same(back, s));
}

// A write cut short (here by the file size limit, as a full disk would)
// fails and leaves the preference file that was there as it was: the new
// one is made beside it and renamed over it.
TEST_F(PrefFiles, AWriteCutShortKeepsTheOldFile) {
  MakePIPrefs(12);
  const std::string old = "the old preference record";
  // At 16384 bytes the record is four times the 4096-byte limit given to the child, so the write
  // cannot complete.
  const std::vector<char> record(16384, 'n');
  const unsigned char pascalName[] = "\x08" "big.pref";
  const struct {
    const char* name;
    std::function<short()> write;
    short expected;
  } forms[] = {
      {"host-string name", [&] { return SetPrefData(TXString("big.pref"), record.data(), int(record.size()), 0); }, -1},
      {"Pascal name", [&] { return SetPrefsData(pascalName, record.data(), int(record.size()), 0); }, -43},
  };
  for (const auto& f : forms) {
    WriteFile(PIPrefs(12) / "big.pref", old);
    // The status is negated because a process can only hand back a small non-negative exit code;
    // -43 arrives as 43.
    const int code = testing_support::RunInChild([&] { return -f.write(); }, 4096);
    EXPECT_EQ(code, -f.expected) << f.name;
    EXPECT_EQ(ReadFile(PIPrefs(12) / "big.pref"), old) << f.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(PIPrefs(12)), {}), 1) << f.name << ": a temporary was left";
  }
}

// Something planted at a preference file's name: nothing is written through
// a link (not even a link to a missing file), nothing is read through it,
// and a FIFO does not hold the call. Each call runs in a child, so that a
// wait shows as a failure instead of a stuck test.
TEST_F(PrefFiles, OnlyARegularFileIsAPreferenceFile) {
  enum Form { kWriteText, kReadText, kWriteRecord, kReadRecord };
  struct Planted {
    const char* name;
    std::function<void(const fs::path&)> plant;
  };
  const fs::path outside = dir.path / "outside.bin", missing = dir.path / "made-through-a-link.bin";
  const Planted planted[] = {
      {"a link to a file outside", [&](const fs::path& p) { fs::create_symlink(outside, p); }},
      {"a link to a missing file", [&](const fs::path& p) { fs::create_symlink(missing, p); }},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
  };
  // The same obstacle gives -1 from the raw calls and -44 from the record calls.
  const struct {
    Form form;
    int result;
  } forms[] = {{kWriteText, -1}, {kReadText, -1}, {kWriteRecord, -44}, {kReadRecord, -44}};
  MakePIPrefs(12);
  const fs::path target = PIPrefs(12) / "planted.pref";
  for (const Planted& p : planted) {
    for (const auto& f : forms) {
      const std::string label = std::string(p.name) + ", form " + std::to_string(f.form);
      // Everything is reset for each pair, since an earlier call may have changed it. Removing the
      // target deletes a planted link itself and not the file it points to, and planting needs the
      // name to be free.
      WriteFile(outside, "secret!!");
      fs::remove(missing);
      fs::remove_all(target);
      p.plant(target);
      const int code = testing_support::RunInChild([&] {
        char bytes[8] = {'n', 'e', 'w', ' ', 'p', 'r', 'e', 'f'};
        Settings s{1, 2, 3};
        SettingsPref pref(TXString("planted.pref"), 0);
        short r = 0;
        switch (f.form) {
          case kWriteText: r = SetPrefData(TXString("planted.pref"), bytes, 8, 0); break;
          case kReadText: r = GetPrefsData(TXString("planted.pref"), bytes, 8, 0); break;
          case kWriteRecord: r = pref.Write(reinterpret_cast<char*>(&s)); break;
          case kReadRecord:
            r = pref.Read(reinterpret_cast<char*>(&s));
            // 100 and 101 lie apart from the negated statuses 1 and 44, so a wrong read cannot
            // pass for the expected refusal.
            if (s.count != 7) return 100;  // not the defaults: something was read
            break;
        }
        if (f.form == kReadText && std::memcmp(bytes, "new pref", 8) != 0) return 101;
        return -r;
      });
      EXPECT_EQ(code, -f.result) << label << " (-1: the call did not come back)";
      EXPECT_EQ(ReadFile(outside), "secret!!") << label;
      EXPECT_FALSE(fs::exists(missing)) << label;
      // symlink_status looks at the link itself; following it would report the link to a missing
      // file as not existing.
      EXPECT_TRUE(fs::exists(fs::symlink_status(target))) << label << ": what was planted stays";
    }
  }
}

}  // namespace
