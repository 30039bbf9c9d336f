// Drawings of N classes with one filled triangle each, on one layer: the
// drawing file's load (from its text) and the export of the loaded document
// (class mode, so one material a class up to the table's 2000). Prints the
// growth from one size to the next, the ratio of the medians; a load or an
// export linear in the classes grows about 10x from 10k to 100k.
//
//   class_bench [--classes=N,...] [Google Benchmark flags]   (default 1000,10000,100000)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/ExportBench.h"
#include "host/DrawingFile.h"

namespace {

using bench_support::Clock;
using bench_support::Since;

// Builds the document in memory and gives it back as text, so that the load can be timed from a
// string. Triangles are 5 wide and 10 apart: number 3 spans x 30 to 35, and no two share a corner.
std::string ClassDrawing(int n) {
  host::Document doc;
  host::HostObject* layer = doc.NewObject(kLayerType, "Classes", nullptr);
  for (int i = 0; i < n; ++i) {
    const double x = i * 10.0;
    host::HostObject* p = doc.NewPoly3D(layer, {{x, 0, 0}, {x + 5, 0, 0}, {x, 5, 0}}, true);
    char name[16];
    std::snprintf(name, sizeof name, "C%d", i);
    p->classId = doc.AddClass(name);
    // Palette indices run from 2 to 251 and then repeat: class 250 gets 2 again, as class 0 did.
    // Only the names are distinct.
    p->colors.fillFore = Sint16(2 + i % 250);
  }
  return host::FormatDrawing(doc);
}

// The library may call a benchmark function several times per size, so each text is built once and
// kept. The reference stays valid because a std::map does not move its elements when others are
// added.
const std::string& DrawingFor(int n) {
  static std::map<int, std::string> texts;
  auto it = texts.find(n);
  if (it == texts.end()) it = texts.emplace(n, ClassDrawing(n)).first;
  return it->second;
}

// Only the parse lies between the clock readings; the count check and the document's destruction
// stay out of the reported time.
void BM_ClassLoad(benchmark::State& state) {
  const std::string& text = DrawingFor(int(state.range(0)));
  for (auto _ : state) {
    const auto t = Clock::now();
    auto doc = host::ParseDrawing(text, "classes.drawing.json");
    state.SetIterationTime(Since(t));
    // The loaded document holds one class besides the drawing's own, so 1000 classes must come
    // back as 1001.
    if (doc->classes().size() != size_t(state.range(0)) + 1) state.SkipWithError("classes lost in the load");
  }
}

void BM_ClassExport(benchmark::State& state) {
  bench_support::PluginHost plugin("class_bench");
  // Parsed once, before the loop: every iteration exports this same document to the same scene
  // path.
  plugin.app.SetDocument(host::ParseDrawing(DrawingFor(int(state.range(0))), "classes.drawing.json"));
  for (auto _ : state) {
    const auto t = Clock::now();
    const Sint32 r = plugin.Export();
    state.SetIterationTime(Since(t));
    if (r != 0) state.SkipWithError(("export result " + std::to_string(r)).c_str());
  }
}

// The console's table, then each case's growth from one size to the next.
class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  // With repetitions the median is kept; a single run has no aggregates, so its own time stands
  // in.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single) continue;
      const std::string& name = run.run_name.function_name;
      const std::string& args = run.run_name.args;
      // The args read like "classes:1000", and the number starts after the colon. As a numeric key
      // it sorts 2000 before 10000, which text would not.
      fMedians[name][std::atol(args.c_str() + args.find(':') + 1)] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Pairs each size with the next larger one: medians of 2 and 25 ms at 1000 and 10000 print
  // 12.50x (10x the classes). A lone size prints no line.
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\ngrowth of the medians (real time), classes from -> to: ratio\n");
    for (const auto& [name, bySize] : fMedians)
      for (auto a = bySize.begin(), b = std::next(a); a != bySize.end() && b != bySize.end(); ++a, ++b)
        std::printf("  %-15s %7ld -> %7ld: %6.2fx (%.0fx the classes)\n", name.c_str(), a->first, b->first,
                    a->second > 0 ? b->second / a->second : 0.0, double(b->first) / double(a->first));
  }

 private:
  std::map<std::string, std::map<long, double>> fMedians;
};

std::vector<long> Sizes(const std::string& list) {
  std::vector<long> sizes;
  // The <= lets an empty list or a trailing comma yield an empty item, which is then refused.
  for (size_t at = 0; at <= list.size();) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    char* stop = nullptr;
    const std::string item = list.substr(at, end - at);
    const long n = std::strtol(item.c_str(), &stop, 10);
    // The upper bound also catches strtol's saturated overflow and keeps the later casts to int
    // exact.
    if (item.empty() || *stop || n < 1 || n > 10000000) {
      std::fprintf(stderr, "class_bench: not a count of classes: \"%s\"\n", item.c_str());
      std::exit(2);
    }
    sizes.push_back(n);
    at = end + 1;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  // The defaults come before the user's arguments, so a repeated flag on the command line
  // overrides them.
  std::vector<char*> args{argv[0], const_cast<char*>("--benchmark_repetitions=3"),
                          const_cast<char*>("--benchmark_display_aggregates_only=true")};
  args.insert(args.end(), argv + 1, argv + argc);
  int count = int(args.size());
  // Initialize removes the flags it knows and lowers count; the loop below sees only the rest.
  benchmark::Initialize(&count, args.data());
  std::vector<long> sizes{1000, 10000, 100000};
  for (int i = 1; i < count; ++i) {
    const std::string a = args[size_t(i)];
    if (a.rfind("--classes=", 0) == 0) {
      sizes = Sizes(a.substr(10));
    } else if (a == "--help" || a == "-h") {
      std::puts("usage: class_bench [--classes=N,...] [--benchmark_...]\n(--help of Google Benchmark: --benchmark_help)");
      return 0;
    } else {
      std::fprintf(stderr, "class_bench: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
  benchmark::AddCustomContext("note", "not an optimised build; measure a release build (./dev build)");
#endif
  for (auto* fn : {&BM_ClassLoad, &BM_ClassExport}) {
    auto* b = benchmark::RegisterBenchmark(fn == &BM_ClassLoad ? "ClassLoad" : "ClassExport", fn);
    // Without UseManualTime the times set by SetIterationTime would not be the ones reported.
    b->ArgName("classes")->UseManualTime()->Unit(benchmark::kMillisecond);
    for (long n : sizes) b->Arg(n);
  }
  GrowthReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
