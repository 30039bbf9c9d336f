// URL texts, standing in for the frameworks' URL string checks and escapes.
#pragma once

#include <optional>
#include <string>

namespace platform {

// True when the text is a well-formed URL string: only the characters that a
// URL may hold unescaped (letters, digits, - . _ ~ : / ? # [ ] @ ! $ & ' ( ) *
// + , ; =) and '%' followed by two hex digits. Spaces, controls, quotes and
// every non-ASCII byte make it malformed, as the frameworks' URLWithString:
// refuses them; an empty text is malformed too.
bool IsWellFormedURLString(const std::string& text);

// The scheme (lower case) of a well-formed URL text, "" when it has none.
std::string URLScheme(const std::string& text);

// The text with every byte that a URL may not hold unescaped written as %XX
// (upper-case hex), '%' itself included; nullopt when the text is not ASCII
// (the frameworks' escape in the ASCII encoding gives no string then).
std::optional<std::string> AddPercentEscapes(const std::string& text);

}  // namespace platform
