/*
 * Keeps the screen list and the main index as a pair under one lock, so a reader gets copies and
 * never a new list with an old index.
 */
#include "platform/Screens.h"

#include <mutex>

namespace platform {
namespace {

const ScreenFrame kDefaultScreen{0, 0, 1920, 1080};

std::mutex gLock;
std::vector<ScreenFrame> gScreens{kDefaultScreen};
std::optional<size_t> gMain = 0;

}  // namespace

std::vector<ScreenFrame> Screens() {
  std::lock_guard<std::mutex> guard(gLock);
  return gScreens;
}

std::optional<ScreenFrame> MainScreen() {
  std::lock_guard<std::mutex> guard(gLock);
  // The index is checked here, at reading, because SetScreens stores it as given.
  if (!gMain || *gMain >= gScreens.size()) return std::nullopt;
  return gScreens[*gMain];
}

void SetScreens(std::vector<ScreenFrame> screens, std::optional<size_t> mainIndex) {
  std::lock_guard<std::mutex> guard(gLock);
  gScreens = std::move(screens);
  gMain = mainIndex;
}

void ResetScreens() { SetScreens({kDefaultScreen}, 0); }

}  // namespace platform
