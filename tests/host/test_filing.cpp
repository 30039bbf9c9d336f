#include <gtest/gtest.h>

#include <fstream>

#include "host/Filing.h"
#include "tests/fixtures/TestHost.h"

namespace {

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
  ASSERT_EQ(file->Set(12, true, TXString("PI Prefs/log.txt")), kVCOMError_NoError);
  TXString text;
  file->GetFileFullPath(text);
  EXPECT_EQ(text.ToUTF8(), (dir.path / "user" / "12" / "PI Prefs" / "log.txt").string());
  file->GetFileNameWithoutExtension(text);
  EXPECT_EQ(text, "log");
  file->SetFileExtension(TXString("slv"));
  file->GetFileName(text);
  EXPECT_EQ(text, "log.slv");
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
  for (const char* bad : {"../x", "a/../../x", "/etc/passwd", ""})
    EXPECT_NE(file->Set(1, false, TXString(bad)), kVCOMError_NoError) << bad;
  EXPECT_NE(file->Set(-1, false, TXString("x")), kVCOMError_NoError);
  TXString path;
  EXPECT_EQ(file->GetFileFullPath(path), kVCOMError_NotInitialized);
  file->Release();
}

}  // namespace
