// The in-memory scene behind the SlvKit interfaces. Internal to the library.
#pragma once

#include "slvkit/SlvKit.h"
#include "slvkit/Utf8.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace SlvKit::detail {

// Lists hold at most this many entries, so that count() fits an int.
constexpr std::uint32_t kMaxListSize = INT_MAX;

SlvId newId();

// Stable storage: chunk k holds 2^k slots, so elements never move while the
// store grows (the interfaces hand out element pointers) and a store of one
// element costs one small chunk.
template <class T>
class ChunkedStore {
 public:
  ChunkedStore() = default;
  ChunkedStore(const ChunkedStore&) = delete;
  ChunkedStore& operator=(const ChunkedStore&) = delete;
  ~ChunkedStore() { clear(); }

  std::uint32_t size() const { return size_; }

  T& operator[](std::uint32_t i) {
    unsigned k = std::bit_width(i + 1u) - 1u;
    return chunks_[k][(i + 1u) - (1u << k)];
  }
  const T& operator[](std::uint32_t i) const { return const_cast<ChunkedStore*>(this)->operator[](i); }

  // Null when the store is full.
  template <class... A>
  T* emplace_back(A&&... args) {
    if (size_ >= kMaxListSize) return nullptr;
    unsigned k = std::bit_width(size_ + 1u) - 1u;
    if (k >= chunks_.size()) {
      chunks_.push_back(static_cast<T*>(::operator new(sizeof(T) * (std::size_t{1} << k))));
    }
    T* slot = &chunks_[k][(size_ + 1u) - (1u << k)];
    new (slot) T(std::forward<A>(args)...);
    ++size_;
    return slot;
  }

  void pop_back() {
    if (size_ == 0) return;
    --size_;
    (*this)[size_].~T();
    // Free a chunk as soon as it is empty, so that a cleared list gives its
    // memory back.
    unsigned k = std::bit_width(size_ + 1u) - 1u;
    if ((size_ + 1u) == (1u << k) && k + 1 == chunks_.size()) {
      ::operator delete(chunks_.back());
      chunks_.pop_back();
    }
  }

  void clear() {
    for (std::uint32_t i = size_; i > 0; --i) (*this)[i - 1].~T();
    size_ = 0;
    for (T* c : chunks_) ::operator delete(c);
    chunks_.clear();
  }

  void swap(ChunkedStore& o) noexcept {
    chunks_.swap(o.chunks_);
    std::swap(size_, o.size_);
  }

 private:
  std::vector<T*> chunks_;
  std::uint32_t size_ = 0;
};

// A list of elements over a ChunkedStore.
template <class I, class Impl>
class ElementList final : public ISlvList<I> {
 public:
  int count() const override { return static_cast<int>(store_.size()); }
  I* get(int i) override {
    if (i < 0 || static_cast<std::uint32_t>(i) >= store_.size()) return nullptr;
    return &store_[static_cast<std::uint32_t>(i)];
  }
  I* add(int where) override {
    if (where != -1 && where != count()) return nullptr;
    return store_.emplace_back();
  }
  bool remove(int where) override {
    if (store_.size() == 0 || (where != -1 && where != count() - 1)) return false;
    store_.pop_back();
    return true;
  }

  std::uint32_t size() const { return store_.size(); }
  Impl& at(std::uint32_t i) { return store_[i]; }
  const Impl& at(std::uint32_t i) const { return store_[i]; }
  template <class... A>
  Impl* append(A&&... args) {
    return store_.emplace_back(std::forward<A>(args)...);
  }
  void swap(ElementList& o) noexcept { store_.swap(o.store_); }

 private:
  ChunkedStore<Impl> store_;
};

// A list of plain values in a vector.
template <class T>
class ValueList final : public ISlvList<T> {
 public:
  int count() const override { return static_cast<int>(values_.size()); }
  T* get(int i) override {
    if (i < 0 || static_cast<std::size_t>(i) >= values_.size()) return nullptr;
    return &values_[static_cast<std::size_t>(i)];
  }
  T* add(int where) override {
    if (where != -1 && where != count()) return nullptr;
    if (values_.size() >= kMaxListSize) return nullptr;
    values_.emplace_back();
    return &values_.back();
  }
  bool remove(int where) override {
    if (values_.empty() || (where != -1 && where != count() - 1)) return false;
    values_.pop_back();
    return true;
  }

  std::vector<T>& values() { return values_; }
  const std::vector<T>& values() const { return values_; }

 private:
  std::vector<T> values_;
};

// An index list with room for four indices inside the object, since most
// faces are triangles or quadrilaterals and a scene may hold millions.
class IndexList : public ISlvList<std::uint32_t> {
 public:
  IndexList() = default;
  IndexList(const IndexList&) = delete;
  IndexList& operator=(const IndexList&) = delete;
  ~IndexList() {
    if (cap_ > kInline) std::free(heap_);
  }

  int count() const override { return static_cast<int>(size_); }
  std::uint32_t* get(int i) override {
    if (i < 0 || static_cast<std::uint32_t>(i) >= size_) return nullptr;
    return data() + i;
  }
  std::uint32_t* add(int where) override {
    if (where != -1 && where != count()) return nullptr;
    if (size_ >= kMaxListSize || !reserve(size_ + 1)) return nullptr;
    std::uint32_t* slot = data() + size_++;
    *slot = 0;
    return slot;
  }
  bool remove(int where) override {
    if (size_ == 0 || (where != -1 && where != count() - 1)) return false;
    --size_;
    return true;
  }

  std::uint32_t size() const { return size_; }
  std::uint32_t* data() { return cap_ > kInline ? heap_ : inline_; }
  const std::uint32_t* data() const { return cap_ > kInline ? heap_ : inline_; }
  // Makes the list n indices long with unspecified contents, for the reader.
  // False when memory runs out.
  bool resizeForFill(std::uint32_t n) {
    if (!reserve(n)) return false;
    size_ = n;
    return true;
  }

 private:
  static constexpr std::uint32_t kInline = 4;

  bool reserve(std::uint32_t n) {
    if (n <= cap_) return true;
    std::uint64_t want = std::max<std::uint64_t>(n, std::uint64_t{cap_} * 2);
    if (want > kMaxListSize) want = n;
    auto* p = static_cast<std::uint32_t*>(std::malloc(want * sizeof(std::uint32_t)));
    if (!p) return false;
    std::memcpy(p, data(), size_ * sizeof(std::uint32_t));
    if (cap_ > kInline) std::free(heap_);
    heap_ = p;
    cap_ = static_cast<std::uint32_t>(want);
    return true;
  }

  union {
    std::uint32_t inline_[kInline] = {};
    std::uint32_t* heap_;
  };
  std::uint32_t size_ = 0;
  std::uint32_t cap_ = kInline;
};

class Identity final : public ISlvIdentity {
 public:
  Identity() : id_(newId()) {}
  const SlvId& id() const override { return id_; }
  const char* name() const override { return name_.c_str(); }
  void setName(const char* utf8) override { name_ = utf8 ? utf8 : ""; }

  SlvId id_;
  std::string name_;
};

class HoleImpl final : public ISlvHole, public IndexList {
 public:
  ISlvList<std::uint32_t>* indices() override { return this; }
};

class FaceImpl final : public ISlvFace, public IndexList {
 public:
  void setMaterial(std::int32_t index) override { material_ = index; }
  std::int32_t material() const override { return material_; }
  void setParamA(std::int32_t value) override { paramA_ = value; }
  std::int32_t paramA() const override { return paramA_; }
  ISlvList<std::uint32_t>* indices() override { return this; }
  ISlvList<ISlvHole>* holes() override { return &holeList(); }

  // Created on first use: most faces have no holes.
  ElementList<ISlvHole, HoleImpl>& holeList() {
    if (!holes_) holes_ = std::make_unique<ElementList<ISlvHole, HoleImpl>>();
    return *holes_;
  }
  std::uint32_t holeCount() const { return holes_ ? holes_->size() : 0; }
  const HoleImpl& hole(std::uint32_t i) const { return holes_->at(i); }

  std::int32_t material_ = -1;
  std::int32_t paramA_ = 0;
  std::unique_ptr<ElementList<ISlvHole, HoleImpl>> holes_;
};

class GeometryImpl final : public ISlvGeometry {
 public:
  ISlvIdentity* identity() override { return &identity_; }
  ISlvList<SlvVec3>* points() override { return &points_; }
  ISlvList<ISlvFace>* faces() override { return &faces_; }
  ISlvList<ISlvShader>* propertiesManager() override { return nullptr; }

  Identity identity_;
  ValueList<SlvVec3> points_;
  ElementList<ISlvFace, FaceImpl> faces_;
};

class LayerImpl final : public ISlvLayer {
 public:
  ISlvIdentity* identity() override { return &identity_; }
  Identity identity_;
};

class ShaderImpl final : public ISlvShader {
 public:
  ISlvIdentity* identity() override { return &identity_; }
  void setParamA(std::int32_t v) override { paramA_ = v; }
  std::int32_t paramA() const override { return paramA_; }
  void setColorA(const SlvColor& c) override { colorA_ = c; }
  SlvColor colorA() const override { return colorA_; }
  void setColorB(const SlvColor& c) override { colorB_ = c; }
  SlvColor colorB() const override { return colorB_; }
  void setParamB(double v) override { paramB_ = v; }
  double paramB() const override { return paramB_; }

  Identity identity_;
  std::int32_t paramA_ = 0;
  SlvColor colorA_, colorB_;
  double paramB_ = 0;
};

inline void setVec(SlvVec3& v, const double* xyz) {
  if (xyz) v = SlvVec3{xyz[0], xyz[1], xyz[2]};
}

class CameraOptionsImpl final : public ISlvCameraOptions {
 public:
  ISlvList<SlvId>* layerIds() override { return &layerIds_; }
  ValueList<SlvId> layerIds_;
};

class CameraImpl final : public ISlvCamera {
 public:
  ISlvIdentity* identity() override { return &identity_; }
  void setPosition(const double* xyz) override { setVec(position_, xyz); }
  SlvVec3 position() const override { return position_; }
  void setTarget(const double* xyz) override { setVec(target_, xyz); }
  SlvVec3 target() const override { return target_; }
  void setParamA(double v) override { paramA_ = v; }
  double paramA() const override { return paramA_; }
  void setParamB(double v) override { paramB_ = v; }
  double paramB() const override { return paramB_; }
  void commit() override { committed_ = true; }
  bool committed() const override { return committed_; }
  ISlvCameraOptions* options() override { return &options_; }

  Identity identity_;
  SlvVec3 position_, target_;
  double paramA_ = 0, paramB_ = 0;
  bool committed_ = false;
  CameraOptionsImpl options_;
};

class LightImpl final : public ISlvLight {
 public:
  ISlvIdentity* identity() override { return &identity_; }
  void setType(std::int32_t t) override { type_ = t; }
  std::int32_t type() const override { return type_; }
  void setParamA(std::int32_t v) override { paramA_ = v; }
  std::int32_t paramA() const override { return paramA_; }
  void setColor(const SlvColor& c) override { color_ = c; }
  SlvColor color() const override { return color_; }
  void setPosition(const double* xyz) override { setVec(position_, xyz); }
  SlvVec3 position() const override { return position_; }
  void setTarget(const double* xyz) override { setVec(target_, xyz); }
  SlvVec3 target() const override { return target_; }
  void setShadows(bool on) override { shadows_ = on; }
  bool shadows() const override { return shadows_; }
  void setParamB(double v) override { paramB_ = v; }
  double paramB() const override { return paramB_; }

  Identity identity_;
  std::int32_t type_ = 0, paramA_ = 0;
  SlvColor color_;
  SlvVec3 position_, target_;
  bool shadows_ = false;
  double paramB_ = 0;
};

class ReferenceImpl final : public ISlvReference {
 public:
  void setId(const SlvId& id) override { id_ = id; }
  const SlvId& id() const override { return id_; }
  SlvId id_;
};

class InstanceImpl final : public ISlvInstance {
 public:
  ISlvIdentity* identity() override { return &identity_; }
  void setLayer(const SlvId& id) override { layer_ = id; }
  const SlvId& layer() const override { return layer_; }
  void setKind(const char* utf8) override { kind_ = utf8 ? utf8 : ""; }
  const char* kind() const override { return kind_.c_str(); }
  ISlvReference* reference() override { return &reference_; }

  Identity identity_;
  SlvId layer_;
  std::string kind_;
  ReferenceImpl reference_;
};

// Everything that read replaces.
struct SceneContent {
  std::string creator, version;
  ElementList<ISlvGeometry, GeometryImpl> objects;
  ElementList<ISlvLayer, LayerImpl> layers;
  ElementList<ISlvCamera, CameraImpl> cameras;
  ElementList<ISlvLight, LightImpl> lights;
  ElementList<ISlvInstance, InstanceImpl> instances;
  ElementList<ISlvShader, ShaderImpl> shaders;

  void swap(SceneContent& o) noexcept {
    creator.swap(o.creator);
    version.swap(o.version);
    objects.swap(o.objects);
    layers.swap(o.layers);
    cameras.swap(o.cameras);
    lights.swap(o.lights);
    instances.swap(o.instances);
    shaders.swap(o.shaders);
  }
};

// Reports warnings as single lines, at most kMaxPerKind of one kind per pass
// followed by one line with the number left out, so that a hostile file
// cannot flood the caller.
class WarningSink {
 public:
  static constexpr int kMaxPerKind = 10;

  WarningSink(ISlvMgr* mgr, ISlvFeedback* feedback) : mgr_(mgr), feedback_(feedback) {}
  bool active() const { return feedback_ != nullptr; }
  // kind: a short description used in the line that counts the rest.
  void warn(const char* kind, const std::string& text) {
    if (admit(kind)) emit(text);
  }
  // Counts a finding of the kind; false once its lines are used up, so that
  // the caller need not build a text that would be dropped.
  bool admit(const char* kind);
  void emit(const std::string& text);
  // Emits the counts of what was left out; call once at the end of a pass.
  void finish();

 private:
  struct Kind {
    const char* name;
    int seen;
  };
  ISlvMgr* mgr_;
  ISlvFeedback* feedback_;
  std::vector<Kind> kinds_;
};

// The consistency check of a scene: referential damage as warnings.
void checkScene(SceneContent& scene, WarningSink& sink);

// The file format (SceneFormat.cpp).
constexpr std::uint16_t kFormatMajor = 1;
constexpr std::uint16_t kFormatMinor = 0;

ISlvMgr::eReadability classifyHeader(ISlvReadStream& stream, CSlvVersion& version);
// Throws std::runtime_error with the reason when the input is not a readable
// scene; warnings for skipped parts go to sink.
void readScene(ISlvReadStream& stream, SceneContent& out, WarningSink& sink);
void writeScene(const SceneContent& scene, ISlvWriteStream& stream);

}  // namespace SlvKit::detail
