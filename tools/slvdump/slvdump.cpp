// slvdump: prints a scene file as JSON, or a summary of its lists.
#include "platform/Utf8.h"
#include "slvkit/SlvKit.h"

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace SlvKit;

namespace {

// Goes to standard output for --help and, behind a problem line, to standard error from Usage. The
// exit statuses at its end are the values main returns, so text and code have to change together.
const char* kUsage =
    "usage: slvdump [--summary] SCENE\n"
    "       slvdump --help | --version\n"
    "\n"
    "Prints the scene file SCENE as JSON on standard output: the format version,\n"
    "the info texts and every list (shaders, layers, objects with their points\n"
    "and faces, cameras, lights, instances) with every element and value.\n"
    "SCENE - reads the scene from standard input; a pipe or another file that\n"
    "cannot seek (such as /dev/stdin) is read whole first, as standard input is.\n"
    "One scene file at a time; after -- the word is that file even when it\n"
    "begins with a dash (slvdump -- -x.slv). A number that is not finite (NaN,\n"
    "an infinity) prints as null, as JSON has none.\n"
    "\n"
    "  --summary    one line per list with its number of entries, and the info texts\n"
    "  -h, --help   this text\n"
    "  --version    the version of slvdump\n"
    "\n"
    "Warnings of the scene library go to standard error.\n"
    "Exit status: 0 done, 1 the file cannot be opened or is no readable scene,\n"
    "2 wrong usage.\n";

// Collects the library's messages instead of printing them as they come, because main treats them
// differently once read has returned: as warnings after a success, or with the last line as the
// reason after a failure.
struct Feedback : ISlvFeedback {
  std::vector<std::string> lines;
  // The text is copied into a std::string, so the entry stays valid whatever happens to the
  // caller's buffer afterwards.
  void warning(ISlvMgr*, const char* text) override { lines.emplace_back(text); }
  bool check() override { return true; }
};

// Writes JSON to stdout through a buffer; the output of a million faces is
// produced as it goes rather than built in memory first.
class Json {
 public:
  // After dumpJson's own flush the buffer is empty and this does nothing. It matters when an
  // exception unwinds dumpJson: what was buffered up to then still goes out.
  ~Json() { flush(); }
  // Appends without escaping and without a size check, so it is for punctuation and literals. The
  // buffer is drained by the next number or string.
  void raw(const char* s) { out_ += s; }
  void raw(const std::string& s) { out_ += s; }
  // to_chars without a precision gives the shortest digits that read back as the same double: 0.5
  // prints as 0.5, 1.0 as 1. It ignores the locale, so the decimal separator is a point, as JSON
  // requires.
  void number(double v) {
    if (!std::isfinite(v)) {
      out_ += "null";  // JSON has no NaN or infinity
      return;
    }
    // The longest shortest-form double takes 24 characters (sign, 17 digits, point, e-308), so 32
    // are enough and r.ec needs no check. to_chars writes no terminating null, hence the append up
    // to r.ptr.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
    maybeFlush();
  }
  // Callers cast integers to long long to pick this overload. A plain int converts equally well to
  // double and to long long, so the call would be ambiguous and not compile.
  void number(long long v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
    maybeFlush();
  }
  // Ill-formed UTF-8 becomes U+FFFD so that the output stays valid JSON.
  void string(const char* s) {
    // Takes a null-terminated text, which must not be a null pointer because strlen reads it. An
    // empty text gives "".
    out_ += '"';
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    std::size_t n = std::strlen(s);
    for (std::size_t i = 0; i < n;) {
      unsigned c = p[i];
      // The quote and the backslash are the two printable characters JSON requires to be escaped;
      // a backslash in front is enough for both.
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += static_cast<char>(c);
        ++i;
      } else if (c < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out_ += buf;
        ++i;
      } else if (c < 0x80) {
        out_ += static_cast<char>(c);
        ++i;
      } else {
        // The decoder sees just the rest of the text, n - i bytes, so a sequence cut off at the
        // end cannot be read past it. Well-formed bytes are copied unchanged; either way the loop
        // moves on by the length the decoder reports.
        const platform::utf8::Decoded d = platform::utf8::Next(std::string_view(s + i, n - i));
        if (d.ok) out_.append(s + i, d.length);
        else platform::utf8::Append(out_, d.cp);
        i += d.length;
      }
    }
    out_ += '"';
    maybeFlush();
  }
  void vec(const SlvVec3& v) {
    raw("[");
    number(v.x);
    raw(", ");
    number(v.y);
    raw(", ");
    number(v.z);
    raw("]");
  }
  // Writes four numbers in the order reserved, red, green, blue, so red is at index 1 of the array
  // and not at index 0.
  void color(const SlvColor& c) {
    raw("[");
    number(static_cast<long long>(c.reserved));
    raw(", ");
    number(static_cast<long long>(c.red));
    raw(", ");
    number(static_cast<long long>(c.green));
    raw(", ");
    number(static_cast<long long>(c.blue));
    raw("]");
  }
  // Writes the bytes in stored order, high half first, two lowercase digits each and no
  // separators: a byte 0x4f gives 4f. Hex digits need no escaping, so this bypasses string.
  void id(const SlvId& id) {
    static const char* hex = "0123456789abcdef";
    out_ += '"';
    for (std::uint8_t b : id.bytes) {
      out_ += hex[b >> 4];
      out_ += hex[b & 15];
    }
    out_ += '"';
  }
  void key(const char* k) {
    string(k);
    raw(": ");
  }
  // Writes a flat array, used both for a face's outline and for its holes. The cast to long long
  // keeps large unsigned values positive: 4294967295 prints as such.
  void indices(ISlvList<std::uint32_t>* list) {
    raw("[");
    for (int i = 0; i < list->count(); ++i) {
      if (i) raw(", ");
      number(static_cast<long long>(*list->get(i)));
    }
    raw("]");
  }
  bool flush() {
    // A short fwrite sets failed_, which is not reset, so one lost block makes this and later
    // calls return false. The buffer is cleared even then, which keeps memory bounded when the
    // output is broken.
    if (!out_.empty() && std::fwrite(out_.data(), 1, out_.size(), stdout) != out_.size()) failed_ = true;
    out_.clear();
    return !failed_;
  }

 private:
  void maybeFlush() {
    // The limit is checked after an append, so the buffer may exceed 65536 bytes by the length of
    // the last piece. Draining here keeps memory use independent of the number of points and
    // faces.
    if (out_.size() > (1u << 16)) flush();
  }

  std::string out_;
  bool failed_ = false;
};

// Opens the list, calls each(i) for every entry, closes it.
template <class F>
void list(Json& j, const char* name, int count, F&& each, bool last = false) {
  j.raw("  ");
  j.key(name);
  j.raw(count ? "[\n" : "[");
  for (int i = 0; i < count; ++i) {
    j.raw("    {");
    each(i);
    // The comma depends on whether another entry follows: with count 2, entry 0 ends in "}," and
    // entry 1 in "}".
    j.raw(i + 1 < count ? "},\n" : "}\n");
  }
  j.raw(count ? "  ]" : "]");
  j.raw(last ? "\n" : ",\n");
}

// Writes the id and name that open an entry, without a comma behind them; a caller that adds more
// members writes the separator first, as the shaders do and the layers need not.
void identity(Json& j, ISlvIdentity* id) {
  j.key("id");
  j.id(id->id());
  j.raw(", ");
  j.key("name");
  j.string(id->name());
}

// Streams the whole document in a fixed order: header members, then the lists. Commas are placed
// by hand, so a new member needs its separator, and a list added after "instances" has to take
// over the last flag.
bool dumpJson(ISlvMgr* m, const CSlvVersion& version, ISlvMgr::eReadability readability) {
  Json j;
  j.raw("{\n  ");
  j.key("format");
  j.string(version.toString().c_str());
  j.raw(",\n  ");
  j.key("readability");
  j.number(static_cast<long long>(readability));
  j.raw(",\n  ");
  j.key("info");
  j.raw("{");
  j.key("creator");
  j.string(m->infoCreator());
  j.raw(", ");
  j.key("version");
  j.string(m->infoVersion());
  j.raw("},\n");

  list(j, "shaders", m->propertiesManager()->count(), [&](int i) {
    ISlvShader* s = m->propertiesManager()->get(i);
    identity(j, s->identity());
    j.raw(", ");
    j.key("paramA");
    j.number(static_cast<long long>(s->paramA()));
    j.raw(", ");
    j.key("colorA");
    j.color(s->colorA());
    j.raw(", ");
    j.key("colorB");
    j.color(s->colorB());
    j.raw(", ");
    j.key("paramB");
    j.number(s->paramB());
  });
  list(j, "layers", m->layers()->count(), [&](int i) { identity(j, m->layers()->get(i)->identity()); });
  list(j, "objects", m->objects()->count(), [&](int i) {
    ISlvGeometry* g = m->objects()->get(i);
    identity(j, g->identity());
    j.raw(",\n     ");
    j.key("points");
    int np = g->points()->count();
    j.raw("[");
    for (int p = 0; p < np; ++p) {
      // The separator goes in front of the element, so no comma is left after the final point. For
      // np = 0 the loop writes nothing and the array closes directly as [].
      j.raw(p ? ",\n       " : "\n       ");
      j.vec(*g->points()->get(p));
    }
    j.raw(np ? "\n     ],\n     " : "],\n     ");
    j.key("faces");
    int nf = g->faces()->count();
    j.raw("[");
    for (int f = 0; f < nf; ++f) {
      ISlvFace* face = g->faces()->get(f);
      j.raw(f ? ",\n       {" : "\n       {");
      j.key("material");
      j.number(static_cast<long long>(face->material()));
      j.raw(", ");
      j.key("paramA");
      j.number(static_cast<long long>(face->paramA()));
      j.raw(", ");
      j.key("indices");
      j.indices(face->indices());
      j.raw(", ");
      j.key("holes");
      // Holes become an array of index arrays: two triangular holes could print as [[4, 5, 6], [7,
      // 8, 9]], and a face without holes prints [].
      j.raw("[");
      for (int h = 0; h < face->holes()->count(); ++h) {
        if (h) j.raw(", ");
        j.indices(face->holes()->get(h)->indices());
      }
      j.raw("]}");
    }
    j.raw(nf ? "\n     ]" : "]");
  });
  list(j, "cameras", m->cameras()->count(), [&](int i) {
    ISlvCamera* c = m->cameras()->get(i);
    identity(j, c->identity());
    j.raw(", ");
    j.key("position");
    j.vec(c->position());
    j.raw(", ");
    j.key("target");
    j.vec(c->target());
    j.raw(", ");
    j.key("paramA");
    j.number(c->paramA());
    j.raw(", ");
    j.key("paramB");
    j.number(c->paramB());
    j.raw(", ");
    j.key("committed");
    j.raw(c->committed() ? "true" : "false");
    j.raw(", ");
    j.key("layerIds");
    j.raw("[");
    ISlvList<SlvId>* ids = c->options()->layerIds();
    for (int k = 0; k < ids->count(); ++k) {
      if (k) j.raw(", ");
      j.id(*ids->get(k));
    }
    j.raw("]");
  });
  list(j, "lights", m->lights()->count(), [&](int i) {
    ISlvLight* l = m->lights()->get(i);
    identity(j, l->identity());
    j.raw(", ");
    j.key("type");
    j.number(static_cast<long long>(l->type()));
    j.raw(", ");
    j.key("paramA");
    j.number(static_cast<long long>(l->paramA()));
    j.raw(", ");
    j.key("color");
    j.color(l->color());
    j.raw(", ");
    j.key("position");
    j.vec(l->position());
    j.raw(", ");
    j.key("target");
    j.vec(l->target());
    j.raw(", ");
    j.key("shadows");
    j.raw(l->shadows() ? "true" : "false");
    j.raw(", ");
    j.key("paramB");
    j.number(l->paramB());
  });
  list(
      j, "instances", m->instances()->count(),
      [&](int i) {
        ISlvInstance* x = m->instances()->get(i);
        identity(j, x->identity());
        j.raw(", ");
        j.key("layer");
        j.id(x->layer());
        j.raw(", ");
        j.key("kind");
        j.string(x->kind());
        j.raw(", ");
        j.key("reference");
        j.id(x->reference()->id());
      },
      true);
  j.raw("}\n");
  // Flushes explicitly because the destructor cannot return a result; false means that at least
  // one block was not written.
  return j.flush();
}

bool dumpSummary(ISlvMgr* m, const CSlvVersion& version) {
  // The list counts are ints, but their sum over many objects can exceed an int, so the totals are
  // long long.
  long long points = 0, faces = 0;
  for (int i = 0; i < m->objects()->count(); ++i) {
    points += m->objects()->get(i)->points()->count();
    faces += m->objects()->get(i)->faces()->count();
  }
  std::printf("format: %s\n", version.toString().c_str());
  std::printf("creator: %s\n", m->infoCreator());
  std::printf("version: %s\n", m->infoVersion());
  std::printf("objects: %d\n", m->objects()->count());
  std::printf("points: %lld\n", points);
  std::printf("faces: %lld\n", faces);
  std::printf("layers: %d\n", m->layers()->count());
  std::printf("cameras: %d\n", m->cameras()->count());
  std::printf("lights: %d\n", m->lights()->count());
  std::printf("instances: %d\n", m->instances()->count());
  std::printf("shaders: %d\n", m->propertiesManager()->count());
  return true;
}

const char* explain(ISlvMgr::eReadability r) {
  switch (r) {
    case ISlvMgr::eNotASceneFile:
      return "not a scene file";
    case ISlvMgr::eDamagedHeader:
      return "the scene file's header is damaged";
    case ISlvMgr::eNewerMajorVersion:
      return "the scene file has a newer format version than this tool reads";
    default:
      return "readable";
  }
}

// Starts at 256 so that the values cannot collide with a short option's character, such as 'h'.
// main also relies on this to tell from optopt which kind of option was refused, so kSummary must
// stay the first and lowest value.
enum Option { kSummary = 256, kVersion };

const option kOptions[] = {
    {"summary", no_argument, nullptr, kSummary},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// Returns the exit status for wrong usage, so that main can print the message and leave in one
// return statement.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "slvdump: %s\n\n%s", problem.c_str(), kUsage);
  return 2;
}

// A file read whole, for the reader seeks and a pipe cannot.
std::vector<unsigned char> readWhole(int fd, const char* what) {
  std::vector<unsigned char> bytes;
  unsigned char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) bytes.insert(bytes.end(), buf, buf + n);
    else if (n == 0) return bytes;
    else if (errno != EINTR) throw std::runtime_error(std::string("cannot read ") + what + ": " + std::strerror(errno));
  }
}

// The file's bytes when it cannot seek (a pipe, a terminal, a socket); null
// for a file the scene library reads itself, and for one that does not open,
// whose error the library gives.
std::unique_ptr<std::vector<unsigned char>> readIfUnseekable(const char* path) {
  // This descriptor is for probing and for reading a pipe. A seekable file is opened again by its
  // path, so moving the offset to the end here does not affect that later read.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::unique_ptr<std::vector<unsigned char>> bytes;
  try {
    // ESPIPE is how lseek reports a file without a position. What a pipe delivers can be read
    // once, so the bytes are kept here rather than opening the path a second time. An empty pipe
    // gives a non-null pointer to an empty vector, distinct from null.
    if (::lseek(fd, 0, SEEK_END) < 0 && errno == ESPIPE)
      bytes = std::make_unique<std::vector<unsigned char>>(readWhole(fd, path));
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  bool summary = false;
  opterr = 0;  // our own messages, which name the program as "slvdump"
  for (int c; (c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1;) {
    switch (c) {
      case 'h':
        std::fputs(kUsage, stdout);
        return 0;
      case kVersion:
        std::printf("slvdump %s\n", SLV_VERSION);
        return 0;
      case kSummary:
        summary = true;
        break;
      default: {
        // getopt_long has already stepped past a refused long option, so the word is at optind -
        // 1. For --summary=1 optopt holds kSummary and the message names --summary; for an unknown
        // long option optopt is 0 and the whole word is shown.
        std::string word = argv[optind - 1];
        if (optopt >= kSummary) return Usage("option " + word.substr(0, word.find('=')) + " takes no value");
        return Usage(optopt ? std::string("unknown option -") + char(optopt) : "unknown option " + word);
      }
    }
  }
  if (optind == argc) return Usage("no scene file given");
  if (argc - optind > 1) return Usage("only one scene file at a time");
  const std::string arg = argv[optind];
  // getopt_long treats a lone dash as an ordinary argument, so it arrives here. A file really
  // named "-" can be given as ./-.
  const bool fromInput = arg == "-";
  const char* path = fromInput ? "standard input" : arg.c_str();

  try {
    // Declared before stream so that it is destroyed after it: the memory stream is handed a
    // pointer into these bytes.
    std::vector<unsigned char> input;
    std::unique_ptr<ISlvReadStream> stream;
    bool inMemory = fromInput;
    if (fromInput) {
      input = readWhole(STDIN_FILENO, path);
    } else if (auto whole = readIfUnseekable(path)) {
      input = std::move(*whole);
      inMemory = true;
    }
    if (inMemory) stream = std::make_unique<CSlvMemoryReadStream>(input.data(), input.size());
    else stream = std::make_unique<CSlvFileReadStream>(path);
    ISlvReadStream& in = *stream;
    ISlvMgr::eReadability readability{};
    CSlvVersion version;
    // The format is checked before a manager exists, so that a foreign file, a damaged header and
    // a newer version get their own messages instead of a general read failure.
    if (!ISlvMgr::checkFormat2(in, readability, version, nullptr, 0)) {
      std::fprintf(stderr, "slvdump: %s: %s", path, explain(readability));
      if (readability == ISlvMgr::eNewerMajorVersion)
        std::fprintf(stderr, " (%s; this tool reads %d.x)", version.toString().c_str(),
                     CSlvVersion::current().majorVersion());
      std::fputc('\n', stderr);
      return 1;
    }
    // Declared before the manager, which is given its address, so that it is still alive when the
    // manager is released.
    Feedback feedback;
    TSlvComPtr<ISlvMgr> m;
    if (!ISlvMgr::newSlvMgr(m.put(), eVersionSLV50, &feedback)) {
      std::fprintf(stderr, "slvdump: the scene library gave no scene manager\n");
      return 1;
    }
    bool ok = m->read(in, 0);
    for (const std::string& w : feedback.lines)
      if (ok) std::fprintf(stderr, "slvdump: %s: warning: %s\n", path, w.c_str());
    if (!ok) {
      // The last collected line serves as the reason. A leading "read failed: " is cut off because
      // the message below already says that the file is damaged; the fallback "read failed" has no
      // colon and stays whole.
      std::string reason = feedback.lines.empty() ? std::string("read failed") : feedback.lines.back();
      const std::string prefix = "read failed: ";
      if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
      std::fprintf(stderr, "slvdump: %s: the scene file is damaged: %s\n", path, reason.c_str());
      return 1;
    }
    bool written = summary ? dumpSummary(m.get(), version) : dumpJson(m.get(), version, readability);
    // fwrite and printf may leave bytes in stdio's own buffer, so a full disk can show up as late
    // as this fflush. Without it the tool could return 0 with output missing.
    if (!written || std::fflush(stdout) != 0) {
      std::fprintf(stderr, "slvdump: cannot write the output\n");
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "slvdump: %s\n", e.what());
    return 1;
  }
  return 0;
}
