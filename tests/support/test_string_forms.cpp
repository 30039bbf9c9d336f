// Pascal strings, UniStrings and the conversions between the text forms.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/StringForms.h"
#include "text_helpers.h"

using slvtest::Hex;
using slvtest::Repeat;
using slvtest::Uni;
using slvtest::UnitsOf;
using testing_support::PascalString;
using testing_support::PascalText;

namespace {

// The system encodings the FromUniString rows run under. ToUni::kRoman further down is a scoped
// enumerator and has nothing to do with this constant.
constexpr CFStringEncoding kRoman = kCFStringEncodingMacRoman;
constexpr CFStringEncoding kMacJa = kCFStringEncodingMacJapanese;

// ---- Pascal and C strings -------------------------------------------------

TEST(PascalStringTest, CatCopiesAndCutsAt255) {
  struct Row {
    const char* name;
    std::string p, q, expected;
  } rows[] = {
      {"plain", "abc", "def", "abcdef"},
      {"onto empty", "", "xyz", "xyz"},
      {"empty tail", "abc", "", "abc"},
      {"sum above 255 is cut", std::string(250, 'a'), std::string(10, 'b'), std::string(250, 'a') + "bbbbb"},
  };
  // The length is a single byte, so 250 + 10 = 260 characters end at 255: all of p and the first
  // five of q.
  for (const auto& r : rows) {
    // PPcat appends into p itself, so this buffer must have room for the result, not just for the
    // text it starts with.
    auto p = PascalString(r.p), q = PascalString(r.q);
    EXPECT_EQ(PPcat(p.data(), q.data()), p.data());
    EXPECT_EQ(PascalText(p.data()), r.expected) << r.name;
  }
}

TEST(PascalStringTest, CopiesBetweenPascalAndCForms) {
  auto p = PascalString("Steel 42");
  // Longer than the source, so a length byte that was not copied would show up as leftover text.
  // The source is the first argument of these routines and the destination the second, the reverse
  // of strcpy.
  auto q = PascalString("junk junk junk");
  PPcopy(p.data(), q.data());
  EXPECT_EQ(PascalText(q.data()), "Steel 42");

  char c[256];
  // Leaves no NUL in the buffer, so the terminator that EXPECT_STREQ finds must come from
  // P2CStrCopy.
  std::memset(c, 'x', sizeof c);
  P2CStrCopy(p.data(), c);
  EXPECT_STREQ(c, "Steel 42");
  P2CStrCopy(PascalString("").data(), c);
  EXPECT_STREQ(c, "");

  auto back = PascalString("junk");
  C2PStrCopy("Copper", back.data());
  EXPECT_EQ(PascalText(back.data()), "Copper");
  std::string longText(300, 'z');
  C2PStrCopy(longText.c_str(), back.data());
  EXPECT_EQ(PascalText(back.data()), std::string(255, 'z'));
}

TEST(PascalStringTest, ConvertsInPlace) {
  // Both forms of "Glass" take six bytes: five characters and either a NUL at the end or a length
  // byte in front. The conversion therefore needs no extra room, but it has to shift the text by
  // one byte.
  char s[16] = "Glass";
  unsigned char* p = reinterpret_cast<unsigned char*>(C2pstr(s));
  EXPECT_EQ(PascalText(p), "Glass");
  EXPECT_STREQ(reinterpret_cast<char*>(P2cstr(p)), "Glass");

  std::vector<char> big(301, 'q');
  // 300 characters and their NUL; the length byte can count only 255 of them.
  big[300] = '\0';
  p = reinterpret_cast<unsigned char*>(C2pstr(big.data()));
  EXPECT_EQ(PascalText(p), std::string(255, 'q')) << "a text above 255 bytes is cut";
}

TEST(PascalStringTest, TruncReturnsTheOldLength) {
  struct Row {
    const char* name;
    short n;
    std::string expected;
  } rows[] = {{"shorter", 3, "abc"}, {"longer than the text", 9, "abcde"}, {"zero", 0, ""}, {"negative", -4, ""}};
  // The return value is the length before the cut, 5 in every row. The new length is n held
  // between 0 and the old length, so 9 leaves 5 and -4 gives 0.
  for (const auto& r : rows) {
    auto p = PascalString("abcde");
    EXPECT_EQ(Trunc(p.data(), r.n), 5) << r.name;
    EXPECT_EQ(PascalText(p.data()), r.expected) << r.name;
  }
}

TEST(PascalStringTest, PrefixAndSuffixTests) {
  // One rule explains the ends column: the first occurrence of the affix must reach the end of the
  // text. In "abcabc" it stops at 3 of 6, so the answer is false, and an empty affix is found at
  // 0, which is the end only of an empty text. StrBeginBy, in contrast, accepts an empty affix for
  // any text.
  struct Row {
    const char* name;
    std::string s, affix;
    bool begins, ends;
  } rows[] = {
      {"empty affix", "abc", "", true, false},
      {"both empty", "", "", true, true},
      {"prefix", "abcdef", "abc", true, false},
      {"suffix", "xabc", "abc", false, true},
      {"first occurrence is not the end", "abcabc", "abc", true, false},
      {"affix longer than text", "ab", "abc", false, false},
      {"whole text", "abc", "abc", true, true},
      {"NUL ends the prefix comparison", std::string("ab\0x", 4), std::string("ab\0y", 4), true, true},
  };
  for (const auto& r : rows) {
    auto p = PascalString(r.s), q = PascalString(r.affix);
    EXPECT_EQ(StrBeginBy(p.data(), q.data()), r.begins) << r.name << ": StrBeginBy(" << r.s << ", " << r.affix << ")";
    EXPECT_EQ(EndsBy(p.data(), q.data()), r.ends) << r.name << ": EndsBy(" << r.s << ", " << r.affix << ")";
    // A text with an embedded NUL cannot be passed whole as a C string, so that row is checked in
    // the Pascal form only.
    if (r.s.find('\0') == std::string::npos) {
      EXPECT_EQ(EndsBy(r.s.c_str(), r.affix.c_str()), r.ends) << r.name << ": EndsBy(C)";
    }
  }
}

TEST(PascalStringTest, PrefixTestReadsNothingPastTheText) {
  // The bytes after p's length repeat q's last byte: only p's two bytes count.
  auto p = PascalString("abc");
  p[0] = 2;
  EXPECT_FALSE(StrBeginBy(p.data(), PascalString("abc").data()));
}

TEST(PascalStringTest, HostStringPrefixCountsCase) {
  // An empty prefix always matches, a prefix longer than the text does not, and letters must agree
  // in case.
  struct Row {
    const char* s;
    const char* prefix;
    bool expected;
  } rows[] = {{"Steel", "", true}, {"Steel", "St", true}, {"Steel", "st", false}, {"St", "Steel", false},
              {"Steel", "Steel", true}};
  for (const auto& r : rows)
    EXPECT_EQ(XStrBeginBy(TXString(r.s), TXString(r.prefix)), r.expected) << r.s << " / " << r.prefix;
}

TEST(PascalStringTest, JustifiesColumns) {
  struct Row {
    const char* name;
    // Wraps one call of JSTstr or JSTlong with its arguments, so both routines share the table. It
    // returns the routine's own result, which must be the destination pointer.
    std::function<unsigned char*(unsigned char*)> run;
    std::string expected;
  } rows[] = {
      {"text padded", [](unsigned char* d) { return JSTstr(PascalString("abc").data(), d, 5, 2); }, "abc    "},
      {"text cut to width", [](unsigned char* d) { return JSTstr(PascalString("abcdefgh").data(), d, 3, 1); }, "abc "},
      {"empty column", [](unsigned char* d) { return JSTstr(PascalString("abc").data(), d, 0, 0); }, ""},
      {"negative extra counts as 0",
       [](unsigned char* d) { return JSTstr(PascalString("abc").data(), d, 3, -2); }, "abc"},
      {"column above 255 is cut", [](unsigned char* d) { return JSTstr(PascalString("a").data(), d, 200, 200); },
       "a" + std::string(254, ' ')},
      {"number right-aligned", [](unsigned char* d) { return JSTlong(42, d, 5, 1, 0); }, "   42 "},
      {"number left-aligned", [](unsigned char* d) { return JSTlong(42, d, 5, 1, 1); }, "42    "},
      {"number widens the column", [](unsigned char* d) { return JSTlong(-42, d, 2, 0, 0); }, "-42"},
      {"number in no column", [](unsigned char* d) { return JSTlong(7, d, 0, 0, 0); }, "7"},
  };
  // The text is cut or padded to the width, then the extra blanks follow: "abc" with 5 and 2 gives
  // three letters and four blanks. A number is never cut: -42 in a column of 2 takes 3. Width and
  // extra of 200 each would make 400 characters, and 255 remain.
  for (const auto& r : rows) {
    auto dst = PascalString("junk");
    EXPECT_EQ(r.run(dst.data()), dst.data());
    EXPECT_EQ(PascalText(dst.data()), r.expected) << r.name;
  }
}

TEST(PascalStringTest, JustifiesInPlace) {
  auto p = PascalString("abcdef");
  // Source and destination are the same buffer, so the routine must not overwrite text or length
  // before it has used them. Four letters and two blanks give the old length of 6 again.
  JSTstr(p.data(), p.data(), 4, 2);
  EXPECT_EQ(PascalText(p.data()), "abcd  ");
}

// ---- UniStrings ---------------------------------------------------------------

TEST(UniStringTest, CopyAndCat) {
  // The second argument of Uni is the room in units. With the count in element 0, 63 units make a
  // buffer of 64 elements.
  auto a = Uni(u"Steel", 63);
  auto empty = Uni(u"", 63);
  auto dst = Uni(u"junk", 63);

  // Copying an empty UniString must still write the count, or "junk" would stay.
  PPUcopy(empty.data(), dst.data());
  EXPECT_EQ(UnitsOf(dst.data()), u"");
  PPUcat(dst.data(), a.data());
  EXPECT_EQ(UnitsOf(dst.data()), u"Steel") << "cat onto an empty UniString copies";
  PPUcat(dst.data(), Uni(u" 42").data());
  EXPECT_EQ(UnitsOf(dst.data()), u"Steel 42");
}

TEST(UniStringTest, BoundedCopyAndCatStayInTheBuffer) {
  // A damaged count of 500 in a 64-element name buffer.
  auto damaged = Uni(Repeat(u"x", 63));
  // The bounded routines have to limit this count before they use it: 500 units would run far past
  // the 64 elements.
  damaged[0] = 500;
  auto dst = Uni(u"", 63);
  PPUcopy(damaged.data(), dst.data(), 63);
  EXPECT_EQ(UnitsOf(dst.data()), Repeat(u"x", 63));

  // The copy changes no unit here; its only effect is to bring the count from 500 down to 63.
  PPUcopy(damaged.data(), damaged.data(), 63);
  EXPECT_EQ(damaged[0], 63) << "copy onto itself clamps the count";

  // 60 + 5 units would be 65, so only "bcd" still fits within 63.
  auto p = Uni(Repeat(u"a", 60), 63);
  PPUcat(p.data(), Uni(u"bcdef").data(), 63);
  EXPECT_EQ(UnitsOf(p.data()), Repeat(u"a", 60) + u"bcd");

  // Cutting 9000 to 63 leaves no room, so "z" is dropped and the count stays 63.
  auto q = Uni(u"", 63);
  q[0] = 9000;
  PPUcat(q.data(), Uni(u"z").data(), 63);
  EXPECT_EQ(q[0], 63) << "a damaged count of p is cut first";
}

TEST(UniStringTest, Equality) {
  // Two empty strings are not equal for EqualStringUni, although any other text equals its copy.
  // Case counts.
  struct Row {
    const char* name;
    std::u16string a, b;
    bool expected;
  } rows[] = {
      {"both empty", u"", u"", false},      {"same unit", u"a", u"a", true},
      {"one and two units", u"a", u"ab", false}, {"case counts", u"Steel", u"steel", false},
      {"empty and not", u"", u"a", false},  {"same text", u"Métal", u"Métal", true},
  };
  for (const auto& r : rows)
    EXPECT_EQ(EqualStringUni(Uni(r.a).data(), Uni(r.b).data()), r.expected) << r.name;
}

TEST(UniStringTest, SwapTwiceRestores) {
  EXPECT_EQ(AlwaysSwapUniChar(0x1234), 0x3412);
  // Covers the smallest count, the 63 units of a name buffer and 255, the largest count a single
  // byte can hold.
  for (int n : {1, 2, 63, 255}) {
    std::u16string text;
    // The low byte is i + 1 and the high byte i % 200, so the two bytes of a unit always differ
    // and a swap that misses a unit is noticed. For i = 1 the unit is 0x0102.
    for (int i = 0; i < n; ++i) text.push_back(char16_t(0x0100 * (i % 200) + i + 1));
    auto u = Uni(text);
    // The count is swapped along with the units. The second call therefore starts from a foreign
    // count, such as 0x3F00 for 63 units, and must work out the real number from it before it
    // touches the units.
    AlwaysSwapUniString(u.data());
    EXPECT_EQ(u[0], AlwaysSwapUniChar(char16_t(n))) << n << " units";
    EXPECT_EQ(u[1], AlwaysSwapUniChar(text[0])) << n << " units";
    AlwaysSwapUniString(u.data());
    EXPECT_EQ(UnitsOf(u.data()), text) << n << " units";

    auto b = Uni(text);
    AlwaysSwapUniString(b.data(), 255);
    // SwapUniString has to undo AlwaysSwapUniString here, so this check relies on running where
    // SwapUniString does swap.
    SwapUniString(b.data(), 255);
    EXPECT_EQ(UnitsOf(b.data()), text) << n << " units, bounded";
  }
}

TEST(UniStringTest, EmptySwapChangesNothing) {
  auto u = Uni(u"", 4);
  // A unit beyond the count of 0. It must keep its value; a swap would turn it into 0x3412.
  u[1] = 0x1234;
  AlwaysSwapUniString(u.data());
  EXPECT_EQ(u[0], 0);
  EXPECT_EQ(u[1], 0x1234);
}

// A legacy name field: exactly 33 elements, read from a document whose count
// may be anything.
TEST(UniStringTest, BoundedSwapNeverLeavesTheField) {
  // A count that makes sense with its bytes reversed is taken as foreign: 0xC800 reads as 200, is
  // cut to 32 and stored as 32. 300 is 0x012C and reversed 0x2C01, so it is taken as a machine
  // count, cut to 32 and stored reversed. 0x8001 is negative as a signed short and gives an empty
  // string.
  struct Row {
    const char* name;
    unsigned short storedCount;
    unsigned short expectedCount;  // as stored after the swap
    int unitsSwapped;
  } rows[] = {
      {"foreign count within the field", 0x0500, 5, 5},
      {"foreign count 200", 0xC800, 32, 32},
      {"machine count 300", 300, AlwaysSwapUniChar(32), 32},
      {"machine count negative", 0x8001, 0, 0},
  };
  for (const auto& r : rows) {
    // The count and 32 units, with nothing behind them: a write to unit 33 would leave the
    // allocation.
    std::vector<unsigned short> field(33);
    field[0] = r.storedCount;
    // Becomes 0x0201 when swapped exactly once, which is what the loop below counts.
    for (int i = 1; i <= 32; ++i) field[i] = 0x0102;
    AlwaysSwapUniString(field.data(), 32);
    EXPECT_EQ(field[0], r.expectedCount) << r.name;
    int swapped = 0;
    for (int i = 1; i <= 32; ++i) swapped += field[i] == 0x0201;
    EXPECT_EQ(swapped, r.unitsSwapped) << r.name;
  }
}

// ---- Conversions with the system encoding and Mac Roman --------------------

enum class FromUni { kPString, kHFSPString, kHFSCString, kUTF };

struct FromUniCase {
  const char* name;
  FromUni routine;
  // In force while the row runs. The record rows set Mac Japanese and still expect Mac Roman
  // bytes, as those routines do not follow it.
  CFStringEncoding system;
  std::u16string units;
  std::string expected;
};

// A text that cannot be converted whole gives an empty string, not a partial one. The Pascal form
// allows one byte per unit, so a kanji of two bytes fails. The UTF-8 form allows twice the count,
// NUL included: "aé" needs 3 + 1 bytes and has 4, while "é" needs 2 + 1 and has only 2.
const FromUniCase kFromUniCases[] = {
    {"ascii to Pascal", FromUni::kPString, kRoman, u"Steel", "Steel"},
    {"accents to Pascal in Mac Roman", FromUni::kPString, kRoman, u"Métal", "M\x8Etal"},
    {"euro to Pascal in Mac Roman", FromUni::kPString, kRoman, u"\u20AC", "\xDB"},
    {"no Mac Roman form", FromUni::kPString, kRoman, u"a\u0100", ""},
    {"kanji has no Mac Roman form", FromUni::kPString, kRoman, u"\u92FC", ""},
    {"ascii to Pascal in Mac Japanese", FromUni::kPString, kMacJa, u"Steel", "Steel"},
    {"half-width kana fits one byte", FromUni::kPString, kMacJa, u"\uFF71", "\xB1"},
    {"kanji needs two bytes per unit", FromUni::kPString, kMacJa, u"\u92FC", ""},
    {"e-acute has no Mac Japanese form", FromUni::kPString, kMacJa, u"\u00E9", ""},
    {"record to Pascal is Mac Roman", FromUni::kHFSPString, kMacJa, u"Métal", "M\x8Etal"},
    {"record to C is Mac Roman", FromUni::kHFSCString, kMacJa, u"Métal", "M\x8Etal"},
    {"record with no Mac Roman form", FromUni::kHFSCString, kRoman, u"a\u3042", ""},
    {"UTF-8 within twice the count", FromUni::kUTF, kRoman, u"aé", "a\xC3\xA9"},
    {"UTF-8 room is twice the count", FromUni::kUTF, kRoman, u"é", ""},
    {"UTF-8 pair has no room for the NUL", FromUni::kUTF, kRoman, u"\xD83D\xDE00", ""},
    {"UTF-8 lone surrogate", FromUni::kUTF, kRoman, u"ab\xDE00", ""},
};

TEST(ConversionTest, FromUniString) {
  for (const auto& c : kFromUniCases) {
    // Lives for one pass of the loop, so the conversions of a row must stay inside this body.
    slvtest::SystemEncodingScope scope(c.system);
    std::string got;
    auto uni = Uni(c.units);
    HFSUniStr255 record{};
    // The record keeps its length in a field of its own, so units start at index 0 here but at 1
    // in the counted array.
    record.length = static_cast<unsigned short>(c.units.size());
    for (size_t i = 0; i < c.units.size(); ++i) record.unicode[i] = c.units[i];
    auto P = PascalString("junk");
    // Larger than the room the UTF-8 routine grants itself, so an empty result comes from the
    // routine's own limit and not from this buffer. The filling exposes a missing NUL.
    std::vector<char> C(2 * c.units.size() + 8, 'x');
    switch (c.routine) {
      case FromUni::kPString:
        UniStringToPString(uni.data(), P.data(), 0);
        got = PascalText(P.data());
        break;
      case FromUni::kHFSPString:
        UniStringToPString(&record, P.data());
        got = PascalText(P.data());
        break;
      case FromUni::kHFSCString:
        UniStringToCString(&record, C.data());
        got = C.data();
        break;
      case FromUni::kUTF:
        UniStringToUTFString(uni.data(), C.data());
        got = C.data();
        break;
    }
    EXPECT_EQ(got, c.expected) << c.name << ": " << Hex(c.units) << " gave " << Hex(got) << ", expected "
                               << Hex(c.expected);
  }
}

TEST(ConversionTest, DamagedCountsGiveEmptyPascalStrings) {
  auto uni = Uni(u"abc", 3);
  uni[0] = 256;  // more than a Pascal string holds: the units are not read
  auto P = PascalString("junk");
  UniStringToPString(uni.data(), P.data(), 0);
  EXPECT_EQ(P[0], 0);

  HFSUniStr255 record{};
  // The record holds 255 units, so a length of 300 cannot be true; both routines answer with an
  // empty string instead of a cut one.
  record.length = 300;
  UniStringToPString(&record, P.data());
  EXPECT_EQ(P[0], 0);
  char C[8] = "junk";
  UniStringToCString(&record, C);
  EXPECT_STREQ(C, "");
}

// Selects the call in ToUniString. Only kRoman does no decoding: it widens each byte to a unit of
// the same value, so A5 stays U+00A5 where the Mac Roman routines give the bullet U+2022.
enum class ToUni { kPString, kHFS, kCString, kRoman, kUTF };

struct ToUniCase {
  const char* name;
  ToUni routine;
  std::string bytes;
  std::u16string expected;
};

// One malformed sequence empties the whole result: "a" before a cut sequence is lost too, while
// UTF8ToUnicode, tested below, drops just the bad bytes. Literals such as "\xDB" "5" are split
// because the 5 would otherwise be read as part of the hex escape.
const ToUniCase kToUniCases[] = {
    {"Pascal read as Mac Roman", ToUni::kPString, "M\x8Etal", u"Métal"},
    {"Pascal bullet", ToUni::kPString, "\xA5", u"\u2022"},
    {"Pascal empty", ToUni::kPString, "", u""},
    {"Pascal into the record", ToUni::kHFS, "M\x8Etal \xDB", u"Métal \u20AC"},
    {"C read as Mac Roman", ToUni::kCString, "\xDB" "5", u"\u20AC" "5"},
    {"C empty", ToUni::kCString, "", u""},
    {"Roman bytes become units of the same value", ToUni::kRoman, "\xA5\x8E", u"\u00A5\u008E"},
    {"UTF-8", ToUni::kUTF, "M\xC3\xA9tal", u"Métal"},
    {"UTF-8 four bytes", ToUni::kUTF, "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"UTF-8 overlong NUL", ToUni::kUTF, "a\xC0\x80", u""},
    {"UTF-8 encoded surrogate", ToUni::kUTF, "\xED\xA0\xBD\xED\xB8\x80", u""},
    {"UTF-8 cut sequence", ToUni::kUTF, "a\xE2\x82", u""},
    {"UTF-8 stray continuation", ToUni::kUTF, "\x80", u""},
    {"UTF-8 byte FF", ToUni::kUTF, "a\xFF", u""},
};

TEST(ConversionTest, ToUniString) {
  for (const auto& c : kToUniCases) {
    // One element per byte and one for the count is enough: no form here yields more units than
    // bytes, and four UTF-8 bytes give only two units.
    std::vector<unsigned short> uni(c.bytes.size() + 1, 0xBEEF);
    // A stale count, so a routine that returns without writing one fails even when the expected
    // text is empty.
    uni[0] = 77;
    HFSUniStr255 record{};
    auto P = PascalString(c.bytes);
    std::u16string got;
    switch (c.routine) {
      case ToUni::kPString:
        PStringToUniString(P.data(), uni.data(), 0);
        got = UnitsOf(uni.data());
        break;
      case ToUni::kHFS:
        PStringToUniString(P.data(), &record);
        got = std::u16string(record.unicode, record.unicode + record.length);
        break;
      case ToUni::kCString:
        CStringToUniString(c.bytes.c_str(), uni.data());
        got = UnitsOf(uni.data());
        break;
      case ToUni::kRoman: {
        // The result counts the elements written, the count itself included: the two bytes A5 8E
        // give 3.
        short r = RomanStringToUniString(P.data(), uni.data());
        EXPECT_EQ(r, c.bytes.empty() ? 0 : short(c.bytes.size() + 1)) << c.name;
        got = UnitsOf(uni.data());
        break;
      }
      case ToUni::kUTF:
        UTFStringToUniString(c.bytes.c_str(), uni.data());
        got = UnitsOf(uni.data());
        break;
    }
    EXPECT_EQ(got, c.expected) << c.name << ": " << Hex(c.bytes) << " gave " << Hex(got) << ", expected "
                               << Hex(c.expected);
  }
}

TEST(ConversionTest, BoundedPascalToUniStringIsWholeOrEmpty) {
  // Unlike PPUcopy with a bound, a text that does not fit is not cut here: 63 characters arrive
  // whole, 255 leave the count at 0.
  auto name = Uni(u"", 63);  // exactly 64 elements
  PStringToUniString(PascalString(std::string(63, 'a')).data(), name.data(), 0, 63);
  EXPECT_EQ(UnitsOf(name.data()), Repeat(u"a", 63));
  PStringToUniString(PascalString(std::string(255, 'b')).data(), name.data(), 0, 63);
  EXPECT_EQ(name[0], 0);
}

// Selects the call in BetweenByteForms. The last two convert their buffer in place and report
// success; the others write to a separate destination and signal failure by an empty text.
enum class Bytes { kUTFToC, kUTFToCSized, kUTFToP, kCToUTF, kPToUTF, kWinToMac, kCWinToMac };

struct BytesCase {
  const char* name;
  Bytes routine;
  std::string input;
  std::string expected;
  int size;    // kUTFToCSized only
  bool ok;     // the Windows routines' result
};

// Without a size the UTF-8 routines take at most 254 characters. With size 4 only three fit, as
// the NUL counts. Mac Roman to UTF-8 from a Pascal string has twice the length as room, NUL
// included: "a\x80" needs 3 + 1 of 4 bytes, "\x80\x80" needs 4 + 1 and gives nothing. When a
// Windows conversion fails, the input stays unchanged instead of becoming empty, whether a byte
// has no character, the character has no Mac Roman form, or the text exceeds 253 characters.
const BytesCase kBytesCases[] = {
    {"UTF-8 to Mac Roman C", Bytes::kUTFToC, "M\xC3\xA9tal", "M\x8Etal", 0, true},
    {"UTF-8 to C: 254 characters fit", Bytes::kUTFToC, std::string(254, 'a'), std::string(254, 'a'), 0, true},
    {"UTF-8 to C: 255 do not", Bytes::kUTFToC, std::string(255, 'a'), "", 0, true},
    {"UTF-8 to C: no Mac Roman form", Bytes::kUTFToC, "\xE9\x8B\xBC", "", 0, true},
    {"UTF-8 to C: malformed", Bytes::kUTFToC, "a\xC0\x80", "", 0, true},
    {"UTF-8 to C sized: fits with its NUL", Bytes::kUTFToCSized, "abc", "abc", 4, true},
    {"UTF-8 to C sized: NUL does not fit", Bytes::kUTFToCSized, "abcd", "", 4, true},
    {"UTF-8 to Pascal", Bytes::kUTFToP, "\xE2\x82\xAC" "5", "\xDB" "5", 0, true},
    {"UTF-8 to Pascal: 255 do not fit", Bytes::kUTFToP, std::string(255, 'a'), "", 0, true},
    {"UTF-8 to Pascal: encoded surrogate", Bytes::kUTFToP, "\xED\xA0\x80", "", 0, true},
    {"Mac Roman C to UTF-8", Bytes::kCToUTF, "M\x8Etal", "M\xC3\xA9tal", 0, true},
    {"Mac Roman C: dagger needs three bytes", Bytes::kCToUTF, "\xA0", "", 0, true},
    {"Mac Roman Pascal to UTF-8", Bytes::kPToUTF, "a\x80", "a\xC3\x84", 0, true},
    {"Mac Roman Pascal: room is twice the length", Bytes::kPToUTF, "\x80\x80", "", 0, true},
    {"Mac Roman Pascal empty", Bytes::kPToUTF, "", "", 0, true},
    {"Latin 1 to Mac Roman", Bytes::kWinToMac, "caf\xE9 \x80", "caf\x8E \xDB", 0, true},
    {"Latin 1 hole", Bytes::kWinToMac, "a\x81", "a\x81", 0, false},
    {"Latin 1 currency sign has no Mac Roman form", Bytes::kWinToMac, "\xA4", "\xA4", 0, false},
    {"Latin 1: 253 characters fit", Bytes::kWinToMac, std::string(253, 'a'), std::string(253, 'a'), 0, true},
    {"Latin 1: 254 do not", Bytes::kWinToMac, std::string(254, 'a'), std::string(254, 'a'), 0, false},
    {"Latin 1 C to Mac Roman", Bytes::kCWinToMac, "\xE9t\xE9", "\x8Et\x8E", 0, true},
    {"Latin 1 C hole", Bytes::kCWinToMac, "\x90x", "\x90x", 0, false},
};

TEST(ConversionTest, BetweenByteForms) {
  for (const auto& c : kBytesCases) {
    // At least 257 bytes, so the limit of 254 characters seen in the rows is the routine's own and
    // not that of the buffer.
    std::vector<char> C(std::max<size_t>(2 * c.input.size(), 256) + 1, 'x');
    auto P = PascalString(c.input);
    std::string got;
    // Stays true for the routines without a result, which is why their rows all have ok set.
    bool ok = true;
    switch (c.routine) {
      case Bytes::kUTFToC:
        UTFStringToCString(c.input.c_str(), C.data());
        got = C.data();
        break;
      case Bytes::kUTFToCSized:
        UTFStringToCString(c.input.c_str(), C.data(), c.size);
        got = C.data();
        break;
      case Bytes::kUTFToP:
        UTFStringToPString(c.input.c_str(), P.data());
        got = PascalText(P.data());
        break;
      case Bytes::kCToUTF:
        CStringToUTFString(c.input.c_str(), C.data());
        got = C.data();
        break;
      case Bytes::kPToUTF:
        PStringToUTFString(P.data(), C.data());
        got = C.data();
        break;
      case Bytes::kWinToMac:
        ok = ConvertWinString2MacString(P.data());
        got = PascalText(P.data());
        break;
      case Bytes::kCWinToMac:
        // The routine overwrites its argument and the row is const, so it works on a copy that
        // includes the NUL.
        std::memcpy(C.data(), c.input.c_str(), c.input.size() + 1);
        ok = ConvertCWinString2MacString(C.data());
        got = C.data();
        break;
    }
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(got, c.expected) << c.name << ": " << Hex(c.input) << " gave " << Hex(got) << ", expected "
                               << Hex(c.expected);
  }
}

TEST(ConversionTest, NullSourcesCountAsEmpty) {
  char utf8[4] = "xyz";
  CStringToUTFString(nullptr, utf8);
  EXPECT_STREQ(utf8, "");
  // Refills the buffer. It is already empty after the first call, and the second check would pass
  // even if nothing were written.
  std::strcpy(utf8, "xyz");
  PStringToUTFString(nullptr, utf8);
  EXPECT_STREQ(utf8, "");
}

TEST(ConversionTest, WindowsNoOpsLeaveTheText) {
  // Byte E9 is one that ConvertWinString2MacString would turn into 8E; these two routines must
  // leave it as it is.
  auto P = PascalString("caf\xE9");
  WinStr2MacStr(P.data());
  MacStr2WinStr(P.data());
  EXPECT_EQ(PascalText(P.data()), "caf\xE9");
}

// ---- Host strings -------------------------------------------------------------

TEST(HostStringTest, ToUniStringCutsLongNames) {
  // A text that fits returns its count. One unit too many keeps 62 units, not 63, and returns 0.
  // An empty text returns 0 as well, so the result alone does not tell the two apart.
  struct Row {
    const char* name;
    std::u16string text;
    int result;
    std::u16string expected;
  } rows[] = {
      {"empty", u"", 0, u""},
      {"63 units fit", Repeat(u"k", 63), 63, Repeat(u"k", 63)},
      {"64 units keep 62", Repeat(u"k", 64), 0, Repeat(u"k", 62)},
      {"long keeps 62", Repeat(u"k", 300), 0, Repeat(u"k", 62)},
  };
  for (const auto& r : rows) {
    auto uni = Uni(u"", 63);
    EXPECT_EQ(TXStringToUniString(TXString(r.text), uni.data(), 63), r.result) << r.name;
    EXPECT_EQ(UnitsOf(uni.data()), r.expected) << r.name;
  }
}

TEST(HostStringTest, FromUniStringReplacesTheText) {
  // Old content that must vanish: the conversion replaces the text and does not append, also when
  // the source is empty.
  TXString s("old text");
  UniStringToTXString(Uni(u"Métal \xD83D\xDE00").data(), s);
  EXPECT_TRUE(s.EqualExact(TXString(std::u16string(u"Métal \xD83D\xDE00"))));
  UniStringToTXString(Uni(u"").data(), s);
  EXPECT_TRUE(s.IsEmpty());
}

// ---- UTF-8 of material names ------------------------------------------------------

struct ToUTF8Case {
  const char* name;
  std::u16string units;
  // Room in bytes without the NUL; a negative value counts as 0.
  int maxLen;
  std::string expected;
};

// The cut falls between characters: "aaaé" needs 5 bytes, so with room for 4 the é is left out
// whole, and a surrogate pair goes in with its four bytes or not at all. A surrogate without its
// partner becomes U+FFFD, the bytes EF BF BD.
const ToUTF8Case kToUTF8Cases[] = {
    {"ascii", u"abc", 255, "abc"},
    {"empty", u"", 255, ""},
    {"no room", u"abc", 0, ""},
    {"negative room", u"abc", -1, ""},
    {"cut at the room", u"abcdef", 4, "abcd"},
    {"two bytes", u"é", 255, "\xC3\xA9"},
    {"two bytes with one left", u"aaaé", 4, "aaa"},
    {"three bytes", u"\u20AC", 255, "\xE2\x82\xAC"},
    {"three bytes with two left", u"a\u20AC", 3, "a"},
    {"pair becomes four bytes", u"\xD83D\xDE00", 255, "\xF0\x9F\x98\x80"},
    {"pair is not cut", u"a\xD83D\xDE00", 4, "a"},
    {"lone high surrogate", u"\xD83D" "a", 255, "\xEF\xBF\xBD" "a"},
    {"lone low surrogate", u"\xDE00", 255, "\xEF\xBF\xBD"},
    {"reversed pair", u"\xDE00\xD83D", 255, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"high surrogate at the end", u"a\xD83D", 255, "a\xEF\xBF\xBD"},
};

TEST(Utf8Test, EncodesNames) {
  for (const auto& c : kToUTF8Cases) {
    // One byte more than the room, for the NUL that is written even when the room is 0 or
    // negative.
    std::vector<char> out(std::max(c.maxLen, 0) + 1, 'x');
    Unicode2UTF8(Uni(c.units).data(), out.data(), c.maxLen);
    std::string got = out.data();
    EXPECT_EQ(got, c.expected) << c.name << ": " << Hex(c.units) << " gave " << Hex(got) << ", expected "
                               << Hex(c.expected);
    std::u16string check;
    // Only the success of the decoding counts here, not its text: lone surrogates and cuts must
    // still leave well-formed UTF-8.
    EXPECT_TRUE(platform::DecodeText(kCFStringEncodingUTF8, got.data(), got.size(), check))
        << c.name << ": output is not well-formed UTF-8: " << Hex(got);
  }
}

TEST(Utf8Test, FullBufferEndsWithItsNul) {
  // 255 bytes of text and the NUL fill this exactly. A length of 255 means that the NUL sits in
  // the last element.
  std::vector<char> out(256, 'x');
  Unicode2UTF8(Uni(Repeat(u"a", 255)).data(), out.data(), 255);
  EXPECT_EQ(std::strlen(out.data()), 255u);
}

struct FromUTF8Case {
  const char* name;
  std::string bytes;
  // Size of the destination in elements, the count included, so bound 3 leaves room for two units.
  int bound;
  std::u16string expected;
  // Elements used, which is the units and the count; 0 when text was left over for lack of room.
  int result;
};

// Bad bytes are dropped and the rest goes on, without turning the result into a failure: C0 80
// between a and b leaves two units and returns 3. A byte that breaks off a sequence is examined
// afresh, so "\xC3" "A" keeps its A. A pair needs both units: after "a" it would take four
// elements, so bound 3 keeps only "a" and returns 0.
const FromUTF8Case kFromUTF8Cases[] = {
    {"two bytes", "\xC3\xA9", 255, u"é", 2},
    {"empty", "", 255, u"", 1},
    {"stops at the bound with bytes left", "abc", 3, u"ab", 0},
    {"fills the bound exactly", "ab", 3, u"ab", 3},
    {"bound 1 holds only the count", "a", 1, u"", 0},
    {"stray continuation is dropped", "\x80" "A", 255, u"A", 2},
    {"sequence cut by ascii", "\xC3" "A", 255, u"A", 2},
    {"nothing pends after a cut sequence", "\xC3" "A\xA9", 255, u"A", 2},
    {"sequence cut by a lead byte", "\xC3\xE2\x82\xAC", 255, u"\u20AC", 2},
    {"C0 80 gives no NUL", "a\xC0\x80" "b", 255, u"ab", 3},
    {"overlong slash", "\xC0\xAF\xE0\x80\xAF\xF0\x80\x80\xAF", 255, u"", 1},
    {"overlong three bytes", "\xE0\x9F\xBF", 255, u"", 1},
    {"encoded surrogates", "\xED\xA0\xBD\xED\xB8\x80", 255, u"", 1},
    {"above U+10FFFF", "\xF4\x90\x80\x80", 255, u"", 1},
    {"lead F5", "\xF5\x80\x80\x80" "a", 255, u"a", 2},
    {"four bytes become a pair", "\xF0\x9F\x98\x80", 255, u"\xD83D\xDE00", 3},
    {"pair does not fit", "a\xF0\x9F\x98\x80", 3, u"a", 0},
    {"NUL byte is a unit", std::string("a\0b", 3), 255, std::u16string(u"a\0b", 3), 4},
    {"cut at the end", "a\xE2\x82", 255, u"a", 2},
};

TEST(Utf8Test, DecodesNames) {
  for (const auto& c : kFromUTF8Cases) {
    // Exactly as many elements as the bound allows, so any write beyond it would leave the
    // allocation.
    std::vector<unsigned short> uni(c.bound, 0xBEEF);
    // The length is passed on its own, so a NUL byte does not end the input and becomes a unit
    // like any other.
    int r = UTF8ToUnicode(c.bytes.data(), int(c.bytes.size()), uni.data(), c.bound);
    std::u16string got = UnitsOf(uni.data());
    EXPECT_EQ(r, c.result) << c.name << ": " << Hex(c.bytes);
    EXPECT_EQ(got, c.expected) << c.name << ": " << Hex(c.bytes) << " gave " << Hex(got) << ", expected "
                               << Hex(c.expected);
  }
}

TEST(Utf8Test, BoundZeroOnlyCounts) {
  std::vector<unsigned short> uni(4, 0xBEEF);
  std::string bytes = "a\xC3\xA9\xF0\x9F\x98\x80";
  // One unit each for a and é and two for the pair make 4, and the result adds the count element.
  // The count is still written at bound 0, so the buffer needs at least one element.
  EXPECT_EQ(UTF8ToUnicode(bytes.data(), int(bytes.size()), uni.data(), 0), 5);
  EXPECT_EQ(uni[0], 4);
  EXPECT_EQ(uni[1], 0xBEEF);
  EXPECT_EQ(uni[3], 0xBEEF);
}

// A material name of up to 63 units goes into the scene as UTF-8 (255 bytes
// of room) and comes back into a 64-element name buffer.
TEST(Utf8Test, MaterialNamesRoundTrip) {
  struct Row {
    const char* name;
    std::u16string text;
  } rows[] = {
      {"ascii", Repeat(u"m", 63)},
      {"accents", Repeat(u"é", 62) + u"x"},
      {"kanji", Repeat(u"\u92FC", 63)},
      {"pairs", Repeat(u"\xD83D\xDE00", 31) + u"z"},
      {"mixed", u"Acier brossé \u92FC \xD83D\xDE00 " + Repeat(u"n", 45)},
  };
  for (const auto& r : rows) {
    // The checks below expect a full buffer, 63 units and the count. 255 bytes always hold that
    // much: a single unit takes at most three bytes, 189 in all, and a pair only four for its two
    // units.
    ASSERT_EQ(r.text.size(), 63u) << r.name;
    char utf8[256];
    Unicode2UTF8(Uni(r.text, 63).data(), utf8, 255);
    auto back = Uni(u"", 63);
    EXPECT_EQ(UTF8ToUnicode(utf8, int(std::strlen(utf8)), back.data(), 64), 64) << r.name;
    EXPECT_EQ(UnitsOf(back.data()), r.text) << r.name << ": " << Hex(UnitsOf(back.data()));
  }
}

TEST(Utf8Test, LongerSceneNamesAreCutToTheBuffer) {
  // Both names are one unit too long. Where a pair would take units 63 and 64, both halves go and
  // 62 units remain. The result 0 reports the loss while the buffer keeps a usable name.
  struct Row {
    const char* name;
    std::u16string text;
    std::u16string kept;
  } rows[] = {
      {"64 units", Repeat(u"m", 64), Repeat(u"m", 63)},
      {"a pair across the end", Repeat(u"m", 62) + u"\xD83D\xDE00", Repeat(u"m", 62)},
  };
  for (const auto& r : rows) {
    char utf8[256];
    Unicode2UTF8(Uni(r.text).data(), utf8, 255);
    auto back = Uni(u"", 63);
    EXPECT_EQ(UTF8ToUnicode(utf8, int(std::strlen(utf8)), back.data(), 64), 0) << r.name;
    EXPECT_EQ(UnitsOf(back.data()), r.kept) << r.name;
  }
}

}  // namespace

namespace {

TEST(Utf8Prefix, ACutNeverSplitsACharacter) {
  // The result is the largest length up to max that ends between characters. In "ab" followed by
  // C3 A9 a limit of 3 falls inside the letter and goes back to 2. It can be 0 for a text that is
  // not empty, when the first character alone is longer than the limit.
  struct Row {
    const char* name;
    std::string text;
    size_t max;
    size_t expected;
  };
  const Row rows[] = {
      {"fits whole", "abc", 3, 3},
      {"plain cut", "abcdef", 4, 4},
      {"cut inside a two-byte letter", "ab\xC3\xA9", 3, 2},
      {"cut after it", "ab\xC3\xA9z", 4, 4},
      {"cut inside a four-byte character", "\xF0\x9F\x98\x80", 3, 0},
      {"nothing allowed", "abc", 0, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(UTF8PrefixLength(r.text, r.max), r.expected) << r.name;
}

}  // namespace
