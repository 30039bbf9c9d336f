// Writes the starting corpus of fuzz_document_blocks into a folder: the
// forms of the blocks that the readers know, whole and as templates with
// patches (the input format is in document_blocks_inputs.h).
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/document_blocks_inputs.h"

using namespace fuzz_blocks;

namespace {

// An empty buffer still creates a file and counts as success, since fwrite then returns 0 and the
// size is 0 too. The folder must already exist, because fopen does not create one.
bool Save(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // The close comes first in the expression, so the file is closed even after a short write.
  // Buffered bytes may only reach the disk here, so a failed close counts as a failed save.
  return std::fclose(f) == 0 && ok;
}

// A template number followed by patches.
Bytes Spec(unsigned char id, const std::vector<std::pair<unsigned, unsigned char>>& patches = {}) {
  // Each patch adds three bytes after the template number: offset low byte, offset high byte, new
  // value. Offset 7 * 70 + 4 = 494 (0x1EE) with value 0x7F becomes EE 01 7F. Offsets above 65535
  // would lose their upper bits.
  Bytes s = {id};
  for (auto [offset, value] : patches) {
    s.push_back(static_cast<unsigned char>(offset));
    s.push_back(static_cast<unsigned char>(offset >> 8));
    s.push_back(value);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: fuzz_document_blocks_seeds FOLDER\n");
    // Two arguments here can only mean --help, which counts as success; a wrong argument count
    // gives 2.
    return argc == 2 ? 0 : 2;
  }
  const std::string dir = argv[1];
  Bytes reversed = SO4DTemplate(0 + 4 * 2 + 32 * 2);
  Put32(reversed, offsetof(DataTabShader, TabColorSize), 2 * kColorRecordDOSize, true);
  // These byte offsets come from the struct itself, so the patches below follow its layout. The
  // size field is patched one byte at a time, from tcs to tcs + 3.
  const unsigned tcs = offsetof(DataTabShader, TabColorSize);
  const unsigned numMatiere = offsetof(DataTabShader, NumMatiere);
  // In each template entry, the second argument of Input equals the low three bits of the first,
  // with one bit set per block listed: 0x1D gives 0x05 and two blocks, 0x0A gives 0x02 and one.
  // Template numbers are sums that must fit one byte, as in 1 + 4 * 5 + 32 * 2 = 85.
  const struct {
    const char* name;
    Bytes input;
  } seeds[] = {
      {"empty", Input(0x08, 0, {})},
      // Whole objects.
      {"current", Input(0x1D, 0, {SO4DTemplate(0 + 4 * 1 + 32 * 3), SHACTemplate(3)})},
      {"current-big-endian", Input(0x2D, 0, {SO4DTemplate(1 + 4 * 5 + 32 * 2), SHACTemplate(2)})},
      {"old-modes", Input(0x19, 0, {SO4DTemplate(3)})},
      {"legacy-1050", Input(0x09, 0, {SO4DTemplate(2 + 32 * 4)})},
      {"legacy-1050-with-shac", Input(0x0D, 0, {SO4DTemplate(2 + 32 * 3), SHACTemplate(1)})},
      {"shad-806", Input(0x0A, 0, {SHADTemplate(0 + 2 * 3)})},
      {"shad-953-header", Input(0x4A, 0, {SHADTemplate(1 + 2 * 2 + 16 * 5)})},
      {"reversed-size", Input(0x1D, 0, {reversed, SHACTemplate(2)})},
      {"short-shac", Input(0x1D, 0, {SO4DTemplate(0 + 32 * 4), SHACTemplate(2)})},
      // Templates with patches.
      {"t-current", Input(0x1D, 0x05, {Spec(0 + 4 * 2 + 32 * 3), Spec(3)})},
      {"t-current-name", Input(0x1D, 0x05, {Spec(0 + 4 * 1 + 32 * 1), Spec(1, {{6, 0x40}})})},
      {"t-reversed-size",
       Input(
           0x1D, 0x05,
           {Spec(0 + 4 * 3 + 32 * 2, {{tcs, 0}, {tcs + 1, 0}, {tcs + 2, 0x01}, {tcs + 3, 0x14}}), Spec(2)})},
      {"t-big-endian", Input(0x2D, 0x05, {Spec(1 + 4 * 5 + 32 * 1), Spec(1)})},
      {"t-legacy-1050", Input(0x09, 0x01, {Spec(2 + 32 * 4)})},
      {"t-legacy-1050-count", Input(0x09, 0x01, {Spec(2, {{numMatiere, 0x80}})})},
      {"t-legacy-1050-long-name", Input(0x09, 0x01, {Spec(2 + 32 * 2, {{7 * 70 + 4, 0x7F}})})},
      {"t-old-modes", Input(0x19, 0x01, {Spec(3 + 4 * 4)})},
      {"t-shad-806", Input(0x0A, 0x02, {Spec(0 + 2 * 3 + 16 * 2)})},
      {"t-shad-806-long-name", Input(0x0A, 0x02, {Spec(0 + 2 * 2, {{3 * 36, 0xF0}})})},
      {"t-shad-953", Input(0x4A, 0x02, {Spec(1 + 2 * 3 + 16 * 5)})},
      {"t-shad-953-long-name", Input(0x4A, 0x02, {Spec(1 + 2 * 1, {{3 * 36, 0x21}})})},
      {"t-shad-and-shac", Input(0x0E, 0x06, {Spec(0 + 2 * 2), Spec(4)})},
  };
  for (const auto& s : seeds) {
    // The first failed write ends the run with 1, leaving the seeds already written in the folder.
    if (!Save(dir + "/" + s.name, s.input)) {
      std::fprintf(stderr, "fuzz_document_blocks_seeds: cannot write %s/%s\n", dir.c_str(), s.name);
      return 1;
    }
  }
  return 0;
}
