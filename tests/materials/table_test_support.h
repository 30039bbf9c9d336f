// Helpers shared by the material table tests: names, blocks, stored colour
// records and a way to make single host calls fail.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/Document.h"
#include "materials/DocumentBlocks.h"
#include "materials/TabShader.h"
#include "sdk/CallBack.h"
#include "sdk_plugin/PluginGlobals.h"
#include "tests/fixtures/TestHost.h"

namespace table_tests {

using Name = std::array<Uint16, kMaterialNameUnits + 1>;

inline Name Uni(const std::u16string& s) {
  Name n{};
  n[0] = Uint16(s.size());
  for (size_t i = 0; i < s.size() && i < kMaterialNameUnits; ++i) n[i + 1] = s[i];
  return n;
}
inline std::u16string Str(const Uint16* u) { return std::u16string(u + 1, u + 1 + u[0]); }
inline std::string Utf8(const std::u16string& s) { return sdk::EncodeUTF8(s); }

inline MCObjectHandle H(host::HostObject* o) { return o ? o->handle() : nullptr; }

// A block as the reader leaves it: version 1300, the mode, no records.
inline std::unique_ptr<DataTabShader> MakeBlock(Uint16 mode) {
  auto block = std::make_unique<DataTabShader>();
  std::memset(block.get(), 0, sizeof(DataTabShader));
  block->Version = kDataTabShaderVersion;
  block->ShaderInfo = mode;
  block->IgnoredKey = -1;
  return block;
}

struct StoredColor {
  RGBColor rgb;
  std::u16string name;
};

inline ColorRecordDO ToRecord(const StoredColor& c) {
  ColorRecordDO r{};
  r.red = c.rgb.red;
  r.green = c.rgb.green;
  r.blue = c.rgb.blue;
  r.name[0] = Uint16(c.name.size());
  for (size_t i = 0; i < c.name.size() && i < kColorRecordNameUnits; ++i) r.name[i + 1] = c.name[i];
  r.visible = 1;
  return r;
}

// Puts a colour table into the document: the 'SHAC' records and a 'SO4D' of
// the mode announcing them.
inline void StoreColorTable(host::Document& doc, Uint16 mode, const std::vector<StoredColor>& colors) {
  std::vector<char> payload;
  for (const StoredColor& c : colors) {
    ColorRecordDO r = ToRecord(c);
    const char* p = reinterpret_cast<const char*>(&r);
    payload.insert(payload.end(), p, p + sizeof r);
  }
  if (host::HostObject* old = doc.FindDataObject(doc.header(), kTabColorsTag)) doc.DeleteAux(old, doc.header());
  if (!colors.empty()) doc.AttachData(doc.header(), kTabColorsTag, payload);
  auto block = MakeBlock(mode);
  block->NumMatiere = Sint16(colors.size());
  WriteDataTS(block.get());
}

// The 'SHAC' records of the document.
inline std::vector<ColorRecordDO> StoredRecords(host::Document& doc) {
  std::vector<ColorRecordDO> out;
  host::HostObject* o = doc.FindDataObject(doc.header(), kTabColorsTag);
  if (!o) return out;
  std::vector<char> payload = o->Payload();
  out.resize(payload.size() / sizeof(ColorRecordDO));
  if (!out.empty()) std::memcpy(out.data(), payload.data(), out.size() * sizeof(ColorRecordDO));
  return out;
}

// While it lives, the host refuses the selectors given (GS_NewPtr answers
// null, GS_NewDataObject answers null, for every tag or only for `tag`);
// every other call goes through.
class RefusingHost {
 public:
  explicit RefusingHost(std::vector<Sint32> refused, OSType tag = 0) : fSaved(gCBP) {
    sRefused = std::move(refused);
    sTag = tag;
    sReal = gCBP->lookup;
    fBlock = *gCBP;
    fBlock.lookup = &Lookup;
    gCBP = &fBlock;
  }
  ~RefusingHost() {
    gCBP = fSaved;
    sRefused.clear();
  }

 private:
  static char* NoPtr(CallBackPtr, Sint32) { return nullptr; }
  static MCObjectHandle NoDataObject(CallBackPtr cbp, MCObjectHandle owner, OSType tag, Sint32 size) {
    if (sTag != 0 && tag != sTag) {
      auto real = reinterpret_cast<sdk::GSFunctionOf<sdk::kGS_NewDataObject>>(sReal(cbp, sdk::kGS_NewDataObject));
      return real(cbp, owner, tag, size);
    }
    return nullptr;
  }
  static GSHostFunction Lookup(const CallBackBlock* cbp, Sint32 selector) {
    for (Sint32 s : sRefused) {
      if (s != selector) continue;
      if (s == sdk::kGS_NewPtr) return reinterpret_cast<GSHostFunction>(&NoPtr);
      if (s == sdk::kGS_NewDataObject) return reinterpret_cast<GSHostFunction>(&NoDataObject);
    }
    return sReal(cbp, selector);
  }

  inline static std::vector<Sint32> sRefused;
  inline static OSType sTag = 0;
  inline static GSHostFunction (*sReal)(const CallBackBlock*, Sint32) = nullptr;
  CallBackPtr fSaved;
  CallBackBlock fBlock;
};

}  // namespace table_tests
