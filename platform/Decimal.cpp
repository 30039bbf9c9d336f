/*
 * Converts between text, a record of decimal digits and a double. The text scan and the conversion
 * from a double both end in SetDigits, which brings the digits to one normal form. The way back
 * reads them through DigitsOf, whose empty result for a damaged record the callers turn into NaN.
 * Fixed output that outgrows the text buffer is handed to the floating writer.
 */
#include "platform/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Keeps every scan position within a short, the type of the index that str2dec moves.
constexpr size_t kMaxScan = 32767;
constexpr long kExpLimit = 32767;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void SetSpecial(decimal* d, bool negative, char kind) {
  d->sgn = negative ? 1 : 0;
  d->exp = 0;
  d->sig.length = 1;
  d->sig.text[0] = static_cast<unsigned char>(kind);
}

// digits (no leading zero) x 10^exp into the record; long texts keep their
// first SIGDIGLEN digits, and the exponent is held inside a short.
void SetDigits(decimal* d, bool negative, std::string digits, long exp) {
  // Trailing zeros move into the exponent: 1200 x 10^0 becomes 12 x 10^2.
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++exp;
  }
  // Callers strip leading zeros, so a zero such as 0.00 arrives here as an empty string.
  if (digits.empty() || digits == "0") {
    SetSpecial(d, negative, '0');
    return;
  }
  if (digits.size() > size_t(SIGDIGLEN)) {
    // Each dropped digit raises the exponent by one, so 40 digits x 10^0 become 36 digits x 10^4.
    exp += long(digits.size() - SIGDIGLEN);
    digits.resize(SIGDIGLEN);
  }
  d->sgn = negative ? 1 : 0;
  d->exp = static_cast<short>(std::clamp(exp, -kExpLimit, kExpLimit));
  d->sig.length = static_cast<unsigned char>(digits.size());
  std::memcpy(d->sig.text, digits.data(), digits.size());
}

// The digits of a record, empty for a special or damaged one.
std::string DigitsOf(const decimal* d) {
  // A damaged length byte can be as large as 255, so it is cut to the array before the copy.
  const size_t n = std::min<size_t>(d->sig.length, SIGDIGLEN);
  std::string digits(reinterpret_cast<const char*>(d->sig.text), n);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), IsDigit)) return {};
  return digits;
}

// digits cut to `keep` leading digits, rounded half away from zero. The
// result may have one digit more (999 -> 1000) or be "0".
std::string RoundDigits(const std::string& digits, long keep) {
  if (keep >= long(digits.size())) return digits + std::string(size_t(keep) - digits.size(), '0');
  // Even the first digit lies below the rounding place, so the value is under a tenth of a unit
  // there.
  if (keep < 0) return "0";
  std::string kept = digits.substr(0, size_t(keep));
  // With keep 0 the first digit alone decides: 3 gives 0, and 7 gives 1 through the carry below.
  if (digits[size_t(keep)] < '5') return kept.empty() ? "0" : kept;
  size_t i = kept.size();
  while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
  if (i == 0) return "1" + kept;
  ++kept[i - 1];
  return kept;
}

short Clamp(short digits, short low, short high) { return std::clamp<short>(digits, low, high); }

// Writes one digit, the point, the rest and the decimal order of the first digit. 12345 x 10^-2
// has order -2 + 5 - 1 = 2, so count 3 gives 1.23e+2.
void WriteFloat(const std::string& digits, long exp, bool negative, short count, char* s) {
  std::string text = negative ? "-" : "";
  std::string rounded;
  long order = 0;
  if (digits == "0") {
    rounded = std::string(size_t(count), '0');
  } else {
    rounded = RoundDigits(digits, count);
    order = exp + long(digits.size()) - 1;
    // 999 x 10^-2 with count 2 rounds to 100; dropping the last zero and raising the order gives
    // 1.0e+1.
    if (rounded.size() > size_t(count)) {  // carried into a new digit
      rounded.pop_back();
      ++order;
    }
  }
  text += rounded[0];
  if (rounded.size() > 1) text.append(".").append(rounded, 1);
  text += order < 0 ? "e-" : "e+";
  text += std::to_string(order < 0 ? -order : order);
  std::snprintf(s, DECSTROUTLEN, "%s", text.c_str());
}

}  // namespace

void str2dec(const char* s, short* ix, decimal* d, short* vp) {
  const size_t length = strnlen(s, kMaxScan);
  SetSpecial(d, false, 'N');
  *vp = 0;
  if (*ix < 0 || size_t(*ix) > length) return;
  size_t i = size_t(*ix);
  while (i < length && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < length && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::string digits;
  long exp = 0;
  size_t mantissa = 0;
  for (; i < length && IsDigit(s[i]); ++i, ++mantissa) digits += s[i];
  if (i < length && s[i] == '.')
    for (++i; i < length && IsDigit(s[i]); ++i, ++mantissa) {
      digits += s[i];
      --exp;
    }
  // Digits on both sides of the point count, so 5. and .5 are numbers while a lone sign or point
  // is not.
  if (mantissa == 0) {
    *vp = i >= length;
    return;
  }
  // end marks the accepted text while i may run on. For 5e+ the index stops before the e, yet *vp
  // is 1 because the scan reached the end of the text.
  size_t end = i;
  if (i < length && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < length && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
    long written = 0;
    size_t first = i;
    // The cap lies far outside the record's exponent range and keeps a long run of digits from
    // overflowing.
    for (; i < length && IsDigit(s[i]); ++i) written = std::min(written * 10 + (s[i] - '0'), 1000000L);
    if (i > first) {
      end = i;
      exp += expNegative ? -written : written;
    }
  }
  *vp = i >= length;
  *ix = static_cast<short>(end);
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  SetDigits(d, negative, digits, exp);
}

double dec2num(const decimal* d) {
  const double sign = d->sgn ? -1.0 : 1.0;
  if (d->sig.length == 1 && d->sig.text[0] == 'I') return sign * std::numeric_limits<double>::infinity();
  const std::string digits = DigitsOf(d);
  if (digits.empty()) return std::numeric_limits<double>::quiet_NaN();
  // Written as 1234e-2 for 12.34, so that from_chars finds the nearest double whatever the locale.
  const std::string text = digits + "e" + std::to_string(d->exp);
  double v = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), v).ec == std::errc::result_out_of_range) {
    // Only the decimal order of the first digit tells which end it went past.
    const long order = long(digits.size()) + d->exp;
    v = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return sign * v;
}

void num2dec(const decform* f, double x, decimal* d) {
  const bool negative = std::signbit(x);
  if (std::isnan(x)) return SetSpecial(d, negative, 'N');
  if (std::isinf(x)) return SetSpecial(d, negative, 'I');
  const double magnitude = std::fabs(x);
  // Room for the widest fixed text: 309 integer digits, the point, decimals.
  char text[400];
  if (f->style == FIXEDDECIMAL) {
    const short decimals = Clamp(f->digits, 0, SIGDIGLEN);
    std::snprintf(text, sizeof text, "%.*f", decimals, magnitude);
    // Without its point the text counts units of 10^-decimals: 3.14 at 2 decimals is 314 x 10^-2.
    std::string digits;
    for (const char* c = text; *c; ++c)
      if (IsDigit(*c)) digits += *c;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() <= size_t(SIGDIGLEN)) return SetDigits(d, negative, digits, -decimals);
    // Too many digits for the record: its first SIGDIGLEN, rounded.
    std::snprintf(text, sizeof text, "%.*e", SIGDIGLEN - 1, magnitude);
  } else {
    std::snprintf(text, sizeof text, "%.*e", Clamp(f->digits, 1, SIGDIGLEN) - 1, magnitude);
  }
  std::string digits;
  const char* c = text;
  for (; *c && *c != 'e'; ++c)
    if (IsDigit(*c)) digits += *c;
  const long order = *c ? std::strtol(c + 1, nullptr, 10) : 0;
  // The order belongs to the first digit, the record's exponent to the last: 1.234e+05 gives 1234
  // with 5 - 4 + 1 = 2.
  const long exp = order - long(digits.size()) + 1;
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  SetDigits(d, negative, digits, exp);
}

void dec2str(const decform* f, const decimal* d, char* s) {
  const bool negative = d->sgn != 0;
  if (d->sig.length == 1 && d->sig.text[0] == 'I') {
    std::snprintf(s, DECSTROUTLEN, "%s", negative ? "-INF" : "INF");
    return;
  }
  std::string digits = DigitsOf(d);
  if (digits.empty()) {
    std::snprintf(s, DECSTROUTLEN, "NAN");
    return;
  }
  // The limit of size() - 1 keeps one digit, so a record of zeros becomes 0 and not an empty text.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  const long exp = digits == "0" ? 0 : d->exp;
  if (f->style != FIXEDDECIMAL) return WriteFloat(digits, exp, negative, Clamp(f->digits, 1, SIGDIGLEN), s);

  const long decimals = Clamp(f->digits, 0, SIGDIGLEN);
  // All digits down to 10^-decimals; the point goes `decimals` from the right.
  const long keep = long(digits.size()) + exp + decimals;
  // For 123456 x 10^-3 at 1 decimal, keep is 6 - 3 + 1 = 4; the digits round to 1235 and are
  // written as 123.5.
  std::string all = digits == "0" ? std::string("0") : RoundDigits(digits, keep);
  // Zeros on the left ensure a digit before the point: 5 x 10^-2 at 2 decimals becomes 005, then
  // 0.05.
  if (all.size() < size_t(decimals) + 1) all.insert(0, size_t(decimals) + 1 - all.size(), '0');
  std::string text = negative ? "-" : "";
  text += all.substr(0, all.size() - size_t(decimals));
  if (decimals > 0) text.append(".").append(all, all.size() - size_t(decimals));
  // The floating form does fit: sign, point, 36 digits, e with its sign and five exponent digits
  // make 45 characters.
  if (text.size() >= size_t(DECSTROUTLEN))
    return WriteFloat(digits, exp, negative, static_cast<short>(digits.size()), s);
  std::snprintf(s, DECSTROUTLEN, "%s", text.c_str());
}
