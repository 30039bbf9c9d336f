/*
 * Derives the locale identifier from the first non-empty variable, falling back to the POSIX
 * locale.
 */
#include "platform/Locale.h"

#include <cctype>
#include <cstdlib>

namespace platform {
namespace {

constexpr const char* kPosixLocale = "en_US_POSIX";

const char* LocaleVariable() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return value;
  }
  return nullptr;
}

}  // namespace

std::string CurrentLocaleIdentifier() {
  const char* value = LocaleVariable();
  if (!value) return kPosixLocale;
  std::string id(value);
  // "C.UTF-8" becomes "C" and so counts as POSIX below; without '.' or '@' the whole value stays.
  id = id.substr(0, id.find_first_of(".@"));
  if (id.empty() || id == "C" || id == "POSIX") return kPosixLocale;
  for (char& c : id) {
    if (c == '-') c = '_';
    // isalnum is undefined for negative values, hence the cast.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return kPosixLocale;
  }
  return id;
}

}  // namespace platform
