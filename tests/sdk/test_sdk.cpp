/*
 * Checks two small parts of the SDK layer: how TXString compares and converts text, and what the
 * GS_ wrappers return when the host offers no function. The tests share no state and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "sdk/CallBack.h"
#include "sdk/TXString.h"

namespace {

TEST(TXStringEquality, SameLengthAndEqualIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"Layer", "LAYER", true},  {"Layer", "Layer ", false}, {"", "", true},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", true},  // accented letters fold too
      {"Stra\xC3\x9F" "e", "STRASSE", false},             // different lengths
      {"a", "b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TXString(c.a) == TXString(c.b), c.equal) << c.a << " vs " << c.b;
    // The second check goes through comparison with a plain C string, which must agree with
    // comparing two TXStrings.
    EXPECT_EQ(TXString(c.a) == c.b, c.equal) << c.a << " vs " << c.b;
  }
  EXPECT_FALSE(TXString("Abc").EqualExact(TXString("abc")));
}

TEST(TXStringUTF8, MalformedBytesBecomeReplacementCharacters) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string units;
  };
  // The number of replacements matters: the overlong C0 80 gives one for each byte, while the
  // encoded surrogate ED A0 BD gives one for all three.
  const Case cases[] = {
      {"ascii", "ab", u"ab"},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"astral pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"overlong NUL", "\xC0\x80", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\xBD", u"\uFFFD"},
      {"cut sequence", "a\xE2\x82", u"a\uFFFD"},
      {"stray continuation", "\x80z", u"\uFFFDz"},
  };
  for (const Case& c : cases) EXPECT_EQ(TXString(c.utf8).Units(), c.units) << c.name;
  // A lone surrogate cannot be written in UTF-8, so it becomes EF BF BD.
  EXPECT_EQ(TXString(std::u16string(u"x\xD800y")).ToUTF8(), "x\xEF\xBF\xBDy");
  EXPECT_EQ(TXString(u"\U0001F600").ToUTF8(), "\xF0\x9F\x98\x80");
}

TEST(CallBackBlock, MissingHostFunctionGivesEmptyResult) {
  // The lookup callback returns null for whatever number is asked, so each wrapper must fall back
  // to null, 0 or doing nothing.
  CallBackBlock block{sizeof(CallBackBlock), 1, nullptr,
                      [](const CallBackBlock*, Sint32) -> GSHostFunction { return nullptr; }};
  EXPECT_EQ(GS_GetDrawingHeader(&block), nullptr);
  EXPECT_EQ(GS_GetHandleSize(&block, nullptr), 0);
  GS_MarkCurrentDocChanged(&block);  // no function: nothing happens
  EXPECT_EQ(GS_GetDrawingHeader(nullptr), nullptr);
}

}  // namespace
