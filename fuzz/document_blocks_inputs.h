// The input format of fuzz_document_blocks, shared by the fuzzer and the
// program that writes its seeds.
//
// Byte 0, the objects and their prefixes:
//   bit 0  'SO4D' present        bits 4-5 its prefix: 0 none (the bytes as
//   bit 1  'SHAD' present                 they are), 1 a header of code 1,
//   bit 2  'SHAC' present                 2 a header of code 2, 3 a header
//   bit 3  load the colour table          of code 1 and version 0
//                                bits 6-7 the same for 'SHAD'
// Byte 1, how each object's bytes are given:
//   bit 0 'SO4D', bit 1 'SHAD', bit 2 'SHAC': set, the bytes are a template
//   number and patches (below); clear, the bytes are the object's payload.
// Then for each object present, in the order 'SO4D', 'SHAD', 'SHAC', a
// 16-bit little-endian length and that many bytes (fewer when the input
// ends first).
//
// A templated object: one byte names a well-formed record (see the Template
// functions), then each 3 bytes are a patch: a 16-bit little-endian offset,
// taken modulo the record's size, and the byte to put there. Small inputs thus
// reach every field of the large records, and mutations land on them.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "materials/DocumentBlocks.h"

namespace fuzz_blocks {

using Bytes = std::vector<unsigned char>;

inline void Put16(Bytes& b, size_t at, unsigned v, bool big) {
  b.at(at + (big ? 1 : 0)) = static_cast<unsigned char>(v);
  b.at(at + (big ? 0 : 1)) = static_cast<unsigned char>(v >> 8);
}
inline void Put32(Bytes& b, size_t at, unsigned v, bool big) {
  for (int i = 0; i < 4; ++i) b.at(at + (big ? 3 - i : i)) = static_cast<unsigned char>(v >> (8 * i));
}
inline void PutUni(Bytes& b, size_t at, const std::string& s, bool big) {
  Put16(b, at, unsigned(s.size()), big);
  for (size_t i = 0; i < s.size(); ++i) Put16(b, at + 2 + 2 * i, static_cast<unsigned char>(s[i]), big);
}

// 'SO4D' records. id % 4: 0 version 1300 little-endian, 1 version 1300
// big-endian, 2 the 1050 form (big-endian, legacy entries used), 3 version 40
// little-endian. (id / 4) % 8 is the mode for 0, 1 and 3, and NumMatiere is
// (id / 32) % 8 with a matching TabColorSize.
inline Bytes SO4DTemplate(unsigned id) {
  const unsigned form = id % 4, mode = (id / 4) % 8, count = (id / 32) % 8;
  const bool big = form == 1 || form == 2;
  Bytes r(sizeof(DataTabShader), 0);
  const int version = form == 2 ? 1050 : form == 3 ? 40 : 1300;
  Put32(r, offsetof(DataTabShader, Version), unsigned(version), big);
  for (int j = 0; j < kLegacyEntryCount; ++j) {
    size_t e = offsetof(DataTabShader, LegacyTable) + j * sizeof(LegacyShaderEntry);
    r[e + offsetof(LegacyShaderEntry, visible)] = 1;
    Put16(r, e + offsetof(LegacyShaderEntry, mIndex), 0xFFFF, big);
  }
  if (form == 2) {
    const int used[] = {0, 7, 100, 255};
    for (int k = 0; k < 4; ++k) {
      size_t e = offsetof(DataTabShader, LegacyTable) + used[k] * sizeof(LegacyShaderEntry);
      PutUni(r, e, "Legacy " + std::to_string(k), true);
      Put16(r, e + offsetof(LegacyShaderEntry, mIndex), unsigned(k), true);
    }
  }
  Put16(r, offsetof(DataTabShader, NumMatiere), count, big);
  Put16(r, offsetof(DataTabShader, ShaderInfo), form == 2 ? 1 : mode, big);
  Put16(r, offsetof(DataTabShader, IgnoredKey), 0xFFFF, big);
  Put32(r, offsetof(DataTabShader, TabColorSize), count * unsigned(kColorRecordDOSize), big);
  r[offsetof(DataTabShader, Written)] = 1;
  return r;
}

// 'SHAD' records with used entries at 3, 17 and 200. id % 2: 0 version 806
// big-endian, 1 version 953 little-endian (for a header of code 1). The count
// is (id / 2) % 8, the mode (id / 16) % 8.
inline Bytes SHADTemplate(unsigned id) {
  const bool big = id % 2 == 0;
  Bytes r(sizeof(DataTabShader_old), 0);
  for (int j = 0; j < kLegacyEntryCount; ++j)
    Put16(r, j * sizeof(OldShaderEntry) + offsetof(OldShaderEntry, mIndex), 0xFFFF, big);
  const char* names[] = {"Wood", "Brick", "Glass"};
  const int at[] = {3, 17, 200};
  for (int k = 0; k < 3; ++k) {
    size_t e = at[k] * sizeof(OldShaderEntry);
    r[e] = static_cast<unsigned char>(std::strlen(names[k]));
    std::memcpy(&r[e + 1], names[k], std::strlen(names[k]));
    r[e + offsetof(OldShaderEntry, visible)] = 1;
    Put16(r, e + offsetof(OldShaderEntry, mIndex), unsigned(k), big);
  }
  Put16(r, offsetof(DataTabShader_old, count), (id / 2) % 8, big);
  Put16(r, offsetof(DataTabShader_old, mode), (id / 16) % 8, big);
  Put32(r, offsetof(DataTabShader_old, version), big ? 806 : 953, big);
  return r;
}

// id % 8 'SHAC' records of distinct colours and names, in the machine's order.
inline Bytes SHACTemplate(unsigned id) {
  const unsigned count = id % 8;
  Bytes r(size_t(count) * kColorRecordDOSize, 0);
  for (unsigned i = 0; i < count; ++i) {
    size_t e = size_t(i) * kColorRecordDOSize;
    Put16(r, e + offsetof(ColorRecordDO, red), 0x1000 * i, false);
    Put16(r, e + offsetof(ColorRecordDO, green), 0x8000, false);
    Put16(r, e + offsetof(ColorRecordDO, blue), 0xFFFF - i, false);
    PutUni(r, e + offsetof(ColorRecordDO, name), "Material " + std::to_string(i), false);
    r[e + offsetof(ColorRecordDO, visible)] = 1;
  }
  return r;
}

// A templated object's bytes -> the record.
inline Bytes Expand(Bytes (*make)(unsigned), const Bytes& spec) {
  if (spec.empty()) return {};
  Bytes r = make(spec[0]);
  if (r.empty()) return r;
  for (size_t i = 1; i + 2 < spec.size(); i += 3) {
    size_t offset = (spec[i] | size_t(spec[i + 1]) << 8) % r.size();
    r[offset] = spec[i + 2];
  }
  return r;
}

// An input from its two flag bytes and its objects' bytes.
inline Bytes Input(unsigned char objects, unsigned char templated, const std::vector<Bytes>& parts) {
  Bytes in = {objects, templated};
  for (const Bytes& p : parts) {
    in.push_back(static_cast<unsigned char>(p.size()));
    in.push_back(static_cast<unsigned char>(p.size() >> 8));
    in.insert(in.end(), p.begin(), p.end());
  }
  return in;
}

}  // namespace fuzz_blocks
