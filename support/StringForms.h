// The plug-in's own text forms and the conversions between them.
//
// Pascal string: byte 0 the length n, bytes 1..n the text; a full buffer is
// 256 bytes. UniString: element 0 the count n, elements 1..n UTF-16 units; a
// buffer for m units holds m + 1 elements. Neither has a terminator.
//
// Conversions through a named encoding convert the whole text or nothing: a
// text that does not fit the room given, that has a character without a form
// in the target encoding, or that is not valid in its source encoding, gives
// an empty result (length 0, count 0, or a NUL at the first byte).
//
// Routines without a maxUnits argument trust the count or length they read
// and the caller's buffer for it. Names that come from a document or a file
// go through the forms with maxUnits: they never read or write more than
// maxUnits units, and they leave a count of at most maxUnits, so later
// routines on the same buffer stay inside it.
#pragma once

#include <string>

#include "sdk/TXString.h"
#include "sdk/Types.h"

// The platform's file-name record; it has the layout of a 255-unit UniString.
struct HFSUniStr255 {
  unsigned short length;
  unsigned short unicode[255];
};

// ---- Pascal and C strings -------------------------------------------------

// Copies the length byte and the text; the buffers may overlap.
void PPcopy(const unsigned char* src, unsigned char* dst);
// Appends q's text to p; a sum above 255 is cut to 255. Returns p.
unsigned char* PPcat(unsigned char* p, const unsigned char* q);
// C gets the text and a NUL (room: length + 1 bytes).
void P2CStrCopy(const unsigned char* P, char* C);
// P gets C's text, at most 255 bytes; C is read up to its NUL or 255 bytes.
void C2PStrCopy(const char* C, unsigned char* P);
// In place: the text moves one byte up and its length (at most 255; a longer
// text is cut) goes in front. Returns s.
char* C2pstr(char* s);
// In place: the text moves one byte down and a NUL follows it. Returns s.
unsigned char* P2cstr(unsigned char* s);
// Cuts P to n bytes when longer (a negative n counts as 0). Returns the old
// length.
short Trunc(unsigned char* P, short n);

// True when p's text begins with q's text, compared as C strings over q's
// length (a NUL in either ends the comparison); an empty q always matches.
// Reads no byte past p's text.
bool StrBeginBy(const unsigned char* p, const unsigned char* q);
// True when the first occurrence of pattern in s ends s. An empty pattern
// matches only an empty s.
bool EndsBy(const char* s, const char* pattern);
// False when q is longer than p; otherwise the C-string test above.
bool EndsBy(const unsigned char* p, const unsigned char* q);
// True when s begins with prefix, unit for unit (case counts).
bool XStrBeginBy(const TXString& s, const TXString& prefix);

// dst = src cut to width and padded with spaces to width + extra (a negative
// extra counts as 0, a total above 255 is cut to 255, a total of 0 or less
// gives an empty dst). src and dst may be the same buffer. Returns dst.
unsigned char* JSTstr(const unsigned char* src, unsigned char* dst, short width, short extra);
// dst = value's decimal text in a column of max(width, digits) characters,
// left-aligned when leftAlign > 0, else right-aligned, then extra spaces
// (limits as JSTstr). Returns dst.
unsigned char* JSTlong(int value, unsigned char* dst, short width, short extra, short leftAlign);

// ---- UniStrings ---------------------------------------------------------------

// Copies the count and the units; the buffers may overlap. Returns dst.
unsigned short* PPUcopy(const unsigned short* src, unsigned short* dst);
// As above, at most maxUnits units: a larger count is cut to maxUnits. Both
// buffers hold at least maxUnits + 1 elements; src == dst clamps in place.
unsigned short* PPUcopy(const unsigned short* src, unsigned short* dst, int maxUnits);
// Appends q's units to p. The caller keeps the sum within p's buffer. Returns p.
unsigned short* PPUcat(unsigned short* p, const unsigned short* q);
// As above; p holds maxUnits + 1 elements, and units past maxUnits are cut.
// A count of p above maxUnits is first cut to maxUnits.
unsigned short* PPUcat(unsigned short* p, const unsigned short* q, int maxUnits);
// True when both counts are non-zero and equal and every unit is equal.
bool EqualStringUni(const unsigned short* a, const unsigned short* b);

unsigned short AlwaysSwapUniChar(unsigned short u);
// Exchanges the bytes of the count and of every unit, in place, in either
// direction: a count that reads below 256 once swapped is taken as foreign
// order, otherwise the stored count (as a signed value) is the number of
// units. Trusts that number: up to 32767 units may be touched.
void AlwaysSwapUniString(unsigned short* s);
// As above for a buffer of maxUnits + 1 elements: at most maxUnits units are
// swapped, and a damaged count (above maxUnits, or negative) is replaced by
// the number of units swapped, in the order of the result.
void AlwaysSwapUniString(unsigned short* s, int maxUnits);
// Between big-endian storage and the machine's order (this machine is
// little-endian, so the same as AlwaysSwapUniString).
void SwapUniString(unsigned short* s);
void SwapUniString(unsigned short* s, int maxUnits);

// ---- Conversions ----------------------------------------------------------
// Sources are never changed. Destination rooms are given in each line.

// UniString of at most 255 units -> Pascal string in the system encoding,
// one byte per unit at most (a double-byte character does not fit). A count
// above 255 gives an empty P without reading the units. The short is unused.
void UniStringToPString(const unsigned short* uni, unsigned char* P, short);
// The record -> Pascal string in Mac Roman (same limits).
void UniStringToPString(const HFSUniStr255* uni, unsigned char* P);
// The record -> C string in Mac Roman, room length + 1 bytes.
void UniStringToCString(const HFSUniStr255* uni, char* C);

// Pascal string read as Mac Roman -> UniString (room 256 elements for any P).
// The short is unused.
void PStringToUniString(const unsigned char* P, unsigned short* uni, short);
// As above into a buffer of maxUnits + 1 elements: a longer text gives count 0.
void PStringToUniString(const unsigned char* P, unsigned short* uni, short, int maxUnits);
// Pascal string read as Mac Roman -> the record (its unused places are left).
void PStringToUniString(const unsigned char* P, HFSUniStr255* uni);
// C string read as Mac Roman -> UniString; room strlen + 1 elements.
void CStringToUniString(const char* C, unsigned short* uni);
// Every byte becomes the unit of the same value (no table). Returns count + 1,
// or 0 for an empty P. Room: length + 1 elements.
short RomanStringToUniString(const unsigned char* P, unsigned short* uni);
// UTF-8 C string -> UniString of all its units; room strlen + 1 elements.
void UTFStringToUniString(const char* utf8, unsigned short* uni);
// UTF-8 -> Mac Roman C string, room 255 bytes with the NUL.
void UTFStringToCString(const char* utf8, char* C);
// UTF-8 -> Mac Roman C string, room size bytes with the NUL (nothing is
// written when size is 0 or less).
void UTFStringToCString(const char* utf8, char* C, int size);
// UTF-8 -> Mac Roman Pascal string of at most 254 bytes of text.
void UTFStringToPString(const char* utf8, unsigned char* P);
// UniString -> UTF-8, room 2 x count bytes with the NUL (at least one byte).
void UniStringToUTFString(const unsigned short* uni, char* utf8);
// Mac Roman C string (null: empty) -> UTF-8, room 2 x strlen bytes with the
// NUL (at least one byte).
void CStringToUTFString(const char* C, char* utf8);
// Mac Roman Pascal string (null: empty) -> UTF-8, room 2 x length bytes with
// the NUL (at least one byte).
void PStringToUTFString(const unsigned char* P, char* utf8);

// Host string -> UniString of at most max units; room max + 1 elements. A
// longer string keeps its first max - 1 units and the result is 0; otherwise
// the result is the length.
int TXStringToUniString(const TXString& s, unsigned short* uni, int max);
// s is cleared and gets the units of uni.
void UniStringToTXString(const unsigned short* uni, TXString& s);

// UniString -> NUL-terminated UTF-8 of at most maxLen bytes; room maxLen + 1.
// Stops before the first character that does not fit. A surrogate pair
// becomes one 4-byte sequence; a lone surrogate is written as U+FFFD, so the
// output is always valid UTF-8. Reads count units.
void Unicode2UTF8(const unsigned short* uni, char* utf8, int maxLen);
// length bytes of UTF-8 -> UniString of at most bound - 1 units in a buffer
// of bound elements (64 for a 63-unit name). Returns count + 1; 0 when bytes
// remained as the buffer filled, the units stored so far staying, with their
// count (a pair is never cut). Bound 0 only counts: no unit is stored, the
// count is still set. Ill-formed input (stray continuation bytes, cut or
// overlong sequences, encoded surrogates, code points above U+10FFFF, bytes
// C0, C1, F5 to FF) gives no unit; decoding resumes at the byte that broke
// the sequence. A NUL byte is a unit like any other. Characters above U+FFFF
// become surrogate pairs.
int UTF8ToUnicode(const char* utf8, int length, unsigned short* uni, int bound);

// ---- Windows Latin 1 ---------------------------------------------------------

// These two leave the text as it is.
void WinStr2MacStr(unsigned char* P);
void MacStr2WinStr(unsigned char* P);
// In place: P read as Windows Latin 1 and written back as Mac Roman; the text
// must be at most 253 bytes. False (P unchanged) when it is longer or has a
// character without a Mac Roman form.
bool ConvertWinString2MacString(unsigned char* P);
// The same for a C string, in its own room; false leaves C unchanged.
bool ConvertCWinString2MacString(char* C);

// The length of the longest start of `utf8` that has at most maxBytes bytes
// and ends between characters, so a cut never leaves half a character.
size_t UTF8PrefixLength(const std::string& utf8, size_t maxBytes);
