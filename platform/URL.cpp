/*
 * Checks and escapes URL texts byte by byte, with one shared set of characters that may stand
 * unescaped. Nothing is parsed beyond the scheme.
 */
#include "platform/URL.h"

#include <cctype>
#include <cstring>

namespace platform {
namespace {

bool IsUrlCharacter(unsigned char c) {
  if (std::isalnum(c)) return true;
  // strchr also finds the closing null of its string, so a zero byte has to be excluded first. '%'
  // is not in the set, which leaves it to each caller.
  return c != 0 && std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr;
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

bool IsWellFormedURLString(const std::string& text) {
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '%') {
      // Both digits must lie inside the text: in "a%2" the '%' is at 1, and 1 + 2 reaches the size
      // 3, so it is refused.
      if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
      i += 2;
    } else if (!IsUrlCharacter(c)) {
      return false;
    }
  }
  return true;
}

std::string URLScheme(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return {};
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    scheme += static_cast<char>(std::tolower(c));
  }
  return scheme;
}

std::optional<std::string> AddPercentEscapes(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (c >= 0x80) return std::nullopt;
    if (IsUrlCharacter(c)) {
      out += static_cast<char>(c);
    } else {
      // Escaping is not repeatable: "a b" becomes "a%20b", and a second pass makes that "a%2520b".
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace platform
