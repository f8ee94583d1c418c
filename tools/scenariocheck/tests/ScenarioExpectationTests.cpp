// The scenario checker's expectations over a run's output: a table of expectation texts and outputs with
// the verdict each must give (and, for a failure, the step it names), and the bad inputs that must be
// refused naming the file and line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "tools/scenariocheck/ScenarioExpectation.h"

namespace
{
using namespace scenariocheck;

// One row of the verdict table: the expectation text and the output are parsed and split by the
// test itself, so both are written as they would stand in a file, '\n' included. All members but
// status are plain pointers or values, and the pointers refer to string literals, so rows can be
// copied freely into the test parameters.
struct Case
{
    // Becomes the suffix of the test's name, so it has to be unique in the table and made of
    // characters gtest accepts in a parameter name.
    const char* name;
    const char* expectation;
    const char* output;
    // The command's own status, apart from any "exit code N" line in output; std::nullopt stands
    // for a command that did not exit normally. CommandStatus fails on 3 with no such line
    // printed, while CrashAtStop fails on the printed 139 although this is 0.
    std::optional<int32_t> status;
    bool passes;
    // Searched for as a substring, so "" accepts any reason and is what most passing rows use.
    // Skipped passes too but names its line here, because a skip reports that line as the reason.
    const char* reason;  // a part of the failure's reason
};

const Case kCases[] = {
    // Order: each step after the previous one's match.
    {"InOrder", "later alpha\nlater gamma\n", "alpha\nbeta\ngamma\nexit code 0\n", 0, true, ""},
    {"OutOfOrder", "later gamma\nlater alpha\n", "alpha\nbeta\ngamma\n", 0, false, "step 2: later alpha (line 2)"},
    {"LaterOnTheSameLine", "later alpha\nlater gamma\n", "alpha beta gamma\n", 0, true, ""},
    {"LaterNotBeforeTheMatchOnItsLine", "later gamma\nlater alpha\n", "alpha gamma\n", 0, false, "step 2"},
    {"CaretIsALineStartOnly", "later beta\nlater ^gamma\n", "beta gamma\n", 0, false, "step 2"},
    {"CaretOnALaterLine", "later beta\nlater ^gamma\n", "beta gamma\ngamma\n", 0, true, ""},
    {"MissingStep", "later alpha\nlater delta\n", "alpha\nbeta\n", 0, false, "waiting for step 2: later delta"},
    {"NoOutput", "later alpha\n", "", 0, false, "waiting for step 1"},
    // Next line: the line right after, and every earlier candidate tried.
    {"NextLine", "later alpha$\nnext ^beta\n", "alpha\nbeta\n", 0, true, ""},
    {"NextIsNotALaterLine", "later alpha$\nnext ^beta\n", "alpha\nother\nbeta\n", 0, false, "step 2: next ^beta"},
    {"NextTriesALaterCandidate", "later alpha$\nnext ^beta\n", "alpha\nother\nalpha\nbeta\n", 0, true, ""},
    {"NextFirstIsTheFirstLine", "next ^alpha\n", "alpha\n", 0, true, ""},
    {"NextFirstOnlyTheFirstLine", "next ^alpha\n", "zero\nalpha\n", 0, false, "step 1"},
    {"ChainBacktracks", "later a$\nnext ^b$\nlater c\n", "a\nb\na\nb\nc\n", 0, true, ""},
    // While, maybe, end: runs of lines, an optional line, the output's last line.
    {"WhileNone", "later ^a$\nwhile ^b\nnext ^c$\n", "a\nc\n", 0, true, ""},
    {"WhileSome", "later ^a$\nwhile ^b\nnext ^c$\n", "a\nb1\nb2\nc\n", 0, true, ""},
    {"WhileOnlyItsLines", "later ^a$\nwhile ^b\nnext ^c$\n", "a\nb1\nx\nc\n", 0, false, "step 3: next ^c$"},
    {"WhileLeavesALineForTheNextStep", "later ^a$\nwhile ^b\nnext ^b2$\n", "a\nb1\nb2\n", 0, true, ""},
    {"MaybeOne", "later ^a$\nmaybe .*\nnext ^c$\n", "a\nx\nc\n", 0, true, ""},
    {"MaybeNotTwo", "later ^a$\nmaybe .*\nnext ^c$\n", "a\nx\ny\nc\n", 0, false, "step 3"},
    {"EndAtTheLastLine", "later ^last$\nend\n", "first\nlast\n", 0, true, ""},
    {"EndNotBeforeIt", "later ^first$\nend\n", "first\nlast\n", 0, false, "step 2: end (line 2)"},
    // Or: any one sequence.
    {"OrFirst", "later a\nlater b\nor\nlater b\nlater a\n", "a\nb\n", 0, true, ""},
    {"OrSecond", "later a\nlater b\nor\nlater b\nlater a\n", "b\na\n", 0, true, ""},
    {"OrNeither", "later a\nlater b\nor\nlater b\nlater a\n", "a\n", 0, false, "step 2: later b (line 2)"},
    // Never: a line, or a sequence, anywhere in the output.
    {"NeverAbsent", "later alpha\nnever failed\n", "alpha\n", 0, true, ""},
    {"NeverPresent", "later alpha\nnever failed\n", "failed: early\nalpha\n", 0, false, "never failed (line 2)"},
    {"NeverSequence", "never event 1\n  later event\n", "event 0\nevent 1\n", 0, true, ""},
    {"NeverSequenceFound", "never event 1\n  later event\n", "event 1\nevent 0\n", 0, false, "never event 1"},
    {"NeverNextSequence", "never ^a$\n  next ^b$\n", "a\nc\nb\n", 0, true, ""},
    {"NeverNextSequenceFound", "never ^a$\n  next ^b$\n", "c\na\nb\n", 0, false, "never ^a$"},
    // Exit codes: 0 always, others only when named; a crash at the stop fails.
    {"ExitZero", "later done\n", "done\nexit code 0\n", 0, true, ""},
    {"CrashAtStop", "later done\n", "done\nexit code 139\n", 0, false, "exit code 139"},
    {"LabelledExitCode", "later done\n", "done\nrun 2: exit code 134\n", 0, false, "exit code 134"},
    {"NamedExitCode", "later done\nexit 1\n", "done\nexit code 1\n", 0, true, ""},
    {"NamedCodeOnlyThatCode", "exit 1\n", "exit code 2\n", 0, false, "exit code 2"},
    {"CommandStatus", "later done\n", "done\n", 3, false, "exited with 3"},
    {"CommandStatusNamed", "later done\nexit 3\n", "done\n", 3, true, ""},
    {"CommandKilled", "later done\n", "done\n", std::nullopt, false, "signal"},
    // Skip: a run that says it cannot happen here passes as skipped, whatever else it printed.
    {"Skipped", "later heard\nskip ^not on this machine: \n", "not on this machine: no device\nexit code 1\n", 1, true,
     "not on this machine: no device"},
    {"NotSkipped", "later ^heard\nskip ^not on this machine: \n", "not heard\n", 0, false, "step 1"},
    // Comments and blank lines are no steps.
    {"CommentsIgnored", "# what the scenario shows\n\n  # indented note\nlater alpha\n", "alpha\n", 0, true, ""},
};

// Carries no state of its own; it exists so that the table can be instantiated against this suite
// name.
class ScenarioJudge : public testing::TestWithParam<Case>
{
};

// Runs a row through the same chain a real check takes: parse the text, split the output, judge
// the lines together with the status.
TEST_P(ScenarioJudge, GivesTheVerdict)
{
    const Case& c = GetParam();
    std::string error;
    const std::optional<Expectation> expectation = ParseExpectation(c.expectation, "case.expect", &error);
    // An assertion rather than an expectation, since the optional is dereferenced next; a row
    // whose text does not parse stops here and prints the parser's message.
    ASSERT_TRUE(expectation) << error;
    const Verdict verdict = Judge(*expectation, SplitLines(c.output), c.status);
    EXPECT_EQ(verdict.passed, c.passes) << verdict.reason;
    // Checked for passing rows too, where an empty c.reason is found at position 0 and so cannot
    // fail. The verdict's full reason is printed on a mismatch, to show which step was actually
    // named.
    EXPECT_NE(verdict.reason.find(c.reason), std::string::npos) << verdict.reason;
}

// The lambda names each instance after its row, so a failure reads as GivesTheVerdict/NextLine
// instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Cases, ScenarioJudge, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A row for text the parser must refuse; it has no output or status because judging is never
// reached.
struct BadCase
{
    const char* name;
    const char* expectation;
    // The start of the message as the parser has to word it, "FILE:LINE: what", matched as a
    // substring so that more detail may follow.
    const char* error;
};

const BadCase kBadCases[] = {
    {"BadRegex", "later fine\nlater (unclosed\n", "scenario.expect:2: bad regular expression \"(unclosed\""},
    {"UnknownDirective", "# header\nexpect alpha\n", "scenario.expect:2: unknown directive \"expect\""},
    {"NoRegex", "later\n", "scenario.expect:1: \"later\" needs a regular expression"},
    {"BadExitCode", "exit zero\n", "scenario.expect:1: \"exit\" needs an exit code"},
    {"OrWithText", "later a\nor b\n", "scenario.expect:2: \"or\" stands alone"},
    {"IndentedWithoutNever", "later a\n  next b\n", "scenario.expect:2: an indented step"},
};

class ScenarioBadInput : public testing::TestWithParam<BadCase>
{
};

// The file name passed here must stay "scenario.expect", since the expected messages in the table
// begin with it.
TEST_P(ScenarioBadInput, IsRefusedNamingFileAndLine)
{
    std::string error;
    // The optional must be empty: one bad line refuses the whole expectation, even when the lines
    // before it were fine.
    EXPECT_FALSE(ParseExpectation(GetParam().expectation, "scenario.expect", &error));
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, ScenarioBadInput, testing::ValuesIn(kBadCases),
                         [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Reading fails before there is any line to blame, so only the path is looked for in the message.
TEST(ScenarioExpectationFile, MissingFileNamesIt)
{
    std::string error;
    EXPECT_FALSE(ReadExpectation("no-such-dir/Missing.expect", &error));
    EXPECT_NE(error.find("no-such-dir/Missing.expect"), std::string::npos) << error;
}

TEST(ScenarioExpectationFile, ReadsAFile)
{
    const std::string path = testing::TempDir() + "/Read.expect";
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before it is read back.
    std::ofstream(path) << "# header\nlater alpha\nnever beta\nexit 2\n";
    std::string error;
    const std::optional<Expectation> expectation = ReadExpectation(path, &error);
    ASSERT_TRUE(expectation) << error;
    // Each directive must land in its own list: the header adds no step, and "never" and "exit" do
    // not count as steps either.
    EXPECT_EQ(expectation->steps.size(), 1u);
    EXPECT_EQ(expectation->nevers.size(), 1u);
    // Only the presence of 2 is checked, because the set starts out holding 0.
    EXPECT_EQ(expectation->exitCodes.count(2), 1u);
    std::remove(path.c_str());
}

}  // namespace
