// Any bytes as the material exchange file chosen for an import into a colour
// table. Input: one byte of options (bit 0: the replace question is answered
// yes; bit 1: the table starts with three materials), then the file.
// No crash, no read or write past a buffer (the sanitizers watch), and:
//   - the import answers 0, or 9 exactly when the file is empty, and asks
//     its question at most once;
//   - every name in the table has 1 to 63 units, and no two materials share
//     one;
//   - answered no, the materials the table started with keep their names;
//   - the table, exported and imported into an empty table, comes back the
//     same, unless a name holds a unit whose high byte ends a field (9, 10,
//     13), which the format cannot carry.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "host/Host.h"
#include "materials/ExchangeFile.h"
#include "materials/ExportSettings.h"
#include "materials/TSColor.h"
#include "platform/Panels.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/RecordStore.h"
#include "support/StringForms.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

class Probe : public TSColor {
 public:
  Probe() : TSColor(false) {}
  const BDDRam* Main() const { return fStore; }
};

using Key = std::tuple<Uint16, Uint16, Uint16>;
using Contents = std::map<Key, std::u16string>;

Contents Read(const Probe& table) {
  Contents out;
  const BDDRam* store = table.Main();
  for (int pos = 0; store && pos < store->GetNbEleBdd(); ++pos) {
    ColorRecordBDD r{};
    store->ReadFromPos(reinterpret_cast<char*>(&r), unsigned(pos));
    Check(r.name[0] >= 1 && r.name[0] <= kMaterialNameUnits);
    out[{r.red, r.green, r.blue}] = std::u16string(r.name + 1, r.name + 1 + r.name[0]);
  }
  return out;
}

bool NamesUnique(const Contents& c) {
  std::map<std::u16string, int> seen;
  for (const auto& [key, name] : c)
    if (++seen[name] > 1) return false;
  return true;
}

bool Carried(const Contents& c) {
  for (const auto& [key, name] : c)
    for (char16_t u : name)
      if (u >> 8 == 9 || u >> 8 == 10 || u >> 8 == 13) return false;
  return true;
}

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "slvfuzz-mat-XXXXXX").string();
    Check(mkdtemp(pattern.data()) != nullptr);
    return std::filesystem::path(pattern);
  }();
  return folder;
}

bool Save(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

struct Session {
  Session() {
    app.resources().AddSearchRoot(std::filesystem::path(SLV_SOURCE_DIR) / "resources");
    gCBP = app.callbackBlock();
    gSDK = app.mainService();
    std::memset(&settings, 0, sizeof settings);
    settings.block.Version = kDataTabShaderVersion;
    settings.block.ShaderInfo = kModeFillFore;
    settings.block.IgnoredKey = -1;
    Global = &settings;
    platform::ClearPanelAnswers();
  }
  ~Session() {
    Global = nullptr;
    gCBP = nullptr;
    gSDK = nullptr;
    platform::ClearPanelAnswers();
  }
  // A fresh empty table in the settings record.
  Probe& Table() {
    table = std::make_unique<Probe>();
    table->SetDataTS(&settings.block);
    Check(table->InitTS() == 0);
    settings.table = table.get();
    return *table;
  }

  host::Host app;
  TExportSettings settings;
  std::unique_ptr<Probe> table;
};

void Add(Probe& table, const RGBColor& rgb, const std::u16string& name) {
  Uint16 uni[kMaterialNameUnits + 1] = {Uint16(name.size())};
  std::copy(name.begin(), name.end(), uni + 1);
  Check(table.AddMaterial(GS_RGBToColorIndex(gCBP, rgb), uni) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool yes = data[0] & 1, prefilled = data[0] & 2;
  const std::string path = (Folder() / "in.mat").string();
  Check(Save(path, data + 1, size - 1));

  Session s;
  Probe& table = s.Table();
  if (prefilled) {
    Add(table, {0xFFFF, 0, 0}, u"Brick");
    Add(table, {0, 0xFFFF, 0}, u"Grass");
    Add(table, {0, 0, 0xFFFF}, u"\u041d\u0435\u0431\u043e");
  }
  const Contents before = Read(table);
  s.app.yesNoAnswers().push_back(yes);
  platform::QueuePanelAnswer(path);
  const short r = ImportShader();
  Check(r == 0 || r == kExchangeCannotOpen);
  Check((r == kExchangeCannotOpen) == (size == 1));
  Check(s.app.questions().size() <= 1);

  const Contents after = Read(table);
  Check(NamesUnique(after));
  if (!yes)
    for (const auto& [key, name] : before) Check(after.at(key) == name);

  if (Carried(after)) {
    const std::string out = (Folder() / "out.mat").string();
    std::filesystem::remove(out);
    platform::QueuePanelAnswer(out);
    Check(ExportShader() == 0);
    s.Table();
    platform::QueuePanelAnswer(out);
    Check(ImportShader() == (after.empty() ? kExchangeCannotOpen : 0));
    Check(Read(*s.table) == after);
  }
  return 0;
}
