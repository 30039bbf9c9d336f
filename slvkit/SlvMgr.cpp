/*
 * Keeps one scene behind the manager interface, replaces it on a read and reports what is
 * inconsistent in it. A read fills a separate scene, has it checked if the feedback agrees, and
 * only then swaps it in; a write checks the held scene first, then passes it to the writer and
 * closes the stream. Each of the two runs with its own warning sink, which counts warnings by
 * kind, forwards the first of each kind and sums up the rest at the end. Element ids come from a
 * random generator kept per thread.
 */
#include "slvkit/Scene.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>

namespace SlvKit {
namespace detail {

namespace {

// Steps the state by an odd constant, so it runs through all 2^64 values before repeating, then
// mixes a copy of it into the result. The caller's state is changed by each call.
std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Mixes several sources by xor, so one weak or missing source does not cancel the others.
// std::random_device may throw, which is why it stands alone in a try block.
std::uint64_t seed() {
  std::uint64_t s = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  try {
    std::random_device rd;
    s ^= (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  } catch (...) {
    // The clock and the address below still separate runs and threads.
  }
  static std::atomic<std::uint64_t> counter{0};
  s ^= reinterpret_cast<std::uintptr_t>(&s) * 0x9E3779B97F4A7C15ull;
  // The counter lands in the top 16 bits, so threads that start at the same clock tick still get
  // different contributions here; its low 16 bits are the ones that survive the shift.
  s ^= counter.fetch_add(1) << 48;
  return s;
}

// Gives 32 lowercase digits in byte order, high half first: a byte 0x4A becomes "4a".
std::string hexId(const SlvId& id) {
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (std::uint8_t b : id.bytes) {
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s;
}

// Orders ids by their bytes as unsigned values, the first byte weighing most. Sorting and binary
// search in checkScene must both use this order, or lookups would miss ids that are present.
bool idLess(const SlvId& a, const SlvId& b) { return std::memcmp(a.bytes, b.bytes, 16) < 0; }

}  // namespace

SlvId newId() {
  // Random ids in the layout of version 4 UUIDs: unique without coordination
  // between managers, processes or machines.
  thread_local std::uint64_t state = seed();
  std::uint64_t a = splitmix64(state), b = splitmix64(state);
  SlvId id;
  for (int i = 0; i < 8; ++i) {
    id.bytes[i] = static_cast<std::uint8_t>(a >> (8 * i));
    id.bytes[8 + i] = static_cast<std::uint8_t>(b >> (8 * i));
  }
  // These two lines fix the version and variant bits: 0xAB in byte 6 becomes 0x4B, and 0xFF in
  // byte 8 becomes 0xBF. Since byte 6 is then at least 0x40, a new id can never be the all-zero
  // "no id".
  id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);
  id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);
  return id;
}

// Counts one warning of the kind and tells whether it may still be sent. Call it once per finding,
// since refused calls count too and feed the total in finish(). The kind pointer is stored, not
// its text, so it must stay valid until finish(); string literals do.
bool WarningSink::admit(const char* kind) {
  if (!feedback_) return false;
  auto it = std::find_if(kinds_.begin(), kinds_.end(), [&](const Kind& k) { return std::strcmp(k.name, kind) == 0; });
  if (it == kinds_.end()) {
    kinds_.push_back(Kind{kind, 0});
    it = kinds_.end() - 1;
  }
  return ++it->seen <= kMaxPerKind;
}

// Uses feedback_ without a null test, so call it only after admit() has returned true.
void WarningSink::emit(const std::string& text) {
  try {
    feedback_->warning(mgr_, text.c_str());
  } catch (...) {
    // A failing receiver must not turn a read into a crash or a throw.
  }
}

// Sends one summary line for each kind that went over the limit: a kind seen kMaxPerKind + 7 times
// gives "7 more warnings". Clearing the kinds afterwards restarts the counts.
void WarningSink::finish() {
  if (!feedback_) return;
  for (const Kind& k : kinds_) {
    if (k.seen <= kMaxPerKind) continue;
    std::string text = std::to_string(k.seen - kMaxPerKind) + " more warnings of this kind left out: " + k.name;
    try {
      feedback_->warning(mgr_, text.c_str());
    } catch (...) {
    }
  }
  kinds_.clear();
}

namespace {

// The largest index alone decides: with 8 points a maximum of 7 passes and 8 fails. With no points
// every contour fails.
bool contourFine(const IndexList& list, std::uint64_t points) {
  std::uint32_t n = list.size();
  if (n < 3) return false;
  const std::uint32_t* d = list.data();
  std::uint32_t worst = 0;
  for (std::uint32_t i = 0; i < n; ++i) worst = std::max(worst, d[i]);
  return worst < points;
}

// Goes over a face already found bad and words each finding. Texts are built only after admit()
// agrees, so a badly damaged scene does not cost a string for every refused warning. A hole number
// of -1 stands for the face's own contour.
[[gnu::noinline]] void reportFace(WarningSink& w, std::uint32_t g, std::uint32_t f, const FaceImpl& face,
                                  std::uint64_t points, std::uint64_t shaders) {
  auto where = [&](long h) {
    std::string s = "object " + std::to_string(g) + " face " + std::to_string(f);
    return h < 0 ? s : s + " hole " + std::to_string(h);
  };
  auto contour = [&](const IndexList& list, long h) {
    if (list.size() < 3 && w.admit("contours with fewer than three indices"))
      w.emit(where(h) + " has " + std::to_string(list.size()) + " indices (at least 3 expected)");
    const std::uint32_t* d = list.data();
    for (std::uint32_t i = 0; i < list.size(); ++i) {
      if (d[i] >= points) {
        if (w.admit("indices beyond the point list"))
          w.emit(where(h) + ": index " + std::to_string(d[i]) + " is beyond the " + std::to_string(points) +
                 " points");
        // Stops at the first bad index whether or not it was reported, so a contour counts once
        // however many of its indices are out of range.
        break;
      }
    }
  };
  contour(face, -1);
  for (std::uint32_t h = 0; h < face.holeCount(); ++h) contour(face.hole(h), h);
  // The sign is tested before the cast, because -1 (no material) would turn into a huge unsigned
  // value and look out of range.
  if (face.material_ >= 0 && static_cast<std::uint64_t>(face.material_) >= shaders &&
      w.admit("materials beyond the shader list"))
    w.emit(where(-1) + ": material " + std::to_string(face.material_) + " is beyond the " +
           std::to_string(shaders) + " shaders");
}

}  // namespace

// Only reports; nothing in the scene is repaired. The layer and object ids are sorted first
// because the camera and instance checks below look them up by binary search.
void checkScene(SceneContent& s, WarningSink& w) {
  std::vector<SlvId> layerIds, objectIds, all;
  for (std::uint32_t i = 0; i < s.layers.size(); ++i) layerIds.push_back(s.layers.at(i).identity_.id_);
  for (std::uint32_t i = 0; i < s.objects.size(); ++i) objectIds.push_back(s.objects.at(i).identity_.id_);
  std::sort(layerIds.begin(), layerIds.end(), idLess);
  std::sort(objectIds.begin(), objectIds.end(), idLess);
  auto has = [](const std::vector<SlvId>& v, const SlvId& id) {
    return std::binary_search(v.begin(), v.end(), id, idLess);
  };

  // Points into the scene's own elements, so the lists must not change while the check runs.
  // Warnings identify an element by kind and position, as its name may be the unreadable part.
  struct Named {
    const char* what;
    std::uint32_t index;
    const Identity* identity;
  };
  std::vector<Named> named;
  auto collect = [&](const char* what, auto& list) {
    for (std::uint32_t i = 0; i < list.size(); ++i) named.push_back(Named{what, i, &list.at(i).identity_});
  };
  collect("shader", s.shaders);
  collect("layer", s.layers);
  collect("object", s.objects);
  collect("camera", s.cameras);
  collect("light", s.lights);
  collect("instance", s.instances);

  for (const Named& n : named) {
    const std::string& name = n.identity->name_;
    if (!isValidUtf8(name.data(), name.size()))
      w.warn("names that are not UTF-8", std::string("the name of ") + n.what + " " + std::to_string(n.index) +
                                             " is not valid UTF-8");
    all.push_back(n.identity->id_);
  }
  for (const std::string* t : {&s.creator, &s.version})
    if (!isValidUtf8(t->data(), t->size()))
      w.warn("names that are not UTF-8",
             std::string("the ") + (t == &s.creator ? "creator" : "version") + " text is not valid UTF-8");
  std::sort(all.begin(), all.end(), idLess);
  // Sorting puts equal ids side by side, and the second test reports only the first pair of a run.
  // For A A A B B, i = 1 reports A, i = 2 is skipped and i = 4 reports B.
  for (std::size_t i = 1; i < all.size(); ++i)
    if (all[i] == all[i - 1] && (i == 1 || all[i - 1] != all[i - 2]))
      w.warn("ids used twice", "the id " + hexId(all[i]) + " belongs to more than one element");

  // This loop runs over every face of the scene: the test is kept small and
  // the description of a face is made only when something is found.
  const std::uint64_t shaders = s.shaders.size();
  for (std::uint32_t g = 0; g < s.objects.size(); ++g) {
    GeometryImpl& geo = s.objects.at(g);
    const std::uint64_t points = geo.points_.values().size();
    for (std::uint32_t f = 0; f < geo.faces_.size(); ++f) {
      const FaceImpl& face = geo.faces_.at(f);
      bool bad = !contourFine(face, points) ||
                 (face.material_ >= 0 && static_cast<std::uint64_t>(face.material_) >= shaders);
      // Once the face is known to be bad, the remaining holes are not scanned here; reportFace
      // goes through all of them again.
      for (std::uint32_t h = 0; h < face.holeCount(); ++h) bad = bad || !contourFine(face.hole(h), points);
      if (bad) reportFace(w, g, f, face, points, shaders);
    }
  }
  for (std::uint32_t c = 0; c < s.cameras.size(); ++c)
    for (const SlvId& id : s.cameras.at(c).options_.layerIds_.values())
      if (!has(layerIds, id))
        w.warn("ids that name nothing",
               "camera " + std::to_string(c) + ": layer id " + hexId(id) + " names no layer");
  // An all-zero layer or reference means unset and is passed over; other ids must name an existing
  // layer or object.
  for (std::uint32_t i = 0; i < s.instances.size(); ++i) {
    const InstanceImpl& x = s.instances.at(i);
    if (!x.layer_.isNull() && !has(layerIds, x.layer_))
      w.warn("ids that name nothing",
             "instance " + std::to_string(i) + ": layer id " + hexId(x.layer_) + " names no layer");
    if (!x.reference_.id_.isNull() && !has(objectIds, x.reference_.id_))
      w.warn("ids that name nothing", "instance " + std::to_string(i) + ": reference " +
                                          hexId(x.reference_.id_) + " names no object");
  }
  for (std::uint32_t i = 0; i < s.lights.size(); ++i) {
    std::int32_t t = s.lights.at(i).type_;
    if (t < 0 || t > 2)
      w.warn("unknown light types", "light " + std::to_string(i) + " has the unknown type " + std::to_string(t));
  }
}

namespace {

// The destructor is private, so a manager can end only through release() and cannot be placed on
// the stack or deleted from outside.
class Manager final : public ISlvMgr {
 public:
  explicit Manager(ISlvFeedback* feedback) : feedback_(feedback) {}

  void addRef() override { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() override {
    // The acquire-release order makes what other holders did before their own release visible to
    // the thread that deletes.
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  bool read(ISlvReadStream& stream, int) override {
    WarningSink sink(this, feedback_);
    try {
      auto fresh = std::make_unique<SceneContent>();
      readScene(stream, *fresh, sink);
      if (wantCheck()) checkScene(*fresh, sink);
      // Reading and checking have worked on the fresh scene alone, so an exception from either
      // leaves scene_ untouched. Contents are exchanged rather than the object replaced, because
      // callers may hold pointers to the lists inside scene_.
      scene_.swap(*fresh);
      sink.finish();
      return true;
    } catch (const std::exception& e) {
      sink.warn("read failures", std::string("read failed: ") + e.what());
    } catch (...) {
      sink.warn("read failures", "read failed");
    }
    sink.finish();
    return false;
  }

  void write(ISlvWriteStream& stream, int) override {
    WarningSink sink(this, feedback_);
    if (wantCheck()) checkScene(scene_, sink);
    // Sent before the first byte is written, so the warnings arrive even if writing then throws.
    sink.finish();
    writeScene(scene_, stream);
    // Reached only when writeScene succeeded. If it throws, a CSlvFileWriteStream stays unclosed
    // and its existing target is kept.
    stream.close();
  }

  void setInfo(const char* creator, const char* version, int encoding) override {
    if (encoding != eSlvUtf8 && encoding != eSlvMacRoman)
      throw std::invalid_argument("SlvKit setInfo: unknown text encoding " + std::to_string(encoding));
    auto convert = [&](const char* t) -> std::string {
      if (!t) return {};
      if (encoding == eSlvUtf8) return t;
      return CSlvUtf8Transcoder(eSlvMacRoman).toUtf8(t);
    };
    // Both texts are converted before either is stored, so a throw here leaves the old pair in
    // place. Text given as UTF-8 is copied unchecked; checkScene warns if it is malformed.
    std::string c = convert(creator), v = convert(version);
    scene_.creator.swap(c);
    scene_.version.swap(v);
  }
  // The pointer leads into the stored string, so the next setInfo or successful read may
  // invalidate it.
  const char* infoCreator() const override { return scene_.creator.c_str(); }
  const char* infoVersion() const override { return scene_.version.c_str(); }

  ISlvList<ISlvGeometry>* objects() override { return &scene_.objects; }
  ISlvList<ISlvLayer>* layers() override { return &scene_.layers; }
  ISlvList<ISlvCamera>* cameras() override { return &scene_.cameras; }
  ISlvList<ISlvLight>* lights() override { return &scene_.lights; }
  ISlvList<ISlvInstance>* instances() override { return &scene_.instances; }
  ISlvList<ISlvShader>* propertiesManager() override { return &scene_.shaders; }

 private:
  ~Manager() = default;

  // Without a feedback nobody would receive the findings, so the check is skipped. A check() that
  // throws counts as a no, and the read or write goes on.
  bool wantCheck() {
    if (!feedback_) return false;
    try {
      return feedback_->check();
    } catch (...) {
      return false;
    }
  }

  // Starts at 1: this is the reference that newSlvMgr hands to its caller.
  std::atomic<int> refs_{1};
  ISlvFeedback* feedback_;
  SceneContent scene_;
};

}  // namespace
}  // namespace detail

// The slot is set to null before the version test, so a refused version or a failed allocation
// leaves null there. A pointer already in the slot is overwritten without being released;
// TSlvComPtr::put() empties it first.
bool ISlvMgr::newSlvMgr(ISlvMgr** manager, EVersionSLV version, ISlvFeedback* feedback) {
  if (!manager) return false;
  *manager = nullptr;
  if (version != eVersionSLV50) return false;
  *manager = new (std::nothrow) detail::Manager(feedback);
  return *manager != nullptr;
}

bool ISlvMgr::checkFormat2(ISlvReadStream& stream, eReadability& readability, CSlvVersion& version,
                           const void*, int) {
  // The header may begin anywhere in the stream, so the position to return to is the current one,
  // not 0.
  std::uint64_t start = stream.tell();
  readability = detail::classifyHeader(stream, version);
  stream.seek(start);
  return isReadable(readability);
}

std::string CSlvVersion::toString() const { return std::to_string(major_) + "." + std::to_string(minor_); }

CSlvVersion CSlvVersion::current() { return CSlvVersion(detail::kFormatMajor, detail::kFormatMinor); }

}  // namespace SlvKit
