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

// Runs the real slvhost on the example drawings and on one written here, and checks which stream
// each part of the answer takes. The routine's result goes alone on standard output, and
// everything said to the user goes to standard error behind the program's name. The exit status
// sums it up: 0 for an answer without an error code, 1 for an error code or a result that could
// not be written, 2 for a call that was put wrongly. The command pieces are glued together as
// shell text, so the drawing paths carry their own quotes and the export arguments their own
// spaces.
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
    // The loop ends at the first empty line, so the usage text behind it is not held to the rule.
    // With no output at all the check passes.
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line) && !line.empty();)
      EXPECT_EQ(0u, line.find("slvhost: ")) << context << ": " << line;
  }

  testing_support::TempDir tmp;
  std::string dir;
  const std::string house = std::string("'") + SLV_SOURCE_DIR + "/examples/house.drawing.json'";
  const std::string empty = std::string("'") + SLV_SOURCE_DIR + "/examples/empty.drawing.json'";
  // In order: ReplaceLights, SelectedObjOnly, NewFileMode, export_all_colors, vers_cslv. The
  // bad-usage test cuts the last three characters, " 8 ", to put another version there, so the
  // text has to end in just these.
  const std::string exportArgs = " SLV_Export_8 true false true false 8 ";
};

TEST_F(Slvhost, AnErrorCodeIsPrintedExplainedAndFailsTheRun) {
  // A drawing with something to export whose host lets no export start.
  const std::string refusing = dir + "/refusing.drawing.json";
  // The drawing holds a triangle, so that the answer is -1 for the refusal and not 30 for nothing
  // to export. The temporary stream closes the file before slvhost reads it.
  std::ofstream(refusing) << R"({"format": "solvane-drawing", "version": 1, "exportPossible": false,
    "objects": [{"type": 31, "name": "L", "children": [{"type": 25, "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]]}]}]})";
  struct Case {
    std::string args;
    int code;
    const char* explained;
  } cases[] = {
      {"call " + house + exportArgs + "--save-as /no/such/dir/x.slv", 14,
       "The new scene file could not be written"},
      {"call '" + refusing + "'" + exportArgs + "--save-as '" + dir + "/never.slv'", -1,
       "No scene was exported: the application does not allow an export now"},
      {"call " + empty + exportArgs + "--save-as '" + dir + "/never.slv'", 30,
       "Nothing to export: no layer that is shown holds an object"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(1, r.status) << c.args;
    // The code itself is read from standard output, since an exit status holds only 0 to 255 and
    // could not carry -1; the status just says that the run failed.
    EXPECT_EQ(std::to_string(c.code) + "\n", r.out) << c.args;
    const std::string said = "slvhost: SLV_Export_8 answered error " + std::to_string(c.code) + ": " + c.explained;
    EXPECT_NE(std::string::npos, r.err.find(said)) << r.err;
    ExpectEveryMessageNamesTheProgram(r.err, c.args);
  }
  // The refused and the empty export were both given this name, and neither may leave a file
  // behind.
  EXPECT_FALSE(std::ifstream(dir + "/never.slv").good());
}

// A result that does not reach standard output is no success, for an answer
// and for an export alike.
TEST_F(Slvhost, AResultThatCannotBeWrittenFailsTheRun) {
  // Linux has this device: it opens for writing, but every write fails with "No space left on
  // device". Systems without it skip the test.
  if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const std::string& args : {"call " + empty + " Check_SLV_Export_8",
                                  "call " + house + exportArgs + "--save-as '" + dir + "/a.slv'"}) {
    // The braces tie /dev/full to slvhost itself. A redirection of standard output added after the
    // group would not replace it, as it would after a bare command. The shell needs the semicolon
    // before the closing brace.
    Outcome r = testing_support::RunCommand("{ '" + std::string(SLVHOST) + "' " + args + " >/dev/full; }", tmp.path);
    EXPECT_EQ(1, r.status) << args;
    EXPECT_NE(std::string::npos, r.err.find("slvhost: cannot write the result: No space left on device"))
        << args << ": " << r.err;
  }
}

TEST_F(Slvhost, AnswersWithoutAnErrorCodeExitZero) {
  const std::string unanswered = "slvhost: the file dialog had no answer left and was answered with cancel";
  struct Case {
    std::string args, out;
    bool saysUnanswered = false;
  } cases[] = {
      {"call " + empty + " Check_SLV_Export_8", "true\n"},
      // Options in either form, anywhere among the words.
      {"call " + house + exportArgs + "--save-as='" + dir + "/a.slv'", "0\n"},
      {"--save-as '" + dir + "/b.slv' call " + house + exportArgs, "0\n"},
      // Each spelling of a Boolean the help names.
      {"call " + house + " SLV_Export_8 1 False TRUE 0 8 --save-as='" + dir + "/c.slv'", "0\n"},
      {"call " + house + " SLV_Export_8 True FALSE true false 8 --save-as='" + dir + "/d.slv'", "0\n"},
      // A cancelled file dialog is no error; one left without an answer is
      // cancelled and said.
      {"call " + house + exportArgs + "--cancel", "0\n"},
      {"call " + house + exportArgs, "0\n", true},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(0, r.status) << c.args << "\n" << r.err;
    EXPECT_EQ(c.out, r.out) << c.args;
    // Compared as a yes or no, so the notice must also be absent where the dialog was answered, by
    // a file name or by --cancel.
    EXPECT_EQ(c.saysUnanswered, r.err.find(unanswered) != std::string::npos) << c.args << "\n" << r.err;
    ExpectEveryMessageNamesTheProgram(r.err, c.args);
  }
  // An exit status of 0 with "0" printed does not prove an export, since a cancelled one gives the
  // same; only the files tell the two apart.
  for (const char* name : {"/a.slv", "/b.slv", "/c.slv", "/d.slv"})
    EXPECT_TRUE(std::ifstream(dir + name).good()) << name << ": every export with a file wrote its scene";
}

// Each message must open standard error. Those that end in a line break fix the whole line, the
// others only its beginning, as with "argument vers_cslv: ", where the reason that follows is left
// open. Standard output stays empty, so that a script reading the result cannot take a usage error
// for an answer.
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
      {"call " + empty + " Check_SLV_Export_8 -- --cancel", "slvhost: Check_SLV_Export_8 takes no arguments; 1 given\n"},
      {"call " + house + " SLV_Export_8 true false true false",
       "slvhost: SLV_Export_8 takes 5 arguments (ReplaceLights, SelectedObjOnly, NewFileMode, export_all_colors, "
       "vers_cslv); 4 given\n"},
      {"call " + house + exportArgs.substr(0, exportArgs.size() - 3) + " -- -8x",
       "slvhost: argument vers_cslv: "},
      {"call " + house + " SLV_Export_8 yes false true false 8",
       "slvhost: argument ReplaceLights: \"yes\" is not a Boolean (true, True, TRUE or 1; false, False, FALSE or 0)\n"},
      // A misspelt routine, with the ones there are.
      {"call " + empty + " Check_SLV_Export_9",
       "slvhost: the plug-in has no routine \"Check_SLV_Export_9\"; it has: SLV_Export_8 Check_SLV_Export_8\n"},
  };
  for (const Case& c : cases) {
    Outcome r = run(c.args);
    EXPECT_EQ(2, r.status) << c.args;
    EXPECT_EQ(0u, r.err.find(c.message)) << c.args << "\n" << r.err;
    EXPECT_TRUE(r.out.empty()) << c.args << "\n" << r.out;
  }
}

// Asked for, the usage text is the result and goes to standard output with status 0; after a wrong
// call it belongs to standard error.
TEST_F(Slvhost, HelpAndVersionAnswerOnStandardOutput) {
  Outcome help = run("--help");
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(0u, help.out.find("usage: slvhost call DRAWING ROUTINE"));
  Outcome version = run("--version");
  EXPECT_EQ(0, version.status);
  EXPECT_EQ(std::string("slvhost ") + SLV_VERSION + "\n", version.out);
}

}  // namespace
