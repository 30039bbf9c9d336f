// Damaged, truncated and hostile files: checkFormat2 answers the documented
// readability, read answers false and leaves the scene as it was.
#include "SceneTestSupport.h"

namespace slvtest {
namespace {

// Takes the bytes of one valid scene, damages a copy in a chosen place and checks how the library
// answers. Most cases go through expectReadFails, which reads the copy into a manager already
// holding one layer and checks that this layer survives. An edit meant to reach a deeper check has
// to repair the section or header checksum afterwards, or the checksum would reject it first.
// Field positions are not hard-coded for the whole file but walked from the section start, so they
// follow the lengths stored in the scene. The last tests cover input that must still be read.
class DamagedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    auto m = newManager();
    buildFullScene(m.get());
    good = writeToBytes(m.get());
    target = newManager(&feedback);
    target->layers()->add(-1)->identity()->setName("before");
  }

  // read must fail and keep the scene that was there before.
  void expectReadFails(const Bytes& bytes, const std::string& what) {
    // Old warnings are dropped so that "read failed" can only come from this read, as target and
    // feedback are reused across many cases.
    feedback.warnings.clear();
    EXPECT_FALSE(readBytes(target.get(), bytes)) << what;
    // Fatal, because the next line dereferences layer 0. It leaves only this helper, so a caller
    // that should stop has to look at HasFailure itself.
    ASSERT_EQ(1, target->layers()->count()) << what;
    EXPECT_STREQ("before", target->layers()->get(0)->identity()->name()) << what;
    EXPECT_EQ(0, target->objects()->count()) << what;
    EXPECT_TRUE(feedback.saw("read failed")) << what << "\n" << feedback.all();
  }

  Bytes good;
  // Declared before target, which is given its address: members are destroyed in reverse order, so
  // target lets go of its manager first.
  RecordingFeedback feedback;
  TSlvComPtr<ISlvMgr> target;
};

// n must not exceed b.size(), as the end iterator is not clamped.
Bytes prefix(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

TEST_F(DamagedFile, HeaderTable) {
  struct Case {
    const char* name;
    Bytes bytes;
    ISlvMgr::eReadability expected;
    // The version is expected even from a damaged header once its bytes are there: a cut at 12
    // still yields 1.0, a cut at 8 yields 0.0.
    CSlvVersion version;
  };
  Bytes header = prefix(good, kHeaderSize);
  // Works on a copy of the bare header. With fixCrc the checksum matches again, so the edited
  // field itself has to decide the answer; without it the checksum stays wrong or, after a resize
  // to 12, is gone.
  auto edited = [&](auto edit, bool fixCrc = true) {
    Bytes b = header;
    edit(b);
    if (fixCrc) fixHeaderCrc(b);
    return b;
  };
  const std::string text = "solid cube\n  facet normal 0 0 1\n";
  std::vector<Case> cases = {
      {"empty", {}, ISlvMgr::eNotASceneFile, {0, 0}},
      {"some other file", Bytes(text.begin(), text.end()), ISlvMgr::eNotASceneFile, {0, 0}},
      {"magic cut short", prefix(good, 7), ISlvMgr::eNotASceneFile, {0, 0}},
      {"magic with a text-mode line end", edited([](Bytes& b) { b[4] = '\n'; }), ISlvMgr::eNotASceneFile, {0, 0}},
      {"magic only", prefix(good, 8), ISlvMgr::eDamagedHeader, {0, 0}},
      {"cut after the version", prefix(good, 12), ISlvMgr::eDamagedHeader, {1, 0}},
      {"cut inside the header", prefix(good, 27), ISlvMgr::eDamagedHeader, {1, 0}},
      {"header checksum wrong", edited([](Bytes& b) { b[20] ^= 1; }, false), ISlvMgr::eDamagedHeader, {1, 0}},
      {"header length too small", edited([](Bytes& b) { put32(b, 12, 16); }), ISlvMgr::eDamagedHeader, {1, 0}},
      {"header length beyond the file", edited([](Bytes& b) { put32(b, 12, 64); }), ISlvMgr::eDamagedHeader, {1, 0}},
      {"header length absurd", edited([](Bytes& b) { put32(b, 12, 0xFFFFFFF0u); }), ISlvMgr::eDamagedHeader, {1, 0}},
      {"major version 0", edited([](Bytes& b) { put16(b, 8, 0); }), ISlvMgr::eDamagedHeader, {0, 0}},
      {"newer major version", edited([](Bytes& b) { put16(b, 8, 2); }), ISlvMgr::eNewerMajorVersion, {2, 0}},
      {"newer major, rest unreadable", edited([](Bytes& b) { put16(b, 8, 9); b.resize(12); }, false),
       ISlvMgr::eNewerMajorVersion, {9, 0}},
      {"newer minor version", edited([](Bytes& b) { put16(b, 10, 7); }), ISlvMgr::eReadableNewerMinor, {1, 7}},
      {"header only", header, ISlvMgr::eReadableCurrent, {1, 0}},
  };
  for (const Case& c : cases) {
    CSlvVersion v;
    EXPECT_EQ(c.expected, readabilityOf(c.bytes, &v)) << c.name;
    EXPECT_EQ(c.version, v) << c.name << ": " << v.toString();
    expectReadFails(c.bytes, c.name);
  }
  EXPECT_EQ(ISlvMgr::eReadableCurrent, readabilityOf(good));
}

TEST_F(DamagedFile, ReadabilityValuesAreTheDocumentedNumbers) {
  EXPECT_EQ(0, ISlvMgr::eNotASceneFile);
  EXPECT_EQ(1, ISlvMgr::eDamagedHeader);
  EXPECT_EQ(2, ISlvMgr::eReadableOlderMinor);
  EXPECT_EQ(3, ISlvMgr::eReadableCurrent);
  EXPECT_EQ(4, ISlvMgr::eReadableNewerMinor);
  EXPECT_EQ(5, ISlvMgr::eNewerMajorVersion);
  for (int r = 0; r <= 5; ++r)
    EXPECT_EQ(r >= 2 && r <= 4, ISlvMgr::isReadable(static_cast<ISlvMgr::eReadability>(r))) << r;
}

// Every cut of a valid file, whatever section it falls in.
TEST_F(DamagedFile, CutAtEveryLength) {
  for (std::size_t n = 0; n < good.size(); ++n) {
    Bytes b = prefix(good, n);
    // Only the header decides readability: 7 bytes are not a scene, 8 hold the magic but a damaged
    // header, and from kHeaderSize on the answer is "current" although sections are missing. The
    // read below must fail all the same.
    ISlvMgr::eReadability expected = n < 8             ? ISlvMgr::eNotASceneFile
                                     : n < kHeaderSize ? ISlvMgr::eDamagedHeader
                                                       : ISlvMgr::eReadableCurrent;
    ASSERT_EQ(expected, readabilityOf(b)) << "cut at " << n;
    expectReadFails(b, "cut at " + std::to_string(n));
    // Stops at the first bad cut, also when the fatal check fired inside expectReadFails, instead
    // of repeating the message for each remaining length.
    if (HasFailure()) return;
  }
}

// Offsets of the fields of the first record of a section, walked with the
// documented layout.
struct FirstRecord {
  // Absolute offsets into the file, not relative to the section.
  std::size_t count, length, id, nameLength, body;
};
FirstRecord firstRecord(const Bytes& b, const Section& s) {
  FirstRecord r;
  r.count = s.payload;
  r.length = s.payload + 4;
  r.id = r.length + 8;
  r.nameLength = r.id + 16;
  // The name has variable length, so the body is found by reading it. With a payload at 44 and a
  // 5-byte name: count 44, length 48, id 56, nameLength 72, body 81.
  r.body = r.nameLength + 4 + get32(b, r.nameLength);
  return r;
}

// Counts and lengths that promise more than the file holds. The checksums are
// made right again, so that the bound itself is what stops the read.
TEST_F(DamagedFile, CountsLargerThanTheFile) {
  Section geom = sectionNamed(good, "GEOM");
  FirstRecord g = firstRecord(good, geom);
  std::size_t points = g.body;
  // A point takes 24 bytes, three doubles, after the 4-byte count; 8 points put the face count 196
  // bytes further on.
  std::size_t faces = points + 4 + 24 * get32(good, points);
  std::size_t firstFaceIndices = faces + 4 + 8;
  // Steps over the index count, the indices and a 4-byte hole count. This holds only while the
  // first face of the scene has no holes, since hole data would follow that count.
  std::size_t secondFace = firstFaceIndices + 4 + 4 * get32(good, firstFaceIndices) + 4;
  std::size_t secondFaceHoles = secondFace + 8 + 4 + 4 * get32(good, secondFace + 8);
  Section info = sectionNamed(good, "INFO");
  Section layers = sectionNamed(good, "LAYR");
  Section cameras = sectionNamed(good, "CAMR");
  // The single byte in this sum is the flag that StructuralDamageBehindAValidChecksum sets to 2.
  std::size_t cameraLayerIds = firstRecord(good, cameras).body + 24 + 24 + 8 + 8 + 1;
  // These two checks prove that the walk landed on the intended fields; if buildFullScene changes,
  // they fail here instead of letting the cases overwrite other bytes.
  ASSERT_EQ(1u, get32(good, cameraLayerIds));
  ASSERT_EQ(2u, get32(good, secondFaceHoles));

  struct Case {
    const char* name;
    Section section;
    std::size_t at;
    std::uint64_t value;
    int width;
  };
  // Multiplied by 24 bytes per point, big no longer fits in 32 bits, while a million gives a
  // harmless-looking 24,000,000. Both kinds of count have to be refused.
  const std::uint32_t big = 0xFFFFFFFFu, fits = 1000000;
  std::vector<Case> cases = {
      {"object count", geom, g.count, big, 4},
      {"object count, small but too many", geom, g.count, 3, 4},
      {"object record length", geom, g.length, std::uint64_t{1} << 40, 8},
      {"object name length", geom, g.nameLength, big, 4},
      {"point count", geom, points, big, 4},
      {"point count, a million", geom, points, fits, 4},
      {"face count", geom, faces, big, 4},
      {"face count, a million", geom, faces, fits, 4},
      {"index count", geom, firstFaceIndices, big, 4},
      {"hole count", geom, secondFaceHoles, big, 4},
      {"creator length", info, info.payload, big, 4},
      {"layer count", layers, layers.payload, big, 4},
      {"layer name length", layers, firstRecord(good, layers).nameLength, 0x7FFFFFFF, 4},
      {"camera layer id count", cameras, cameraLayerIds, big, 4},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    if (c.width == 4) put32(b, c.at, static_cast<std::uint32_t>(c.value));
    else put64(b, c.at, c.value);
    fixSectionCrc(b, c.section.start);
    expectReadFails(b, c.name);
  }

  Bytes b = good;
  // No checksum is repaired here: a section claiming 2^62 bytes would have its checksum far beyond
  // the end of the file.
  put64(b, geom.start + 4, std::uint64_t{1} << 62);
  expectReadFails(b, "section length");
  EXPECT_TRUE(feedback.saw("truncated")) << feedback.all();
  b = good;
  put32(b, 16, 0xFFFFFFFFu);
  fixHeaderCrc(b);
  expectReadFails(b, "section count");
}

TEST_F(DamagedFile, AChangedByteFailsTheChecksumInEverySection) {
  for (const Section& s : sectionsOf(good)) {
    Bytes b = good;
    // Flips a bit in the last payload byte and leaves the stored checksum as it is.
    b[s.payload + s.length - 1] ^= 0x40;
    expectReadFails(b, s.tag);
  }
  // A point coordinate: structurally fine, so only the checksum can tell.
  Section geom = sectionNamed(good, "GEOM");
  Bytes b = good;
  // Skips the 4-byte point count; byte 10 after it lies in the first point's y, which occupies
  // bytes 8 to 15.
  b[firstRecord(good, geom).body + 4 + 10] ^= 0x01;
  expectReadFails(b, "point coordinate");
  EXPECT_TRUE(feedback.saw("checksum")) << feedback.all();
}

TEST_F(DamagedFile, StructuralDamageBehindAValidChecksum) {
  Section layers = sectionNamed(good, "LAYR");
  Section cameras = sectionNamed(good, "CAMR");
  struct Case {
    const char* name;
    std::function<void(Bytes&)> edit;
  };
  std::vector<Case> cases = {
      {"NUL inside a name",
       [&](Bytes& b) {
         // The text starts 4 bytes after nameLength, so this is the second character; the first
         // layer's name must have at least two.
         b[firstRecord(b, layers).nameLength + 5] = 0;
         fixSectionCrc(b, layers.start);
       }},
      {"flag other than 0 or 1",
       [&](Bytes& b) {
         b[firstRecord(b, cameras).body + 24 + 24 + 8 + 8] = 2;
         fixSectionCrc(b, cameras.start);
       }},
      {"record shorter than its fields",
       [&](Bytes& b) {
         // Ten bytes cannot even hold the 16-byte id that opens the record.
         put64(b, firstRecord(b, layers).length, 10);
         fixSectionCrc(b, layers.start);
       }},
      {"section appears twice",
       [&](Bytes& b) {
         // The section is copied out first because inserting a vector's own range into itself is
         // not allowed. Its checksum covers only its own bytes, so the copy stays valid and just
         // the header needs updating.
         Bytes copy(b.begin() + static_cast<long>(layers.start), b.begin() + static_cast<long>(layers.end()));
         b.insert(b.end(), copy.begin(), copy.end());
         put32(b, 16, get32(b, 16) + 1);
         fixHeaderCrc(b);
       }},
  };
  for (const Case& c : cases) {
    Bytes b = good;
    c.edit(b);
    expectReadFails(b, c.name);
  }
}

// Appends a section with the given tag and payload, counted in the header.
void appendSection(Bytes& b, const std::string& tag, const Bytes& payload) {
  std::size_t start = b.size();
  b.insert(b.end(), tag.begin(), tag.end());
  // Room for the length, which put64 writes at start + 4, so the tag must have exactly 4
  // characters. A 5-byte payload adds 4 + 8 + 5 + 4 = 21 bytes.
  b.resize(b.size() + 8);
  put64(b, start + 4, payload.size());
  b.insert(b.end(), payload.begin(), payload.end());
  b.resize(b.size() + 4);
  // Comes last for the section, once tag, length and payload are all in place.
  fixSectionCrc(b, start);
  put32(b, 16, get32(b, 16) + 1);
  fixHeaderCrc(b);
}

// Adds three bytes to the end of the first layer record (a field of a later
// version).
void growFirstLayerRecord(Bytes& b) {
  Section layers = sectionNamed(b, "LAYR");
  FirstRecord r = firstRecord(b, layers);
  // The stored record length counts the bytes after the length field itself, hence the 8.
  std::size_t end = r.length + 8 + get64(b, r.length);
  b.insert(b.begin() + static_cast<long>(end), {0xAA, 0xBB, 0xCC});
  put64(b, r.length, get64(b, r.length) + 3);
  // Both enclosing lengths must grow by the same 3 bytes, and before the checksum is made.
  // layers.length still holds the value from before the insertion.
  put64(b, layers.start + 4, layers.length + 3);
  fixSectionCrc(b, layers.start);
}

TEST_F(DamagedFile, NewerMinorVersionReadsWithItsUnknownPartsSkipped) {
  Bytes b = good;
  put16(b, 10, 3);
  fixHeaderCrc(b);
  appendSection(b, "XTRA", {1, 2, 3, 4, 5});
  growFirstLayerRecord(b);
  CSlvVersion v;
  ASSERT_EQ(ISlvMgr::eReadableNewerMinor, readabilityOf(b, &v));
  EXPECT_EQ(CSlvVersion(1, 3), v);

  RecordingFeedback fb;
  auto m = newManager(&fb);
  ASSERT_TRUE(readBytes(m.get(), b)) << fb.all();
  EXPECT_TRUE(fb.saw("section 'XTRA' of 5 bytes")) << fb.all();
  EXPECT_TRUE(fb.saw("newer version")) << fb.all();
  auto original = newManager();
  ASSERT_TRUE(readBytes(original.get(), good));
  expectScenesEqual(original.get(), m.get());
}

TEST_F(DamagedFile, CurrentVersionSkipsUnknownSectionsButNotStrayRecordBytes) {
  Bytes withSection = good;
  // The hex escape ends at Y, which is no hex digit, so the tag has 4 characters. The unprintable
  // one must appear escaped in the warning.
  appendSection(withSection, "X\x01YZ", {9});
  RecordingFeedback fb;
  auto m = newManager(&fb);
  EXPECT_TRUE(readBytes(m.get(), withSection)) << fb.all();
  EXPECT_TRUE(fb.saw("section 'X\\x01YZ'")) << fb.all();

  Bytes grown = good;
  // The version stays 1.0 here, so unlike in the test above the extra bytes count as damage.
  growFirstLayerRecord(grown);
  expectReadFails(grown, "stray record bytes");
}

TEST_F(DamagedFile, ChecksumOfAnUnknownSectionIsCheckedToo) {
  Bytes b = good;
  appendSection(b, "XTRA", {1, 2, 3});
  // The last 4 bytes are the checksum, so this is the final payload byte, 3 turned into 2.
  b[b.size() - 5] ^= 1;
  expectReadFails(b, "damaged unknown section");
}

TEST_F(DamagedFile, NoSectionsIsAnEmptySceneAndTrailingBytesAreIgnored) {
  Bytes header = prefix(good, kHeaderSize);
  put32(header, 16, 0);
  fixHeaderCrc(header);
  EXPECT_TRUE(readBytes(target.get(), header));
  EXPECT_EQ(0, target->layers()->count());

  Bytes trailing = good;
  // These bytes lie behind the last section counted in the header.
  trailing.insert(trailing.end(), 100, 0xEE);
  EXPECT_TRUE(readBytes(target.get(), trailing));
  EXPECT_EQ(2, target->layers()->count());
}

// A scene inside a larger stream is read from the stream's position.
TEST_F(DamagedFile, SceneEmbeddedAfterOtherBytes) {
  Bytes b(100, 0x55);
  b.insert(b.end(), good.begin(), good.end());
  CSlvMemoryReadStream in(b.data(), b.size());
  ASSERT_TRUE(in.seek(100));
  ISlvMgr::eReadability r{};
  CSlvVersion v;
  EXPECT_TRUE(ISlvMgr::checkFormat2(in, r, v, nullptr, 0));
  // The check must put the position back, or the read that follows would start past the magic.
  EXPECT_EQ(100u, in.tell());
  EXPECT_TRUE(target->read(in, 0)) << feedback.all();
}

}  // namespace
}  // namespace slvtest
