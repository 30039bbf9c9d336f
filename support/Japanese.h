// Shift-JIS forms of names on a Japanese system, and a guess of which
// Japanese encoding a text is in.
#pragma once

// P's bytes read as Shift-JIS -> UniString; room 256 elements for any P.
// Bytes that are not valid Shift-JIS give count 0.
void SJIS_PStringToUniString(const unsigned char* P, unsigned short* uni);
// As above into a buffer of maxUnits + 1 elements: a longer text gives count 0.
void SJIS_PStringToUniString(const unsigned char* P, unsigned short* uni, int maxUnits);
// UniString -> Shift-JIS Pascal string of at most 254 bytes of text; a text
// that does not fit, or has a character Shift-JIS lacks, gives an empty P.
// A count above 254 gives an empty P without reading the units.
void UniStringToSJIS_PString(const unsigned short* uni, unsigned char* P);

enum {
  kKanjiJIS = 1,          // ESC $ B
  kKanjiJISOld = 2,       // ESC $ @
  kKanjiJISKana = 3,      // ESC ( I
  kKanjiJISK = 4,         // ESC K
  kKanjiEUC = 5,
  kKanjiShiftJIS = 6,
  kKanjiEUCOrShiftJIS = 7,
  kKanjiNone = 8,         // plain ASCII so far
};

// The kanji code (1 to 8, above) of the Pascal string P, from its escape
// sequences and byte ranges. Reads only P's text: the end of the text, like
// a NUL inside it, ends the scan.
int DetectKanjiCode(const unsigned char* P);
