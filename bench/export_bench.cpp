// The export of grid drawings (bench/GridDrawing.h) built in the host's
// document in memory, per size and order:
//   export_s        the routine's call to the scene file written
//   points_faces_s  the same corner stream through RegisterPoints and the
//                   face calls alone, a quad at a time (no host calls)
//   exact_hash_s    an exact-hash de-duplication of the same corners
//   ratio           points_faces_s / exact_hash_s
//   sorted_ratio    the same stream through the sorted record store's binary
//                   search and index (the store's former design), / exact_hash_s
//   exact_store_s   points and faces with an exact hash in the store's place
//   store_share     points_faces_s / exact_store_s: the same scene work, so
//                   what the tolerance store costs over an exact one
//   inline_ratio    points and faces with the key inline in 32-byte slots (a
//                   design not taken), / exact_hash_s
//   to_file_s       the same call cancelled at the file chooser: what comes
//                   before a file is chosen (the count, the table, the pass
//                   over the keys of class or texture names)
//   to_file_share   to_file_s / export_s
// Each repetition measures all of them in turn, so the ratios compare runs on
// the same machine state. Sizes are N (quads per side); corners = 4 N^2.
//
//   export_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   export_bench --benchmark_filter='/2000/'      # 16M corners only
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "bench/ExportBench.h"
#include "bench/GridDrawing.h"
#include "export/ExportState.h"
#include "export/ExportSteps.h"
#include "export/FunctionLibrary.h"
#include "export/PointCells.h"
#include "export/Registration.h"
#include "host/Host.h"
#include "sdk_plugin/PluginGlobals.h"
#include "sdk_plugin/PluginSupport.h"
#include "tests/fixtures/ExportCall.h"

#ifdef SLV_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <sstream>
#endif

namespace {

using bench_support::Clock;
using bench_support::Since;

// The corners in the order the walk meets them, with each quad's material.
struct Stream {
  std::vector<WorldPt3> corners;
  std::vector<short> materials;
};

// The grid of a benchmark's first two arguments: quads a side, shuffled.
grid::Options GridOf(const benchmark::State& state) {
  grid::Options o;
  o.n = int(state.range(0));
  o.shuffled = state.range(1) != 0;
  return o;
}

Stream MakeStream(const grid::Options& o) {
  Stream s;
  const std::vector<std::uint32_t> order = grid::Order(o);
  s.corners.reserve(order.size() * 4);
  s.materials.reserve(order.size());
  for (std::uint32_t q : order) {
    for (const WorldPt3& c : grid::Corners(o, q)) s.corners.push_back(c);
    s.materials.push_back(short(grid::Material(o, q)));
  }
  return s;
}

// The store's design before the hash: binary search through the virtual
// record copy and compare, an insertion that moves the index.
class SortedPoints : public BDDPoints {
 public:
  bool Find(char* key, unsigned int* pos) const override { return BDDDisk::Find(key, pos); }
  short Add(char* record, unsigned int pos, unsigned int* locator) override {
    return BDDRam::Add(record, pos, locator);
  }
  short ReadFromPos(char* record, unsigned int pos) const override { return BDDRam::ReadFromPos(record, pos); }
};

// A variant kept for the design note: the key inline in 32-byte slots, so a
// look-up reads one place; the found record is given from its slot.
namespace inl = point_cells;

class InlinePoints : public BDDPoints {
 public:
  ~InlinePoints() override { std::free(fS); }
  bool Find(char* key, unsigned int* pos) const override {
    PointRecord k;
    std::memcpy(&k, key, sizeof k);
    *pos = unsigned(fNbEle);
    fFound = nullptr;
    fKey = k;
    if (!fS) return false;
    const inl::CellRange rx = inl::Cells(k.x), ry = inl::Cells(k.y), rz = inl::Cells(k.z);
    const S* best = nullptr;
    for (std::int64_t cx = rx.lo; cx <= rx.hi; ++cx)
      for (std::int64_t cy = ry.lo; cy <= ry.hi; ++cy)
        for (std::int64_t cz = rz.lo; cz <= rz.hi; ++cz)
          for (std::size_t i = inl::CellHash(cx, cy, cz) & fM; fS[i].pos != kFree; i = (i + 1) & fM) {
            const S& s = fS[i];
            if (inl::CompareCoord(s.x, k.x) == 0 && inl::CompareCoord(s.y, k.y) == 0 &&
                inl::CompareCoord(s.z, k.z) == 0 && (!best || s.pos < best->pos))
              best = &s;
          }
    if (!best) return false;
    *pos = best->pos;
    fFound = best;
    return true;
  }
  short Add(char* record, unsigned int, unsigned int* locator) override {
    if ((!fS || 2 * (std::size_t(fNbEle) + 1) > fM + 1) && !Grow()) return kBddNoMemory;
    const std::uint32_t pos = std::uint32_t(fNbEle);
    fFound = nullptr;
    if (short status = BDDRam::Add(record, pos, locator)) return status;
    PointRecord r;
    std::memcpy(&r, record, sizeof r);
    Put(S{r.x, r.y, r.z, pos, std::int32_t(r.index)});
    return 0;
  }
  short ReadFromPos(char* record, unsigned int pos) const override {
    if (fFound && fFound->pos == pos) {
      const PointRecord r{fFound->x, fFound->y, fFound->z, fFound->index};
      std::memcpy(record, &r, sizeof r);
      return 0;
    }
    return BDDRam::ReadFromPos(record, pos);
  }

 private:
  struct S {
    double x, y, z;
    std::uint32_t pos;
    std::int32_t index;
  };
  static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
  bool Grow() {
    const std::size_t n = fS ? fM + 1 : 0, next = n ? 2 * n : 1024;
    S* g = static_cast<S*>(std::malloc(next * sizeof(S)));
    if (!g) return false;
    for (std::size_t i = 0; i < next; ++i) g[i].pos = kFree;
    S* old = fS;
    fS = g;
    fM = next - 1;
    for (std::size_t i = 0; i < n; ++i)
      if (old[i].pos != kFree) Put(old[i]);
    std::free(old);
    return true;
  }
  void Put(const S& s) {
    std::size_t i = inl::CellHash(inl::Cell(s.x), inl::Cell(s.y), inl::Cell(s.z)) & fM;
    while (fS[i].pos != kFree) i = (i + 1) & fM;
    fS[i] = s;
  }
  S* fS = nullptr;
  std::size_t fM = 0;
  mutable const S* fFound = nullptr;
  mutable PointRecord fKey{};
};

// Points and faces of the stream into a fresh geometry; gives the point count.
template <typename Store>
int PointsAndFaces(const Stream& s, double& seconds) {
  TExportRun run{};
  run.scale = run.scaleKey = 1;
  SlvKit::ISlvMgr::newSlvMgr(run.manager.put(), SlvKit::eVersionSLV50, nullptr);
  run.geometry = run.manager->objects()->add(-1);
  Store store;
  store.BddInit(kPointStoreRecordSize, kPointStoreTag, kPointStorePerBlock, kPointStoreBlocks);
  run.points = &store;
  gExp = &run;
  const TransformMatrix id = TransformMatrix::Identity();
  const auto t = Clock::now();
  for (std::size_t q = 0; q < s.materials.size(); ++q) {
    Sint32 indices[4];
    RegisterPoints(4, &s.corners[q * 4], indices, id);
    BeginRegisterIndex(s.materials[q]);
    RegisterIndex(4, indices);
    EndRegisterIndex();
  }
  seconds = Since(t);
  const int points = run.geometry->points()->count();
  gExp = nullptr;
  return points;
}

// Every corner's point index and every point, through store type Store.
template <typename Store>
std::pair<std::vector<Sint32>, std::vector<SlvKit::SlvVec3>> Indexed(const Stream& s) {
  TExportRun run{};
  run.scale = run.scaleKey = 1;
  SlvKit::ISlvMgr::newSlvMgr(run.manager.put(), SlvKit::eVersionSLV50, nullptr);
  run.geometry = run.manager->objects()->add(-1);
  Store store;
  store.BddInit(kPointStoreRecordSize, kPointStoreTag, kPointStorePerBlock, kPointStoreBlocks);
  run.points = &store;
  gExp = &run;
  std::vector<Sint32> indices(s.corners.size());
  for (std::size_t i = 0; i < s.corners.size(); ++i)
    RegisterPoint(s.corners[i], indices[i], TransformMatrix::Identity(), true);
  std::vector<SlvKit::SlvVec3> points;
  for (int i = 0; i < run.geometry->points()->count(); ++i) points.push_back(*run.geometry->points()->get(i));
  gExp = nullptr;
  return {indices, points};
}

struct Key {
  double x, y, z;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const {
    std::uint64_t b[3];
    std::memcpy(b, &k, sizeof b);
    std::uint64_t h = b[0] * 0x9E3779B97F4A7C15ULL;
    h = (h ^ (h >> 29) ^ b[1]) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (h >> 31) ^ b[2]) * 0x94D049BB133111EBULL;
    return std::size_t(h ^ (h >> 32));
  }
};

// The points and faces with an exact hash in place of the store: the same
// scene work, so that points_faces_s / exact_store_s is the store's share.
class ExactPoints : public BDDPoints {
 public:
  bool Find(char* key, unsigned int* pos) const override {
    PointRecord k;
    std::memcpy(&k, key, sizeof k);
    const auto it = fMap.find(Key{k.x, k.y, k.z});
    *pos = it == fMap.end() ? unsigned(fRecords.size()) : it->second;
    return it != fMap.end();
  }
  short Add(char* record, unsigned int, unsigned int*) override {
    PointRecord r;
    std::memcpy(&r, record, sizeof r);
    fMap.emplace(Key{r.x, r.y, r.z}, std::uint32_t(fRecords.size()));
    fRecords.push_back(r);
    return 0;
  }
  short ReadFromPos(char* record, unsigned int pos) const override {
    std::memcpy(record, &fRecords[pos], sizeof(PointRecord));
    return 0;
  }

 private:
  std::unordered_map<Key, std::uint32_t, KeyHash> fMap;
  std::vector<PointRecord> fRecords;
};

// The baseline: every corner looked up by its exact coordinates.
std::size_t ExactHash(const Stream& s, double& seconds) {
  const auto t = Clock::now();
  std::unordered_map<Key, std::uint32_t, KeyHash> seen;
  seen.reserve(s.corners.size() / 4);
  std::vector<std::uint32_t> indices(s.corners.size());
  for (std::size_t i = 0; i < s.corners.size(); ++i) {
    const WorldPt3& c = s.corners[i];
    indices[i] = seen.try_emplace(Key{c.x, c.y, c.z}, std::uint32_t(seen.size())).first->second;
  }
  seconds = Since(t);
  benchmark::DoNotOptimize(indices.data());
  return seen.size();
}

// The drawing in the document: one layer, optional nested groups per run of n quads.
void BuildDocument(host::Document& doc, const grid::Options& o) {
  host::HostObject* layer = doc.NewObject(kLayerType, "Grid", nullptr);
  layer->edit().projection = 6;
  std::vector<InternalIndex> classes;
  for (int m = 0; m < o.materials; ++m) {
    char name[16];
    std::snprintf(name, sizeof name, "M%d", m);
    classes.push_back(doc.AddClass(name));
  }
  const std::vector<std::uint32_t> order = grid::Order(o);
  host::HostObject* parent = layer;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i % std::size_t(o.n) == 0) {
      parent = layer;
      for (int d = 0; d < o.groupDepth; ++d) parent = doc.NewObject(kGroupType, "", parent);
    }
    const auto c = grid::Corners(o, order[i]);
    host::HostObject* p = doc.NewPoly3D(parent, {c.begin(), c.end()}, true);
    p->classId = classes[std::size_t(grid::Material(o, order[i]))];
  }
}

Sint32 RunToFileChooser(host::Host& app) {
  app.fileChoices().push_back({true, ""});
  return testing_support::CallExportRoutine({}).longValue;
}

void BM_GridExport(benchmark::State& state) {
  grid::Options o = GridOf(state);
  o.materials = int(state.range(2));
  const bool withSorted = o.n <= 500;  // the former design is quadratic shuffled

  bench_support::PluginHost plugin("export_bench");
  host::Host& app = plugin.app;
  BuildDocument(app.document(), o);
  const Stream stream = MakeStream(o);

  if (withSorted) {
    const auto a = Indexed<BDDPoints>(stream), b = Indexed<SortedPoints>(stream);
    bool same = a.first == b.first && a.second.size() == b.second.size();
    for (std::size_t i = 0; same && i < a.second.size(); ++i)
      same = std::memcmp(&a.second[i], &b.second[i], sizeof a.second[i]) == 0;
    if (!same) state.SkipWithError("the sorted store gives other points or indices");
  }

  double exportS = 0, toFileS = 0, pfS = 0, hashS = 0, sortedS = 0, exactStoreS = 0, inlineS = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    if (Sint32 r = plugin.Export()) state.SkipWithError(("export result " + std::to_string(r)).c_str());
    exportS = Since(t);
    state.SetIterationTime(exportS);
    const auto c = Clock::now();
    if (Sint32 r = RunToFileChooser(app)) state.SkipWithError(("cancelled export result " + std::to_string(r)).c_str());
    toFileS = Since(c);
    const int points = PointsAndFaces<BDDPoints>(stream, pfS);
    const std::size_t unique = ExactHash(stream, hashS);
    if (std::size_t(points) != unique) state.SkipWithError("the store and the exact hash disagree");
    PointsAndFaces<ExactPoints>(stream, exactStoreS);
    if (PointsAndFaces<InlinePoints>(stream, inlineS) != points) state.SkipWithError("the inline store disagrees");
    if (withSorted && PointsAndFaces<SortedPoints>(stream, sortedS) != points)
      state.SkipWithError("the sorted store disagrees");
  }
  state.counters["corners"] = double(stream.corners.size());
  state.counters["export_s"] = exportS;
  state.counters["to_file_s"] = toFileS;
  state.counters["to_file_share"] = toFileS / exportS;
  state.counters["points_faces_s"] = pfS;
  state.counters["exact_hash_s"] = hashS;
  state.counters["ratio"] = pfS / hashS;
  state.counters["export_ratio"] = exportS / hashS;
  state.counters["exact_store_s"] = exactStoreS;
  state.counters["store_share"] = pfS / exactStoreS;
  state.counters["inline_ratio"] = inlineS / hashS;
  if (withSorted) state.counters["sorted_ratio"] = sortedS / hashS;
}

// N, shuffled, materials.
BENCHMARK(BM_GridExport)
    ->ArgNames({"n", "shuffled", "materials"})
    ->ArgsProduct({{250, 500, 1000, 2000}, {0, 1}, {1}})
    ->Args({500, 1, 8})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Points and faces alone beside the exact hash, without the host: quicker
// to repeat while profiling the store.
void BM_PointsAndFaces(benchmark::State& state) {
  const Stream stream = MakeStream(GridOf(state));
  double pfS = 0, hashS = 0;
  for (auto _ : state) {
    const int points = PointsAndFaces<BDDPoints>(stream, pfS);
    state.SetIterationTime(pfS);
    if (std::size_t(points) != ExactHash(stream, hashS)) state.SkipWithError("the store and the exact hash disagree");
  }
  state.counters["corners"] = double(stream.corners.size());
  state.counters["points_faces_s"] = pfS;
  state.counters["exact_hash_s"] = hashS;
  state.counters["ratio"] = pfS / hashS;
}

BENCHMARK(BM_PointsAndFaces)
    ->ArgNames({"n", "shuffled"})
    ->ArgsProduct({{250, 500, 1000, 2000}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

#ifdef SLV_HAVE_ASSIMP
// A general mesh library's identical-vertex join on the same corners, for
// comparison: the grid is read from an in-memory OFF text (not timed), then
// only the join is timed, beside the exact hash of the same stream.
void BM_MeshLibraryJoin(benchmark::State& state) {
  const Stream stream = MakeStream(GridOf(state));
  std::ostringstream off;
  off.precision(17);
  off << "OFF\n" << stream.corners.size() << " " << stream.materials.size() << " 0\n";
  for (const WorldPt3& c : stream.corners) off << c.x << " " << c.y << " " << c.z << "\n";
  for (std::size_t q = 0; q < stream.materials.size(); ++q)
    off << "4 " << 4 * q << " " << 4 * q + 1 << " " << 4 * q + 2 << " " << 4 * q + 3 << "\n";
  const std::string text = off.str();
  double joinS = 0, hashS = 0;
  unsigned joined = 0;
  for (auto _ : state) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(text.data(), text.size(), 0, "off");
    if (!scene || scene->mNumMeshes != 1) {
      state.SkipWithError("the mesh library did not read the grid");
      break;
    }
    const auto t = Clock::now();
    scene = importer.ApplyPostProcessing(aiProcess_JoinIdenticalVertices);
    joinS = Since(t);
    state.SetIterationTime(joinS);
    joined = scene ? scene->mMeshes[0]->mNumVertices : 0;
    ExactHash(stream, hashS);
  }
  state.counters["corners"] = double(stream.corners.size());
  state.counters["joined_points"] = joined;
  state.counters["join_s"] = joinS;
  state.counters["exact_hash_s"] = hashS;
  state.counters["join_ratio"] = joinS / hashS;
}

BENCHMARK(BM_MeshLibraryJoin)
    ->ArgNames({"n", "shuffled"})
    ->ArgsProduct({{250, 500, 1000, 2000}, {0, 1}})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
