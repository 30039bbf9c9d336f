// Any bytes as the scene file chosen for an update: the export routine of a
// small drawing in update mode, with the options of the input's first byte
// (update_scene_inputs.h; with kFixChecksums the file's checksums are made
// right first, so that mutations inside it reach the reader's later checks
// and the update itself).
// No crash, no read or write past a buffer, no hang, and:
//   - the export answers 0, 39 (the file cannot be read) or 40 (not a scene
//     of a format it reads);
//   - a file answered 39 or 40 is left byte for byte as it was;
//   - a file answered 0 is a scene that reads back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/scene_checksums.h"
#include "fuzz/update_scene_inputs.h"
#include "slvkit/SlvKit.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Check(bool ok) {
  if (!ok) std::abort();
}

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "slvfuzz-update-XXXXXX").string();
    Check(mkdtemp(pattern.data()) != nullptr);
    return std::filesystem::path(pattern);
  }();
  return folder;
}

bool Save(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

Bytes Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ReadsBack(const std::string& path) {
  SlvKit::CSlvFileReadStream in(path.c_str());
  SlvKit::ISlvMgr::eReadability readability{};
  SlvKit::CSlvVersion version;
  SlvKit::ISlvMgr::checkFormat2(in, readability, version, nullptr, 0);
  if (!SlvKit::ISlvMgr::isReadable(readability)) return false;
  SlvKit::TSlvComPtr<SlvKit::ISlvMgr> m;
  return SlvKit::ISlvMgr::newSlvMgr(m.put(), SlvKit::eVersionSLV50, nullptr) && m->read(in, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const unsigned char options = data[0];
  Bytes scene(data + 1, data + size);
  if (options & fuzz_update::kFixChecksums) fuzz_scene::FixChecksums(scene);
  const std::string path = (Folder() / "chosen.slv").string();
  Check(Save(path, scene));

  {
    host::Host app;
    fuzz_update::Open(app, Folder());
    const Sint32 r = fuzz_update::Export(app, false, options, path);
    gCBP = nullptr;
    gSDK = nullptr;
    Check(r == 0 || r == 39 || r == 40);
    if (r != 0) Check(Load(path) == scene);
    else Check(ReadsBack(path));
  }
  return 0;
}
