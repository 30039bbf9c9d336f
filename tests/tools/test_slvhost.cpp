// slvhost as a user runs it: options, exit statuses and what it says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "tests/fixtures/RunCommand.h"
#include "tests/fixtures/TempDir.h"

namespace {

using Outcome = testing_support::CommandOutcome;

class Slvhost : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp.path.empty());
    dir = tmp.path.string();
  }

  Outcome run(const std::string& args) {
    return testing_support::RunCommand(std::string("'") + SLVHOST + "' " + args, tmp.path);
  }
  // Every line up to the usage text (after a blank line) names the program.
  static void ExpectEveryMessageNamesTheProgram(const std::string& err, const std::string& context) {
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line) && !line.empty();)
      EXPECT_EQ(0u, line.find("slvhost: ")) << context << ": " << line;
  }

  testing_support::TempDir tmp;
  std::string dir;
  const std::string house = std::string("'") + SLV_SOURCE_DIR + "/examples/house.drawing.json'";
  const std::string empty = std::string("'") + SLV_SOURCE_DIR + "/examples/empty.drawing.json'";
  const std::string exportArgs = " SLV_Export_8 true false true false 8 ";
};

TEST_F(Slvhost, AnErrorCodeIsPrintedExplainedAndFailsTheRun) {
  Outcome r = run("call " + house + exportArgs + "--save-as /no/such/dir/x.slv");
  EXPECT_EQ(1, r.status);
  EXPECT_EQ("14\n", r.out);
  EXPECT_NE(std::string::npos,
            r.err.find("slvhost: SLV_Export_8 answered error 14: The new scene file could not be written"))
      << r.err;
  ExpectEveryMessageNamesTheProgram(r.err, "error 14");
}

// A result that does not reach standard output is no success, for an answer
// and for an export alike.
TEST_F(Slvhost, AResultThatCannotBeWrittenFailsTheRun) {
  if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const std::string& args : {"call " + empty + " Check_SLV_Export_8",
                                  "call " + house + exportArgs + "--save-as '" + dir + "/a.slv'"}) {
    Outcome r = testing_support::RunCommand("{ '" + std::string(SLVHOST) + "' " + args + " >/dev/full; }", tmp.path);
    EXPECT_EQ(1, r.status) << args;
    EXPECT_NE(std::string::npos, r.err.find("slvhost: cannot write the result: No space left on device"))
        << args << ": " << r.err;
  }
}

TEST_F(Slvhost, AnswersWithoutAnErrorCodeExitZero) {
  struct Case {
    std::string args, out;
  } cases[] = {
      {"call " + empty + " Check_SLV_Export_8", "true\n"},
      // Options in either form, anywhere among the words.
      {"call " + house + exportArgs + "--save-as='" + dir + "/a.slv'", "0\n"},
      {"--save-as '" + dir + "/b.slv' call " + house + exportArgs, "0\n"},
      // A cancelled file dialog is no error.
      {"call " + house + exportArgs + "--cancel", "0\n"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(0, r.status) << c.args << "\n" << r.err;
    EXPECT_EQ(c.out, r.out) << c.args;
    ExpectEveryMessageNamesTheProgram(r.err, c.args);
  }
  std::ifstream a(dir + "/a.slv"), b(dir + "/b.slv");
  EXPECT_TRUE(a.good() && b.good()) << "both exports wrote their scene";
}

TEST_F(Slvhost, BadUsageExitsTwoAndSaysWhy) {
  struct Case {
    std::string args, message;
  } cases[] = {
      {"", "slvhost: no command given"},
      {"run " + empty, "slvhost: unknown command run"},
      {"call " + empty, "slvhost: call needs a drawing and a routine name"},
      {"call " + empty + " Check_SLV_Export_8 --bogus", "slvhost: unknown option --bogus"},
      {"call " + empty + " Check_SLV_Export_8 -x", "slvhost: unknown option -x"},
      {"call " + empty + " Check_SLV_Export_8 --cancel=yes", "slvhost: option --cancel takes no value"},
      {"call " + empty + " Check_SLV_Export_8 --save-as", "slvhost: --save-as needs a value"},
      {"call " + empty + " Check_SLV_Export_8 --save-drawing=", "slvhost: --save-drawing needs a value"},
      {"call " + house + exportArgs.substr(0, exportArgs.size() - 3) + " -8",
       "slvhost: unknown option -8 (a negative number goes after --)"},
      // After -- an option is an argument of the routine.
      {"call " + empty + " Check_SLV_Export_8 -- --cancel", "slvhost: Check_SLV_Export_8 takes 0 argument(s)"},
      {"call " + house + exportArgs.substr(0, exportArgs.size() - 3) + " -- -8x",
       "slvhost: argument vers_cslv: "},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(2, r.status) << c.args;
    EXPECT_EQ(0u, r.err.find(c.message)) << c.args << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args << "\n" << r.out;
  }
}

TEST_F(Slvhost, HelpAndVersionAnswerOnStandardOutput) {
  Outcome help = run("--help");
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(0u, help.out.find("usage: slvhost call DRAWING ROUTINE"));
  Outcome version = run("--version");
  EXPECT_EQ(0, version.status);
  EXPECT_EQ(std::string("slvhost ") + SLV_VERSION + "\n", version.out);
}

}  // namespace
