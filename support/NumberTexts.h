// Numbers as Pascal-string texts, and removing files.
//
// Number texts are ASCII Pascal strings (a 256-byte buffer unless stated);
// users may type ',' as the decimal mark. No pointer argument may be null.
#pragma once

#include "platform/Decimal.h"
#include "platform/Files.h"

// The text of v into P: with divisor 1, v with two decimals; otherwise
// v / divisor with 1 decimal (divisor up to 99, 0 and negative included),
// 2 (100 to 999), 3 (1000 to 9999) or 4 (10000 and more). A value whose text
// would pass 63 characters is written in exponent form with as many
// decimals. Returns P.
unsigned char* CoordToString(double v, unsigned char* P, int divisor);

// The last ',' of P becomes '.' (in the caller's text), then the value of
// the text times scale; 0 x scale for a text that is not one number.
double StrToCoord(unsigned char* P, double scale);

// The value when the whole text is one decimal number (leading blanks,
// sign, digits with an optional point, optional exponent); 0 for anything
// else, the empty text included.
double MyStr2Num(const unsigned char* P);

// v in the format (see platform/Decimal.h) into P.
void MyNum2Str(const decform* format, double v, unsigned char* P);

// The last ',' becomes '.', or the last '.' becomes ','; nothing when there
// is none.
void ReplaceComma(unsigned char* P);
void ReplacePoint(unsigned char* P);

// Appends c; a text of 255 characters is left as it is.
void AppendChar(unsigned char* P, unsigned char c);
// Appends q's text to p, cut at 255 characters.
void IO_PPcat(unsigned char* p, unsigned char* q);
// A C string of up to 255 bytes becomes a Pascal string in place (a longer
// one is cut). Returns s.
char* Myc2pstr(char* s);

// True when the catalog information of ref can be read and marks a folder.
bool IsFolder(FSRef* ref);
// The status of deleting the file; -1, and nothing deleted, for a folder.
short MyDeleteFile(FSRef* ref);
// Moves the item into the trash when there is one (it is not created);
// a folder only when moveFolder is set. Failures are not reported; an item
// of the same name already in the trash is never replaced.
void MoveToTrash(FSRef* ref, bool moveFolder);
// Deletes the file, or when that fails moves it to the trash; folders stay.
// Always 0.
short DeleteFileOrMoveToTrash(FSRef* ref);
