// Shift-JIS names and the guess of a text's Japanese encoding.
#include <gtest/gtest.h>

#include "support/Japanese.h"
#include "text_helpers.h"

using slvtest::Hex;
using slvtest::Repeat;
using slvtest::Uni;
using slvtest::UnitsOf;
using testing_support::PascalString;
using testing_support::PascalText;

namespace {

// n times the kanji U+4E9C in Shift-JIS.
std::string Kanji(int n) {
  // Each turn adds two bytes, so Kanji(63) is 126 bytes long and Kanji(127) is 254, just at the
  // limit the write cases probe.
  std::string s;
  for (int i = 0; i < n; ++i) s += "\x88\x9F";
  return s;
}

// bytes holds the text alone; PascalString puts the length byte in front. An empty expected stands
// both for empty input and for input that is refused.
struct ReadCase {
  const char* name;
  std::string bytes;
  std::u16string expected;
};

// One unreadable byte empties the whole result: "abc" followed by a lone lead byte 82 gives
// nothing, not "abc". Single bytes B1 and B2 are characters of their own, while 82, 87 and 8D take
// the next byte with them.
const ReadCase kReadCases[] = {
    {"empty", "", u""},
    {"ascii with backslash and tilde", "C:\\a~b", u"C:\\a~b"},
    {"hiragana", "\x82\xA0\x82\xA2", u"\u3042\u3044"},
    {"kanji and ascii", "\x8D\x7C" "Steel", u"\u92FC" "Steel"},
    {"half-width katakana", "\xB1\xB2", u"\uFF71\uFF72"},
    {"circled digit", "\x87\x40", u"\u2460"},
    {"lead byte at the end", "abc\x82", u""},
    {"byte 80", "\x80", u""},
    {"byte A0", "a\xA0", u""},
};

TEST(ShiftJISTest, ReadsPascalStrings) {
  for (const auto& c : kReadCases) {
    // The buffer starts with other text, so a refused string passes only if the reader really
    // resets the count.
    auto uni = Uni(u"junk", 255);
    SJIS_PStringToUniString(PascalString(c.bytes).data(), uni.data());
    EXPECT_EQ(UnitsOf(uni.data()), c.expected) << c.name << ": " << Hex(c.bytes) << " gave "
                                               << Hex(UnitsOf(uni.data())) << ", expected " << Hex(c.expected);
  }
}

// The bound counts UTF-16 units, not bytes. 63 one-byte katakana fill the name, and a 64th makes
// the result empty instead of cutting it to 63.
TEST(ShiftJISTest, BoundedReadIsWholeOrEmpty) {
  auto name = Uni(u"", 63);  // exactly 64 elements
  SJIS_PStringToUniString(PascalString(std::string(63, '\xB1')).data(), name.data(), 63);
  EXPECT_EQ(UnitsOf(name.data()), Repeat(u"\uFF71", 63));
  SJIS_PStringToUniString(PascalString(std::string(64, '\xB1')).data(), name.data(), 63);
  EXPECT_EQ(name[0], 0);
  // 126 bytes of kanji are 63 units: they fit.
  SJIS_PStringToUniString(PascalString(Kanji(63)).data(), name.data(), 63);
  EXPECT_EQ(UnitsOf(name.data()), Repeat(u"\u4E9C", 63));
}

struct WriteCase {
  const char* name;
  std::u16string units;
  std::string expected;
};

const WriteCase kWriteCases[] = {
    {"ascii", u"Steel", "Steel"},
    {"hiragana", u"\u3042", "\x82\xA0"},
    {"127 kanji fill 254 bytes", Repeat(u"\u4E9C", 127), Kanji(127)},
    {"128 kanji do not fit", Repeat(u"\u4E9C", 128), ""},
    {"254 ascii fit", Repeat(u"a", 254), std::string(254, 'a')},
    {"255 ascii do not", Repeat(u"a", 255), ""},
    {"e-acute has no form", u"caf\u00E9", ""},
    {"emoji has no form", u"\xD83D\xDE00", ""},
    {"lone surrogate", u"a\xD83D", ""},
};

TEST(ShiftJISTest, WritesPascalStrings) {
  for (const auto& c : kWriteCases) {
    auto P = PascalString("junk");
    UniStringToSJIS_PString(Uni(c.units).data(), P.data());
    std::string got = PascalText(P.data());
    // The hex of the input is cut to 60 characters because the longest rows hold 255 units.
    EXPECT_EQ(got, c.expected) << c.name << ": " << Hex(c.units).substr(0, 60) << " gave " << Hex(got)
                               << ", expected " << Hex(c.expected);
  }
}

TEST(ShiftJISTest, DamagedCountIsNotRead) {
  auto uni = Uni(u"abc");  // exactly 4 elements
  // Element 0 is the count. With 40000 there and only three units behind it, a writer that
  // believed the count would run far past the vector.
  uni[0] = 40000;
  auto P = PascalString("junk");
  UniStringToSJIS_PString(uni.data(), P.data());
  EXPECT_EQ(P[0], 0);
}

TEST(ShiftJISTest, NamesRoundTrip) {
  // Mixes two-byte kanji, ASCII, a one-byte katakana and a two-byte circled digit: 11 units become
  // 14 bytes and must come back as the same 11 units.
  std::u16string name = u"\u92FC\u677F Steel \uFF71\u2460";
  auto P = PascalString("");
  UniStringToSJIS_PString(Uni(name).data(), P.data());
  auto back = Uni(u"", 255);
  SJIS_PStringToUniString(P.data(), back.data());
  EXPECT_EQ(UnitsOf(back.data()), name);
}

struct KanjiCase {
  const char* name;
  std::string text;
  int expected;
};

// A byte from A1 to DF may be half-width kana or half of an EUC pair, so later bytes have to
// decide. B0 E0 41 alone stays open, a following 88 makes it Shift-JIS, and B0 E0 FD is EUC.
// Literals such as "\xB0" "a" are split because a hex escape would swallow the letter. The NUL row
// passes its size, or the string would end at the NUL.
const KanjiCase kKanjiCases[] = {
    {"empty", "", kKanjiNone},
    {"ascii", "Steel plate", kKanjiNone},
    {"JIS kanji escape", "ab\x1B$B", kKanjiJIS},
    {"JIS old kanji escape", "\x1B$@", kKanjiJISOld},
    {"JIS katakana escape", "\x1B(I", kKanjiJISKana},
    {"JIS K escape", "x\x1BK", kKanjiJISK},
    {"ESC ( B changes nothing", "\x1B(Bab", kKanjiNone},
    {"ESC ( B then kanji escape", "\x1B(B\x1B$B", kKanjiJIS},
    {"ESC $ with another byte goes on", "\x1B$xy", kKanjiNone},
    {"ESC at the end", "\x1B", kKanjiNone},
    {"ESC $ at the end", "\x1B$", kKanjiNone},
    {"Shift-JIS lead", "\x82\xA0", kKanjiShiftJIS},
    {"Shift-JIS kanji", "\x93\xFA\x96\x7B", kKanjiShiftJIS},
    {"EUC-JP kanji", "\xC6\xFC\xCB\xDC", kKanjiEUC},
    {"both-kana pair", "\xA4\xA2", kKanjiEUCOrShiftJIS},
    {"both-kana pair then ascii", "\xA4\xA2" "abc", kKanjiEUCOrShiftJIS},
    {"second byte F5 after A1-DF", "\xB0\xF5", kKanjiEUC},
    {"half-width kana at the end", "\xB0", kKanjiShiftJIS},
    {"A1-DF then ascii", "\xB0" "a", kKanjiShiftJIS},
    {"A1-DF then A0", "\xB0\xA0", kKanjiNone},
    {"E0 40", "\xE0\x40", kKanjiShiftJIS},
    {"E0 FD", "\xE0\xFD", kKanjiEUC},
    {"E0 B0", "\xE0\xB0", kKanjiEUCOrShiftJIS},
    {"F0 lead", "\xF0", kKanjiEUC},
    {"8E then Shift-JIS trail", "\x8E\x40", kKanjiShiftJIS},
    {"8E then kana", "\x8E\xB1", kKanjiEUCOrShiftJIS},
    {"run decided by EUC byte", "\xB0\xE0\xFD", kKanjiEUC},
    {"run decided by Shift-JIS lead", "\xB0\xE0\x41\x88", kKanjiShiftJIS},
    {"run ends at a low byte", "\xB0\xE0\x41" " " "\x88", kKanjiShiftJIS},
    {"run to the end", "\xB0\xE0\x41", kKanjiEUCOrShiftJIS},
    {"NUL inside the text ends it", std::string("ab\0\x82", 4), kKanjiNone},
};

TEST(KanjiCodeTest, Detects) {
  for (const auto& c : kKanjiCases) {
    auto P = PascalString(c.text);
    EXPECT_EQ(DetectKanjiCode(P.data()), c.expected) << c.name << ": " << Hex(c.text);
  }
}

// The length, not a NUL, ends the text: bytes after it are not looked at.
TEST(KanjiCodeTest, StopsAtThePascalLength) {
  // These buffers are built by hand because their length byte must be smaller than the bytes that
  // follow. The pair A4 A2 with length 1 is judged on A4 alone and gives Shift-JIS, where the full
  // pair is undecided.
  struct Row {
    const char* name;
    std::string buffer;  // length byte and text, then what lies behind
    int expected;
  } rows[] = {
      {"lead byte behind the text", std::string("\x02" "ab\x82\xA0", 5), kKanjiNone},
      {"escape behind the text", std::string("\x01" "a\x1B$B", 5), kKanjiNone},
      {"kana pair cut by the length", std::string("\x01\xA4\xA2", 3), kKanjiShiftJIS},
      {"run cut by the length", std::string("\x03\xB0\xE0\x41\x88", 5), kKanjiEUCOrShiftJIS},
  };
  for (const auto& r : rows) {
    std::vector<unsigned char> P(r.buffer.begin(), r.buffer.end());
    EXPECT_EQ(DetectKanjiCode(P.data()), r.expected) << r.name << ": " << Hex(r.buffer);
  }
}

TEST(KanjiCodeTest, ScansAFull255ByteText) {
  // Exactly 256 bytes: nothing behind the text to stop a scan that overruns.
  std::vector<unsigned char> P(256, 'a');
  P[0] = 255;
  EXPECT_EQ(DetectKanjiCode(P.data()), kKanjiNone);
  // Index 255 is the last text byte when the length is 255, so this fails if the scan stops one
  // byte early.
  P[255] = 0x82;
  EXPECT_EQ(DetectKanjiCode(P.data()), kKanjiShiftJIS);
  P[255] = 0xA4;
  EXPECT_EQ(DetectKanjiCode(P.data()), kKanjiShiftJIS) << "a last A1-DF byte reads the end as NUL";
}

}  // namespace
