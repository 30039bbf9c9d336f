// The checksum's two implementations, the crc32 instruction and the portable
// tables, against published vectors and a bit-at-a-time reference.
#include "SceneTestSupport.h"

#include "slvkit/Crc32c.h"

#include <ostream>
#include <random>

namespace SlvKit::detail {
// Runs the same checks once for each checksum implementation, with the fixture's parameter saying
// which one. Before a test the fixture selects that implementation through a setting that belongs
// to the library, not to the test object, and afterwards it puts the setting back. Expected values
// come from fixed vectors or from crc32cBitwise, so the two paths are not merely compared with
// each other. This printer gives gtest a readable parameter in failure messages.
void PrintTo(CrcPath path, std::ostream* os) { *os << (path == CrcPath::kPortable ? "portable" : "sse4.2"); }
}  // namespace SlvKit::detail

namespace slvtest {
namespace {

using SlvKit::detail::CrcPath;
using SlvKit::detail::crc32c;
using SlvKit::detail::crc32cForcePortable;
using SlvKit::detail::crc32cPath;
using SlvKit::detail::crc32cUpdate;
using SlvKit::detail::kCrcInit;

class Crc32c : public ::testing::TestWithParam<CrcPath> {
 protected:
  void SetUp() override {
    crc32cForcePortable(GetParam() == CrcPath::kPortable);
    // Passing false only lifts the override, so without the instruction the portable path stays in
    // use; skipping keeps that run from passing as a test of the instruction.
    if (crc32cPath() != GetParam()) GTEST_SKIP() << "this CPU has no crc32 instruction";
  }
  void TearDown() override { crc32cForcePortable(false); }

  static Bytes noise(std::size_t n) {
    std::mt19937 gen(12345);
    Bytes b(n);
    for (auto& x : b) x = static_cast<unsigned char>(gen());
    return b;
  }
};

TEST_P(Crc32c, PublishedVectors) {
  Bytes zeros(32, 0), ones(32, 0xFF), up(32), down(32);
  for (int i = 0; i < 32; ++i) {
    up[i] = static_cast<unsigned char>(i);
    down[i] = static_cast<unsigned char>(31 - i);
  }
  const std::string check = "123456789";
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint32_t crc;
  } cases[] = {
      {"empty", {}, 0x00000000u},
      {"123456789", Bytes(check.begin(), check.end()), 0xE3069283u},
      {"32 zeros", zeros, 0x8A9136AAu},
      {"32 bytes 0xFF", ones, 0x62A8AB43u},
      {"0 to 31", up, 0x46DD794Eu},
      {"31 to 0", down, 0x113FDB5Cu},
  };
  for (const Case& c : cases) EXPECT_EQ(c.crc, crc32c(c.bytes.data(), c.bytes.size())) << c.name;
}

// Lengths and start offsets around the word size and the fast path's three
// lanes of 8192 bytes.
TEST_P(Crc32c, AgreesWithTheBitwiseReferenceAtEveryBoundary) {
  // The furthest access is offset 7 plus length 3 * 24576 + 13, which ends 20 bytes past the three
  // blocks and so within the spare 64.
  const Bytes data = noise(3 * 24576 + 64);
  for (std::size_t length : {1u, 7u, 8u, 9u, 63u, 24575u, 24576u, 24577u, 2 * 24576u + 5, 3 * 24576u + 13})
    for (std::size_t offset = 0; offset < 8; ++offset)
      ASSERT_EQ(crc32cBitwise(data.data() + offset, length), crc32c(data.data() + offset, length))
          << "length " << length << ", offset " << offset;
}

TEST_P(Crc32c, PiecesGiveTheChecksumOfTheWhole) {
  const Bytes data = noise(100000);
  for (std::size_t piece : {1u, 3u, 8u, 1000u, 24576u, 30000u}) {
    std::uint32_t state = kCrcInit;
    for (std::size_t at = 0; at < data.size(); at += piece)
      state = crc32cUpdate(state, data.data() + at, std::min(piece, data.size() - at));
    // crc32cUpdate hands back the raw state, so the final inversion is left to the caller.
    EXPECT_EQ(crc32cBitwise(data.data(), data.size()), state ^ 0xFFFFFFFFu) << "pieces of " << piece;
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, Crc32c, ::testing::Values(CrcPath::kPortable, CrcPath::kSse42),
                         [](const auto& info) { return info.param == CrcPath::kPortable ? "Portable" : "Sse42"; });

}  // namespace
}  // namespace slvtest
