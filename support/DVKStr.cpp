/*
 * Keeps text in one mutable platform string and converts it to and from 8-bit C and Pascal forms
 * in the object's encoding. Construction sets the encoding and sink, makes an empty platform
 * string, then adds the text; assignment empties the string and goes through the same append
 * operators. The pointer conversions write into buffers held by the object, so they change it even
 * when it is const, and a later conversion of the same kind overwrites the earlier result.
 * Problems go to Report, which is silent without a sink.
 */
#include "support/DVKStr.h"

#include "support/ByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "platform/Memory.h"

namespace {

constexpr CFIndex kMaxLength = 32767;
// Room given to the Pascal conversions: 254 bytes of text at most.
constexpr CFIndex kPascalRoom = 255;

// Handed out by the C conversion when no buffer can be allocated. It has room for the NUL alone
// and is shared between strings, so callers must not write text into it.
char gEmptyText[1] = {0};

}  // namespace

// The other constructors end up here. The capacity is clamped before it is narrowed to 16 bits:
// 40000 becomes 32767 and -1 becomes 0.
DVKStr::DVKStr(int capacity, unsigned int encoding, DVKFeedback* sink) {
  StrInit(encoding, sink);
  CreateEmptyString(short(std::clamp(capacity, 0, int(kMaxLength))));
}

DVKStr::DVKStr(int capacity, DVKFeedback* sink) : DVKStr(capacity, platform::GetSystemEncoding(), sink) {}

// The measured length is only a capacity hint; the append in the body still receives the whole
// text.
DVKStr::DVKStr(const char* text, DVKFeedback* sink)
    : DVKStr(text ? int(std::min<size_t>(std::strlen(text), kMaxLength)) : 0, sink) {
  *this << text;
}

DVKStr::DVKStr(unsigned char const* text, DVKFeedback* sink) : DVKStr(text ? text[0] : 0, sink) {
  *this << text;
}

// Appends at platform level because operator<< takes its DVKStr by value: using it here would call
// this constructor again without end.
DVKStr::DVKStr(const DVKStr& other) : DVKStr(other.Length(), other.fEncoding, other.fExcept) {
  CFStringAppend(fText, other.fText);
}

DVKStr::~DVKStr() {
  ReleaseBuffer();
  if (fOwnsExcept) delete fExcept;
  CFRelease(fText);
}

void DVKStr::StrInit(unsigned int encoding, DVKFeedback* sink) {
  ReleaseBuffer();
  fEncoding = encoding;
  fExcept = sink;
  fOwnsExcept = false;
}

void DVKStr::CreateEmptyString(short capacity) {
  CFRelease(fText);
  fText = CFStringCreateMutable(capacity);
}

short DVKStr::Length() const { return short(std::min(CFStringGetLength(fText), kMaxLength)); }

void DVKStr::Empty() { CFStringDelete(fText, CFRangeMake(0, CFStringGetLength(fText))); }

// An existing buffer is kept even when it is smaller than asked for; the C conversion checks the
// size again through CBufferFor.
void DVKStr::AllocBuffer(short n) {
  if (fHasCBuffer) return;
  fCBuffer = NewPtr(2 * Size(n));
  fHasCBuffer = fCBuffer != nullptr;
}

void DVKStr::ReleaseBuffer() {
  if (fHasCBuffer) DisposePtr(fCBuffer);
  fCBuffer = nullptr;
  fHasCBuffer = false;
}

void DVKStr::Report(const char* message) const {
  if (fExcept) fExcept->Error(message);
}

void DVKStr::AppendText(const char* text) {
  if (text && text[0]) CFStringAppendCString(fText, text, fEncoding);
}

// ---- Appending ----------------------------------------------------------------

DVKStr& DVKStr::operator<<(int value) {
  // The longest value, -2147483648, needs 11 characters and a NUL. Digits and the minus sign are
  // plain ASCII, so Mac Roman reads them correctly whatever encoding the string has.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  CFStringAppendCString(fText, digits, kCFStringEncodingMacRoman);
  return *this;
}

DVKStr& DVKStr::operator<<(short value) { return *this << int(value); }

DVKStr& DVKStr::operator<<(const char* text) {
  AppendText(text);
  return *this;
}

DVKStr& DVKStr::operator<<(char c) {
  // A NUL character makes this an empty text, which AppendText skips.
  char text[2] = {c, 0};
  AppendText(text);
  return *this;
}

DVKStr& DVKStr::operator<<(CFStringRef s) {
  CFStringAppend(fText, s);
  return *this;
}

DVKStr& DVKStr::operator<<(const unsigned short* uni) {
  if (uni && uni[0] > 0) CFStringAppendCharacters(fText, uni + 1, uni[0]);
  return *this;
}

DVKStr& DVKStr::operator<<(unsigned char const* pascal) {
  if (pascal && pascal[0] > 0) CFStringAppendPascalString(fText, pascal, fEncoding);
  return *this;
}

// Taking the operand by value means that appending a string to itself reads from a separate copy.
DVKStr& DVKStr::operator<<(DVKStr other) {
  if (other.fEncoding != fEncoding)
    Report("DVKStr::operator<<(DVKStr p) : p.encoding != this->encoding");
  else if (other.IsEmpty())
    Report("DVKStr::operator<<(DVKStr p) : p is empty");
  else
    CFStringAppend(fText, other.fText);
  return *this;
}

// The sum follows a: when b is empty or in another encoding, the error goes to a's sink and the
// result is just a copy of a.
DVKStr operator+(const DVKStr& a, const DVKStr& b) {
  DVKStr sum(a);
  sum << b;
  return sum;
}

// ---- Assignment -----------------------------------------------------------------

DVKStr& DVKStr::Affect(const char* text) {
  Empty();
  return *this << text;
}

DVKStr& DVKStr::Affect(unsigned char const* text) {
  Empty();
  return *this << text;
}

DVKStr& DVKStr::Affect(int value) {
  Empty();
  return *this << value;
}

// This string keeps its own encoding and sink. The append refuses a source in another encoding, so
// such an assignment reports an error and leaves this string empty.
DVKStr& DVKStr::Affect(const DVKStr& other) {
  // Emptying first would lose the text when other is this string.
  if (&other == this) return *this;
  Empty();
  return *this << other;
}

// ---- Conversions ----------------------------------------------------------------

char* DVKStr::CBufferFor(long bytes) const {
  // A buffer that is too small is dropped without copying its contents, because the conversion
  // writes the whole text again. Pointers returned earlier are invalid from here on.
  if (fHasCBuffer && GetPtrSize(fCBuffer) < bytes) {
    DisposePtr(fCBuffer);
    fCBuffer = nullptr;
    fHasCBuffer = false;
  }
  if (!fHasCBuffer) {
    fCBuffer = NewPtr(bytes);
    fHasCBuffer = fCBuffer != nullptr;
  }
  return fCBuffer;
}

DVKStr::operator char const*() const {
  // Two bytes for each UTF-16 unit and one for the NUL, so 10 units get 21 bytes.
  long room = 2 * long(CFStringGetLength(fText)) + 1;
  char* buffer = CBufferFor(room);
  if (!buffer) return gEmptyText;
  CFStringGetCString(fText, buffer, room, fEncoding);
  return buffer;
}

// as_const selects the const conversion; without it the cast would choose this operator again and
// recurse.
DVKStr::operator char*() { return const_cast<char*>(static_cast<char const*>(std::as_const(*this))); }

DVKStr::operator unsigned char const*() const {
  CFStringGetPascalString(fText, fPString, kPascalRoom, fEncoding);
  return fPString;
}

DVKStr::operator unsigned char*() {
  return const_cast<unsigned char*>(static_cast<unsigned char const*>(std::as_const(*this)));
}

void DVKStr::GetPStringCopy(unsigned char* dst) {
  // Set first so that each early return below leaves a valid empty Pascal string.
  dst[0] = 0;
  if (IsEmpty()) return;
  if (CFStringGetLength(fText) > 255) {
    Report("DVKStr::GetPStringCopy : string is larger than 255 !");
    return;
  }
  if (!RomanEncoding()) {
    Report("DVKStr::GetPStringCopy : string is not roman. Impossible to copy to Pstr !");
    return;
  }
  // The text passes through fPString, which overwrites the result of an earlier Pascal conversion.
  // The copy includes the length byte, so 5 characters take 6 bytes.
  if (CFStringGetPascalString(fText, fPString, kPascalRoom, kCFStringEncodingMacRoman))
    std::memcpy(dst, fPString, size_t(fPString[0]) + 1);
}

bool DVKStr::GetCStringCopy(char* dst, short size) const {
  if (CFStringGetLength(fText) > size) Report("DVKStr::GetCStringCopy : string is larger than len !");
  return CFStringGetCString(fText, dst, size, fEncoding);
}

void DVKStr::GetUniStringCopy(unsigned short* dst, int max) const {
  dst[0] = 0;
  CFIndex length = CFStringGetLength(fText);
  if (length == 0 || max <= 0) return;
  if (length > max) {
    char message[96];
    std::snprintf(message, sizeof message, "DVKStr::GetUniStringCopy : string is larger than max (%d) !", max);
    Report(message);
  }
  // The count has to fit the single 16-bit element in front of the text. With 300 units and a max
  // of 255, units 0 to 254 go to dst[1] to dst[255] and dst[0] becomes 255.
  CFIndex count = std::min<CFIndex>({length, max, 0xFFFF});
  CFStringGetCharacters(fText, CFRangeMake(0, count), dst + 1);
  dst[0] = static_cast<unsigned short>(count);
}

void DVKStr::GetUTF8StringCopy(char* dst, long size) const {
  if (size < 0) return;
  // A UTF-16 unit never takes less than one byte in UTF-8, so units beyond size could not fit
  // anyway. Three two-byte characters with a size of 5 give two characters, and the NUL lands at
  // dst[4].
  CFIndex units = std::min<CFIndex>(CFStringGetLength(fText), size);
  CFIndex used = 0;
  CFStringGetBytes(fText, CFRangeMake(0, units), kCFStringEncodingUTF8, dst, size, &used);
  dst[used] = 0;
}

CFStringRef DVKStr::GetCFStringCopy() const { return CFStringCreateCopy(fText); }

// ---- Comparisons ----------------------------------------------------------------

short DVKStr::CompareNoCase(const DVKStr& other) const {
  return short(CFStringCompare(fText, other.fText, kCFCompareCaseInsensitive));
}
short DVKStr::CompareNoCase(const char* other) const { return CompareNoCase(DVKStr(other, nullptr)); }
short DVKStr::CompareNoCase(unsigned char const* other) const { return CompareNoCase(DVKStr(other, nullptr)); }

short DVKStr::Compare(const DVKStr& other) const { return short(CFStringCompare(fText, other.fText, 0)); }
short DVKStr::Compare(const char* other) const { return Compare(DVKStr(other, nullptr)); }
short DVKStr::Compare(unsigned char const* other) const { return Compare(DVKStr(other, nullptr)); }

// ---- Parts ----------------------------------------------------------------------

DVKStr DVKStr::Mid(short start, short count) const {
  DVKStr part(count > 0 ? count : 0, nullptr);
  short length = Length();
  if (start < 0 || start >= length) {
    Report("DVKStr::Mid() : start > length !!!");
    return part;
  }
  // Cuts the count at the end of the text: length 10, start 7 and count 5 give 3 units. The units
  // are copied as UTF-16, so the 8-bit encodings play no part.
  short n = std::min<short>(count, short(length - start));
  if (n <= 0) return part;
  std::u16string units(size_t(n), u'\0');
  CFStringGetCharacters(fText, CFRangeMake(start, n), reinterpret_cast<UniChar*>(units.data()));
  CFStringAppendCharacters(part.fText, reinterpret_cast<const UniChar*>(units.data()), n);
  return part;
}

DVKStr DVKStr::Mid(short start) const { return Mid(start, short(Length() - start)); }

DVKStr DVKStr::Left(short n) const { return Mid(0, n); }

// For 6 units and n = 2 the part starts at 4. With n = 0 the start equals the length, which Mid
// reports before giving an empty string.
DVKStr DVKStr::Right(short n) const {
  short length = Length();
  if (n < length) return Mid(short(length - n), n);
  return *this;
}

// When s is shorter than suffix, Right gives all of s and the comparison fails by itself.
bool DVKEndsBy(DVKStr s, DVKStr suffix) { return s.Right(suffix.Length()).CompareNoCase(suffix) == 0; }

// ---- Other ----------------------------------------------------------------------

void DVKStr::Upper() { CFStringUppercase(fText, nullptr); }
void DVKStr::Lower() { CFStringLowercase(fText, nullptr); }

void DVKStr::DebugString(const char*) {}

void DVKStr::SwapBuffer(char* buf, int len) {
  // An odd last byte stays in place: with len 5, bytes 0 and 1 and bytes 2 and 3 change places and
  // byte 4 is left.
  for (int i = 0; 2 * i + 1 < len; ++i) std::swap(buf[2 * i], buf[2 * i + 1]);
}

int DVKStr::strSwapLong(int value) { return AlwaysSwapByte(value); }
