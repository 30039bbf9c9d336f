#include "host/DrawingFileScanner.h"

#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace host::drawing_file {
namespace {

// A strict JSON scanner for well-formed text, much faster than the
// library's character by character lexer on large drawings. It gives the
// library's events with the library's values; at anything it does not take
// (a fault of the text, a number the library would refuse or round
// differently, very deep nesting) it gives up, and the library parses the
// text again, so that every message stays the library's.
template <class Handler>
class FastScanner {
 public:
  using Result = ScanResult;
  static constexpr Result kDone = ScanResult::kDone, kStopped = ScanResult::kStopped, kGaveUp = ScanResult::kGaveUp;

  // With `release`, the pages of the text behind the scan are given back to
  // the system as it goes (the text is then lost: the caller reads it again
  // if need be); the text must be a mapping of its own.
  FastScanner(std::string_view text, Handler& handler, bool release = false)
      : fP(text.data()), fEnd(text.data() + text.size()), fHandler(handler), fReleased(release ? fP : nullptr) {}

  Result Run() {
    Space();
    Result r = Value(0);
    if (r != kDone) return r;
    Space();
    return fP == fEnd ? kDone : kGaveUp;
  }

 private:
  static constexpr int kMaxNesting = 2000;

  void Space() {
    while (fP < fEnd && (*fP == ' ' || *fP == '\n' || *fP == '\r' || *fP == '\t')) ++fP;
  }

  Result Value(int depth) {
    if (fP == fEnd || depth > kMaxNesting) return kGaveUp;
    switch (*fP) {
      case '{':
        if (fHandler.PlainWanted()) {
          const char* start = fP;
          if (PlainObjectRead()) return kDone;
          fP = start;
        }
        return Object(depth);
      case '[': return Array(depth);
      case '"': {
        if (!String()) return kGaveUp;
        return fHandler.string(fText) ? kDone : kStopped;
      }
      case 't': return Word("true", 4) ? (fHandler.boolean(true) ? kDone : kStopped) : kGaveUp;
      case 'f': return Word("false", 5) ? (fHandler.boolean(false) ? kDone : kStopped) : kGaveUp;
      case 'n': return Word("null", 4) ? (fHandler.null() ? kDone : kStopped) : kGaveUp;
      default: return Number();
    }
  }

  bool Word(const char* word, size_t n) {
    if (size_t(fEnd - fP) < n || std::memcmp(fP, word, n) != 0) return false;
    fP += n;
    return true;
  }

  Result Object(int depth) {
    ++fP;
    if (!fHandler.start_object(std::size_t(-1))) return kStopped;
    Space();
    if (fP < fEnd && *fP == '}') {
      ++fP;
      return fHandler.end_object() ? kDone : kStopped;
    }
    for (;;) {
      if (fP == fEnd || *fP != '"' || !String()) return kGaveUp;
      if (!fHandler.key(fText)) return kStopped;
      Space();
      if (fP == fEnd || *fP != ':') return kGaveUp;
      ++fP;
      Space();
      if (Result r = Value(depth + 1); r != kDone) return r;
      Space();
      if (fP == fEnd) return kGaveUp;
      if (*fP == '}') {
        ++fP;
        return fHandler.end_object() ? kDone : kStopped;
      }
      if (*fP != ',') return kGaveUp;
      ++fP;
      Space();
    }
  }

  Result Array(int depth) {
    ++fP;
    if (!fHandler.start_array(std::size_t(-1))) return kStopped;
    Space();
    if (fP < fEnd && *fP == ']') {
      ++fP;
      return fHandler.end_array() ? kDone : kStopped;
    }
    for (;;) {
      if (Result r = Value(depth + 1); r != kDone) return r;
      ReleaseBehind();
      Space();
      if (fP == fEnd) return kGaveUp;
      if (*fP == ']') {
        ++fP;
        return fHandler.end_array() ? kDone : kStopped;
      }
      if (*fP != ',') return kGaveUp;
      ++fP;
      Space();
    }
  }

  // Whether the last string read is the word: a compare of known length,
  // which the compiler makes a load or two.
  template <size_t N>
  bool Is(const char (&word)[N]) const {
    return fText.size() == N - 1 && std::memcmp(fText.data(), word, N - 1) == 0;
  }

  // An object of only the commonest members, each once, read and handed to
  // the handler whole; false for anything else (the caller reads it the
  // general way from the same place).
  bool PlainObjectRead() {
    PlainObject p;
    bool hasType = false;
    ++fP;
    Space();
    for (;;) {
      if (fP == fEnd || *fP != '"' || !String()) return false;
      Space();
      if (fP == fEnd || *fP != ':') return false;
      ++fP;
      Space();
      if (Is("type") && !hasType) {
        double v = 0;
        bool integer = false;
        if (!NumberValue(v, integer) || !integer || v < kMinObjectType || v > kMaxObjectType) return false;
        p.type = Sint16(v);
        hasType = true;
      } else if ((Is("name") && !p.hasName) || (Is("class") && !p.hasClass)) {
        bool isName = Is("name");
        if (fP == fEnd || *fP != '"' || !String()) return false;
        (isName ? p.name : p.className) = fText;
        (isName ? p.hasName : p.hasClass) = true;
      } else if ((Is("closed") && !p.hasClosed) || (Is("selected") && !p.hasSelected)) {
        bool value = Word("true", 4);
        if (!value && !Word("false", 5)) return false;
        if (Is("closed")) p.closed = value, p.hasClosed = true;
        else p.selected = value, p.hasSelected = true;
      } else if (Is("vertices") && !p.hasVertices) {
        if (!PlainVertices(p.vertices)) return false;
        p.hasVertices = true;
      } else {
        return false;
      }
      Space();
      if (fP == fEnd) return false;
      if (*fP == '}') break;
      if (*fP != ',') return false;
      ++fP;
      Space();
    }
    if (!hasType) return false;
    ++fP;
    return fHandler.Plain(p);
  }

  // [[x, y, z], ...], at most kMaxVertices points.
  bool PlainVertices(std::vector<WorldPt3>& out) {
    if (fP == fEnd || *fP != '[') return false;
    ++fP;
    Space();
    if (fP < fEnd && *fP == ']') return ++fP, true;
    out.reserve(4);  // most polygons are quads: one allocation
    for (;;) {
      if (fP == fEnd || *fP != '[' || out.size() == kMaxVertices) return false;
      ++fP;
      double v[3];
      for (int k = 0; k < 3; ++k) {
        Space();
        bool integer = false;
        if (!NumberValue(v[k], integer)) return false;
        Space();
        if (fP == fEnd || *fP != (k < 2 ? ',' : ']')) return false;
        ++fP;
      }
      out.emplace_back(v[0], v[1], v[2]);
      Space();
      if (fP == fEnd) return false;
      if (*fP == ']') return ++fP, true;
      if (*fP != ',') return false;
      ++fP;
      Space();
    }
  }

  // A number's text at fP under JSON's grammar; its value already when it is
  // an integer of up to 18 digits, which needs no second reading.
  struct NumberText {
    const char* end = nullptr;
    bool negative = false;
    bool integer = true;
    bool small = false;
    std::uint64_t digits = 0;
  };
  bool ScanNumber(NumberText& n) const {
    const char* p = fP;
    n.negative = p < fEnd && *p == '-';
    if (n.negative) ++p;
    if (p == fEnd || !Digit(*p)) return false;
    const char* first = p;
    if (*p == '0') {
      ++p;
    } else {
      while (p < fEnd && Digit(*p)) n.digits = n.digits * 10 + std::uint64_t(*p++ - '0');
    }
    const bool fewDigits = p - first <= 18;
    if (p < fEnd && *p == '.') {
      n.integer = false;
      ++p;
      if (p == fEnd || !Digit(*p)) return false;
      while (p < fEnd && Digit(*p)) ++p;
    }
    if (p < fEnd && (*p == 'e' || *p == 'E')) {
      n.integer = false;
      ++p;
      if (p < fEnd && (*p == '+' || *p == '-')) ++p;
      if (p == fEnd || !Digit(*p)) return false;
      while (p < fEnd && Digit(*p)) ++p;
    }
    n.small = n.integer && fewDigits;
    n.end = p;
    return true;
  }

  // A number as the library gives it and a double takes it: integers
  // through their 64-bit value.
  bool NumberValue(double& out, bool& integer) {
    NumberText n;
    if (!ScanNumber(n)) return false;
    const char* start = fP;
    const char* p = n.end;
    integer = n.integer;
    if (n.small) {
      out = n.negative ? double(-std::int64_t(n.digits)) : double(n.digits);
    } else if (integer) {
      bool ok;
      if (n.negative) {
        Json::number_integer_t v = 0;
        auto [end, ec] = std::from_chars(start, p, v);
        ok = ec == std::errc() && end == p;
        out = double(v);
      } else {
        Json::number_unsigned_t v = 0;
        auto [end, ec] = std::from_chars(start, p, v);
        ok = ec == std::errc() && end == p;
        out = double(v);
      }
      if (!ok) return false;  // beyond 64 bits: the general way decides
    } else {
      auto [end, ec] = std::from_chars(start, p, out);
      if (ec != std::errc() || end != p || !std::isfinite(out)) return false;
    }
    fP = p;
    return true;
  }

  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  // The library's number rules: integers as signed (with '-') or unsigned
  // 64-bit values where they fit, everything else as a double.
  Result Number() {
    NumberText n;
    if (!ScanNumber(n)) return kGaveUp;
    const char* start = fP;
    const char* p = n.end;
    fP = p;
    if (n.small) {
      return (n.negative ? fHandler.number_integer(-Json::number_integer_t(n.digits))
                         : fHandler.number_unsigned(n.digits))
                 ? kDone
                 : kStopped;
    }
    if (n.integer) {
      if (n.negative) {
        Json::number_integer_t v = 0;
        auto [end, ec] = std::from_chars(start, p, v);
        if (ec == std::errc() && end == p) return fHandler.number_integer(v) ? kDone : kStopped;
      } else {
        Json::number_unsigned_t v = 0;
        auto [end, ec] = std::from_chars(start, p, v);
        if (ec == std::errc() && end == p) return fHandler.number_unsigned(v) ? kDone : kStopped;
      }
    }
    double v = 0;
    auto [end, ec] = std::from_chars(start, p, v);
    // Out of range either way (too large, or too small to be kept): the
    // library's own reading decides.
    if (ec != std::errc() || end != p || !std::isfinite(v)) return kGaveUp;
    fToken.clear();
    return fHandler.number_float(v, fToken) ? kDone : kStopped;
  }

  static int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool Hex4(unsigned& out) {
    if (fEnd - fP < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      int h = Hex(fP[i]);
      if (h < 0) return false;
      out = out * 16 + unsigned(h);
    }
    fP += 4;
    return true;
  }

  void Utf8(unsigned c) {
    if (c < 0x80) {
      fText += char(c);
    } else if (c < 0x800) {
      fText += char(0xC0 | (c >> 6));
      fText += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      fText += char(0xE0 | (c >> 12));
      fText += char(0x80 | ((c >> 6) & 0x3F));
      fText += char(0x80 | (c & 0x3F));
    } else {
      fText += char(0xF0 | (c >> 18));
      fText += char(0x80 | ((c >> 12) & 0x3F));
      fText += char(0x80 | ((c >> 6) & 0x3F));
      fText += char(0x80 | (c & 0x3F));
    }
  }

  // One well-formed UTF-8 character of two to four bytes (no overlong
  // forms, no surrogates, nothing above U+10FFFF), copied.
  bool Multibyte() {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(fP);
    size_t left = size_t(fEnd - fP);
    unsigned char b0 = u[0];
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) n = 2;
    else if (b0 == 0xE0) n = 3, lo = 0xA0;
    else if (b0 == 0xED) n = 3, hi = 0x9F;
    else if (b0 >= 0xE1 && b0 <= 0xEF) n = 3;
    else if (b0 == 0xF0) n = 4, lo = 0x90;
    else if (b0 >= 0xF1 && b0 <= 0xF3) n = 4;
    else if (b0 == 0xF4) n = 4, hi = 0x8F;
    else return false;
    if (left < n || u[1] < lo || u[1] > hi) return false;
    for (size_t i = 2; i < n; ++i)
      if (u[i] < 0x80 || u[i] > 0xBF) return false;
    fText.append(fP, n);
    fP += n;
    return true;
  }

  bool String() {
    ++fP;
    fText.clear();
    for (;;) {
      const char* run = fP;
      while (fP < fEnd && *fP != '"' && *fP != '\\' && static_cast<unsigned char>(*fP) >= 0x20 &&
             static_cast<unsigned char>(*fP) < 0x80)
        ++fP;
      fText.append(run, size_t(fP - run));
      if (fP == fEnd) return false;
      char c = *fP;
      if (c == '"') {
        ++fP;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        if (!Multibyte()) return false;
        continue;
      }
      if (++fP == fEnd) return false;
      switch (*fP++) {
        case '"': fText += '"'; break;
        case '\\': fText += '\\'; break;
        case '/': fText += '/'; break;
        case 'b': fText += '\b'; break;
        case 'f': fText += '\f'; break;
        case 'n': fText += '\n'; break;
        case 'r': fText += '\r'; break;
        case 't': fText += '\t'; break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(code)) return false;
          if (code >= 0xDC00 && code <= 0xDFFF) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (fEnd - fP < 2 || fP[0] != '\\' || fP[1] != 'u') return false;
            fP += 2;
            if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          Utf8(code);
          break;
        }
        default: return false;
      }
    }
  }

  // Called between the items of a list: cheap unless a step's worth of
  // text has been read since the last release.
  void ReleaseBehind() {
    constexpr size_t kStep = size_t(1) << 20;
    if (!fReleased || size_t(fP - fReleased) < kStep) return;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const char* upTo = fP - (reinterpret_cast<std::uintptr_t>(fP) % page);
    if (upTo > fReleased) ::madvise(const_cast<char*>(fReleased), size_t(upTo - fReleased), MADV_DONTNEED);
    fReleased = upTo;
  }

  const char* fP;
  const char* fEnd;
  Handler& fHandler;
  const char* fReleased;
  std::string fText;
  std::string fToken;
};

}  // namespace

ScanResult Scan(std::string_view text, TreeBuilder& builder, bool release) {
  return FastScanner<TreeBuilder>(text, builder, release).Run();
}

}  // namespace host::drawing_file
