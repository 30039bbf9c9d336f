// Files are written whole or not at all, and an existing scene survives every
// failed write.
#include "SceneTestSupport.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/TempDir.h"

namespace slvtest {
namespace {

// Each case gets a fresh folder and a target path in it that does not exist yet. The cases then
// judge a write by the target's bytes and by the exact list of names in the folder.
class SceneFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp.path.empty());
    dir = tmp.path.string();
    path = dir + "/scene.slv";
  }
  // A folder a case made unwritable can still be emptied.
  void TearDown() override { chmod(dir.c_str(), 0700); }

  // The stream is a temporary that ends with the statement, so the text is flushed and the file
  // closed before the caller goes on.
  static void writeText(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // A file that cannot be opened reads as an empty string, so a comparison with expected text
  // fails instead of throwing.
  static std::string readText(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Names that start with a dot are listed too, which is what makes leftover temporaries visible.
  // Sorting is needed because readdir promises no order.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
      closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The stream's constructor and write() can both throw, and either exception reaches the caller
  // after the stream has been destroyed.
  static void writeScene(ISlvMgr* m, const std::string& p) {
    CSlvFileWriteStream out(p.c_str());
    m->write(out, 0);
  }

  testing_support::TempDir tmp;
  std::string dir, path;
};

TEST_F(SceneFile, WritesTheWholeFileAndLeavesNoTemporary) {
  auto m = newManager();
  buildFullScene(m.get());
  writeScene(m.get(), path);
  EXPECT_EQ(std::vector<std::string>{"scene.slv"}, entries());

  std::string bytes = readText(path);
  // The file must hold the same bytes as the memory stream received, so the kind of stream has no
  // influence on the output.
  EXPECT_EQ(writeToBytes(m.get()), Bytes(bytes.begin(), bytes.end()));

  CSlvFileReadStream in(path.c_str());
  ISlvMgr::eReadability r{};
  CSlvVersion v;
  // The same stream is checked and then read, which works only because checkFormat2 puts the
  // position back to the start.
  ASSERT_TRUE(ISlvMgr::checkFormat2(in, r, v, nullptr, 0));
  EXPECT_EQ(ISlvMgr::eReadableCurrent, r);
  auto back = newManager();
  ASSERT_TRUE(back->read(in, 0));
  expectScenesEqual(m.get(), back.get());
}

TEST_F(SceneFile, ReplacesAnExistingFileAndKeepsItsPermissions) {
  writeText(path, "old scene");
  // 0640 differs from 0600 and 0644, the usual modes of newly made files, so a replacement that
  // did not take over the old mode would show.
  ASSERT_EQ(0, chmod(path.c_str(), 0640));
  auto m = newManager();
  writeScene(m.get(), path);
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  EXPECT_NE("old scene", readText(path));
  EXPECT_EQ(std::vector<std::string>{"scene.slv"}, entries());
}

TEST_F(SceneFile, WritesThroughASymbolicLink) {
  std::string real = dir + "/real.slv";
  writeText(real, "old");
  ASSERT_EQ(0, symlink(real.c_str(), path.c_str()));
  // The temporary manager lives until the end of the full statement, so the raw pointer stays
  // valid throughout the write.
  writeScene(newManager().get(), path);
  struct stat st;
  // lstat describes the link itself, where stat would follow it and report the file behind it.
  ASSERT_EQ(0, lstat(path.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // The scene is read by the real name, which proves that the bytes went into the file the link
  // names.
  EXPECT_EQ(ISlvMgr::eReadableCurrent, readabilityOf([&] {
              std::string s = readText(real);
              return Bytes(s.begin(), s.end());
            }()));
}

TEST_F(SceneFile, MissingFolderThrowsAndCreatesNothing) {
  std::string missing = dir + "/no such folder/scene.slv";
  try {
    // The constructor is what throws, so a bad target is known before any scene data is produced.
    CSlvFileWriteStream out(missing.c_str());
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("Unable to open file")) << e.what();
    EXPECT_NE(std::string::npos, std::string(e.what()).find(missing)) << e.what();
  }
  EXPECT_TRUE(entries().empty());
}

TEST_F(SceneFile, AFolderAsTargetThrowsAndStays) {
  ASSERT_EQ(0, mkdir(path.c_str(), 0700));
  EXPECT_THROW(CSlvFileWriteStream out(path.c_str()), std::runtime_error);
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(SceneFile, UnwritableFolderThrowsAndKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  writeText(path, "old scene");
  // Without write permission on the folder no temporary can be made in it. The old file stays
  // writable, so this also rules out falling back to writing over it directly.
  ASSERT_EQ(0, chmod(dir.c_str(), 0555));
  EXPECT_THROW(writeScene(newManager().get(), path), std::runtime_error);
  EXPECT_EQ("old scene", readText(path));
}

// A write that fails part way (here the file size limit, as a full disk would)
// throws, and the scene that was there is left exactly as it was.
TEST_F(SceneFile, AFailedWriteLeavesTheExistingFileAsItWas) {
  writeText(path, "old scene");
  auto m = newManager();
  ISlvGeometry* g = m->objects()->add(-1);
  // The coordinates alone take 200000 * 24 = 4,800,000 bytes, far beyond the limit of 65,536 set
  // below, so the write is cut off part way.
  for (int i = 0; i < 200000; ++i) *g->points()->add(-1) = SlvVec3{double(i), 0, 0};
  auto child = [&] {
    // By default SIGXFSZ kills the process. Ignored, it lets the write call fail with an error
    // that the stream can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64 * 1024, 64 * 1024};
    // The limit holds for the whole process and its hard value cannot be raised again without
    // privilege, so it is set only in the child that EXPECT_EXIT starts.
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      writeScene(m.get(), path);
    } catch (const std::runtime_error& e) {
      // EXPECT_EXIT matches its pattern against the child's stderr, so the message has to be
      // printed there.
      std::fprintf(stderr, "%s\n", e.what());
      // Exit code 0 means the expected message, 3 another one, and 2 below means that nothing was
      // thrown. _Exit skips destructors, so the child does not delete the folder the parent still
      // checks; the stream itself was already destroyed when the exception left writeScene.
      std::_Exit(std::string(e.what()).find("Unable to write in file") != std::string::npos ? 0 : 3);
    }
    std::_Exit(2);
  };
  EXPECT_EXIT(child(),
      ::testing::ExitedWithCode(0), "Unable to write in file");
  EXPECT_EQ("old scene", readText(path));
  EXPECT_EQ(std::vector<std::string>{"scene.slv"}, entries());
}

// A writer killed before its close leaves its temporary file; the next
// write of that target that succeeds removes it, and only names of that
// target's own form whose process has ended.
TEST_F(SceneFile, AWriteRemovesTheTemporaryFilesOfKilledWriters) {
  auto m = newManager();
  buildFullScene(m.get());
  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    // Killed halfway: the bytes so far are on their way, the close never comes.
    CSlvFileWriteStream out(path.c_str());
    const Bytes whole = writeToBytes(m.get());
    // Half the bytes are written and SIGKILL follows at once. It cannot be caught, so neither
    // close() nor the destructor runs.
    out.write(whole.data(), whole.size() / 2);
    ::raise(SIGKILL);
  }
  int status = 0;
  // The child has to be reaped before the next write: until then its process id still exists, and
  // the writer would not count as ended.
  ASSERT_EQ(::waitpid(killed, &status, 0), killed);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(entries().size(), 1u) << "the killed writer's temporary file";
  const std::string left = entries()[0];
  // rfind with position 0 is a prefix test: it matches at the very start of the name or not at
  // all.
  ASSERT_EQ(left.rfind(".scene.slv.tmp-", 0), 0u) << left;

  const std::string dead = std::to_string(testing_support::EndedProcessId());
  const std::string hex = "0123456789abcdef";
  // Each name misses the removable form in one point: a live process (twice), another target,
  // capital hex digits, 17 digits instead of 16, no process id, and no leading dot.
  const std::vector<std::string> kept = {
      ".scene.slv.tmp-" + std::to_string(getppid()) + "-" + hex,  // a live writer
      ".scene.slv.tmp-" + std::to_string(getpid()) + "-" + hex,   // this process
      ".other.slv.tmp-" + dead + "-" + hex,  ".scene.slv.tmp-" + dead + "-0123456789ABCDEF",
      ".scene.slv.tmp-" + dead + "-" + hex + "0", ".scene.slv.tmp-" + hex,
      "scene.slv.tmp-" + dead + "-" + hex,
  };
  for (const std::string& k : kept) writeText(dir + "/" + k, "keep");
  // This name has the exact form and an ended process, so it must vanish together with the one the
  // killed child left.
  writeText(dir + "/.scene.slv.tmp-" + dead + "-" + hex, "half a scene");

  writeScene(m.get(), path);
  std::vector<std::string> expected = kept;
  expected.push_back("scene.slv");
  // entries() returns sorted names, so the expected list has to be in the same order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, entries()) << "left by the kill: " << left;
  const std::string bytes = readText(path);
  EXPECT_EQ(writeToBytes(m.get()), Bytes(bytes.begin(), bytes.end()));
}

// What is not a regular file is refused at once, for writing and for
// reading, and stays as it was: no open waits on a FIFO. Each case runs in a
// child with a short alarm, so that a wait fails the case instead of holding
// the whole program.
TEST_F(SceneFile, WhatIsNotARegularFileIsRefusedAtOnce) {
  struct Case {
    const char* name;
    // An empty string reports that planting failed, which the loop asserts before it uses the
    // path.
    std::function<std::string(const std::string&)> plant;  // the path to use
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0 ? p : std::string(); }},
      {"a socket",
       [](const std::string& p) {
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         // The path must fit with its terminating zero, so a length equal to the size of sun_path
         // is already too long.
         if (p.size() >= sizeof a.sun_path) return std::string();
         std::memcpy(a.sun_path, p.c_str(), p.size() + 1);
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         // bind creates the socket's name in the folder, and the name remains after the descriptor
         // is closed. That is why the loop unlinks it later.
         const bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
         if (fd >= 0) close(fd);
         return bound ? p : std::string();
       }},
      {"a device", [](const std::string&) { return std::string("/dev/null"); }},
  };
  for (const Case& c : cases) {
    const std::string target = c.plant(dir + "/planted.slv");
    ASSERT_FALSE(target.empty()) << c.name;
    struct stat before;
    ASSERT_EQ(0, stat(target.c_str(), &before)) << c.name;
    for (const bool writing : {true, false}) {
      // The child returns 0 for a refusal with the right message, 2 for another message and 3 if
      // nothing was thrown. An open that waits is ended by the alarm's signal, and the code is
      // then not 0.
      const int code = testing_support::RunInChild([&] {
        ::alarm(5);
        try {
          if (writing) writeScene(newManager().get(), target);
          else CSlvFileReadStream in(target.c_str());
        } catch (const std::runtime_error& e) {
          // A socket cannot even be opened for reading (ENXIO).
          const std::string what = e.what();
          // Both directions must quote the path; the words "not a regular file" are required of
          // writing only.
          const bool named = what.find("'" + target + "'") != std::string::npos;
          return named && (!writing || what.find("not a regular file") != std::string::npos) ? 0 : 2;
        }
        return 3;
      });
      EXPECT_EQ(code, 0) << c.name << (writing ? ", writing" : ", reading") << " (-1: the open waited)";
    }
    struct stat after;
    ASSERT_EQ(0, stat(target.c_str(), &after)) << c.name;
    EXPECT_EQ(before.st_mode, after.st_mode) << c.name << ": replaced";
    // A file renamed over the target would have another inode, even if its mode were the same.
    EXPECT_EQ(before.st_ino, after.st_ino) << c.name << ": replaced";
    // The planted node is itself an entry, so it has to go before the folder can be expected
    // empty. The system's own device must stay.
    if (target != "/dev/null") unlink(target.c_str());
    EXPECT_TRUE(entries().empty()) << c.name << ": a temporary was left";
  }
}

// A file this user may not open for writing is not replaced by the rename,
// which the folder would allow. Permissions do not bind root: as root this
// case runs again as nobody.
TEST_F(SceneFile, AWriteProtectedFileIsRefusedAndKeptAsItWas) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  writeText(path, "old scene");
  // Only the file is protected, not its folder, so a rename over it would succeed. The writer has
  // to look at the file's own permission.
  ASSERT_EQ(0, chmod(path.c_str(), 0444));
  try {
    writeScene(newManager().get(), path);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find(path)) << e.what();
    EXPECT_NE(std::string::npos, std::string(e.what()).find("Permission denied")) << e.what();
  }
  EXPECT_EQ("old scene", readText(path));
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0444u, st.st_mode & 07777);
  EXPECT_EQ(std::vector<std::string>{"scene.slv"}, entries());
}

// A link at the target's name stays a link: the file it names, at the end of
// a chain of links, is replaced or made; a loop, or a link into a missing
// folder, is refused.
TEST_F(SceneFile, ALinkStaysALinkAndTheFileItNamesIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name, what it names
    const char* written;                                       // nullptr: refused
    // Part of the expected error text, or nullptr where the write succeeds.
    const char* reason;
  };
  const Case cases[] = {
      {"dangling, relative", {{"scene.slv", "made.slv"}}, "made.slv", nullptr},
      {"dangling, absolute", {{"scene.slv", "@/made.slv"}}, "made.slv", nullptr},
      {"a chain of two", {{"scene.slv", "hop.slv"}, {"hop.slv", "sub/made.slv"}}, "sub/made.slv", nullptr},
      {"a loop", {{"scene.slv", "other.slv"}, {"other.slv", "scene.slv"}}, nullptr, "Too many levels"},
      {"into a missing folder", {{"scene.slv", "nowhere/made.slv"}}, nullptr, "No such file"},
      {"to a folder's path", {{"scene.slv", "sub/"}}, nullptr, "Is a directory"},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty folder. entries() returns a copy, so removing while looping
    // is fine, and remove_all deletes a link without following it.
    for (const std::string& e : entries()) std::filesystem::remove_all(dir + "/" + e);
    ASSERT_EQ(0, mkdir((dir + "/sub").c_str(), 0700));
    for (const auto& [link, to] : c.links) {
      // The folder is known only at run time, so "@" stands for it in the table: "@/made.slv"
      // becomes the full path of made.slv. Other names stay relative to the link's own folder.
      const std::string named = to[0] == '@' ? dir + to.substr(1) : to;
      ASSERT_EQ(0, symlink(named.c_str(), (dir + "/" + link).c_str())) << c.name;
    }
    bool refused = false;
    try {
      writeScene(newManager().get(), path);
    } catch (const std::runtime_error& e) {
      refused = true;
      if (c.reason) EXPECT_NE(std::string::npos, std::string(e.what()).find(c.reason)) << c.name << ": " << e.what();
    }
    // The outcome must agree both ways: a case with a file to write may not throw, and one without
    // must.
    EXPECT_EQ(refused, c.written == nullptr) << c.name;
    for (const auto& [link, to] : c.links) {
      struct stat st;
      ASSERT_EQ(0, lstat((dir + "/" + link).c_str(), &st)) << c.name;
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.name << ": " << link << " is no longer a link";
    }
    if (c.written) {
      const std::string bytes = readText(dir + "/" + c.written);
      EXPECT_EQ(ISlvMgr::eReadableCurrent, readabilityOf(Bytes(bytes.begin(), bytes.end()))) << c.name;
    }
    std::vector<std::string> names = entries();
    // This holds for refused writes as well as for completed ones.
    for (const std::string& n : names) EXPECT_EQ(n.find(".tmp-"), std::string::npos) << c.name << ": " << n;
  }
}

// The file system's longest names are written, and the temporaries of such a
// name, cut to fit, are still found and removed once their writer has ended.
TEST_F(SceneFile, NamesUpToTheLimitAreWrittenAndTheirTemporariesCleared) {
  const long limit = pathconf(dir.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 when there is no limit. From 40 upwards the shortest size below is at least
  // 7, so the subtractions of 4 and 5 stay positive.
  if (limit < 40) GTEST_SKIP() << "no name limit";
  auto m = newManager();
  buildFullScene(m.get());
  // A temporary adds 23 characters and the process id to the target's name. With a limit of 255,
  // size 222 leaves room for ten digits of id, 228 for only four, and 254 and 255 cannot fit
  // without cutting.
  for (const std::size_t size : {std::size_t(limit) - 33, std::size_t(limit) - 27, std::size_t(limit) - 1,
                                 std::size_t(limit)}) {
    for (const std::string& e : entries()) unlink((dir + "/" + e).c_str());
    // Two names that differ only at their end keep their temporaries apart.
    const std::string name = std::string(size - 4, 'n') + ".slv";
    // Both names have the same length and differ only in the last character before ".slv", the
    // part that is lost first when a name is cut at its end.
    const std::string twin = std::string(size - 5, 'n') + "x.slv";
    const std::string target = dir + "/" + name;
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
      // Never closed, never dropped: each leaves its temporary.
      for (const std::string& t : {target, dir + "/" + twin}) (new CSlvFileWriteStream(t.c_str()))->write("half", 4);
      ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(killed, &status, 0), killed);
    // One temporary for each name: had the two been cut to the same form, the write below could
    // not tell whose is whose.
    ASSERT_EQ(entries().size(), 2u) << size << ": the killed writer's temporaries";
    for (const std::string& left : entries()) EXPECT_LE(left.size(), std::size_t(limit)) << size;

    writeScene(m.get(), target);
    const std::vector<std::string> after = entries();
    ASSERT_EQ(after.size(), 2u) << size;
    EXPECT_TRUE(std::find(after.begin(), after.end(), name) != after.end()) << size;
    // Two entries remain, the target and one other, so whichever is not the target must be the
    // twin's temporary.
    const std::string kept = after[0] == name ? after[1] : after[0];
    EXPECT_NE(kept.find(".tmp-"), std::string::npos) << size << ": the twin's temporary stays, " << kept;
    const std::string bytes = readText(target);
    EXPECT_EQ(writeToBytes(m.get()), Bytes(bytes.begin(), bytes.end())) << size;
  }
}

TEST_F(SceneFile, AFullDeviceThrows) {
  struct stat st;
  // Writes to /dev/full fail as on a full disk. Systems without this character device skip the
  // case.
  if (stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
  auto m = newManager();
  buildFullScene(m.get());
  try {
    writeScene(m.get(), "/dev/full");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    // Only the path is looked for, so a refusal at opening and a failure while writing both
    // satisfy the case.
    EXPECT_NE(std::string::npos, std::string(e.what()).find("/dev/full")) << e.what();
  }
  ASSERT_EQ(0, stat("/dev/full", &st));
  EXPECT_TRUE(S_ISCHR(st.st_mode)) << "a device must never be replaced by a file";
}

TEST_F(SceneFile, AStreamDroppedWithoutCloseLeavesTheTargetAlone) {
  writeText(path, "old scene");
  {
    // The inner block ends the stream's life before the checks. Its destructor has to discard the
    // three bytes, since only close() may put them in the target's place.
    CSlvFileWriteStream out(path.c_str());
    out.write("new", 3);
  }
  EXPECT_EQ("old scene", readText(path));
  EXPECT_EQ(std::vector<std::string>{"scene.slv"}, entries());
}

TEST_F(SceneFile, WritingAfterCloseThrows) {
  CSlvFileWriteStream out(path.c_str());
  out.close();
  // A second close must do nothing and must not throw.
  out.close();
  EXPECT_THROW(out.write("x", 1), std::runtime_error);
}

// Accepts a fixed number of bytes in total. With 100 left, a write of 60 leaves 40, a write of 40
// then still passes, and one more byte throws.
struct FailingStream : ISlvWriteStream {
  std::size_t left;
  bool closed = false;
  explicit FailingStream(std::size_t n) : left(n) {}
  void write(const void*, std::size_t n) override {
    if (n > left) throw std::runtime_error("disk full");
    left -= n;
  }
  void close() override { closed = true; }
};

TEST_F(SceneFile, AStreamFailureLeavesWriteAsAnException) {
  auto m = newManager();
  buildFullScene(m.get());
  // The nine points alone hold 216 bytes of coordinates, so a budget of 100 runs out within the
  // scene.
  FailingStream s(100);
  EXPECT_THROW(m->write(s, 0), std::runtime_error);
  // Closing is what completes a file, so write() must not close a stream that failed; a partial
  // scene would otherwise take the target's place.
  EXPECT_FALSE(s.closed);
}

TEST_F(SceneFile, OpeningForReadNamesTheFileAndTheReason) {
  std::string missing = dir + "/missing.slv";
  try {
    CSlvFileReadStream in(missing.c_str());
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("Unable to open file '" + missing + "'")) << e.what();
    EXPECT_NE(std::string::npos, std::string(e.what()).find("No such file")) << e.what();
  }
  // On POSIX systems a folder can be opened for reading without an error, so the stream has to
  // refuse it by a check of its own.
  EXPECT_THROW(CSlvFileReadStream in(dir.c_str()), std::runtime_error);
}

}  // namespace
}  // namespace slvtest
