// The system's growable string: UTF-16 units in a platform string, taking and
// giving C and Pascal texts in an 8-bit encoding of its own.
//
// Lengths and positions are UTF-16 units as 16-bit values; Length() of a text
// above 32,767 units answers 32,767. Errors never reach the caller: their
// message goes to the sink, when there is one, and the operation goes on as
// its line says.
#pragma once

#include "platform/CFString.h"

// Receives the error messages of a DVKStr.
class DVKFeedback {
 public:
  virtual ~DVKFeedback() = default;
  virtual void Error(const char* message) = 0;
};

class DVKStr {
 public:
  // capacity only reserves room. sink may be null; it is not owned.
  DVKStr(int capacity, unsigned int encoding, DVKFeedback* sink);
  // The system encoding.
  DVKStr(int capacity, DVKFeedback* sink);
  // text (may be null) read in the system encoding; a text not valid there
  // gives an empty string.
  DVKStr(const char* text, DVKFeedback* sink);
  DVKStr(unsigned char const* text, DVKFeedback* sink);
  // Same encoding and sink, not owned.
  DVKStr(const DVKStr& other);
  ~DVKStr();

  // Sets encoding and sink and forgets the C buffer (released when there is
  // one); makes no platform string.
  void StrInit(unsigned int encoding, DVKFeedback* sink);
  // Replaces the platform string by a new empty one.
  void CreateEmptyString(short capacity);

  unsigned int GetEncoding() const { return fEncoding; }
  DVKFeedback* GetExcept() const { return fExcept; }
  short Length() const;
  // The string's own platform string; the DVKStr keeps it.
  CFStringRef GetCFString() const { return fText; }
  bool IsEmpty() const { return Length() == 0; }
  void Empty();
  bool RomanEncoding() const { return fEncoding == kCFStringEncodingMacRoman; }
  // A C buffer of 2 x n bytes, unless there is one already.
  void AllocBuffer(short n);
  void ReleaseBuffer();

  // Appending; each returns *this.
  DVKStr& operator<<(int value);  // "%d"
  DVKStr& operator<<(short value);
  // Read in the string's encoding; null, empty, or not valid there: nothing.
  DVKStr& operator<<(const char* text);
  DVKStr& operator<<(char c);  // NUL: nothing
  DVKStr& operator<<(CFStringRef s);  // null: nothing
  // A UniString (count, then units); count 0 appends nothing.
  DVKStr& operator<<(const unsigned short* uni);
  DVKStr& operator<<(unsigned char const* pascal);
  // Only from a string of the same encoding that is not empty; otherwise the
  // error is reported and nothing appended.
  DVKStr& operator<<(DVKStr other);

  // Assignment: empties, then appends as above. Assigning the string to
  // itself changes nothing.
  DVKStr& operator=(const char* text) { return Affect(text); }
  DVKStr& operator=(unsigned char const* text) { return Affect(text); }
  DVKStr& operator=(int value) { return Affect(value); }
  DVKStr& operator=(const DVKStr& other) { return Affect(other); }
  DVKStr& Affect(const char* text);
  DVKStr& Affect(unsigned char const* text);
  DVKStr& Affect(int value);
  DVKStr& Affect(const DVKStr& other);

  // The text as a C string in the string's encoding, in the object's C buffer
  // (at least 2 x length + 1 bytes): empty when a character has no form
  // there or the encoded text does not fit. Valid until the next conversion,
  // change or destruction.
  operator char*();
  operator char const*() const;
  // The text as a Pascal string in the object's 256-byte buffer: empty when it
  // needs more than 254 bytes or has no form in the encoding. Valid as above.
  operator unsigned char*();
  operator unsigned char const*() const;

  // dst (256 bytes) gets the text in Mac Roman; it stays empty for an empty
  // text, a text above 255 units or another encoding (both reported), or one
  // that does not fit 254 bytes or has no Mac Roman form.
  void GetPStringCopy(unsigned char* dst);
  // dst (room size bytes with the NUL) gets the text in the string's
  // encoding; true when it fit. A text above size units is reported first.
  // False with an empty dst otherwise (nothing written when size <= 0).
  bool GetCStringCopy(char* dst, short size) const;
  // dst (max + 1 elements) gets the first min(length, max) units and their
  // count; a longer text is reported first.
  void GetUniStringCopy(unsigned short* dst, int max) const;
  // dst (size + 1 bytes) gets as many whole characters of the first
  // min(length, size) units as fit size bytes of UTF-8, then a NUL. Nothing
  // is written when size < 0.
  void GetUTF8StringCopy(char* dst, long size) const;
  // An immutable copy; the caller releases it.
  CFStringRef GetCFStringCopy() const;

  // -1, 0 or 1: this string orders before, equal to or after the other. C and
  // Pascal operands are read in the system encoding.
  short CompareNoCase(const DVKStr& other) const;
  short CompareNoCase(const char* other) const;
  short CompareNoCase(unsigned char const* other) const;
  short Compare(const DVKStr& other) const;
  short Compare(const char* other) const;
  short Compare(unsigned char const* other) const;

  // New strings in the system encoding without sink. Mid with a start at or
  // after the end (or negative) reports to this string's sink and gives an
  // empty string; a count of 0 or less gives an empty one.
  DVKStr Mid(short start, short count) const;
  DVKStr Mid(short start) const;
  DVKStr Left(short n) const;
  // n at least the length: a copy of the whole string (its encoding and sink).
  DVKStr Right(short n) const;

  void Upper();
  void Lower();
  void DebugString(const char* text);
  // Exchanges bytes 2i and 2i + 1 for every whole pair below len.
  static void SwapBuffer(char* buf, int len);
  static int strSwapLong(int value);

 private:
  void Report(const char* message) const;
  void AppendText(const char* text);
  // The C buffer with room for bytes, made or replaced as needed; null when
  // memory is short.
  char* CBufferFor(long bytes) const;

  CFMutableStringRef fText = nullptr;
  mutable bool fHasCBuffer = false;
  mutable unsigned char fPString[256] = {0};
  unsigned int fEncoding = kCFStringEncodingMacRoman;
  DVKFeedback* fExcept = nullptr;
  bool fOwnsExcept = false;
  mutable char* fCBuffer = nullptr;
};

// A copy of a (its encoding and sink) with b appended.
DVKStr operator+(const DVKStr& a, const DVKStr& b);

// True when the last units of s, as many as suffix has, equal suffix ignoring
// case. An empty suffix is always true (and reports Mid's error to s's sink
// when s is not empty).
bool DVKEndsBy(DVKStr s, DVKStr suffix);
