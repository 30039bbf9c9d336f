// The material table's document blocks 'SO4D', 'SHAC' and 'SHAD'.
#include "materials/DocumentBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sdk_plugin/PluginGlobals.h"
#include "support/ByteOrder.h"
#include "support/StringForms.h"
#include "support/Trace.h"

namespace {

// The structs are read and written as raw bytes, so their sizes and member offsets are the stored
// format. Changing one changes which documents can be read.
constexpr int kTSPrefsSize = int(sizeof(DataTabShader));
constexpr int kTSPrefsBisSize = int(sizeof(DataTabShader_old));

// Unaligned access to the fields of a record still in its stored order.
template <class T>
T Load(const char* record, size_t offset) {
  T v;
  std::memcpy(&v, record + offset, sizeof v);
  return v;
}
template <class T>
void Store(char* record, size_t offset, T v) {
  std::memcpy(record + offset, &v, sizeof v);
}
template <class T>
void Reverse(char* record, size_t offset) {
  // Swaps whatever the machine's order is, so a second pass restores the bytes. UpdateData relies
  // on this to turn a record over and back.
  Store<T>(record, offset, AlwaysSwapByte(Load<T>(record, offset)));
}
// Big-endian stored values (the 1050 form).
short LoadBE16(const char* record, size_t offset) { return IntelSwapByte(Load<short>(record, offset)); }
int LoadBE32(const char* record, size_t offset) { return IntelSwapByte(Load<int>(record, offset)); }
// The value is turned to big-endian before it is stored, so a record can be changed while it is
// still in its stored order.
void StoreBE16(char* record, size_t offset, short v) { Store<short>(record, offset, IntelSwapByte(v)); }
void StoreBE32(char* record, size_t offset, int v) { Store<int>(record, offset, IntelSwapByte(v)); }
void StoreBE32(char* record, size_t offset, unsigned int v) {
  Store<unsigned int>(record, offset, IntelSwapByte(v));
}

constexpr size_t kEntryOffset(int j) {
  return offsetof(DataTabShader, LegacyTable) + size_t(j) * sizeof(LegacyShaderEntry);
}

}  // namespace

RGBColor ColorKey(int colour) {
  RGBColor rgb;
  GS_ColorIndexToRGB(gCBP, ColorRef(colour), rgb);
  return rgb;
}

// ---- TSPrefs ----------------------------------------------------------------------

TSPrefs::TSPrefs(int size, unsigned int tag) : DVKLocalPref(size, tag) {}

TSPrefs::~TSPrefs() {}

// The same call converts in both directions. A new field of more than one byte must be added here,
// or it stays in the wrong order on a machine unlike the one that wrote it; the single-byte fields
// need nothing.
void TSPrefs::SwapData(char* record) {
  Reverse<int>(record, offsetof(DataTabShader, Version));
  Reverse<unsigned short>(record, offsetof(DataTabShader, ShaderInfo));
  Reverse<short>(record, offsetof(DataTabShader, NumMatiere));
  Reverse<short>(record, offsetof(DataTabShader, IgnoredKey));
  Reverse<unsigned int>(record, offsetof(DataTabShader, TabColorSize));
  for (int j = 0; j < kLegacyEntryCount; ++j) {
    size_t e = kEntryOffset(j);
    Reverse<short>(record, e + offsetof(LegacyShaderEntry, mIndex));
    // The entry is 2-aligned inside the record; a caller's record may not
    // be, so the name is swapped in a copy.
    Uint16 name[kLegacyNameUnits + 1];
    std::memcpy(name, record + e + offsetof(LegacyShaderEntry, name), sizeof name);
    AlwaysSwapUniString(name, kLegacyNameUnits);
    std::memcpy(record + e + offsetof(LegacyShaderEntry, name), name, sizeof name);
  }
}

// No colours, mode 5, and entries without a material (mIndex -1). TabColorSize, Written and
// Reserved1 are not set, so a caller that needs a whole block clears it first, as UpdateData does.
void TSPrefs::DefaultValues(char* record) {
  auto* block = reinterpret_cast<DataTabShader*>(record);
  block->NumMatiere = 0;
  for (LegacyShaderEntry& entry : block->LegacyTable) {
    std::memset(entry.name, 0, sizeof entry.name);
    entry.visible = 1;
    entry.reserved = 0;
    entry.mIndex = -1;
  }
  block->Version = kDataTabShaderVersion;
  block->ShaderInfo = 5;
  block->SkipNoneClass = 0;
  block->PIOAsWhole = 0;
  std::memset(block->Reserved2, 0, sizeof block->Reserved2);
  block->IgnoredKey = -1;
}

void TSPrefs::UpdateData(char* record, int storedSize, int version, short byteOrder) {
  // A stored record shorter than the block: the caller's bytes beyond it are
  // not the document's. They get the defaults, in the stored order, so that
  // the upgrade below and the reader's swap see a whole block.
  if (storedSize < kTSPrefsSize) {
    // A negative size counts as 0, so the whole block is filled with defaults. If 10 bytes are
    // missing, just the last 10 come from the defaults.
    int from = std::max(storedSize, 0);
    DataTabShader defaults;
    std::memset(&defaults, 0, sizeof defaults);
    DefaultValues(reinterpret_cast<char*>(&defaults));
    if (byteOrder != GetHostByteOrder()) SwapData(reinterpret_cast<char*>(&defaults));
    std::memcpy(record + from, reinterpret_cast<char*>(&defaults) + from, size_t(kTSPrefsSize - from));
  }

  // The 1050 upgrade. The record is in its stored order, big-endian for the
  // form concerned.
  if (version == kDataTabShaderVersion) return;
  // The version is read as big-endian because the record has not been swapped yet. A block of
  // another form is left to the reader.
  if (LoadBE32(record, offsetof(DataTabShader, Version)) != kDataTabShader1050) return;

  StoreBE32(record, offsetof(DataTabShader, TabColorSize), 0u);
  record[offsetof(DataTabShader, Written)] = 1;
  StoreBE32(record, offsetof(DataTabShader, Version), kDataTabShaderVersion);
  short c = LoadBE16(record, offsetof(DataTabShader, NumMatiere));
  DvkNoDebug("TS update 1050 %d", c);

  // A negative count is taken by its size, so -12 gives 12, and the table's length is the upper
  // limit. Widening to int first keeps abs defined for -32768.
  int n = std::min(std::abs(int(c)), kLegacyEntryCount);
  if (n > 0) {
    short made = 0;
    auto* records = reinterpret_cast<ColorRecordDO*>(GS_NewPtr(gCBP, n * kColorRecordDOSize));
    if (records) {
      // The slot number j is the colour that the entry stands for, so the used slots lie scattered
      // and the whole table is searched until n are found. With n = 2 and used slots 3, 7 and 9,
      // the records are made from 3 and 7.
      for (int j = 0; j < kLegacyEntryCount && made < n; ++j) {
        size_t e = kEntryOffset(j);
        short index = LoadBE16(record, e + offsetof(LegacyShaderEntry, mIndex));
        if (index == -1) continue;
        ColorRecordDO& r = records[made++];
        std::memset(&r, 0, sizeof r);
        PutColorKey(j, r);
        r.visible = Uint8(record[e + offsetof(LegacyShaderEntry, visible)]);
        r.mIndex = index;
        r.zero = 0;
        // The name in the machine's order; the entry keeps its stored order.
        Uint16 name[kLegacyNameUnits + 1];
        std::memcpy(name, record + e + offsetof(LegacyShaderEntry, name), sizeof name);
        SwapUniString(name, kLegacyNameUnits);
        PPUcopy(name, r.name, kLegacyNameUnits);
      }
      // A block announces only records that are in the document.
      if (WriteDataTabColors(records, made) != 0) made = 0;
      GS_DisposePtr(gCBP, reinterpret_cast<char*>(records));
    }
    // `made` may be below the stored count, and is 0 if memory ran out or the records could not be
    // written.
    StoreBE16(record, offsetof(DataTabShader, NumMatiere), made);
  }

  // Write the upgraded block in the machine's order, then give the caller's
  // buffer back its stored order, which the reader converts after this hook.
  SwapData(record);
  // WriteDataTS calculates with NumMatiere and so needs the machine's order. It also sets
  // TabColorSize in this buffer, which the swap back then carries over to the caller.
  WriteDataTS(reinterpret_cast<DataTabShader*>(record));
  if (byteOrder != GetHostByteOrder()) SwapData(record);
}

// ---- TSPrefsBis -------------------------------------------------------------------

TSPrefsBis::TSPrefsBis(int size, unsigned int tag) : DVKLocalPref(size, tag) {}

TSPrefsBis::~TSPrefsBis() {}

void TSPrefsBis::SwapData(char* record) {
  Reverse<short>(record, offsetof(DataTabShader_old, count));
  Reverse<short>(record, offsetof(DataTabShader_old, mode));
  Reverse<int>(record, offsetof(DataTabShader_old, version));
  for (int j = 0; j < kLegacyEntryCount; ++j) {
    // Entries are addressed from the start of the record, so `table` must remain the first member
    // of DataTabShader_old.
    size_t e = size_t(j) * sizeof(OldShaderEntry);
    Reverse<short>(record, e + offsetof(OldShaderEntry, mIndex));
    Uint8& length = reinterpret_cast<Uint8&>(record[e + offsetof(OldShaderEntry, name)]);
    // The name is a length byte followed by single bytes: its text has no byte order, but a length
    // beyond the field would make later readers run past it.
    if (length > kOldNameBytes) length = kOldNameBytes;
  }
}

// ---- Readers and writers -------------------------------------------------------------

void DataTabShaderUpdate(DataTabShader_old* old, DataTabShader* block) {
  DvkNoDebug("DataTabShaderUpdate() %ld nb = %ld", long(old->version), long(old->count));
  if (old->version != kDataTabShaderOld953 && old->version != kDataTabShaderOld806) return;

  block->TabColorSize = 0;
  block->Written = 1;
  block->Version = kDataTabShaderVersion;
  block->ShaderInfo = Uint16(old->mode);
  block->SkipNoneClass = old->SkipNoneClass;
  block->PIOAsWhole = old->PIOAsWhole;
  block->IgnoredKey = -1;

  short made = 0;
  // Unlike in the 1050 upgrade, a negative count here means no records.
  int n = std::min(int(old->count), kLegacyEntryCount);
  if (n > 0) {
    auto* records = reinterpret_cast<ColorRecordDO*>(GS_NewPtr(gCBP, n * kColorRecordDOSize));
    if (records) {
      for (int j = 0; j < kLegacyEntryCount && made < n; ++j) {
        const OldShaderEntry& entry = old->table[j];
        // Any negative index marks an unused slot in this form, not just -1.
        if (entry.mIndex < 0) continue;
        ColorRecordDO& r = records[made++];
        std::memset(&r, 0, sizeof r);
        r.mIndex = entry.mIndex;
        PutColorKey(j, r);
        r.visible = entry.visible;
        // At most 32 bytes, whatever the length byte says (a block read in
        // the machine's order was not clamped by the swap).
        Uint8 pstr[kOldNameBytes + 1];
        std::memcpy(pstr, entry.name, sizeof pstr);
        if (pstr[0] > kOldNameBytes) pstr[0] = kOldNameBytes;
        PStringToUniString(pstr, r.name, 0, kColorRecordNameUnits);
        r.zero = 0;
      }
      // If the records cannot be stored the block announces none, because ReadDataTabColors
      // refuses a block whose records are not there.
      if (made > 0 && WriteDataTabColors(records, made) != 0) made = 0;
      GS_DisposePtr(gCBP, reinterpret_cast<char*>(records));
    }
  }
  block->NumMatiere = made;
  // Written even without records, so that the next read finds a block in the current form and need
  // not convert again.
  WriteDataTS(block);
}

// Tries the current block first, then converts the old one, and last repairs mode, version and
// ignored key on whichever was obtained. It returns 0 on every path: an unusable mode is replaced,
// not reported.
short ReadDataTabShader(DataTabShader* block) {
  {
    TSPrefs prefs(kTSPrefsSize, kTSPrefsTag);
    if (prefs.Read(reinterpret_cast<char*>(block)) != 0) {
      // The old block, in a buffer of its own: a short or missing 'SHAD'
      // leaves zeros, which convert to nothing.
      auto* old = static_cast<DataTabShader_old*>(std::calloc(1, sizeof(DataTabShader_old)));
      if (old) {
        TSPrefsBis bis(kTSPrefsBisSize, kTSPrefsBisTag);
        if (bis.Read(reinterpret_cast<char*>(old)) == 0) DataTabShaderUpdate(old, block);
        std::free(old);
      }
    }
  }

  // Repairs, on the block in the machine's order.
  Uint16 mode = block->ShaderInfo;
  bool reset = false;
  // A mode this high may be in the other byte order: a 3 read as 768 becomes 3 again. If it is
  // still above 6 after the swap, the defaults at the end apply.
  if (mode >= 7) {
    mode = AlwaysSwapByte(mode);
    block->ShaderInfo = mode;
    if (mode > 6) reset = true;
  }
  if (!reset) {
    if (mode <= 3) {
      // Blocks older than kDataTabShaderOldModes number these modes one lower, so 0 becomes 1 and
      // 3 becomes 4. Raising the version along with the mode keeps the shift from being applied
      // twice.
      if (block->Version < kDataTabShaderOldModes) {
        block->Version = kDataTabShaderVersion;
        block->ShaderInfo = Uint16(mode + 1);
      }
      block->IgnoredKey = -1;
      return 0;
    }
    // Modes 4 to 6 are accepted from the newer numbering alone; an older block that holds one
    // falls through to the reset.
    if (block->Version >= kDataTabShaderOldModes) {
      // The stored key is not used: it is worked out on each read, and is the none class if mode 5
      // is to skip that class.
      block->IgnoredKey = (mode == 5 && block->SkipNoneClass) ? Sint16(GS_GetNoneClassID(gCBP)) : Sint16(-1);
      return 0;
    }
  }
  // The reset covers mode, version and ignored key; the count and the entries stay.
  block->ShaderInfo = 2;
  block->Version = kDataTabShaderVersion;
  block->IgnoredKey = -1;
  return 0;
}

// Expects the block in the machine's order and changes the caller's copy: a negative count becomes
// 0, and TabColorSize is derived from the count. ReadDataTabColors demands that the two agree, so
// the records should be stored first and NumMatiere set to what was really written, as both
// upgrades do.
short WriteDataTS(DataTabShader* block) {
  if (block->NumMatiere < 0) block->NumMatiere = 0;
  block->TabColorSize = Uint32(block->NumMatiere) * Uint32(kColorRecordDOSize);
  block->Written = 1;
  std::memset(block->Reserved1, 0, sizeof block->Reserved1);
  TSPrefs prefs(kTSPrefsSize, kTSPrefsTag);
  return prefs.Write(reinterpret_cast<char*>(block), kDataTabShaderVersion);
}

// `records` must have room for NumMatiere entries. On -1 nothing has been copied into it.
short ReadDataTabColors(DataTabShader* block, ColorRecordDO* records) {
  if (block->NumMatiere < 0) {
    DvkNoDebug("ReadDataTabColors() : taille invalide.");
    return -1;
  }
  Uint32 expected = Uint32(block->NumMatiere) * Uint32(kColorRecordDOSize);
  if (block->TabColorSize != expected) {
    // The size may have been left in the other byte order: where 256 is expected, 65536 swaps back
    // to 256. The caller's block is then corrected as well.
    if (AlwaysSwapByte(block->TabColorSize) == expected) {
      block->TabColorSize = expected;
      DvkNoDebug("fixed TS TabColorSize not swapped");
    } else {
      DvkNoDebug("ReadDataTabColors() : taille invalide.");
      return -1;
    }
  }
  MCObjectHandle header = GS_GetDrawingHeader(gCBP);
  if (!header) return -1;
  MCObjectHandle object = GS_FindDataObject(gCBP, header, kTabColorsTag);
  if (!object || !*object) return -1;
  Sint32 size = GS_GetHandleSize(gCBP, object);
  // The handle's size includes the host's own part in front of the records. The first test keeps
  // the difference from going negative, which as a Uint32 would pass for a huge size.
  if (size < kDataObjHostPart || Uint32(size - kDataObjHostPart) < expected) {
    DvkNoDebug("ReadDataTabColors() : SHAC trop court.");
    return -1;
  }
  // Reached only when a 'SHAC' object exists; with a count of 0 and no such object the result is
  // -1.
  if (expected == 0) return 0;
  std::memcpy(records, *object + kDataObjHostPart, expected);
  for (int i = 0; i < block->NumMatiere; ++i)
    if (records[i].name[0] > kColorRecordNameUnits) records[i].name[0] = kColorRecordNameUnits;
  return 0;
}

// True means that `records` holds exactly what the block announces. False means that it holds the
// records that could be recovered, possibly none.
bool ReadWholeTabColors(DataTabShader* block, std::vector<ColorRecordDO>& records) {
  records.clear();
  const Sint16 announced = block->NumMatiere;
  if (announced == 0) return true;
  if (announced > 0) {
    records.resize(size_t(announced));
    if (ReadDataTabColors(block, records.data()) == 0) return true;
    records.clear();
  }
  MCObjectHandle header = GS_GetDrawingHeader(gCBP);
  MCObjectHandle object = header ? GS_FindDataObject(gCBP, header, kTabColorsTag) : nullptr;
  if (!object || !*object) return false;
  const Sint32 size = GS_GetHandleSize(gCBP, object);
  if (size <= kDataObjHostPart) return false;
  // The division drops a record cut off at the end. With 10 announced and room for seven and a
  // half, 7 are recovered; a negative count sets no limit of its own, so all 7 are taken then too.
  size_t whole = size_t(size - kDataObjHostPart) / size_t(kColorRecordDOSize);
  if (announced > 0) whole = std::min(whole, size_t(announced));
  whole = std::min(whole, size_t(0x7FFF));  // NumMatiere must be able to announce them
  records.resize(whole);
  if (whole > 0) std::memcpy(records.data(), *object + kDataObjHostPart, whole * size_t(kColorRecordDOSize));
  for (ColorRecordDO& r : records)
    if (r.name[0] > kColorRecordNameUnits) r.name[0] = kColorRecordNameUnits;
  return false;
}

short WriteDataTabColors(ColorRecordDO* records, short count) {
  // Nothing to write counts as success and leaves the 'SHAC' objects already in the document in
  // place.
  if (count <= 0) return 0;
  MCObjectHandle header = GS_GetDrawingHeader(gCBP);
  if (!header) return 3;
  // Every 'SHAC' object goes, so that the new one is the one found.
  MCObjectHandle last = nullptr;
  while (MCObjectHandle old = GS_FindDataObject(gCBP, header, kTabColorsTag)) {
    if (old == last) break;  // the host would not delete it
    GS_DeleteAuxObject(gCBP, old, header);
    last = old;
  }
  Sint32 bytes = Sint32(count) * kColorRecordDOSize;
  MCObjectHandle made = GS_NewDataObject(gCBP, header, kTabColorsTag, bytes + kDataObjHostPart);
  if (!made || !*made) return 3;
  // An object that came out too small is removed again, so the copy below fits and no short 'SHAC'
  // is left behind.
  if (GS_GetHandleSize(gCBP, made) < bytes + kDataObjHostPart) {
    GS_DeleteAuxObject(gCBP, made, header);
    return 3;
  }
  std::memcpy(*made + kDataObjHostPart, records, size_t(bytes));
  return 0;
}

// Null for a count of 0 or less. The memory comes from GS_NewPtr, so it is released with
// GS_DisposePtr.
ColorRecordDO* AllocTabColors(short count) {
  if (count <= 0) return nullptr;
  return reinterpret_cast<ColorRecordDO*>(GS_NewPtr(gCBP, GetDataTabColorsSize(count)));
}

// Counts the records alone, without the kDataObjHostPart bytes in front of them in the document
// object.
int GetDataTabColorsSize(short count) { return int(count) * kColorRecordDOSize; }

void SwapDataTabColors(ColorRecordDO*, short) {}
