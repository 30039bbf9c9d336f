// The string object: appending, conversions with their rooms, comparisons,
// parts, and the errors it hands to its sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DVKStr.h"
#include "text_helpers.h"

using slvtest::Hex;
using slvtest::SystemEncodingScope;
using slvtest::Uni;
using slvtest::UnitsOf;
using testing_support::PascalString;
using testing_support::PascalText;

namespace {

// The fixture puts this encoding in force as the system encoding, and Make uses it when no other
// is named.
constexpr unsigned int kRoman = kCFStringEncodingMacRoman;
constexpr unsigned int kMacJa = kCFStringEncodingMacJapanese;

// Keeps the reported messages in order, so a test can check both their number and their exact
// wording. Nothing empties the list by itself: tests that loop over rows clear it at the start of
// each row.
class RecordingSink : public DVKFeedback {
 public:
  void Error(const char* message) override { messages.push_back(message); }
  std::vector<std::string> messages;
};

// Reads the UTF-16 units straight from the platform string instead of going through the
// conversions under test. Text with no form in the string's own encoding can therefore still be
// checked, and an embedded NUL would show, because the length comes from the platform and not from
// a terminator.
std::u16string Units(const DVKStr& s) {
  std::u16string units(size_t(CFStringGetLength(s.GetCFString())), u'\0');
  CFStringGetCharacters(s.GetCFString(), CFRangeMake(0, CFIndex(units.size())),
                        reinterpret_cast<UniChar*>(units.data()));
  return units;
}

// Builds a string by appending UTF-16 text to an empty one. The encoding is a label here and does
// not filter the text, so a Roman string can be given あ, which the conversion tests need. With
// empty text the result is an empty string that still carries the encoding and sink passed in.
DVKStr Make(const std::u16string& text, unsigned int encoding = kRoman, DVKFeedback* sink = nullptr) {
  DVKStr s(0, encoding, sink);
  auto uni = Uni(text);
  s << uni.data();
  return s;
}

class DVKStrTest : public ::testing::Test {
 protected:
  // Being a member, this is set up before each test body runs, so constructors that take no
  // encoding argument start from Mac Roman.
  SystemEncodingScope roman{kRoman};
  RecordingSink sink;
};

// ---- Construction and appending -------------------------------------------------

TEST_F(DVKStrTest, EmptyTextGivesAnEmptyString) {
  DVKStr s("", nullptr);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_STREQ(static_cast<const char*>(s), "");
  // The cast picks the C string constructor; a bare nullptr would also match the one taking Pascal
  // bytes.
  DVKStr fromNull(static_cast<const char*>(nullptr), nullptr);
  EXPECT_TRUE(fromNull.IsEmpty());
}

TEST_F(DVKStrTest, ConstructorsReadTheSystemEncoding) {
  {
    DVKStr s("caf\x8E", nullptr);  // é in Mac Roman
    EXPECT_EQ(s.GetEncoding(), kRoman);
    EXPECT_EQ(Units(s), u"café");
  }
  // From here on the same constructors must read bytes as Japanese. The encoding is taken when a
  // string is built, so this has to come before the next one.
  SystemEncodingScope japanese(kMacJa);
  DVKStr s(PascalString("\x82\xA0").data(), &sink);  // あ in the Japanese encoding
  EXPECT_EQ(s.GetEncoding(), kMacJa);
  EXPECT_EQ(s.GetExcept(), &sink);
  EXPECT_EQ(Units(s), u"あ");
}

TEST_F(DVKStrTest, AppendsEveryOperandKind) {
  // The Create call hands over a reference, which the test releases at the end.
  CFStringRef platformText = CFStringCreateWithCharacters(reinterpret_cast<const UniChar*>(u"\u20AC"), 1);
  auto uni = Uni(u"ü");
  auto pascal = PascalString("\x8E");  // é
  DVKStr tail = Make(u"!");
  // The finished text has eleven units, so the 4 passed first must not act as an upper limit on
  // the length.
  DVKStr s(4, kRoman, nullptr);
  // The operand types choose the overloads: short(-7) must come out as a number, while 'c' must
  // come out as a letter and not as 99. One chain also shows that every operator returns the
  // string it appended to.
  s << 42 << short(-7) << "ab" << 'c' << platformText << uni.data() << pascal.data() << tail;
  EXPECT_EQ(Units(s), u"42-7abc€üé!");
  CFRelease(platformText);
}

TEST_F(DVKStrTest, EmptyOperandsAppendNothing) {
  auto emptyUni = Uni(u"");
  auto emptyPascal = PascalString("");
  DVKStr s = Make(u"x");
  // The casts tell the null C string and the null platform string apart. The '\0' must add nothing
  // at all; a stray NUL unit would make the text two units long and fail the comparison below.
  s << static_cast<const char*>(nullptr) << "" << '\0' << static_cast<CFStringRef>(nullptr) << emptyUni.data()
    << emptyPascal.data();
  EXPECT_EQ(Units(s), u"x");
}

TEST_F(DVKStrTest, TextNotValidInTheEncodingAppendsNothing) {
  DVKStr s(0, kMacJa, nullptr);
  // The two literals are appended separately, so the failed conversion of the second must leave
  // the "a" already there. Byte 82 needs a second byte, as in 82 A0 for あ.
  s << "a" << "\x82";  // a lone lead byte
  EXPECT_EQ(Units(s), u"a");
}

// A refused operand leaves the receiving text as it was and produces exactly one message.
TEST_F(DVKStrTest, AppendingEmptyOrForeignStringIsReported) {
  struct Row {
    const char* name;
    DVKStr operand;
    const char* message;
  } rows[] = {
      {"other encoding", Make(u"abc", kMacJa), "DVKStr::operator<<(DVKStr p) : p.encoding != this->encoding"},
      {"empty", Make(u""), "DVKStr::operator<<(DVKStr p) : p is empty"},
  };
  for (auto& r : rows) {
    sink.messages.clear();
    // The sink sits on the receiving string while the operands have none, so the message has to
    // travel through the left side of the operator.
    DVKStr s = Make(u"base", kRoman, &sink);
    s << r.operand;
    EXPECT_EQ(Units(s), u"base") << r.name;
    // A fatal check, because the next line indexes the first message.
    ASSERT_EQ(sink.messages.size(), 1u) << r.name;
    EXPECT_EQ(sink.messages[0], r.message) << r.name;
  }
}

TEST_F(DVKStrTest, AssignmentReplacesTheText) {
  DVKStr s = Make(u"old", kRoman, &sink);
  s = "new";
  EXPECT_EQ(Units(s), u"new");
  s = 12;
  EXPECT_EQ(Units(s), u"12");
  s = PascalString("pas").data();
  EXPECT_EQ(Units(s), u"pas");
  // The string assigned here has no sink, yet the last assignment of this test must still report
  // to the fixture's one. Assignment therefore replaces the text and leaves the target's own sink
  // in place.
  s = Make(u"other");
  EXPECT_EQ(Units(s), u"other");
  EXPECT_TRUE(sink.messages.empty());

  s = Make(u"");  // reported, and the string is left empty
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(sink.messages.size(), 1u);
}

TEST_F(DVKStrTest, SelfAssignmentKeepsTheText) {
  DVKStr s = Make(u"keep", kRoman, &sink);
  // Going through a reference makes source and target the same object without writing s = s. An
  // assignment that emptied the target before reading the source would lose the text here.
  DVKStr& alias = s;
  s = alias;
  EXPECT_EQ(Units(s), u"keep");
  EXPECT_TRUE(sink.messages.empty());
}

TEST_F(DVKStrTest, CopyAndSumKeepEncodingAndSink) {
  DVKStr a = Make(u"ab", kMacJa, &sink);
  DVKStr copy(a);
  EXPECT_EQ(copy.GetEncoding(), kMacJa);
  EXPECT_EQ(copy.GetExcept(), &sink);
  // The right operand has no sink, so the one found on the sum must come from the left operand.
  // Both sides share an encoding because an operand in another one would be reported and not
  // appended.
  DVKStr sum = a + Make(u"cd", kMacJa);
  EXPECT_EQ(Units(sum), u"abcd");
  EXPECT_EQ(sum.GetEncoding(), kMacJa);
  EXPECT_EQ(sum.GetExcept(), &sink);
  // The sum is a new string; the left operand must not have grown.
  EXPECT_EQ(Units(a), u"ab");
}

// ---- Conversions ------------------------------------------------------------------

TEST_F(DVKStrTest, CTextGrowsItsBufferWithTheText) {
  DVKStr s = Make(u"ab");
  EXPECT_STREQ(static_cast<const char*>(s), "ab");
  // Takes the text from 2 to 502 bytes after a first conversion has been made. The pointer is
  // fetched again afterwards instead of being kept, since the earlier buffer was made for the
  // shorter text.
  s << std::string(500, 'x').c_str();
  std::string expected = "ab" + std::string(500, 'x');
  EXPECT_EQ(std::string(static_cast<const char*>(s)), expected);
  // After the buffer is given up, the next conversion must build the full text again. This one
  // goes through the non-const char* conversion.
  s.ReleaseBuffer();
  EXPECT_EQ(std::string(static_cast<char*>(s)), expected);
}

TEST_F(DVKStrTest, CTextInTheStringsEncoding) {
  DVKStr japanese = Make(u"aあ", kMacJa);
  // The a stays one byte, 61, and あ becomes the two bytes 82 A0.
  EXPECT_EQ(Hex(std::string(static_cast<const char*>(japanese))), "61 82 A0");
  DVKStr roman = Make(u"aあ", kRoman);  // no Mac Roman form
  // The result is empty and not "a": one character without a form in the encoding fails the whole
  // conversion.
  EXPECT_STREQ(static_cast<const char*>(roman), "");
}

TEST_F(DVKStrTest, PascalTextHoldsAtMost254Bytes) {
  DVKStr s = Make(std::u16string(254, u'p'));
  // A length byte could count to 255, but 254 is the longest text this conversion delivers.
  EXPECT_EQ(PascalText(static_cast<const unsigned char*>(s)), std::string(254, 'p'));
  s << "p";
  // Element 0 is the length byte. One unit more than 254 gives an empty Pascal string, not a
  // shortened one.
  EXPECT_EQ(static_cast<const unsigned char*>(s)[0], 0);
}

TEST_F(DVKStrTest, PascalCopyLimitsAndEncoding) {
  // The length rows pin three outcomes: 254 units are copied, 255 give an empty result without a
  // message, and 256 give an empty result with one. The encoding label is checked as well: "abc"
  // is refused in a Japanese string although its letters exist in Mac Roman.
  struct Row {
    const char* name;
    std::u16string text;
    unsigned int encoding;
    std::string expected;
    const char* message;  // null: none
  } rows[] = {
      {"254 units whole", std::u16string(254, u'a'), kRoman, std::string(254, 'a'), nullptr},
      {"255 units do not fit", std::u16string(255, u'a'), kRoman, "", nullptr},
      {"256 units", std::u16string(256, u'a'), kRoman, "", "DVKStr::GetPStringCopy : string is larger than 255 !"},
      {"not roman", u"abc", kMacJa, "",
       "DVKStr::GetPStringCopy : string is not roman. Impossible to copy to Pstr !"},
      {"no roman form", u"あ", kRoman, "", nullptr},
      {"empty", u"", kRoman, "", nullptr},
      {"accent", u"é", kRoman, "\x8E", nullptr},
  };
  for (auto& r : rows) {
    sink.messages.clear();
    DVKStr s = Make(r.text, r.encoding, &sink);
    // Starts with other text so that a copy which refuses the source but forgets to clear the
    // destination is noticed.
    auto dst = PascalString("junk");
    // The call takes no size, so the destination must have room for the length byte and the
    // longest text allowed.
    s.GetPStringCopy(dst.data());
    EXPECT_EQ(PascalText(dst.data()), r.expected) << r.name;
    if (r.message) {
      ASSERT_EQ(sink.messages.size(), 1u) << r.name;
      EXPECT_EQ(sink.messages[0], r.message) << r.name;
    } else {
      EXPECT_TRUE(sink.messages.empty()) << r.name;
    }
  }
}

TEST_F(DVKStrTest, CCopyNeedsRoomForTheTerminator) {
  // The size counts the terminator, so text fits when units + 1 <= size: 9 + 1 = 10 fits in 10,
  // and 10 + 1 = 11 does not. A message comes only when the units alone exceed the size, which is
  // why 10 in 10 fails silently and 11 in 10 is reported.
  struct Row {
    const char* name;
    short units;
    short size;
    bool fits;
    bool reported;
  } rows[] = {
      {"9 units in 10", 9, 10, true, false},
      {"10 units in 10", 10, 10, false, false},
      {"11 units in 10", 11, 10, false, true},
      {"empty in 1", 0, 1, true, false},
  };
  for (auto& r : rows) {
    sink.messages.clear();
    DVKStr s = Make(std::u16string(size_t(r.units), u'c'), kRoman, &sink);
    std::vector<char> dst(size_t(r.size), 'x');  // exactly the room given
    EXPECT_EQ(s.GetCStringCopy(dst.data(), r.size), r.fits) << r.name;
    std::string expected = r.fits ? std::string(size_t(r.units), 'c') : "";
    // A refused copy must still write a terminator at the start. The buffer is filled with 'x', so
    // without one this read would run past its end.
    EXPECT_EQ(std::string(dst.data()), expected) << r.name;
    EXPECT_EQ(sink.messages.size(), r.reported ? 1u : 0u) << r.name;
    if (r.reported) EXPECT_EQ(sink.messages[0], "DVKStr::GetCStringCopy : string is larger than len !");
  }
}

TEST_F(DVKStrTest, UniCopyStopsAtItsMaximum) {
  DVKStr s = Make(u"abcdef", kRoman, &sink);
  // Empty text with room for six units. The maximum leaves out the terminator, so six letters fit
  // a maximum of 6.
  auto whole = Uni(u"", 6);
  s.GetUniStringCopy(whole.data(), 6);
  EXPECT_EQ(UnitsOf(whole.data()), u"abcdef");
  EXPECT_TRUE(sink.messages.empty());

  auto cut = Uni(u"", 4);  // 5 elements, exactly max + 1
  s.GetUniStringCopy(cut.data(), 4);
  // Unlike the C copy, this one keeps the part that fits and reports the cut.
  EXPECT_EQ(UnitsOf(cut.data()), u"abcd");
  ASSERT_EQ(sink.messages.size(), 1u);
  // The message is checked only for the method's name and the limit, so its other wording may
  // change.
  EXPECT_NE(sink.messages[0].find("GetUniStringCopy"), std::string::npos) << sink.messages[0];
  EXPECT_NE(sink.messages[0].find("4"), std::string::npos) << sink.messages[0];

  // Filled beforehand, so that the zero checked below must have been written by the copy of the
  // empty string.
  auto empty = Uni(u"zz");
  Make(u"").GetUniStringCopy(empty.data(), 2);
  EXPECT_EQ(empty[0], 0);
}

TEST_F(DVKStrTest, Utf8CopyKeepsWholeCharacters) {
  // The size limits both the UTF-16 units taken and the bytes written. "aé€" needs 1 + 2 + 3 = 6
  // bytes, so at 5 the euro is dropped whole. The emoji followed by x has 3 units, but its 4 bytes
  // already fill a size of 4. At size 1 the emoji's surrogate pair would be split by the unit
  // limit, so nothing is written.
  struct Row {
    const char* name;
    std::u16string text;
    long size;
    std::string expected;
  } rows[] = {
      {"all fit", u"aé€", 6, "a\xC3\xA9\xE2\x82\xAC"},
      {"euro does not fit", u"aé€", 5, "a\xC3\xA9"},
      {"units bound before bytes", u"abcdef", 3, "abc"},
      {"cut accent", u"é", 1, ""},
      {"pair whole", u"\U0001F600x", 4, "\xF0\x9F\x98\x80"},
      {"pair cut by the unit bound", u"\U0001F600", 1, ""},
      {"size 0", u"abc", 0, ""},
  };
  for (auto& r : rows) {
    DVKStr s = Make(r.text);
    // One byte more than the size passed, for the terminator. Here the size does not include it,
    // in contrast to GetCStringCopy.
    std::vector<char> dst(size_t(r.size) + 1, 'x');
    s.GetUTF8StringCopy(dst.data(), r.size);
    EXPECT_EQ(Hex(std::string(dst.data())), Hex(r.expected)) << r.name;
  }
}

TEST_F(DVKStrTest, PlatformCopyIsIndependent) {
  DVKStr s = Make(u"abc");
  // The caller owns the returned string and must release it.
  CFStringRef copy = s.GetCFStringCopy();
  // Appending to the original must not show through in the copy, which stays three units long.
  s << "d";
  EXPECT_EQ(CFStringGetLength(copy), 3);
  CFRelease(copy);
}

// ---- Comparisons and parts ----------------------------------------------------------

TEST_F(DVKStrTest, ComparesExactlyOrIgnoringCase) {
  // Results are exactly -1, 0 or 1, not just a sign. The exact order puts capitals first, as 'A'
  // is 0x41 and 'a' is 0x61, and a text sorts before a longer one that begins with it.
  struct Row {
    const char* a;
    const char* b;
    short exact, noCase;
  } rows[] = {
      {"ABC", "ABC", 0, 0},  {"ABC", "abc", -1, 0}, {"abc", "ABC", 1, 0},
      {"ab", "abc", -1, -1}, {"b", "A", 1, 1},      {"", "", 0, 0},
  };
  for (auto& r : rows) {
    DVKStr a(r.a, nullptr);
    // The same pair goes through the string, C and Pascal overloads, which have to agree.
    EXPECT_EQ(a.Compare(DVKStr(r.b, nullptr)), r.exact) << r.a << " vs " << r.b;
    EXPECT_EQ(a.Compare(r.b), r.exact) << r.a << " vs C " << r.b;
    EXPECT_EQ(a.Compare(PascalString(r.b).data()), r.exact) << r.a << " vs Pascal " << r.b;
    EXPECT_EQ(a.CompareNoCase(DVKStr(r.b, nullptr)), r.noCase) << r.a << " vs " << r.b;
    EXPECT_EQ(a.CompareNoCase(r.b), r.noCase) << r.a << " vs C " << r.b;
    EXPECT_EQ(a.CompareNoCase(PascalString(r.b).data()), r.noCase) << r.a << " vs Pascal " << r.b;
  }
  // Ignoring case must cover accented letters too, not just A to Z.
  EXPECT_EQ(Make(u"ÉTÉ").CompareNoCase(Make(u"été")), 0);
}

TEST_F(DVKStrTest, PartsOfTheText) {
  // Positions count from 0, and a count reaching past the end is clipped, so Mid(5, 3) of six
  // letters gives "f". A start equal to the length is already out of range and reported, as is a
  // negative one, while a negative count gives an empty part silently.
  struct Row {
    const char* name;
    // Lambdas without captures convert to this plain function pointer, so one table can hold calls
    // to different methods.
    DVKStr (*part)(const DVKStr&);
    std::u16string expected;
    bool reported;
  } rows[] = {
      {"Mid(5, 3)", [](const DVKStr& s) { return s.Mid(5, 3); }, u"f", false},
      {"Mid(1, 2)", [](const DVKStr& s) { return s.Mid(1, 2); }, u"bc", false},
      {"Mid(6, 1)", [](const DVKStr& s) { return s.Mid(6, 1); }, u"", true},
      {"Mid(-1, 2)", [](const DVKStr& s) { return s.Mid(-1, 2); }, u"", true},
      {"Mid(2, -1)", [](const DVKStr& s) { return s.Mid(2, -1); }, u"", false},
      {"Mid(2)", [](const DVKStr& s) { return s.Mid(2); }, u"cdef", false},
      {"Left(2)", [](const DVKStr& s) { return s.Left(2); }, u"ab", false},
      {"Left(10)", [](const DVKStr& s) { return s.Left(10); }, u"abcdef", false},
      {"Right(2)", [](const DVKStr& s) { return s.Right(2); }, u"ef", false},
      {"Right(10)", [](const DVKStr& s) { return s.Right(10); }, u"abcdef", false},
  };
  for (auto& r : rows) {
    sink.messages.clear();
    // Made with an encoding other than the system's and with a sink, so that the checks after the
    // loop can tell what a part inherits.
    DVKStr source = Make(u"abcdef", kMacJa, &sink);
    DVKStr part = r.part(source);
    EXPECT_EQ(Units(part), r.expected) << r.name;
    EXPECT_EQ(sink.messages.size(), r.reported ? 1u : 0u) << r.name;
    if (r.reported) EXPECT_EQ(sink.messages[0], "DVKStr::Mid() : start > length !!!") << r.name;
  }
  // Parts are new strings in the system encoding without sink; the whole copy
  // of Right keeps the source's.
  DVKStr source = Make(u"abcdef", kMacJa, &sink);
  EXPECT_EQ(source.Mid(1, 2).GetEncoding(), kRoman);
  EXPECT_EQ(source.Mid(1, 2).GetExcept(), nullptr);
  EXPECT_EQ(source.Right(10).GetEncoding(), kMacJa);
  EXPECT_EQ(source.Right(10).GetExcept(), &sink);
  sink.messages.clear();
  // No position is valid in an empty string, so even Left(1) is reported, in line with Mid for a
  // start equal to the length.
  Make(u"", kRoman, &sink).Left(1);
  EXPECT_EQ(sink.messages.size(), 1u) << "Left of an empty string";
}

TEST_F(DVKStrTest, EndsByIgnoresCase) {
  // An empty suffix matches, but the messages differ: taken off "report" it causes one, taken off
  // an empty text none. A text shorter than the suffix is a plain mismatch without a message.
  struct Row {
    std::u16string s, suffix;
    bool ends;
    size_t reports;
  } rows[] = {
      {u"report.MAT", u".mat", true, 0}, {u"report.txt", u".mat", false, 0}, {u"at", u".mat", false, 0},
      {u"report", u"", true, 1},         {u"", u"", true, 0},
  };
  for (auto& r : rows) {
    sink.messages.clear();
    // Just the first argument has the sink, so the count covers reports made through the searched
    // text.
    EXPECT_EQ(DVKEndsBy(Make(r.s, kRoman, &sink), Make(r.suffix)), r.ends)
        << Hex(r.s) << " ends by " << Hex(r.suffix);
    EXPECT_EQ(sink.messages.size(), r.reports) << Hex(r.s) << " ends by " << Hex(r.suffix);
  }
}

TEST_F(DVKStrTest, CaseMappingOfTheWholeText) {
  // Mixes accented Latin and Greek in one Roman string. The small omega has no Mac Roman form, so
  // the mapping must work on the Unicode text and not on converted bytes.
  DVKStr s = Make(u"Été Ärger ωx");
  s.Upper();
  EXPECT_EQ(Units(s), u"ÉTÉ ÄRGER ΩX");
  s.Lower();
  EXPECT_EQ(Units(s), u"été ärger ωx");
}

TEST_F(DVKStrTest, EmptyKeepsTheEncoding) {
  DVKStr s = Make(u"abc", kMacJa);
  // Clears the text alone; the string can go on taking Japanese operands afterwards.
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetEncoding(), kMacJa);
  EXPECT_FALSE(s.RomanEncoding());
}

// ---- Byte helpers --------------------------------------------------------------------

TEST(DVKStrBytesTest, SwapsPairsAndWords) {
  char even[] = {1, 2, 3, 4};
  DVKStr::SwapBuffer(even, 4);
  EXPECT_EQ(Hex(std::string(even, 4)), "02 01 04 03");
  // With an odd length the last byte has no partner and stays where it is: 1 2 3 becomes 2 1 3.
  char odd[] = {1, 2, 3};
  DVKStr::SwapBuffer(odd, 3);
  EXPECT_EQ(Hex(std::string(odd, 3)), "02 01 03");
  DVKStr::SwapBuffer(odd, 0);
  EXPECT_EQ(Hex(std::string(odd, 3)), "02 01 03");
  EXPECT_EQ(DVKStr::strSwapLong(0x01020304), 0x04030201);
  // The top bit is set, so the argument is negative. Shifting it right copies the sign bit
  // downwards, and unless that is masked off the result would not be 0x010000FF.
  EXPECT_EQ(DVKStr::strSwapLong(int(0xFF000001u)), 0x010000FF);
}

}  // namespace
