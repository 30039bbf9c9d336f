// Writes and reads a scene of 1,000,000 points and 1,000,000 faces through
// the scene library and, in the same run, writes and reads the same number of
// bytes with plain sequential I/O, so that the two throughputs can be set side
// by side. Both writes end with fsync, as the library's does; both reads come
// from the page cache after the writes.
//
//   slvkit_bench [--dir FOLDER] [--runs N] [--points N] [--faces N]
#include "slvkit/SlvKit.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace SlvKit;
using Clock = std::chrono::steady_clock;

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

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void plainWrite(const std::string& path, std::size_t bytes) {
  std::vector<unsigned char> chunk(std::size_t{1} << 20, 0x5A);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) die("cannot create " + path + ": " + std::strerror(errno));
  for (std::size_t left = bytes; left > 0;) {
    std::size_t n = std::min(left, chunk.size());
    ssize_t k = ::write(fd, chunk.data(), n);
    if (k <= 0) die("cannot write " + path);
    left -= static_cast<std::size_t>(k);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) die("cannot finish " + path);
}

// Reads the file in 1 MiB pieces into one reused buffer: the least work a
// reader can do.
std::size_t plainRead(const std::string& path) {
  std::vector<unsigned char> chunk(std::size_t{1} << 20);
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) die("cannot open " + path);
  std::size_t total = 0;
  unsigned sum = 0;
  for (ssize_t k; (k = ::read(fd, chunk.data(), chunk.size())) > 0;) {
    total += static_cast<std::size_t>(k);
    sum += chunk[0];
  }
  ::close(fd);
  if (sum == 12345) std::puts("");  // keeps the reads from being optimised away
  return total;
}

// Reads the whole file into new memory of its size, as a reader that keeps
// what it reads must at least do.
std::size_t plainReadWhole(const std::string& path, std::size_t size) {
  std::unique_ptr<unsigned char[]> all(new unsigned char[size]);
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) die("cannot open " + path);
  std::size_t total = 0;
  for (ssize_t k; total < size && (k = ::read(fd, all.get() + total, std::min<std::size_t>(size - total, 1 << 20))) > 0;)
    total += static_cast<std::size_t>(k);
  ::close(fd);
  if (all[size / 2] == 0x42 && all[0] == 0x42) std::puts("");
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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  int runs = 5, points = 1000000, faces = 1000000;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) die("missing value after " + a);
      return argv[++i];
    };
    if (a == "--dir") dir = value();
    else if (a == "--runs") runs = std::max(1, std::atoi(value().c_str()));
    else if (a == "--points") points = std::max(0, std::atoi(value().c_str()));
    else if (a == "--faces") faces = std::max(0, std::atoi(value().c_str()));
    else if (a == "--help") {
      std::puts("usage: slvkit_bench [--dir FOLDER] [--runs N] [--points N] [--faces N]");
      return 0;
    } else die("unknown argument " + a);
  }
  const std::string scenePath = dir + "/slvkit_bench_scene.slv", plainPath = dir + "/slvkit_bench_plain.bin";

  CountingFeedback feedback;
  TSlvComPtr<ISlvMgr> scene;
  ISlvMgr::newSlvMgr(scene.put(), eVersionSLV50, &feedback);
  auto t0 = Clock::now();
  buildScene(scene.get(), points, faces);
  double buildTime = seconds(t0, Clock::now());

  std::vector<double> sw, sr, pw, pr, prw;
  std::size_t bytes = 0;
  for (int run = 0; run < runs; ++run) {
    auto a = Clock::now();
    {
      CSlvFileWriteStream out(scenePath.c_str());
      scene->write(out, 0);
    }
    auto b = Clock::now();
    sw.push_back(seconds(a, b));

    a = Clock::now();
    TSlvComPtr<ISlvMgr> back;
    ISlvMgr::newSlvMgr(back.put(), eVersionSLV50, &feedback);
    {
      CSlvFileReadStream in(scenePath.c_str());
      bytes = static_cast<std::size_t>(in.size());
      ISlvMgr::eReadability r;
      CSlvVersion v;
      if (!ISlvMgr::checkFormat2(in, r, v, nullptr, 0) || !back->read(in, 0)) die("the scene did not read back");
    }
    b = Clock::now();
    sr.push_back(seconds(a, b));
    if (back->objects()->get(0)->faces()->count() != faces) die("the scene read back wrong");
    back.reset();  // its release is not part of the read

    a = Clock::now();
    plainWrite(plainPath, bytes);
    b = Clock::now();
    pw.push_back(seconds(a, b));

    a = Clock::now();
    if (plainRead(plainPath) != bytes) die("the plain file read back short");
    b = Clock::now();
    pr.push_back(seconds(a, b));

    a = Clock::now();
    if (plainReadWhole(plainPath, bytes) != bytes) die("the plain file read back short");
    b = Clock::now();
    prw.push_back(seconds(a, b));
  }
  std::remove(scenePath.c_str());
  std::remove(plainPath.c_str());

  const double mb = bytes / 1e6;
  auto row = [&](const char* what, const std::vector<double>& t, const std::vector<double>* lib) {
    double m = median(t);
    std::printf("  %-44s %8.1f ms %9.1f MB/s", what, m * 1e3, mb / m);
    if (lib) std::printf("   slvkit %.2fx as long", median(*lib) / m);
    std::printf("\n");
  };
  std::printf("scene: %d points, %d faces (built in %.0f ms): %.1f MB in %s\n", points, faces, buildTime * 1e3, mb,
              dir.c_str());
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
  std::printf("note: not an optimised build; measure a release build (./dev build)\n");
#endif
  std::printf("median of %d runs:\n", runs);
  row("slvkit write (temporary file, fsync, rename)", sw, nullptr);
  row("plain write of the same bytes, fsync", pw, &sw);
  row("slvkit read (checkFormat2 and read)", sr, nullptr);
  row("plain read into one 1 MiB buffer", pr, &sr);
  row("plain read into memory of the file's size", prw, &sr);
  if (feedback.warnings) std::printf("warnings: %d\n", feedback.warnings);
  return 0;
}
