// The material table's document blocks.
//
// Three data objects on the drawing header:
//   'SO4D'  the table's block DataTabShader (18432 bytes), a DVKLocalPref
//           record with the data-object header, written with version 1300
//           and byte-order code 1 (TSPrefs);
//   'SHAC'  NumMatiere colour records ColorRecordDO (138 bytes each), raw
//           after the host's 84 bytes, no header, in the machine's order;
//   'SHAD'  the older block DataTabShader_old (9724 bytes), read through
//           TSPrefsBis only when the document has no 'SO4D', converted into
//           'SO4D' and 'SHAC', and left in place.
//
// Every reader here is bounded by what the document really stores: a stored
// name never grows past its buffer, a short object is never read past its
// end, and a block never announces colour records that were not written.
#pragma once

#include <cstddef>
#include <vector>

#include "sdk/HostTypes.h"
#include "sdk/Types.h"
#include "support/DataObj.h"

// ---- Tags, sizes, versions -------------------------------------------------

constexpr OSType kTSPrefsTag = MakeOSType('S', 'O', '4', 'D');     // DataTabShader
constexpr OSType kTabColorsTag = MakeOSType('S', 'H', 'A', 'C');   // ColorRecordDO x NumMatiere
constexpr OSType kTSPrefsBisTag = MakeOSType('S', 'H', 'A', 'D');  // DataTabShader_old

constexpr int kDataTabShaderVersion = 1300;  // header version and record version of every written block
constexpr int kDataTabShader1050 = 1050;     // colours in the legacy table (TSPrefs::UpdateData)
constexpr int kDataTabShaderOldModes = 80;   // below: modes numbered from 0
constexpr int kDataTabShaderOld953 = 953;    // 'SHAD' versions that DataTabShaderUpdate converts
constexpr int kDataTabShaderOld806 = 806;

constexpr int kLegacyEntryCount = 256;     // one entry per host colour index
constexpr int kLegacyNameUnits = 32;       // legacy 'SO4D' entry names: UniString of at most 32 units
constexpr int kOldNameBytes = 32;          // 'SHAD' entry names: Pascal string of at most 32 bytes
constexpr int kColorRecordNameUnits = 63;  // 'SHAC' names: UniString of at most 63 units

// ---- 'SO4D': DataTabShader ----------------------------------------------------

// Legacy table entry (70 bytes): the material of one host colour index in the
// 1050 form. Read only by the 1050 upgrade.
struct LegacyShaderEntry {
  Uint16 name[kLegacyNameUnits + 1];  // UniString: count unit, then 32 units
  Uint8 visible;
  Uint8 reserved;
  Sint16 mIndex;  // material index; -1: the entry holds no material
};
static_assert(sizeof(LegacyShaderEntry) == 70);
static_assert(offsetof(LegacyShaderEntry, name) == 0);
static_assert(offsetof(LegacyShaderEntry, visible) == 66);
static_assert(offsetof(LegacyShaderEntry, reserved) == 67);
static_assert(offsetof(LegacyShaderEntry, mIndex) == 68);

// The 'SO4D' record.
struct DataTabShader {
  Sint32 Version;  // 1300 current; 1050 colours in LegacyTable; below 80 modes from 0
  LegacyShaderEntry LegacyTable[kLegacyEntryCount];  // entry n: host colour index n
  Sint16 NumMatiere;                                 // number of 'SHAC' records
  Uint16 ShaderInfo;     // the mode, 1 to 6; 0 kept in a block of version 80 or more
  Uint8 SkipNoneClass;   // mode 5: objects of the host's None class get no material
  Uint8 PIOAsWhole;      // every part of a plug-in object takes its own class or texture
  Sint16 IgnoredKey;     // the key that gets no material; set anew by every read
  Uint8 Written;         // 1 in every block the system writes
  Uint8 Reserved1[3];    // 0 in every block the system writes
  Uint32 TabColorSize;   // byte size of the 'SHAC' records, NumMatiere x 138
  Uint8 Reserved2[492];  // 0 in a block made from the defaults
};
static_assert(sizeof(DataTabShader) == 18432);
static_assert(offsetof(DataTabShader, Version) == 0);
static_assert(offsetof(DataTabShader, LegacyTable) == 4);
static_assert(offsetof(DataTabShader, NumMatiere) == 17924);
static_assert(offsetof(DataTabShader, ShaderInfo) == 17926);
static_assert(offsetof(DataTabShader, SkipNoneClass) == 17928);
static_assert(offsetof(DataTabShader, PIOAsWhole) == 17929);
static_assert(offsetof(DataTabShader, IgnoredKey) == 17930);
static_assert(offsetof(DataTabShader, Written) == 17932);
static_assert(offsetof(DataTabShader, Reserved1) == 17933);
static_assert(offsetof(DataTabShader, TabColorSize) == 17936);
static_assert(offsetof(DataTabShader, Reserved2) == 17940);

// ---- 'SHAC': ColorRecordDO -------------------------------------------------------

// One named material of the colour table (138 bytes), in the machine's order.
struct ColorRecordDO {
  Uint16 red;
  Uint16 green;
  Uint16 blue;
  Uint16 name[kColorRecordNameUnits + 1];  // UniString: count unit, then 63 units
  Sint16 mIndex;  // material index of the legacy entry (set by the two upgrades; no reader uses it)
  Uint8 visible;  // written; the colour table does not read it
  Uint8 zero;     // 0 (set by the two upgrades)
};
static_assert(sizeof(ColorRecordDO) == 138);
static_assert(offsetof(ColorRecordDO, red) == 0);
static_assert(offsetof(ColorRecordDO, green) == 2);
static_assert(offsetof(ColorRecordDO, blue) == 4);
static_assert(offsetof(ColorRecordDO, name) == 6);
static_assert(offsetof(ColorRecordDO, mIndex) == 134);
static_assert(offsetof(ColorRecordDO, visible) == 136);
static_assert(offsetof(ColorRecordDO, zero) == 137);

// A host colour index as the key of a colour record: the index's RGB value
// in the record's red, green and blue.
RGBColor ColorKey(int colour);
template <class Record>
void PutColorKey(int colour, Record& record) {
  const RGBColor key = ColorKey(colour);
  record.red = key.red;
  record.green = key.green;
  record.blue = key.blue;
}

constexpr int kColorRecordDOSize = int(sizeof(ColorRecordDO));

// ---- 'SHAD': DataTabShader_old -----------------------------------------------------

// Old table entry (36 bytes).
struct OldShaderEntry {
  Uint8 name[kOldNameBytes + 1];  // Pascal string, Mac Roman, at most 32 bytes
  Uint8 visible;
  Sint16 mIndex;  // 0 or more: the entry is used
};
static_assert(sizeof(OldShaderEntry) == 36);
static_assert(offsetof(OldShaderEntry, name) == 0);
static_assert(offsetof(OldShaderEntry, visible) == 33);
static_assert(offsetof(OldShaderEntry, mIndex) == 34);

struct DataTabShader_old {
  OldShaderEntry table[kLegacyEntryCount];  // entry n: host colour index n
  Sint16 count;                             // number of used entries
  Sint16 mode;
  Sint32 version;  // 953 and 806 are converted
  Uint8 SkipNoneClass;
  Uint8 PIOAsWhole;
  Uint8 reserved[498];
};
static_assert(sizeof(DataTabShader_old) == 9724);
static_assert(offsetof(DataTabShader_old, table) == 0);
static_assert(offsetof(DataTabShader_old, count) == 9216);
static_assert(offsetof(DataTabShader_old, mode) == 9218);
static_assert(offsetof(DataTabShader_old, version) == 9220);
static_assert(offsetof(DataTabShader_old, SkipNoneClass) == 9224);
static_assert(offsetof(DataTabShader_old, PIOAsWhole) == 9225);
static_assert(offsetof(DataTabShader_old, reserved) == 9226);

// ---- The two DVKLocalPref subclasses ---------------------------------------------------

// 'SO4D'. Made on the stack for one read or write:
//   TSPrefs prefs(sizeof(DataTabShader), kTSPrefsTag);
class TSPrefs : public DVKLocalPref {
 public:
  TSPrefs(int size, unsigned int tag);
  ~TSPrefs() override;

  // Reverses version, mode, NumMatiere, ignored key, TabColorSize and, in each
  // legacy entry, the material index and the name (at most 32 units).
  void SwapData(char* record) override;
  // The 1050 upgrade (record still in its stored order). Also fills the part
  // of the record that a short stored object did not hold with the defaults,
  // in the stored order, so that nothing after it reads unread bytes.
  void UpdateData(char* record, int storedSize, int version, short byteOrder) override;
  // NumMatiere 0; every legacy entry empty, visible 1, index -1; version 1300;
  // mode 5; both flags 0; bytes 17940-18431 zero; ignored key -1. Written,
  // the reserved bytes 17933-17935 and TabColorSize are left as they are.
  void DefaultValues(char* record) override;
};

// 'SHAD'. Made on the stack for one read:
//   TSPrefsBis prefs(sizeof(DataTabShader_old), kTSPrefsBisTag);
class TSPrefsBis : public DVKLocalPref {
 public:
  TSPrefsBis(int size, unsigned int tag);
  ~TSPrefsBis() override;

  // Reverses count, mode, version and each entry's material index; an entry
  // whose Pascal length is above 32 gets length 32.
  void SwapData(char* record) override;
};

// ---- Readers and writers -------------------------------------------------------------

// Fills the caller's block from 'SO4D', else from 'SHAD' (DataTabShaderUpdate),
// else with the defaults; then repairs mode, version and ignored key. 0.
short ReadDataTabShader(DataTabShader* block);

// Sets TabColorSize = NumMatiere x 138 and Written = 1 in the caller's block
// (a negative NumMatiere is first set to 0; the reserved bytes 17933-17935
// become 0), then writes it as 'SO4D' with header version 1300. 0; -1 without
// a drawing header; 1 when the host cannot create the object.
short WriteDataTS(DataTabShader* block);

// Copies the 'SHAC' records into the caller's buffer of NumMatiere x 138
// bytes. 0; -1 when NumMatiere is negative, when TabColorSize is neither
// NumMatiere x 138 nor that value byte-reversed (the reversed one is repaired
// in the block), when there is no 'SHAC' object, or when the object holds
// fewer than TabColorSize bytes after the host's part. On -1 the buffer is
// untouched. Each copied name with a count above 63 is cut to 63 units.
short ReadDataTabColors(DataTabShader* block, ColorRecordDO* records);

// The colour records as LoadTabShaders takes them: all NumMatiere of them
// when ReadDataTabColors reads the set (true), else the records that the
// 'SHAC' object holds whole, at most NumMatiere when that is not negative
// (false: the set is damaged). Names are cut to 63 units.
bool ReadWholeTabColors(DataTabShader* block, std::vector<ColorRecordDO>& records);

// Replaces the 'SHAC' object by count records. A count of 0 or less changes
// nothing and gives 0. 3 when the host cannot create the object (the old one
// is already deleted) or there is no drawing header.
short WriteDataTabColors(ColorRecordDO* records, short count);

// Converts a legacy 'SHAD' block (in the machine's order) into the block and
// the 'SHAC' records, and writes both; versions other than 953 and 806 change
// nothing. NumMatiere is the number of records really written.
void DataTabShaderUpdate(DataTabShader_old* old, DataTabShader* block);

// count x 138 bytes from GS_NewPtr; null for a count of 0 or less.
ColorRecordDO* AllocTabColors(short count);
// count x 138.
int GetDataTabColorsSize(short count);
// Nothing: the records are stored in the machine's order.
void SwapDataTabColors(ColorRecordDO* records, short count);
