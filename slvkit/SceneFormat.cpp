// Reading and writing the scene file (docs/scene-format.md).
#include "slvkit/Crc32c.h"
#include "slvkit/Scene.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace SlvKit::detail {
namespace {

constexpr unsigned char kMagic[8] = {0x89, 'S', 'L', 'V', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kMaxHeaderSize = 4096;
constexpr std::size_t kBufferSize = std::size_t{1} << 20;
constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

static_assert(sizeof(SlvVec3) == 24 && sizeof(SlvId) == 16 && sizeof(SlvColor) == 4,
              "the bulk copies rely on the file layout of these types");

constexpr std::uint32_t makeTag(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

enum Section { kInfo, kShaders, kLayers, kObjects, kCameras, kLights, kInstances, kSectionCount };
constexpr std::uint32_t kTags[kSectionCount] = {makeTag("INFO"), makeTag("SHDR"), makeTag("LAYR"),
                                                makeTag("GEOM"), makeTag("CAMR"), makeTag("LITE"),
                                                makeTag("INST")};

// Smallest encoded record of each kind, including its length field: a count
// is accepted only when that many records could fit in the bytes left.
constexpr std::uint64_t kMinShader = 8 + 16 + 4 + 4 + 4 + 4 + 8;
constexpr std::uint64_t kMinLayer = 8 + 16 + 4;
constexpr std::uint64_t kMinObject = 8 + 16 + 4 + 4 + 4;
constexpr std::uint64_t kMinCamera = 8 + 16 + 4 + 24 + 24 + 8 + 8 + 1 + 4;
constexpr std::uint64_t kMinLight = 8 + 16 + 4 + 4 + 4 + 4 + 24 + 24 + 1 + 8;
constexpr std::uint64_t kMinInstance = 8 + 16 + 4 + 16 + 4 + 16;
constexpr std::uint64_t kMinFace = 16;

std::uint16_t ld16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t ld32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t ld64(const unsigned char* p) {
  return static_cast<std::uint64_t>(ld32(p)) | static_cast<std::uint64_t>(ld32(p + 4)) << 32;
}
double ldf64(const unsigned char* p) { return std::bit_cast<double>(ld64(p)); }
void st16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void st32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void st64(unsigned char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void stf64(unsigned char* p, double v) { st64(p, std::bit_cast<std::uint64_t>(v)); }

std::uint32_t bswap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
std::uint64_t bswap64(std::uint64_t v) {
  return static_cast<std::uint64_t>(bswap32(static_cast<std::uint32_t>(v))) << 32 |
         bswap32(static_cast<std::uint32_t>(v >> 32));
}

void swapIndices(std::uint32_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) p[i] = bswap32(p[i]);
}
void swapPoints(SlvVec3* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    for (double* d : {&p[i].x, &p[i].y, &p[i].z}) *d = std::bit_cast<double>(bswap64(std::bit_cast<std::uint64_t>(*d)));
}

std::string tagText(std::uint32_t tag) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    auto c = static_cast<unsigned char>(tag >> (8 * i));
    if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\') {
      s += static_cast<char>(c);
    } else {
      static const char* hex = "0123456789abcdef";
      s += "\\x";
      s += hex[c >> 4];
      s += hex[c & 15];
    }
  }
  return s;
}

std::size_t readFully(ISlvReadStream& s, void* dst, std::size_t n) {
  auto* d = static_cast<unsigned char*>(dst);
  std::size_t got = 0;
  while (got < n) {
    std::size_t k = s.read(d + got, n - got);
    if (k == 0) break;
    got += k;
  }
  return got;
}

struct Header {
  ISlvMgr::eReadability readability = ISlvMgr::eNotASceneFile;
  std::uint32_t size = 0;
  std::uint32_t sectionCount = 0;
};

Header parseHeader(ISlvReadStream& s, CSlvVersion& version) {
  Header h;
  unsigned char b[kMaxHeaderSize];
  version.set(0, 0);
  if (readFully(s, b, 8) < 8 || std::memcmp(b, kMagic, 8) != 0) return h;
  h.readability = ISlvMgr::eDamagedHeader;
  std::size_t n = readFully(s, b + 8, 8);
  if (n < 4) return h;
  std::uint16_t major = ld16(b + 8), minor = ld16(b + 10);
  version.set(major, minor);
  if (major == 0) return h;
  if (major > kFormatMajor) {
    h.readability = ISlvMgr::eNewerMajorVersion;
    return h;
  }
  if (n < 8) return h;
  std::uint32_t size = ld32(b + 12);
  if (size < kHeaderSize || size > kMaxHeaderSize) return h;
  if (readFully(s, b + 16, size - 16) < size - 16) return h;
  if (crc32c(b, size - 4) != ld32(b + size - 4)) return h;
  h.size = size;
  h.sectionCount = ld32(b + 16);
  int m = minor, current = kFormatMinor;
  h.readability = m < current    ? ISlvMgr::eReadableOlderMinor
                  : m == current ? ISlvMgr::eReadableCurrent
                                 : ISlvMgr::eReadableNewerMinor;
  return h;
}

struct Damage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Buffered, bounded reading of the bytes after the header. limit_ is what the
// current scope (the file, a section, a record) has left; nothing is read or
// allocated on the strength of a length before it is checked against it.
class Input {
 public:
  Input(ISlvReadStream& s, std::uint64_t available, std::uint64_t offset)
      : s_(s), buf_(new unsigned char[kBufferSize]), streamLeft_(available), limit_(available),
        offset_(offset) {}

  std::uint64_t offset() const { return offset_; }
  std::uint64_t left() const { return limit_; }
  void setContext(std::string c) { context_ = std::move(c); }

  void need(std::uint64_t n) const {
    if (n > limit_)
      throw Damage(context_ + " needs " + std::to_string(n) + " more bytes at offset " +
                   std::to_string(offset_) + " but only " + std::to_string(limit_) + " are left");
  }

  const unsigned char* take(std::size_t n) {
    need(n);
    if (end_ - pos_ < n) refill(n);
    const unsigned char* p = buf_.get() + pos_;
    pos_ += n;
    limit_ -= n;
    offset_ += n;
    return p;
  }
  std::uint8_t u8() { return *take(1); }
  std::uint32_t u32() { return ld32(take(4)); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::uint64_t u64() { return ld64(take(8)); }
  double f64() { return ldf64(take(8)); }
  bool flag() {
    std::uint8_t v = u8();
    if (v > 1)
      throw Damage(context_ + ": a flag at offset " + std::to_string(offset_ - 1) +
                   " has the value " + std::to_string(v) + " (0 or 1 expected)");
    return v == 1;
  }
  void id(SlvId& id) { std::memcpy(id.bytes, take(16), 16); }
  void vec3(SlvVec3& v) {
    const unsigned char* p = take(24);
    v = SlvVec3{ldf64(p), ldf64(p + 8), ldf64(p + 16)};
  }
  void color(SlvColor& c) {
    const unsigned char* p = take(4);
    c = SlvColor{p[0], p[1], p[2], p[3]};
  }
  void text(std::string& out) {
    std::uint32_t n = u32();
    need(n);
    out.resize(n);
    bytes(out.data(), n);
    if (std::memchr(out.data(), 0, n))
      throw Damage(context_ + ": a text ending at offset " + std::to_string(offset_) +
                   " contains a NUL byte");
  }
  // A count of entries of at least minBytes each that must fit in what is left.
  std::uint32_t count(std::uint64_t minBytes, const char* what) { return checkCount(u32(), minBytes, what); }
  // The same for a count just consumed.
  std::uint32_t checkCount(std::uint32_t n, std::uint64_t minBytes, const char* what) const {
    if (n > kMaxListSize || n * minBytes > limit_)
      throw Damage(context_ + ": " + std::to_string(n) + " " + what + " at offset " +
                   std::to_string(offset_ - 4) + " cannot fit in the " + std::to_string(limit_) +
                   " bytes left");
    return n;
  }

  // Direct access for the hot loop over faces: the bytes that are both
  // buffered and inside the current scope, and consuming some of them.
  std::size_t ready() const { return static_cast<std::size_t>(std::min<std::uint64_t>(end_ - pos_, limit_)); }
  const unsigned char* cursor() const { return buf_.get() + pos_; }
  void advance(std::size_t n) {
    pos_ += n;
    limit_ -= n;
    offset_ += n;
  }

  void bytes(void* dst, std::uint64_t n) {
    need(n);
    if (n == 0) return;
    auto* d = static_cast<unsigned char*>(dst);
    std::size_t have = std::min<std::uint64_t>(end_ - pos_, n);
    std::memcpy(d, buf_.get() + pos_, have);
    pos_ += have;
    d += have;
    n -= have;
    limit_ -= have;
    offset_ += have;
    if (n == 0) return;
    if (n >= kBufferSize / 4) {
      // Large blocks (point arrays, index lists) go straight to their place.
      crcFlush();
      pos_ = end_ = crcFrom_ = 0;
      if (n > streamLeft_ || readFully(s_, d, n) != n) throw Damage("the stream ended early or failed");
      streamLeft_ -= n;
      crc_ = crc32cUpdate(crc_, d, n);
      limit_ -= n;
      offset_ += n;
      return;
    }
    std::memcpy(d, take(static_cast<std::size_t>(n)), n);
  }

  void skip(std::uint64_t n) {
    need(n);
    while (n > 0) {
      if (pos_ == end_) refill(1);
      std::size_t k = std::min<std::uint64_t>(end_ - pos_, n);
      pos_ += k;
      n -= k;
      limit_ -= k;
      offset_ += k;
    }
  }

  // A nested scope of len bytes; returns what the outer scope keeps.
  std::uint64_t enter(std::uint64_t len) {
    need(len);
    std::uint64_t outer = limit_ - len;
    limit_ = len;
    return outer;
  }
  // Bytes the scope did not use are fields of a newer minor version; in a
  // file of this version or older they are damage.
  void leave(std::uint64_t outer, bool newerMinor, std::uint64_t& skipped) {
    if (limit_ > 0) {
      if (!newerMinor)
        throw Damage(context_ + ": " + std::to_string(limit_) +
                     " bytes at offset " + std::to_string(offset_) + " belong to no field");
      ++skipped;
      skip(limit_);
    }
    limit_ = outer;
  }

  void crcBegin() {
    crcFlush();
    crc_ = kCrcInit;
  }
  std::uint32_t crcEnd() {
    crcFlush();
    return crc_ ^ 0xFFFFFFFFu;
  }

 private:
  void crcFlush() {
    crc_ = crc32cUpdate(crc_, buf_.get() + crcFrom_, pos_ - crcFrom_);
    crcFrom_ = pos_;
  }
  void refill(std::size_t n) {
    crcFlush();
    std::size_t keep = end_ - pos_;
    std::memmove(buf_.get(), buf_.get() + pos_, keep);
    pos_ = crcFrom_ = 0;
    end_ = keep;
    while (end_ < n) {
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize - end_, streamLeft_));
      std::size_t got = want ? s_.read(buf_.get() + end_, want) : 0;
      if (got == 0) throw Damage("the stream ended early or failed");
      end_ += got;
      streamLeft_ -= got;
    }
  }

  ISlvReadStream& s_;
  std::unique_ptr<unsigned char[]> buf_;
  std::size_t pos_ = 0, end_ = 0, crcFrom_ = 0;
  std::uint32_t crc_ = kCrcInit;
  std::uint64_t streamLeft_;
  std::uint64_t limit_;
  std::uint64_t offset_;
  std::string context_ = "the file";
};

struct ReadState {
  Input& in;
  bool newerMinor;
  std::uint64_t skippedFields = 0;
};

void readInfo(ReadState& st, SceneContent& out) {
  st.in.text(out.creator);
  st.in.text(out.version);
}

template <class F>
void readRecords(ReadState& st, std::uint64_t minBytes, const char* what, F&& one) {
  std::uint32_t n = st.in.count(minBytes, what);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint64_t outer = st.in.enter(st.in.u64());
    one();
    st.in.leave(outer, st.newerMinor, st.skippedFields);
  }
}

template <class Impl, class I>
Impl& appendTo(ElementList<I, Impl>& list) {
  Impl* e = list.append();
  if (!e) throw Damage("a list is full");
  return *e;
}

void readIndices(Input& in, IndexList& list) {
  std::uint32_t n = in.count(4, "indices");
  if (!list.resizeForFill(n)) throw std::bad_alloc();
  in.bytes(list.data(), std::uint64_t{n} * 4);
  if (!kLittleEndianHost) swapIndices(list.data(), n);
}

void readObject(ReadState& st, GeometryImpl& g) {
  Input& in = st.in;
  in.id(g.identity_.id_);
  in.text(g.identity_.name_);
  std::uint32_t np = in.count(24, "points");
  auto& pts = g.points_.values();
  pts.resize(np);
  in.bytes(pts.data(), std::uint64_t{np} * 24);
  if (!kLittleEndianHost) swapPoints(pts.data(), np);
  std::uint32_t nf = in.count(kMinFace, "faces");
  for (std::uint32_t f = 0; f < nf; ++f) {
    FaceImpl& face = appendTo(g.faces_);
    // Most faces are small and lie whole in the buffer: one bounds check for
    // all their fields.
    if (std::size_t ready = in.ready(); ready >= 16) {
      const unsigned char* p = in.cursor();
      std::uint32_t ni = ld32(p + 8);
      if (ni <= 4 && ready >= 16 + 4 * std::size_t{ni}) {
        face.material_ = static_cast<std::int32_t>(ld32(p));
        face.paramA_ = static_cast<std::int32_t>(ld32(p + 4));
        face.resizeForFill(ni);  // fits in the face itself
        std::uint32_t* d = face.data();
        for (std::uint32_t i = 0; i < ni; ++i) d[i] = ld32(p + 12 + 4 * i);
        std::uint32_t nh = ld32(p + 12 + 4 * ni);
        in.advance(16 + 4 * std::size_t{ni});
        if (nh != 0) {
          in.checkCount(nh, 4, "holes");
          auto& holes = face.holeList();
          for (std::uint32_t h = 0; h < nh; ++h) readIndices(in, appendTo(holes));
        }
        continue;
      }
    }
    const unsigned char* p = in.take(8);
    face.material_ = static_cast<std::int32_t>(ld32(p));
    face.paramA_ = static_cast<std::int32_t>(ld32(p + 4));
    readIndices(in, face);
    std::uint32_t nh = in.count(4, "holes");
    if (nh == 0) continue;
    auto& holes = face.holeList();
    for (std::uint32_t h = 0; h < nh; ++h) readIndices(in, appendTo(holes));
  }
}

void readSection(ReadState& st, int section, SceneContent& out) {
  Input& in = st.in;
  switch (section) {
    case kInfo:
      readInfo(st, out);
      break;
    case kShaders:
      readRecords(st, kMinShader, "shaders", [&] {
        ShaderImpl& s = appendTo(out.shaders);
        in.id(s.identity_.id_);
        in.text(s.identity_.name_);
        s.paramA_ = in.i32();
        in.color(s.colorA_);
        in.color(s.colorB_);
        s.paramB_ = in.f64();
      });
      break;
    case kLayers:
      readRecords(st, kMinLayer, "layers", [&] {
        LayerImpl& l = appendTo(out.layers);
        in.id(l.identity_.id_);
        in.text(l.identity_.name_);
      });
      break;
    case kObjects:
      readRecords(st, kMinObject, "objects", [&] { readObject(st, appendTo(out.objects)); });
      break;
    case kCameras:
      readRecords(st, kMinCamera, "cameras", [&] {
        CameraImpl& c = appendTo(out.cameras);
        in.id(c.identity_.id_);
        in.text(c.identity_.name_);
        in.vec3(c.position_);
        in.vec3(c.target_);
        c.paramA_ = in.f64();
        c.paramB_ = in.f64();
        c.committed_ = in.flag();
        std::uint32_t n = in.count(16, "layer ids");
        auto& ids = c.options_.layerIds_.values();
        ids.resize(n);
        in.bytes(ids.data(), std::uint64_t{n} * 16);
      });
      break;
    case kLights:
      readRecords(st, kMinLight, "lights", [&] {
        LightImpl& l = appendTo(out.lights);
        in.id(l.identity_.id_);
        in.text(l.identity_.name_);
        l.type_ = in.i32();
        l.paramA_ = in.i32();
        in.color(l.color_);
        in.vec3(l.position_);
        in.vec3(l.target_);
        l.shadows_ = in.flag();
        l.paramB_ = in.f64();
      });
      break;
    case kInstances:
      readRecords(st, kMinInstance, "instances", [&] {
        InstanceImpl& x = appendTo(out.instances);
        in.id(x.identity_.id_);
        in.text(x.identity_.name_);
        in.id(x.layer_);
        in.text(x.kind_);
        in.id(x.reference_.id_);
      });
      break;
  }
}

// Writes through a buffer and keeps the running checksum of the current
// section.
class Output {
 public:
  explicit Output(ISlvWriteStream& s) : s_(s), buf_(new unsigned char[kBufferSize]) {}

  unsigned char* room(std::size_t n) {
    if (kBufferSize - n_ < n) flush();
    return buf_.get() + n_;
  }
  void used(std::size_t n) {
    n_ += n;
    count_ += n;
  }
  void put(const void* p, std::size_t n) {
    if (n == 0) return;
    if (n > kBufferSize - n_) {
      flush();
      if (n >= kBufferSize / 4) {
        crc_ = crc32cUpdate(crc_, p, n);
        s_.write(p, n);
        count_ += n;
        return;
      }
    }
    std::memcpy(buf_.get() + n_, p, n);
    used(n);
  }
  void u8(std::uint8_t v) { put(&v, 1); }
  void u32(std::uint32_t v) {
    st32(room(4), v);
    used(4);
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void u64(std::uint64_t v) {
    st64(room(8), v);
    used(8);
  }
  void f64(double v) {
    stf64(room(8), v);
    used(8);
  }
  void id(const SlvId& id) { put(id.bytes, 16); }
  void vec3(const SlvVec3& v) {
    unsigned char* p = room(24);
    stf64(p, v.x);
    stf64(p + 8, v.y);
    stf64(p + 16, v.z);
    used(24);
  }
  void color(const SlvColor& c) {
    unsigned char* p = room(4);
    p[0] = c.reserved;
    p[1] = c.red;
    p[2] = c.green;
    p[3] = c.blue;
    used(4);
  }
  void text(const std::string& s) {
    u32(static_cast<std::uint32_t>(s.size()));
    put(s.data(), s.size());
  }
  void indices(const std::uint32_t* p, std::uint32_t n) {
    u32(n);
    if (kLittleEndianHost) {
      put(p, std::size_t{n} * 4);
    } else {
      for (std::uint32_t i = 0; i < n; ++i) u32(p[i]);
    }
  }

  std::uint64_t count() const { return count_; }
  void crcBegin() {
    crcFlush();
    crc_ = kCrcInit;
  }
  std::uint32_t crcEnd() {
    crcFlush();
    return crc_ ^ 0xFFFFFFFFu;
  }
  void flush() {
    crcFlush();
    if (n_) s_.write(buf_.get(), n_);
    n_ = crcFrom_ = 0;
  }

 private:
  void crcFlush() {
    crc_ = crc32cUpdate(crc_, buf_.get() + crcFrom_, n_ - crcFrom_);
    crcFrom_ = n_;
  }

  ISlvWriteStream& s_;
  std::unique_ptr<unsigned char[]> buf_;
  std::size_t n_ = 0, crcFrom_ = 0;
  std::uint32_t crc_ = kCrcInit;
  std::uint64_t count_ = 0;
};

std::uint64_t textSize(const std::string& s) { return 4 + s.size(); }

std::uint64_t indexListSize(const IndexList& l) { return 4 + std::uint64_t{l.size()} * 4; }

std::uint64_t objectSize(const GeometryImpl& g) {
  std::uint64_t n = 16 + textSize(g.identity_.name_) + 4 + g.points_.values().size() * 24ull + 4;
  const auto& faces = g.faces_;
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    const FaceImpl& face = faces.at(f);
    n += 8 + indexListSize(face) + 4;
    for (std::uint32_t h = 0; h < face.holeCount(); ++h) n += indexListSize(face.hole(h));
  }
  return n;
}

// Record sizes, without the length field.
std::uint64_t recordSize(const ShaderImpl& s) { return 16 + textSize(s.identity_.name_) + 4 + 4 + 4 + 8; }
std::uint64_t recordSize(const LayerImpl& l) { return 16 + textSize(l.identity_.name_); }
std::uint64_t recordSize(const GeometryImpl& g) { return objectSize(g); }
std::uint64_t recordSize(const CameraImpl& c) {
  return 16 + textSize(c.identity_.name_) + 24 + 24 + 8 + 8 + 1 + 4 +
         c.options_.layerIds_.values().size() * 16ull;
}
std::uint64_t recordSize(const LightImpl& l) {
  return 16 + textSize(l.identity_.name_) + 4 + 4 + 4 + 24 + 24 + 1 + 8;
}
std::uint64_t recordSize(const InstanceImpl& x) {
  return 16 + textSize(x.identity_.name_) + 16 + textSize(x.kind_) + 16;
}

void writeRecord(Output& o, const ShaderImpl& s) {
  o.id(s.identity_.id_);
  o.text(s.identity_.name_);
  o.i32(s.paramA_);
  o.color(s.colorA_);
  o.color(s.colorB_);
  o.f64(s.paramB_);
}
void writeRecord(Output& o, const LayerImpl& l) {
  o.id(l.identity_.id_);
  o.text(l.identity_.name_);
}
void writeRecord(Output& o, const GeometryImpl& g) {
  o.id(g.identity_.id_);
  o.text(g.identity_.name_);
  const auto& pts = g.points_.values();
  o.u32(static_cast<std::uint32_t>(pts.size()));
  if (kLittleEndianHost) {
    o.put(pts.data(), pts.size() * 24);
  } else {
    for (const SlvVec3& p : pts) o.vec3(p);
  }
  const auto& faces = g.faces_;
  o.u32(faces.size());
  for (std::uint32_t f = 0; f < faces.size(); ++f) {
    const FaceImpl& face = faces.at(f);
    unsigned char* p = o.room(8);
    st32(p, static_cast<std::uint32_t>(face.material_));
    st32(p + 4, static_cast<std::uint32_t>(face.paramA_));
    o.used(8);
    o.indices(face.data(), face.size());
    o.u32(face.holeCount());
    for (std::uint32_t h = 0; h < face.holeCount(); ++h) o.indices(face.hole(h).data(), face.hole(h).size());
  }
}
void writeRecord(Output& o, const CameraImpl& c) {
  o.id(c.identity_.id_);
  o.text(c.identity_.name_);
  o.vec3(c.position_);
  o.vec3(c.target_);
  o.f64(c.paramA_);
  o.f64(c.paramB_);
  o.u8(c.committed_ ? 1 : 0);
  const auto& ids = c.options_.layerIds_.values();
  o.u32(static_cast<std::uint32_t>(ids.size()));
  o.put(ids.data(), ids.size() * 16);
}
void writeRecord(Output& o, const LightImpl& l) {
  o.id(l.identity_.id_);
  o.text(l.identity_.name_);
  o.i32(l.type_);
  o.i32(l.paramA_);
  o.color(l.color_);
  o.vec3(l.position_);
  o.vec3(l.target_);
  o.u8(l.shadows_ ? 1 : 0);
  o.f64(l.paramB_);
}
void writeRecord(Output& o, const InstanceImpl& x) {
  o.id(x.identity_.id_);
  o.text(x.identity_.name_);
  o.id(x.layer_);
  o.text(x.kind_);
  o.id(x.reference_.id_);
}

template <class L>
std::uint64_t listSize(const L& list) {
  std::uint64_t n = 4;
  for (std::uint32_t i = 0; i < list.size(); ++i) n += 8 + recordSize(list.at(i));
  return n;
}

template <class L>
void writeList(Output& o, const L& list) {
  o.u32(list.size());
  for (std::uint32_t i = 0; i < list.size(); ++i) {
    const auto& e = list.at(i);
    std::uint64_t size = recordSize(e);
    o.u64(size);
    std::uint64_t start = o.count();
    writeRecord(o, e);
    if (o.count() - start != size) throw std::logic_error("SlvKit: record size mismatch while writing");
  }
}

template <class F>
void writeSection(Output& o, int section, std::uint64_t size, F&& body) {
  o.crcBegin();
  o.u32(kTags[section]);
  o.u64(size);
  std::uint64_t start = o.count();
  body();
  if (o.count() - start != size) throw std::logic_error("SlvKit: section size mismatch while writing");
  o.u32(o.crcEnd());
}

}  // namespace

ISlvMgr::eReadability classifyHeader(ISlvReadStream& stream, CSlvVersion& version) {
  return parseHeader(stream, version).readability;
}

void readScene(ISlvReadStream& stream, SceneContent& out, WarningSink& sink) {
  std::uint64_t start = stream.tell(), total = stream.size();
  if (start > total) throw Damage("the stream's position lies beyond its end");
  CSlvVersion version;
  Header h = parseHeader(stream, version);
  switch (h.readability) {
    case ISlvMgr::eNotASceneFile:
      throw Damage("not a scene file");
    case ISlvMgr::eDamagedHeader:
      throw Damage("the file header is damaged");
    case ISlvMgr::eNewerMajorVersion:
      throw Damage("format version " + version.toString() + " is newer than this library reads (" +
                   std::to_string(kFormatMajor) + ".x)");
    default:
      break;
  }
  if (stream.tell() != start + h.size || total - start < h.size)
    throw Damage("the stream does not report its position and size consistently");

  Input in(stream, total - start - h.size, h.size);
  ReadState st{in, h.readability == ISlvMgr::eReadableNewerMinor};
  bool seen[kSectionCount] = {};
  for (std::uint32_t i = 0; i < h.sectionCount; ++i) {
    in.setContext("the file");
    std::uint64_t at = in.offset();
    in.crcBegin();
    in.need(16);
    std::uint32_t tag = in.u32();
    std::uint64_t len = in.u64();
    std::string name = tagText(tag);
    if (len > in.left() || in.left() - len < 4)
      throw Damage("section " + std::to_string(i) + " '" + name + "' at offset " + std::to_string(at) +
                   " claims " + std::to_string(len) + " bytes but only " + std::to_string(in.left()) +
                   " are left: the file is truncated or damaged");
    int section = static_cast<int>(std::find(kTags, kTags + kSectionCount, tag) - kTags);
    std::string context = "section '" + name + "'";
    in.setContext(context);
    std::uint64_t outer = in.enter(len);
    if (section == kSectionCount) {
      in.skip(len);
      sink.warn("unknown sections skipped", "section '" + name + "' of " + std::to_string(len) +
                                                 " bytes at offset " + std::to_string(at) +
                                                 " is not known to this version and was skipped");
    } else {
      if (seen[section]) throw Damage("section '" + name + "' appears twice");
      seen[section] = true;
      readSection(st, section, out);
    }
    in.leave(outer, st.newerMinor, st.skippedFields);
    std::uint32_t crc = in.crcEnd();
    in.setContext(context);
    if (in.u32() != crc)
      throw Damage("section '" + name + "' at offset " + std::to_string(at) +
                   " is damaged (checksum mismatch)");
  }
  if (st.skippedFields > 0)
    sink.warn("newer fields skipped", "the file is format " + version.toString() + "; " +
                                          std::to_string(st.skippedFields) +
                                          " records or sections held fields of that newer version, which were skipped");
}

void writeScene(const SceneContent& scene, ISlvWriteStream& stream) {
  Output o(stream);
  unsigned char h[kHeaderSize] = {};
  std::memcpy(h, kMagic, 8);
  st16(h + 8, kFormatMajor);
  st16(h + 10, kFormatMinor);
  st32(h + 12, kHeaderSize);
  st32(h + 16, kSectionCount);
  st32(h + 28, crc32c(h, kHeaderSize - 4));
  o.put(h, kHeaderSize);

  writeSection(o, kInfo, textSize(scene.creator) + textSize(scene.version), [&] {
    o.text(scene.creator);
    o.text(scene.version);
  });
  writeSection(o, kShaders, listSize(scene.shaders), [&] { writeList(o, scene.shaders); });
  writeSection(o, kLayers, listSize(scene.layers), [&] { writeList(o, scene.layers); });
  writeSection(o, kObjects, listSize(scene.objects), [&] { writeList(o, scene.objects); });
  writeSection(o, kCameras, listSize(scene.cameras), [&] { writeList(o, scene.cameras); });
  writeSection(o, kLights, listSize(scene.lights), [&] { writeList(o, scene.lights); });
  writeSection(o, kInstances, listSize(scene.instances), [&] { writeList(o, scene.instances); });
  o.flush();
}

}  // namespace SlvKit::detail
