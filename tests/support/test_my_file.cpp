// The buffered file: its openings, the bytes its writers put down, its
// readers on good, cut and damaged files, positions and the file panels.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Panels.h"
#include "support/CocoaServices.h"
#include "support/MyFile.h"
#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/TestHost.h"
#include "text_helpers.h"

using slvtest::Hex;
using slvtest::Uni;
using slvtest::UnitsOf;
using testing_support::PascalString;
using testing_support::PascalText;
using testing_support::TempDir;

namespace {

// Binary mode keeps CR and LF as they are on disk. A file that cannot be opened gives an empty
// string, so an empty result alone does not prove that the file exists.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces earlier content. The unnamed stream is destroyed at the end of the statement, which
// flushes and closes it, so the bytes can be read as soon as this returns.
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives each test a folder, a path in it that does not exist yet, and one closed MyFile.
class MyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp.path.empty());
    path = (tmp.path / "data.txt").string();
  }
  void TearDown() override {
    // A failed ASSERT can leave a test with the file still open, and closing a file that is
    // already closed is harmless, so this runs every time.
    file.MyFSClose();
    // Answers left in the queue would otherwise be taken by a panel in a later test.
    platform::ClearPanelAnswers();
  }
  // Opens path with bytes as its content for reading.
  void OpenWith(const std::string& bytes) {
    Put(path, bytes);
    // Opening an empty file gives 1, not 0, yet the file is open and can be read. The ASSERT only
    // leaves this helper; the calling test goes on.
    ASSERT_EQ(file.MyFSOpen(path.data()), bytes.empty() ? 1 : 0);
  }
  TempDir tmp;
  std::string path;
  MyFile file;
};

// ---- Opening, buffering, closing ----------------------------------------------------

TEST_F(MyFileTest, OpenForWritingEmptiesOpenForAppendingKeeps) {
  Put(path, "old");
  // After the path come the file type, the creator and the line-end flag: 0 ends lines with CR, 1
  // with CR LF.
  ASSERT_EQ(file.MyFSOpenW(path.c_str(), 0, 0, 0), 0);
  file.MyWriteCStr("new");
  EXPECT_EQ(file.MyFSClose(), 0);
  EXPECT_EQ(Slurp(path), "new");

  ASSERT_EQ(file.MyFSOpenAW(path.c_str(), 0, 0, 0), 0);
  file.MyWriteCStr("+more");
  EXPECT_EQ(file.MyFSClose(), 0);
  EXPECT_EQ(Slurp(path), "new+more");
}

TEST_F(MyFileTest, OpeningFailures) {
  std::string missing = (tmp.path / "missing.txt").string();
  std::string inMissingFolder = (tmp.path / "no" / "x.txt").string();
  // The cast chooses the overload that takes a path, since a bare nullptr would fit the one taking
  // an FSRef pointer as well.
  EXPECT_EQ(file.MyFSOpenAW(static_cast<const char*>(nullptr), 0, 0, 0), -1);
  EXPECT_EQ(file.MyFSOpenW(inMissingFolder.c_str(), 0, 0, 0), -1);
  EXPECT_EQ(file.MyFSOpen(missing.data()), -1);
  EXPECT_EQ(file.MyFSOpen(static_cast<char*>(nullptr)), -1);
  EXPECT_FALSE(file.IsOpen());

  Put(path, "");
  EXPECT_EQ(file.MyFSOpen(path.data()), 1) << "an empty file";
  EXPECT_TRUE(file.IsOpen());
  // The preset 'x' shows that a read at the end leaves the caller's byte alone.
  unsigned char c = 'x';
  EXPECT_EQ(file.MyReadChar(&c), kMyFileEOF);
  EXPECT_EQ(c, 'x');
}

TEST_F(MyFileTest, BufferIsWrittenOutWhenFullAndAtClosing) {
  ASSERT_EQ(file.MyFSOpenW(path.c_str(), 0, 0, 0), 0);
  // The buffer holds 44000 bytes. Filling it exactly writes nothing; the next byte finds it full,
  // sends all 44000 out and becomes the first byte of the new buffer.
  for (int i = 0; i < kMyFileBufferSize; ++i) ASSERT_EQ(file.MyWriteChar('a' + i % 26), 0);
  EXPECT_EQ(std::filesystem::file_size(path), 0u) << "nothing leaves the buffer before it is full";
  EXPECT_EQ(file.MyWriteChar('!'), 0);
  EXPECT_EQ(std::filesystem::file_size(path), 44000u);
  int length = 0, pos = 0;
  file.MyGetEOF(&length);
  file.MyGetFPos(&pos);
  // Length and position count pending bytes too: 44000 on disk plus one in the buffer.
  EXPECT_EQ(length, 44001);
  EXPECT_EQ(pos, 44001);
  EXPECT_EQ(file.MyFSClose(), 0);
  std::string bytes = Slurp(path);
  ASSERT_EQ(bytes.size(), 44001u);
  EXPECT_EQ(bytes.back(), '!');
  // The last byte before the write-out is checked on its own, as an error of one at the buffer's
  // edge would show here. 43999 % 26 is 7, so it is 'h'.
  EXPECT_EQ(bytes[43999], char('a' + 43999 % 26));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.MyFSClose(), 0) << "closing a closed file";
}

TEST_F(MyFileTest, ClosingAfterNothingWrittenSucceeds) {
  // The line-end flag is set to CR LF here, yet closing must not add a line end of its own.
  ASSERT_EQ(file.MyFSOpenW(path.c_str(), 0, 0, 1), 0);
  EXPECT_EQ(file.MyFSClose(), 0);
  EXPECT_EQ(Slurp(path), "");
}

TEST_F(MyFileTest, FailedWriteOutIsReportedAndWritingGoesOn) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no device that is always full";
  // On this device each write fails for lack of space. The 44000 bytes still succeed because they
  // only enter the buffer; the failure appears with the byte that forces them out.
  ASSERT_EQ(file.MyFSOpenAW("/dev/full", 0, 0, 0), 0);
  for (int i = 0; i < kMyFileBufferSize; ++i) ASSERT_EQ(file.MyWriteChar('x'), 0);
  EXPECT_EQ(file.MyWriteChar('y'), 1) << "the byte at which the write-out failed";
  EXPECT_EQ(file.MyWriteChar('z'), 0) << "writing goes on into the restarted buffer";
  // The close reports failure as well, so a caller that checks only the close still learns that
  // data was lost.
  EXPECT_EQ(file.MyFSClose(), 1);
}

// The system cuts a write at the file-size limit: the bytes that went out are
// fewer than those pending, and that is a failure, seen also by the close.
TEST_F(MyFileTest, AWriteOutCutShortIsAFailure) {
  // The statuses follow from when the buffer goes out. In the first row 51 bytes stay pending
  // until the close, so the last write gives 0 and the close fails after 40 bytes. In the second,
  // byte 44001 forces the write-out, so that write already fails. In the third the seek does it,
  // and the close still reports the loss although nothing is pending.
  struct Case {
    const char* name;
    rlim_t limit;
    int bytes;         // written one by one
    bool seekAfter;    // a seek past the buffer writes out what is pending
    int writeStatus;   // of the last byte, or of the seek
    int closeStatus;
    size_t onDisk;
  } cases[] = {
      {"three lines past the limit", 40, 51, false, 0, 1, 40},
      {"a full buffer past the limit", 100, kMyFileBufferSize + 1, false, 1, 1, 100},
      {"cut by a seek, nothing pending at the close", 40, 60, true, 1, 1, 40},
      {"within the limit", 100, 60, false, 0, 0, 60},
  };
  for (const Case& c : cases) {
    // Each row opens its own file from nothing, so onDisk is the size left by that row alone.
    std::filesystem::remove(path);
    // The size limit applies to a whole process, so the writing runs in a child and the test
    // process keeps its own limits.
    const int code = testing_support::RunInChild([&] {
      MyFile out;
      // 7 gives a write status of 3 after the shift below, which matches no row, so a failed
      // opening cannot pass for a result.
      if (out.MyFSOpenW(path.c_str(), 0, 0, 0) != 0) return 7;
      short status = 0;
      // Every 17th byte is a CR, which makes the 51 bytes of the first row three full lines.
      for (int i = 0; i < c.bytes; ++i) status = out.MyWriteChar(i % 17 == 16 ? '\r' : 'w');
      // 1000 lies beyond the pending bytes, so the seek has to write them out first; its status
      // replaces that of the last byte.
      if (c.seekAfter) status = out.MySetFPos(1000);
      // Both results travel in the exit code: bit 1 for the write or seek, bit 0 for the close.
      return (status != 0 ? 2 : 0) | (out.MyFSClose() != 0 ? 1 : 0);
    }, c.limit);
    ASSERT_NE(code, -1) << c.name;
    EXPECT_EQ(code >> 1, c.writeStatus) << c.name;
    EXPECT_EQ(code & 1, c.closeStatus) << c.name;
    EXPECT_EQ(std::filesystem::file_size(path), c.onDisk) << c.name;
  }
}

// A FIFO with no one at its other end would hold the opening forever.
TEST_F(MyFileTest, AFifoWithNoPeerDoesNotBlockTheOpening) {
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Run in a child so that an opening which hangs shows up as -1 instead of stopping the whole
  // test program.
  const int code = testing_support::RunInChild([&] {
    MyFile fifo;
    const short forReading = fifo.MyFSOpen(path.data());
    fifo.MyFSClose();
    const short forWriting = fifo.MyFSOpenAW(path.c_str(), 0, 0, 0);
    fifo.MyFSClose();
    // Each opening sets its own bit, so 3 means both behaved, while 1 or 2 tells which one did.
    return (forReading == -2 ? 1 : 0) | (forWriting == -1 ? 2 : 0);
  });
  EXPECT_EQ(code, 3) << "reading: no size (-2); writing: no reader (-1); -1 means it hung";
}

TEST_F(MyFileTest, TypeAndCreatorGoToTheFinderInformation) {
  const OSType type = MakeOSType('T', 'E', 'X', 'T'), creator = MakeOSType('S', 'l', 'v', '8');
  ASSERT_EQ(file.MyFSOpenW(path.c_str(), type, creator, 0), 0);
  file.MyWritelnCStr("warning");
  ASSERT_EQ(file.MyFSClose(), 0);
  FSRef ref;
  FSCatalogInfo info;
  ASSERT_EQ(FSPathMakeRef(path.c_str(), &ref, nullptr), 0);
  ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr), 0);
  // A type of 0 means the information was not stored, which depends on the file system holding the
  // temporary folder; the remaining checks are skipped then.
  if (info.finderInfo.fileType == 0) GTEST_SKIP() << "the file system keeps no extended attributes";
  EXPECT_EQ(info.finderInfo.fileType, type);
  EXPECT_EQ(info.finderInfo.fileCreator, creator);
  // Type and creator live beside the content, so the file itself holds just the text and its CR.
  EXPECT_EQ(Slurp(path), "warning\r");
}

TEST_F(MyFileTest, OpensByReference) {
  // A reference can be made only for a file that exists, so the file is put there first.
  Put(path, "abc");
  FSRef ref;
  ASSERT_EQ(FSPathMakeRef(path.c_str(), &ref, nullptr), 0);
  ASSERT_EQ(file.MyFSOpenAW(&ref, 0, 0, 0), 0);
  file.MyWriteCStr("d");
  ASSERT_EQ(file.MyFSClose(), 0);
  ASSERT_EQ(file.MyFSOpen(&ref), 0);
  unsigned char line[256];
  // The line has no CR or LF; the end of the file closes it and the bytes read so far are still
  // delivered.
  file.MyReadlnLine(line);
  EXPECT_EQ(PascalText(line), "abcd");
}

// ---- Writers ------------------------------------------------------------------------

TEST_F(MyFileTest, FieldsOfALineInBytes) {
  // Number fields are followed by a tab because their last argument is 1. The Unicode string goes
  // out as bare units, high byte first, with neither its count nor a separator. The flag given at
  // opening changes only the line end, 0D or 0D 0A.
  struct Row {
    const char* name;
    unsigned char crlf;
    const char* expected;
  } rows[] = {
      {"CR", 0, "37 09 2D 33 09 00 41 00 E9 0D"},
      {"CR LF", 1, "37 09 2D 33 09 00 41 00 E9 0D 0A"},
  };
  for (const auto& r : rows) {
    ASSERT_EQ(file.MyFSOpenW(path.c_str(), 0, 0, r.crlf), 0);
    file.MyWriteLong(7, 1);
    file.MyWriteLong(-3, 1);
    file.MyWriteUniStr(Uni(u"A\u00E9").data());
    file.MyWriteRC();
    ASSERT_EQ(file.MyFSClose(), 0);
    EXPECT_EQ(Hex(Slurp(path)), r.expected) << r.name;
  }
}

TEST_F(MyFileTest, NumberAndValueTexts) {
  // Coordinates are divided by the divisor before printing: 10 and 20 with divisor 10 give 1.0 and
  // 2.0. The separator argument adds a tab, and the line variants end with CR. Decimals are held
  // at 9, so a request for 12 prints 1.000000000. 1e80 with two decimals would need 84 characters
  // and falls back to the exponent form. A flag of 7 is written as 1.
  struct Row {
    const char* name;
    void (*write)(MyFile&);
    const char* expected;
  } rows[] = {
      {"long without separator", [](MyFile& f) { f.MyWriteLong(-42, 0); }, "-42"},
      {"long line", [](MyFile& f) { f.MyWritelnLong(5); }, "5\r"},
      {"hundredths", [](MyFile& f) { f.MyWriteLong2Dec(1234, 1); }, "12.34\t"},
      {"coord divisor 1", [](MyFile& f) { f.MyWritelnCoord(2.5, 1); }, "2.50\r"},
      {"coord point x then y", [](MyFile& f) { f.MyWriteCoordPt(WorldPt(1.5, 2.5), 1, 1); }, "1.50\t2.50\t"},
      {"coord point line", [](MyFile& f) { f.MyWritelnCoordPt(WorldPt(10, 20), 10); }, "1.0\t2.0\r"},
      {"three decimals", [](MyFile& f) { f.MyWriteCoordDec(3.14159, 3, 0); }, "3.142"},
      {"no decimals", [](MyFile& f) { f.MyWriteCoordDec(2.6, 0, 1); }, "3\t"},
      {"decimals above 9", [](MyFile& f) { f.MyWriteCoordDec(1.0, 12, 0); }, "1.000000000"},
      {"number too long for 63 bytes", [](MyFile& f) { f.MyWriteCoordDec(1e80, 2, 0); }, "1.00e+80"},
      {"bools", [](MyFile& f) { f.MyWriteBool(7, 1), f.MyWritelnBool(0); }, "1\t0\r"},
      {"unit high byte first", [](MyFile& f) { f.MyWriteUniChar(0x20AC); }, "\x20\xAC"},
      {"pascal line", [](MyFile& f) { f.MyWritelnStr(PascalString("abc").data()); }, "abc\r"},
      {"buffer", [](MyFile& f) { f.MyWriteBuffer("xyz", 2), f.MyWriteBuffer("q", 0); }, "xy"},
  };
  for (const auto& r : rows) {
    ASSERT_EQ(file.MyFSOpenW(path.c_str(), 0, 0, 0), 0);
    r.write(file);
    ASSERT_EQ(file.MyFSClose(), 0);
    // Compared as hex so that a failure shows tabs and CRs, which would be invisible in plain
    // text.
    EXPECT_EQ(Hex(Slurp(path)), Hex(std::string(r.expected))) << r.name;
  }
}

TEST_F(MyFileTest, UniLineKeepsItsNulByte) {
  ASSERT_EQ(file.MyFSOpenW(path.c_str(), 0, 0, 0), 0);
  file.MyWritelnUniStr(Uni(u"B").data());
  ASSERT_EQ(file.MyFSClose(), 0);
  // The first byte is NUL, so the comparison goes through hex; a plain C string literal would end
  // before it started.
  EXPECT_EQ(Hex(Slurp(path)), "00 42 0D");
}

TEST_F(MyFileTest, DateTexts) {
  const char* oldZone = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer that getenv returned. Later the
  // pointer is used only to tell whether TZ was set at all.
  std::string saved = oldZone ? oldZone : "";
  setenv("TZ", "UTC", 1);
  // The C library picks up the changed zone here; without a fixed zone the expected texts would
  // depend on the machine.
  tzset();
  ASSERT_EQ(file.MyFSOpenW(path.c_str(), 0, 0, 0), 0);
  // One day plus 3723 seconds is 2 January 1970, 01:02:03. The text puts the day before the month,
  // and true adds the time.
  file.MyWriteDateN(86400 + 3723, false);
  file.MyWriteTab();
  file.MyWriteDateN(86400 + 3723, true);
  ASSERT_EQ(file.MyFSClose(), 0);
  // The zone is put back before the texts are compared, and a variable that was unset is removed
  // rather than left empty.
  if (oldZone) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
  EXPECT_EQ(Slurp(path), "02/01/1970\t02/01/1970, 01:02:03");
}

// ---- Readers ------------------------------------------------------------------------

TEST_F(MyFileTest, ReadsBackTheFieldsOfALine) {
  // The Unicode part is built with an explicit size of 6, as its first byte is NUL and would
  // otherwise end the string.
  OpenWith("7\t-3\t" + std::string("\x00\x41\x00\xE9\x20\xAC", 6) + "\r");
  int a = 0, b = 0;
  EXPECT_EQ(file.MyReadLong(&a), 0);
  EXPECT_EQ(file.MyReadLong(&b), 0);
  // 64 elements take the count and up to 63 units. The 0xFFFF filling would make a unit that was
  // counted but never written stand out.
  std::vector<unsigned short> uni(64, 0xFFFF);
  EXPECT_EQ(file.MyReadUniStr(uni.data()), 0);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, -3);
  EXPECT_EQ(Hex(UnitsOf(uni.data())), "0041 00E9 20AC");
  // The end of line is remembered after its CR has been taken, so asking does not use up another
  // byte.
  EXPECT_TRUE(file.MyEOLN()) << "the CR is consumed";
  unsigned char c;
  EXPECT_EQ(file.MyReadChar(&c), kMyFileEOF);
}

TEST_F(MyFileTest, LongFieldIsKeptToItsMaximumAndReadWhole) {
  // The field keeps 254 of the 300 bytes and drops the other 46, but reads up to the tab, so the
  // next reader starts at "next" and not in the leftover.
  OpenWith(std::string(300, 'f') + "\tnext\r");
  unsigned char field[256];
  EXPECT_EQ(file.MyReadStr(field), 0);
  EXPECT_EQ(PascalText(field), std::string(254, 'f'));
  EXPECT_EQ(file.MyReadStr(field), 0);
  EXPECT_EQ(PascalText(field), "next");
}

TEST_F(MyFileTest, CFieldKeepsMaxPlusOneBytes) {
  OpenWith("abcdef\tg");
  // With max 3 the reader stores four bytes and a NUL, so a buffer must have max + 2 bytes. The
  // rest, "ef", is read and dropped. The vector is exactly that long.
  std::vector<char> field(5, 'x');  // max + 2 bytes for max 3
  EXPECT_EQ(file.MyReadCStrMax(field.data(), 3), 0);
  EXPECT_STREQ(field.data(), "abcd");
  // The last field ends with the file instead of a tab; it is delivered in full although the
  // status is the end code.
  EXPECT_EQ(file.MyReadCStrMax(field.data(), 3), kMyFileEOF);
  EXPECT_STREQ(field.data(), "g");
}

TEST_F(MyFileTest, LineReadersSkipTheRestOfTheLine) {
  struct Row {
    const char* name;
    bool cReader;
  } rows[] = {{"Pascal", false}, {"C", true}};
  // Both readers take only "a", skip "b" and "c", and consume CR LF as one line end. Were the LF
  // left behind, the next read would give an empty line instead of "d".
  for (const auto& r : rows) {
    OpenWith("a\tb\tc\r\nd\r");
    unsigned char p[256];
    char c[260];
    std::string first;
    if (r.cReader) {
      EXPECT_EQ(file.MyReadlnCStrMax(c, 255), 0) << r.name;
      first = c;
    } else {
      EXPECT_EQ(file.MyReadlnStr(p), 0) << r.name;
      first = PascalText(p);
    }
    EXPECT_EQ(first, "a") << r.name;
    EXPECT_EQ(file.MyReadlnStr(p), 0) << r.name;
    EXPECT_EQ(PascalText(p), "d") << r.name;
    file.MyFSClose();
  }
}

TEST_F(MyFileTest, WholeLineKeeps253Bytes) {
  // The first line keeps 253 bytes and loses 47, and its CR LF counts as one end. The second shows
  // that a lone LF also ends a line.
  OpenWith(std::string(300, 'l') + "\r\nx\tz\n");
  unsigned char line[256];
  EXPECT_EQ(file.MyReadlnLine(line), 0);
  EXPECT_EQ(PascalText(line), std::string(253, 'l'));
  EXPECT_EQ(file.MyReadlnLine(line), 0);
  EXPECT_EQ(PascalText(line), "x\tz") << "the separator is an ordinary byte";
}

TEST_F(MyFileTest, PassingLinesCountsCrAndLfApart) {
  OpenWith("one\r\ntwo\r\nthree\r");
  // CR and LF each count as an end here, so passing two moves over one CR LF and lands on "two".
  // After that line only "three" and a single CR remain, so three more ends cannot be found.
  EXPECT_EQ(file.MyPassNLines(2), 0);
  unsigned char line[256];
  file.MyReadlnLine(line);
  EXPECT_EQ(PascalText(line), "two");
  EXPECT_EQ(file.MyPassNLines(3), kMyFileEOF);
}

TEST_F(MyFileTest, NumbersAtTheEndOfTheFile) {
  OpenWith("12");
  // The preset 99 tells the two results apart: the cut field still gives 12, and the empty one
  // stores 0 instead of leaving the old value.
  int v = 99;
  EXPECT_EQ(file.MyReadLong(&v), kMyFileEOF);
  EXPECT_EQ(v, 12) << "a field cut by the end is still delivered";
  EXPECT_EQ(file.MyReadLong(&v), kMyFileEOF);
  EXPECT_EQ(v, 0) << "an empty field at the very end";
}

TEST_F(MyFileTest, NumberFields) {
  // The decimal reader multiplies by its factor and then drops the fraction: "2,5" with 10 gives
  // 25, and "-3.79" with 1 gives -3. Text that is not wholly a number gives 0, not 12 for "12abc"
  // nor the preset 7. Values out of range stop at the type's largest value. The line rows end with
  // a second read, which shows that the reader moved past the rest of its line.
  struct Row {
    const char* name;
    std::string bytes;
    int (*read)(MyFile&);
    int expected;
  } rows[] = {
      {"short", "-12\t", [](MyFile& f) { short s = 0; f.MyReadShort(&s); return int(s); }, -12},
      {"short line", "300\tjunk\r5", [](MyFile& f) { short s = 0; f.MyReadlnShort(&s); f.MyReadShort(&s); return int(s); }, 5},
      {"short held at its bound", "70000\t", [](MyFile& f) { short s = 0; f.MyReadShort(&s); return int(s); }, 32767},
      {"long held at its bound", "99999999999\t", [](MyFile& f) { int v = 0; f.MyReadLong(&v); return v; }, 2147483647},
      {"long line", "4\tx\r8", [](MyFile& f) { int v = 0; f.MyReadlnLong(&v); f.MyReadLong(&v); return v; }, 8},
      {"decimal comma", "2,5\t", [](MyFile& f) { int v = 0; f.MyReadDecLong(&v, 10); return v; }, 25},
      {"decimal truncated toward zero", "-3.79\t", [](MyFile& f) { int v = 0; f.MyReadDecLong(&v, 1); return v; }, -3},
      {"decimal not a number", "12abc\t", [](MyFile& f) { int v = 7; f.MyReadDecLong(&v, 1); return v; }, 0},
      {"decimal beyond int", "1e30\t", [](MyFile& f) { int v = 0; f.MyReadDecLong(&v, 1); return v; }, 2147483647},
      {"decimal line", "1.5\tx\r2", [](MyFile& f) { int v = 0; f.MyReadlnDecLong(&v, 100); f.MyReadDecLong(&v, 1); return v; }, 2},
  };
  for (const auto& r : rows) {
    OpenWith(r.bytes);
    EXPECT_EQ(r.read(file), r.expected) << r.name << ": " << Hex(r.bytes);
    file.MyFSClose();
  }
}

TEST_F(MyFileTest, BoolReadsItsByteAndTheNext) {
  // The byte after the flag is consumed unseen, whatever it is. For CR LF that is the CR, so the
  // LF stays for the next reader. If the file ends after the flag, the value is stored although
  // the status is the end code; if it ends before, the caller's value stays 5.
  struct Row {
    const char* name;
    std::string bytes;
    short expected;
    short status;
    std::string rest;  // what the next reads give
  } rows[] = {
      {"one and tab", "1\t", 1, 0, ""},
      {"zero and CR LF leaves the LF", "0\r\n", 0, 0, "\n"},
      {"any other byte is true", "x\tz", 1, 0, "z"},
      {"end after the flag", "0", 0, kMyFileEOF, ""},
      {"end before the flag", "", 5, kMyFileEOF, ""},
  };
  for (const auto& r : rows) {
    Put(path, r.bytes);
    file.MyFSOpen(path.data());
    short v = 5;
    EXPECT_EQ(file.MyReadBool(&v), r.status) << r.name;
    EXPECT_EQ(v, r.expected) << r.name;
    std::string rest;
    unsigned char c;
    while (file.MyReadChar(&c) == 0) rest += char(c);
    EXPECT_EQ(Hex(rest), Hex(r.rest)) << r.name;
    file.MyFSClose();
  }
}

TEST_F(MyFileTest, UniFieldIsBoundedAndNeverUsesUnreadBytes) {
  std::string longName;
  // Each unit is a NUL high byte and a letter. The NUL needs an explicit size, or the string built
  // from it would be empty.
  for (int i = 0; i < 70; ++i) longName += std::string("\x00", 1) + char('a' + i % 26);
  OpenWith(longName + std::string("\t\x00\x42\x00", 4));
  std::vector<unsigned short> uni(64, 0xFFFF);  // a 63-unit name buffer
  EXPECT_EQ(file.MyReadUniStr(uni.data()), 0);
  EXPECT_EQ(uni[0], 63);
  // uni[63] is the 63rd unit, index 62 of the name, and 62 % 26 is 10, so it is 'k'. The seven
  // units beyond the buffer are dropped.
  EXPECT_EQ(uni[63], u'a' + 62 % 26);
  // Behind 0042 stands a single NUL byte. It is no full unit, so it is left out of the result.
  EXPECT_EQ(file.MyReadUniStr(uni.data()), kMyFileEOF) << "a pair cut by the end";
  EXPECT_EQ(Hex(UnitsOf(uni.data())), "0042");
}

TEST_F(MyFileTest, BufReadsUntilTheEnd) {
  OpenWith("abc");
  // The dashes mark bytes that no read may touch. The second call asks for two bytes, gets only
  // "c", and leaves the last dash in place.
  char data[5] = "----";
  EXPECT_EQ(file.MyReadBuf(data, 2), 0);
  EXPECT_EQ(file.MyReadBuf(data + 2, 2), kMyFileEOF);
  EXPECT_STREQ(data, "abc-");
  // Asking for no bytes succeeds even at the end of the file.
  EXPECT_EQ(file.MyReadBuf(data, 0), 0);
}

// Every prefix of a valid record file, read with every field reader: the
// sanitizers watch the buffers, and each reader ends with 0 or the end.
TEST_F(MyFileTest, CutFilesAreReadSafely) {
  ASSERT_EQ(file.MyFSOpenW(path.c_str(), 0, 0, 1), 0);
  file.MyWriteLong(123, 1);
  file.MyWriteUniStr(Uni(u"Steel \u20AC").data());
  file.MyWriteTab();
  file.MyWriteCStr("name");
  file.MyWriteTab();
  file.MyWriteBool(1, 1);
  file.MyWriteLong2Dec(250, 0);
  file.MyWriteRC();
  file.MyWritelnCStr(std::string(300, 'w').c_str());
  ASSERT_EQ(file.MyFSClose(), 0);
  std::string whole = Slurp(path);
  std::string cutPath = (tmp.path / "cut.txt").string();
  // Starts with the empty prefix and ends with the whole file, so a cut falls once between every
  // two bytes, inside Unicode pairs and between CR and LF too.
  for (size_t n = 0; n <= whole.size(); ++n) {
    Put(cutPath, whole.substr(0, n));
    MyFile cut;
    cut.MyFSOpen(cutPath.data());
    int v;
    short b;
    // The buffers have the exact sizes the readers need: a count and 63 units, 256 bytes for a
    // Pascal string, and 255 + 2 for the C reader. On the heap, one byte too many is caught.
    auto uni = std::vector<unsigned short>(64);
    auto p = std::vector<unsigned char>(256);
    auto c = std::vector<char>(257);
    // A braced list is evaluated from left to right, so the readers run in this order on one file,
    // each going on where the last one stopped. In short prefixes the later ones start at the end.
    short statuses[] = {cut.MyReadLong(&v),          cut.MyReadUniStr(uni.data()), cut.MyReadStr(p.data()),
                        cut.MyReadBool(&b),          cut.MyReadlnDecLong(&v, 100), cut.MyReadlnLine(p.data()),
                        cut.MyReadCStrMax(c.data(), 255)};
    for (short s : statuses) EXPECT_TRUE(s == 0 || s == kMyFileEOF) << "prefix of " << n << " bytes: " << s;
    cut.MyFSClose();
  }
}

// ---- Positions ----------------------------------------------------------------------

TEST_F(MyFileTest, PositionsInsideTheBuffer) {
  OpenWith("abcdefgh");
  unsigned char c;
  for (int i = 0; i < 5; ++i) file.MyReadChar(&c);
  int pos = 0;
  file.MyGetFPos(&pos);
  EXPECT_EQ(pos, 5);
  // Positions count from 0, so after moving back to 2 the next byte is the third one, 'c'.
  EXPECT_EQ(file.MySetFPos(2), 0);
  ASSERT_EQ(file.MyReadChar(&c), 0);
  EXPECT_EQ(c, 'c');
}

TEST_F(MyFileTest, ReadingAcrossBufferRefills) {
  std::string bytes;
  // The pattern repeats every 23 bytes, which does not divide 44000, so bytes taken from the wrong
  // buffer differ from the expected ones. It contains no tab, CR or LF.
  for (int i = 0; i < 100000; ++i) bytes += char('A' + i % 23);
  bytes[43999] = '\r';  // a CR as the buffer's last byte, not followed by LF
  OpenWith(bytes);
  int length = 0;
  file.MyGetEOF(&length);
  EXPECT_EQ(length, 100000);
  // Nine bytes are left before the CR at 43999. To see whether an LF follows, the reader must look
  // at byte 44000, which is in the next buffer, and then return it.
  EXPECT_EQ(file.MySetFPos(43990), 0);
  unsigned char line[256];
  EXPECT_EQ(file.MyReadlnLine(line), 0);
  EXPECT_EQ(PascalText(line), bytes.substr(43990, 9));
  unsigned char c;
  ASSERT_EQ(file.MyReadChar(&c), 0);
  EXPECT_EQ(c, static_cast<unsigned char>(bytes[44000])) << "the byte after the CR is given back";

  EXPECT_EQ(file.MySetFPos(99999), 0) << "outside the buffer: refilled there";
  ASSERT_EQ(file.MyReadChar(&c), 0);
  EXPECT_EQ(c, static_cast<unsigned char>(bytes[99999]));
  EXPECT_EQ(file.MyReadChar(&c), kMyFileEOF);
  EXPECT_EQ(file.MySetFPos(100000), 1) << "nothing there";

  // Going back to the start must also work after the end was reached; the loop then crosses each
  // refill in order.
  EXPECT_EQ(file.MySetFPos(0), 0);
  std::string all;
  while (file.MyReadChar(&c) == 0) all += char(c);
  // EXPECT_TRUE instead of EXPECT_EQ keeps a failure from printing two strings of 100000 bytes.
  EXPECT_TRUE(all == bytes) << "read " << all.size() << " of " << bytes.size() << " bytes";
}

TEST_F(MyFileTest, CheckDOSEndOfLineAtTheEnd) {
  // The CR is the last byte, so the look for a following LF meets the end of the file. That must
  // not turn a complete field into an end status.
  OpenWith("a\r");
  unsigned char field[256];
  EXPECT_EQ(file.MyReadStr(field), 0);
  EXPECT_EQ(PascalText(field), "a");
  EXPECT_TRUE(file.MyEOLN());
}

TEST_F(MyFileTest, WriteModeSetPositionWritesOutPendingBytes) {
  ASSERT_EQ(file.MyFSOpenW(path.c_str(), 0, 0, 0), 0);
  file.MyWriteCStr("abcdef");
  // Position 1 is still in the buffer, so nothing is written out and the next byte replaces the
  // pending 'b'.
  EXPECT_EQ(file.MySetFPos(1), 0);
  file.MyWriteChar('X');  // over a pending byte: neither count nor length grows
  int length = 0;
  file.MyGetEOF(&length);
  EXPECT_EQ(length, 6);
  // 50 is past the six pending bytes, so they go to disk first. The seek leaves no gap: "gh"
  // follows directly and the file ends up with 8 bytes.
  EXPECT_EQ(file.MySetFPos(50), 0);
  EXPECT_EQ(Slurp(path), "aXcdef");
  file.MyWriteCStr("gh");
  ASSERT_EQ(file.MyFSClose(), 0);
  EXPECT_EQ(Slurp(path), "aXcdefgh") << "bytes land at the end of the file";
}

// ---- Panels ---------------------------------------------------------------------------

TEST_F(MyFileTest, PutFileCreatesAMissingFileEmpty) {
  // The path made from a reference has its symbolic links resolved, so the expected path is
  // resolved as well; the temporary folder may lie behind a link.
  std::string chosen = std::filesystem::canonical(tmp.path).string() + "/out.mat";
  // Answers are queued before the call, and the panel takes one instead of asking a user.
  platform::QueuePanelAnswer(chosen);
  FSRef ref;
  EXPECT_EQ(file.MyPutFile(&ref, 0, DVKStr("proposed.mat", nullptr), nullptr), 0);
  EXPECT_EQ(platform::LastPanelRequest().nameFieldStringValue, "proposed.mat");
  ASSERT_TRUE(std::filesystem::exists(chosen));
  // The reference needs an existing file, so choosing a new name creates one, with no content yet.
  EXPECT_EQ(std::filesystem::file_size(chosen), 0u);
  char made[300];
  ASSERT_EQ(FSRefMakePath(&ref, made, sizeof made), 0);
  EXPECT_EQ(std::string(made), chosen);
}

TEST_F(MyFileTest, PutFileKeepsAnExistingFile) {
  std::string chosen = std::filesystem::canonical(tmp.path).string() + "/old.mat";
  Put(chosen, "content");
  platform::QueuePanelAnswer(chosen);
  FSRef ref;
  EXPECT_EQ(file.MyPutFile(&ref, 0, DVKStr("x", nullptr), nullptr), 0);
  // Choosing an existing file must not empty it; only opening it for writing does that.
  EXPECT_EQ(Slurp(chosen), "content");
  char made[300];
  ASSERT_EQ(FSRefMakePath(&ref, made, sizeof made), 0);
  EXPECT_EQ(std::string(made), chosen);
}

TEST_F(MyFileTest, PutFileReportsCancelAndNamesItCannotCreate) {
  FSRef ref;
  platform::QueuePanelCancel();
  // Cancelling gives -1, the status the openings use for failure.
  EXPECT_EQ(file.MyPutFile(&ref, 0, DVKStr("x", nullptr), nullptr), -1);
  // Longer than a file name may be.
  std::string chosen = std::filesystem::canonical(tmp.path).string() + "/" + std::string(256, 'n') + ".mat";
  platform::QueuePanelAnswer(chosen);
  EXPECT_NE(file.MyPutFile(&ref, 0, DVKStr("x", nullptr), nullptr), 0);
  // Neither the cancelled panel nor the name of 260 characters may leave a file behind.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path));
}

TEST_F(MyFileTest, PutFileProposesAndCreatesNamesOutsideMacRoman) {
  const std::string folder = std::filesystem::canonical(tmp.path).string();
  // The UTF-8 bytes of names in Japanese, in Cyrillic and with an umlaut. Mac Roman has no form
  // for the first two and encodes the umlaut with another byte, so a detour through it would spoil
  // them all.
  const char* names[] = {"\xE6\x97\xA5.mat", "\xD0\x94\xD0\xBE\xD0\xBC.mat", "Pl\xC3\xA4n.mat"};
  for (const char* name : names) {
    const std::string chosen = folder + "/" + name;
    platform::QueuePanelAnswer(chosen);
    FSRef ref;
    // The encoding is given so that the bytes appended next are taken as UTF-8.
    DVKStr proposed(0, kCFStringEncodingUTF8, nullptr);
    proposed << name;
    EXPECT_EQ(file.MyPutFile(&ref, 0, proposed, nullptr), 0) << name;
    EXPECT_EQ(platform::LastPanelRequest().nameFieldStringValue, name);
    EXPECT_TRUE(std::filesystem::exists(chosen)) << name;
    char made[300];
    ASSERT_EQ(FSRefMakePath(&ref, made, sizeof made), 0) << name;
    EXPECT_EQ(std::string(made), chosen);
  }
}

TEST_F(MyFileTest, GetFileGivesTheChosenFile) {
  Put(path, "x");
  platform::QueuePanelAnswer(path);
  FSRef ref;
  char type[] = "txt";
  EXPECT_EQ(file.MyGetFile(&ref, type, nullptr, 0), 0);
  // The type string reaches the panel as a list with one entry.
  EXPECT_EQ(platform::LastPanelRequest().allowedFileTypes, std::vector<std::string>{"txt"});
  char made[300];
  ASSERT_EQ(FSRefMakePath(&ref, made, sizeof made), 0);
  // The answer was queued unresolved, but the reference gives the resolved path, hence the
  // canonical form here.
  EXPECT_EQ(std::string(made), std::filesystem::canonical(path).string());
  platform::QueuePanelCancel();
  EXPECT_EQ(file.MyGetFile(&ref, type, nullptr, 0), -1);

  // These overloads fill a caller's character array instead of an FSRef, so the array must have
  // the size set by the matching constant.
  char chosen[kChosenFilePathSize];
  platform::QueuePanelAnswer(path);
  EXPECT_EQ(file.MyGetFile(chosen, type, nullptr), 0);
  char saved[kChosenSavePathSize];
  platform::QueuePanelAnswer(path);
  EXPECT_EQ(file.MyPutFile("data.txt", saved, nullptr), 0);
}

}  // namespace
