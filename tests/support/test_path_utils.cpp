// Path texts, file references and the file tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "support/PathUtils.h"
#include "tests/fixtures/TestHost.h"
#include "text_helpers.h"

using testing_support::PascalString;
using testing_support::PascalText;
using testing_support::TempDir;

namespace {

// ---- Path texts ----------------------------------------------------------------

TEST(PathTextTest, SplitsAtTheLastSlash) {
  // One row feeds three functions. For "/Users/a/b.txt" the folder keeps its closing slash and the
  // parent drops it, so for "/tmp" the folder is "/" and the parent is empty.
  struct Row {
    const char* path;
    const char* name;         // CFSGetNameFromPath
    const char* folder;       // GetFileNameAndPath
    const char* parent;       // GetParentPath
  } rows[] = {
      {"/Users/a/b.txt", "b.txt", "/Users/a/", "/Users/a"},
      {"/tmp", "tmp", "/", ""},
      {"b.txt", "b.txt", "", ""},
      {"/Users/a/", "", "/Users/a/", "/Users/a"},
      {"", "", "", ""},
  };
  for (const auto& r : rows) {
    char name[64], folder[64], folderName[64], parent[64], parentName[64];
    // Filling the buffer with x leaves no zero byte in it, so the string comparison passes only if
    // the function writes its own terminator.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(CFSGetNameFromPath(r.path, name), 0);
    EXPECT_STREQ(name, r.name) << "name of '" << r.path << "'";
    GetFileNameAndPath(r.path, folder, folderName);
    EXPECT_STREQ(folder, r.folder) << "folder of '" << r.path << "'";
    EXPECT_STREQ(folderName, r.name) << "GetFileNameAndPath name of '" << r.path << "'";
    GetParentPath(r.path, parent, parentName);
    EXPECT_STREQ(parent, r.parent) << "parent of '" << r.path << "'";
    EXPECT_STREQ(parentName, r.name) << "GetParentPath name of '" << r.path << "'";
    // The name buffer is optional: with a null pointer the parent must come out the same.
    GetParentPath(r.path, parent, nullptr);
    EXPECT_STREQ(parent, r.parent) << "parent without name buffer of '" << r.path << "'";

    // The buffer starts with a text of length 4. For paths with an empty name, such as
    // "/Users/a/", the length byte therefore has to be reset to 0 and not merely left alone.
    auto pascal = PascalString("junk");
    EXPECT_EQ(CFSGetNameFromPath(r.path, pascal.data()), 0);
    EXPECT_EQ(PascalText(pascal.data()), r.name) << "Pascal name of '" << r.path << "'";
  }
}

TEST(PathTextTest, SplitsInThePathsOwnBuffer) {
  char path[] = "/Users/a/b.txt";
  char name[16];
  // The path serves as source and as folder output. The name has to be found before the path is
  // cut from 14 characters to 9, or "b.txt" would be lost.
  GetFileNameAndPath(path, path, name);
  EXPECT_STREQ(path, "/Users/a/");
  EXPECT_STREQ(name, "b.txt");
}

TEST(PathTextTest, PascalNameOfALongComponentIsCutTo255) {
  // A Pascal string keeps its length in one byte, so 255 of the 300 characters are the most it can
  // hold.
  std::string path = "/tmp/" + std::string(300, 'n');
  auto pascal = PascalString("");
  CFSGetNameFromPath(path.c_str(), pascal.data());
  EXPECT_EQ(PascalText(pascal.data()), std::string(255, 'n'));
}

TEST(PathTextTest, BuildPathJoinsWithOneSlash) {
  struct Row {
    const char* folder;
    const char* name;
    const char* expected;
  } rows[] = {
      {"/Users/a", "b.txt", "/Users/a/b.txt"},
      {"/Users/a/", "/b.txt", "/Users/a/b.txt"},
      {"/Users/a/", "b.txt", "/Users/a/b.txt"},
      {"", "b.txt", "b.txt"},
      {"/Users/a", "//b", "/Users/a//b"},
      {"/", "tmp", "/tmp"},
  };
  // At most one slash is dropped from the front of the name: "/b.txt" after "/Users/a/" joins
  // cleanly, while "//b" keeps its second slash. An empty folder adds no slash, so a relative name
  // stays relative.
  for (const auto& r : rows) {
    char result[64];
    BuildPath(r.folder, r.name, result);
    EXPECT_STREQ(result, r.expected) << "'" << r.folder << "' + '" << r.name << "'";
  }
  char inPlace[64] = "/Users/a";
  // The result may be written over the folder text, as long as the buffer has room for the joined
  // path.
  BuildPath(inPlace, "b.txt", inPlace);
  EXPECT_STREQ(inPlace, "/Users/a/b.txt");
}

TEST(PathTextTest, NamesWithoutExtension) {
  struct Row {
    const char* name;
    const char* pascal;  // GetPNameWithoutExt: the '.' must stand at position 3 or later
    const char* c;       // GetCNameWithoutExt: one character before the '.' is enough
  } rows[] = {
      {"report.txt", "report", "report"},
      {"archive.tar.gz", "archive.tar", "archive.tar"},
      {"ab.c", "ab", "ab"},
      {"a.b", "a.b", "a"},
      {".cfg", ".cfg", ".cfg"},
      {"noext", "noext", "noext"},
      {"", "", ""},
  };
  // The last '.' decides, so "archive.tar.gz" loses just ".gz". The two forms differ for "a.b":
  // its '.' is at position 2, too early for the Pascal form, but the C form accepts it and gives
  // "a". With ".cfg" nothing stands before the '.', and both keep the name whole.
  for (const auto& r : rows) {
    auto in = PascalString(r.name);
    auto out = PascalString("junk");
    GetPNameWithoutExt(in.data(), out.data());
    EXPECT_EQ(PascalText(out.data()), r.pascal) << "Pascal '" << r.name << "'";
    // Input and output are one buffer here. The first call must have left the input intact for
    // this one to give the same answer.
    GetPNameWithoutExt(in.data(), in.data());
    EXPECT_EQ(PascalText(in.data()), r.pascal) << "Pascal in place '" << r.name << "'";

    char c[32] = "junk";
    GetCNameWithoutExt(r.name, c);
    EXPECT_STREQ(c, r.c) << "C '" << r.name << "'";
  }
}

// ---- Files and references --------------------------------------------------------

class PathFilesTest : public ::testing::Test {
 protected:
  // The set-up lives here and not in a constructor because the ASSERT macros need a function
  // returning void.
  void SetUp() override {
    ASSERT_FALSE(tmp.path.empty());
    // The temporary folder itself may be reached through a link.
    folder = std::filesystem::canonical(tmp.path).string();
    // The stream is a temporary that closes at the end of its statement, so the 7 bytes of
    // "content" are in the file before a test body starts.
    file = folder + "/b.txt";
    std::ofstream(file) << "content";
  }
  TempDir tmp;
  std::string folder, file;
};

TEST_F(PathFilesTest, TestsTellFilesFromFolders) {
  std::string missing = folder + "/missing";
  EXPECT_TRUE(Exist(file.c_str()));
  EXPECT_TRUE(Exist(folder.c_str()));
  EXPECT_FALSE(Exist(missing.c_str()));
  EXPECT_TRUE(IsFile(file.c_str()));
  EXPECT_FALSE(IsFile(folder.c_str()));
  EXPECT_FALSE(IsFile(missing.c_str()));
  EXPECT_TRUE(CFSIsFolder(folder.c_str()));
  EXPECT_FALSE(CFSIsFolder(file.c_str()));
  EXPECT_FALSE(CFSIsFolder(missing.c_str()));

  FSCatalogInfo info;
  ASSERT_EQ(CFSGetCatInfo(folder.c_str(), &info), 0);
  EXPECT_TRUE(CFSIsFolder(&info));
  // The same structure is filled again after describing a folder, so the second call has to clear
  // the folder mark as well as set the size.
  ASSERT_EQ(CFSGetCatInfo(file.c_str(), &info), 0);
  EXPECT_FALSE(CFSIsFolder(&info));
  EXPECT_EQ(info.dataLogicalSize, 7u);
  EXPECT_EQ(CFSGetCatInfo(missing.c_str(), &info), fnfErr);
}

TEST_F(PathFilesTest, CreateEmptyFileEmptiesAnExistingOne) {
  EXPECT_EQ(CreateEmptyFile(file.c_str()), 0);
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  std::string fresh = folder + "/new.txt";
  EXPECT_EQ(CreateEmptyFile(fresh.c_str()), 0);
  EXPECT_TRUE(IsFile(fresh.c_str()));
  // Missing folders are not created on the way: the call gives -1 and leaves nothing behind.
  std::string inMissingFolder = folder + "/no/such.txt";
  EXPECT_EQ(CreateEmptyFile(inMissingFolder.c_str()), -1);
  EXPECT_FALSE(Exist(inMissingFolder.c_str()));
}

TEST_F(PathFilesTest, ReferenceGivesBackPathNameAndParent) {
  FSRef ref;
  ASSERT_EQ(CFSPathMakeRef(file.c_str(), &ref), 0);
  // This is the size CFSRefMakePath works with, so the temporary folder's path plus "/b.txt" must
  // stay below it.
  char path[255];
  ASSERT_EQ(CFSRefMakePath(&ref, path), 0);
  EXPECT_EQ(std::string(path), file);

  char name[256];
  ASSERT_EQ(CFSGetNameFromFSRef(&ref, name), 0);
  EXPECT_STREQ(name, "b.txt");
  auto pascal = PascalString("");
  ASSERT_EQ(CFSGetNameFromFSRef(&ref, pascal.data()), 0);
  EXPECT_EQ(PascalText(pascal.data()), "b.txt");

  FSRef parent;
  ASSERT_EQ(CFSGetParent(&ref, &parent), 0);
  ASSERT_EQ(CFSRefMakePath(&parent, path), 0);
  // Comparing texts works because SetUp resolved links in folder; otherwise the reference could
  // give back another spelling of the same place.
  EXPECT_EQ(std::string(path), folder);

  FSSpec spec;
  ASSERT_EQ(CFSGetFSS(&ref, &spec), 0);
  EXPECT_EQ(PascalText(spec.name), "b.txt");
}

// The file name holds é as the two bytes C3 A9, while the Pascal form needs the single byte 8E.
// The result is therefore one byte shorter than the name on disk.
TEST_F(PathFilesTest, PascalNameFromReferenceIsMacRoman) {
  std::string accented = folder + "/caf\xC3\xA9.txt";  // café.txt in UTF-8
  std::ofstream(accented) << "";
  FSRef ref;
  ASSERT_EQ(CFSPathMakeRef(accented.c_str(), &ref), 0);
  auto pascal = PascalString("");
  ASSERT_EQ(CFSGetNameFromFSRef(&ref, pascal.data()), 0);
  EXPECT_EQ(PascalText(pascal.data()), "caf\x8E.txt");  // é is 0x8E in Mac Roman
}

TEST_F(PathFilesTest, PathThatDoesNotFitLeavesBuffersUntouched) {
  // 300 bytes and more of path: CFSRefMakePath's 255 and the name's 300-byte
  // work buffer are both too small.
  std::string deep = folder;
  // Each round adds 41 bytes and creates that folder at once, since create_directory makes one
  // level and needs its parent. Many short components are used because file systems commonly
  // refuse a single name longer than 255 bytes.
  while (deep.size() < 310) {
    deep += "/" + std::string(40, 'd');
    std::filesystem::create_directory(deep);
  }
  FSRef ref;
  ASSERT_EQ(CFSPathMakeRef(deep.c_str(), &ref), 0);
  char path[255];
  // The known fill shows whether a failing call has already begun to write a part of the path.
  std::memset(path, 'x', sizeof path);
  EXPECT_NE(CFSRefMakePath(&ref, path), 0);
  EXPECT_EQ(path[0], 'x');
  char name[256] = "untouched";
  EXPECT_NE(CFSGetNameFromFSRef(&ref, name), 0);
  EXPECT_STREQ(name, "untouched");
}

TEST_F(PathFilesTest, FailuresOfAReferenceLeaveOutputsUntouched) {
  FSRef ref;
  ASSERT_EQ(CFSPathMakeRef(file.c_str(), &ref), 0);
  // The reference is made while the file exists and the file is removed afterwards, so the failure
  // arises when the reference is used. The last check covers the other moment, making a reference
  // to a missing path.
  std::remove(file.c_str());
  char name[256] = "untouched";
  EXPECT_EQ(CFSGetNameFromFSRef(&ref, name), fnfErr);
  EXPECT_STREQ(name, "untouched");
  auto pascal = PascalString("untouched");
  EXPECT_EQ(CFSGetNameFromFSRef(&ref, pascal.data()), fnfErr);
  EXPECT_EQ(PascalText(pascal.data()), "untouched");
  std::string missing = folder + "/missing";
  EXPECT_EQ(CFSPathMakeRef(missing.c_str(), &ref), fnfErr);
}

TEST_F(PathFilesTest, FinderInfoIsSetAndReadBack) {
  // Value initialisation zeroes the remaining fields, so the call does not receive stray memory
  // along with the two codes.
  FSCatalogInfo info{};
  info.finderInfo.fileType = MakeOSType('T', 'E', 'X', 'T');
  info.finderInfo.fileCreator = MakeOSType('S', 'l', 'v', '8');
  OSErr err = CFSSetCatInfo(file.c_str(), kFSCatInfoFinderInfo, &info);
  // Finder information needs extended attributes, which some file systems lack. This test must
  // come before the assertion below, or such systems would report a failure instead of a skip.
  if (err == ioErr) GTEST_SKIP() << "the file system keeps no extended attributes";
  ASSERT_EQ(err, 0);
  // Reading into a second structure proves that the codes come from the file and not from the
  // values just set.
  FSCatalogInfo back;
  ASSERT_EQ(CFSGetCatInfo(file.c_str(), &back), 0);
  EXPECT_EQ(back.finderInfo.fileType, info.finderInfo.fileType);
  EXPECT_EQ(back.finderInfo.fileCreator, info.finderInfo.fileCreator);
  std::string missing = folder + "/missing";
  EXPECT_EQ(CFSSetCatInfo(missing.c_str(), kFSCatInfoFinderInfo, &info), fnfErr);
}

}  // namespace
