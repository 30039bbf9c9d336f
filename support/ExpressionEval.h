// Arithmetic typed into numeric dialog fields: "12 mm", "2*(3+4)", "1,5+1".
// Texts are bytes given by a start and a length, with no terminator; only
// ASCII digits, '+', '-', '*', '/', '(', ')', '.' and ',' have a meaning.
// Nothing here allocates or keeps state.
#pragma once

// Drops trailing bytes of a Pascal string (by lowering its length byte) until
// it ends in a digit or ')'; a string with neither becomes empty. Reads only
// the bytes its length byte covers. Null is ignored.
void EraseLitterals(unsigned char* pstr);

// The last byte equal to `c` among the `len` bytes at `text` that lies outside
// every parenthesised group, scanning from the end; null when there is none,
// when a ')' has no '(' to match, or when len <= 0 or text is null.
const unsigned char* Find2Char(unsigned char c, const unsigned char* text, short len);

// The value of the expression in the `len` bytes at `text`: '+' and '-' bind
// less than '*' and '/', equal operators go left to right, a leading '-'
// negates, and a number is digits with at most one '.' or ',' separator.
// Returns 0 for len <= 0. On a syntax error sets *err to 1; the operands
// computed before the error keep their values and the rest count as 0. Never
// clears *err, and gives 0 at once when *err is already set, so the caller
// clears it before the first call; a null err is allowed. Division by zero
// is not an error (an infinity, or not-a-number for 0/0). Text nested or
// chained beyond 256 levels, which no 255-byte field reaches, is an error.
double Eval(const unsigned char* text, short len, short* err);
