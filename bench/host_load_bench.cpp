// Loads grid drawings through the host's drawing loader: a layer of N x N
// filled quads (3D polygons), neighbours sharing corners, saved in the form
// the host writes. Reports the load's speed in bytes of JSON per second and
// its peak memory (resident set, above what was in use before) per MB of
// file, so that the file's own text counts too.
//
//   host_load_bench [--grid=N,...] [--drawing=FILE,...] [Google Benchmark flags]
//   (default grids 250 and 500: 250k and 1M corners; --drawing loads the
//   files given instead, e.g. compact JSON from make_grid_drawing)
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/DrawingFile.h"

namespace fs = std::filesystem;

namespace {

// A grid of n x n unit quads, 25 units apart, in one layer.
std::string GridDrawing(int n) {
  host::Document doc;
  host::HostObject* layer = doc.NewObject(kLayerType, "Grid", nullptr);
  const double step = 25;
  for (int row = 0; row < n; ++row)
    for (int col = 0; col < n; ++col) {
      double x = col * step, y = row * step;
      doc.NewPoly3D(layer, {{x, y, 0}, {x + step, y, 0}, {x + step, y + step, 0}, {x, y + step, 0}}, true);
    }
  return host::FormatDrawing(doc);
}

long StatusKilobytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n + 1);
  return -1;
}

// Starts a new peak of the resident set (Linux 4.0 on); false where the
// system cannot.
bool ResetPeak() {
  FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  bool ok = std::fputs("5", f) >= 0;
  return std::fclose(f) == 0 && ok;
}

fs::path DrawingFor(int n) {
  fs::path file = fs::temp_directory_path() / ("host_load_bench-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(n) + ".drawing.json");
  if (!fs::exists(file)) {
    std::string text = GridDrawing(n);
    std::ofstream(file, std::ios::binary) << text;
  }
  return file;
}

std::vector<fs::path> gFiles;
std::vector<fs::path> gGiven;

// Loads the file on every iteration; reports MB/s and the peak per MB.
void LoadFile(benchmark::State& state, const fs::path& file) {
  const double megabytes = double(fs::file_size(file)) / 1e6;
  std::vector<double> peaks;
  for (auto _ : state) {
    state.PauseTiming();
    malloc_trim(0);
    bool peakKnown = ResetPeak();
    long before = StatusKilobytes("VmRSS:");
    state.ResumeTiming();
    auto doc = host::LoadDrawing(file);
    benchmark::DoNotOptimize(doc.get());
    state.PauseTiming();
    long peak = StatusKilobytes("VmHWM:");
    if (peakKnown && before >= 0 && peak >= before) peaks.push_back(double(peak - before) / 1e3 / megabytes);
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fs::file_size(file)));
  state.counters["file_MB"] = megabytes;
  if (!peaks.empty()) {
    std::sort(peaks.begin(), peaks.end());
    state.counters["peak_MB_per_MB"] = peaks[peaks.size() / 2];
  }
}

void BM_LoadGrid(benchmark::State& state) {
  const int n = int(state.range(0));
  const fs::path file = DrawingFor(n);
  gFiles.push_back(file);
  LoadFile(state, file);
  state.counters["corners"] = double(n) * n * 4;
}

void BM_LoadFile(benchmark::State& state) { LoadFile(state, gGiven[size_t(state.range(0))]); }

// The handle check of every callback: resolving live handles in a random
// order, so that caches do not help.
void BM_ResolveHandles(benchmark::State& state) {
  host::Document doc;
  host::HostObject* layer = doc.NewObject(kLayerType, "L", nullptr);
  std::vector<MCObjectHandle> handles;
  for (int64_t i = 0; i < state.range(0); ++i) handles.push_back(doc.NewObject(kPoly3DType, "", layer)->handle());
  uint64_t x = 88172645463325252ull;
  for (size_t i = handles.size(); i > 1; --i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    std::swap(handles[i - 1], handles[x % i]);
  }
  for (auto _ : state)
    for (MCObjectHandle h : handles) benchmark::DoNotOptimize(doc.Resolve(h));
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// A walk over a container's members by sibling steps.
void BM_WalkMembers(benchmark::State& state) {
  host::Document doc;
  host::HostObject* group = doc.NewObject(kGroupType, "", nullptr);
  for (int64_t i = 0; i < state.range(0); ++i) doc.NewObject(kPoly3DType, "", group);
  for (auto _ : state)
    for (host::HostObject* o = group->children[0]; o; o = doc.NextSibling(o)) benchmark::DoNotOptimize(o);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> grids = {250, 500};
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strncmp(argv[i], "--drawing=", 10) == 0) {
      for (const char* p = argv[i] + 10; *p;) {
        const char* end = std::strchr(p, ',');
        gGiven.emplace_back(end ? std::string(p, end) : std::string(p));
        p = end ? end + 1 : p + std::strlen(p);
      }
      continue;
    }
    if (i > 0 && std::strncmp(argv[i], "--grid=", 7) == 0) {
      grids.clear();
      for (const char* p = argv[i] + 7; *p;) {
        grids.push_back(std::atoi(p));
        while (*p && *p != ',') ++p;
        if (*p == ',') ++p;
      }
      continue;
    }
    rest.push_back(argv[i]);
  }
  if (gGiven.empty()) {
    auto* b = benchmark::RegisterBenchmark("LoadGrid", BM_LoadGrid)->Unit(benchmark::kMillisecond);
    for (int n : grids) b->Arg(n);
  }
  for (size_t i = 0; i < gGiven.size(); ++i)
    benchmark::RegisterBenchmark(("LoadFile/" + gGiven[i].filename().string()).c_str(), BM_LoadFile)
        ->Arg(int64_t(i))
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ResolveHandles", BM_ResolveHandles)->Arg(1 << 20);
  benchmark::RegisterBenchmark("WalkMembers", BM_WalkMembers)->Arg(1000)->Arg(10000)->Arg(30000);
  int count = int(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  for (const fs::path& f : gFiles) fs::remove(f, ec);
  return 0;
}
