/*
 * Checks how the host turns folder numbers and relative paths into places on disk, and which root
 * those places hang from. The fixture points the host at a temporary directory, and its tests then
 * get an identifier through the SDK's query call, set a path and read back what the host made of
 * it. The tests of the default root use no fixture, because they depend on environment variables
 * alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "host/Filing.h"
#include "host/Host.h"
#include "tests/fixtures/ScopedEnvironment.h"
#include "tests/fixtures/TestHost.h"

namespace {

namespace fs = std::filesystem;

class Filing : public ::testing::Test {
 protected:
  void SetUp() override { host.app.SetFolderRoot(dir.path); }
  template <class I>
  I* Query(const SdkIID& iid) {
    ISdkUnknown* unknown = nullptr;
    EXPECT_EQ(GS_SdkQueryInterface(gCBP, &iid, &unknown), kVCOMError_NoError);
    return static_cast<I*>(unknown);
  }
  testing_support::TempDir dir;
  testing_support::TestHost host;
};

TEST_F(Filing, FileInAHostFolderAndItsParts) {
  auto* file = Query<IFileIdentifier>(IID_FileIdentifier);
  ASSERT_NE(file, nullptr);
  // The flag picks the branch below the root and the number a folder in it: 12 with true gives
  // user/12, while 1 with false gives application/1.
  ASSERT_EQ(file->Set(12, true, TXString("PI Prefs/log.txt")), kVCOMError_NoError);
  TXString text;
  file->GetFileFullPath(text);
  EXPECT_EQ(text.ToUTF8(), (dir.path / "user" / "12" / "PI Prefs" / "log.txt").string());
  file->GetFileNameWithoutExtension(text);
  EXPECT_EQ(text, "log");
  file->SetFileExtension(TXString("slv"));
  file->GetFileName(text);
  EXPECT_EQ(text, "log.slv");
  // Starts as true so that the check fails if the call leaves it untouched.
  bool exists = true;
  file->ExistsOnDisk(exists);
  EXPECT_FALSE(exists);

  IFolderIdentifier* folder = nullptr;
  ASSERT_EQ(file->GetFolder(&folder), kVCOMError_NoError);
  folder->ExistsOnDisk(exists);
  EXPECT_FALSE(exists);
  EXPECT_EQ(folder->CreateOnDisk(), kVCOMError_NoError);
  folder->ExistsOnDisk(exists);
  EXPECT_TRUE(exists);
  folder->Release();
  file->Release();
}

TEST_F(Filing, PathsMayNotLeaveTheirFolder) {
  auto* file = Query<IFileIdentifier>(IID_FileIdentifier);
  // The second path goes down one level and up two, so it ends outside although it starts inside.
  for (const char* bad : {"../x", "a/../../x", "/etc/passwd", ""})
    EXPECT_NE(file->Set(1, false, TXString(bad)), kVCOMError_NoError) << bad;
  EXPECT_NE(file->Set(-1, false, TXString("x")), kVCOMError_NoError);
  TXString path;
  // Refused calls leave no partial path behind: the identifier still counts as never set.
  EXPECT_EQ(file->GetFileFullPath(path), kVCOMError_NotInitialized);
  file->Release();
}

// The default root is this user's own, never a shared place under the
// system's temporary folder; the setting still names another.
TEST(HostFolderRoot, IsPerUserUnlessASettingNamesOne) {
  struct Case {
    const char* name;
    std::optional<std::string> setting, xdg, home;
    std::string root;
  } cases[] = {
      {"the setting", "/srv/folders", "/x/state", "/home/u", "/srv/folders"},
      {"the state folder", std::nullopt, "/x/state", "/home/u", "/x/state/solvane-host"},
      {"the home folder", std::nullopt, std::nullopt, "/home/u", "/home/u/.local/state/solvane-host"},
      {"a relative state folder counts for nothing", "", "state", "/home/u", "/home/u/.local/state/solvane-host"},
  };
  for (const Case& c : cases) {
    testing_support::ScopedEnvironment env;
    // All three variables are given in each pass, so the values of whoever runs the tests cannot
    // decide the outcome.
    env.Set("SLV_HOST_FOLDERS", c.setting);
    env.Set("XDG_STATE_HOME", c.xdg);
    env.Set("HOME", c.home);
    EXPECT_EQ(host::DefaultFolderRoot().string(), c.root) << c.name;
    EXPECT_EQ(host::Host().folderRoot().string(), c.root) << c.name;
  }
}

// The host's folders are there when asked for, as an installed host has
// them, each made for this user alone.
TEST_F(Filing, HostFoldersAreMadeForThisUserAlone) {
  // Two levels that do not exist yet, so the parents of the root are checked too.
  const fs::path root = dir.path / "state" / "solvane-host";
  host.app.SetFolderRoot(root);
  auto* file = Query<IFileIdentifier>(IID_FileIdentifier);
  ASSERT_EQ(file->Set(1, false, TXString("log.txt")), kVCOMError_NoError);
  file->Release();
  for (const fs::path& made : {dir.path / "state", root, root / "application", root / "application" / "1"}) {
    struct stat st;
    ASSERT_EQ(stat(made.c_str(), &st), 0) << made;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << made;
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
}

TEST_F(Filing, AFolderPathTakesNoExtension) {
  auto* file = Query<IFileIdentifier>(IID_FileIdentifier);
  // None of these endings names a file that could carry an extension; the refusal must also leave
  // the path as it was.
  for (const std::string& folder : {dir.path.string() + "/", dir.path.string() + "/.", dir.path.string() + "/.."}) {
    ASSERT_EQ(file->SetFullPath(TXString(folder)), kVCOMError_NoError);
    EXPECT_NE(file->SetFileExtension(TXString("slv")), kVCOMError_NoError) << folder;
    TXString path;
    file->GetFileFullPath(path);
    EXPECT_EQ(path.ToUTF8(), folder);
  }
  file->Release();
}

}  // namespace
