// The material exchange file: the bytes a line is written with, export and
// import through the panels, the older layout, the replace question, and
// damaged files.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "materials/ExchangeFile.h"
#include "materials/ExportSettings.h"
#include "materials/TSClassOrTxture.h"
#include "materials/TSColor.h"
#include "platform/Panels.h"
#include "support/RecordStore.h"
#include "support/ResourceStrings.h"
#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/ExchangeLines.h"
#include "tests/materials/table_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace table_tests;
using testing_support::OldLine;
using testing_support::TempDir;
using testing_support::TestHost;
using Bytes = std::vector<unsigned char>;

// Palette colours of the host's standard palette (steps of 0x3333).
const RGBColor kRed{0xFFFF, 0, 0}, kGreen{0, 0xFFFF, 0}, kBlue{0, 0, 0xFFFF}, kBlack{0, 0, 0};
// A channel above 32767 that is not 65535.
const RGBColor kDarkRed{0x9999, 0, 0};
// Two channels of 0x9999 (39321), a value that a signed 16-bit read would turn into -26215, so a
// sign error shows in green and blue as well as in red.
const RGBColor kTeal{0, 0x9999, 0x9999};

using RGBKey = std::tuple<int, int, int>;
// The tuple makes a colour usable as a map key and sorts by red, then green, then blue.
RGBKey Key(const RGBColor& c) { return {c.red, c.green, c.blue}; }
using Contents = std::map<RGBKey, std::u16string>;

// Used in failure messages only. An empty table prints as "{}", so that the message doesn't just
// end where the contents should be.
std::string Show(const Contents& c) {
  std::string s;
  for (const auto& [k, name] : c)
    s += "(" + std::to_string(std::get<0>(k)) + "," + std::to_string(std::get<1>(k)) + "," +
         std::to_string(std::get<2>(k)) + ")=\"" + Utf8(name) + "\" ";
  return s.empty() ? "{}" : s;
}

// The unsigned type matters: a signed char of 0xE9 would widen to a negative int and print as
// FFFFFFE9. As it is, two digits, a space and the closing zero fill the four-character buffer
// exactly.
std::string Hex(const Bytes& b) {
  std::string s;
  char t[4];
  for (unsigned char c : b) {
    std::snprintf(t, sizeof t, "%02X ", c);
    s += t;
  }
  return s;
}

// Bytes of one line of the current layout.
Bytes Line(const RGBColor& c, const std::u16string& name, const std::string& eol = "\r") {
  // Each channel is decimal text followed by its own TAB, so a line always has three of them
  // before the name. Line(kBlue, u"B") gives "0", TAB, "0", TAB, "65535", TAB, then 00 42 for the
  // name and 0D for the end.
  std::string head = std::to_string(c.red) + "\t" + std::to_string(c.green) + "\t" + std::to_string(c.blue) + "\t";
  Bytes b(head.begin(), head.end());
  for (char16_t u : name) {
    // High byte first, whatever the byte order of the machine: U+8272 becomes 82 72.
    b.push_back(static_cast<unsigned char>(u >> 8));
    b.push_back(static_cast<unsigned char>(u & 0xFF));
  }
  // The line end goes in as single bytes, unlike the two-byte name units. A test may pass
  // something that is no line end, such as a TAB, to build a damaged line.
  b.insert(b.end(), eol.begin(), eol.end());
  return b;
}

// Nothing is put between the parts, so each one has to bring its own line end.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Takes a std::string so that zero bytes survive. A literal with an embedded \0 needs the s
// suffix, or it would stop at the zero.
Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Reading the directory opens a descriptor of its own, which is counted too. Only the difference
// between two counts means something.
size_t OpenDescriptors() {
  return size_t(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Opens the table's store to the fixture, so that Table() can read the records themselves instead
// of asking the table colour by colour.
class TSColorProbe : public TSColor {
 public:
  using TSColor::TSColor;
  BDDRam* Main() const { return fStore; }
};

// A colour table in the settings record, the panels answered by script.
class ExchangeFileTest : public ::testing::Test {
 protected:
  ExchangeFileTest() {
    // Zeroing makes settings.table null, which the first Reset() relies on when it deletes the
    // previous table.
    std::memset(&settings, 0, sizeof settings);
    // The settings record keeps its own copy of the block, because Reset() hands the address of
    // that copy to every table it makes.
    settings.block = *MakeBlock(kModeFillFore);
    Reset();
    // ExportShader and ImportShader take no arguments; they find the table through Global.
    Global = &settings;
    // Queued answers outlive a test that doesn't use them up, so the queue is emptied here and
    // again in the destructor.
    platform::ClearPanelAnswers();
  }
  ~ExchangeFileTest() override {
    // Detached before the table is deleted, so that nothing can reach a dead table through Global.
    Global = nullptr;
    delete settings.table;
    platform::ClearPanelAnswers();
  }

  // An empty colour table.
  void Reset() {
    // settings.table is the owner; table is the same object under its probe type. Both have to be
    // set together, or the tests would look at one table while export and import work on another.
    delete settings.table;
    table = new TSColorProbe(false);
    table->SetDataTS(&settings.block);
    ASSERT_EQ(table->InitTS(), 0);
    settings.table = table;
  }
  // The table is filled by palette index, but the file and Table() speak in channels. Test colours
  // therefore have to be exact palette entries to come back unchanged.
  int Index(const RGBColor& c) { return GS_RGBToColorIndex(gCBP, c); }
  void Add(const RGBColor& c, const std::u16string& name) {
    Name n = Uni(name);
    // A failed ASSERT leaves Add() only; the test carries on with the failure recorded.
    ASSERT_EQ(table->AddMaterial(Index(c), n.data()), 0) << Utf8(name);
  }
  // Walks the store by position and copies out whole records, unnamed ones included with an empty
  // name. The map sorts by colour, so comparisons with it say nothing about store order; the
  // golden bytes of the export test cover that.
  Contents Table() const {
    Contents out;
    const BDDRam* store = table->Main();
    for (int pos = 0; pos < store->GetNbEleBdd(); ++pos) {
      ColorRecordBDD r{};
      store->ReadFromPos(reinterpret_cast<char*>(&r), unsigned(pos));
      out[{r.red, r.green, r.blue}] = Str(r.name);
    }
    return out;
  }
  std::string PathOf(const std::string& name) { return (dir.path / name).string(); }
  // Opening for output empties an existing file, so a test can reuse one name for many contents.
  // The temporary stream is closed at the end of its statement, so the bytes are in the file
  // before the path is returned.
  std::string WriteFile(const std::string& name, const Bytes& bytes) {
    std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }
  // The streambuf iterators pass on every byte, TAB, CR and LF included, where formatted reading
  // would skip white space. A file that is missing reads as empty.
  static Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The answer has to be queued before the call, since the panel is answered while ExportShader
  // runs. Import() works the same way.
  short Export(const std::string& path) {
    platform::QueuePanelAnswer(path);
    return ExportShader();
  }
  short Import(const std::string& path) {
    platform::QueuePanelAnswer(path);
    return ImportShader();
  }
  // Returns the host's own log, not a copy, so clear() on it really empties the log.
  std::vector<std::string>& Questions() { return host.app.questions(); }

  // Members are destroyed after the destructor body and in reverse order, so the table is deleted
  // while the host and the directory still exist.
  TestHost host;
  TempDir dir;
  TExportSettings settings;
  TSColorProbe* table = nullptr;  // owned by settings.table
};

// ---- Export ------------------------------------------------------------------------

// Store order (red, then green, then blue); unnamed records are written too.
TEST_F(ExchangeFileTest, ExportWritesTheFrozenBytes) {
  // Red is added first but has to come out last: the records are sorted by their red channels 0,
  // 39321 and 65535.
  Add(kRed, u"Rouge \u00E9");
  Add(kBlue, u"\u8272");
  Add(kDarkRed, u"");
  ASSERT_EQ(Export(PathOf("out.mat")), 0);

  // Spelled out byte by byte instead of built with Line(), so that an error shared by Line() and
  // the export can't go unnoticed.
  const Bytes golden = {
      // 0 TAB 0 TAB 65535 TAB U+8272 CR
      0x30, 0x09, 0x30, 0x09, 0x36, 0x35, 0x35, 0x33, 0x35, 0x09, 0x82, 0x72, 0x0D,
      // 39321 TAB 0 TAB 0 TAB CR
      0x33, 0x39, 0x33, 0x32, 0x31, 0x09, 0x30, 0x09, 0x30, 0x09, 0x0D,
      // 65535 TAB 0 TAB 0 TAB "Rouge é" CR
      0x36, 0x35, 0x35, 0x33, 0x35, 0x09, 0x30, 0x09, 0x30, 0x09, 0x00, 0x52, 0x00, 0x6F, 0x00, 0x75, 0x00, 0x67,
      0x00, 0x65, 0x00, 0x20, 0x00, 0xE9, 0x0D};
  Bytes written = ReadFile(PathOf("out.mat"));
  EXPECT_EQ(written, golden) << "written: " << Hex(written) << "\nexpected: " << Hex(golden);
}

// Choosing an existing file adds to it: the green line, which the table doesn't hold, stays in
// front, and no header or separator comes between.
TEST_F(ExchangeFileTest, ExportAppendsBehindAnExistingFile) {
  Add(kRed, u"R");
  std::string path = WriteFile("old.mat", Line(kGreen, u"G"));
  ASSERT_EQ(Export(path), 0);
  EXPECT_EQ(ReadFile(path), Cat({Line(kGreen, u"G"), Line(kRed, u"R")}));
}

// Comparing the whole content shows both that nothing was added and that opening the file did not
// empty it.
TEST_F(ExchangeFileTest, ExportOfAnEmptyStoreAddsNothing) {
  std::string path = WriteFile("old.mat", Line(kGreen, u"G"));
  ASSERT_EQ(Export(path), 0);
  EXPECT_EQ(ReadFile(path), Line(kGreen, u"G"));
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct ProposedNameCase {
  const char* label;
  std::string documentPath;
  std::string proposed;
};

// The proposal is the last part of the document's path, extension included, cut to 25 characters,
// with ".mat" added after the cut. The alphabet case loses its ".drn" that way. With 24 letters
// and two U+6728, the 25th character is the first U+6728, so the kept part is 27 bytes of UTF-8.
TEST_F(ExchangeFileTest, ExportProposesTheDocumentsNameAndACancelWritesNothing) {
  const ProposedNameCase cases[] = {
      {"saved document", "/drawings/house.drn", "house.drn.mat"},
      {"never saved", "", ".mat"},
      {"long name cut to 25 characters", "/d/abcdefghijklmnopqrstuvwxyz0123.drn", "abcdefghijklmnopqrstuvwxy.mat"},
      {"a letter of Mac Roman", "/d/Pl\u00e4n.drn", "Pl\u00e4n.drn.mat"},
      {"letters outside Mac Roman", "/d/\u0414\u043e\u043c \u6728.drn", "\u0414\u043e\u043c \u6728.drn.mat"},
      {"cut by characters, not bytes", "/d/" + Repeat("\u00e4", 30) + ".drn", Repeat("\u00e4", 25) + ".mat"},
      {"cut never splits a character", "/d/" + std::string(24, 'a') + "\u6728\u6728.drn",
       std::string(24, 'a') + "\u6728.mat"},
  };
  Add(kRed, u"R");
  for (const ProposedNameCase& c : cases) {
    host.doc().SetFilePath(c.documentPath);
    // Every call needs its own queued cancel. A cancelled export returns 0, whereas a cancelled
    // import returns -1.
    platform::QueuePanelCancel();
    EXPECT_EQ(ExportShader(), 0) << c.label;
    EXPECT_EQ(platform::LastPanelRequest().nameFieldStringValue, c.proposed) << c.label;
    EXPECT_TRUE(platform::LastPanelRequest().save) << c.label;
  }
  EXPECT_TRUE(fs::is_empty(dir.path));
}

// Covers names of two, three and four bytes per character in UTF-8. The last name is 260 bytes
// long, above the 255 that Linux file systems commonly allow.
TEST_F(ExchangeFileTest, AnyNameTheFileSystemTakesIsWrittenAndRead) {
  const std::string names[] = {"Pl\u00e4n.mat", "\u0414\u043e\u043c.mat", "\u6728.mat", "\U0001F3E0 house.mat"};
  for (const std::string& name : names) {
    Reset();
    Add(kRed, u"R");
    EXPECT_EQ(Export(PathOf(name)), 0) << name;
    EXPECT_EQ(ReadFile(PathOf(name)), Line(kRed, u"R")) << name;
    // The table is emptied between export and import, so "R" can only have come from the file.
    Reset();
    EXPECT_EQ(Import(PathOf(name)), 0) << name;
    EXPECT_EQ(Table(), (Contents{{Key(kRed), u"R"}})) << name;
  }
  // One the file system refuses is still a file that cannot be made.
  EXPECT_EQ(Export(PathOf(std::string(256, 'n') + ".mat")), kExchangeCannotOpen);
}

TEST_F(ExchangeFileTest, ExportReportsAFailedWriteOut) {
  Add(kRed, u"R");
  // Every write-out fails there; the lines stay pending until the close.
  ASSERT_TRUE(fs::exists("/dev/full"));
  // Opening /dev/full succeeds and only writing fails, which is why the result is the write error
  // and not kExchangeCannotOpen.
  EXPECT_EQ(Export("/dev/full"), kExchangeWriteFailed);
}

// Under a file-size limit the system writes part of the lines and refuses the
// rest: a file that holds part of the table is a failed export.
TEST_F(ExchangeFileTest, AnExportCutShortByTheFileSizeLimitGives13) {
  // In store order the lines take 19 bytes (blue), 19 (green) and 21 (red), 59 in all. A limit of
  // 40 lets two whole lines and two bytes of the third through.
  Add(kRed, u"Rouge");
  Add(kGreen, u"Vert");
  Add(kBlue, u"Bleu");
  const std::string path = PathOf("limited.mat");
  // Run in a child process so that the limit doesn't bind the tests that follow. Only the status
  // and the file come back from it.
  const int status = testing_support::RunInChild([&] { return Export(path); }, 40);
  EXPECT_EQ(status, kExchangeWriteFailed);
  EXPECT_EQ(fs::file_size(path), 40u) << "what went out stays";
}

TEST_F(ExchangeFileTest, ExportToAFileThatCannotBeOpenedGives9) {
  Add(kRed, u"R");
  // A socket exists but cannot be opened as a stream.
  std::string path = PathOf("sock.mat");
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The zeroed address and the "- 1" keep the path terminated. sun_path holds 108 bytes on Linux,
  // so the temporary directory needs a short path; a cut one would put the socket under another
  // name.
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(Export(path), kExchangeCannotOpen);
  ::close(s);
}

// ---- Round trip -----------------------------------------------------------------------

struct LineEndCase {
  const char* label;
  std::string eol;
};

TEST_F(ExchangeFileTest, ExportThenImportGivesTheSameNamedColours) {
  // A name of exactly the greatest length has to survive the trip uncut.
  const std::u16string longest(kMaterialNameUnits, u'n');
  const LineEndCase cases[] = {{"CR", "\r"}, {"CR LF", "\r\n"}, {"LF", "\n"}};
  for (const LineEndCase& c : cases) {
    Reset();
    Add(kRed, u"Brique");
    Add(kDarkRed, u"Bl\u00E9 \u8272");
    Add(kTeal, longest);
    Add(kBlue, u"");  // unnamed: written, not taken back
    // The expectation is taken from the table before the export, less the unnamed blue record.
    Contents named = Table();
    named.erase(Key(kBlue));
    // Each case has its own file, since a second export to the same one would append to it.
    std::string path = PathOf(std::string("trip-") + (c.eol == "\r" ? "cr" : c.eol == "\n" ? "lf" : "crlf") + ".mat");
    ASSERT_EQ(Export(path), 0) << c.label;
    // None of these names has a byte 13, so every CR ends a line.
    Bytes bytes;
    for (unsigned char b : ReadFile(path)) {
      if (b == '\r') bytes.insert(bytes.end(), c.eol.begin(), c.eol.end());
      else bytes.push_back(b);
    }
    // WriteFile() wants a bare name, so the directory is cut off again. It replaces the exported
    // file with the converted bytes.
    WriteFile(path.substr(path.rfind('/') + 1), bytes);

    Reset();
    EXPECT_EQ(Import(path), 0) << c.label;
    EXPECT_EQ(Table(), named) << c.label << ": got " << Show(Table()) << " expected " << Show(named);
    // The table was empty and no colour occurs twice, so there is nothing to replace and nothing
    // to ask.
    EXPECT_TRUE(Questions().empty()) << c.label;
  }
}

// The red name is 01 0D 01 0A, then the CR. Read in pairs, 0D and 0A are second bytes and belong
// to the name; the last 0D stands where a pair would begin and ends it. A plain search for 0D
// would stop after one byte.
TEST_F(ExchangeFileTest, ANameUnitWithALineEndAsLowByteStays) {
  // U+010D (01 0D) and U+010A (01 0A): only the first byte of a pair ends a name.
  std::string path = WriteFile("low.mat", Cat({Line(kRed, u"\u010D\u010A"), Line(kGreen, u"G")}));
  ASSERT_EQ(Import(path), 0);
  EXPECT_EQ(Table(), (Contents{{Key(kGreen), u"G"}, {Key(kRed), u"\u010D\u010A"}}));
}

TEST_F(ExchangeFileTest, ImportOfAFileExportedTwiceReadsTheOldLinesFirst) {
  Add(kRed, u"First");
  std::string path = PathOf("twice.mat");
  ASSERT_EQ(Export(path), 0);
  Reset();
  Add(kRed, u"Second");
  Add(kGreen, u"G");
  // The file now holds red "First", green "G", red "Second": the new lines follow the old one and
  // are themselves in store order.
  ASSERT_EQ(Export(path), 0);

  Reset();
  host.app.yesNoAnswers().push_back(true);
  ASSERT_EQ(Import(path), 0);
  // First comes in new, the second red line then replaces it.
  EXPECT_EQ(Table(), (Contents{{Key(kGreen), u"G"}, {Key(kRed), u"Second"}})) << Show(Table());
  EXPECT_EQ(Questions().size(), 1u);
}

// ---- Merge ---------------------------------------------------------------------------

struct QuestionCase {
  const char* label;
  std::vector<bool> answers;  // queued; none: the host answers no
  Contents expected;
};

// A colour the table lacks comes in whatever the answer is; the answer decides only about colours
// already there. In the "no" case a yes waits behind the no: if the question came again for green,
// "NewG" would get in.
TEST_F(ExchangeFileTest, TheReplaceQuestionIsAskedOncePerFile) {
  const QuestionCase cases[] = {
      {"yes", {true}, {{Key(kBlue), u"NewB"}, {Key(kGreen), u"NewG"}, {Key(kRed), u"NewR"}}},
      {"no", {false, true}, {{Key(kBlue), u"NewB"}, {Key(kGreen), u"OldG"}, {Key(kRed), u"OldR"}}},
      {"no answer given", {}, {{Key(kBlue), u"NewB"}, {Key(kGreen), u"OldG"}, {Key(kRed), u"OldR"}}},
  };
  // The new blue stands between two conflicting lines, so the answer has to hold across a line
  // that needs none.
  std::string path = WriteFile("merge.mat", Cat({Line(kRed, u"NewR"), Line(kBlue, u"NewB"), Line(kGreen, u"NewG")}));
  TXString entry19;
  GetSdkRString(entry19, kMiscStrings, 19);
  // Without this check, two empty strings would pass the comparison of the question's text below.
  ASSERT_FALSE(entry19.ToUTF8().empty());
  for (const QuestionCase& c : cases) {
    Reset();
    Questions().clear();
    // assign() also throws away what the previous case left. The unused yes of the "no" case would
    // otherwise answer for "no answer given".
    host.app.yesNoAnswers().assign(c.answers.begin(), c.answers.end());
    Add(kRed, u"OldR");
    Add(kGreen, u"OldG");
    ASSERT_EQ(Import(path), 0) << c.label;
    EXPECT_EQ(Table(), c.expected) << c.label << ": got " << Show(Table()) << " expected " << Show(c.expected);
    ASSERT_EQ(Questions().size(), 1u) << c.label;
    EXPECT_EQ(Questions()[0], entry19.ToUTF8()) << c.label;
  }
}

// The green line brings a free colour but a name that red holds. That is no replacement, so the
// line is dropped without a question and blue still comes in.
TEST_F(ExchangeFileTest, ANameThatAnotherColourHasIsDroppedAndReadingGoesOn) {
  Add(kRed, u"Taken");
  std::string path = WriteFile("taken.mat", Cat({Line(kGreen, u"Taken"), Line(kBlue, u"Free")}));
  ASSERT_EQ(Import(path), 0);
  EXPECT_EQ(Table(), (Contents{{Key(kBlue), u"Free"}, {Key(kRed), u"Taken"}})) << Show(Table());
  EXPECT_TRUE(Questions().empty());
}

TEST_F(ExchangeFileTest, AReplacementNameThatAnotherColourHasIsDroppedToo) {
  // Two materials of one name would stop every export (36).
  Add(kRed, u"Brick");
  Add(kGreen, u"Grass");
  host.app.yesNoAnswers().push_back(true);
  // The names are checked line by line against the table as it then stands. "Grass" is refused for
  // red because green gives it up only one line later, and "Brick" is refused for blue because red
  // therefore still has it.
  std::string path = WriteFile("swap.mat", Cat({Line(kRed, u"Grass"), Line(kGreen, u"Moss"), Line(kBlue, u"Brick")}));
  ASSERT_EQ(Import(path), 0);
  EXPECT_EQ(Table(), (Contents{{Key(kGreen), u"Moss"}, {Key(kRed), u"Brick"}})) << Show(Table());
  // The table's own check confirms that the import left it fit for export.
  EXPECT_EQ(table->CheckTabShader(), 0);
  EXPECT_EQ(Questions().size(), 1u);
}

// ---- Older layout -------------------------------------------------------------------------

TEST_F(ExchangeFileTest, AFirstLineOfTwoTabsOrFewerIsReadAsTheOlderLayout) {
  // Green starts with a name so that the older layout, too, runs into the replace question.
  Add(kGreen, u"Old");
  host.app.yesNoAnswers().push_back(true);
  // The number of TABs in the first line settles the layout for the whole file. An index of 70000
  // is dropped rather than cut to its low 16 bits, which would make it 4464; channels of the
  // current layout are treated differently.
  std::string path = WriteFile(
      "old.mat", Cat({OldLine(std::to_string(Index(kBlue)), u"Blue", "\t"), Text("junk\r"),  // two TABs
                      OldLine("-3", u"Negative"), OldLine(std::to_string(Index(kRed)), u"Red", "\r\n"),
                      OldLine(std::to_string(Index(kBlack)), u"", "\n"),  // no name
                      OldLine("70000", u"Beyond 16 bits", "\n"), OldLine(std::to_string(Index(kGreen)), u"Green")}));
  ASSERT_EQ(Import(path), 0);
  Contents expected{{Key(kBlue), u"Blue"}, {Key(kRed), u"Red"}, {Key(kGreen), u"Green"}};
  EXPECT_EQ(Table(), expected) << "got " << Show(Table()) << " expected " << Show(expected);
  EXPECT_EQ(Questions().size(), 1u);
}

// ---- Panels and files ---------------------------------------------------------------------

TEST_F(ExchangeFileTest, ACancelledOpenPanelGivesMinus1) {
  Add(kRed, u"R");
  platform::QueuePanelCancel();
  EXPECT_EQ(ImportShader(), -1);
  EXPECT_EQ(platform::LastPanelRequest().allowedFileTypes, std::vector<std::string>{"mat"});
  // A cancel leaves the table as it was.
  EXPECT_EQ(Table(), (Contents{{Key(kRed), u"R"}}));
}

TEST_F(ExchangeFileTest, AnEmptyFileGives9AndIsClosed) {
  std::string path = WriteFile("empty.mat", {});
  // Counted after WriteFile() has closed its stream, so any difference comes from the import.
  size_t before = OpenDescriptors();
  EXPECT_EQ(Import(path), kExchangeCannotOpen);
  EXPECT_EQ(OpenDescriptors(), before);
}

// A table of another kind and a missing settings record have to end alike: export returns 0,
// import returns -1, and neither takes a panel answer.
TEST_F(ExchangeFileTest, WithoutAColourTableNoPanelIsShown) {
  std::string path = WriteFile("m.mat", Line(kRed, u"R"));
  auto classes = std::make_unique<TSClass>(false);
  tabShader* colours = settings.table;
  // settings.table only borrows the class table here, since the unique_ptr owns it. The colour
  // table has to be back in place before the fixture's destructor deletes what settings.table
  // points to.
  settings.table = classes.get();
  platform::QueuePanelAnswer(PathOf("new.mat"));
  platform::QueuePanelAnswer(path);
  EXPECT_EQ(ExportShader(), 0);
  EXPECT_EQ(ImportShader(), -1);
  Global = nullptr;
  EXPECT_EQ(ExportShader(), 0);
  EXPECT_EQ(ImportShader(), -1);
  Global = &settings;
  settings.table = colours;
  EXPECT_FALSE(fs::exists(PathOf("new.mat")));
  // Both answers are still waiting.
  EXPECT_EQ(Export(PathOf("new.mat")), 0);
  // This export takes the first answer still queued. Had one been used up earlier, m.mat would be
  // next and new.mat would not appear. The table is empty, so the file is made without lines.
  EXPECT_TRUE(fs::exists(PathOf("new.mat")));
}

// ---- Damaged files ----------------------------------------------------------------------

// A file cut at any length gives exactly its whole lines.
TEST_F(ExchangeFileTest, AFileCutAtEveryLengthGivesItsWholeLines) {
  struct Rec {
    RGBColor c;
    std::u16string name;
    std::string eol;
  };
  // Covers all three line ends and a name with a unit above 8 bits.
  const std::vector<Rec> recs = {{kRed, u"Red \u8272", "\r"}, {kDarkRed, u"D", "\r\n"}, {kTeal, u"Teal", "\n"},
                                 {kBlue, u"B", "\r"}};
  Bytes full;
  // The red line has 10 bytes of channels, 10 of name and a CR, so its entry is 21: a cut at 20
  // gives nothing, a cut at 21 gives red. The next line adds 14 bytes with its CR LF, and its
  // entry is 34, not 35.
  std::vector<size_t> ends;  // the length at which each line is whole
  for (const Rec& r : recs) {
    Bytes l = Line(r.c, r.name, r.eol);
    full.insert(full.end(), l.begin(), l.end());
    // A CR LF line is whole once its CR is there.
    ends.push_back(full.size() - (r.eol == "\r\n" ? 1 : 0));
  }
  // Both ends count: 0 is the empty file and full.size() the undamaged one.
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    Reset();
    std::string path = WriteFile("cut.mat", Bytes(full.begin(), full.begin() + long(cut)));
    Contents expected;
    for (size_t i = 0; i < recs.size(); ++i)
      if (ends[i] <= cut) expected[Key(recs[i].c)] = recs[i].name;
    // Only the empty file is an error. A cut inside the first line can leave two TABs or fewer,
    // which reads as the older layout, and that has to give 0 and no material as well.
    EXPECT_EQ(Import(path), cut == 0 ? kExchangeCannotOpen : 0) << "cut at " << cut;
    EXPECT_EQ(Table(), expected) << "cut at " << cut << " of " << Hex(full) << "\ngot " << Show(Table())
                                 << " expected " << Show(expected);
  }
}

struct DamagedLineCase {
  const char* label;
  Bytes line;
  Contents expected;  // besides the sentinel line that follows
};

TEST_F(ExchangeFileTest, DamagedLinesAreReadSafelyAndTheNextLineStillCounts) {
  const std::u16string overlong(200, u'x');
  const std::u16string cut63(kMaterialNameUnits, u'x');
  // Text without digits counts as 0, so "abc" gives black. 65536 has low bits of 0 and gives blue;
  // -1 has sixteen set bits, 65535, and gives red. The 300 sevens also give 65535 and not their
  // own low bits, 7281. A name is cut to its first 63 units, and the rest of the line is skipped.
  const DamagedLineCase cases[] = {
      {"overlong name", Line(kRed, overlong), {{Key(kRed), cut63}}},
      {"name of 64 units", Line(kRed, cut63 + u"y"), {{Key(kRed), cut63}}},
      {"letters for a channel", Text("abc\t0\t0\t\0N\r"s), {{Key(kBlack), u"N"}}},
      {"channel above 16 bits keeps its low bits", Text("65536\t0\t65535\t\0N\r"s), {{Key(kBlue), u"N"}}},
      {"negative channel", Text("-1\t0\t0\t\0N\r"s), {{Key(kRed), u"N"}}},
      {"number beyond 32 bits", Text("99999999999999999999\t0\t0\t\0N\r"s), {{Key(kRed), u"N"}}},
      {"channel field of 300 digits", Cat({Text(std::string(300, '7') + "\t0\t0\t"), Bytes{0, 'N', '\r'}}),
       {{Key(kRed), u"N"}}},
      {"name ended by a separator", Cat({Line(kBlue, u"Blue", "\t"), Text("junk\tjunk\r")}), {{Key(kBlue), u"Blue"}}},
      {"empty name", Line(kBlue, u""), {}},
  };
  // If the reader lost its place in the damaged line, this one would be missing or garbled.
  const Bytes sentinel = Line(kGreen, u"Sentinel");
  for (const DamagedLineCase& c : cases) {
    Reset();
    // A current first line, so that every case is read in that layout.
    std::string path = WriteFile("bad.mat", Cat({Line(kTeal, u"T"), c.line, sentinel}));
    Contents expected = c.expected;
    expected[Key(kTeal)] = u"T";
    expected[Key(kGreen)] = u"Sentinel";
    EXPECT_EQ(Import(path), 0) << c.label;
    EXPECT_EQ(Table(), expected) << c.label << ": " << Hex(c.line) << "\ngot " << Show(Table()) << " expected "
                                 << Show(expected);
  }
}

TEST_F(ExchangeFileTest, RandomBytesNeverStoreMoreThanANameHolds) {
  // A fixed seed gives the same 300 files on each run, so a failure can be repeated.
  std::mt19937 random(20240601);
  // About a third of the bytes are drawn from here, so that separators, digits and signs turn up
  // often enough to form lines. TAB and CR are listed twice, once as a character and once as a
  // number, and so come up twice as often.
  const unsigned char alphabet[] = {'\t', '\r', '\n', '0', '5', '-', 'A', 0x00, 0x09, 0x0D, 0xFF};
  for (int round = 0; round < 300; ++round) {
    Reset();
    Bytes bytes(random() % 400);
    for (unsigned char& b : bytes)
      b = random() % 3 == 0 ? alphabet[random() % sizeof alphabet] : static_cast<unsigned char>(random());
    // With a yes waiting in every round, lines that hit a colour already read go through the
    // replacement as well.
    host.app.yesNoAnswers().assign({true});
    std::string path = WriteFile("random.mat", bytes);
    short status = Import(path);
    // Garbage is no error in itself; only a file of length 0, which random() % 400 can produce,
    // may report one.
    EXPECT_TRUE(status == 0 || (bytes.empty() && status == kExchangeCannotOpen)) << "status " << status;
    for (const auto& [key, name] : Table())
      EXPECT_LE(name.size(), size_t(kMaterialNameUnits)) << Hex(bytes);
  }
}

}  // namespace
