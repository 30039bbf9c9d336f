#include "materials/ExchangeFile.h"

#include <algorithm>
#include <cstring>

#include "materials/ExportSettings.h"
#include "materials/TSColor.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/DVKStr.h"
#include "support/HostUtils.h"
#include "support/MyFile.h"
#include "support/ResourceStrings.h"
#include "support/StringForms.h"

namespace {

constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;
constexpr unsigned char kTab = 9;
constexpr int kProposedNameCharacters = 25;
constexpr short kReplaceQuestion = 19;  // table 11001
constexpr Sint16 kYes = 1;

TSColor* ColourTable() { return Global ? dynamic_cast<TSColor*>(Global->table) : nullptr; }

// tabShader keeps its store for the tables derived from it; the exchange file
// reads the colour table's store in place.
struct StoreOf : TSColor {
  static const BDDRam* Main(const TSColor& table) { return table.*(&StoreOf::fStore); }
};

// Keeps the first n characters of a Pascal string of UTF-8.
void CutToCharacters(unsigned char* utf8, int n) {
  int characters = 0;
  unsigned char kept = 0;
  for (; kept < utf8[0]; ++kept) {
    const bool starts = (utf8[1 + kept] & 0xC0) != 0x80;
    if (starts && characters == n) break;
    if (starts) ++characters;
  }
  utf8[0] = kept;
}

// The byte that ended the field just read.
unsigned char LastByteRead(MyFile& file) {
  int pos = 0;
  file.MyGetFPos(&pos);
  unsigned char c = 0;
  if (pos > 0 && file.MySetFPos(pos - 1) == 0) file.MyReadChar(&c);
  return c;
}

// The name field and the end of its line; 0 when the record is whole.
short ReadNameAndLineEnd(MyFile& file, Uint16* name) {
  short status = file.MyReadUniStr(name, kMaterialNameUnits);
  if (status != 0) return status;
  unsigned char end = LastByteRead(file);
  if (end == kCR) {
    file.CheckDOSEndOfLine();
    return 0;
  }
  if (end == kLF) return 0;
  unsigned char rest[256];
  return file.MyReadlnStr(rest);
}

// Merges the file's records into the table; the question is asked at most
// once per file.
class Merge {
 public:
  explicit Merge(TSColor& table) : fTable(table) {}

  void Record(int colour, const Uint16* name) {
    if (fTable.GetMIndex2(colour) < 0) {
      // A name that another colour has is not taken; nothing to tell.
      fTable.AddMaterial(colour, name);
      return;
    }
    if (!fAsked) {
      TXString question;
      GetSdkRString(question, kMiscStrings, kReplaceQuestion);
      fReplace = gSDK && gSDK->AskYesNo(question, 1) == kYes;
      fAsked = true;
    }
    // As for a new colour: two materials of one name would stop the export.
    if (fReplace && !fTable.FindNameInData(name, nullptr)) fTable.ReplaceMaterial(colour, colour, name);
  }

 private:
  TSColor& fTable;
  bool fAsked = false;
  bool fReplace = false;
};

// MyFSOpen leaves an empty file open while calling it not opened.
bool OpenForReading(MyFile& file, FSRef* ref) {
  if (file.MyFSOpen(ref) == 0) return true;
  file.MyFSClose();
  return false;
}

void ReadCurrentLayout(MyFile& file, TSColor& table) {
  Merge merge(table);
  for (;;) {
    // Read as 32-bit: a channel above 32767 does not fit a short.
    int red = 0, green = 0, blue = 0;
    if (file.MyReadLong(&red) != 0) break;
    file.MyReadLong(&green);
    file.MyReadLong(&blue);
    Uint16 name[kMaterialNameUnits + 1];
    short line = ReadNameAndLineEnd(file, name);
    RGBColor rgb;
    rgb.red = Uint16(red);
    rgb.green = Uint16(green);
    rgb.blue = Uint16(blue);
    int colour = GS_RGBToColorIndex(gCBP, rgb);
    if (line != 0) break;
    if (name[0] == 0) continue;
    merge.Record(colour, name);
  }
}

}  // namespace

short ExportShader() {
  TSColor* table = ColourTable();
  const BDDRam* store = table ? StoreOf::Main(*table) : nullptr;
  if (!store) return 0;

  // The document's name is UTF-8 from here to the panel, so that it is
  // proposed as the user wrote it.
  unsigned char proposed[256] = {0};
  GetActiveDocumentName(proposed, true);
  CutToCharacters(proposed, kProposedNameCharacters);
  const unsigned char extension[] = {4, '.', 'm', 'a', 't'};
  PPcat(proposed, extension);
  char proposedC[256];
  P2CStrCopy(proposed, proposedC);
  DVKStr name(0, kCFStringEncodingUTF8, nullptr);
  name << proposedC;

  MyFile file;
  FSRef ref;
  short status = file.MyPutFile(&ref, 0, name, nullptr);
  if (status == -1) return 0;
  // A chosen file that cannot be made is not a cancel.
  if (status != 0) return kExchangeCannotOpen;
  if (file.MyFSOpenAW(&ref, 0, 0, 0) != 0) return kExchangeCannotOpen;

  // Any failed write-out loses up to a buffer of lines, not only the last.
  bool failed = false;
  for (int pos = 0; pos < store->GetNbEleBdd(); ++pos) {
    ColorRecordBDD r{};
    store->ReadFromPos(reinterpret_cast<char*>(&r), unsigned(pos));
    r.name[0] = std::min<Uint16>(r.name[0], kMaterialNameUnits);
    failed |= file.MyWriteLong(r.red, 1) != 0;
    failed |= file.MyWriteLong(r.green, 1) != 0;
    failed |= file.MyWriteLong(r.blue, 1) != 0;
    failed |= file.MyWriteUniStr(r.name) != 0;
    failed |= file.MyWriteRC() != 0;
  }
  // The close writes out what is pending, which for most files is all of it.
  failed |= file.MyFSClose() != 0;
  return failed ? kExchangeWriteFailed : 0;
}

short ImportShader() {
  TSColor* table = ColourTable();
  if (!table) return -1;

  MyFile file;
  FSRef ref;
  char type[] = "mat";
  if (file.MyGetFile(&ref, type, nullptr, 0) != 0) return -1;
  if (!OpenForReading(file, &ref)) return kExchangeCannotOpen;
  unsigned char first[256];
  file.MyReadlnLine(first);
  file.MyFSClose();
  int tabs = int(std::count(first + 1, first + 1 + first[0], kTab));
  if (tabs <= 2) return ImportShadersOldFormat(&ref);

  if (!OpenForReading(file, &ref)) return 0;
  ReadCurrentLayout(file, *table);
  file.MyFSClose();
  return 0;
}

short ImportShadersOldFormat(FSRef* ref) {
  MyFile file;
  if (!ref || !OpenForReading(file, ref)) return kExchangeCannotOpen;
  TSColor* table = ColourTable();
  if (table) {
    Merge merge(*table);
    for (;;) {
      int colour = 0;
      if (file.MyReadLong(&colour) != 0) break;
      Uint16 name[kMaterialNameUnits + 1];
      if (ReadNameAndLineEnd(file, name) != 0) break;
      // Colour indexes are 16-bit; a larger one would alias another colour.
      if (colour < 0 || colour > 0xFFFF || name[0] == 0) continue;
      merge.Record(colour, name);
    }
  }
  file.MyFSClose();
  return 0;
}
