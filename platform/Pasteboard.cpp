/*
 * Keeps one text and a declared flag under a mutex. A text is accepted only after a declaration,
 * and both declaring and clearing drop the earlier text.
 */
#include "platform/Pasteboard.h"

#include <mutex>

#include "platform/TextEncoding.h"

namespace platform {
namespace {
std::mutex gLock;
bool gStringDeclared = false;
std::optional<std::string> gText;
}  // namespace

void ClearGeneralPasteboard() {
  std::lock_guard<std::mutex> guard(gLock);
  gStringDeclared = false;
  gText.reset();
}

void DeclareGeneralPasteboardString() {
  std::lock_guard<std::mutex> guard(gLock);
  gStringDeclared = true;
  gText.reset();
}

bool SetGeneralPasteboardString(const std::string& utf8) {
  std::u16string units;
  // Decoding serves only as a validity check; the units are discarded, and a failure leaves the
  // earlier text in place.
  if (!DecodeText(kCFStringEncodingUTF8, utf8.data(), utf8.size(), units)) return false;
  std::lock_guard<std::mutex> guard(gLock);
  if (!gStringDeclared) return false;
  gText = utf8;
  return true;
}

std::optional<std::string> GeneralPasteboardString() {
  std::lock_guard<std::mutex> guard(gLock);
  return gText;
}

}  // namespace platform
