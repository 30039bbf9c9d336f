// Any bytes given to checkFormat2 and read: no crash, no hang, no allocation
// beyond what the input justifies, and whatever reads also writes and reads
// back to the same bytes. Each input is tried once as it is and once with its
// checksums made right, so that mutations inside sections reach the parts
// behind the checksum test (the consistency check, writing) as well.
#include "fuzz/scene_checksums.h"
#include "slvkit/SlvKit.h"

#include <cstdlib>
#include <cstring>

using namespace SlvKit;

namespace {

struct Feedback : ISlvFeedback {
  void warning(ISlvMgr*, const char* text) override {
    if (std::strchr(text, '\n')) std::abort();  // warnings are single lines
  }
  bool check() override { return true; }
};

std::vector<unsigned char> rewrite(ISlvMgr* m) {
  CSlvMemoryWriteStream out;
  m->write(out, 0);
  return out.data();
}

void tryInput(const std::uint8_t* data, std::size_t size) {
  CSlvMemoryReadStream in(data, size);
  ISlvMgr::eReadability readability{};
  CSlvVersion version;
  bool readable = ISlvMgr::checkFormat2(in, readability, version, nullptr, 0);
  if (in.tell() != 0 || readability < ISlvMgr::eNotASceneFile || readability > ISlvMgr::eNewerMajorVersion)
    std::abort();

  Feedback feedback;
  TSlvComPtr<ISlvMgr> m;
  if (!ISlvMgr::newSlvMgr(m.put(), eVersionSLV50, &feedback)) std::abort();
  if (!m->read(in, 0)) return;
  if (!readable) std::abort();

  std::vector<unsigned char> first = rewrite(m.get());
  TSlvComPtr<ISlvMgr> again;
  ISlvMgr::newSlvMgr(again.put(), eVersionSLV50, &feedback);
  CSlvMemoryReadStream back(first.data(), first.size());
  if (!again->read(back, 0)) std::abort();
  if (rewrite(again.get()) != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tryInput(data, size);
  std::vector<unsigned char> fixed(data, data + size);
  if (fuzz_scene::FixChecksums(fixed) && std::memcmp(fixed.data(), data, size) != 0) tryInput(fixed.data(), fixed.size());
  return 0;
}
