#include "support/ExpressionEval.h"

namespace {

// Each level consumes at least one byte, so a Pascal string's 255 bytes stay
// below this; it bounds both the stack and the rescans of longer texts.
constexpr int kMaxDepth = 256;

bool IsDigit(unsigned char b) { return b >= '0' && b <= '9'; }
bool IsSeparator(unsigned char b) { return b == '.' || b == ','; }

// Digits, then one separator and more digits. The fraction is kept as
// mantissa / 10^n in doubles: exact for the short fractions people type, and
// no overflowing integer divisor for long ones.
double Number(const unsigned char* text, int len, short* err) {
  double mantissa = 0;
  double divisor = 1;
  int i = 0;
  while (i < len && IsDigit(text[i])) mantissa = mantissa * 10 + (text[i++] - '0');
  if (i < len && IsSeparator(text[i])) {
    ++i;
    for (; i < len && IsDigit(text[i]); ++i) {
      // Past 17 significant digits a further digit no longer shows in a double.
      if (mantissa >= 1e17) continue;
      mantissa = mantissa * 10 + (text[i] - '0');
      divisor *= 10;
    }
  }
  if (i < len) {
    *err = 1;
    return 0;
  }
  return mantissa / divisor;
}

double EvalAt(const unsigned char* text, int len, short* err, int depth) {
  if (len <= 0 || *err) return 0;
  for (;; ++depth) {
    if (depth > kMaxDepth) {
      *err = 1;
      return 0;
    }
    static constexpr unsigned char kOperators[] = {'+', '-', '*', '/'};
    for (unsigned char op : kOperators) {
      const unsigned char* at = Find2Char(op, text, short(len));
      if (!at) continue;
      int leftLen = int(at - text);
      int rightLen = len - leftLen - 1;
      if (rightLen <= 0) {
        *err = 1;
        return 0;
      }
      double left = EvalAt(text, leftLen, err, depth + 1);
      double right = EvalAt(at + 1, rightLen, err, depth + 1);
      switch (op) {
        case '+': return left + right;
        case '-': return left - right;
        case '*': return left * right;
        default: return left / right;
      }
    }
    if (text[0] != '(') break;
    if (text[len - 1] != ')') {
      *err = 1;
      return 0;
    }
    if (len < 3) return 0;
    ++text;
    len -= 2;
  }
  if (IsDigit(text[0]) || IsSeparator(text[0])) return Number(text, len, err);
  *err = 1;
  return 0;
}

}  // namespace

void EraseLitterals(unsigned char* pstr) {
  if (!pstr) return;
  while (pstr[0] > 0 && !IsDigit(pstr[pstr[0]]) && pstr[pstr[0]] != ')') --pstr[0];
}

const unsigned char* Find2Char(unsigned char c, const unsigned char* text, short len) {
  if (!text) return nullptr;
  for (int i = int(len) - 1; i >= 0; --i) {
    if (text[i] == c) return text + i;
    if (text[i] != ')') continue;
    // Skip the whole group, counting nesting, so that an operator inside an
    // inner group is never taken for one of this level.
    for (int open = 1; open > 0;) {
      if (--i < 0) return nullptr;
      if (text[i] == ')') ++open;
      if (text[i] == '(') --open;
    }
  }
  return nullptr;
}

double Eval(const unsigned char* text, short len, short* err) {
  short ignored = 0;
  if (!err) err = &ignored;
  if (len > 0 && !text) {
    *err = 1;
    return 0;
  }
  return EvalAt(text, len, err, 0);
}
