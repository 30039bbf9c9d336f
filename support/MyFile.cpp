/*
 * Moves bytes through one window of the file: fBuffer holds fCount bytes that start at file
 * position fBufferOffset, and fCursor marks the next one. Readers pull from it through MyReadChar,
 * which refills with FillAt; writers push through MyWriteChar, which empties it with WriteOut.
 * Field readers are layered: ReadField splits the bytes, ReadPascalField and ReadCField add the
 * length or the NUL, and the number readers convert the text. An opening comes first and fixes the
 * direction in fWriteMode; MyFSClose ends the use and reports lost bytes.
 */
#include "support/MyFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/Memory.h"
#include "platform/TextEncoding.h"
#include "support/CocoaServices.h"
#include "support/NumberTexts.h"
#include "support/PathUtils.h"
#include "support/StringForms.h"

namespace {

constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;
// Room of the path made from a file reference.
constexpr Uint32 kRefPathRoom = 300;
// Room of a C field read as a number: 255 bytes kept, then the NUL.
constexpr short kNumberFieldMax = 255;

// The range is tested before the cast because converting a NaN or an out-of-range double to int is
// undefined. 3e9 gives INT_MAX, and -2.7 gives -2.
int ClampToInt(double d) {
  if (std::isnan(d)) return 0;
  if (d >= double(INT_MAX)) return INT_MAX;
  if (d <= double(INT_MIN)) return INT_MIN;
  return int(d);
}

// fopen without the wait on a FIFO that has no one at its other end: the
// opening does not block, the stream then does.
std::FILE* OpenStream(const char* path, int flags, const char* mode) {
  // The mode 0666 matters when O_CREAT makes the file, and the process's umask narrows it.
  // O_CLOEXEC keeps the descriptor out of programs started by exec.
  const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  const int status = ::fcntl(fd, F_GETFL);
  // O_NONBLOCK is cleared before the stream exists, so later reads and writes wait for data
  // instead of failing with EAGAIN.
  std::FILE* f = status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1 ? nullptr : ::fdopen(fd, mode);
  // fdopen takes over the descriptor when it succeeds, and fclose then closes it; on failure it is
  // still ours to close.
  if (!f) ::close(fd);
  return f;
}

}  // namespace

MyFile::MyFile() = default;
MyFile::~MyFile() = default;

// ---- Opening and closing ---------------------------------------------------------

short MyFile::Release() {
  DisposePtr(fBuffer);
  // Bytes still pending in the buffer are dropped here, so a writer must call WriteOut first, as
  // MyFSClose does. With no stream there is nothing to fail and the result is 0.
  const bool closed = !fFile || std::fclose(fFile) == 0;
  fBuffer = fCursor = nullptr;
  fFile = nullptr;
  fLength = fCount = fBufferOffset = 0;
  fOpen = false;
  return closed ? 0 : 1;
}

short MyFile::MyFSOpenAW(char const* path, unsigned int fileType, unsigned int creator, unsigned char crlf) {
  return OpenForWriting(path, fileType, creator, crlf, false);
}

short MyFile::OpenForWriting(char const* path, unsigned int fileType, unsigned int creator, unsigned char crlf,
                             bool fresh) {
  // The opening overwrites fFile and fBuffer without releasing what they held, so the previous
  // file must be closed by then.
  assert(!fOpen && "close the file before opening another");
  if (!path) return -1;
  // O_EXCL covers the gap after MyFSOpenW's removal: if the name still exists, or has come back,
  // the opening fails instead of appending to that file.
  std::FILE* f = OpenStream(path, O_WRONLY | O_CREAT | O_APPEND | (fresh ? O_EXCL | O_NOFOLLOW : 0), "a");
  if (!f) return -1;
  // The object's own buffer is the only one: a write-out that fails is seen
  // at once.
  std::setvbuf(f, nullptr, _IONBF, 0);
  char* buffer = NewPtrClear(kMyFileBufferSize);
  if (!buffer) {
    std::fclose(f);
    return -1;
  }
  fFile = f;
  fBuffer = fCursor = buffer;
  // Positions count from this opening, not from the start of the file: after 10 bytes appended to
  // a 500-byte file, MyGetFPos gives 10.
  fCount = fLength = fBufferOffset = 0;
  fWriteMode = true;
  fWriteFailed = false;
  fOpen = true;
  fCRLF = crlf != 0;

  // A reference can be made only for a file that exists, so this step follows the opening that may
  // have created it.
  if (fileType != 0 || creator != 0) {
    FSRef ref;
    FSCatalogInfo info;
    if (FSPathMakeRef(path, &ref, nullptr) != noErr ||
        FSGetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr) != noErr) {
      Release();
      return -1;
    }
    // The catalog information was read first so that the other Finder fields go back unchanged
    // with the new type and creator.
    info.finderInfo.fileType = fileType;
    info.finderInfo.fileCreator = creator;
    FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
  }
  return 0;
}

short MyFile::MyFSOpenW(char const* path, unsigned int fileType, unsigned int creator, unsigned char crlf) {
  // The result can be ignored: a name that could not be removed makes the exclusive opening below
  // fail.
  if (path) std::remove(path);
  return OpenForWriting(path, fileType, creator, crlf, true);
}

short MyFile::MyFSOpenAW(FSRef* ref, unsigned int fileType, unsigned int creator, unsigned char crlf) {
  char path[kRefPathRoom];
  if (!ref || FSRefMakePath(ref, path, sizeof path) != noErr) return -1;
  return MyFSOpenAW(static_cast<char const*>(path), fileType, creator, crlf);
}

short MyFile::MyFSOpen(char* path) {
  assert(!fOpen && "close the file before opening another");
  fOpen = false;
  fCRLF = false;
  if (!path) return -1;
  std::FILE* f = OpenStream(path, O_RDONLY, "r");
  if (!f) return -1;
  long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  // A stream that cannot seek, such as a pipe, has size -1 and ends here. The INT_MAX limit exists
  // because lengths and positions are kept as int.
  if (size < 0 || size > INT_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return -2;
  }
  std::setvbuf(f, nullptr, _IONBF, 0);
  char* buffer = NewPtrClear(kMyFileBufferSize);
  if (!buffer) {
    std::fclose(f);
    return 1;
  }
  fFile = f;
  fBuffer = fCursor = buffer;
  fLength = int(size);
  fBufferOffset = 0;
  fCount = int(std::fread(fBuffer, 1, kMyFileBufferSize, fFile));
  fWriteMode = false;
  fOpen = true;
  // fOpen is already set, so a caller that gets 1 for an empty file must still close it; IsOpen
  // tells this case from the 1 for no memory.
  return fCount == 0 ? 1 : 0;
}

short MyFile::MyFSOpen(FSRef* ref) {
  char path[kRefPathRoom];
  if (!ref || FSRefMakePath(ref, path, sizeof path) != noErr) return -1;
  return MyFSOpen(path);
}

short MyFile::MyFSClose() {
  if (!fOpen) return 0;
  if (!fWriteMode) {
    Release();
    return 0;
  }
  // WriteOut stands first so that it runs even when an earlier write-out has failed.
  const bool lost = WriteOut() != 0 || fWriteFailed;
  // Release stands before lost for the same reason: short-circuiting on lost would leave the
  // stream open and the buffer allocated.
  return Release() != 0 || lost ? 1 : 0;
}

// ---- Choosing a file ---------------------------------------------------------------

short MyFile::MyPutFile(FSRef* ref, unsigned int, DVKStr name, char*) {
  char proposed[255];
  name.GetUTF8StringCopy(proposed, sizeof proposed - 1);
  char path[kChosenSavePathSize];
  short status = doChooseFileLocation(proposed, path);
  if (status != 0) return status;
  // Making a reference succeeds for an existing file, whose content is left alone. For a new name
  // it fails, and the file is then created through its folder's reference.
  if (FSPathMakeRef(path, ref, nullptr) == noErr) return 0;

  char folder[kChosenSavePathSize];
  char fileName[kChosenSavePathSize];
  GetFileNameAndPath(path, folder, fileName);
  FSRef folderRef;
  status = FSPathMakeRef(folder, &folderRef, nullptr);
  if (status != noErr) return status;
  // Names are Unicode: whatever the file system takes can be made.
  std::u16string units;
  if (!platform::DecodeText(kCFStringEncodingUTF8, fileName, std::strlen(fileName), units)) return bdNamErr;
  // char16_t and Uint16 are distinct types, so the units are copied rather than passed through a
  // cast pointer.
  std::vector<Uint16> uniName(units.begin(), units.end());
  return FSCreateFileUnicode(&folderRef, Uint32(uniName.size()), uniName.data(), kFSCatInfoNone, nullptr, ref,
                             nullptr);
}

short MyFile::MyPutFile(char const* name, char* path, char*) { return doChooseFileLocation(name, path); }

short MyFile::MyGetFile(FSRef* ref, char* fileType, wchar_t*, short) {
  char path[kChosenFilePathSize];
  short status = doChooseFile(fileType, path);
  if (status != 0) return status;
  return FSPathMakeRef(path, ref, nullptr);
}

short MyFile::MyGetFile(char* path, char* fileType, wchar_t*) { return doChooseFile(fileType, path); }

// ---- Position -----------------------------------------------------------------------

short MyFile::MyGetFPos(int* pos) const {
  *pos = fBufferOffset + int(fCursor - fBuffer);
  return 0;
}

short MyFile::MyGetEOF(int* len) {
  *len = fLength;
  return 0;
}

// Once CheckDOSEndOfLine has also taken an LF, the last byte is that LF and the answer is false.
// The test against fBuffer keeps fCursor[-1] inside the buffer.
bool MyFile::MyEOLN() { return fOpen && fCursor > fBuffer && static_cast<unsigned char>(fCursor[-1]) == kCR; }

// Replaces the whole window, so it is for reading: pending written bytes would be lost. A failed
// seek returns before the window changes; a seek past the end succeeds, reads nothing and gives 1.
short MyFile::FillAt(int offset) {
  if (std::fseek(fFile, offset, SEEK_SET) != 0) return -1;
  fBufferOffset = offset;
  fCount = int(std::fread(fBuffer, 1, kMyFileBufferSize, fFile));
  fCursor = fBuffer;
  return fCount == 0 ? 1 : 0;
}

short MyFile::MySetFPos(int pos) {
  if (!fOpen) return -1;
  // The position just after the last byte is outside the window. With fBufferOffset 44000 and
  // fCount 100, 44000 to 44099 move the cursor alone, while 44100 takes the slower path below.
  if (pos >= fBufferOffset && pos - fBufferOffset < fCount) {
    fCursor = fBuffer + (pos - fBufferOffset);
    return 0;
  }
  if (!fWriteMode) return FillAt(pos);
  short status = WriteOut();
  fBufferOffset = pos;
  if (status != 0) return 1;
  return std::fseek(fFile, pos, SEEK_SET) == 0 ? 0 : -1;
}

void MyFile::CheckDOSEndOfLine() {
  unsigned char c;
  // At the end of the file there is nothing to give back. The status is dropped on purpose, so a
  // final CR still ends its line with success.
  if (MyReadChar(&c) != 0) return;
  if (c != kLF) {
    int pos;
    MyGetFPos(&pos);
    // The byte just read lies in the current window, even when reading it caused a refill, so this
    // step back moves the cursor and does not touch the file.
    MySetFPos(pos - 1);
  }
}

// ---- Writing ----------------------------------------------------------------------

short MyFile::WriteOut() {
  int pending = fCount;
  size_t written = pending > 0 ? std::fwrite(fBuffer, 1, size_t(pending), fFile) : 0;
  // The offset advances by all pending bytes even after a short write, so positions count the
  // bytes handed in rather than those that reached the file.
  fBufferOffset += pending;
  fCount = 0;
  fCursor = fBuffer;
  // A write cut short leaves the file without the rest: as much a failure as
  // none written.
  if (pending > 0 && written < size_t(pending)) fWriteFailed = true;
  else return 0;
  // This status reaches the caller whose byte filled the buffer, and loops such as MyWriteStr's
  // overwrite it with the next byte's. fWriteFailed keeps the loss for MyFSClose.
  return 1;
}

short MyFile::MyWriteChar(unsigned char c) {
  if (!fOpen || !fWriteMode) return 1;
  // A full buffer is emptied before the new byte is stored, so 44,000 bytes can wait and the next
  // one triggers the write-out. The byte is stored even when that fails.
  short status = fCount >= kMyFileBufferSize ? WriteOut() : 0;
  *fCursor++ = char(c);
  // After MySetFPos has moved the cursor back, bytes replace pending ones and the counts stay.
  // With 10 pending and the cursor at 4, six bytes leave fCount at 10 and the seventh makes it 11.
  if (fCursor - fBuffer > fCount) {
    ++fCount;
    ++fLength;
  }
  return status;
}

short MyFile::MyWriteTab() { return MyWriteChar(static_cast<unsigned char>(fSeparator)); }

short MyFile::MyWriteRC() {
  short status = MyWriteChar(kCR);
  if (fCRLF) status = MyWriteChar(kLF);
  return status;
}

short MyFile::MyWriteCStr(char const* s) {
  short status = 0;
  for (; *s; ++s) status = MyWriteChar(static_cast<unsigned char>(*s));
  return status;
}

short MyFile::MyWriteStr(unsigned char const* P) {
  short status = 0;
  // The counter is an int because an unsigned char could never pass a length of 255 and the loop
  // would not end.
  for (int i = 1; i <= P[0]; ++i) status = MyWriteChar(P[i]);
  return status;
}

short MyFile::MyWritelnCStr(char const* s) {
  short status = MyWriteCStr(s);
  return status != 0 ? status : MyWriteRC();
}

short MyFile::MyWritelnStr(unsigned char const* P) {
  MyWriteStr(P);
  return MyWriteRC();
}

short MyFile::MyWriteLong(int v, short sep) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", v);
  short status = MyWriteCStr(text);
  // sep is a mere switch: the byte written is fSeparator, whatever non-zero value is passed.
  return sep != 0 ? MyWriteTab() : status;
}

short MyFile::MyWritelnLong(int v) {
  MyWriteLong(v, 0);
  return MyWriteRC();
}

short MyFile::MyWriteCoord(double v, int divisor, short sep) {
  unsigned char text[256];
  // The divisor sets both scale and decimals: 1234 with divisor 100 gives "12.34", 250 with 10
  // gives "25.0", and 12 with 1 gives "12.00".
  CoordToString(v, text, divisor);
  short status = MyWriteStr(text);
  return sep != 0 ? MyWriteTab() : status;
}

short MyFile::MyWritelnCoord(double v, int divisor) {
  MyWriteCoord(v, divisor, 0);
  return MyWriteRC();
}

short MyFile::MyWriteLong2Dec(int v, unsigned char sep) { return MyWriteCoord(v, 100, sep); }

short MyFile::MyWritelnLong2Dec(int v) { return MyWritelnCoord(v, 100); }

short MyFile::MyWriteCoordDec(double v, short decimals, short sep) {
  int digits = std::clamp<int>(decimals, 0, 9);
  char text[64];
  // snprintf returns the length the full text needs, which reveals a cut. 1e70 with two decimals
  // needs 74 characters, so it is written as "1.00e+70".
  if (std::snprintf(text, sizeof text, "%.*f", digits, v) >= int(sizeof text))
    std::snprintf(text, sizeof text, "%.*e", digits, v);
  short status = MyWriteCStr(text);
  return sep != 0 ? MyWriteTab() : status;
}

short MyFile::MyWriteCoordPt(WorldPt p, int divisor, short sep) {
  MyWriteCoord(p.x, divisor, 1);
  return MyWriteCoord(p.y, divisor, sep);
}

short MyFile::MyWritelnCoordPt(WorldPt p, int divisor) {
  MyWriteCoordPt(p, divisor, 0);
  return MyWriteRC();
}

short MyFile::MyWriteBool(short v, short sep) {
  short status = MyWriteChar(v != 0 ? '1' : '0');
  return sep != 0 ? MyWriteTab() : status;
}

short MyFile::MyWritelnBool(short v) {
  MyWriteBool(v, 0);
  return MyWriteRC();
}

short MyFile::MyWriteDateN(long time, bool withTime) {
  std::time_t t = std::time_t(time);
  // The result points to storage the C library shares between calls, so it must be used before
  // another time conversion.
  std::tm* local = std::localtime(&t);
  if (!local) return 0;
  char text[100];
  if (std::strftime(text, sizeof text, withTime ? "%d/%m/%Y, %H:%M:%S" : "%d/%m/%Y", local) == 0) return 0;
  return MyWriteCStr(text);
}

short MyFile::MyWriteBuffer(char const* data, int n) {
  short status = 0;
  for (int i = 0; i < n && status == 0; ++i) status = MyWriteChar(static_cast<unsigned char>(data[i]));
  return status;
}

short MyFile::MyWriteUniChar(unsigned short u) {
  // Splitting by shifts makes the file's byte order independent of the machine: 0x20AC goes out as
  // 20, then AC, and MyReadUniStr joins them the same way.
  MyWriteChar(static_cast<unsigned char>(u >> 8));
  return MyWriteChar(static_cast<unsigned char>(u & 0xFF));
}

short MyFile::MyWriteUniStr(unsigned short const* uni) {
  short status = 0;
  for (int i = 1; i <= uni[0]; ++i) status = MyWriteUniChar(uni[i]);
  return status;
}

short MyFile::MyWritelnUniStr(unsigned short const* uni) {
  MyWriteUniStr(uni);
  return MyWriteRC();
}

// ---- Reading -----------------------------------------------------------------------

short MyFile::MyReadChar(unsigned char* c) {
  if (!fOpen || fWriteMode) return kMyFileEOF;
  if (fCursor - fBuffer < fCount) {
    *c = static_cast<unsigned char>(*fCursor++);
    return 0;
  }
  // Position of the first byte after the window. A 100,000-byte file is read in windows at 0,
  // 44000 and 88000; the last holds 12,000 bytes, so next reaches fLength and reading ends.
  int next = fBufferOffset + fCount;
  if (next >= fLength) return kMyFileEOF;
  short status = FillAt(next);
  // FillAt's 1 for an empty read is not negative, so it passes on to the fCount test and becomes
  // kMyFileEOF.
  if (status < 0) return status;
  // The file may have shrunk since it was opened.
  if (fCount == 0) return kMyFileEOF;
  *c = static_cast<unsigned char>(*fCursor++);
  return 0;
}

// Reads up to a CR, an LF or the separator, keeping the first `keep` bytes;
// with restOfLine, a field ended by the separator also skips its line.
short MyFile::ReadField(unsigned char* bytes, int keep, int* kept, bool restOfLine) {
  *kept = 0;
  for (;;) {
    unsigned char c;
    short status = MyReadChar(&c);
    if (status != 0) return status;
    if (c == kCR) {
      CheckDOSEndOfLine();
      return 0;
    }
    if (c == kLF) return 0;
    // For "12", a tab, "abc" and a line end, both forms keep "12"; with restOfLine the next read
    // starts on the following line, without it at "abc".
    if (c == static_cast<unsigned char>(fSeparator)) return restOfLine ? SkipLine() : 0;
    // Bytes beyond keep are still consumed, so the next field starts in the right place however
    // long this one was.
    if (*kept < keep) bytes[(*kept)++] = c;
  }
}

short MyFile::SkipLine() {
  for (;;) {
    unsigned char c;
    short status = MyReadChar(&c);
    // This becomes the field's status: a complete field on a last line without a line end is
    // delivered together with kMyFileEOF.
    if (status != 0) return status;
    if (c == kLF) return 0;
    if (c == kCR) {
      CheckDOSEndOfLine();
      return 0;
    }
  }
}

short MyFile::ReadPascalField(unsigned char* P, short max, bool restOfLine) {
  int kept;
  // The length must fit the single byte P[0], hence the cap at 255. A negative max keeps nothing
  // and gives an empty string.
  short status = ReadField(P + 1, std::clamp<int>(max, 0, 255), &kept, restOfLine);
  P[0] = static_cast<unsigned char>(kept);
  return status;
}

short MyFile::ReadCField(char* C, short max, bool restOfLine) {
  int kept;
  // With max 10, up to 11 bytes go to C[0] to C[10] and the NUL to C[11] at most. Even a negative
  // max needs one byte for the NUL.
  short status = ReadField(reinterpret_cast<unsigned char*>(C), std::max(max + 1, 0), &kept, restOfLine);
  C[kept] = 0;
  return status;
}

short MyFile::ReadLongField(int* v, bool restOfLine) {
  char field[kNumberFieldMax + 2];
  short status = ReadCField(field, kNumberFieldMax, restOfLine);
  // strtol stops at the first byte that is no digit, so "12abc" gives 12 and a field without a
  // number gives 0. A double holds each int exactly, so the detour loses nothing in range. After a
  // failed seek v keeps its old value.
  if (status == 0 || status == kMyFileEOF) *v = ClampToInt(double(std::strtol(field, nullptr, 10)));
  return status;
}

short MyFile::ReadShortField(short* v, bool restOfLine) {
  int value = 0;
  short status = ReadLongField(&value, restOfLine);
  // The int is clamped before narrowing, so 70000 becomes 32767 instead of wrapping round.
  if (status == 0 || status == kMyFileEOF) *v = short(std::clamp(value, int(SHRT_MIN), int(SHRT_MAX)));
  return status;
}

short MyFile::ReadDecField(int* v, int scale, bool restOfLine) {
  unsigned char field[256];
  short status = ReadPascalField(field, 254, restOfLine);
  // StrToCoord turns the last comma into a point inside field, then multiplies: "12,5" with scale
  // 100 gives 1250.
  if (status == 0 || status == kMyFileEOF) *v = ClampToInt(StrToCoord(field, scale));
  return status;
}

short MyFile::MyReadStrMax(unsigned char* P, short max) { return ReadPascalField(P, max, false); }
short MyFile::MyReadStr(unsigned char* P) { return ReadPascalField(P, 254, false); }
short MyFile::MyReadlnStrMax(unsigned char* P, short max) { return ReadPascalField(P, max, true); }
short MyFile::MyReadlnStr(unsigned char* P) { return ReadPascalField(P, 254, true); }
short MyFile::MyReadCStrMax(char* C, short max) { return ReadCField(C, max, false); }
short MyFile::MyReadlnCStrMax(char* C, short max) { return ReadCField(C, max, true); }
short MyFile::MyReadLong(int* v) { return ReadLongField(v, false); }
short MyFile::MyReadlnLong(int* v) { return ReadLongField(v, true); }
short MyFile::MyReadShort(short* v) { return ReadShortField(v, false); }
short MyFile::MyReadlnShort(short* v) { return ReadShortField(v, true); }
short MyFile::MyReadDecLong(int* v, int scale) { return ReadDecField(v, scale, false); }
short MyFile::MyReadlnDecLong(int* v, int scale) { return ReadDecField(v, scale, true); }

short MyFile::MyReadlnLine(unsigned char* P) {
  int kept = 0;
  short status;
  for (;;) {
    unsigned char c;
    status = MyReadChar(&c);
    if (status != 0 || c == kLF) break;
    if (c == kCR) {
      CheckDOSEndOfLine();
      break;
    }
    if (kept < 253) P[1 + kept++] = c;
  }
  // Every way out of the loop comes here, so P is a valid string even when a read failed.
  P[0] = static_cast<unsigned char>(kept);
  return status;
}

short MyFile::MyPassNLines(short n) {
  for (short line = 0; line < n; ++line) {
    unsigned char c = 0;
    do {
      short status = MyReadChar(&c);
      // Without a lookahead for LF, passing 3 lines of a CR LF file takes n = 6.
      if (status != 0) return status;
    } while (c != kCR && c != kLF);
  }
  return 0;
}

short MyFile::MyReadBool(short* v) {
  unsigned char c;
  short status = MyReadChar(&c);
  if (status != 0) return status;
  *v = c == '0' ? 0 : 1;
  unsigned char dropped;
  // A value that is the file's last byte is stored in v and still returns kMyFileEOF.
  return MyReadChar(&dropped);
}

short MyFile::MyReadBuf(char* data, int n) {
  short status = 0;
  for (int i = 0; i < n && status == 0; ++i) status = MyReadChar(reinterpret_cast<unsigned char*>(data + i));
  return status;
}

short MyFile::MyReadUniStr(unsigned short* uni, int maxUnits) {
  int count = 0;
  int room = std::max(maxUnits, 0);
  short status;
  for (;;) {
    unsigned char high, low;
    status = MyReadChar(&high);
    if (status != 0) break;
    if (high == kCR || high == kLF || high == static_cast<unsigned char>(fSeparator)) break;
    // The low byte is not tested for a terminator because it can equal one: U+010D has 13 here and
    // is data.
    status = MyReadChar(&low);
    if (status != 0) break;
    // Units start at uni[1], since uni[0] takes the count. With room for 63, a name of 70 units
    // loses its last 7 but is read to its end.
    if (count < room) uni[++count] = static_cast<unsigned short>(high << 8 | low);
  }
  uni[0] = static_cast<unsigned short>(count);
  return status;
}
