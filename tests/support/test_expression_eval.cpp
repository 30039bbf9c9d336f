// The expression evaluator on what users type into number fields, well and
// badly formed. Every text is handed over in a buffer of exactly its size, so
// that a read past the end trips the address sanitizer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/ExpressionEval.h"
#include "tests/fixtures/PascalString.h"

namespace {

// Overflow and division by zero count as values here: the tables expect infinity with the error
// flag still 0.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Result {
  double value;
  short err;
};

// The flag starts at 0 because Eval sets it but does not clear it. The length travels as a short,
// so texts must stay within 32767 bytes. For empty text the vector may hand over a null pointer,
// which Eval accepts with length 0.
Result Evaluate(const std::string& text) {
  std::vector<unsigned char> exact(text.begin(), text.end());
  short err = 0;
  double value = Eval(exact.data(), short(exact.size()), &err);
  return {value, err};
}

bool SameValue(double a, double b) {
  // NaN compares unequal to itself, so two NaNs are matched explicitly; one NaN against a number
  // is a mismatch.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // Compared exactly, without a tolerance, so expected values must be the very doubles the
  // evaluator produces.
  return a == b;
}

struct Case {
  const char* name;
  std::string text;
  double value;
  short err;
};

// Uses a check that does not stop the test, so one run shows all failing rows of the table.
void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Result r = Evaluate(c.text);
    EXPECT_TRUE(SameValue(r.value, c.value) && r.err == c.err)
        << c.name << ": \"" << c.text << "\" gave " << r.value << " (err " << r.err << "), expected " << c.value
        << " (err " << c.err << ")";
  }
}

// Equal-ranking operators group from the left: 8/2/2 is (8/2)/2 = 2 and not 8/(2/2) = 8, and
// 10-2+3 is (10-2)+3 = 11 and not 10-(2+3) = 5. Point and comma both separate the fraction. Empty
// text, empty brackets and a lone separator count as 0 without an error.
TEST(Eval, WellFormedExpressions) {
  ExpectCases({
      {"products before sums", "1+2*3", 7, 0},
      {"group first", "(1+2)*3", 9, 0},
      {"divisions left to right", "8/2/2", 2, 0},
      {"differences left to right", "10-2-3", 5, 0},
      {"sum after difference", "10-2+3", 11, 0},
      {"product after quotient", "6/2*3", 9, 0},
      {"leading minus", "-4+1", -3, 0},
      {"leading minus before product", "-2*3", -6, 0},
      {"leading plus", "+4", 4, 0},
      {"double group", "((1+2))", 3, 0},
      {"nested group at the end", "(1+(2*3))", 7, 0},
      {"nested group before an operator", "(1+(2))*3", 9, 0},
      {"groups side by side", "(1+2)*(3+4)", 21, 0},
      {"difference of groups", "(5-1)-(2-1)", 3, 0},
      {"comma separator", "1,25", 1.25, 0},
      {"comma in a sum", "1,5+1", 2.5, 0},
      {"leading separator", ".5", 0.5, 0},
      {"trailing separator", "5.", 5, 0},
      {"lone separator", ".", 0, 0},
      {"empty text", "", 0, 0},
      {"empty group", "()", 0, 0},
      {"leading zeros", "007", 7, 0},
      {"ten fraction digits", "0.0000000001", 1e-10, 0},
      {"division by zero", "7/0", kInf, 0},
      {"negative division by zero", "-7/0", -kInf, 0},
      {"zero by zero", "0/0", kNaN, 0},
      {"beyond the largest double", std::string(400, '9'), kInf, 0},
      {"fraction past 17 significant digits", "1" + std::string(20, '0') + ".5", 1e20, 0},
      {"fraction below the smallest double", "0." + std::string(400, '0') + "1", 0, 0},
  });
}

// The value beside an error is not always 0. In "5+x" the left 5 survives, and in "1+2+y+4" the
// sum 3 survives while the 4 behind the bad operand is lost. In "x+5" the failure comes first, so
// nothing is kept. The row "()*2" is accepted, with an empty group worth 0.
TEST(Eval, SyntaxErrors) {
  ExpectCases({
      {"unclosed group", "(1", 0, 1},
      {"unopened group", "1)", 0, 1},
      {"lone open", "(", 0, 1},
      {"two separators", "1.2.3", 0, 1},
      {"spaces", "1 + 2", 0, 1},
      {"power sign", "2^3", 0, 1},
      {"exponent", "1e5", 0, 1},
      {"operator at the end", "5+", 0, 1},
      {"lone operator", "-", 0, 1},
      {"two operators", "2*-3", 0, 1},
      {"letter after a value", "5+x", 5, 1},
      {"letter first", "x+5", 0, 1},
      {"second operand kept, third lost", "1+2+y+4", 3, 1},
      {"group after a number", "2(3)", 0, 1},
      {"empty group in a product", "()*2", 0, 0},
      {"unbalanced close", "(1+2))", 0, 1},
      {"unit left on", "12mm", 0, 1},
      {"NUL byte", std::string("1\0", 2), 0, 1},
      {"high byte", "\xff", 0, 1},
  });
}

TEST(Eval, EveryByteAlone) {
  for (int b = 0; b < 256; ++b) {
    // Values above 127 may turn negative as char, but Evaluate copies them back into unsigned
    // bytes, so Eval sees the intended value.
    std::string text(1, char(b));
    Result r = Evaluate(text);
    double value = (b >= '0' && b <= '9') ? b - '0' : 0;
    // The conditional binds more loosely than ||, so the whole chain of tests is its condition:
    // digits, point and comma give 0, other bytes give 1.
    short err = (b >= '0' && b <= '9') || b == '.' || b == ',' ? 0 : 1;
    EXPECT_TRUE(r.value == value && r.err == err)
        << "byte " << b << " gave " << r.value << " (err " << r.err << "), expected " << value << " (err " << err
        << ")";
  }
}

TEST(Eval, FlagIsOnlySetAndAnEarlierErrorGivesZero) {
  const unsigned char text[] = {'1', '+', '2'};
  // With the flag already set on entry, even a valid text yields 0. A caller that reuses the
  // variable must reset it between evaluations, as is done below.
  short err = 1;
  EXPECT_EQ(Eval(text, 3, &err), 0);
  EXPECT_EQ(err, 1);
  err = 0;
  EXPECT_EQ(Eval(text, 3, &err), 3);
  EXPECT_EQ(err, 0);
  // The flag pointer may be null when the caller does not need it.
  EXPECT_EQ(Eval(text, 3, nullptr), 3);
}

TEST(Eval, ReadsOnlyTheGivenBytes) {
  // The closing bracket at the end would be a syntax error if it were read. Length 2 covers "12"
  // and length 4 covers "12+5", which gives 17.
  const unsigned char text[] = {'1', '2', '+', '5', ')'};
  short err = 0;
  EXPECT_EQ(Eval(text, 2, &err), 12);
  EXPECT_EQ(Eval(text, 4, &err), 17);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(Eval(text, 0, &err), 0);
  // A negative length is treated like empty text: value 0 and no error.
  EXPECT_EQ(Eval(text, -5, &err), 0);
  EXPECT_EQ(Eval(nullptr, 0, &err), 0);
  EXPECT_EQ(err, 0);
  // A null text with a positive length is an error, unlike a null text of length 0.
  EXPECT_EQ(Eval(nullptr, 3, &err), 0);
  EXPECT_EQ(err, 1);
}

// What fits a dialog field evaluates; longer hostile text is refused quickly
// instead of exhausting the stack.
TEST(Eval, DepthOfAFullFieldIsEvaluatedAndDeeperTextRefused) {
  // Grows by two bytes from 1 to 255, which adds 127 further terms and makes the expected value
  // 128.
  std::string sum = "1";
  while (sum.size() + 2 <= 255) sum += "+1";
  std::string product = "1";
  while (product.size() + 2 <= 255) product += "*1";
  // 127 + 1 + 127 = 255 bytes, the deepest complete nesting that fits this length.
  std::string groups = std::string(127, '(') + "1" + std::string(127, ')');
  std::string negations = std::string(254, '-') + "1";
  // 32767 is the largest length a short can pass.
  std::string longSum = "1";
  while (longSum.size() + 2 <= 32767) longSum += "+1";
  std::string longProduct = "2";
  while (longProduct.size() + 2 <= 32767) longProduct += "*1";
  // Length alone is not refused: 32767 digits are a single number and overflow to infinity without
  // an error. Long chains of operators and deep brackets are refused with value 0.
  ExpectCases({
      {"255-byte sum", sum, 128, 0},
      {"255-byte product", product, 1, 0},
      {"127 nested groups", groups, 1, 0},
      {"254 minus signs", negations, 0, 1},
      {"16383 terms", longSum, 0, 1},
      {"16383 factors", longProduct, 0, 1},
      {"16383 nested groups", std::string(16383, '(') + "1" + std::string(16383, ')'), 0, 1},
      {"32767 open brackets", std::string(32767, '('), 0, 1},
      {"32767 close brackets", std::string(32767, ')'), 0, 1},
      {"32767 digits", std::string(32767, '7'), kInf, 0},
  });
}

TEST(Find2Char, FindsTheLastOperatorOutsideGroups) {
  // Finding the last operator leaves everything before it as the left operand: in "1+2+3" index 3
  // splits off 1+2, which gives grouping from the left. Operators inside brackets are skipped, and
  // a closing bracket without its opening one hides the operator before it.
  struct FindCase {
    const char* name;
    std::string text;
    unsigned char c;
    int expected;  // index, or -1 for none
  };
  const FindCase cases[] = {
      {"last of two", "1+2+3", '+', 3},
      {"inside a group only", "(1+2)", '+', -1},
      {"before a group", "1+(2+3)", '+', 1},
      {"before nested groups", "1+((2+3)*(4+5))", '+', 1},
      {"between groups", "(1)+(2)", '+', 3},
      {"close without open", "1+2)", '+', -1},
      {"absent", "123", '*', -1},
      {"empty", "", '+', -1},
  };
  for (const FindCase& c : cases) {
    std::vector<unsigned char> exact(c.text.begin(), c.text.end());
    const unsigned char* at = Find2Char(c.c, exact.data(), short(exact.size()));
    // Turns the pointer into an offset so a failure can be read; a null result becomes -1.
    int index = at ? int(at - exact.data()) : -1;
    EXPECT_EQ(index, c.expected) << c.name << ": '" << c.c << "' in \"" << c.text << "\"";
  }
  // Null text gives no match even when the length claims three bytes.
  EXPECT_EQ(Find2Char('+', nullptr, 3), nullptr);
}

TEST(EraseLitterals, DropsTheTrailingUnit) {
  struct TrimCase {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Text is cut from the end back to the last digit or closing bracket. "12,5cm" keeps its inner
  // comma, but "5." loses its point because nothing follows it. The row of 254 letters and a 1
  // shows that letters before the last digit stay.
  const TrimCase cases[] = {
      {"unit with a space", "12 mm", "12"},
      {"unit after a fraction", "12,5cm", "12,5"},
      {"group kept", "(3+4)", "(3+4)"},
      {"trailing separator dropped", "5.", "5"},
      {"no digit at all", "abc", ""},
      {"empty", "", ""},
      {"full length", std::string(255, 'x'), ""},
      {"full length ending in a digit", std::string(254, 'x') + "1", std::string(254, 'x') + "1"},
  };
  for (const TrimCase& c : cases) {
    // The trimming has to work in place, shortening the text without writing behind it.
    testing_support::PascalString pstr(c.text, 0);  // no room past the text
    EraseLitterals(pstr.data());
    EXPECT_EQ(testing_support::PascalText(pstr), c.expected) << c.name << ": \"" << c.text << "\"";
  }
  // Null is accepted and ignored.
  EraseLitterals(nullptr);
}

}  // namespace
