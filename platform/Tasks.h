// Running a program as a child process and waiting for it.
//
// The program is started directly from its path with an argument vector
// (posix_spawn); no shell is involved and the search path is not consulted,
// so no argument can change which program runs or add commands, whatever
// characters it holds. The child inherits the environment and the standard
// streams.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Result when the program cannot be started (not found, not executable, or
// the folder cannot be entered).
constexpr int kTaskLaunchFailed = -1;

// Runs `program` (a path; a relative one is taken from the caller's current
// folder, not from `folder`) with argv[0] = program and then `arguments`, in
// `folder` (empty: the caller's current folder), and waits for its end.
// Returns its exit status (0 to 255), the signal number when a signal ended
// it, or kTaskLaunchFailed.
int RunTask(const std::string& program, const std::string& folder, const std::vector<std::string>& arguments);

}  // namespace platform
