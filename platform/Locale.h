// The user's current locale, taken from the environment as the C library
// does for messages: LC_ALL, else LC_MESSAGES, else LANG (read at each call).
#pragma once

#include <string>

namespace platform {

// The locale's identifier in the frameworks' form, language and region
// joined by '_' ("de_CH" for LANG=de_CH.UTF-8@euro: codeset and modifier are
// dropped, '-' becomes '_'). "en_US_POSIX" for an unset or empty variable,
// "C" and "POSIX", and for a value with other characters than letters,
// digits, '_' and '-' before its codeset, which no locale has.
std::string CurrentLocaleIdentifier();

}  // namespace platform
