/*
 * Starts a child process with posix_spawn, blocks until it ends, and folds its exit status, ending
 * signal or launch failure into one int.
 */
#include "platform/Tasks.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

extern char** environ;

namespace platform {
namespace {

class FileActions {
 public:
  FileActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    // Only an initialised object may be destroyed.
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_;
};

}  // namespace

int RunTask(const std::string& program, const std::string& folder, const std::vector<std::string>& arguments) {
  if (program.empty()) return kTaskLaunchFailed;
  std::error_code ec;
  // Made absolute first, because the child changes folder before it executes: from /a with folder
  // /b, "bin/x" still means /a/bin/x.
  std::string path = std::filesystem::absolute(program, ec).string();
  if (ec) return kTaskLaunchFailed;

  FileActions actions;
  if (!actions.ok()) return kTaskLaunchFailed;
  if (!folder.empty() && posix_spawn_file_actions_addchdir_np(actions.get(), folder.c_str()) != 0)
    return kTaskLaunchFailed;

  std::vector<char*> argv;
  // Two more for the program and the closing null; the pointers borrow the caller's strings, which
  // outlive the call.
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), actions.get(), nullptr, argv.data(), environ) != 0) return kTaskLaunchFailed;

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal handled by the caller can interrupt the wait, which is then taken up again so that
    // the child is reaped.
    if (errno != EINTR) return kTaskLaunchFailed;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by signal 9 gives 9, just as an exit status of 9 does.
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  return kTaskLaunchFailed;
}

}  // namespace platform
