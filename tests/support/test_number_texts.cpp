/*
 * Checks that doubles, length-prefixed Pascal texts and decimal records convert into one another
 * as expected, and that files and folders are deleted or moved to a trash folder under the right
 * conditions. The conversion tests run tables of named cases: a text goes into a Pascal buffer,
 * the call changes or reads that buffer, and the result is compared as an ordinary string. Two
 * small helpers, Format and ScanText, wrap the record calls that need several arguments. The
 * removal tests share a fixture that builds its files and its trash inside one temporary
 * directory, then look at the disk as well as at the returned status.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "support/NumberTexts.h"
#include "tests/fixtures/TestHost.h"
#include "tests/support/text_helpers.h"

namespace fs = std::filesystem;
using testing_support::PascalString;
using testing_support::PascalText;

namespace {

// ---- Numbers written as texts ------------------------------------------------------

TEST(CoordToString, DecimalsFollowTheDivisor) {
  // The value is divided first, then the divisor picks the number of decimals: 12.345 / 10 =
  // 1.2345 is written with one decimal as 1.2, while 123456 / 20000 = 6.1728 gets four. A divisor
  // of 1 gives two decimals but -1 gives one, and 99 and 250 fall on either side of the step from
  // one decimal to two.
  struct Case {
    const char* name;
    double v;
    int divisor;
    const char* text;
  } cases[] = {
      {"not divided", 12.345, 1, "12.35"},
      {"tenths", 12.345, 10, "1.2"},
      {"hundredths", 12.345, 100, "0.12"},
      {"thousandths", 12.345, 1000, "0.012"},
      {"ten-thousandths", 12.345, 10000, "0.0012"},
      {"above ten thousand", 123456, 20000, "6.1728"},
      {"up to 99", 990, 99, "10.0"},
      {"from 100", 250, 250, "1.00"},
      {"negative divisor", 5, -1, "-5.0"},
      {"zero divisor", 5, 0, "inf"},
      {"too long for fixed digits", 1e70, 1, "1.00e+70"},
  };
  for (const Case& c : cases) {
    // The buffer starts with other text, so anything left over from it would show in the
    // comparison. The returned pointer has to be this same buffer.
    auto p = PascalString("garbage");
    EXPECT_EQ(CoordToString(c.v, p.data(), c.divisor), p.data());
    EXPECT_EQ(PascalText(p.data()), c.text) << c.name << ": " << c.v << " / " << c.divisor;
  }
}

// ---- Texts read as numbers -----------------------------------------------------------

TEST(StrToCoord, LastCommaIsTheDecimalMark) {
  // The text is edited in place before it is read, and the number is then multiplied by scale:
  // "2,5" becomes "2.5" and 2.5 x 10 gives 25. With "1,234,5" the last comma changes but the first
  // stays, so the text is no number and the value is 0, yet the edit remains in the buffer.
  struct Case {
    const char* name;
    const char* text;
    double scale;
    double value;
    const char* textAfter;
  } cases[] = {
      {"comma", "2,5", 10, 25, "2.5"},
      {"point", "-3.5", 2, -7, "-3.5"},
      {"letters after", "12abc", 1, 0, "12abc"},
      {"two commas", "1,234,5", 1, 0, "1,234.5"},
      {"empty", "", 3, 0, ""},
  };
  for (const Case& c : cases) {
    auto p = PascalString(c.text);
    EXPECT_EQ(StrToCoord(p.data(), c.scale), c.value) << c.name << ": \"" << c.text << "\" x " << c.scale;
    EXPECT_EQ(PascalText(p.data()), c.textAfter) << c.name;
  }
}

// Blanks are accepted before the number but not after it, and a text that is not a number as a
// whole gives 0. Overflow is not treated as such a failure: 1e400 gives infinity.
TEST(MyStr2Num, WholeTextOrZero) {
  struct Case {
    const char* name;
    // A std::string, because the row with the NUL needs an explicit length of 3. Its literal is
    // split in two so that the 2 is not taken as part of the octal escape.
    std::string text;
    double value;
  } cases[] = {
      {"decimal", "12.5", 12.5},
      {"leading blanks", "  7", 7},
      {"exponent", "1.5e3", 1500},
      {"beyond a double", "1e400", std::numeric_limits<double>::infinity()},
      {"trailing blank", "12 ", 0},
      {"cut exponent", "12e", 0},
      {"empty", "", 0},
      {"a word", "abc", 0},
      {"point only", ".", 0},
      {"NUL inside", std::string("1\0" "2", 3), 0},
  };
  for (const Case& c : cases) {
    auto p = PascalString(c.text);
    EXPECT_EQ(MyStr2Num(p.data()), c.value) << c.name << ": \"" << c.text << "\"";
  }
}

TEST(ReplaceMarks, OnlyTheLastMatchChanges) {
  struct Case {
    const char* name;
    // Both functions work in place and share this signature, so one table can drive them.
    // Replacing one character by another leaves the length byte as it was.
    void (*replace)(unsigned char*);
    std::string text;
    std::string result;
  } cases[] = {
      {"comma", ReplaceComma, "1,2,3", "1,2.3"},
      {"comma first", ReplaceComma, ",5", ".5"},
      {"no comma", ReplaceComma, "1.5", "1.5"},
      {"point", ReplacePoint, "1.2.3", "1.2,3"},
      {"no point", ReplacePoint, "15", "15"},
      // The length byte is the code of ',' and of '.': it is not a character.
      {"44 characters, no comma", ReplaceComma, std::string(44, 'x'), std::string(44, 'x')},
      {"46 characters, no point", ReplacePoint, std::string(46, 'x'), std::string(46, 'x')},
  };
  for (const Case& c : cases) {
    auto p = PascalString(c.text);
    c.replace(p.data());
    EXPECT_EQ(PascalText(p.data()), c.result) << c.name << ": \"" << c.text << "\"";
  }
}

TEST(AppendChar, FullTextStaysAsItIs) {
  auto p = PascalString("12");
  AppendChar(p.data(), '5');
  EXPECT_EQ(PascalText(p.data()), "125");

  // 255 is the largest count a length byte can hold. One more character would wrap it to 0 and
  // lose the text, so the append must leave both the count and the last character alone.
  auto full = PascalString(std::string(255, '9'));
  AppendChar(full.data(), '0');
  EXPECT_EQ(full[0], 255);
  EXPECT_EQ(full[255], '9');
}

// ---- The decimal conversion underneath -----------------------------------------------

std::string Format(char style, short digits, double v) {
  // In fixed style digits counts decimals, in floating style significant digits: 1234.5 gives
  // 1234.50 with 2 fixed digits and 1.23e+3 with 3 floating ones.
  decform f;
  f.style = style;
  f.digits = digits;
  auto p = PascalString("");
  MyNum2Str(&f, v, p.data());
  return PascalText(p.data());
}

// A negative digit count acts like 0 in fixed style. When rounding carries past the first digit
// the exponent moves too: 9.99 with two digits becomes 1.0e+1.
TEST(MyNum2Str, FixedAndFloatingStyles) {
  struct Case {
    const char* name;
    char style;
    short digits;
    double v;
    const char* text;
  } cases[] = {
      {"fixed, padded", FIXEDDECIMAL, 2, 1234.5, "1234.50"},
      {"fixed, rounded", FIXEDDECIMAL, 1, 0.25, "0.2"},  // 0.25 is exact: half to even, as printf
      {"fixed, no decimals", FIXEDDECIMAL, 0, 7.6, "8"},
      {"fixed, small", FIXEDDECIMAL, 3, -0.0015, "-0.002"},
      {"fixed, zero", FIXEDDECIMAL, 2, 0, "0.00"},
      {"fixed, digits below 0", FIXEDDECIMAL, -3, 7.6, "8"},
      {"float", FLOATDECIMAL, 3, 1234.5, "1.23e+3"},
      {"float, carry", FLOATDECIMAL, 2, 9.99, "1.0e+1"},
      {"float, one digit", FLOATDECIMAL, 1, -0.000456, "-5e-4"},
      {"float, zero", FLOATDECIMAL, 3, 0, "0.00e+0"},
      {"infinity", FIXEDDECIMAL, 2, -std::numeric_limits<double>::infinity(), "-INF"},
      {"not a number", FLOATDECIMAL, 2, std::numeric_limits<double>::quiet_NaN(), "NAN"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Format(c.style, c.digits, c.v), c.text)
        << c.name << ": " << c.v << " style " << int(c.style) << " digits " << c.digits;
}

TEST(MyNum2Str, FixedTextTooLongTurnsFloating) {
  // Written out in fixed style, this value would take 301 digits before the point, more than a
  // Pascal string can hold, so the call falls back to an exponent.
  std::string text = Format(FIXEDDECIMAL, 2, -1e300);
  EXPECT_LT(text.size(), size_t(DECSTROUTLEN));
  EXPECT_NE(text.find("e+300"), std::string::npos) << text;
  auto p = PascalString(text);
  EXPECT_EQ(MyStr2Num(p.data()), -1e300) << text;
}

// What one scan leaves behind: the index where it stopped, the valid-prefix flag and the number
// held by the record.
struct Scan {
  short ix;
  short vp;
  double value;
};

Scan ScanText(const char* text, short from) {
  decimal d;
  // The index is both input and output: the scan begins at from and moves it. The flag starts at
  // -1, which no table row expects, so a call that failed to set it would be noticed.
  Scan s{from, -1, 0};
  str2dec(text, &s.ix, &d, &s.vp);
  s.value = dec2num(&d);
  return s;
}

// The flag is 1 when the text ended while it was still a number or could yet become one, as with
// "12e", "-" or an empty text. The index stops after the last complete number, so "12e" gives 2
// and not 3. A start past the end leaves the index where it was and clears the flag.
TEST(Str2dec, IndexAndValidPrefix) {
  struct Case {
    const char* name;
    const char* text;
    short from;
    short ix;
    short vp;
    double value;  // NaN: no number
  } cases[] = {
      {"whole number", "-1.5e-2", 0, 7, 1, -0.015},
      {"stops at a letter", "  12x", 0, 4, 0, 12},
      {"exponent without digits", "12e", 0, 2, 1, 12},
      {"exponent then a letter", "12ex", 0, 2, 0, 12},
      {"from the middle", "1.5", 1, 3, 1, 0.5},
      {"no number", "abc", 0, 0, 0, NAN},
      {"empty", "", 0, 0, 1, NAN},
      {"sign only", "-", 0, 0, 1, NAN},
      {"start past the end", "12", 5, 5, 0, NAN},
      {"more digits than the record", "123456789012345678901234567890123456789", 0, 39, 1,
       123456789012345678901234567890123456789.0},
      {"leading zeros do not count", "0.000000000000000000000000000000000000000012345", 0, 47, 1, 1.2345e-41},
      {"smallest subnormal", "5e-324", 0, 6, 1, 5e-324},
      {"below a double", "1e-400", 0, 6, 1, 0},
  };
  for (const Case& c : cases) {
    Scan s = ScanText(c.text, c.from);
    EXPECT_EQ(s.ix, c.ix) << c.name << ": \"" << c.text << "\" from " << c.from;
    EXPECT_EQ(s.vp, c.vp) << c.name << ": \"" << c.text << "\"";
    // NaN compares unequal to itself, so rows that expect no number need a test of their own.
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(s.value)) << c.name << ": gave " << s.value;
    else
      EXPECT_EQ(s.value, c.value) << c.name << ": \"" << c.text << "\"";
  }
}

// Rounding works on the decimal digits of the record, not on a binary double. So 0.995 goes up to
// 1.00 although the nearest double lies slightly below it, and a half moves away from zero, as in
// -2.5 to -3.
TEST(Dec2str, RoundsRecordDigitsHalfAwayFromZero) {
  struct Case {
    const char* name;
    const char* text;
    char style;
    short digits;
    const char* out;
  } cases[] = {
      {"half up", "0.125", FIXEDDECIMAL, 2, "0.13"},
      {"carry into the units", "0.995", FIXEDDECIMAL, 2, "1.00"},
      {"below the last decimal", "0.004", FIXEDDECIMAL, 2, "0.00"},
      {"half of the last decimal", "0.005", FIXEDDECIMAL, 2, "0.01"},
      {"negative", "-2.5", FIXEDDECIMAL, 0, "-3"},
      {"large exponent", "12e3", FIXEDDECIMAL, 1, "12000.0"},
      {"floating carry", "999.5", FLOATDECIMAL, 3, "1.00e+3"},
      {"floating padded", "25", FLOATDECIMAL, 4, "2.500e+1"},
  };
  for (const Case& c : cases) {
    decimal d;
    // The index must be set before the call because scanning starts from it.
    short ix = 0, vp = 0;
    str2dec(c.text, &ix, &d, &vp);
    decform f;
    f.style = c.style;
    f.digits = c.digits;
    char out[DECSTROUTLEN];
    dec2str(&f, &d, out);
    EXPECT_STREQ(out, c.out) << c.name << ": \"" << c.text << "\" style " << int(c.style) << " digits " << c.digits;
  }
}

TEST(Dec2num, DamagedRecordIsNotANumber) {
  decimal empty;
  EXPECT_TRUE(std::isnan(dec2num(&empty)));
  decimal letters;
  // One character that is not a digit spoils the whole record; the valid 1 before it is not used.
  letters.sig.length = 2;
  std::memcpy(letters.sig.text, "1x", 2);
  EXPECT_TRUE(std::isnan(dec2num(&letters)));
  decimal tooLong;
  tooLong.sig.length = 200;  // past the record: only its own digits are read
  // Filling the whole array makes the expected value depend on its size, not on the claimed
  // length.
  std::memset(tooLong.sig.text, '1', sizeof tooLong.sig.text);
  EXPECT_EQ(dec2num(&tooLong), 111111111111111111111111111111111111.0);
  char out[DECSTROUTLEN];
  decform f;
  dec2str(&f, &letters, out);
  EXPECT_STREQ(out, "NAN");
}

// ---- Deleting files and the trash ----------------------------------------------------------

class FileRemoval : public ::testing::Test {
 protected:
  // The trash must exist before a test moves anything, since a missing one is not created. Keeping
  // it inside the temporary directory keeps the tests away from the user's own trash.
  void SetUp() override {
    trash = dir.path / "trash";
    fs::create_directory(trash);
    platform::SetTrashFolder(trash.string());
  }
  // The trash folder is set outside the fixture object and would outlast the test, so it is
  // replaced before dir is destroyed.
  void TearDown() override { platform::SetTrashFolder(std::string()); }

  fs::path MakeFile(const std::string& name, const std::string& content = "data") {
    fs::path p = dir.path / name;
    // The stream is a temporary and closes at the end of this statement, so the content is written
    // before the path is returned.
    std::ofstream(p) << content;
    return p;
  }
  fs::path MakeFolder(const std::string& name) {
    fs::path p = dir.path / name;
    fs::create_directory(p);
    return p;
  }
  // The item must exist when its reference is made. Tests keep using the reference after the item
  // is gone, to see how the calls answer then.
  static FSRef Ref(const fs::path& p) {
    FSRef ref{};
    EXPECT_EQ(FSPathMakeRef(p.c_str(), &ref, nullptr), noErr) << p;
    return ref;
  }
  // A file that cannot be opened reads as an empty string, so a move that did not happen shows up
  // as a content mismatch.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testing_support::TempDir dir;
  fs::path trash;
};

TEST_F(FileRemoval, IsFolder) {
  FSRef file = Ref(MakeFile("a.txt"));
  FSRef folder = Ref(MakeFolder("sub"));
  EXPECT_FALSE(IsFolder(&file));
  EXPECT_TRUE(IsFolder(&folder));
  fs::remove(dir.path / "sub");
  EXPECT_FALSE(IsFolder(&folder)) << "a folder that is gone";
}

TEST_F(FileRemoval, DeleteFileRemovesFilesNeverFolders) {
  fs::path file = MakeFile("a.txt");
  FSRef fileRef = Ref(file);
  EXPECT_EQ(MyDeleteFile(&fileRef), noErr);
  EXPECT_FALSE(fs::exists(file));

  // An empty folder, which the platform's deletion would take.
  fs::path folder = MakeFolder("empty");
  FSRef folderRef = Ref(folder);
  // A folder is refused with -1, before the deletion call could take it.
  EXPECT_EQ(MyDeleteFile(&folderRef), -1);
  EXPECT_TRUE(fs::is_directory(folder));

  // Catalog information unreadable: the deletion is tried, its status given.
  EXPECT_EQ(MyDeleteFile(&fileRef), fnfErr);
}

// The result is 0 whether a folder was left alone, a file was deleted or nothing was there, so the
// outcome has to be read from the disk.
TEST_F(FileRemoval, DeleteOrTrashLeavesFoldersAlone) {
  fs::path folder = MakeFolder("keep");
  std::ofstream(folder / "inside.txt") << "x";
  FSRef ref = Ref(folder);
  EXPECT_EQ(DeleteFileOrMoveToTrash(&ref), 0);
  EXPECT_TRUE(fs::exists(folder / "inside.txt"));
  EXPECT_TRUE(fs::is_empty(trash));

  fs::path file = MakeFile("gone.txt");
  FSRef fileRef = Ref(file);
  EXPECT_EQ(DeleteFileOrMoveToTrash(&fileRef), 0);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::is_empty(trash)) << "deleted, not trashed";
  EXPECT_EQ(DeleteFileOrMoveToTrash(&fileRef), 0) << "nothing left to remove";
}

TEST_F(FileRemoval, MoveToTrash) {
  fs::path folder = MakeFolder("old");
  std::ofstream(folder / "inside.txt") << "x";
  FSRef folderRef = Ref(folder);
  // Folders need the second argument to be true, while files move with false.
  MoveToTrash(&folderRef, false);
  EXPECT_TRUE(fs::exists(folder)) << "a folder without moveFolder";
  MoveToTrash(&folderRef, true);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(Read(trash / "old" / "inside.txt"), "x");

  fs::path file = MakeFile("note.txt", "first");
  FSRef fileRef = Ref(file);
  MoveToTrash(&fileRef, false);
  EXPECT_EQ(Read(trash / "note.txt"), "first");

  // A second item of the same name does not replace the first.
  fs::path again = MakeFile("note.txt", "second");
  FSRef againRef = Ref(again);
  MoveToTrash(&againRef, false);
  EXPECT_EQ(Read(again), "second");
  EXPECT_EQ(Read(trash / "note.txt"), "first");
}

TEST_F(FileRemoval, MissingTrashIsNotCreated) {
  fs::path missing = dir.path / "no-trash";
  // Replaces the trash made in SetUp by a path that does not exist. The file must then stay where
  // it is.
  platform::SetTrashFolder(missing.string());
  fs::path file = MakeFile("a.txt");
  FSRef ref = Ref(file);
  MoveToTrash(&ref, false);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_FALSE(fs::exists(missing));
}

}  // namespace
