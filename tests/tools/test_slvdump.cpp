// slvdump as a user runs it: on written scenes, damaged files and bad usage.
#include "../slvkit/SceneTestSupport.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

#include "tests/fixtures/RunCommand.h"
#include "tests/fixtures/TempDir.h"

namespace slvtest {
namespace {

using Outcome = testing_support::CommandOutcome;

// Builds scenes in memory, writes them to a temporary directory, runs the real slvdump on them
// through the shell, and compares its exit status, standard output and standard error with what
// the in-memory scene says. The helpers that save a file return its path, and the tests quote that
// path into the argument text, because a shell splits it. Exit status 0 goes with a dump, 1 with a
// scene that cannot be read and 2 with wrong arguments. Warnings go to standard error and leave
// the status at 0.
class Slvdump : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. Without it an empty `dir` would turn a
  // name such as "a.slv" into "/a.slv", in the root directory.
  void SetUp() override {
    ASSERT_FALSE(tmp.path.empty());
    dir = tmp.path.string();
  }

  // With `pipeFrom`, standard input is a pipe that the file is fed into.
  Outcome run(const std::string& args, const std::string& pipeFrom = "") {
    // The shell reports the status of the last command of a pipeline, so `status` is still that of
    // slvdump and not of cat.
    std::string feed = pipeFrom.empty() ? "" : "cat '" + pipeFrom + "' | ";
    return testing_support::RunCommand(feed + "'" + SLVDUMP + "' " + args, tmp.path);
  }
  std::string save(const std::string& name, const Bytes& bytes) {
    std::string p = dir + "/" + name;
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before a test starts the tool on it.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    return p;
  }
  std::string saveScene(ISlvMgr* m, const std::string& name) {
    std::string p = dir + "/" + name;
    // `out` goes out of scope on return, so the write stream is gone before the caller passes the
    // path to slvdump.
    CSlvFileWriteStream out(p.c_str());
    m->write(out, 0);
    return p;
  }

  testing_support::TempDir tmp;
  std::string dir;
};

// The form in which slvdump prints ids: two lower-case digits a byte, without separators. The
// buffer holds the two digits and the closing zero; the padding in %02x keeps a byte of 10 as "0a"
// and not "a".
std::string hex(const SlvId& id) {
  std::string s;
  char buf[3];
  for (auto b : id.bytes) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    s += buf;
  }
  return s;
}

TEST_F(Slvdump, SummaryPrintsTheCountOfEveryListAndTheInfoTexts) {
  auto m = newManager();
  buildFullScene(m.get());
  // A second object shows that the totals run over all objects: 9 points of the full scene and 4
  // here make 13, and 3 faces and 1 make 4.
  ISlvGeometry* second = m->objects()->add(-1);
  for (int i = 0; i < 4; ++i) second->points()->add(-1);
  second->faces()->add(-1);
  Outcome r = run("--summary '" + saveScene(m.get(), "a.slv") + "'");
  EXPECT_EQ(0, r.status) << r.err;
  EXPECT_EQ(
      "format: 1.0\n"
      "creator: Solvane Export \xC3\xA9\n"
      "version: 8.0.1\n"
      "objects: 2\n"
      "points: 13\n"
      "faces: 4\n"
      "layers: 2\n"
      "cameras: 1\n"
      "lights: 3\n"
      "instances: 1\n"
      "shaders: 3\n",
      r.out);
  // The second object's face has no indices: the tool passes the warning on.
  EXPECT_NE(std::string::npos, r.err.find("warning: object 1 face 0 has 0 indices")) << r.err;
}

TEST_F(Slvdump, JsonHoldsEveryElementAndValue) {
  auto m = newManager();
  // \xFF can never start a UTF-8 character, and \xE2\x82 is a three-byte character without its
  // last byte. Each becomes one U+FFFD (EF BF BD), while the quotes, line break and backslashes
  // must survive the escaping of JSON.
  buildFullScene(m.get());
  // A cut sequence is one ill-formed sequence, so one replacement.
  m->layers()->get(1)->identity()->setName("bad \xFF name \xE2\x82 \"quoted\"\n C:\\dir\\");
  // JSON has no NaN or infinity.
  *m->objects()->get(0)->points()->get(7) = SlvVec3{std::nan(""), HUGE_VAL, -HUGE_VAL};
  Outcome r = run("'" + saveScene(m.get(), "a.slv") + "'");
  ASSERT_EQ(0, r.status) << r.err;
  nlohmann::json j = nlohmann::json::parse(r.out);

  EXPECT_EQ("1.0", j["format"]);
  EXPECT_EQ(3, j["readability"]);
  EXPECT_EQ("8.0.1", j["info"]["version"]);
  EXPECT_EQ("bad \xEF\xBF\xBD name \xEF\xBF\xBD \"quoted\"\n C:\\dir\\", j["layers"][1]["name"]);

  const auto& shader = j["shaders"][2];
  EXPECT_EQ(hex(m->propertiesManager()->get(2)->identity()->id()), shader["id"]);
  EXPECT_EQ((std::vector<int>{0, 40, 52, 60}), shader["colorB"].get<std::vector<int>>());
  EXPECT_EQ(102.0, shader["paramB"]);

  const auto& object = j["objects"][0];
  ASSERT_EQ(9u, object["points"].size());
  // Point i of the full scene is (1.5 i, -0.25 i, 1e-300 i), so point 8 is (12, -2, 8e-300). The
  // comparison is exact: the tool has to print enough digits to give the same double back, and an
  // output in float or with fixed decimals would turn the last value into 0.
  EXPECT_EQ(1.5 * 8, object["points"][8][0]);
  EXPECT_EQ(-0.25 * 8, object["points"][8][1]);
  EXPECT_EQ(1e-300 * 8, object["points"][8][2]);
  EXPECT_EQ(nlohmann::json::parse("[null, null, null]"), object["points"][7]);
  ASSERT_EQ(3u, object["faces"].size());
  const auto& face = object["faces"][1];
  EXPECT_EQ(2, face["material"]);
  EXPECT_EQ(7, face["paramA"]);
  EXPECT_EQ((std::vector<unsigned>{0, 1, 2, 3, 4, 5}), face["indices"].get<std::vector<unsigned>>());
  EXPECT_EQ((std::vector<unsigned>{8, 7, 6, 5}), face["holes"][1].get<std::vector<unsigned>>());
  // -1 has to come out signed; printed as unsigned it would be a huge number.
  EXPECT_EQ(-1, object["faces"][2]["material"]);

  const auto& camera = j["cameras"][0];
  EXPECT_EQ(-197.0, camera["target"][2]);
  EXPECT_EQ(true, camera["committed"]);
  EXPECT_EQ(hex(m->layers()->get(0)->identity()->id()), camera["layerIds"][0]);

  ASSERT_EQ(3u, j["lights"].size());
  for (int t = 0; t < 3; ++t) EXPECT_EQ(t, j["lights"][t]["type"]);
  EXPECT_EQ(false, j["lights"][1]["shadows"]);
  EXPECT_EQ(502.0, j["lights"][2]["position"][2]);

  const auto& instance = j["instances"][0];
  EXPECT_EQ("ModelObject", instance["kind"]);
  // The instance names its object by id, so the reference must be the same text as the one printed
  // for the object itself.
  EXPECT_EQ(hex(m->objects()->get(0)->identity()->id()), instance["reference"]);
  EXPECT_EQ(hex(m->layers()->get(0)->identity()->id()), instance["layer"]);
}

TEST_F(Slvdump, EmptySceneIsValidJson) {
  // The temporary manager lives until the end of the full statement, which covers both the saving
  // and the run.
  Outcome r = run("'" + saveScene(newManager().get(), "empty.slv") + "'");
  ASSERT_EQ(0, r.status) << r.err;
  nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_TRUE(j["objects"].empty());
  EXPECT_TRUE(j["instances"].empty());
}

TEST_F(Slvdump, BadFilesGiveAClearErrorNamingTheFile) {
  auto m = newManager();
  buildFullScene(m.get());
  Bytes good = writeToBytes(m.get());
  Bytes newer = good;
  // Puts major version 2 at offset 8 of the header. The checksum is then made to match again, so
  // that the version is the one thing wrong and the tool does not stop at a damaged header.
  put16(newer, 8, 2);
  fixHeaderCrc(newer);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  std::vector<Case> cases = {
      {"truncated.slv", Bytes(good.begin(), good.end() - 30), "the scene file is damaged: section"},
      {"header.slv", Bytes(good.begin(), good.begin() + 20), "header is damaged"},
      {"text.slv", Bytes{'h', 'i', '\n'}, "not a scene file"},
      {"newer.slv", newer, "newer format version than this tool reads (2.0; this tool reads 1.x)"},
  };
  for (const Case& c : cases) {
    std::string p = save(c.name, c.bytes);
    // Both output forms must fail alike, with nothing on standard output: a caller never gets half
    // a dump before the error.
    for (const char* mode : {"", "--summary "}) {
      Outcome r = run(std::string(mode) + "'" + p + "'");
      EXPECT_EQ(1, r.status) << c.name;
      EXPECT_TRUE(r.out.empty()) << c.name << ": " << r.out;
      EXPECT_NE(std::string::npos, r.err.find("slvdump: " + p + ": ")) << r.err;
      EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
    }
  }
  Outcome missing = run("'" + dir + "/missing.slv'");
  EXPECT_EQ(1, missing.status);
  EXPECT_NE(std::string::npos, missing.err.find("Unable to open file '" + dir + "/missing.slv'")) << missing.err;
}

// No file named in the bad calls exists, so status 2 instead of 1 shows that the arguments are
// judged before a file is opened. A find() result of 0 means that the text starts with the
// message.
TEST_F(Slvdump, UsageAndHelp) {
  Outcome help = run("--help");
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(0u, help.out.find("usage: slvdump [--summary] SCENE"));
  Outcome version = run("--version");
  EXPECT_EQ(0, version.status);
  EXPECT_EQ(std::string("slvdump ") + SLV_VERSION + "\n", version.out);
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"", "slvdump: no scene file given"},
      {"--bogus x.slv", "slvdump: unknown option --bogus"},
      {"-x x.slv", "slvdump: unknown option -x"},
      {"--summary=yes x.slv", "slvdump: option --summary takes no value"},
      {"a.slv b.slv", "slvdump: only one scene file at a time"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(2, r.status) << c.args;
    EXPECT_EQ(0u, r.err.find(c.message)) << c.args << ": " << r.err;
  }
}

// "-" is standard input, also through a pipe, which cannot seek; after "--"
// a word that looks like an option is a file name.
TEST_F(Slvdump, DashReadsStandardInputAndDoubleDashEndsOptions) {
  auto m = newManager();
  buildFullScene(m.get());
  const std::string scene = saveScene(m.get(), "a.slv");
  Outcome file = run("--summary '" + scene + "'");
  ASSERT_EQ(0, file.status) << file.err;
  // The redirection is part of the argument text and is done by the shell, so slvdump sees only
  // "-" and a standard input that is a regular file.
  Outcome redirected = run("--summary - < '" + scene + "'");
  EXPECT_EQ(0, redirected.status) << redirected.err;
  EXPECT_EQ(file.out, redirected.out);
  Outcome piped = run("-", scene);
  EXPECT_EQ(0, piped.status) << piped.err;
  EXPECT_EQ(run("'" + scene + "'").out, piped.out);
  // A pipe by its path is read as "-" is.
  for (const char* mode : {"", "--summary "}) {
    Outcome byPath = run(std::string(mode) + "/dev/stdin", scene);
    EXPECT_EQ(0, byPath.status) << mode << byPath.err;
    EXPECT_EQ(run(std::string(mode) + "'" + scene + "'").out, byPath.out) << mode;
  }
  // cat of /dev/null gives a pipe that ends at once. An input without a byte is reported as not a
  // scene file, under the path that was given; for "-" the same error says "standard input".
  Outcome emptyPipe = run("/dev/stdin", "/dev/null");
  EXPECT_EQ(1, emptyPipe.status);
  EXPECT_EQ(0u, emptyPipe.err.find("slvdump: /dev/stdin: not a scene file")) << emptyPipe.err;

  Outcome text = run("- < /dev/null");
  EXPECT_EQ(1, text.status);
  EXPECT_EQ(0u, text.err.find("slvdump: standard input: not a scene file")) << text.err;

  // Status 1, not 2: the word was taken as the name of a file that does not exist. Read as the
  // option, it would have left no scene file and been a usage error.
  Outcome named = run("-- --summary");
  EXPECT_EQ(1, named.status) << named.out;
  EXPECT_NE(std::string::npos, named.err.find("Unable to open file '--summary'")) << named.err;
}

}  // namespace
}  // namespace slvtest
