// The warning log of an export: which warnings reach the file, and when the
// file is replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "export/ExportSteps.h"
#include "export/SceneLog.h"
#include "platform/SystemLog.h"
#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/TestHost.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::TestHost;

// Binary mode keeps the carriage returns as stored. A file that cannot be opened reads as an empty
// string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SceneLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the folder root in the temporary directory, the log at logPath() is made there, and it
    // goes with the fixture.
    host.app.SetFolderRoot(dir.path);
    fs::create_directories(folder());
    settings = std::make_unique<TExportSettings>();
    Global = settings.get();
  }
  // Cleared before the members are destroyed, so Global does not point at freed settings between
  // two tests.
  void TearDown() override { Global = nullptr; }
  fs::path folder() const { return dir.path / "application" / "1"; }
  fs::path logPath() const { return folder() / "Solvane Export Log.txt"; }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // feedback is made.
  void WriteOldLog(const std::string& text) { std::ofstream(logPath(), std::ios::binary) << text; }

  TestHost host;
  TempDir dir;
  std::unique_ptr<TExportSettings> settings;
};

TEST_F(SceneLog, WarningsUntilTheMaterialStepAreLinesOfTheLog) {
  WriteOldLog("an older export's rather longer log\r");
  {
    CSimpleFeedback feedback;
    EXPECT_FALSE(feedback.IsLogOpen()) << "the log is made by the first warning, not before";
    feedback.warning(nullptr, "first");
    EXPECT_TRUE(feedback.IsLogOpen());
    feedback.warning(nullptr, "second");
    // From here on a warning is dropped, although the log is already open. It is not an error
    // either: check() stays true.
    settings->inShaders = 1;
    feedback.warning(nullptr, "after the materials");
    EXPECT_TRUE(feedback.check());
  }
  // Read after the inner scope, when the feedback's destructor has run and nothing is left
  // unwritten in its stream.
  EXPECT_EQ(ReadAll(logPath()), "first\rsecond\r");
}

TEST_F(SceneLog, WithoutAKeptWarningAnOlderLogStays) {
  struct Case {
    const char* name;
    bool inShaders;
    bool warn;
    const char* text;
  };
  // Each row takes another way to end without a kept line: no call, a call without text, and a
  // call after the flag is set. None may open the file, since opening it would empty the older
  // log.
  const Case cases[] = {
      {"no warning", false, false, nullptr},
      {"a null text", false, true, nullptr},
      {"only after the materials", true, true, "late"},
  };
  for (const Case& c : cases) {
    WriteOldLog("older\r");
    settings->inShaders = c.inShaders;
    {
      CSimpleFeedback feedback;
      if (c.warn) feedback.warning(nullptr, c.text);
      EXPECT_FALSE(feedback.IsLogOpen()) << c.name;
      EXPECT_TRUE(feedback.check()) << c.name;
    }
    EXPECT_EQ(ReadAll(logPath()), "older\r") << c.name;
  }
}

TEST_F(SceneLog, ALogThatCannotBeMadeIsTriedAgainAtTheNextWarning) {
  // A folder that is not empty stands at the log's name.
  fs::create_directories(logPath() / "in the way");
  auto feedback = std::make_unique<CSimpleFeedback>();
  feedback->warning(nullptr, "lost");
  EXPECT_FALSE(feedback->IsLogOpen());
  fs::remove_all(logPath());
  feedback->warning(nullptr, "kept");
  EXPECT_TRUE(feedback->IsLogOpen());
  feedback->warning(nullptr, "kept too");
  feedback.reset();
  EXPECT_EQ(ReadAll(logPath()), "kept\rkept too\r");
}

// The host has its folders, as an installed one does: a warning on a fresh
// folder root is written, not lost for want of the log's folder.
TEST_F(SceneLog, TheLogIsWrittenInAFreshHostFolder) {
  fs::remove_all(dir.path / "application");
  {
    CSimpleFeedback feedback;
    feedback.warning(nullptr, "first");
    EXPECT_TRUE(feedback.IsLogOpen());
  }
  EXPECT_EQ(ReadAll(logPath()), "first\r");
}

// A link planted at the log's name, in a folder where this user cannot take
// it away, is not followed: the file it names stays as it was and no log is
// made through it. Permissions do not bind root: as root this case runs
// again as nobody.
TEST_F(SceneLog, APlantedLinkIsNotFollowed) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const fs::path victim = dir.path / "victim.txt";
  std::ofstream(victim, std::ios::binary) << "precious";
  fs::create_symlink(victim, logPath());
  fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
  {
    CSimpleFeedback feedback;
    feedback.warning(nullptr, "planted");
    EXPECT_FALSE(feedback.IsLogOpen());
  }
  fs::permissions(folder(), fs::perms::owner_all);
  EXPECT_EQ(ReadAll(victim), "precious");
  EXPECT_TRUE(fs::is_symlink(logPath()));
}

// The feedback given to the scene manager receives the library's own warnings.
TEST_F(SceneLog, TheSceneManagersWarningsReachTheLog) {
  {
    CSimpleFeedback feedback;
    SlvKit::TSlvComPtr<SlvKit::ISlvMgr> manager;
    ASSERT_TRUE(CreateSceneManager(manager, &feedback));
    const char damaged[] = "not a scene file at all";
    SlvKit::CSlvMemoryReadStream stream(damaged, sizeof damaged);
    EXPECT_FALSE(manager->read(stream, 0));
    // Released while the feedback it was given still exists.
    manager.reset();
    EXPECT_TRUE(feedback.IsLogOpen());
  }
  const std::string log = ReadAll(logPath());
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\r');
  EXPECT_EQ(log.find('\n'), std::string::npos) << log;
}

// Under a file-size limit part of the lines reach the log: the loss is told
// in the system log with the log's path, and no later warning is written
// after the gap.
TEST_F(SceneLog, ALogCutShortByTheFileSizeLimitIsReported) {
  const int code = testing_support::RunInChild([&] {
    std::vector<std::string> told;
    // The sink stays set until the feedback is destroyed, so a loss noticed only on closing is
    // caught too.
    platform::SetSystemLogSink([&](const std::string& line) { told.push_back(line); });
    {
      CSimpleFeedback feedback;
      for (const char* text : {"first warning line", "second warning line", "third warning line"})
        feedback.warning(nullptr, text);
    }
    platform::SetSystemLogSink(nullptr);
    // The verdict leaves the child as its return code, which the parent compares with 0.
    return told.size() == 1 && told[0].find(logPath().string()) != std::string::npos ? 0 : 1;
  }, 40);
  EXPECT_EQ(code, 0) << "one system log line naming the log";
  // The first two lines take 19 and 20 bytes with their carriage returns. That makes 39, so one
  // byte of the third line fits under the limit of 40.
  EXPECT_EQ(ReadAll(logPath()), std::string("first warning line\rsecond warning line\rt"));
}

}  // namespace
