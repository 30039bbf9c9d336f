// The warning log of an export: which warnings reach the file, and when the
// file is replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "export/ExportSteps.h"
#include "export/SceneLog.h"
#include "tests/fixtures/TestHost.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::TestHost;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SceneLog : public ::testing::Test {
 protected:
  void SetUp() override {
    host.app.SetFolderRoot(dir.path);
    fs::create_directories(folder());
    settings = std::make_unique<TExportSettings>();
    Global = settings.get();
  }
  void TearDown() override { Global = nullptr; }
  fs::path folder() const { return dir.path / "application" / "1"; }
  fs::path logPath() const { return folder() / "Solvane Export Log.txt"; }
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
    settings->inShaders = 1;
    feedback.warning(nullptr, "after the materials");
    EXPECT_TRUE(feedback.check());
  }
  EXPECT_EQ(ReadAll(logPath()), "first\rsecond\r");
}

TEST_F(SceneLog, WithoutAKeptWarningAnOlderLogStays) {
  struct Case {
    const char* name;
    bool inShaders;
    bool warn;
    const char* text;
  };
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
  fs::remove_all(folder());
  auto feedback = std::make_unique<CSimpleFeedback>();
  feedback->warning(nullptr, "lost");
  EXPECT_FALSE(feedback->IsLogOpen());
  fs::create_directories(folder());
  feedback->warning(nullptr, "kept");
  EXPECT_TRUE(feedback->IsLogOpen());
  feedback->warning(nullptr, "kept too");
  feedback.reset();
  EXPECT_EQ(ReadAll(logPath()), "kept\rkept too\r");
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
    manager.reset();
    EXPECT_TRUE(feedback.IsLogOpen());
  }
  const std::string log = ReadAll(logPath());
  EXPECT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\r');
  EXPECT_EQ(log.find('\n'), std::string::npos) << log;
}

}  // namespace
