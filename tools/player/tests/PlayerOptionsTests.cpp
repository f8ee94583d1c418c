/*
 * Checks how the player turns its command line and environment settings into a PlayerOptions, and
 * which output paths it accepts before it runs. Most tests share one shape: a local table of
 * inputs, an argv that starts with the program name, a call to ParsePlayerOptions, then a
 * comparison of the result, the fields and the error text. Words meant for the engine are expected
 * in engineArguments, behind the program name. The environment and path checks are separate calls,
 * CheckPlayerEnvironment and CheckPlayerPaths, and are tested without a command line. Error
 * messages are mostly compared word for word, so rewording one in the parser means changing its
 * test here too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include "tools/player/PlayerOptions.h"

namespace
{
// One row of the parse table: the words typed and what must come out. For a kError row only result
// and errorPart are compared, so the other expectations there are placeholders.
struct OptionsCase
{
    const char* name;
    std::vector<const char*> args; // after the program name
    PlayerOptionsResult result;
    // 300 is what the parser gives when --frames is absent, so a row that says nothing of frames
    // still expects 300.
    int64_t frames;
    const char* bundle;
    bool window;
    std::vector<std::string> engineArguments; // after the program name
    const char* errorPart;                    // part of the error text (kError only)
};

// The two limit rows fix the upper bound from both sides: 100000000 runs, 100000001 is refused.
// FramesOverflow has twenty digits, more than a 64-bit integer holds, and must be refused with the
// text echoed as typed instead of wrapping into range. FramesTrailingText makes sure that "12x" is
// not read as 12.
const OptionsCase kCases[] = {
    {"NoArguments", {}, PlayerOptionsResult::kRun, 300, "", false, {}, ""},
    {"Frames", {"--frames", "240"}, PlayerOptionsResult::kRun, 240, "", false, {}, ""},
    {"FramesWithEquals", {"--frames=7"}, PlayerOptionsResult::kRun, 7, "", false, {}, ""},
    {"FramesAtLimit", {"--frames", "100000000"}, PlayerOptionsResult::kRun, 100000000, "", false, {}, ""},
    {"WindowKeepsFrames", {"--window", "--frames", "60"}, PlayerOptionsResult::kRun, 60, "", true, {}, ""},
    {"Bundle", {"--bundle", "some/where"}, PlayerOptionsResult::kRun, 300, "some/where", false, {}, ""},
    {"EngineOptionsPassThrough",
     {"-batchmode", "--frames", "5", "-force-gfx-mt", "-stackTraceLogType", "Full"},
     PlayerOptionsResult::kRun,
     5,
     "",
     false,
     {"-batchmode", "-force-gfx-mt", "-stackTraceLogType", "Full"},
     ""},
    {"Help", {"--help"}, PlayerOptionsResult::kHelp, 300, "", false, {}, ""},
    {"NullGfxIsAFlag",
     {"--null-gfx=1"},
     PlayerOptionsResult::kError,
     0,
     "",
     false,
     {},
     "--null-gfx takes no value"},
    {"FramesNotANumber",
     {"--frames", "abc"},
     PlayerOptionsResult::kError,
     0,
     "",
     false,
     {},
     "--frames expects a whole number of display refreshes from 1 to 100000000, got 'abc'"},
    {"FramesNegative", {"--frames", "-5"}, PlayerOptionsResult::kError, 0, "", false, {}, "got '-5'"},
    {"FramesZero", {"--frames", "0"}, PlayerOptionsResult::kError, 0, "", false, {}, "got '0'"},
    {"FramesOverflow",
     {"--frames", "99999999999999999999"},
     PlayerOptionsResult::kError,
     0,
     "",
     false,
     {},
     "got '99999999999999999999'"},
    {"FramesAboveLimit",
     {"--frames", "100000001"},
     PlayerOptionsResult::kError,
     0,
     "",
     false,
     {},
     "got '100000001'"},
    {"FramesTrailingText", {"--frames", "12x"}, PlayerOptionsResult::kError, 0, "", false, {}, "got '12x'"},
    {"FramesMissingValue",
     {"--frames"},
     PlayerOptionsResult::kError,
     0,
     "",
     false,
     {},
     "--frames expects N (missing value)"},
    {"BundleMissingValue",
     {"--bundle"},
     PlayerOptionsResult::kError,
     0,
     "",
     false,
     {},
     "--bundle expects FOLDER (missing value)"},
    {"BundleEmpty",
     {"--bundle", ""},
     PlayerOptionsResult::kError,
     0,
     "",
     false,
     {},
     "--bundle expects a folder, got an empty value"},
    {"UnknownOption",
     {"--frame", "3"},
     PlayerOptionsResult::kError,
     0,
     "",
     false,
     {},
     "unknown option '--frame'"},
    {"FlagWithValue",
     {"--window=yes"},
     PlayerOptionsResult::kError,
     0,
     "",
     false,
     {},
     "--window takes no value"},
    {"StrayWord", {"extra"}, PlayerOptionsResult::kError, 0, "", false, {}, "unexpected argument 'extra'"},
};

// Case names, not raw bytes, in the test output.
void PrintTo(const OptionsCase& c, std::ostream* os)
{
    *os << c.name;
}

// Empty because a row brings its own input and needs no shared set-up; the class only gives TEST_P
// its parameter type.
class PlayerOptionsTable : public testing::TestWithParam<OptionsCase>
{
};

// Runs one row of kCases. An error row stops after its message is checked; a row that parses goes
// on to the fields and the words passed on.
TEST_P(PlayerOptionsTable, Parses)
{
    const OptionsCase& c = GetParam();
    // argv[0] is the program name, as in a real launch, so the parser's options begin at index 1.
    std::vector<const char*> argv = {"torvo_player"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    PlayerOptions options;
    std::string error;
    // The assertion is fatal because the checks below depend on the outcome: with the wrong result
    // the fields say nothing useful. The parser's own message is printed to show why.
    ASSERT_EQ(ParsePlayerOptions(static_cast<int>(argv.size()), argv.data(), options, error), c.result)
        << error;
    if (c.result == PlayerOptionsResult::kError)
    {
        // A search, not an equality, so a row may quote just the telling part such as "got '-5'".
        // An empty errorPart would be found in any text, so an error row has to name one.
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
        return;
    }
    // Success must leave no message behind; help counts as success here, since the Help row also
    // reaches this line.
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(options.frames, c.frames);
    EXPECT_EQ(options.bundle, c.bundle);
    EXPECT_EQ(options.window, c.window);
    // The program name leads the passed-on words too. For EngineOptionsPassThrough six words are
    // typed, --frames and 5 are taken out, and the four others follow "torvo_player" in their
    // typed order.
    std::vector<std::string> expected = {"torvo_player"};
    expected.insert(expected.end(), c.engineArguments.begin(), c.engineArguments.end());
    EXPECT_EQ(options.engineArguments, expected);
}

// The lambda uses the row's name as the test's suffix, so a failing row can be run alone by name.
// GoogleTest wants these names unique and made of letters, digits and underscores, which a new row
// must keep to.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerOptionsTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

TEST(PlayerOptionsUsage, SaysWhatFramesCountsAndNamesEveryOption)
{
    const std::string usage = PlayerUsageText();
    // The run of spaces is part of the match, so realigning the columns of the usage text fails
    // this line.
    EXPECT_NE(usage.find("--frames N        stop after N display refreshes"), std::string::npos);
    // Plain substring searches. "--gfx API" carries its value word because "--gfx" alone would
    // already be found inside "--gfx-plugin-probe".
    for (const char* option :
         {"--bundle", "--frames", "--window", "--script", "--check-builtins", "--null-gfx", "--gfx API",
          "--gfx-plugin-probe", "--help", "-batchmode", "-force-gfx-mt"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}
// Both options are plain flags: each is off unless named, and neither turns the other on.
TEST(PlayerOptionsGraphics, NullDeviceAndPluginProbeFlags)
{
    struct Case
    {
        std::vector<const char*> args;
        bool nullGfx, probe;
    };
    // The last row also shows that a flag does not swallow the word after it. If --null-gfx took
    // "--frames" as its value, "3" would be left over as a stray word and the parse would fail.
    const Case cases[] = {{{}, false, false},
                          {{"--null-gfx"}, true, false},
                          {{"--gfx-plugin-probe", "-batchmode"}, false, true},
                          {{"--null-gfx", "--frames", "3", "--gfx-plugin-probe"}, true, true}};
    for (const Case& c : cases)
    {
        std::vector<const char*> argv = {"torvo_player"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Fresh options for each row, so a flag set by one row cannot make the next one pass.
        PlayerOptions options;
        std::string error;
        ASSERT_EQ(ParsePlayerOptions(static_cast<int>(argv.size()), argv.data(), options, error),
                  PlayerOptionsResult::kRun)
            << error;
        EXPECT_EQ(options.nullGfx, c.nullGfx);
        EXPECT_EQ(options.gfxPluginProbe, c.probe);
    }
}

// --gfx names the device's API; another name is refused with what it takes.
TEST(PlayerOptionsGraphics, GfxApi)
{
    struct Case
    {
        std::vector<const char*> args;
        PlayerOptionsResult result;
        PlayerGfxApi api;
    };
    // Covers the value as a word of its own and after an equals sign, the default without the
    // option, an unknown name and a missing value. The api of the two error rows is a placeholder
    // that is not compared.
    const Case cases[] = {{{}, PlayerOptionsResult::kRun, PlayerGfxApi::kGLES},
                          {{"--gfx", "metal"}, PlayerOptionsResult::kRun, PlayerGfxApi::kMetal},
                          {{"--gfx=gles"}, PlayerOptionsResult::kRun, PlayerGfxApi::kGLES},
                          {{"--gfx", "vulkan"}, PlayerOptionsResult::kError, PlayerGfxApi::kGLES},
                          {{"--gfx"}, PlayerOptionsResult::kError, PlayerGfxApi::kGLES}};
    for (const Case& c : cases)
    {
        std::vector<const char*> argv = {"torvo_player"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        PlayerOptions options;
        std::string error;
        // On failure the last word typed is printed; the row without arguments has none, and
        // calling back() on an empty vector is undefined, hence the test for empty.
        ASSERT_EQ(ParsePlayerOptions(static_cast<int>(argv.size()), argv.data(), options, error), c.result)
            << (c.args.empty() ? "" : c.args.back());
        if (c.result == PlayerOptionsResult::kRun)
        {
            EXPECT_EQ(options.gfxApi, c.api);
        }
    }
    PlayerOptions options;
    std::string error;
    // The table checks only that vulkan is refused; this call checks the exact message, which must
    // list the accepted names and quote the given one.
    const char* vulkan[] = {"torvo_player", "--gfx", "vulkan"};
    ParsePlayerOptions(3, vulkan, options, error);
    EXPECT_EQ(error, "--gfx expects gles or metal, got 'vulkan'");
}

// --last-frame names a file; an empty value is refused.
TEST(PlayerOptionsGraphics, LastFrameFile)
{
    PlayerOptions options;
    std::string error;
    const char* given[] = {"torvo_player", "--last-frame", "out/last.png", "--write-frames=frames"};
    // The count is 4 although two options are set: --last-frame takes two words, while
    // --write-frames=frames is a single one. Both spellings have to work in the same command line.
    ASSERT_EQ(ParsePlayerOptions(4, given, options, error), PlayerOptionsResult::kRun) << error;
    EXPECT_EQ(options.lastFrame, "out/last.png");
    EXPECT_EQ(options.writeFrames, "frames");
    // Nothing after the equals sign is an empty value, not a missing one, and has its own message.
    const char* empty[] = {"torvo_player", "--last-frame="};
    EXPECT_EQ(ParsePlayerOptions(2, empty, options, error), PlayerOptionsResult::kError);
    EXPECT_EQ(error, "--last-frame expects a file, got an empty value");
    EXPECT_NE(std::string(PlayerUsageText()).find("--last-frame FILE"), std::string::npos);
}

// --capture-audio names the WAV file; an empty or missing value is refused.
TEST(PlayerOptionsAudio, CaptureAudioFile)
{
    PlayerOptions options;
    std::string error;
    const char* given[] = {"torvo_player", "--capture-audio", "out/mix.wav", "--frames", "60"};
    ASSERT_EQ(ParsePlayerOptions(5, given, options, error), PlayerOptionsResult::kRun) << error;
    EXPECT_EQ(options.captureAudio, "out/mix.wav");
    // Shows that the option after the file name is still parsed, so --capture-audio takes exactly
    // one word.
    EXPECT_EQ(options.frames, 60);
    const char* empty[] = {"torvo_player", "--capture-audio="};
    EXPECT_EQ(ParsePlayerOptions(2, empty, options, error), PlayerOptionsResult::kError);
    EXPECT_EQ(error, "--capture-audio expects a file, got an empty value");
    // No word follows at all, so this is the missing-value message, which names the expected form.
    // The error string still holds the previous message at this point; the equality below passes
    // only if the parser replaces it instead of appending.
    const char* missing[] = {"torvo_player", "--capture-audio"};
    EXPECT_EQ(ParsePlayerOptions(2, missing, options, error), PlayerOptionsResult::kError);
    EXPECT_EQ(error, "--capture-audio expects FILE.wav (missing value)");
    EXPECT_NE(std::string(PlayerUsageText()).find("--capture-audio FILE.wav"), std::string::npos);
}
} // namespace

namespace
{
// A value is REFRESH:PATH with an optional :N at the end. Since a path may contain colons itself,
// the rows check where the parser splits.
TEST(PlayerOptionsScreenshot, RefreshPathAndSuperSize)
{
    // For a refused row only ok matters; refresh, path and superSize are then placeholders.
    struct Case
    {
        const char* value;
        bool ok;
        int64_t refresh;
        const char* path;
        int32_t superSize;
    };
    // In "5:c:/odd:name.png" the first colon ends the refresh, 5. What follows the last colon,
    // "name.png", is no number, so it stays in the path and the size is the default 1. In
    // "30:/tmp/a.png:2" the tail is a number and becomes the size. A numeric tail out of range, 0
    // or 17, is refused and not taken back into the path.
    const Case cases[] = {
        {"30:/tmp/a.png", true, 30, "/tmp/a.png", 1},
        {"30:/tmp/a.png:2", true, 30, "/tmp/a.png", 2},
        {"5:c:/odd:name.png", true, 5, "c:/odd:name.png", 1},
        {"0:/tmp/a.png", false, 0, "", 1},
        {"x:/tmp/a.png", false, 0, "", 1},
        {"30:", false, 0, "", 1},
        {"30:/tmp/a.png:0", false, 0, "", 1},
        {"30:/tmp/a.png:17", false, 0, "", 1},
        {"/tmp/a.png", false, 0, "", 1},
    };
    for (const Case& c : cases)
    {
        const char* argv[] = {"torvo_player", "--screenshot", c.value};
        PlayerOptions options;
        std::string error;
        const PlayerOptionsResult result = ParsePlayerOptions(3, argv, options, error);
        ASSERT_EQ(result, c.ok ? PlayerOptionsResult::kRun : PlayerOptionsResult::kError) << c.value;
        if (!c.ok)
        {
            // The various mistakes share one message that states the whole form, so the search is
            // for that form and not for the part that was wrong.
            EXPECT_NE(error.find("--screenshot expects REFRESH:PATH[:N]"), std::string::npos) << error;
            continue;
        }
        // Fatal, because the next lines index the first entry.
        ASSERT_EQ(options.screenshots.size(), 1u) << c.value;
        EXPECT_EQ(options.screenshots[0].refresh, c.refresh);
        EXPECT_EQ(options.screenshots[0].path, c.path);
        EXPECT_EQ(options.screenshots[0].superSize, c.superSize);
    }
    // Given again, each one is kept, in the order given.
    const char* argv[] = {"torvo_player", "--screenshot", "90:/tmp/b.png", "--screenshot", "30:/tmp/a.png:2"};
    PlayerOptions options;
    std::string error;
    ASSERT_EQ(ParsePlayerOptions(5, argv, options, error), PlayerOptionsResult::kRun) << error;
    ASSERT_EQ(options.screenshots.size(), 2u);
    // The later refresh is typed first on purpose: a parser that sorted by refresh would put 30
    // here and fail.
    EXPECT_EQ(options.screenshots[0].refresh, 90);
    EXPECT_EQ(options.screenshots[0].path, "/tmp/b.png");
    EXPECT_EQ(options.screenshots[1].refresh, 30);
    EXPECT_EQ(options.screenshots[1].superSize, 2);
}
} // namespace

// --job-workers: 0 to 128 worker threads; without it the queue sizes itself (-1).
TEST(PlayerOptionsJobWorkers, CountsFromZeroToTheQueueCeiling)
{
    struct Case
    {
        const char* value; // null: the option not given
        PlayerOptionsResult result;
        int32_t workers;
    };
    // -1 is what the field holds when the option is absent, yet "-1" typed by hand is refused, so
    // the two cannot be confused. 128 and 129 mark the upper bound. "99999999999" does not fit 32
    // bits and must be refused, not cut down to a number that happens to be in range.
    const Case cases[] = {{nullptr, PlayerOptionsResult::kRun, -1},
                          {"0", PlayerOptionsResult::kRun, 0},
                          {"7", PlayerOptionsResult::kRun, 7},
                          {"128", PlayerOptionsResult::kRun, 128},
                          {"129", PlayerOptionsResult::kError, 0},
                          {"-1", PlayerOptionsResult::kError, 0},
                          {"", PlayerOptionsResult::kError, 0},
                          {"2x", PlayerOptionsResult::kError, 0},
                          {"99999999999", PlayerOptionsResult::kError, 0}};
    for (const Case& c : cases)
    {
        std::vector<const char*> argv = {"torvo_player"};
        // Declared outside the if because argv keeps a pointer into this string, which has to live
        // until the parse is done. In the row with a null value the string is built but not added.
        const std::string joined = std::string("--job-workers=") + (c.value != nullptr ? c.value : "");
        if (c.value != nullptr)
            argv.push_back(joined.c_str());
        PlayerOptions options;
        std::string error;
        ASSERT_EQ(ParsePlayerOptions(static_cast<int>(argv.size()), argv.data(), options, error), c.result)
            << (c.value != nullptr ? c.value : "none") << ": " << error;
        // The message in the else branch builds a string from c.value, which must not be null.
        // That holds because the one null row expects kRun and the assertion above has already
        // matched the result; a null row expecting an error would break it.
        if (c.result == PlayerOptionsResult::kRun)
            EXPECT_EQ(options.jobWorkers, c.workers) << (c.value != nullptr ? c.value : "none");
        else
            EXPECT_EQ(error, "--job-workers expects a whole number of worker threads from 0 to 128, got '" +
                                 std::string(c.value) + "'");
    }
    EXPECT_NE(std::string(PlayerUsageText()).find("--job-workers N"), std::string::npos);
}

// --platform: the platform code scripts see, 0 to 40; without it the player's own (-1 here).
TEST(PlayerOptionsPlatform, TakesACodeFromZeroToForty)
{
    // A second number of -2 marks a value to be refused. It differs from -1, the field's value
    // when the option is absent, and the test below sorts the rows by its sign.
    const std::pair<const char*, int32_t> cases[] = {{"0", 0},   {"2", 2}, {"40", 40}, {"41", -2},
                                                     {"-1", -2}, {"", -2}, {"8x", -2}, {"100", -2}};
    for (const auto& [value, code] : cases)
    {
        // The value is a word of its own here, so "-1" and the empty word check that the parser
        // takes whatever follows --platform as its value, even when it looks like an option.
        const char* argv[] = {"torvo_player", "--platform", value};
        PlayerOptions options;
        std::string error;
        const PlayerOptionsResult result = ParsePlayerOptions(3, argv, options, error);
        if (code >= 0)
        {
            EXPECT_EQ(result, PlayerOptionsResult::kRun) << value << ": " << error;
            EXPECT_EQ(options.platform, code) << value;
        }
        else
            EXPECT_EQ(error,
                      std::string("--platform expects a platform code from 0 to 40, got '") + value + "'");
    }
    PlayerOptions options;
    std::string error;
    // The default is read after a real parse without the option. -1 lies outside 0 to 40, so it
    // cannot be mistaken for a chosen code; 0 is one.
    const char* none[] = {"torvo_player"};
    ParsePlayerOptions(1, none, options, error);
    EXPECT_EQ(options.platform, -1);
    EXPECT_NE(std::string(PlayerUsageText()).find("--platform CODE"), std::string::npos);
}

// One-dash options the engine does not read still pass through, with one warning each; options the
// engine reads (in any ASCII case) and the words after them are quiet.
TEST(PlayerOptionsEngine, WarnsOncePerUnknownEngineOption)
{
    // name only labels failures; warnedOptions lists the options to be warned about, in order of
    // first appearance.
    struct Case
    {
        const char* name;
        std::vector<const char*> args;
        std::vector<std::string> warnedOptions;
    };
    // "-bogus" and "-Bogus" count as the same option, and the warning uses the spelling seen
    // first. "-batch" is warned about because only a whole name matches, not the start of
    // "-batchmode". The bare "value" after "-bogus" is passed on without an error, unlike a stray
    // word with no engine option before it.
    const Case cases[] = {
        {"KnownOptionsAreQuiet", {"-batchmode", "-stackTraceLogType", "Full", "-force-gfx-mt"}, {}},
        {"CaseIsIgnored", {"-BatchMode", "-FORCE-GFX-ST", "-runnativetests"}, {}},
        {"UnknownOption", {"-bogus", "--frames", "5"}, {"-bogus"}},
        {"UnknownOptionWithAValue", {"-bogus", "value", "-batchmode"}, {"-bogus"}},
        {"RepeatedUnknownOptionOnce", {"-bogus", "-Bogus", "-other", "-bogus"}, {"-bogus", "-other"}},
        {"PrefixOfAKnownOption", {"-batch", "-force-gfx"}, {"-batch", "-force-gfx"}},
    };
    for (const Case& c : cases)
    {
        std::vector<const char*> argv = {"torvo_player"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        PlayerOptions options;
        std::string error;
        ASSERT_EQ(ParsePlayerOptions(static_cast<int>(argv.size()), argv.data(), options, error),
                  PlayerOptionsResult::kRun)
            << c.name << ": " << error;
        // Fatal, since the loop indexes warnings by the expected count and would read past the end
        // of a shorter list.
        ASSERT_EQ(options.warnings.size(), c.warnedOptions.size()) << c.name;
        for (size_t i = 0; i < c.warnedOptions.size(); ++i)
            EXPECT_EQ(options.warnings[i], "unknown engine option '" + c.warnedOptions[i] +
                                               "' (passed on; the engine does not read it)")
                << c.name;
        // Warnings do not filter anything: the repeated row gives two warnings but still passes on
        // all four words. The loop drops "--frames" and "5" because the player keeps those for
        // itself; a new row with another player option needs that condition extended.
        std::vector<std::string> expected = {"torvo_player"};
        for (const char* argument : c.args)
            if (std::string(argument) != "--frames" && std::string(argument) != "5")
                expected.push_back(argument);
        EXPECT_EQ(options.engineArguments, expected) << c.name;
    }
}

// --time-server names the session service of the server time; an empty value is refused, and without the
// option the player leaves it empty (the setting or this machine's clock decides at start-up).
TEST(PlayerOptionsTimeServer, UrlEmptyAndAbsent)
{
    PlayerOptions options;
    std::string error;
    const char* given[] = {"torvo_player", "--time-server", "http://127.0.0.1:8080", "-batchmode"};
    ASSERT_EQ(ParsePlayerOptions(4, given, options, error), PlayerOptionsResult::kRun) << error;
    EXPECT_EQ(options.timeServer, "http://127.0.0.1:8080");
    const char* absent[] = {"torvo_player", "--frames", "3"};
    // The same options object is parsed into again on purpose. It still holds the URL of the first
    // call, so the empty string expected below proves that each parse starts from the defaults.
    ASSERT_EQ(ParsePlayerOptions(3, absent, options, error), PlayerOptionsResult::kRun) << error;
    EXPECT_EQ(options.timeServer, "");
    for (const char* bad : {"--time-server=", "--time-server=not a url", "--time-server=ftp://host",
                            "--time-server=http://", "--time-server=https:///path"})
    {
        const char* argv[] = {"torvo_player", bad};
        EXPECT_EQ(ParsePlayerOptions(2, argv, options, error), PlayerOptionsResult::kError) << bad;
        EXPECT_EQ(error, "--time-server expects an http:// or https:// URL with a host, got '" +
                             std::string(bad + std::strlen("--time-server=")) + "'");
    }
    EXPECT_NE(std::string(PlayerUsageText()).find("--time-server URL"), std::string::npos);
}

// --test-ads turns on the rewarded-video network's test videos of the given length; without it they stay
// off, and a length outside 0.5 to 600 seconds (or no number) is refused.
TEST(PlayerOptionsTestAds, SecondsInRangeOnlyAndOffWithoutTheOption)
{
    PlayerOptions options;
    std::string error;
    const char* given[] = {"torvo_player", "--test-ads", "3"};
    ASSERT_EQ(ParsePlayerOptions(3, given, options, error), PlayerOptionsResult::kRun) << error;
    // An exact comparison is fine for this floating-point value, as 3 has an exact binary form.
    EXPECT_EQ(options.testAdsSeconds, 3.0);
    const char* absent[] = {"torvo_player", "--frames", "3"};
    // Parsed into the options that already hold 3 seconds, so 0.0 below shows the value being
    // reset and not just left alone.
    ASSERT_EQ(ParsePlayerOptions(3, absent, options, error), PlayerOptionsResult::kRun) << error;
    EXPECT_EQ(options.testAdsSeconds, 0.0);
    // 0.4 and 601 lie just outside the range. "nan" needs its own row because comparisons with NaN
    // are false, so a check asking only whether the number is too small or too large would let it
    // through. "3s" must fail as a whole and not be read as 3.
    for (const char* bad : {"--test-ads=0", "--test-ads=0.4", "--test-ads=601", "--test-ads=nan", "--test-ads=3s",
                            "--test-ads="})
    {
        const char* argv[] = {"torvo_player", bad};
        EXPECT_EQ(ParsePlayerOptions(2, argv, options, error), PlayerOptionsResult::kError) << bad;
        EXPECT_NE(error.find("--test-ads expects"), std::string::npos) << bad << ": " << error;
    }
    EXPECT_NE(std::string(PlayerUsageText()).find("--test-ads SECONDS"), std::string::npos);
}

// --reachability picks the connectivity checker's probes: the flag by default, or the system's, of the
// services host or of a given one.
TEST(PlayerOptionsReachability, FlagByDefaultSystemWithOrWithoutAHost)
{
    // system and host are compared only in valid rows.
    struct Case
    {
        const char* argument; // null: the option absent
        bool valid;
        bool system;
        const char* host;
    };
    // "system" alone is valid and leaves the host empty, while "system:" promises a host and gives
    // none, so it is refused. An empty reachabilityHost therefore means that no host was named.
    const Case cases[] = {
        {nullptr, true, false, ""},
        {"--reachability=flag", true, false, ""},
        {"--reachability=system", true, true, ""},
        {"--reachability=system:localhost", true, true, "localhost"},
        {"--reachability=system:", false, false, ""},
        {"--reachability=", false, false, ""},
        {"--reachability=dns", false, false, ""},
    };
    for (const Case& c : cases)
    {
        PlayerOptions options;
        std::string error;
        // The absent row puts --window in the option's place. That keeps the count at 2 for every
        // row and leaves the reachability fields at their defaults.
        const char* argv[] = {"torvo_player", c.argument != nullptr ? c.argument : "--window"};
        const PlayerOptionsResult result = ParsePlayerOptions(2, argv, options, error);
        const char* name = c.argument != nullptr ? c.argument : "(absent)";
        if (!c.valid)
        {
            EXPECT_EQ(result, PlayerOptionsResult::kError) << name;
            EXPECT_NE(error.find("--reachability expects flag, system or system:HOST"), std::string::npos)
                << name << ": " << error;
            // A refused row has no fields to compare, so the kRun assertion below must not be
            // reached.
            continue;
        }
        ASSERT_EQ(result, PlayerOptionsResult::kRun) << name << ": " << error;
        EXPECT_EQ(options.systemReachability, c.system) << name;
        EXPECT_EQ(options.reachabilityHost, c.host) << name;
    }
    EXPECT_NE(std::string(PlayerUsageText()).find("--reachability flag|system|system:HOST"),
              std::string::npos);
}

// --gi-debug takes one GI texture type from 0 to 7; without it the view stays off.
TEST(PlayerOptionsGIDebug, TakesOneTextureTypeFromZeroToSeven)
{
    struct Case
    {
        const char* value;
        int32_t type; // -1: refused
    };
    // "33" begins with a valid digit but must be refused, so the parser has to judge the whole
    // word and not its first character.
    const Case cases[] = {{"0", 0}, {"3", 3}, {"7", 7}, {"8", -1}, {"-1", -1}, {"33", -1}, {"x", -1}, {"", -1}};
    for (const Case& c : cases)
    {
        const char* argv[] = {"torvo_player", "--gi-debug", c.value};
        PlayerOptions options;
        std::string error;
        const PlayerOptionsResult result = ParsePlayerOptions(3, argv, options, error);
        // The sign of type picks the branch: 0 is a valid texture type, so the comparison includes
        // it.
        if (c.type >= 0)
        {
            EXPECT_EQ(result, PlayerOptionsResult::kRun) << c.value << ": " << error;
            EXPECT_EQ(options.giDebug, c.type) << c.value;
        }
        else
        {
            EXPECT_EQ(result, PlayerOptionsResult::kError) << c.value;
            EXPECT_EQ(error, std::string("--gi-debug expects a GI texture type from 0 to 7, got '") + c.value + "'");
        }
    }
    PlayerOptions options;
    std::string error;
    // The default must be negative, as 0 would select the first type instead of leaving the view
    // off.
    const char* none[] = {"torvo_player"};
    ParsePlayerOptions(1, none, options, error);
    EXPECT_EQ(options.giDebug, -1);
    EXPECT_NE(std::string(PlayerUsageText()).find("--gi-debug TYPE"), std::string::npos);
}

// --idle-seconds: the pilots' idle window, whole seconds from 1 to 3600 (default 60).
TEST(PlayerOptionsIdleSeconds, RangeAndDefault)
{
    // A second number of -1 marks a refused value. Both ends of the range are tested with their
    // outer neighbours: 1 and 0, 3600 and 3601.
    const std::pair<const char*, int32_t> cases[] = {{"1", 1}, {"3600", 3600}, {"45", 45}, {"0", -1},
                                                     {"3601", -1}, {"", -1}, {"5s", -1}, {"-3", -1}};
    for (const auto& [value, seconds] : cases)
    {
        const char* argv[] = {"torvo_player", "--idle-seconds", value};
        PlayerOptions options;
        std::string error;
        const PlayerOptionsResult result = ParsePlayerOptions(3, argv, options, error);
        if (seconds > 0)
        {
            EXPECT_EQ(result, PlayerOptionsResult::kRun) << value << ": " << error;
            EXPECT_EQ(options.idleSeconds, seconds) << value;
        }
        else
        {
            EXPECT_EQ(result, PlayerOptionsResult::kError) << value;
            EXPECT_EQ(error, std::string("--idle-seconds expects whole seconds from 1 to 3600, got '") + value + "'");
        }
    }
    // Read from a default-constructed object, so it checks the member's own initial value without
    // going through the parser.
    EXPECT_EQ(PlayerOptions().idleSeconds, 60);
}

// --screen-scale: the headless screen's pixels per point, 1 to 3 (default 0: the back end's own).
TEST(PlayerOptionsScreenScale, RangeAndDefault)
{
    // "12" and "1.5" both begin with an accepted digit, so they catch a parser that stops after
    // the first character.
    const std::pair<const char*, int32_t> cases[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"0", -1}, {"4", -1},
                                                     {"", -1}, {"1.5", -1}, {"12", -1}};
    for (const auto& [value, scale] : cases)
    {
        const char* argv[] = {"torvo_player", "--screen-scale", value};
        PlayerOptions options;
        std::string error;
        const PlayerOptionsResult result = ParsePlayerOptions(3, argv, options, error);
        if (scale > 0)
        {
            EXPECT_EQ(result, PlayerOptionsResult::kRun) << value << ": " << error;
            EXPECT_EQ(options.screenScale, scale) << value;
        }
        else
        {
            EXPECT_EQ(result, PlayerOptionsResult::kError) << value;
            EXPECT_EQ(error, std::string("--screen-scale expects 1, 2 or 3 pixels per point, got '") + value + "'");
        }
    }
    // 0 cannot be typed, since the table has it refused, so it always means that no scale was
    // asked for.
    EXPECT_EQ(PlayerOptions().screenScale, 0);
}

// --idle-real-seconds: the real time the idle window must span too, whole seconds from 0 to 3600 (default
// -1: the idle window's own seconds).
TEST(PlayerOptionsIdleSeconds, RealTimeRangeAndDefault)
{
    // 0 is a valid choice here, unlike for --idle-seconds, which is why the branch below tests for
    // zero or more.
    const std::pair<const char*, int32_t> cases[] = {{"0", 0}, {"3600", 3600}, {"5", 5}, {"3601", -1},
                                                     {"", -1}, {"5s", -1}, {"-1", -1}};
    for (const auto& [value, seconds] : cases)
    {
        // Both idle options are given together. Their names are alike and their fields are
        // separate, so the value 20 must survive whatever --idle-real-seconds is set to.
        const char* argv[] = {"torvo_player", "--idle-seconds", "20", "--idle-real-seconds", value};
        PlayerOptions options;
        std::string error;
        const PlayerOptionsResult result = ParsePlayerOptions(5, argv, options, error);
        if (seconds >= 0)
        {
            EXPECT_EQ(result, PlayerOptionsResult::kRun) << value << ": " << error;
            EXPECT_EQ(options.idleRealSeconds, seconds) << value;
            EXPECT_EQ(options.idleSeconds, 20) << value;
        }
        else
        {
            EXPECT_EQ(result, PlayerOptionsResult::kError) << value;
            EXPECT_EQ(error,
                      std::string("--idle-real-seconds expects whole seconds from 0 to 3600, got '") + value + "'");
        }
    }
    EXPECT_EQ(PlayerOptions().idleRealSeconds, -1);
}

// The environment settings are checked as options are: an unknown value is an error naming the setting
// and the value; unset and empty keep the default.
TEST(PlayerEnvironment, UnknownValuesAreErrorsNamingTheSetting)
{
    // Stands in for the process environment, so the test neither reads nor changes the real one.
    // Being static, it can be used in the lambda below without a capture.
    static std::map<std::string, std::string> s_Env;
    const auto lookup = [](const char* name) -> const char*
    {
        // Null means unset, as with getenv; a setting present but empty gives "" instead. The
        // returned pointer goes into the map's own string and is good only until s_Env changes.
        const auto it = s_Env.find(name);
        return it != s_Env.end() ? it->second.c_str() : nullptr;
    };
    struct Case
    {
        const char* name;
        const char* value;
        const char* error; // "" accepted
    };
    // For TORVO_APP_ROOT a path that does not exist yet is accepted, and only one that is already
    // a plain file is refused. That row relies on /proc/self/status, so it needs a Linux-style
    // /proc.
    const Case cases[] = {
        {"TORVO_NET_REACHABILITY", "carrier", ""},
        {"TORVO_NET_REACHABILITY", "", ""},
        {"TORVO_NET_REACHABILITY", "bogus", "TORVO_NET_REACHABILITY expects none|carrier|local, got 'bogus'"},
        {"TORVO_AUDIO_OUTPUT", "capture", ""},
        {"TORVO_AUDIO_OUTPUT", "bogus", "TORVO_AUDIO_OUTPUT expects nosound|capture|sdl, got 'bogus'"},
        {"TORVO_DEVICE_CLOCK", "1700000000", ""},
        {"TORVO_DEVICE_CLOCK", "soon", "TORVO_DEVICE_CLOCK expects whole seconds since 1970, got 'soon'"},
        {"TORVO_DRAWN_FRAMES", "stored", ""},
        {"TORVO_DRAWN_FRAMES", "checked", "TORVO_DRAWN_FRAMES expects all|stored, got 'checked'"},
        {"TORVO_FRAME_TIMES", "60", ""},
        {"TORVO_FRAME_TIMES", "10000", ""},
        {"TORVO_FRAME_TIMES", "0", "TORVO_FRAME_TIMES expects a count of frames from 1 to 10000, got '0'"},
        {"TORVO_FRAME_TIMES", "10001", "TORVO_FRAME_TIMES expects a count of frames from 1 to 10000, got '10001'"},
        {"TORVO_FRAME_TIMES", "-5", "TORVO_FRAME_TIMES expects a count of frames from 1 to 10000, got '-5'"},
        {"TORVO_FRAME_TIMES", "99999999999", "TORVO_FRAME_TIMES expects a count of frames from 1 to 10000, got '99999999999'"},
        {"TORVO_TIME_SERVER", "http://127.0.0.1:9", ""},
        {"TORVO_TIME_SERVER", "not a url",
         "TORVO_TIME_SERVER expects an http:// or https:// URL with a host, got 'not a url'"},
        {"TORVO_APP_ROOT", "/", ""},
        {"TORVO_APP_ROOT", "/does/not/exist/yet", ""},
        {"TORVO_APP_ROOT", "/proc/self/status", "TORVO_APP_ROOT expects a folder, got the file '/proc/self/status'"},
    };
    for (const Case& c : cases)
    {
        // Replaces the whole map, so one setting is present at a time and the others read as
        // unset. An accepted row thus also shows that unset settings raise no error.
        s_Env = {{c.name, c.value}};
        std::string error;
        EXPECT_EQ(CheckPlayerEnvironment(lookup, error), c.error[0] == '\0') << c.name << "=" << c.value;
        // Checked for accepted rows as well, where the message must stay empty.
        EXPECT_EQ(error, c.error) << c.name << "=" << c.value;
    }
    s_Env.clear();
}

// The path options create their file (or --write-frames its folder) where it is named; a missing folder
// along the path is an error naming it, never made.
TEST(PlayerPaths, AMissingFolderIsNamedAndNotMade)
{
    const std::string missing = ::testing::TempDir() + "player-paths-missing";
    // Clears what an earlier run may have left; if the folder existed, the last check of the test
    // would fail for the wrong reason.
    std::filesystem::remove_all(missing);
    struct Case
    {
        const char* option;
        // A pointer to the string member that holds this option's path. It is null for
        // --screenshot, whose paths sit in a list.
        std::string PlayerOptions::*path;
    };
    const Case cases[] = {{"--write-frames", &PlayerOptions::writeFrames},
                          {"--last-frame", &PlayerOptions::lastFrame},
                          {"--capture-audio", &PlayerOptions::captureAudio},
                          {"--screenshot", nullptr}};
    for (const Case& c : cases)
    {
        PlayerOptions options;
        std::string error;
        // A screenshot's path: the second of two, so that every one is checked.
        auto set = [&](const std::string& path)
        {
            // Stores the path where the option would have put it, without the parser. The
            // screenshot branch assigns the whole list, so a later call replaces the earlier
            // entries.
            if (c.path != nullptr)
                options.*c.path = path;
            else
                options.screenshots = {{5, "out.png", 1}, {9, path, 1}};
        };
        set(missing + "/deeper/out.png");
        // The parent folder is what counts. With a temporary folder of /tmp/, the path is
        // /tmp/player-paths-missing/deeper/out.png and the message names
        // /tmp/player-paths-missing/deeper, though the folder above it is missing too.
        EXPECT_FALSE(CheckPlayerPaths(options, error)) << c.option;
        EXPECT_EQ(error, std::string(c.option) + " " + missing + "/deeper/out.png: the folder " + missing +
                             "/deeper does not exist");
        set(::testing::TempDir() + "out.png");
        // The folder exists, so the path passes whether or not out.png is there yet.
        EXPECT_TRUE(CheckPlayerPaths(options, error)) << c.option << ": " << error;
        set("out.png");
        // A bare name has no folder part to look for and must not be reported as lying in a
        // missing one.
        EXPECT_TRUE(CheckPlayerPaths(options, error)) << c.option << ": " << error;
    }
    // Looks at the topmost missing folder after all the options have been tried: had any check
    // created the path, this folder would now exist.
    EXPECT_FALSE(std::filesystem::exists(missing));
}
