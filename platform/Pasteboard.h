// The general pasteboard, kept in the process (there is no desktop to share
// it with).
#pragma once

#include <optional>
#include <string>

namespace platform {

// Empties the pasteboard and forgets its declared types.
void ClearGeneralPasteboard();
// Declares that the pasteboard holds one string (and nothing else).
void DeclareGeneralPasteboardString();
// Stores the UTF-8 text. False, with nothing stored, when no string type has
// been declared since the last clearing or the text is not valid UTF-8.
bool SetGeneralPasteboardString(const std::string& utf8);
// The stored text; nullopt when there is none.
std::optional<std::string> GeneralPasteboardString();

}  // namespace platform
