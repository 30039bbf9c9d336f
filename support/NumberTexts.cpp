#include "support/NumberTexts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "support/StringForms.h"

namespace {

// Changes the last `from` of P's text into `to`.
void ReplaceLast(unsigned char* P, unsigned char from, unsigned char to) {
  for (int i = P[0]; i >= 1; --i)
    if (P[i] == from) {
      P[i] = to;
      return;
    }
}

// A reference whose catalog information cannot be read is not known to be
// one, so the deletion or the move is still tried.
bool KnownToBeFolder(FSRef* ref) {
  FSCatalogInfo info{};
  if (FSGetCatalogInfo(ref, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr) != noErr) return false;
  return (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
}

}  // namespace

unsigned char* CoordToString(double v, unsigned char* P, int divisor) {
  int decimals = 1;
  double value = v;
  if (divisor == 1) {
    decimals = 2;
  } else {
    value = v / double(divisor);
    if (divisor >= 10000) decimals = 4;
    else if (divisor >= 1000) decimals = 3;
    else if (divisor >= 100) decimals = 2;
  }
  char text[64];
  // A fixed text cut to the buffer would read as another number.
  if (std::snprintf(text, sizeof text, "%.*f", decimals, value) >= int(sizeof text))
    std::snprintf(text, sizeof text, "%.*e", decimals, value);
  C2PStrCopy(text, P);
  return P;
}

double StrToCoord(unsigned char* P, double scale) {
  ReplaceComma(P);
  return MyStr2Num(P) * scale;
}

double MyStr2Num(const unsigned char* P) {
  char text[256];
  P2CStrCopy(P, text);
  short ix = 0, validPrefix = 0;
  decimal number;
  str2dec(text, &ix, &number, &validPrefix);
  // ix stops short of the length at a NUL inside the text.
  if (!validPrefix || ix != P[0]) return 0;
  const double v = dec2num(&number);
  return std::isnan(v) ? 0 : v;  // the empty text scans as no number
}

void MyNum2Str(const decform* format, double v, unsigned char* P) {
  decimal number;
  num2dec(format, v, &number);
  // dec2str writes at most DECSTROUTLEN bytes, well inside a Pascal buffer.
  dec2str(format, &number, reinterpret_cast<char*>(P));
  C2pstr(reinterpret_cast<char*>(P));
}

void ReplaceComma(unsigned char* P) { ReplaceLast(P, ',', '.'); }

void ReplacePoint(unsigned char* P) { ReplaceLast(P, '.', ','); }

void AppendChar(unsigned char* P, unsigned char c) {
  if (P[0] == 255) return;
  P[++P[0]] = c;
}

void IO_PPcat(unsigned char* p, unsigned char* q) { PPcat(p, q); }

char* Myc2pstr(char* s) { return C2pstr(s); }

bool IsFolder(FSRef* ref) { return KnownToBeFolder(ref); }

short MyDeleteFile(FSRef* ref) {
  if (KnownToBeFolder(ref)) return -1;
  return FSDeleteObject(ref);
}

void MoveToTrash(FSRef* ref, bool moveFolder) {
  if (!moveFolder && KnownToBeFolder(ref)) return;
  FSRef trash;
  if (FSFindFolder(kOnSystemDisk, kTrashFolderType, kDontCreateFolder, &trash) != noErr) return;
  FSMoveObject(ref, &trash, nullptr);
}

short DeleteFileOrMoveToTrash(FSRef* ref) {
  if (MyDeleteFile(ref) != 0) MoveToTrash(ref, false);
  return 0;
}
