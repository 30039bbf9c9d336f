// The system beep. There is no speaker: each beep is counted, so a program
// or a test can see that one was asked for.
#pragma once

namespace platform {

void Beep();
// The beeps asked for since the process started.
unsigned BeepCount();

}  // namespace platform
