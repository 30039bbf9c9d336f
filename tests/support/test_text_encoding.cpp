// The platform's converter: the code pages, strict UTF-8 and the system
// encoding setting.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/TextEncoding.h"
#include "platform/Utf8.h"
#include "sdk/TXString.h"
#include "text_helpers.h"

using slvtest::Hex;

namespace {

constexpr CFStringEncoding kRoman = kCFStringEncodingMacRoman;
constexpr CFStringEncoding kLatin1 = kCFStringEncodingWindowsLatin1;
constexpr CFStringEncoding kSJIS = kCFStringEncodingShiftJIS;
constexpr CFStringEncoding kMacJa = kCFStringEncodingMacJapanese;
constexpr CFStringEncoding kUTF8 = kCFStringEncodingUTF8;

// The test compares units even when ok is false, so a refused row lists an empty string: a refusal
// must leave no partial text behind.
struct DecodeCase {
  const char* name;
  CFStringEncoding encoding;
  // A std::string made from a plain literal stops at the first NUL, so the row with a NUL byte
  // passes its length of 3 explicitly.
  std::string bytes;
  bool ok;
  std::u16string units;
};

const DecodeCase kDecodeCases[] = {
    {"utf8 ascii", kUTF8, "Steel", true, u"Steel"},
    {"utf8 two bytes", kUTF8, "\xC3\xA9", true, u"\u00E9"},
    {"utf8 three bytes", kUTF8, "\xE2\x82\xAC", true, u"\u20AC"},
    {"utf8 four bytes become a pair", kUTF8, "\xF0\x9F\x98\x80", true, u"\xD83D\xDE00"},
    {"utf8 highest code point", kUTF8, "\xF4\x8F\xBF\xBF", true, u"\xDBFF\xDFFF"},
    {"utf8 NUL byte", kUTF8, std::string("a\0b", 3), true, std::u16string(u"a\0b", 3)},
    {"utf8 overlong NUL", kUTF8, "\xC0\x80", false, u""},
    {"utf8 overlong two bytes", kUTF8, "\xC1\xBF", false, u""},
    {"utf8 overlong three bytes", kUTF8, "\xE0\x9F\xBF", false, u""},
    {"utf8 overlong four bytes", kUTF8, "\xF0\x8F\xBF\xBF", false, u""},
    {"utf8 encoded surrogate", kUTF8, "\xED\xA0\xBD", false, u""},
    {"utf8 above U+10FFFF", kUTF8, "\xF4\x90\x80\x80", false, u""},
    {"utf8 lead F5", kUTF8, "\xF5\x80\x80\x80", false, u""},
    {"utf8 cut sequence", kUTF8, "a\xE2\x82", false, u""},
    {"utf8 stray continuation", kUTF8, "\x80" "a", false, u""},
    {"utf8 interrupted sequence", kUTF8, "\xC3" "a", false, u""},
    {"mac roman ascii", kRoman, "Steel", true, u"Steel"},
    {"mac roman accents", kRoman, "\x80\x8E\xA7", true, u"\u00C4\u00E9\u00DF"},
    {"mac roman bullet at A5", kRoman, "\xA5", true, u"\u2022"},
    {"mac roman euro at DB", kRoman, "\xDB", true, u"\u20AC"},
    {"mac roman increment at C6", kRoman, "\xC6", true, u"\u2206"},
    {"mac roman logo at F0", kRoman, "\xF0", true, u"\xF8FF"},
    {"latin1 euro at 80", kLatin1, "\x80", true, u"\u20AC"},
    {"latin1 accents", kLatin1, "caf\xE9 \x9F", true, u"caf\u00E9 \u0178"},
    {"latin1 hole at 81", kLatin1, "\x81", false, u""},
    {"shift-jis keeps backslash and tilde", kSJIS, "\\~", true, u"\\~"},
    {"shift-jis hiragana", kSJIS, "\x82\xA0", true, u"\u3042"},
    {"shift-jis kanji", kSJIS, "\x88\x9F", true, u"\u4E9C"},
    {"shift-jis half-width katakana", kSJIS, "\xB1", true, u"\uFF71"},
    {"shift-jis circled digit", kSJIS, "\x87\x40", true, u"\u2460"},
    {"shift-jis lead at end", kSJIS, "a\x82", false, u""},
    {"shift-jis byte 80", kSJIS, "\x80", false, u""},
    {"mac japanese reads shift-jis", kMacJa, "\x93\xFA\x96\x7B", true, u"\u65E5\u672C"},
    {"unknown encoding", 0x7777, "a", false, u""},
};

TEST(TextEncodingTest, DecodesOrRefuses) {
  for (const auto& c : kDecodeCases) {
    // Starting from junk shows that the converter replaces the output rather than appending to it,
    // and clears it on refusal.
    std::u16string out = u"junk";
    bool ok = platform::DecodeText(c.encoding, c.bytes.data(), c.bytes.size(), out);
    EXPECT_EQ(ok, c.ok) << c.name << ": " << Hex(c.bytes);
    EXPECT_EQ(out, c.units) << c.name << ": " << Hex(c.bytes) << " gave " << Hex(out) << ", expected "
                            << Hex(c.units);
  }
}

struct EncodeCase {
  const char* name;
  CFStringEncoding encoding;
  std::u16string units;
  bool ok;
  std::string bytes;
};

// The same character can have a different byte in each code page: the euro is DB in Mac Roman and
// 80 in Latin-1. A character that the target page lacks refuses the whole text, so "a" followed by
// A-macron yields nothing, not a lone "a".
const EncodeCase kEncodeCases[] = {
    {"utf8 pair becomes four bytes", kUTF8, u"\xD83D\xDE00", true, "\xF0\x9F\x98\x80"},
    {"utf8 lone high surrogate", kUTF8, u"a\xD83D", false, ""},
    {"utf8 lone low surrogate", kUTF8, u"\xDE00" "a", false, ""},
    {"utf8 reversed pair", kUTF8, u"\xDE00\xD83D", false, ""},
    {"mac roman accents", kRoman, u"\u00C4\u00E9", true, "\x80\x8E"},
    {"mac roman euro", kRoman, u"\u20AC", true, "\xDB"},
    {"mac roman has no A-macron", kRoman, u"a\u0100", false, ""},
    {"mac roman has no kana", kRoman, u"\u3042", false, ""},
    {"latin1 euro", kLatin1, u"\u20AC", true, "\x80"},
    {"latin1 bullet at 95", kLatin1, u"\u2022", true, "\x95"},
    {"latin1 has no increment", kLatin1, u"\u2206", false, ""},
    {"shift-jis kana and ascii", kSJIS, u"\u3042a\\", true, "\x82\xA0" "a\\"},
    {"shift-jis has no e-acute", kSJIS, u"\u00E9", false, ""},
    {"shift-jis lone surrogate", kSJIS, u"\xD83D", false, ""},
    {"shift-jis has no emoji", kSJIS, u"\xD83D\xDE00", false, ""},
};

TEST(TextEncodingTest, EncodesOrRefuses) {
  for (const auto& c : kEncodeCases) {
    // As in the decoding test, the old content must be gone whether the call succeeds or refuses.
    std::string out = "junk";
    bool ok = platform::EncodeText(c.encoding, c.units.data(), c.units.size(), out);
    EXPECT_EQ(ok, c.ok) << c.name << ": " << Hex(c.units);
    EXPECT_EQ(out, c.bytes) << c.name << ": " << Hex(c.units) << " gave " << Hex(out) << ", expected "
                            << Hex(c.bytes);
  }
}

// This holds only if the Mac Roman table is one-to-one over all 256 bytes. If two bytes decoded to
// the same unit, the encoder could give back just one of them and the comparison would fail.
TEST(TextEncodingTest, MacRomanRoundTripsEveryByte) {
  std::string all;
  // The counter is an int because a char could never reach 256 and the loop would not end.
  for (int b = 0; b < 256; ++b) all.push_back(char(b));
  std::u16string units;
  // A fatal assertion, since encoding the result of a failed decode would say nothing about the
  // round trip.
  ASSERT_TRUE(platform::DecodeText(kRoman, all.data(), all.size(), units));
  std::string back;
  ASSERT_TRUE(platform::EncodeText(kRoman, units.data(), units.size(), back));
  EXPECT_EQ(back, all);
}

TEST(SystemEncodingTest, SettingOverridesTheEnvironment) {
  slvtest::SystemEncodingScope scope(kRoman);
  // Two different values are set in turn, so a getter stuck on one answer fails one of the two
  // checks.
  platform::SetSystemEncoding(kMacJa);
  EXPECT_EQ(platform::GetSystemEncoding(), kMacJa);
  platform::SetSystemEncoding(kRoman);
  EXPECT_EQ(platform::GetSystemEncoding(), kRoman);
}

// The environment is read once per process, so each row runs in a fresh one.
TEST(SystemEncodingTest, EnvironmentChoosesTheStartingEncoding) {
  // In the threadsafe style the child process runs the test binary again instead of continuing
  // from a fork, so it does not inherit an encoding that this process has already read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A null value means the variable is unset. Names match without regard to case, and an unknown
  // name gives the same result as an unset variable, Mac Roman.
  struct Row {
    const char* value;
    CFStringEncoding expected;
  } rows[] = {{nullptr, kRoman}, {"MacJapanese", kMacJa}, {"macjapanese", kMacJa}, {"MacRoman", kRoman},
              {"Klingon", kRoman}};
  for (const auto& row : rows) {
    if (row.value)
      setenv("SLV_SYSTEM_ENCODING", row.value, 1);
    else
      unsetenv("SLV_SYSTEM_ENCODING");
    // The getter is called inside the death test statement, so it runs in the child. The
    // comparison travels back as the exit status, 0 for a match, and _Exit leaves without running
    // exit handlers or static destructors.
    EXPECT_EXIT(std::_Exit(platform::GetSystemEncoding() == row.expected ? 0 : 1), testing::ExitedWithCode(0), "")
        << "SLV_SYSTEM_ENCODING=" << (row.value ? row.value : "(unset)");
  }
  // setenv changes this process too, so the last row's value would otherwise stay visible to later
  // tests.
  unsetenv("SLV_SYSTEM_ENCODING");
}

// One error policy on every face of the codec: the converter refuses exactly
// the texts in which the host's string shows replacements, one U+FFFD for
// each ill-formed sequence.
TEST(Utf8Codec, OneErrorPolicyOnEveryFace) {
  // The read text and the error count describe the lenient reader. The strict converter needs no
  // column of its own: it must succeed exactly when errors is 0.
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string read;
    size_t errors;
  };
  // An ill-formed sequence counts once, not once per byte: E0 80 80 gives one replacement, while
  // C0, 80, F5 and FF cannot begin a character and give four. ED A0 80 80 is one encoded surrogate
  // plus one stray byte, hence two. A cut sequence does not swallow the letter after it. A genuine
  // U+FFFD in the input counts no error, so errors cannot be found by searching the output for
  // that character.
  const Case cases[] = {
      {"well-formed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"a\u00E9\u20AC\U0001F600", 0},
      {"the replacement character itself", "\xEF\xBF\xBD", u"\uFFFD", 0},
      {"bytes that cannot begin a character", "\xC0\x80\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD", 4},
      {"overlong form", "\xE0\x80\x80" "b", u"\uFFFD" "b", 1},
      {"cut by a letter", "\xE2\x82" "b", u"\uFFFD" "b", 1},
      {"cut by the end", "b\xF0\x9F\x98", u"b\uFFFD", 1},
      {"surrogate, then a stray continuation", "\xED\xA0\x80\x80", u"\uFFFD\uFFFD", 2},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD", 1},
  };
  for (const Case& c : cases) {
    std::u16string read;
    EXPECT_EQ(platform::utf8::ToUtf16(c.bytes, read), c.errors) << c.name;
    EXPECT_EQ(read, c.read) << c.name;
    EXPECT_EQ(TXString(c.bytes).Units(), c.read) << c.name << ": host string";
    std::u16string strict = u"stale";
    EXPECT_EQ(platform::DecodeText(kUTF8, c.bytes.data(), c.bytes.size(), strict), c.errors == 0) << c.name;
    EXPECT_EQ(strict, c.errors == 0 ? c.read : u"") << c.name << ": converter";
  }

  // Within this test the name hides the EncodeCase above, which has a success flag where this one
  // has an error count.
  struct EncodeCase {
    const char* name;
    std::u16string units;
    std::string written;
    size_t errors;
  };
  // EF BF BD is U+FFFD in UTF-8. A low surrogate before a high one forms no pair, so both are
  // replaced and the count is 2.
  const EncodeCase encodeCases[] = {
      {"pair", u"\U0001F600", "\xF0\x9F\x98\x80", 0},
      {"lone high surrogate", std::u16string(u"x\xD800y"), "x\xEF\xBF\xBDy", 1},
      {"low before high", std::u16string(u"\xDC00\xD800"), "\xEF\xBF\xBD\xEF\xBF\xBD", 2},
  };
  for (const EncodeCase& c : encodeCases) {
    std::string written;
    EXPECT_EQ(platform::utf8::FromUtf16(c.units, written), c.errors) << c.name;
    EXPECT_EQ(written, c.written) << c.name;
    EXPECT_EQ(TXString(c.units).ToUTF8(), c.written) << c.name << ": host string";
    // The stale text must vanish on refusal, even though the lenient writer returns text with
    // replacements for the same units.
    std::string strict = "stale";
    EXPECT_EQ(platform::EncodeText(kUTF8, c.units.data(), c.units.size(), strict), c.errors == 0) << c.name;
    EXPECT_EQ(strict, c.errors == 0 ? c.written : "") << c.name << ": converter";
  }
}

}  // namespace
