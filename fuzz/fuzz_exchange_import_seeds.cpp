// Writes the starting corpus of fuzz_exchange_import into a folder: files
// that the exchange export writes from a few colour tables, the same with CR
// LF line ends, and files of the older layout, each behind an option byte
// (see fuzz_exchange_import.cpp).
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/Host.h"
#include "materials/ExchangeFile.h"
#include "materials/ExportSettings.h"
#include "materials/TSColor.h"
#include "platform/Panels.h"
#include "sdk_plugin/PluginGlobals.h"
#include "tests/fixtures/ExchangeLines.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;
using testing_support::OldLine;

// A material to put in a table. The name may hold at most kMaterialNameUnits units, since Exported
// copies it unchecked into an array of that many units plus a length.
struct Entry {
  RGBColor rgb;
  std::u16string name;
};

bool Save(const fs::path& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return bool(out);
}

// A file that cannot be opened gives no bytes, the same result as a failed export, so main needs a
// single test for both.
Bytes Load(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What ExportShader writes for a table of these entries.
Bytes Exported(const std::vector<Entry>& entries, const fs::path& work) {
  host::Host app;
  gCBP = app.callbackBlock();
  gSDK = app.mainService();
  TExportSettings settings;
  std::memset(&settings, 0, sizeof settings);
  settings.block.Version = kDataTabShaderVersion;
  settings.block.ShaderInfo = kModeFillFore;
  settings.block.IgnoredKey = -1;
  TSColor table(false);
  table.SetDataTS(&settings.block);
  table.InitTS();
  settings.table = &table;
  Global = &settings;
  for (const Entry& e : entries) {
    // The name goes in with its length first: u"Brick" becomes 5, 'B', 'r', 'i', 'c', 'k', and the
    // rest stays zero.
    Uint16 uni[kMaterialNameUnits + 1] = {Uint16(e.name.size())};
    std::copy(e.name.begin(), e.name.end(), uni + 1);
    table.AddMaterial(GS_RGBToColorIndex(gCBP, e.rgb), uni);
  }
  const fs::path file = work / "seed.mat";
  // Each call uses the same file name, so the last call's file goes first and cannot be loaded as
  // this one's result.
  fs::remove(file);
  // The answer must be queued before ExportShader runs, as it stands in for the user's choice of
  // file.
  platform::QueuePanelAnswer(file.string());
  const short r = ExportShader();
  // The globals point into this function's locals, so they are cleared before those are destroyed.
  Global = nullptr;
  gCBP = nullptr;
  gSDK = nullptr;
  return r == 0 ? Load(file) : Bytes();
}

// Works on bytes, not lines: 'A', 13, 'B' becomes 'A', 13, 10, 'B', and a 13 inside a name's unit
// would get its 10 too.
Bytes CrLf(const Bytes& b) {
  Bytes out;
  for (unsigned char c : b) {
    out.push_back(c);
    if (c == '\r') out.push_back('\n');
  }
  return out;
}

Bytes With(unsigned char options, Bytes file) {
  file.insert(file.begin(), options);
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: fuzz_exchange_import_seeds FOLDER\n");
    return argc == 2 ? 0 : 2;
  }
  const fs::path dir = argv[1];
  // mkdtemp replaces the X's in place, so `work` can be taken from `pattern` only after the call.
  std::string pattern = (fs::temp_directory_path() / "slvseeds-mat-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path work = pattern;

  // Red, green and blue, with the names given below, match the fuzzer's prefilled table; dark and
  // teal are new to it.
  const RGBColor red{0xFFFF, 0, 0}, green{0, 0xFFFF, 0}, blue{0, 0, 0xFFFF}, dark{0x9999, 0, 0},
      teal{0, 0x9999, 0x9999};
  const Bytes names = Exported({{red, u"Brick"}, {green, u"Grass"}, {blue, u"\u041d\u0435\u0431\u043e"},
                                {dark, u"Bl\u00e9 \u8272"}, {teal, u""}},
                               work);
  const Bytes longest = Exported({{red, std::u16string(kMaterialNameUnits, u'n')}, {green, u"G"}}, work);
  // A unit whose high byte is CR: the name ends early when read back.
  const Bytes cut = Exported({{red, u"A\u0D01B"}, {green, u"G"}}, work);
  // The lines end in CR, CR LF and LF, so one seed holds all three.
  const Bytes older = [&] {
    Bytes b = OldLine("181", u"Brick", "\r");
    for (const Bytes& l : {OldLine("31", u"Grass", "\r\n"), OldLine("-4", u"Skipped", "\n"), OldLine("6", u"", "\r")})
      b.insert(b.end(), l.begin(), l.end());
    return b;
  }();
  const struct {
    const char* name;
    Bytes input;
  } seeds[] = {
      {"empty", With(0, {})},
      {"names", With(0, names)},
      {"names-over-a-table-yes", With(3, names)},
      {"names-over-a-table-no", With(2, names)},
      {"names-crlf", With(3, CrLf(names))},
      {"longest", With(0, longest)},
      {"cut-name", With(1, cut)},
      {"older-layout", With(3, older)},
  };
  // The seeds are in memory by now, so the work folder can go before any is written.
  fs::remove_all(work);
  for (const auto& s : seeds) {
    // With adds the option byte even to an empty file, so a failed export shows as size 1, not 0.
    if (s.input.size() <= 1 && std::string(s.name) != "empty") {
      std::fprintf(stderr, "fuzz_exchange_import_seeds: the export wrote nothing for %s\n", s.name);
      return 1;
    }
    // The folder must already exist, as opening a stream does not create it; a seed of the same
    // name is overwritten.
    if (!Save(dir / (std::string(s.name) + ".bin"), s.input)) {
      std::fprintf(stderr, "fuzz_exchange_import_seeds: cannot write %s\n", (dir / s.name).c_str());
      return 1;
    }
  }
  return 0;
}
