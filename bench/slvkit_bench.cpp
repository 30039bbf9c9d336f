// Writes and reads a scene of 1,000,000 points and 1,000,000 faces through
// the scene library and, in the same run, writes and reads the same number of
// bytes with plain sequential I/O, so that the two throughputs can be set side
// by side; the ratios of the medians are printed at the end. Both writes end
// with fsync, as the library's does; both reads come from the page cache
// after the writes.
//
//   slvkit_bench [--dir=FOLDER] [--points=N] [--faces=N] [--benchmark_...]
// Each benchmark is repeated 5 times unless --benchmark_repetitions says
// otherwise.
#include "slvkit/SlvKit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace SlvKit;

namespace {

struct CountingFeedback : ISlvFeedback {
  int warnings = 0;
  void warning(ISlvMgr*, const char*) override { ++warnings; }
  bool check() override { return true; }  // as the export answers: the check runs
};

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "slvkit_bench: %s\n", what.c_str());
  std::exit(1);
}

// What every benchmark works on: the scene, built once, and its file size.
struct Setup {
  std::string dir;
  int points = 1000000, faces = 1000000;
  std::string scenePath, plainPath;
  CountingFeedback feedback;
  TSlvComPtr<ISlvMgr> scene;
  std::size_t bytes = 0;
};
Setup gSetup;

bool plainWrite(const std::string& path, std::size_t bytes) {
  std::vector<unsigned char> chunk(std::size_t{1} << 20, 0x5A);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  for (std::size_t left = bytes; left > 0;) {
    std::size_t n = std::min(left, chunk.size());
    ssize_t k = ::write(fd, chunk.data(), n);
    if (k <= 0) {
      ::close(fd);
      return false;
    }
    left -= static_cast<std::size_t>(k);
  }
  return ::fsync(fd) == 0 && ::close(fd) == 0;
}

// Reads the file in 1 MiB pieces into one reused buffer: the least work a
// reader can do.
std::size_t plainRead(const std::string& path) {
  std::vector<unsigned char> chunk(std::size_t{1} << 20);
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  std::size_t total = 0;
  for (ssize_t k; (k = ::read(fd, chunk.data(), chunk.size())) > 0;) {
    total += static_cast<std::size_t>(k);
    benchmark::DoNotOptimize(chunk.data());
  }
  ::close(fd);
  return total;
}

// Reads the whole file into new memory of its size, as a reader that keeps
// what it reads must at least do.
std::size_t plainReadWhole(const std::string& path, std::size_t size) {
  std::unique_ptr<unsigned char[]> all(new unsigned char[size]);
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return 0;
  std::size_t total = 0;
  for (ssize_t k; total < size && (k = ::read(fd, all.get() + total, std::min<std::size_t>(size - total, 1 << 20))) > 0;)
    total += static_cast<std::size_t>(k);
  ::close(fd);
  benchmark::DoNotOptimize(all.get());
  return total;
}

void buildScene(ISlvMgr* m, int points, int faces) {
  for (int i = 0; i < 8; ++i) m->propertiesManager()->add(-1)->identity()->setName(("material " + std::to_string(i)).c_str());
  m->layers()->add(-1)->identity()->setName("Layer1");
  ISlvGeometry* g = m->objects()->add(-1);
  ISlvList<SlvVec3>* pts = g->points();
  for (int i = 0; i < points; ++i) *pts->add(-1) = SlvVec3{i * 0.001, (i % 1000) * 0.5, (i % 77) * 2.25};
  ISlvList<ISlvFace>* list = g->faces();
  std::uint32_t n = static_cast<std::uint32_t>(std::max(points, 3));
  for (int f = 0; f < faces; ++f) {
    ISlvFace* face = list->add(-1);
    face->setMaterial(f % 8);
    face->setParamA(1);
    ISlvList<std::uint32_t>* idx = face->indices();
    std::uint32_t a = static_cast<std::uint32_t>(f) % (n - 2);
    *idx->add(-1) = a;
    *idx->add(-1) = a + 1;
    *idx->add(-1) = a + 2;
  }
  ISlvInstance* x = m->instances()->add(-1);
  x->setKind("ModelObject");
  x->setLayer(m->layers()->get(0)->identity()->id());
  x->reference()->setId(g->identity()->id());
}

void writeScene(const std::string& path) {
  CSlvFileWriteStream out(path.c_str());
  gSetup.scene->write(out, 0);
  out.close();
}

void SlvkitWrite(benchmark::State& state) {
  for (auto _ : state) writeScene(gSetup.scenePath);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gSetup.bytes));
  state.SetLabel("temporary file, fsync, rename");
}

void PlainWrite(benchmark::State& state) {
  for (auto _ : state)
    if (!plainWrite(gSetup.plainPath, gSetup.bytes)) state.SkipWithError(("cannot write " + gSetup.plainPath).c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gSetup.bytes));
  state.SetLabel("the same bytes, fsync");
}

void SlvkitRead(benchmark::State& state) {
  for (auto _ : state) {
    TSlvComPtr<ISlvMgr> back;
    ISlvMgr::newSlvMgr(back.put(), eVersionSLV50, &gSetup.feedback);
    CSlvFileReadStream in(gSetup.scenePath.c_str());
    ISlvMgr::eReadability r;
    CSlvVersion v;
    if (!ISlvMgr::checkFormat2(in, r, v, nullptr, 0) || !back->read(in, 0) ||
        back->objects()->get(0)->faces()->count() != gSetup.faces) {
      state.SkipWithError("the scene read back wrong");
      break;
    }
    state.PauseTiming();  // its release is not part of the read
    back.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gSetup.bytes));
  state.SetLabel("checkFormat2 and read");
}

void PlainReadBuffer(benchmark::State& state) {
  for (auto _ : state)
    if (plainRead(gSetup.plainPath) != gSetup.bytes) state.SkipWithError("the plain file read back short");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gSetup.bytes));
  state.SetLabel("into one 1 MiB buffer");
}

void PlainReadWhole(benchmark::State& state) {
  for (auto _ : state)
    if (plainReadWhole(gSetup.plainPath, gSetup.bytes) != gSetup.bytes)
      state.SkipWithError("the plain file read back short");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gSetup.bytes));
  state.SetLabel("into memory of the file's size");
}

// The console's table, then the ratios of the medians of each pair.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[name] = run.GetAdjustedRealTime();
      else if (run.run_type == Run::RT_Iteration && run.repetitions <= 1)
        medians_[name] = run.GetAdjustedRealTime();  // a single run is its own median
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const char* pairs[][2] = {{"SlvkitWrite", "PlainWrite"},
                              {"SlvkitRead", "PlainReadBuffer"},
                              {"SlvkitRead", "PlainReadWhole"}};
    bool header = false;
    for (const auto& pair : pairs) {
      auto lib = medians_.find(pair[0]), plain = medians_.find(pair[1]);
      if (lib == medians_.end() || plain == medians_.end() || plain->second <= 0) continue;
      if (!header) std::printf("\nratios of the medians (real time):\n");
      header = true;
      std::printf("  %-12s %5.2fx as long as %s\n", pair[0], lib->second / plain->second, pair[1]);
    }
    if (gSetup.feedback.warnings) std::printf("warnings: %d\n", gSetup.feedback.warnings);
  }

 private:
  std::map<std::string, double> medians_;
};

void Register(const char* name, void (*fn)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, fn)->UseRealTime()->Unit(benchmark::kMillisecond);
}

int Number(const std::string& arg, std::size_t at) {
  char* end = nullptr;
  long v = std::strtol(arg.c_str() + at, &end, 10);
  if (end == arg.c_str() + at || *end || v < 0 || v > 100000000) die("not a count: " + arg);
  return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
  // Five repetitions unless the command line says otherwise: it comes later
  // and so wins.
  std::vector<char*> args{argv[0], const_cast<char*>("--benchmark_repetitions=5"),
                          const_cast<char*>("--benchmark_display_aggregates_only=true")};
  args.insert(args.end(), argv + 1, argv + argc);
  // The reporter is ours, so the colour choice is made here.
  bool colour = isatty(STDOUT_FILENO);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--benchmark_color=", 0) == 0) colour = a != "--benchmark_color=false" && a != "--benchmark_color=no";
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  gSetup.dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  for (int i = 1; i < count; ++i) {
    std::string a = args[i];
    if (a.rfind("--dir=", 0) == 0) gSetup.dir = a.substr(6);
    else if (a.rfind("--points=", 0) == 0) gSetup.points = Number(a, 9);
    else if (a.rfind("--faces=", 0) == 0) gSetup.faces = Number(a, 8);
    else if (a == "--help" || a == "-h") {
      std::puts("usage: slvkit_bench [--dir=FOLDER] [--points=N] [--faces=N] [--benchmark_...]\n"
                "(--help of Google Benchmark: --benchmark_help)");
      return 0;
    } else die("unknown argument " + a);
  }
  gSetup.scenePath = gSetup.dir + "/slvkit_bench_scene.slv";
  gSetup.plainPath = gSetup.dir + "/slvkit_bench_plain.bin";

  ISlvMgr::newSlvMgr(gSetup.scene.put(), eVersionSLV50, &gSetup.feedback);
  auto t0 = std::chrono::steady_clock::now();
  buildScene(gSetup.scene.get(), gSetup.points, gSetup.faces);
  double buildMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  try {
    writeScene(gSetup.scenePath);
    gSetup.bytes = static_cast<std::size_t>(CSlvFileReadStream(gSetup.scenePath.c_str()).size());
  } catch (const std::exception& e) {
    die(e.what());
  }
  if (!plainWrite(gSetup.plainPath, gSetup.bytes)) die("cannot write " + gSetup.plainPath + ": " + std::strerror(errno));

  char scene[160];
  std::snprintf(scene, sizeof scene, "%d points, %d faces (built in %.0f ms): %.1f MB in %s", gSetup.points,
                gSetup.faces, buildMs, gSetup.bytes / 1e6, gSetup.dir.c_str());
  benchmark::AddCustomContext("scene", scene);
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
  benchmark::AddCustomContext("note", "not an optimised build; measure a release build (./dev build)");
#endif

  // In this order: each read finds the file its write left.
  Register("SlvkitWrite", SlvkitWrite);
  Register("PlainWrite", PlainWrite);
  Register("SlvkitRead", SlvkitRead);
  Register("PlainReadBuffer", PlainReadBuffer);
  Register("PlainReadWhole", PlainReadWhole);
  RatioReporter reporter(colour ? benchmark::ConsoleReporter::OO_ColorTabular : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::remove(gSetup.scenePath.c_str());
  std::remove(gSetup.plainPath.c_str());
  return 0;
}
