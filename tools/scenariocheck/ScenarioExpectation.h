// A scenario's expectations over the output of one run: ordered steps, each matched against a single line
// (an ECMAScript regular expression searched in that line), sequences that must never occur, and the exit
// codes the run may end with.
//
// The expectation file, one directive a line ('#' starts a comment line, blank lines are ignored):
//   later REGEX   a line at or after the current position matches (the rest of the current line first,
//                 so "A.*B" on one line is "later A" then "later B")
//   next REGEX    the line right after the current one matches
//   while REGEX   any number of the lines right after the current one match (none too); the next step goes
//                 on from the last of them
//   maybe REGEX   the line right after the current one matches, or is left for the next step
//   end           no line follows the current one
//   never REGEX   no line matches; indented "later"/"next" lines after it continue the sequence that must
//                 never occur ("never A" then "  next B": no line matching A is followed by one matching B)
//   or            starts another sequence of steps: the output passes when it meets any one of them
//   skip REGEX    a line matching it says the run cannot happen on this machine: the check passes as skipped
//                 (torvo_scenario_check prints "scenario skipped: LINE", which CTest counts as a skip)
//   exit N        the run may end with code N (a wrapper's "exit code N" line, or the command's own status);
//                 0 is always allowed, every other code fails the check unless named
// Each step after the first starts where the previous one's match ended; where a step can match at
// several places, each is tried in turn before the check gives up (as a regular expression over the whole
// output would).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace scenariocheck
{

enum class StepKind
{
    Later,
    Next,
    While,
    Maybe,
    End,
};

struct Step
{
    StepKind kind = StepKind::Later;
    std::string pattern;
    std::regex regex;
    int32_t line = 0;  // of the expectation file
};

struct Expectation
{
    std::vector<Step> steps;
    std::vector<std::vector<Step>> alternatives;  // sequences after "or": any one of these or steps passes
    std::vector<std::vector<Step>> nevers;
    std::set<int32_t> exitCodes{0};
    std::vector<Step> skips;
};

// Reads an expectation from text; on an unknown directive, a bad regular expression or a bad exit code
// returns nothing and sets error to "FILE:LINE: what".
std::optional<Expectation> ParseExpectation(std::string_view text, const std::string& fileName,
                                            std::string* error);
// The same over a file; a file that cannot be read is an error naming it.
std::optional<Expectation> ReadExpectation(const std::string& path, std::string* error);

struct Verdict
{
    bool passed = false;
    bool skipped = false;  // passed, on a line matching a skip; reason holds that line
    std::string reason;  // on failure: the step waited for, the line matching a never, or the exit code
};

// Splits a run's output into lines (a last line without '\n' counts too).
std::vector<std::string> SplitLines(std::string_view output);

// Judges a run's output lines and the command's own exit status (nothing: it did not exit normally, e.g.
// killed by a signal).
Verdict Judge(const Expectation& expectation, const std::vector<std::string>& lines,
              std::optional<int32_t> commandStatus);

}  // namespace scenariocheck
