/*
 * Turns an expectation file into step sequences and decides whether a command's output satisfies
 * them. ReadExpectation loads the text and ParseExpectation builds the expectation from it,
 * returning nothing, with a message that names the file and usually the line, at the first error.
 * Judge then takes the output as SplitLines cut it and applies the checks in a fixed order: skips,
 * exit status, reported exit codes, never sequences, and last the wanted sequences. Both kinds of
 * sequence go through Matcher, a backtracking search with its own memory of failed positions for
 * each sequence.
 */
#include "tools/scenariocheck/ScenarioExpectation.h"

#include <fstream>
#include <map>
#include <sstream>
#include <cstdint>
#include <tuple>

namespace scenariocheck
{
namespace
{

std::string Location(const std::string& fileName, int32_t line)
{
    return fileName + ":" + std::to_string(line) + ": ";
}

bool ParseCode(std::string_view text, int32_t* code)
{
    // Nine characters at most keep the value within int32_t: the largest accepted is 999999999, so
    // the multiplication below cannot overflow.
    if (text.empty() || text.size() > 9)
        return false;
    // The digits start after a minus sign, so "-12" reads 12 and is negated at the end. A lone "-"
    // has no digits and is refused.
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    int32_t value = 0;
    for (; i < text.size(); ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    *code = text[0] == '-' ? -value : value;
    return true;
}

// A position in the output: the line, and the column the next search in that line starts at.
struct Position
{
    size_t line = 0;
    size_t column = 0;
    bool start = true;  // before the first line: "next" is the first line
};

// Matches steps[from..] against lines starting at a position, trying every place a "later" step can match
// (a "next" step has one place). Failed (step, line, column) triples are remembered, so a long output with
// many candidates stays linear in practice. Records the furthest step reached for the failure message.
class Matcher
{
public:
    // Both vectors are held by reference, so they must outlive the matcher.
    Matcher(const std::vector<Step>& steps, const std::vector<std::string>& lines) : steps_(steps), lines_(lines)
    {
    }

    bool Match(size_t from, Position at, size_t* furthest)
    {
        furthest_ = from;
        const bool matched = MatchFrom(from, at);
        *furthest = furthest_;
        return matched;
    }

private:
    bool SearchLine(const Step& step, size_t line, size_t column, size_t* end) const
    {
        const std::string& text = lines_[line];
        // A column equal to the line's length is allowed: the search then runs over an empty
        // range, where a pattern that accepts empty text can still match.
        if (column > text.size())
            return false;
        std::smatch match;
        // Past column 0 there is a character before the range. The flag lets the regex look at it,
        // so "^" and "\b" are judged against the real line and not as if the line began at the
        // column.
        auto flags = column > 0 ? std::regex_constants::match_prev_avail : std::regex_constants::match_default;
        if (!std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(column), text.end(), match, step.regex,
                               flags))
            return false;
        *end = column + static_cast<size_t>(match.position(0) + match.length(0));
        // match.position counts from the start of the searched range, hence the added column: a
        // 2-character match at position 3 of a search from column 4 ends at column 9.
        return true;
    }

    bool MatchFrom(size_t index, Position at)
    {
        // All steps are used up, so the sequence is met. An empty sequence is therefore met at
        // once, whatever the output.
        if (index == steps_.size())
            return true;
        // Recorded only after the check above, so furthest_ is always a valid step index when a
        // match fails. Judge relies on this to look up the step it names.
        if (index > furthest_)
            furthest_ = index;
        const auto key = std::make_tuple(index, at.line, at.start ? SIZE_MAX : at.column);
        if (failed_.count(key))
            return false;
        const Step& step = steps_[index];
        bool matched = false;
        if (step.kind == StepKind::Next)
        {
            // The rest of the current line is passed over: "next" looks at the following line from
            // its column 0.
            const size_t line = at.start ? 0 : at.line + 1;
            size_t end = 0;
            if (line < lines_.size() && SearchLine(step, line, 0, &end))
                matched = MatchFrom(index + 1, Position{line, end, false});
        }
        else if (step.kind == StepKind::While || step.kind == StepKind::Maybe)
        {
            // Each count of matching lines in turn, none first: the next step may need one of them.
            size_t line = at.start ? 0 : at.line + 1;
            matched = MatchFrom(index + 1, at);
            // With "while a" then "next ab" on the lines "aa", "ab", taking none fails because
            // "aa" lacks "ab". Taking one line leaves "ab" for the next step and succeeds,
            // although "while" could have taken that line too.
            for (size_t taken = 1; !matched && line < lines_.size(); ++taken, ++line)
            {
                size_t end = 0;
                // The first line that does not match ends the run of lines. "maybe" also stops
                // here on its second pass, so it takes one line at most.
                if (!SearchLine(step, line, 0, &end) || (step.kind == StepKind::Maybe && taken > 1))
                    break;
                // The column is set to the line's end, so a "later" step that follows cannot match
                // text inside a line already taken.
                matched = MatchFrom(index + 1, Position{line, lines_[line].size(), false});
            }
        }
        else if (step.kind == StepKind::End)
        {
            // Only whole lines after the current one count; text left over on the current line
            // does not prevent "end". With no output at all the step is met from the start.
            if ((at.start ? 0 : at.line + 1) >= lines_.size())
                matched = MatchFrom(index + 1, at);
        }
        else
        {
            // The current line is searched from the column where the last match ended, so two
            // "later" steps can share a line: "a" then "b" are both met by "a b". Each line offers
            // one candidate, its leftmost match, and a failure further on moves to the next line.
            for (size_t line = at.line; line < lines_.size() && !matched; ++line)
            {
                size_t end = 0;
                if (SearchLine(step, line, line == at.line ? at.column : 0, &end))
                    matched = MatchFrom(index + 1, Position{line, end, false});
            }
        }
        if (!matched)
            failed_.insert(key);
        return matched;
    }

    const std::vector<Step>& steps_;
    const std::vector<std::string>& lines_;
    std::set<std::tuple<size_t, size_t, size_t>> failed_;
    size_t furthest_ = 0;
};

const char* KindName(StepKind kind)
{
    switch (kind)
    {
    case StepKind::Later:
        return "later";
    case StepKind::Next:
        return "next";
    case StepKind::While:
        return "while";
    case StepKind::Maybe:
        return "maybe";
    case StepKind::End:
        return "end";
    }
    return "";
}

std::string Describe(const Step& step)
{
    return std::string(KindName(step.kind)) + (step.pattern.empty() ? "" : " " + step.pattern) + " (line " +
           std::to_string(step.line) + ")";
}

// The code of a wrapper's "exit code N" line ("run 2: exit code N" and "client exit code N" too).
bool ExitCodeLine(const std::string& line, int32_t* code)
{
    // The code must close the line and "exit code" must follow the line's start, a space or a
    // colon. "run 2: exit code 3" gives 3; "exit code 3 seen" gives nothing.
    static const std::regex pattern("(^|[ :])exit code (-?[0-9]+)$");
    std::smatch match;
    if (!std::regex_search(line, match, pattern))
        return false;
    return ParseCode(match.str(2), code);
}

}  // namespace

std::optional<Expectation> ParseExpectation(std::string_view text, const std::string& fileName,
                                            std::string* error)
{
    Expectation expectation;
    std::istringstream in{std::string(text)};
    std::string raw;
    int32_t lineNumber = 0;
    bool inNever = false;
    while (std::getline(in, raw))
    {
        ++lineNumber;
        // The file is read in binary mode, so a CRLF ending leaves a '\r' that would otherwise
        // become part of the pattern.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const size_t first = raw.find_first_not_of(" \t");
        // Blank lines and comments leave inNever alone, so they may stand between a "never" and
        // its indented steps. A '#' further along a line belongs to the pattern.
        if (first == std::string::npos || raw[first] == '#')
            continue;
        const bool indented = first > 0;
        const size_t space = raw.find(' ', first);
        const std::string word = raw.substr(first, space == std::string::npos ? std::string::npos : space - first);
        // Everything after the first space is kept as written, so further leading or trailing
        // spaces are part of the regular expression.
        const std::string argument = space == std::string::npos ? std::string() : raw.substr(space + 1);
        if (word == "exit")
        {
            int32_t code = 0;
            if (!ParseCode(argument, &code))
            {
                *error = Location(fileName, lineNumber) + "\"exit\" needs an exit code, not \"" + argument + "\"";
                return std::nullopt;
            }
            // Codes add up over several "exit" lines, and a status matching any one of them is
            // accepted.
            expectation.exitCodes.insert(code);
            inNever = false;
            continue;
        }
        if (word == "or" || word == "end")
        {
            if (!argument.empty() || indented)
            {
                *error = Location(fileName, lineNumber) + "\"" + word + "\" stands alone on its line";
                return std::nullopt;
            }
            // From here on, plain steps and "end" go to the newest alternative instead of the
            // first sequence. Exit codes, skips and nevers still hold for the whole file.
            if (word == "or")
                expectation.alternatives.emplace_back();
            else
            {
                Step step;
                step.kind = StepKind::End;
                step.line = lineNumber;
                (expectation.alternatives.empty() ? expectation.steps : expectation.alternatives.back())
                    .push_back(std::move(step));
            }
            inNever = false;
            continue;
        }
        // "never" is stored as a "later" step so that its sequence may begin on any line. A "skip"
        // has a kind too, but Judge uses just its regex.
        static const std::map<std::string, StepKind> kKinds = {{"later", StepKind::Later},
                                                                {"next", StepKind::Next},
                                                                {"while", StepKind::While},
                                                                {"maybe", StepKind::Maybe},
                                                                {"never", StepKind::Later},
                                                                {"skip", StepKind::Later}};
        const auto kind = kKinds.find(word);
        if (kind == kKinds.end())
        {
            *error = Location(fileName, lineNumber) + "unknown directive \"" + word +
                     "\" (later, next, while, maybe, end, never, or, exit)";
            return std::nullopt;
        }
        if (argument.empty())
        {
            *error = Location(fileName, lineNumber) + "\"" + word + "\" needs a regular expression";
            return std::nullopt;
        }
        Step step;
        step.kind = kind->second;
        step.pattern = argument;
        step.line = lineNumber;
        try
        {
            step.regex = std::regex(argument, std::regex::ECMAScript | std::regex::optimize);
        }
        catch (const std::regex_error& e)
        {
            *error = Location(fileName, lineNumber) + "bad regular expression \"" + argument + "\": " + e.what();
            return std::nullopt;
        }
        if (word == "skip")
        {
            expectation.skips.push_back(std::move(step));
            inNever = false;
        }
        else if (word == "never")
        {
            expectation.nevers.push_back({std::move(step)});
            inNever = true;
        }
        else if (indented)
        {
            if (!inNever)
            {
                *error = Location(fileName, lineNumber) + "an indented step continues a \"never\", and none is open";
                return std::nullopt;
            }
            // inNever is set only after a sequence was added, so back() has one to extend.
            expectation.nevers.back().push_back(std::move(step));
        }
        else
        {
            (expectation.alternatives.empty() ? expectation.steps : expectation.alternatives.back())
                .push_back(std::move(step));
            inNever = false;
        }
    }
    return expectation;
}

std::optional<Expectation> ReadExpectation(const std::string& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        *error = path + ": cannot read the expectation file";
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ParseExpectation(text.str(), path, error);
}

std::vector<std::string> SplitLines(std::string_view output)
{
    // A final newline adds no empty line: "a\nb" and "a\nb\n" both give two lines, while "a\n\n"
    // gives "a" and an empty one.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size())
    {
        const size_t end = output.find('\n', start);
        if (end == std::string_view::npos)
        {
            lines.emplace_back(output.substr(start));
            break;
        }
        lines.emplace_back(output.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

Verdict Judge(const Expectation& expectation, const std::vector<std::string>& lines,
              std::optional<int32_t> commandStatus)
{
    Verdict verdict;
    // Skips come first, so a matching output line settles the verdict whatever the exit status
    // was. That line becomes the reason.
    for (const Step& skip : expectation.skips)
    {
        for (const std::string& line : lines)
        {
            if (std::regex_search(line, skip.regex))
            {
                verdict.passed = true;
                verdict.skipped = true;
                verdict.reason = line;
                return verdict;
            }
        }
    }
    // Must precede the exit code check, which reads the status without testing it again.
    if (!commandStatus)
    {
        verdict.reason = "the command did not exit (killed by a signal)";
        return verdict;
    }
    if (!expectation.exitCodes.count(*commandStatus))
    {
        verdict.reason = "the command exited with " + std::to_string(*commandStatus) +
                         ", which the expectation does not name";
        return verdict;
    }
    for (size_t i = 0; i < lines.size(); ++i)
    {
        int32_t code = 0;
        // A wrapper can exit with an accepted code while its output reports another one; that
        // reported code must be named by the expectation as well.
        if (ExitCodeLine(lines[i], &code) && !expectation.exitCodes.count(code))
        {
            verdict.reason = "output line " + std::to_string(i + 1) + " \"" + lines[i] +
                             "\": exit code " + std::to_string(code) + ", which the expectation does not name";
            return verdict;
        }
    }
    for (const std::vector<Step>& never : expectation.nevers)
    {
        // A never sequence found anywhere fails the run: try it from each line's start.
        Matcher matcher(never, lines);
        size_t furthest = 0;
        // The run fails only if the whole sequence is found in order; a first step without its
        // indented followers is no violation.
        if (matcher.Match(0, Position{}, &furthest))
        {
            verdict.reason = "never " + never.front().pattern + " (line " + std::to_string(never.front().line) +
                             "): the output holds it";
            return verdict;
        }
    }
    // Any one sequence passes; a failure names the step the first sequence was waiting for.
    for (size_t i = 0; i <= expectation.alternatives.size(); ++i)
    {
        const std::vector<Step>& steps = i == 0 ? expectation.steps : expectation.alternatives[i - 1];
        Matcher matcher(steps, lines);
        size_t furthest = 0;
        if (matcher.Match(0, Position{}, &furthest))
        {
            verdict.passed = true;
            verdict.reason.clear();
            return verdict;
        }
        // furthest counts from 0 and the message from 1, so a search stuck at index 2 reports step
        // 3.
        if (i == 0)
            verdict.reason = "waiting for step " + std::to_string(furthest + 1) + ": " + Describe(steps[furthest]);
    }
    return verdict;
}

}  // namespace scenariocheck
