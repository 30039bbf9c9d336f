// Any bytes as the drawing header's 'SO4D', 'SHAD' and 'SHAC' objects, given
// to the block readers and to the colour table's load.
// No crash, no read or write past a buffer (the sanitizers
// watch), and these hold for every input:
//   - the block's mode is 0 to 6, its ignored key -1 or the None class's ID,
//     and mode 0 only in a block of version 80 or more;
//   - a second read gives the same block as the first (an upgrade is done
//     once, and what it wrote reads back as it left the caller's block);
//   - a block that a read wrote never announces records that are not stored;
//   - records read have names of at most 63 units;
//   - the colour table holds no more records than the block announces, and
//     what it writes back reads back whole.
//
// The input format is in document_blocks_inputs.h.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/document_blocks_inputs.h"
#include "host/Host.h"
#include "materials/DocumentBlocks.h"
#include "materials/TSColor.h"
#include "sdk_plugin/PluginGlobals.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::vector<char> Prefix(int kind) {
  switch (kind) {
    case 1:
      return {-1, -1, -1, -1, 1, 0, 0, 0, 0x14, 0x05, 0, 0};  // code 1, version 1300
    case 2:
      return {-1, -1, -1, -1, 2, 0, 0, 0, 0, 0, 0x05, 0x14};  // code 2, version 1300
    case 3:
      return {-1, -1, -1, -1, 1, 0, 0, 0, 0, 0, 0, 0};  // code 1, version 0
    default:
      return {};
  }
}

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  fuzz_blocks::Bytes Next() {
    if (at + 2 > size) {
      at = size;
      return {};
    }
    size_t n = data[at] | size_t(data[at + 1]) << 8;
    at += 2;
    n = std::min(n, size - at);
    fuzz_blocks::Bytes out(data + at, data + at + n);
    at += n;
    return out;
  }
};

// The 'SHAC' records that the block announces, read into a buffer of exactly
// that size. -2 when the block announces none.
short ReadRecords(DataTabShader* block, std::unique_ptr<ColorRecordDO[]>& records) {
  if (block->NumMatiere <= 0) return -2;
  records.reset(new ColorRecordDO[size_t(block->NumMatiere)]);
  short r = ReadDataTabColors(block, records.get());
  if (r == 0)
    for (int i = 0; i < block->NumMatiere; ++i) Check(records[i].name[0] <= kColorRecordNameUnits);
  return r;
}

void CheckBlock(const DataTabShader& b, Sint32 noneClass) {
  Check(b.ShaderInfo <= 6);
  Check(b.IgnoredKey == -1 || b.IgnoredKey == Sint16(noneClass));
  if (b.ShaderInfo == 0) Check(b.Version >= 80);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0], templated = data[1];
  Reader in{data, size, 2};

  host::Host app;
  gCBP = app.callbackBlock();
  gSDK = app.mainService();
  host::Document& doc = app.document();
  host::HostObject* header = doc.header();

  auto attach = [&](OSType tag, int prefix, bool fromTemplate, fuzz_blocks::Bytes (*make)(unsigned)) {
    std::vector<char> payload = Prefix(prefix);
    fuzz_blocks::Bytes bytes = in.Next();
    if (fromTemplate) bytes = fuzz_blocks::Expand(make, bytes);
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    doc.AttachData(header, tag, payload);
  };
  if (flags & 1) attach(kTSPrefsTag, (flags >> 4) & 3, templated & 1, &fuzz_blocks::SO4DTemplate);
  if (flags & 2) attach(kTSPrefsBisTag, (flags >> 6) & 3, templated & 2, &fuzz_blocks::SHADTemplate);
  if (flags & 4) attach(kTabColorsTag, 0, templated & 4, &fuzz_blocks::SHACTemplate);
  doc.ClearChanged();

  const Sint32 none = doc.noneClassId();
  auto first = std::make_unique<DataTabShader>();
  auto second = std::make_unique<DataTabShader>();
  std::memset(first.get(), 0xAB, sizeof(DataTabShader));
  std::memset(second.get(), 0xAB, sizeof(DataTabShader));

  Check(ReadDataTabShader(first.get()) == 0);
  CheckBlock(*first, none);
  const bool wrote = doc.changed();
  Check(ReadDataTabShader(second.get()) == 0);
  Check(std::memcmp(first.get(), second.get(), sizeof(DataTabShader)) == 0);

  std::unique_ptr<ColorRecordDO[]> records;
  short r = ReadRecords(first.get(), records);
  // What a read wrote (an upgrade) is whole.
  if (wrote && first->NumMatiere > 0) Check(r == 0);

  if (flags & 8) {
    std::memset(second.get(), 0xAB, sizeof(DataTabShader));
    TSColor table(false);
    table.SetDataTS(second.get());
    std::vector<std::vector<char>> before;
    for (host::HostObject* o : header->auxList()) before.push_back(o->bytes());
    Check(table.LoadTabShaders(1) == 0);
    CheckBlock(*second, none);
    // A damaged set gives at most the records that 'SHAC' holds whole.
    host::HostObject* shac = doc.FindDataObject(header, kTabColorsTag);
    const size_t whole = shac && shac->bytes().size() > 84 ? (shac->bytes().size() - 84) / sizeof(ColorRecordDO) : 0;
    if (table.LoadedDamaged())
      Check(size_t(table.NbMatiere()) <= whole);
    else
      Check(table.NbMatiere() <= std::max<short>(second->NumMatiere, 0));
    table.CheckTabShader();
    for (int colour : {0, 1, 7, 255}) {
      table.GetMIndex2(colour);
      table.GetMIndex(colour);
    }
    const bool damaged = table.LoadedDamaged();
    table.WriteTabShaders();
    if (damaged) {
      // Unchanged, the table read from a damaged set leaves the document be.
      std::vector<std::vector<char>> after;
      for (host::HostObject* o : header->auxList()) after.push_back(o->bytes());
      Check(after == before);
    } else {
      // Written back: the block announces only what 'SHAC' holds.
      auto back = std::make_unique<DataTabShader>();
      Check(ReadDataTabShader(back.get()) == 0);
      if (back->NumMatiere > 0) Check(ReadRecords(back.get(), records) == 0);
    }
  }

  gCBP = nullptr;
  gSDK = nullptr;
  return 0;
}
