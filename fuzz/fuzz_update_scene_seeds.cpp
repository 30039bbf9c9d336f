// Writes the starting corpus of fuzz_update_scene into a folder: scenes that
// the export writes for its drawing, new and updated, and for the example
// house, behind option bytes (update_scene_inputs.h), and two files that are
// not scenes.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/update_scene_inputs.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Load(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Save(const fs::path& path, unsigned char options, const Bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.put(char(options));
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  return bool(out);
}

// The scene an export of the drawing (or of `drawing`, when given) writes at
// `file`: new, then updated `updates` times.
Bytes Exported(const fs::path& work, const fs::path& file, int updates, const fs::path& drawing = {}) {
  host::Host app;
  fuzz_update::Open(app, work);
  if (!drawing.empty()) app.SetDocument(host::LoadDrawing(drawing));
  Sint32 r = fuzz_update::Export(app, true, 0, file.string());
  for (int i = 0; r == 0 && i < updates; ++i) r = fuzz_update::Export(app, false, fuzz_update::kReplaceLights, file.string());
  gCBP = nullptr;
  gSDK = nullptr;
  return r == 0 ? Load(file) : Bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: fuzz_update_scene_seeds FOLDER\n");
    return argc == 2 ? 0 : 2;
  }
  const fs::path dir = argv[1];
  std::string pattern = (fs::temp_directory_path() / "slvseeds-update-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  const fs::path work = pattern;

  const Bytes fresh = Exported(work, work / "new.slv", 0);
  const Bytes updated = Exported(work, work / "updated.slv", 1);
  const Bytes house = Exported(work, work / "house.slv", 0, fs::path(SLV_SOURCE_DIR) / "examples" / "house.drawing.json");
  const std::string text = "not a scene\r";
  const struct {
    const char* name;
    unsigned char options;
    Bytes input;
  } seeds[] = {
      {"new", fuzz_update::kFixChecksums, fresh},
      {"new-lights-colours", fuzz_update::kFixChecksums | fuzz_update::kReplaceLights | fuzz_update::kAllColours,
       fresh},
      {"new-as-is", 0, fresh},
      {"updated", fuzz_update::kFixChecksums, updated},
      {"house", fuzz_update::kFixChecksums | fuzz_update::kReplaceLights, house},
      {"empty", 0, {}},
      {"text", 0, Bytes(text.begin(), text.end())},
  };
  fs::remove_all(work);
  for (const auto& s : seeds) {
    if (s.input.empty() && std::string(s.name) != "empty") {
      std::fprintf(stderr, "fuzz_update_scene_seeds: the export wrote no scene for %s\n", s.name);
      return 1;
    }
    if (!Save(dir / (std::string(s.name) + ".bin"), s.options, s.input)) {
      std::fprintf(stderr, "fuzz_update_scene_seeds: cannot write %s\n", (dir / s.name).c_str());
      return 1;
    }
  }
  return 0;
}
