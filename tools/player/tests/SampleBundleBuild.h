// Building a sample bundle with the data builder from a test: the shell quoting of the command, the
// builder run itself, and reading back a whole file the builder or the player wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// `text` in single quotes, as one word of a shell command (the test paths hold no quote).
inline std::string ShellQuoted(const std::string& text)
{
    return "'" + text + "'";
}

// The whole content of the file at `path` (empty when it cannot be read).
inline std::string ReadTextFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the data builder on the sample file `sample` into the bundle folder `output`, with `extra`
// arguments after those two, its output going to the file `log`. A failure carries the command and what
// the builder wrote.
inline ::testing::AssertionResult BuildSampleBundle(const std::string& sample, const std::string& output,
                                                    const std::string& log,
                                                    const std::vector<std::string>& extra = {})
{
    std::string command =
        ShellQuoted(TORVO_DATABUILDER) + " " + ShellQuoted(sample) + " " + ShellQuoted(output);
    for (const std::string& argument : extra)
        command += " " + ShellQuoted(argument);
    command += " >" + ShellQuoted(log) + " 2>&1";
    if (std::system(command.c_str()) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << command << "\n" << ReadTextFile(log);
}
