// A buffered file for text and simple byte records: one file at a time,
// read or written through a 44,000-byte buffer, with writers and readers for
// separated fields, lines, numbers, dates and UTF-16 names.
//
// Statuses are 16-bit. A write returns the status of its last byte: 1 when
// writing out the buffer failed at that byte (fewer bytes went out than were
// pending; the rest are dropped and writing goes on), else 0. Readers return 0,
// kMyFileEOF at the end of the file (what was read before it is still
// delivered) or the non-zero status of a failed seek.
//
// Lines end with CR, or CR LF when the file was opened so. Readers end a
// field at CR, LF or the separator and take CR LF as one line end unless
// their line says otherwise. Reading a damaged or cut file never stores past
// the room a reader is given and never yields a byte it did not read.
//
// In write mode bytes always land at the end of the file. Only MyFSClose
// writes the last pending bytes; the destructor does not close. An opening
// never waits: a FIFO without a peer is a file that cannot be opened (or, for
// reading, one whose size cannot be had).
#pragma once

#include <cstdio>

#include "platform/FileRefs.h"
#include "sdk/Types.h"
#include "support/DVKStr.h"

constexpr short kMyFileEOF = -100;
constexpr int kMyFileBufferSize = 44000;

class MyFile {
 public:
  MyFile();
  virtual ~MyFile();

  // The save panel with name as the proposed name (whatever encoding name
  // was made from). The panel's status on cancel (-1) or failure. A chosen
  // file that exists gives its reference; otherwise the file is created
  // empty under the chosen name, and ref names it. 0, or the status of making
  // the folder's reference or of creating the file (a name the file system
  // refuses). fileType and the last argument are not used.
  virtual short MyPutFile(FSRef* ref, unsigned int fileType, DVKStr name, char*);
  // Deletes the file at path, then opens it as MyFSOpenAW does: always a
  // fresh file. Whatever stays at the name (a symbolic link or a file the
  // user may not delete) is neither followed nor opened: -1.
  virtual short MyFSOpenW(char const* path, unsigned int fileType, unsigned int creator, unsigned char crlf);
  // Opens path for writing at its end, creating it when missing; crlf non-zero
  // ends lines with CR LF. When fileType or creator is not 0 both go to the
  // file's Finder information. -1 for a null path, a file that cannot be
  // opened, no memory, or Finder information that cannot be read (the file is
  // closed again); else 0.
  virtual short MyFSOpenAW(char const* path, unsigned int fileType, unsigned int creator, unsigned char crlf);
  // The open panel for one file with the extension fileType (such as "mat").
  // The panel's status on cancel (-1) or failure, else the status of making
  // ref. The last two arguments are not used.
  virtual short MyGetFile(FSRef* ref, char* fileType, wchar_t*, short);
  // MyFSOpen on ref's path (at most 300 bytes; -1 otherwise).
  virtual short MyFSOpen(FSRef* ref);
  // Opens path for reading and fills the buffer: 0; -1 when it cannot be
  // opened; -2 when its size cannot be had (or passes 2 GB); 1 for no memory
  // (closed) or an empty file (left open).
  virtual short MyFSOpen(char* path);

  // MyFSOpenAW on ref's path (at most 300 bytes; -1 otherwise).
  short MyFSOpenAW(FSRef* ref, unsigned int fileType, unsigned int creator, unsigned char crlf);
  // The save panel proposing name (UTF-8, may be null); path (360 bytes)
  // gets the choice. The panel's status.
  short MyPutFile(char const* name, char* path, char*);
  // The open panel; path (304 bytes) gets the choice. The panel's status.
  short MyGetFile(char* path, char* fileType, wchar_t*);
  // Not open: 0. Writes out pending bytes, releases the buffer and closes the
  // stream. In write mode 1 when any write-out since the opening failed or
  // the stream did not close cleanly: the file lacks bytes that were written.
  short MyFSClose();

  void SetFSepar(char c) { fSeparator = c; }
  bool IsOpen() const { return fOpen; }
  short MyGetFPos(int* pos) const;
  // The file's size at opening (read mode) or the bytes written (write mode).
  short MyGetEOF(int* len);
  // The last byte read was a CR.
  bool MyEOLN();

  // Inside the buffer only the cursor moves (0). Otherwise, writing: pending
  // bytes are written out (1 when that fails) and the buffer restarts at pos;
  // reading: the buffer is refilled at pos (1 when nothing is there).
  // A failed seek gives its status.
  short MySetFPos(int pos);
  // After a CR: consumes a following LF, gives any other byte back.
  void CheckDOSEndOfLine();

  // ---- Writing ------------------------------------------------------------------
  short MyWriteChar(unsigned char c);
  short MyWriteTab();
  short MyWriteRC();
  short MyWriteCStr(char const* s);
  short MyWriteStr(unsigned char const* P);
  // The line end only when the text's last byte was written out.
  short MyWritelnCStr(char const* s);
  short MyWritelnStr(unsigned char const* P);
  // "%d", then the separator when sep is not 0.
  short MyWriteLong(int v, short sep);
  short MyWritelnLong(int v);
  // CoordToString(v, divisor), then the separator when sep is not 0.
  short MyWriteCoord(double v, int divisor, short sep);
  short MyWritelnCoord(double v, int divisor);
  // v hundredths with two decimals.
  short MyWriteLong2Dec(int v, unsigned char sep);
  short MyWritelnLong2Dec(int v);
  // v with decimals (0 to 9; outside, the nearer bound) digits after the
  // point; a text that would pass 63 bytes is written in exponent form.
  short MyWriteCoordDec(double v, short decimals, short sep);
  // x, the separator, y, then the separator when sep is not 0.
  short MyWriteCoordPt(WorldPt p, int divisor, short sep);
  short MyWritelnCoordPt(WorldPt p, int divisor);
  // '1' for v != 0, else '0'.
  short MyWriteBool(short v, short sep);
  short MyWritelnBool(short v);
  // The local date of time (Unix seconds) as dd/mm/yyyy, with ", HH:MM:SS"
  // when withTime. Nothing for a time the C library cannot convert.
  short MyWriteDateN(long time, bool withTime);
  // n bytes (none for n <= 0), stopping after the first that fails.
  short MyWriteBuffer(char const* data, int n);
  // Each unit as two bytes, high byte first; no count, no terminator.
  short MyWriteUniStr(unsigned short const* uni);
  short MyWriteUniChar(unsigned short u);
  short MyWritelnUniStr(unsigned short const* uni);

  // ---- Reading ------------------------------------------------------------------
  // c is unchanged at the end of the file.
  short MyReadChar(unsigned char* c);
  // A field into P (256 bytes): its first max bytes (max at most 255) stay,
  // the rest is read and dropped; the terminator is consumed.
  short MyReadStrMax(unsigned char* P, short max);
  short MyReadStr(unsigned char* P);
  // The same, then a field ended by the separator skips the rest of its line.
  short MyReadlnStrMax(unsigned char* P, short max);
  short MyReadlnStr(unsigned char* P);
  // A field into C (max + 2 bytes): its first max + 1 bytes and a NUL.
  short MyReadCStrMax(char* C, short max);
  short MyReadlnCStrMax(char* C, short max);
  // The bytes up to CR or LF into P (the separator is an ordinary byte); the
  // first 253 stay.
  short MyReadlnLine(unsigned char* P);
  // Skips n lines, where CR and LF each end one (CR LF counts as two).
  short MyPassNLines(short n);
  // A field's decimal number; set also at the end of the file. A number out
  // of range is held at the type's bounds.
  short MyReadLong(int* v);
  short MyReadlnLong(int* v);
  short MyReadShort(short* v);
  short MyReadlnShort(short* v);
  // StrToCoord(field, scale) truncated toward zero; a value beyond int is
  // held at its bound, and one that is not a number gives 0.
  short MyReadDecLong(int* v, int scale);
  short MyReadlnDecLong(int* v, int scale);
  // One byte: v = 0 for '0', else 1; then the next byte (separator or line
  // end) is dropped, and its read's status is the result. v is unchanged when
  // the file ends before the first byte.
  short MyReadBool(short* v);
  // n bytes (none for n <= 0), stopping at the first read that fails.
  short MyReadBuf(char* data, int n);
  // A field of MyWriteUniStr into uni (maxUnits + 1 elements; names are 63
  // units): bytes in pairs, high byte first, until a pair whose first byte
  // is CR, LF or the separator (that byte is consumed). Units beyond maxUnits
  // are read and dropped; a pair cut by the end of the file gives no unit.
  short MyReadUniStr(unsigned short* uni, int maxUnits = 63);

 private:
  short WriteOut();
  short ReadField(unsigned char* bytes, int keep, int* kept, bool restOfLine);
  short SkipLine();
  short ReadPascalField(unsigned char* P, short max, bool restOfLine);
  short ReadCField(char* C, short max, bool restOfLine);
  short ReadLongField(int* v, bool restOfLine);
  short ReadShortField(short* v, bool restOfLine);
  short ReadDecField(int* v, int scale, bool restOfLine);
  short FillAt(int offset);
  // 1 when the stream did not close cleanly.
  short Release();
  // MyFSOpenAW's opening; fresh: only a file this call creates.
  short OpenForWriting(char const* path, unsigned int fileType, unsigned int creator, unsigned char crlf, bool fresh);

  char* fBuffer = nullptr;
  char* fCursor = nullptr;
  int fLength = 0;
  int fBufferOffset = 0;
  int fCount = 0;
  bool fWriteMode = false;
  bool fWriteFailed = false;  // a write-out since the opening lost bytes
  bool fOpen = false;
  bool fCRLF = false;
  char fSeparator = '\t';
  std::FILE* fFile = nullptr;
};
