// SlvKit: the scene model of the Solvane renderer and its scene file (.slv).
//
// A scene manager (ISlvMgr) holds one scene in memory: geometry objects with
// their points and faces, layers, cameras, lights, model instances and the
// shader list. It reads and writes the scene file described in
// docs/scene-format.md.
//
// Ownership: the manager is reference counted (addRef/release, or TSlvComPtr).
// Lists and elements belong to the manager; never delete or release them.
// Element pointers stay valid until the element is removed, a read replaces
// the scene, or the manager ends; list pointers stay valid while the owner
// (manager, geometry, face, camera) lives. The storage pointer that a value
// list gives (points, indices, ids) is valid until the next add or remove on
// that list.
//
// Threads: one manager is used by one thread at a time; separate managers are
// independent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#if defined(__GNUC__)
#define SLVKIT_API __attribute__((visibility("default")))
#else
#define SLVKIT_API
#endif

namespace SlvKit {

// A 16-byte element id. All zero means "no id" (an unset reference).
struct SlvId {
  std::uint8_t bytes[16] = {};

  bool isNull() const {
    for (std::uint8_t b : bytes)
      if (b != 0) return false;
    return true;
  }
  friend bool operator==(const SlvId& a, const SlvId& b) {
    for (int i = 0; i < 16; ++i)
      if (a.bytes[i] != b.bytes[i]) return false;
    return true;
  }
  friend bool operator!=(const SlvId& a, const SlvId& b) { return !(a == b); }
};

// A point or vector: three doubles, x then y then z.
struct SlvVec3 {
  double x = 0, y = 0, z = 0;
};

// A colour as 4 bytes {0, red, green, blue}; the first byte is kept as given.
struct SlvColor {
  std::uint8_t reserved = 0, red = 0, green = 0, blue = 0;

  friend bool operator==(const SlvColor& a, const SlvColor& b) {
    return a.reserved == b.reserved && a.red == b.red && a.green == b.green && a.blue == b.blue;
  }
  friend bool operator!=(const SlvColor& a, const SlvColor& b) { return !(a == b); }
};

// Text encodings known to setInfo and CSlvUtf8Transcoder.
enum ESlvTextEncoding : int { eSlvMacRoman = 0, eSlvUtf8 = 1 };

// The interface version a caller is written against; newSlvMgr knows only 50.
enum EVersionSLV : int { eVersionSLV50 = 50 };

class ISlvMgr;

// A list of elements (T an element interface: get/add give the element) or of
// values (T = SlvVec3, std::uint32_t or SlvId: get/add give the storage).
// Positions are 0-based. Lists grow and shrink at the end only.
template <class T>
class SLVKIT_API ISlvList {
 public:
  virtual int count() const = 0;
  // The element or storage at i; null when i is outside 0..count()-1.
  virtual T* get(int i) = 0;
  // Appends when where is -1 or count(): a new element with a fresh unique id,
  // or zeroed storage to fill. Any other position, or a full list, gives null.
  virtual T* add(int where) = 0;
  // Drops the last entry when where is -1 or count()-1; false otherwise or
  // when the list is empty.
  virtual bool remove(int where) = 0;

 protected:
  ~ISlvList() = default;
};

// The identity of an element: its id, fixed when the element is added (or as
// read from a file), and its UTF-8 name.
class SLVKIT_API ISlvIdentity {
 public:
  virtual const SlvId& id() const = 0;
  // Never null; empty when unnamed.
  virtual const char* name() const = 0;
  // Copies the text; null gives an empty name. The bytes are kept as given and
  // should be UTF-8 (a read warns of names that are not).
  virtual void setName(const char* utf8) = 0;

 protected:
  ~ISlvIdentity() = default;
};

class SLVKIT_API ISlvShader {
 public:
  virtual ISlvIdentity* identity() = 0;
  virtual void setParamA(std::int32_t value) = 0;
  virtual std::int32_t paramA() const = 0;
  virtual void setColorA(const SlvColor& color) = 0;
  virtual SlvColor colorA() const = 0;
  virtual void setColorB(const SlvColor& color) = 0;
  virtual SlvColor colorB() const = 0;
  virtual void setParamB(double value) = 0;
  virtual double paramB() const = 0;

 protected:
  ~ISlvShader() = default;
};

// A hole of a face: a contour of point indices inside the face's own contour.
class SLVKIT_API ISlvHole {
 public:
  virtual ISlvList<std::uint32_t>* indices() = 0;

 protected:
  ~ISlvHole() = default;
};

// A face of a geometry object: a contour of indices into the object's points,
// its holes, and a material, the position of a shader in the scene's shader
// list (negative: none; a new face has -1). Faces and holes are parts of their
// geometry, not elements: they have no identity.
class SLVKIT_API ISlvFace {
 public:
  virtual void setMaterial(std::int32_t index) = 0;
  virtual std::int32_t material() const = 0;
  virtual void setParamA(std::int32_t value) = 0;
  virtual std::int32_t paramA() const = 0;
  virtual ISlvList<std::uint32_t>* indices() = 0;
  virtual ISlvList<ISlvHole>* holes() = 0;

 protected:
  ~ISlvFace() = default;
};

class SLVKIT_API ISlvGeometry {
 public:
  virtual ISlvIdentity* identity() = 0;
  virtual ISlvList<SlvVec3>* points() = 0;
  virtual ISlvList<ISlvFace>* faces() = 0;
  // A geometry object has no shader list of its own: always null. Face
  // materials index the scene's list, ISlvMgr::propertiesManager.
  virtual ISlvList<ISlvShader>* propertiesManager() = 0;

 protected:
  ~ISlvGeometry() = default;
};

class SLVKIT_API ISlvLayer {
 public:
  virtual ISlvIdentity* identity() = 0;

 protected:
  ~ISlvLayer() = default;
};

class SLVKIT_API ISlvCameraOptions {
 public:
  // Ids of the layers that the camera shows.
  virtual ISlvList<SlvId>* layerIds() = 0;

 protected:
  ~ISlvCameraOptions() = default;
};

class SLVKIT_API ISlvCamera {
 public:
  virtual ISlvIdentity* identity() = 0;
  // Each takes a pointer to three doubles (x, y, z); null leaves the value.
  virtual void setPosition(const double* xyz) = 0;
  virtual SlvVec3 position() const = 0;
  virtual void setTarget(const double* xyz) = 0;
  virtual SlvVec3 target() const = 0;
  virtual void setParamA(double value) = 0;
  virtual double paramA() const = 0;
  virtual void setParamB(double value) = 0;
  virtual double paramB() const = 0;
  // Marks the view as complete; a camera is uncommitted until then. Stored in
  // the file.
  virtual void commit() = 0;
  virtual bool committed() const = 0;
  virtual ISlvCameraOptions* options() = 0;

 protected:
  ~ISlvCamera() = default;
};

// Light types: 0 point, 1 spot, 2 directional. Point lights have no target.
class SLVKIT_API ISlvLight {
 public:
  virtual ISlvIdentity* identity() = 0;
  virtual void setType(std::int32_t type) = 0;
  virtual std::int32_t type() const = 0;
  virtual void setParamA(std::int32_t value) = 0;
  virtual std::int32_t paramA() const = 0;
  virtual void setColor(const SlvColor& color) = 0;
  virtual SlvColor color() const = 0;
  virtual void setPosition(const double* xyz) = 0;
  virtual SlvVec3 position() const = 0;
  virtual void setTarget(const double* xyz) = 0;
  virtual SlvVec3 target() const = 0;
  virtual void setShadows(bool on) = 0;
  virtual bool shadows() const = 0;
  virtual void setParamB(double value) = 0;
  virtual double paramB() const = 0;

 protected:
  ~ISlvLight() = default;
};

// What an instance places: the id of a geometry object.
class SLVKIT_API ISlvReference {
 public:
  virtual void setId(const SlvId& id) = 0;
  virtual const SlvId& id() const = 0;

 protected:
  ~ISlvReference() = default;
};

// A placement of a geometry object on a layer.
class SLVKIT_API ISlvInstance {
 public:
  virtual ISlvIdentity* identity() = 0;
  virtual void setLayer(const SlvId& layerId) = 0;
  virtual const SlvId& layer() const = 0;
  // Copies the UTF-8 text; null gives an empty kind. Never null.
  virtual void setKind(const char* utf8) = 0;
  virtual const char* kind() const = 0;
  virtual ISlvReference* reference() = 0;

 protected:
  ~ISlvInstance() = default;
};

// Receives the library's warnings. Not owned by the manager: it must outlive
// every manager that it was given to.
class SLVKIT_API ISlvFeedback {
 public:
  // One warning: a single line of text without a line end. The text is valid
  // for the call only.
  virtual void warning(ISlvMgr* manager, const char* text) = 0;
  // Asked once before each consistency check of a scene (after a read, before
  // a write): true runs the check and reports what it finds, false skips it.
  virtual bool check() = 0;

 protected:
  ~ISlvFeedback() = default;
};

// A source of bytes for read and checkFormat2.
class SLVKIT_API ISlvReadStream {
 public:
  virtual ~ISlvReadStream() = default;
  // Copies up to size bytes; fewer only at the end of the data or on a read
  // error.
  virtual std::size_t read(void* buffer, std::size_t size) = 0;
  // Absolute position; false when it cannot be reached.
  virtual bool seek(std::uint64_t position) = 0;
  virtual std::uint64_t tell() const = 0;
  // Total length of the data.
  virtual std::uint64_t size() const = 0;
};

// A sink of bytes for write. Both operations throw std::runtime_error on any
// failure; bytes are never dropped silently.
class SLVKIT_API ISlvWriteStream {
 public:
  virtual ~ISlvWriteStream() = default;
  virtual void write(const void* data, std::size_t size) = 0;
  // Completes the output; writing after close throws. A second close does
  // nothing.
  virtual void close() = 0;
};

// Reads a file. Opening throws std::runtime_error ("Unable to open file ...",
// naming the path and the reason), also at once for what is not a regular
// file (a folder, a FIFO, a socket, a device); the stream starts at
// position 0.
class SLVKIT_API CSlvFileReadStream : public ISlvReadStream {
 public:
  explicit CSlvFileReadStream(const char* path);
  ~CSlvFileReadStream() override;
  CSlvFileReadStream(const CSlvFileReadStream&) = delete;
  CSlvFileReadStream& operator=(const CSlvFileReadStream&) = delete;

  std::size_t read(void* buffer, std::size_t size) override;
  bool seek(std::uint64_t position) override;
  std::uint64_t tell() const override;
  std::uint64_t size() const override;
  void close();

 private:
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t pos_ = 0;
};

// Writes a file as a whole or not at all. The bytes go to a new temporary file
// beside the target; close() flushes it to disk and renames it over the
// target. Every failure (opening, a short write, a failed flush, sync, close
// or rename) throws std::runtime_error naming the path and the reason, and
// leaves an existing target as it was. A stream destroyed without close()
// removes its temporary file. A link is followed: the file it names is
// replaced (made, when missing), the link stays. Refused when opening: a
// target that is not a regular file (a folder, a FIFO, a socket, a device), a
// file this user may not write, a path that names no file (ending in '/').
class SLVKIT_API CSlvFileWriteStream : public ISlvWriteStream {
 public:
  explicit CSlvFileWriteStream(const char* path);
  ~CSlvFileWriteStream() override;
  CSlvFileWriteStream(const CSlvFileWriteStream&) = delete;
  CSlvFileWriteStream& operator=(const CSlvFileWriteStream&) = delete;

  void write(const void* data, std::size_t size) override;
  void close() override;

 private:
  void flushBuffer();
  void fail(const char* what, int err);
  void discard() noexcept;

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool closed_ = false;
  std::vector<unsigned char> buffer_;
};

// Reads from a caller's buffer, which must outlive the stream.
class SLVKIT_API CSlvMemoryReadStream : public ISlvReadStream {
 public:
  CSlvMemoryReadStream(const void* data, std::size_t size);
  std::size_t read(void* buffer, std::size_t size) override;
  bool seek(std::uint64_t position) override;
  std::uint64_t tell() const override;
  std::uint64_t size() const override;

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Collects the bytes in memory.
class SLVKIT_API CSlvMemoryWriteStream : public ISlvWriteStream {
 public:
  void write(const void* data, std::size_t size) override;
  void close() override;
  const std::vector<unsigned char>& data() const { return data_; }
  bool closed() const { return closed_; }

 private:
  std::vector<unsigned char> data_;
  bool closed_ = false;
};

// Converts 8-bit text into UTF-8. The source encoding is eSlvMacRoman (every
// byte has a character) or eSlvUtf8 (checked and copied). The constructor
// throws std::invalid_argument for any other encoding; toUtf8 throws
// std::invalid_argument for null text or, from UTF-8, malformed text.
class SLVKIT_API CSlvUtf8Transcoder {
 public:
  explicit CSlvUtf8Transcoder(int sourceEncoding);
  int sourceEncoding() const { return encoding_; }
  std::string toUtf8(const char* text) const;
  std::string toUtf8(const char* text, std::size_t length) const;

 private:
  int encoding_;
};

// A scene file format version, major.minor.
class SLVKIT_API CSlvVersion {
 public:
  CSlvVersion() = default;
  CSlvVersion(std::uint16_t majorVersion, std::uint16_t minorVersion)
      : major_(majorVersion), minor_(minorVersion) {}
  void set(std::uint16_t majorVersion, std::uint16_t minorVersion) {
    major_ = majorVersion;
    minor_ = minorVersion;
  }
  std::uint16_t majorVersion() const { return major_; }
  std::uint16_t minorVersion() const { return minor_; }
  // "major.minor"
  std::string toString() const;
  // The version that this library writes.
  static CSlvVersion current();

  friend bool operator==(const CSlvVersion& a, const CSlvVersion& b) {
    return a.major_ == b.major_ && a.minor_ == b.minor_;
  }
  friend bool operator!=(const CSlvVersion& a, const CSlvVersion& b) { return !(a == b); }

 private:
  std::uint16_t major_ = 0;
  std::uint16_t minor_ = 0;
};

// The scene manager.
class SLVKIT_API ISlvMgr {
 public:
  // What checkFormat2 finds in a header. 2, 3 and 4 are readable.
  enum eReadability : int {
    eNotASceneFile = 0,       // no scene file magic: some other kind of file, or empty
    eDamagedHeader = 1,       // the magic is there but the header is cut short or damaged
    eReadableOlderMinor = 2,  // same major version, older minor: read completely
    eReadableCurrent = 3,     // exactly the version this library writes
    eReadableNewerMinor = 4,  // same major, newer minor: read, unknown parts skipped with warnings
    eNewerMajorVersion = 5,   // a newer major version: not readable by this library
  };

  static bool isReadable(eReadability r) {
    return r == eReadableOlderMinor || r == eReadableCurrent || r == eReadableNewerMinor;
  }

  // A new empty scene manager holding one reference for the caller. Null (and
  // false) when version is not one this library serves. The feedback may be
  // null (warnings are then dropped and no consistency check runs).
  static bool newSlvMgr(ISlvMgr** manager, EVersionSLV version, ISlvFeedback* feedback);

  // Reads only the header, from the stream's current position, and moves the
  // stream back there. Sets readability and the file's format version (0.0
  // when there is no readable version field). Returns isReadable(readability).
  // Any bytes give one of the six answers; nothing is allocated.
  // reserved and flags are reserved: pass null and 0.
  static bool checkFormat2(ISlvReadStream& stream, eReadability& readability, CSlvVersion& version,
                           const void* reserved = nullptr, int flags = 0);

  virtual void addRef() = 0;
  // Drops one reference; the last one ends the manager and everything in it.
  virtual void release() = 0;

  // Reads a whole scene from the stream's current position and replaces the
  // manager's scene and info texts with it (element pointers obtained before
  // become invalid; list pointers stay valid). Returns true on success; on
  // damaged, truncated or hostile input it returns false, reports the reason
  // as a warning and leaves the scene as it was. Never throws; memory use
  // grows only with the bytes actually read (at most about 20 times their
  // number). Damage that is only
  // referential (an index beyond the points, an unknown layer id, ...) still
  // reads, with warnings. flags is reserved: pass 0.
  virtual bool read(ISlvReadStream& stream, int flags = 0) = 0;

  // Writes the whole scene and then closes the stream, so that a file stream
  // has replaced its target when write returns. Throws what the stream throws
  // (std::runtime_error) on any failure. The consistency check runs, and its
  // warnings are reported, before anything is written.
  // flags is reserved: pass 0.
  virtual void write(ISlvWriteStream& stream, int flags = 0) = 0;

  // The creator and version texts stored in the file. Null gives an empty
  // text; with eSlvMacRoman the texts are converted to UTF-8. Any other
  // encoding throws std::invalid_argument.
  virtual void setInfo(const char* creator, const char* version, int encoding = eSlvUtf8) = 0;
  virtual const char* infoCreator() const = 0;
  virtual const char* infoVersion() const = 0;

  virtual ISlvList<ISlvGeometry>* objects() = 0;
  virtual ISlvList<ISlvLayer>* layers() = 0;
  virtual ISlvList<ISlvCamera>* cameras() = 0;
  virtual ISlvList<ISlvLight>* lights() = 0;
  virtual ISlvList<ISlvInstance>* instances() = 0;
  // The scene's shader list; face materials are positions in it.
  virtual ISlvList<ISlvShader>* propertiesManager() = 0;

 protected:
  ~ISlvMgr() = default;
};

// Holds one reference to a COM-style object (addRef/release). Using an empty
// pointer through -> or * throws std::logic_error.
template <class T>
class TSlvComPtr {
 public:
  TSlvComPtr() = default;
  // Takes over one reference that the caller already holds.
  explicit TSlvComPtr(T* p) : p_(p) {}
  TSlvComPtr(const TSlvComPtr& o) : p_(o.p_) {
    if (p_) p_->addRef();
  }
  TSlvComPtr(TSlvComPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  TSlvComPtr& operator=(TSlvComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~TSlvComPtr() { reset(); }

  void reset() {
    if (p_) {
      T* p = p_;
      p_ = nullptr;
      p->release();
    }
  }
  // Releases what is held and gives the slot for an out parameter.
  T** put() {
    reset();
    return &p_;
  }
  // Hands the reference to the caller.
  T* detach() {
    T* p = p_;
    p_ = nullptr;
    return p;
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T* operator->() const {
    if (!p_) throw std::logic_error("TSlvComPtr: used while empty");
    return p_;
  }
  T& operator*() const {
    if (!p_) throw std::logic_error("TSlvComPtr: used while empty");
    return *p_;
  }

 private:
  T* p_ = nullptr;
};

}  // namespace SlvKit
