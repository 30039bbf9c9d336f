// Shared pieces of the scene library tests: a recording feedback, a scene
// with every kind of element, a deep comparison, and a walker over the file's
// sections that knows the documented layout (independently of the library).
#pragma once

#include "slvkit/SlvKit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace slvtest {

using namespace SlvKit;
using Bytes = std::vector<unsigned char>;

// Each warning is copied into a string, so the texts outlive the call that delivered them. check()
// returns answer as it stands, so a test sets it before the run and reads checks afterwards to
// learn how often it was asked.
struct RecordingFeedback : ISlvFeedback {
  std::vector<std::string> warnings;
  bool answer = true;
  int checks = 0;
  void warning(ISlvMgr*, const char* text) override { warnings.emplace_back(text); }
  bool check() override {
    ++checks;
    return answer;
  }
  bool saw(const std::string& part) const {
    for (const auto& w : warnings)
      if (w.find(part) != std::string::npos) return true;
    return false;
  }
  // Each text gets its own newline, so warnings "a" and "b" give "a\nb\n", and none give an empty
  // string.
  std::string all() const {
    std::string s;
    for (const auto& w : warnings) s += w + "\n";
    return s;
  }
};

// A failed creation is recorded as a test failure, but the pointer is returned all the same.
// ASSERT_TRUE cannot be used here, because it needs a function that returns void.
inline TSlvComPtr<ISlvMgr> newManager(ISlvFeedback* feedback = nullptr) {
  TSlvComPtr<ISlvMgr> m;
  EXPECT_TRUE(ISlvMgr::newSlvMgr(m.put(), eVersionSLV50, feedback));
  return m;
}

inline void setIndices(ISlvList<std::uint32_t>* list, std::initializer_list<std::uint32_t> values) {
  for (std::uint32_t v : values) *list->add(-1) = v;
}

// Geometry with points and faces (with holes and materials), two layers, a
// camera showing one of them, lights of each type, an instance placing the
// geometry, and shaders; every value distinct from its default.
inline void buildFullScene(ISlvMgr* m) {
  // The last two bytes are the UTF-8 form of one accented letter, so the creator text is longer in
  // bytes than in characters.
  m->setInfo("Solvane Export \xC3\xA9", "8.0.1");
  for (int i = 0; i < 3; ++i) {
    ISlvShader* s = m->propertiesManager()->add(-1);
    s->identity()->setName(("material " + std::to_string(i)).c_str());
    s->setParamA(1 + i);
    // The loop index goes into a different channel of each colour, so no two shaders are alike and
    // swapped colours show. For i = 2, colorA is {0, 12, 20, 30} and colorB is {0, 40, 52, 60}.
    s->setColorA(SlvColor{0, std::uint8_t(10 + i), 20, 30});
    s->setColorB(SlvColor{0, 40, std::uint8_t(50 + i), 60});
    s->setParamB(100.0 + i);
  }
  ISlvGeometry* g = m->objects()->add(-1);
  g->identity()->setName("geometry");
  // Point 2 is (3.0, -0.5, 2e-300). The last value is far below what a float can hold, so a
  // coordinate narrowed to float on the way would come back as zero.
  for (int i = 0; i < 9; ++i) *g->points()->add(-1) = SlvVec3{i * 1.5, -i * 0.25, 1e-300 * i};
  ISlvFace* f0 = g->faces()->add(-1);
  f0->setMaterial(0);
  f0->setParamA(1);
  setIndices(f0->indices(), {0, 1, 2});
  ISlvFace* f1 = g->faces()->add(-1);
  f1->setMaterial(2);
  f1->setParamA(7);
  setIndices(f1->indices(), {0, 1, 2, 3, 4, 5});
  setIndices(f1->holes()->add(-1)->indices(), {6, 7, 8});
  // The second hole shares points 6, 7 and 8 with the first but lists them downwards and has one
  // more index, so both the length of a hole and the order within it matter.
  setIndices(f1->holes()->add(-1)->indices(), {8, 7, 6, 5});
  ISlvFace* f2 = g->faces()->add(-1);
  // -1 lies outside the shader positions 0 to 2, which puts a negative material through the round
  // trip. This face also leaves paramA unset and has no holes.
  f2->setMaterial(-1);
  setIndices(f2->indices(), {3, 4, 5, 6});

  ISlvLayer* l1 = m->layers()->add(-1);
  l1->identity()->setName("Layer1");
  ISlvLayer* l2 = m->layers()->add(-1);
  l2->identity()->setName("Layer \xE2\x82\xAC");

  ISlvCamera* c = m->cameras()->add(-1);
  c->identity()->setName("CAM1");
  // Eye and target differ in z alone, by 200, so the camera looks straight down.
  const double eye[3] = {1, 2, 3}, target[3] = {1, 2, -197};
  c->setPosition(eye);
  c->setTarget(target);
  c->setParamA(120.0);
  c->setParamB(0.5);
  c->commit();
  *c->options()->layerIds()->add(-1) = l1->identity()->id();

  // The lights share one name, so the name alone cannot tell them apart. Type 0 never gets a
  // target and type 1 is the one without shadows; type 2 has position (0, 0, 502) and target (10,
  // 20, 2).
  for (int type = 0; type < 3; ++type) {
    ISlvLight* l = m->lights()->add(-1);
    l->identity()->setName("L1");
    l->setType(type);
    l->setParamA(1);
    l->setColor(SlvColor{0, 178, std::uint8_t(100 + type), 178});
    const double pos[3] = {0, 0, 500.0 + type}, tgt[3] = {10, 20, double(type)};
    l->setPosition(pos);
    if (type != 0) l->setTarget(tgt);
    l->setShadows(type != 1);
    l->setParamB(2.0);
  }

  ISlvInstance* x = m->instances()->add(-1);
  x->identity()->setName("DrawingExport");
  // The instance is tied to its layer and geometry by id, so both have to be in the scene before
  // this point.
  x->setLayer(m->layers()->get(0)->identity()->id());
  x->setKind("ModelObject");
  x->reference()->setId(g->identity()->id());
}

inline void expectSame(const SlvVec3& a, const SlvVec3& b, const std::string& what) {
  // Bitwise: a round trip must not change a single bit.
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << what;
}

inline void expectIdentity(ISlvIdentity* a, ISlvIdentity* b, const std::string& what) {
  EXPECT_EQ(a->id(), b->id()) << what;
  EXPECT_STREQ(a->name(), b->name()) << what;
}

inline void expectIndices(ISlvList<std::uint32_t>* a, ISlvList<std::uint32_t>* b, const std::string& what) {
  // The counts are checked first, so that b is never asked for an index past its end. A mismatch
  // leaves this helper only; the caller carries on with its next comparison.
  ASSERT_EQ(a->count(), b->count()) << what;
  for (int i = 0; i < a->count(); ++i) EXPECT_EQ(*a->get(i), *b->get(i)) << what << " index " << i;
}

// Every getter of every element, ids included.
inline void expectScenesEqual(ISlvMgr* a, ISlvMgr* b) {
  EXPECT_STREQ(a->infoCreator(), b->infoCreator());
  EXPECT_STREQ(a->infoVersion(), b->infoVersion());

  // A differing count ends the whole comparison here, which keeps the loops within b's lists but
  // leaves later kinds of element uncompared. The calling test itself is not stopped.
  ASSERT_EQ(a->propertiesManager()->count(), b->propertiesManager()->count());
  for (int i = 0; i < a->propertiesManager()->count(); ++i) {
    ISlvShader *x = a->propertiesManager()->get(i), *y = b->propertiesManager()->get(i);
    std::string w = "shader " + std::to_string(i);
    expectIdentity(x->identity(), y->identity(), w);
    EXPECT_EQ(x->paramA(), y->paramA()) << w;
    EXPECT_EQ(x->colorA(), y->colorA()) << w;
    EXPECT_EQ(x->colorB(), y->colorB()) << w;
    EXPECT_EQ(x->paramB(), y->paramB()) << w;
  }
  ASSERT_EQ(a->layers()->count(), b->layers()->count());
  for (int i = 0; i < a->layers()->count(); ++i)
    expectIdentity(a->layers()->get(i)->identity(), b->layers()->get(i)->identity(), "layer " + std::to_string(i));

  ASSERT_EQ(a->objects()->count(), b->objects()->count());
  for (int i = 0; i < a->objects()->count(); ++i) {
    ISlvGeometry *x = a->objects()->get(i), *y = b->objects()->get(i);
    std::string w = "object " + std::to_string(i);
    expectIdentity(x->identity(), y->identity(), w);
    // This looks at y alone, so the arguments are not interchangeable: b is the scene that was
    // read back.
    EXPECT_EQ(nullptr, y->propertiesManager());
    ASSERT_EQ(x->points()->count(), y->points()->count()) << w;
    for (int p = 0; p < x->points()->count(); ++p) expectSame(*x->points()->get(p), *y->points()->get(p), w);
    ASSERT_EQ(x->faces()->count(), y->faces()->count()) << w;
    for (int f = 0; f < x->faces()->count(); ++f) {
      ISlvFace *fx = x->faces()->get(f), *fy = y->faces()->get(f);
      std::string wf = w + " face " + std::to_string(f);
      EXPECT_EQ(fx->material(), fy->material()) << wf;
      EXPECT_EQ(fx->paramA(), fy->paramA()) << wf;
      expectIndices(fx->indices(), fy->indices(), wf);
      ASSERT_EQ(fx->holes()->count(), fy->holes()->count()) << wf;
      for (int h = 0; h < fx->holes()->count(); ++h)
        expectIndices(fx->holes()->get(h)->indices(), fy->holes()->get(h)->indices(), wf + " hole");
    }
  }
  ASSERT_EQ(a->cameras()->count(), b->cameras()->count());
  for (int i = 0; i < a->cameras()->count(); ++i) {
    ISlvCamera *x = a->cameras()->get(i), *y = b->cameras()->get(i);
    std::string w = "camera " + std::to_string(i);
    expectIdentity(x->identity(), y->identity(), w);
    expectSame(x->position(), y->position(), w);
    expectSame(x->target(), y->target(), w);
    EXPECT_EQ(x->paramA(), y->paramA()) << w;
    EXPECT_EQ(x->paramB(), y->paramB()) << w;
    EXPECT_EQ(x->committed(), y->committed()) << w;
    ISlvList<SlvId>*lx = x->options()->layerIds(), *ly = y->options()->layerIds();
    ASSERT_EQ(lx->count(), ly->count()) << w;
    for (int k = 0; k < lx->count(); ++k) EXPECT_EQ(*lx->get(k), *ly->get(k)) << w;
  }
  ASSERT_EQ(a->lights()->count(), b->lights()->count());
  for (int i = 0; i < a->lights()->count(); ++i) {
    ISlvLight *x = a->lights()->get(i), *y = b->lights()->get(i);
    std::string w = "light " + std::to_string(i);
    expectIdentity(x->identity(), y->identity(), w);
    EXPECT_EQ(x->type(), y->type()) << w;
    EXPECT_EQ(x->paramA(), y->paramA()) << w;
    EXPECT_EQ(x->color(), y->color()) << w;
    expectSame(x->position(), y->position(), w);
    expectSame(x->target(), y->target(), w);
    EXPECT_EQ(x->shadows(), y->shadows()) << w;
    EXPECT_EQ(x->paramB(), y->paramB()) << w;
  }
  ASSERT_EQ(a->instances()->count(), b->instances()->count());
  for (int i = 0; i < a->instances()->count(); ++i) {
    ISlvInstance *x = a->instances()->get(i), *y = b->instances()->get(i);
    std::string w = "instance " + std::to_string(i);
    expectIdentity(x->identity(), y->identity(), w);
    EXPECT_EQ(x->layer(), y->layer()) << w;
    EXPECT_STREQ(x->kind(), y->kind()) << w;
    EXPECT_EQ(x->reference()->id(), y->reference()->id()) << w;
  }
}

inline Bytes writeToBytes(ISlvMgr* m) {
  CSlvMemoryWriteStream out;
  m->write(out, 0);
  // Nothing here closes the stream, so this holds write() to closing it by itself.
  EXPECT_TRUE(out.closed());
  return out.data();
}

inline bool readBytes(ISlvMgr* m, const Bytes& bytes) {
  CSlvMemoryReadStream in(bytes.data(), bytes.size());
  // The result is passed on instead of asserted, so a test can feed input that it expects to be
  // refused.
  return m->read(in, 0);
}

inline ISlvMgr::eReadability readabilityOf(const Bytes& bytes, CSlvVersion* version = nullptr) {
  CSlvMemoryReadStream in(bytes.data(), bytes.size());
  ISlvMgr::eReadability r{};
  CSlvVersion v;
  // The return value is ignored on purpose of the result: the classification in r is handed back
  // for rejected input too.
  ISlvMgr::checkFormat2(in, r, v, nullptr, 0);
  EXPECT_EQ(0u, in.tell()) << "checkFormat2 must leave the stream where it found it";
  if (version) *version = v;
  return r;
}

// ---- the documented layout, read independently of the library

inline std::uint32_t crc32cBitwise(const unsigned char* p, std::size_t n) {
  // CRC-32C in its reflected form, one bit at a time and without a table. The nine ASCII digits
  // "123456789" give 0xE3069283, and no bytes at all give 0.
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

inline std::uint32_t get32(const Bytes& b, std::size_t at) {
  // Lowest byte first: 78 56 34 12 reads as 0x12345678. Each byte is widened before its shift,
  // since a byte of 0x80 or more shifted by 24 as an int would reach the sign bit. The caller
  // makes sure that four bytes exist at the offset.
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
inline std::uint64_t get64(const Bytes& b, std::size_t at) {
  return std::uint64_t(get32(b, at)) | std::uint64_t(get32(b, at + 4)) << 32;
}
inline void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  // The put functions overwrite bytes in place and never grow the buffer.
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
inline void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
inline void put64(Bytes& b, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

constexpr std::size_t kHeaderSize = 32;

// The checksum covers bytes 0 to 27 and sits in the last four of the 32, so this has to run after
// every other change to the header.
inline void fixHeaderCrc(Bytes& b) { put32(b, 28, crc32cBitwise(b.data(), 28)); }

// A section is a 4-byte tag, an 8-byte length, the payload and a 4-byte checksum. With start 32
// and length 100, the payload begins at 44 and the next section at 148.
struct Section {
  std::string tag;
  std::size_t start;    // offset of the tag
  std::size_t payload;  // offset of the payload
  std::size_t length;   // payload bytes
  std::size_t end() const { return payload + length + 4; }
};

inline std::vector<Section> sectionsOf(const Bytes& b) {
  std::vector<Section> out;
  std::size_t at = kHeaderSize;
  // The header holds the number of sections at offset 16. The walk follows the length fields as
  // they stand, so take the offsets while the file is still well formed and damage it afterwards.
  std::uint32_t n = get32(b, 16);
  for (std::uint32_t i = 0; i < n; ++i) {
    Section s{std::string(reinterpret_cast<const char*>(&b[at]), 4), at, at + 12,
              static_cast<std::size_t>(get64(b, at + 4))};
    out.push_back(s);
    at = s.end();
  }
  EXPECT_EQ(at, b.size()) << "sections must cover the whole file";
  return out;
}

inline Section sectionNamed(const Bytes& b, const std::string& tag) {
  for (const Section& s : sectionsOf(b))
    if (s.tag == tag) return s;
  // This failure does not stop the test, and the empty Section returned next has all offsets at 0.
  ADD_FAILURE() << "no section " << tag;
  return {};
}

// Recomputes the checksum of the section that starts at the given offset,
// after its length field may have been changed.
inline void fixSectionCrc(Bytes& b, std::size_t start) {
  std::size_t len = static_cast<std::size_t>(get64(b, start + 4));
  // The checksum covers tag, length and payload, and its place follows from the length: a section
  // at 32 with length 20 is summed over bytes 32 to 63 and stored at 64.
  put32(b, start + 12 + len, crc32cBitwise(&b[start], 12 + len));
}

}  // namespace slvtest
