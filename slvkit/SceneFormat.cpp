// Reading and writing the scene file (docs/scene-format.md).
#include "slvkit/Crc32c.h"
#include "slvkit/Scene.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

namespace SlvKit::detail {
namespace {

// A file that differs from these eight bytes in any position is classed as eNotASceneFile. Once
// they match, later faults count as a damaged header or a newer major version instead.
constexpr unsigned char kMagic[8] = {0x89, 'S', 'L', 'V', '\r', '\n', 0x1A, '\n'};
// The size writeScene gives its header and the smallest one parseHeader accepts. A longer header
// is read and checksummed whole, but nothing past the section count is interpreted except the
// checksum in its last four bytes.
constexpr std::uint32_t kHeaderSize = 32;
// Bounds the size field before it is used as a read length, because parseHeader collects the
// header in a stack array of this many bytes.
constexpr std::uint32_t kMaxHeaderSize = 4096;
// One mebibyte, for Input and Output alike. A quarter of it, 262144 bytes, is the size from which
// a block may bypass the buffer. No single take() or room() may ask for more than the whole
// buffer.
constexpr std::size_t kBufferSize = std::size_t{1} << 20;
// Numbers in the file are little-endian. Where the host agrees, lists move as blocks; elsewhere
// points and indices are swapped after reading and written value by value.
constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

// Points and ids are copied straight between memory and file, so padding or an added member would
// change the format. The check covers sizes alone: the order of the coordinates must be kept as
// well.
static_assert(sizeof(SlvVec3) == 24 && sizeof(SlvId) == 16 && sizeof(SlvColor) == 4,
              "the bulk copies rely on the file layout of these types");

// Puts the first character in the lowest byte, so that st32 writes the name in reading order.
// "INFO" gives 0x4F464E49, stored as the bytes I, N, F, O. The parameter type admits just four
// characters and the closing NUL.
constexpr std::uint32_t makeTag(const char (&s)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])) << 24;
}

// The ld and st helpers build values byte by byte, so they work for any host byte order and any
// alignment of p. The bytes 0x34 0x12 load as 0x1234. The caller must have checked that enough
// bytes are there.
std::uint16_t ld16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t ld32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t ld64(const unsigned char* p) {
  return static_cast<std::uint64_t>(ld32(p)) | static_cast<std::uint64_t>(ld32(p + 4)) << 32;
}
// Moves the bit pattern unchanged; infinities and NaNs are accepted like any other value.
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

// Example: 0x11223344 becomes 0x44332211.
std::uint32_t bswap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
// Swaps the bytes within each half and exchanges the halves.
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

// Makes a tag read from a file fit for a message: characters outside printable ASCII, quotes and
// backslashes become escapes such as \x00, so the quoted section name stays unambiguous.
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

// A stream may deliver less than was asked for, so this repeats until n bytes have arrived or a
// read returns 0. End of stream and failure look the same here: the caller compares the result
// with n.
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

// size and sectionCount stay 0 unless the header passed all its checks, so use them only with one
// of the readable results.
struct Header {
  ISlvMgr::eReadability readability = ISlvMgr::eNotASceneFile;
  std::uint32_t size = 0;
  std::uint32_t sectionCount = 0;
};

// Starts from the worst result and improves it as checks pass, so each early return reports what
// is known so far. It reads from the stream's current position and, on success, leaves the stream
// just behind the header. Nothing is thrown here; readScene turns the bad results into Damage.
Header parseHeader(ISlvReadStream& s, CSlvVersion& version) {
  Header h;
  unsigned char b[kMaxHeaderSize];
  // The caller sees version 0.0 when the file ends or fails before its version fields.
  version.set(0, 0);
  if (readFully(s, b, 8) < 8 || std::memcmp(b, kMagic, 8) != 0) return h;
  h.readability = ISlvMgr::eDamagedHeader;
  std::size_t n = readFully(s, b + 8, 8);
  // Four of these eight bytes are enough for the version, so a header cut off right behind it
  // still reports which version it claims.
  if (n < 4) return h;
  std::uint16_t major = ld16(b + 8), minor = ld16(b + 10);
  version.set(major, minor);
  if (major == 0) return h;
  // Decided before the size and checksum are looked at, so a file of a later major version is
  // reported as such even if the rest of its header is laid out differently.
  if (major > kFormatMajor) {
    h.readability = ISlvMgr::eNewerMajorVersion;
    return h;
  }
  if (n < 8) return h;
  std::uint32_t size = ld32(b + 12);
  // Must precede the next read: the lower limit keeps size - 16 from wrapping around, the upper
  // one keeps the read inside b.
  if (size < kHeaderSize || size > kMaxHeaderSize) return h;
  if (readFully(s, b + 16, size - 16) < size - 16) return h;
  // The last four header bytes hold the checksum of all those before them. For a 32-byte header
  // that is bytes 0 to 27, with the checksum at 28.
  if (crc32c(b, size - 4) != ld32(b + size - 4)) return h;
  h.size = size;
  h.sectionCount = ld32(b + 16);
  int m = minor, current = kFormatMinor;
  // Minor versions differ by added fields, so an older or newer one is still readable. The newer
  // case makes Input skip surplus bytes instead of reporting damage.
  h.readability = m < current    ? ISlvMgr::eReadableOlderMinor
                  : m == current ? ISlvMgr::eReadableCurrent
                                 : ISlvMgr::eReadableNewerMinor;
  return h;
}

// Thrown for input that cannot be accepted. A size mismatch while writing is a std::logic_error
// instead, since it means that size() and write() of some Code disagree.
struct Damage : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Buffered, bounded reading of the bytes after the header. limit_ is what the
// current scope (the file, a section, a record) has left; nothing is read or
// allocated on the strength of a length before it is checked against it.
class Input {
 public:
  // available is the number of bytes behind the header and offset the header's size, so that
  // offsets in messages count from the start of the file.
  Input(ISlvReadStream& s, std::uint64_t available, std::uint64_t offset, bool newerMinor)
      : s_(s), buf_(new unsigned char[kBufferSize]), streamLeft_(available), limit_(available),
        offset_(offset), newerMinor_(newerMinor) {}

  std::uint64_t offset() const { return offset_; }
  std::uint64_t left() const { return limit_; }
  void setContext(std::string c) { context_ = std::move(c); }

  // Throws before anything is consumed, so the message names the offset where the missing data
  // should have begun.
  void need(std::uint64_t n) const {
    if (n > limit_)
      throw Damage(context_ + " needs " + std::to_string(n) + " more bytes at offset " +
                   std::to_string(offset_) + " but only " + std::to_string(limit_) + " are left");
  }

  // Returns n consecutive bytes inside the buffer and consumes them. The pointer holds until the
  // next call that refills or resets the buffer, so decode or copy at once. n must not exceed
  // kBufferSize, or refill finds no room to read into and throws.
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
  // Other values are damage rather than true, so each accepted flag is written back as the same
  // byte. The offset is reduced by one because u8() has already moved past the flag.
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
  // The length is checked against the scope before the string grows, so a corrupt length of four
  // billion fails without the allocation. A text of length 0 is valid.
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
    // The product is computed in 64 bits and cannot wrap for the small minBytes used here. With
    // 24-byte points and 2400 bytes left, 100 entries pass and 101 fail. The message subtracts 4
    // from the offset to point at the count itself.
    if (n > kMaxListSize || n * minBytes > limit_)
      throw Damage(context_ + ": " + std::to_string(n) + " " + what + " at offset " +
                   std::to_string(offset_ - 4) + " cannot fit in the " + std::to_string(limit_) +
                   " bytes left");
    return n;
  }

  // Direct access for the hot loop over faces: the bytes that are both
  // buffered and inside the current scope, and consuming some of them.
  std::size_t ready() const { return static_cast<std::size_t>(std::min<std::uint64_t>(end_ - pos_, limit_)); }
  // Valid until the next refill; read no further than ready() bytes from here.
  const unsigned char* cursor() const { return buf_.get() + pos_; }
  // Unchecked: n must not exceed ready(), or limit_ would wrap around and stop bounding anything.
  void advance(std::size_t n) {
    pos_ += n;
    limit_ -= n;
    offset_ += n;
  }

  // Copies what is buffered first, then fetches the rest either directly into dst or through the
  // buffer, depending on its size. Position, limit and offset move together at each step.
  void bytes(void* dst, std::uint64_t n) {
    need(n);
    // An empty list may have no storage, so a null dst must not reach memcpy.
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
      // These bytes never pass through the buffer, so crcFlush would not see them.
      crc_ = crc32cUpdate(crc_, d, n);
      limit_ -= n;
      offset_ += n;
      return;
    }
    // Fewer than 262144 bytes remain here, which fits the buffer, so take() can supply them in one
    // piece.
    std::memcpy(d, take(static_cast<std::size_t>(n)), n);
  }

  // Goes through the buffer instead of seeking, so skipped bytes still count towards the section's
  // checksum.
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
    // The length is checked against the enclosing scope, so a record cannot reach past its
    // section. With 100 bytes left and len 30, the scope becomes 30 and 70 is returned; leave()
    // takes that 70 back, which charges the record to its section.
    need(len);
    std::uint64_t outer = limit_ - len;
    limit_ = len;
    return outer;
  }
  // Bytes the scope did not use are fields of a newer minor version; in a
  // file of this version or older they are damage.
  void leave(std::uint64_t outer) {
    if (limit_ > 0) {
      if (!newerMinor_)
        throw Damage(context_ + ": " + std::to_string(limit_) +
                     " bytes at offset " + std::to_string(offset_) + " belong to no field");
      ++skippedFields_;
      // limit_ is passed by value, since skip() lowers it while running. The scope is then empty
      // and the stream stands at the next record or section.
      skip(limit_);
    }
    limit_ = outer;
  }
  // Records and sections whose newer fields were skipped.
  std::uint64_t skippedFields() const { return skippedFields_; }

  // Flushing first moves crcFrom_ up to the current position; otherwise bytes consumed earlier
  // would leak into the new checksum.
  void crcBegin() {
    crcFlush();
    crc_ = kCrcInit;
  }
  // Covers the bytes consumed since crcBegin(), not those merely buffered. The final inversion is
  // part of CRC-32C. Call it before reading the stored checksum, which is not part of the sum.
  std::uint32_t crcEnd() {
    crcFlush();
    return crc_ ^ 0xFFFFFFFFu;
  }

 private:
  // Between calls, the bytes from crcFrom_ to pos_ are consumed but not yet summed. Summing them
  // in one run avoids a checksum call for each small field.
  void crcFlush() {
    crc_ = crc32cUpdate(crc_, buf_.get() + crcFrom_, pos_ - crcFrom_);
    crcFrom_ = pos_;
  }
  // Makes at least n unread bytes available at pos_. The unread tail moves to the front, so the
  // sum has to catch up first, before the move overwrites consumed bytes.
  void refill(std::size_t n) {
    crcFlush();
    std::size_t keep = end_ - pos_;
    std::memmove(buf_.get(), buf_.get() + pos_, keep);
    pos_ = crcFrom_ = 0;
    end_ = keep;
    while (end_ < n) {
      // Asks for as much as fits, not just n, but never past the size given at construction.
      // Read-ahead may cross section borders; limit_ is what holds the decoding inside its scope.
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize - end_, streamLeft_));
      std::size_t got = want ? s_.read(buf_.get() + end_, want) : 0;
      if (got == 0) throw Damage("the stream ended early or failed");
      end_ += got;
      streamLeft_ -= got;
    }
  }

  ISlvReadStream& s_;
  std::unique_ptr<unsigned char[]> buf_;
  // crcFrom_ <= pos_ <= end_ <= kBufferSize holds between calls. Unread bytes lie from pos_ to
  // end_.
  std::size_t pos_ = 0, end_ = 0, crcFrom_ = 0;
  std::uint32_t crc_ = kCrcInit;
  // Bytes not yet fetched from the stream. Unlike limit_, it falls when the buffer is filled, not
  // when bytes are consumed.
  std::uint64_t streamLeft_;
  std::uint64_t limit_;
  std::uint64_t offset_;
  bool newerMinor_;
  std::uint64_t skippedFields_ = 0;
  std::string context_ = "the file";
};

// Writes through a buffer and keeps the running checksum of the current
// section.
class Output {
 public:
  explicit Output(ISlvWriteStream& s) : s_(s), buf_(new unsigned char[kBufferSize]) {}

  // Returns space for n bytes without claiming it; used() must follow with the number written. n
  // must not exceed kBufferSize.
  unsigned char* room(std::size_t n) {
    if (kBufferSize - n_ < n) flush();
    return buf_.get() + n_;
  }
  void used(std::size_t n) {
    n_ += n;
    count_ += n;
  }
  // A block that fits is always buffered. One that does not causes a flush, after which it goes
  // straight to the stream if it has 262144 bytes or more, and into the now empty buffer
  // otherwise.
  void put(const void* p, std::size_t n) {
    if (n == 0) return;
    if (n > kBufferSize - n_) {
      flush();
      if (n >= kBufferSize / 4) {
        // flush() has already summed the buffered bytes, so the direct block joins the checksum in
        // file order.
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
  // Takes the count along with the block, matching what Code<IndexList>::read expects: three
  // indices take 4 + 12 = 16 bytes.
  void indices(const std::uint32_t* p, std::uint32_t n) {
    u32(n);
    if (kLittleEndianHost) {
      put(p, std::size_t{n} * 4);
    } else {
      for (std::uint32_t i = 0; i < n; ++i) u32(p[i]);
    }
  }

  // Bytes written since construction, buffered or not. Callers use differences of it to compare
  // the real size with the announced one.
  std::uint64_t count() const { return count_; }
  void crcBegin() {
    crcFlush();
    crc_ = kCrcInit;
  }
  std::uint32_t crcEnd() {
    crcFlush();
    return crc_ ^ 0xFFFFFFFFu;
  }
  // Sums the pending bytes before their space is reused. Nothing calls this on destruction, so
  // writeScene must end with it or the last bytes stay in the buffer.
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

template <class Impl, class I>
Impl& appendTo(ElementList<I, Impl>& list) {
  // The new entry belongs to the list before it is decoded, so a read that throws leaves a partly
  // filled entry behind.
  Impl* e = list.append();
  if (!e) throw Damage("a list is full");
  return *e;
}

// Code<T> is how a value of type T is stored: minSize() is its smallest
// encoding (a count is accepted only when that many could fit in the bytes
// left), size(v), read(in, v, what) and write(out, v). `what` names the
// entries of a counted list in damage messages. The parts of records (faces,
// holes) also have load(p, end, v): the value decoded from bytes already in
// the buffer, false when it is not all there or needs the checked read.
template <class T>
struct Code;

template <std::uint64_t N>
struct FixedSize {
  static constexpr std::uint64_t kFixedSize = N;
  static constexpr std::uint64_t minSize() { return N; }
  template <class T>
  static constexpr std::uint64_t size(const T&) {
    return N;
  }
};

template <>
struct Code<std::int32_t> : FixedSize<4> {
  static void read(Input& in, std::int32_t& v, const char*) { v = in.i32(); }
  static void write(Output& o, std::int32_t v) { o.i32(v); }
  static bool load(const unsigned char*& p, const unsigned char* end, std::int32_t& v) {
    // p moves only on success, so a failed load can be repeated by the checked read from the same
    // place.
    if (end - p < 4) return false;
    v = static_cast<std::int32_t>(ld32(p));
    p += 4;
    return true;
  }
};
template <>
struct Code<double> : FixedSize<8> {
  static void read(Input& in, double& v, const char*) { v = in.f64(); }
  static void write(Output& o, double v) { o.f64(v); }
};
template <>
struct Code<bool> : FixedSize<1> {
  static void read(Input& in, bool& v, const char*) { v = in.flag(); }
  static void write(Output& o, bool v) { o.u8(v ? 1 : 0); }
};
template <>
struct Code<SlvColor> : FixedSize<4> {
  static void read(Input& in, SlvColor& v, const char*) { in.color(v); }
  static void write(Output& o, const SlvColor& v) { o.color(v); }
};
template <>
struct Code<SlvId> : FixedSize<16> {
  // An id is a plain byte string and needs no swapping on any host. This also keeps the list code
  // from requiring a toHost() here.
  static constexpr bool kByteOrdered = false;
  static void read(Input& in, SlvId& v, const char*) { in.id(v); }
  static void write(Output& o, const SlvId& v) { o.id(v); }
};
template <>
struct Code<SlvVec3> : FixedSize<24> {
  static constexpr bool kByteOrdered = true;
  static void read(Input& in, SlvVec3& v, const char*) { in.vec3(v); }
  static void write(Output& o, const SlvVec3& v) { o.vec3(v); }
  static void toHost(SlvVec3* p, std::size_t n) { swapPoints(p, n); }
};
template <>
struct Code<std::string> {
  static constexpr std::uint64_t minSize() { return 4; }
  static std::uint64_t size(const std::string& s) { return 4 + s.size(); }
  static void read(Input& in, std::string& s, const char*) { in.text(s); }
  static void write(Output& o, const std::string& s) { o.text(s); }
};

// A counted list of fixed-size values (points, layer ids), moved as one block
// on a little-endian host.
template <class T>
struct Code<ValueList<T>> {
  static constexpr std::uint64_t kEach = Code<T>::minSize();
  static_assert(sizeof(T) == kEach, "the block copies rely on the file layout of the values");

  static constexpr std::uint64_t minSize() { return 4; }
  static std::uint64_t size(const ValueList<T>& l) { return 4 + l.values().size() * kEach; }
  static void read(Input& in, ValueList<T>& l, const char* what) {
    // The count is checked against the bytes left before resize() allocates for it.
    std::uint32_t n = in.count(kEach, what);
    auto& v = l.values();
    v.resize(n);
    in.bytes(v.data(), std::uint64_t{n} * kEach);
    // The constexpr test has to stand apart: types that are not byte-ordered have no toHost(), so
    // the call must not even be compiled for them.
    if constexpr (Code<T>::kByteOrdered)
      if (!kLittleEndianHost) Code<T>::toHost(v.data(), n);
  }
  static void write(Output& o, const ValueList<T>& l) {
    const auto& v = l.values();
    o.u32(static_cast<std::uint32_t>(v.size()));
    if (kLittleEndianHost || !Code<T>::kByteOrdered) {
      o.put(v.data(), v.size() * kEach);
    } else {
      for (const T& x : v) Code<T>::write(o, x);
    }
  }
};

// The contour of a face or hole.
template <>
struct Code<IndexList> {
  static constexpr std::uint64_t minSize() { return 4; }
  static std::uint64_t size(const IndexList& l) { return 4 + std::uint64_t{l.size()} * 4; }
  static void read(Input& in, IndexList& l, const char*) {
    std::uint32_t n = in.count(4, "indices");
    if (!l.resizeForFill(n)) throw std::bad_alloc();
    in.bytes(l.data(), std::uint64_t{n} * 4);
    if (!kLittleEndianHost) swapIndices(l.data(), n);
  }
  static void write(Output& o, const IndexList& l) { o.indices(l.data(), l.size()); }
  static bool load(const unsigned char*& p, const unsigned char* end, IndexList& l) {
    if (end - p < 4) return false;
    std::uint32_t n = ld32(p);
    // Dividing the space avoids computing a size from an untested count. With 44 bytes at p, 40
    // follow the count and n may be at most 10. A larger n may just reach past the buffer, so it
    // is left to the checked read, which decides whether it is damage.
    if (n > static_cast<std::size_t>(end - p - 4) / 4) return false;
    if (!l.resizeForFill(n)) throw std::bad_alloc();
    std::memcpy(l.data(), p + 4, std::size_t{n} * 4);
    if (!kLittleEndianHost) swapIndices(l.data(), n);
    p += 4 + std::size_t{n} * 4;
    return true;
  }
};
template <>
struct Code<HoleImpl> : Code<IndexList> {};

// A counted list of the parts of a record (faces, holes): no length fields.
template <class I, class Impl>
struct Code<ElementList<I, Impl>> {
  static constexpr std::uint64_t minSize() { return 4; }
  static std::uint64_t size(const ElementList<I, Impl>& l) {
    std::uint64_t n = 4;
    // Visits each entry, so the size of a section walks through every face and hole it holds.
    for (std::uint32_t i = 0; i < l.size(); ++i) n += Code<Impl>::size(l.at(i));
    return n;
  }
  static std::uint32_t readCount(Input& in, const char* what) { return in.count(Code<Impl>::minSize(), what); }
  static void readEntries(Input& in, ElementList<I, Impl>& l, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
      Impl& e = appendTo(l);
      // Most parts are small and lie whole in the buffer: decoded there with
      // one bounds check each; the others take the checked read.
      const unsigned char* start = in.cursor();
      const unsigned char* p = start;
      // load() advances a local pointer, so on failure the input has not moved and read() decodes
      // the entry again from its start, replacing whatever load() had already set.
      if (Code<Impl>::load(p, start + in.ready(), e)) {
        in.advance(static_cast<std::size_t>(p - start));
      } else {
        Code<Impl>::read(in, e, nullptr);
      }
    }
  }
  static void read(Input& in, ElementList<I, Impl>& l, const char* what) { readEntries(in, l, readCount(in, what)); }
  static void write(Output& o, const ElementList<I, Impl>& l) {
    o.u32(l.size());
    for (std::uint32_t i = 0; i < l.size(); ++i) Code<Impl>::write(o, l.at(i));
  }
};

// A part list made on its first entry; stored as an empty list without one.
template <class L>
struct Code<std::unique_ptr<L>> {
  static constexpr std::uint64_t minSize() { return 4; }
  static std::uint64_t size(const std::unique_ptr<L>& p) { return p ? Code<L>::size(*p) : 4; }
  static void read(Input& in, std::unique_ptr<L>& p, const char* what) {
    std::uint32_t n = Code<L>::readCount(in, what);
    // No list is made for a face without holes, so null and an empty list are the same in the
    // file.
    if (n == 0) return;
    if (!p) p = std::make_unique<L>();
    Code<L>::readEntries(in, *p, n);
  }
  static void write(Output& o, const std::unique_ptr<L>& p) {
    if (p) {
      Code<L>::write(o, *p);
    } else {
      o.u32(0);
    }
  }
  // Only an empty list: entries take the checked read.
  static bool load(const unsigned char*& p, const unsigned char* end, std::unique_ptr<L>&) {
    // A count other than 0 returns false, which sends the whole face through the checked read, not
    // just its holes.
    if (end - p < 4 || ld32(p) != 0) return false;
    p += 4;
    return true;
  }
};

// A field that is a member of the value that holds it; `what` for counted lists.
template <class C, class T>
struct Member {
  using Coded = Code<T>;
  // The constructor lets the types be deduced from the member pointer, so a field list names
  // members and never repeats their types. Changing a member's type therefore changes the file
  // format.
  constexpr Member(T C::*m, const char* w = nullptr) : member(m), what(w) {}
  T& of(C& c) const { return c.*member; }
  const T& of(const C& c) const { return c.*member; }
  T C::*member;
  const char* what;
};

// A field that is the base class B of the value.
template <class C, class B>
struct BasePart {
  using Coded = Code<B>;
  // Lets FaceImpl store its own IndexList part, the contour, between two of its members.
  B& of(C& c) const { return c; }
  const B& of(const C& c) const { return c; }
  const char* what = nullptr;
};

// True for codes derived from FixedSize. A value made of Fields never counts as fixed, even if its
// parts all are.
template <class C>
constexpr bool kFixed = requires { C::kFixedSize; };

// A value made of fields: D::fields() lists them in file order, and that one
// list gives the value's reading, writing, size and smallest size.
template <class D>
struct Fields {
  // Adds up the smallest encodings of the fields. For a face that is 4 for each of its two leading
  // integers, 4 for an empty contour and 4 for an empty hole list: 16 bytes.
  static constexpr std::uint64_t minSize() {
    return std::apply([](auto... f) { return (std::uint64_t{0} + ... + decltype(f)::Coded::minSize()); },
                      D::fields());
  }
  // The bytes of the fixed-size fields before the first one of variable size.
  static constexpr std::uint64_t fixedHead() {
    // Once a variable field is met, fixed stays false and later fields add nothing. For a face the
    // result is 8, the two integers before the contour.
    std::uint64_t n = 0;
    bool fixed = true;
    std::apply([&](auto... f) { ((fixed = fixed && kFixed<typename decltype(f)::Coded>,
                                  n += fixed ? decltype(f)::Coded::minSize() : 0), ...); },
               D::fields());
    return n;
  }
  template <class C>
  static std::uint64_t size(const C& c) {
    return std::apply([&](auto... f) { return (std::uint64_t{0} + ... + decltype(f)::Coded::size(f.of(c))); },
                      D::fields());
  }
  // The fixed-size head is checked as one piece before any field is read.
  template <class C>
  static void read(Input& in, C& c, const char*) {
    if constexpr (fixedHead() > 0) in.need(fixedHead());
    // The comma fold runs from left to right, so the tuple's order is the order in the file.
    // Reordering a fields() list changes the format.
    std::apply([&](auto... f) { (decltype(f)::Coded::read(in, f.of(c), f.what), ...); }, D::fields());
  }
  template <class C>
  static bool load(const unsigned char*& p, const unsigned char* end, C& c) {
    // Stops at the first field that cannot be loaded; fields before it have been set by then.
    return std::apply([&](auto... f) { return (decltype(f)::Coded::load(p, end, f.of(c)) && ...); },
                      D::fields());
  }
  template <class C>
  static void write(Output& o, const C& c) {
    std::apply([&](auto... f) { (decltype(f)::Coded::write(o, f.of(c)), ...); }, D::fields());
  }
};

// The fields of each record and of its parts (docs/scene-format.md). A new
// field goes at the end of its record's list, in a new minor version: older
// readers skip what follows the fields they know.
template <>
struct Code<Identity> : Fields<Code<Identity>> {
  static constexpr auto fields() { return std::tuple{Member{&Identity::id_}, Member{&Identity::name_}}; }
};
template <>
struct Code<ReferenceImpl> : Fields<Code<ReferenceImpl>> {
  static constexpr auto fields() { return std::tuple{Member{&ReferenceImpl::id_}}; }
};
template <>
struct Code<CameraOptionsImpl> : Fields<Code<CameraOptionsImpl>> {
  static constexpr auto fields() { return std::tuple{Member{&CameraOptionsImpl::layerIds_, "layer ids"}}; }
};
template <>
struct Code<ShaderImpl> : Fields<Code<ShaderImpl>> {
  static constexpr auto fields() {
    return std::tuple{Member{&ShaderImpl::identity_}, Member{&ShaderImpl::paramA_}, Member{&ShaderImpl::colorA_},
                      Member{&ShaderImpl::colorB_}, Member{&ShaderImpl::paramB_}};
  }
};
template <>
struct Code<LayerImpl> : Fields<Code<LayerImpl>> {
  static constexpr auto fields() { return std::tuple{Member{&LayerImpl::identity_}}; }
};
template <>
struct Code<FaceImpl> : Fields<Code<FaceImpl>> {
  static constexpr auto fields() {
    return std::tuple{Member{&FaceImpl::material_}, Member{&FaceImpl::paramA_}, BasePart<FaceImpl, IndexList>{},
                      Member{&FaceImpl::holes_, "holes"}};
  }
};
template <>
struct Code<GeometryImpl> : Fields<Code<GeometryImpl>> {
  static constexpr auto fields() {
    return std::tuple{Member{&GeometryImpl::identity_}, Member{&GeometryImpl::points_, "points"},
                      Member{&GeometryImpl::faces_, "faces"}};
  }
};
template <>
struct Code<CameraImpl> : Fields<Code<CameraImpl>> {
  static constexpr auto fields() {
    return std::tuple{Member{&CameraImpl::identity_}, Member{&CameraImpl::position_}, Member{&CameraImpl::target_},
                      Member{&CameraImpl::paramA_},   Member{&CameraImpl::paramB_},   Member{&CameraImpl::committed_},
                      Member{&CameraImpl::options_}};
  }
};
template <>
struct Code<LightImpl> : Fields<Code<LightImpl>> {
  static constexpr auto fields() {
    return std::tuple{Member{&LightImpl::identity_}, Member{&LightImpl::type_},     Member{&LightImpl::paramA_},
                      Member{&LightImpl::color_},    Member{&LightImpl::position_}, Member{&LightImpl::target_},
                      Member{&LightImpl::shadows_},  Member{&LightImpl::paramB_}};
  }
};
template <>
struct Code<InstanceImpl> : Fields<Code<InstanceImpl>> {
  static constexpr auto fields() {
    return std::tuple{Member{&InstanceImpl::identity_}, Member{&InstanceImpl::layer_}, Member{&InstanceImpl::kind_},
                      Member{&InstanceImpl::reference_}};
  }
};

// A section's list: each record behind its length, so that a reader can skip
// the fields of a newer version.
template <class I, class Impl>
struct RecordList {
  // The 8 is the length field ahead of each record, so the smallest layer takes 8 + 16 for its id
  // + 4 for an empty name = 28 bytes.
  static constexpr std::uint64_t minRecord() { return 8 + Code<Impl>::minSize(); }
  static std::uint64_t size(const ElementList<I, Impl>& l) {
    std::uint64_t n = 4;
    for (std::uint32_t i = 0; i < l.size(); ++i) n += 8 + Code<Impl>::size(l.at(i));
    return n;
  }
  static void read(Input& in, ElementList<I, Impl>& l, const char* what) {
    std::uint32_t n = in.count(minRecord(), what);
    for (std::uint32_t i = 0; i < n; ++i) {
      // The length opens a scope for this record, so a damaged count inside it cannot consume the
      // next record.
      std::uint64_t outer = in.enter(in.u64());
      Code<Impl>::read(in, appendTo(l), nullptr);
      in.leave(outer);
    }
  }
  static void write(Output& o, const ElementList<I, Impl>& l) {
    o.u32(l.size());
    for (std::uint32_t i = 0; i < l.size(); ++i) {
      const Impl& e = l.at(i);
      // The length precedes the data and the output cannot go back, so the size is computed first
      // and compared with what was really written.
      std::uint64_t size = Code<Impl>::size(e);
      o.u64(size);
      std::uint64_t start = o.count();
      Code<Impl>::write(o, e);
      if (o.count() - start != size) throw std::logic_error("SlvKit: record size mismatch while writing");
    }
  }
};

// The smallest records, with their length fields, as the format documents them.
static_assert(RecordList<ISlvShader, ShaderImpl>::minRecord() == 48 &&
              RecordList<ISlvLayer, LayerImpl>::minRecord() == 28 &&
              RecordList<ISlvGeometry, GeometryImpl>::minRecord() == 36 &&
              RecordList<ISlvCamera, CameraImpl>::minRecord() == 97 &&
              RecordList<ISlvLight, LightImpl>::minRecord() == 97 &&
              RecordList<ISlvInstance, InstanceImpl>::minRecord() == 64 && Code<FaceImpl>::minSize() == 16);

// A section holding one of the scene's lists of records.
template <class I, class Impl>
struct Records {
  using Coded = RecordList<I, Impl>;
  constexpr Records(ElementList<I, Impl> SceneContent::*m, const char* w) : member(m), what(w) {}
  ElementList<I, Impl>& of(SceneContent& c) const { return c.*member; }
  const ElementList<I, Impl>& of(const SceneContent& c) const { return c.*member; }
  ElementList<I, Impl> SceneContent::*member;
  const char* what;
};

// The INFO section: texts of the scene itself.
struct InfoTexts : Fields<InfoTexts> {
  // Applies to SceneContent itself, not to a part of it, and is therefore no Code specialization:
  // the scene's lists have sections of their own.
  static constexpr auto fields() { return std::tuple{Member{&SceneContent::creator}, Member{&SceneContent::version}}; }
};
// Offers the same Coded, of() and what as Records, so the section code handles both alike.
struct Info {
  using Coded = InfoTexts;
  SceneContent& of(SceneContent& c) const { return c; }
  const SceneContent& of(const SceneContent& c) const { return c; }
  const char* what = nullptr;
};

template <class Body>
struct Section {
  // The tag is computed from the name at compile time.
  constexpr Section(const char (&name)[5], Body b) : tag(makeTag(name)), body(b) {}
  std::uint32_t tag;
  Body body;
};

// The sections in the order they are written.
constexpr auto kSections =
    std::tuple{Section{"INFO", Info{}},
               Section{"SHDR", Records{&SceneContent::shaders, "shaders"}},
               Section{"LAYR", Records{&SceneContent::layers, "layers"}},
               Section{"GEOM", Records{&SceneContent::objects, "objects"}},
               Section{"CAMR", Records{&SceneContent::cameras, "cameras"}},
               Section{"LITE", Records{&SceneContent::lights, "lights"}},
               Section{"INST", Records{&SceneContent::instances, "instances"}}};
// Taken from kSections, so an index into kTags is also the index forEachSection passes. A new
// section needs an entry in that tuple and nothing here.
constexpr auto kTags = std::apply([](const auto&... s) { return std::array{s.tag...}; }, kSections);
constexpr std::uint32_t kSectionCount = kTags.size();

// Calls f(index, section) for each section in order.
template <class F>
void forEachSection(F&& f) {
  std::apply(
      [&](const auto&... s) {
        std::uint32_t i = 0;
        (f(i++, s), ...);
      },
      kSections);
}

// Turns a run-time index into the matching compile-time type by visiting all sections and reading
// in the one that matches. An index without a section reads nothing.
void readSection(Input& in, std::uint32_t section, SceneContent& out) {
  forEachSection([&](std::uint32_t i, const auto& s) {
    if (i == section) decltype(s.body)::Coded::read(in, s.body.of(out), s.body.what);
  });
}
template <class F>
void writeSection(Output& o, std::uint32_t tag, std::uint64_t size, F&& body) {
  // The checksum covers the tag and the length as well as the body, and readScene starts its own
  // at the same point.
  o.crcBegin();
  o.u32(tag);
  o.u64(size);
  std::uint64_t start = o.count();
  body();
  if (o.count() - start != size) throw std::logic_error("SlvKit: section size mismatch while writing");
  // crcEnd() is evaluated before u32() writes, so the checksum does not include itself. It is not
  // counted in the section's size either.
  o.u32(o.crcEnd());
}

}  // namespace

ISlvMgr::eReadability classifyHeader(ISlvReadStream& stream, CSlvVersion& version) {
  return parseHeader(stream, version).readability;
}

// Reads the scene from the stream's current position, which need not be 0. Sections may come in
// any order. They are decoded directly into out, so after an exception out holds whatever was read
// up to then; the caller must not take it for a whole scene.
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
  // Input relies on the reported size for its limits. The second test also keeps the subtraction
  // below from wrapping around.
  if (stream.tell() != start + h.size || total - start < h.size)
    throw Damage("the stream does not report its position and size consistently");

  Input in(stream, total - start - h.size, h.size, h.readability == ISlvMgr::eReadableNewerMinor);
  bool seen[kSectionCount] = {};
  for (std::uint32_t i = 0; i < h.sectionCount; ++i) {
    in.setContext("the file");
    std::uint64_t at = in.offset();
    in.crcBegin();
    // The smallest section: 4 bytes of tag, 8 of length and 4 of checksum.
    in.need(16);
    std::uint32_t tag = in.u32();
    std::uint64_t len = in.u64();
    std::string name = tagText(tag);
    // Leaves room for the checksum behind the body. Testing len first keeps the subtraction from
    // wrapping around.
    if (len > in.left() || in.left() - len < 4)
      throw Damage("section " + std::to_string(i) + " '" + name + "' at offset " + std::to_string(at) +
                   " claims " + std::to_string(len) + " bytes but only " + std::to_string(in.left()) +
                   " are left: the file is truncated or damaged");
    // An unknown tag yields kSectionCount, one past the last valid index, which must not reach
    // seen[].
    auto section = static_cast<std::uint32_t>(std::find(kTags.begin(), kTags.end(), tag) - kTags.begin());
    std::string context = "section '" + name + "'";
    in.setContext(context);
    std::uint64_t outer = in.enter(len);
    if (section == kSectionCount) {
      in.skip(len);
      sink.warn("unknown sections skipped", "section '" + name + "' of " + std::to_string(len) +
                                                 " bytes at offset " + std::to_string(at) +
                                                 " is not known to this version and was skipped");
    } else {
      // A second section of the same kind would append to lists already filled, so it is refused.
      if (seen[section]) throw Damage("section '" + name + "' appears twice");
      seen[section] = true;
      readSection(in, section, out);
    }
    in.leave(outer);
    // Taken after leave(), so that skipped newer fields are included. A mismatch therefore shows
    // after the body has been decoded, and malformed content may be reported first.
    std::uint32_t crc = in.crcEnd();
    in.setContext(context);
    if (in.u32() != crc)
      throw Damage("section '" + name + "' at offset " + std::to_string(at) +
                   " is damaged (checksum mismatch)");
  }
  if (in.skippedFields() > 0)
    sink.warn("newer fields skipped", "the file is format " + version.toString() + "; " +
                                          std::to_string(in.skippedFields()) +
                                          " records or sections held fields of that newer version, which were skipped");
}

// Writes the header and then each section, empty ones included. The stream only needs to accept
// bytes in order, because sizes are computed before the data they describe.
void writeScene(const SceneContent& scene, ISlvWriteStream& stream) {
  Output o(stream);
  // Zeroed so that bytes 20 to 27, which are set to nothing else, have a fixed value under the
  // header checksum.
  unsigned char h[kHeaderSize] = {};
  std::memcpy(h, kMagic, 8);
  st16(h + 8, kFormatMajor);
  st16(h + 10, kFormatMinor);
  st32(h + 12, kHeaderSize);
  st32(h + 16, kSectionCount);
  // Must come last, as it sums the 28 bytes before it.
  st32(h + 28, crc32c(h, kHeaderSize - 4));
  o.put(h, kHeaderSize);

  forEachSection([&](std::uint32_t, const auto& s) {
    using Coded = typename decltype(s.body)::Coded;
    const auto& part = s.body.of(scene);
    // The same Coded type supplies both size and data, and writeSection compares the two.
    writeSection(o, s.tag, Coded::size(part), [&] { Coded::write(o, part); });
  });
  o.flush();
}

}  // namespace SlvKit::detail
