// Decimal conversion, standing in for the system's decimal routines: numbers
// go between text, a decimal record and a double.
//
// A decimal record holds value = (-1)^sgn x sig x 10^exp, sig being up to
// SIGDIGLEN decimal digits with no leading zero. Special records have one
// character in sig: '0' zero, 'I' infinity, 'N' not a number.
#pragma once

#include "platform/BaseTypes.h"

constexpr int SIGDIGLEN = 36;
// Room of a text written by dec2str, its NUL included.
constexpr int DECSTROUTLEN = 80;

// Styles of a decform.
constexpr char FLOATDECIMAL = 0;  // digits: significant digits, 1 to SIGDIGLEN
constexpr char FIXEDDECIMAL = 1;  // digits: decimals, 0 to SIGDIGLEN
// Digits outside those ranges are taken as the nearest end.

struct decform {
  char style = FLOATDECIMAL;
  char unused = 0;
  short digits = 0;
};

struct decimal {
  char sgn = 0;  // 1 negative
  char unused = 0;
  short exp = 0;
  struct {
    unsigned char length = 0;
    unsigned char text[SIGDIGLEN] = {};
    unsigned char unused = 0;
  } sig;
};

// Scans the C string s from s[*ix]: blanks and tabs, then the longest decimal
// number (optional sign, digits with an optional point, at least one digit,
// optional exponent that is taken only when it has digits). Words such as
// INF or NAN are not numbers.
// Found: *d is the number, *ix moves past it. None found: *d is NaN and *ix
// stays. *vp is 1 when the scan stopped at the end of s (the text read so far
// is a number or the start of one), 0 when it stopped at a character that
// cannot continue one. Digits past SIGDIGLEN are dropped; exponents beyond
// the record's range give infinity or zero in dec2num. Only the first 32767
// characters of s are read; an *ix outside them finds nothing (*vp 0).
// No argument may be null.
void str2dec(const char* s, short* ix, decimal* d, short* vp);

// The double nearest the record; beyond a double's range, infinity or zero.
// A damaged record (no digits, or characters other than digits) gives NaN.
double dec2num(const decimal* d);

// The record of x in the format: FLOATDECIMAL rounds to f->digits significant
// digits, FIXEDDECIMAL to f->digits decimals (a value that would then need
// more than SIGDIGLEN digits keeps its first SIGDIGLEN). Rounding is the C
// library's formatting.
void num2dec(const decform* f, double x, decimal* d);

// The text of the record in the format, into s (room DECSTROUTLEN bytes).
// FIXEDDECIMAL: [-]ddd[.ddd] with f->digits decimals; FLOATDECIMAL:
// [-]d[.ddd]e+n or e-n with f->digits digits. Digits beyond the format are
// rounded half away from zero. A fixed text that would not fit is written in
// the floating style with all the record's digits. INF, -INF and NAN for the
// special records and damaged ones (NAN).
void dec2str(const decform* f, const decimal* d, char* s);
