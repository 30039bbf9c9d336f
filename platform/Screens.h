// The screens. A headless machine has none of its own: the stand-in shows a
// configured set, by default one 1920 x 1080 screen that is the main one.
#pragma once

#include <optional>
#include <vector>

namespace platform {

struct ScreenFrame {
  double x = 0, y = 0, width = 0, height = 0;
};

std::vector<ScreenFrame> Screens();
// The main screen's frame; nullopt when there is none (no screens, or none
// marked main).
std::optional<ScreenFrame> MainScreen();

// Sets the screens and which of them is main (nullopt, or an index past the
// list: no main screen).
void SetScreens(std::vector<ScreenFrame> screens, std::optional<size_t> mainIndex);
// Back to the default single screen.
void ResetScreens();

}  // namespace platform
