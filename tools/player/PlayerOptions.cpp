/*
 * Parses a command line into PlayerOptions and checks TORVO_ environment variables and output
 * folders. ParsePlayerOptions walks argv once: a word starting with two dashes is looked up in
 * kOptions and its Kind picks the switch case that checks and stores the value, while one-dash
 * words and the words after them go to engineArguments. CheckPlayerPaths reads the filled options,
 * so it belongs after a successful parse; CheckPlayerEnvironment depends on neither. They stop at
 * the first problem, put a message in error and return false or kError. The tables are constant
 * and no state outlives a call.
 */
#include "tools/player/PlayerOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace
{
// Links a row of kOptions to its case in ParsePlayerOptions. A new option needs a value here, a
// row, a case and its usage text; the switch has no default, so a kind without a case would be
// accepted and do nothing.
enum class Kind
{
    kFrames,
    kBundle,
    kScript,
    kWindow,
    kCheckBuiltins,
    kNullGfx,
    kGfx,
    kGfxPluginProbe,
    kWriteFrames,
    kLastFrame,
    kCaptureAudio,
    kScreenshot,
    kJobWorkers,
    kPlatform,
    kTimeServer,
    kTestAds,
    kGIDebug,
    kReachability,
    kIdleSeconds,
    kIdleRealSeconds,
    kScreenScale,
    kHelp,
};

struct OptionInfo
{
    const char* name;
    Kind kind;
    // Also the placeholder shown when the value is missing, as in "--frames expects N (missing
    // value)".
    const char* valueName; // null for a flag
};

const OptionInfo kOptions[] = {
    {"--frames", Kind::kFrames, "N"},
    {"--bundle", Kind::kBundle, "FOLDER"},
    {"--script", Kind::kScript, "EVENTS"},
    {"--window", Kind::kWindow, nullptr},
    {"--check-builtins", Kind::kCheckBuiltins, nullptr},
    {"--null-gfx", Kind::kNullGfx, nullptr},
    {"--gfx", Kind::kGfx, "API"},
    {"--gfx-plugin-probe", Kind::kGfxPluginProbe, nullptr},
    {"--write-frames", Kind::kWriteFrames, "DIR"},
    {"--last-frame", Kind::kLastFrame, "FILE"},
    {"--capture-audio", Kind::kCaptureAudio, "FILE.wav"},
    {"--screenshot", Kind::kScreenshot, "REFRESH:PATH[:N]"},
    {"--job-workers", Kind::kJobWorkers, "N"},
    {"--platform", Kind::kPlatform, "CODE"},
    {"--time-server", Kind::kTimeServer, "URL"},
    {"--test-ads", Kind::kTestAds, "SECONDS"},
    {"--gi-debug", Kind::kGIDebug, "TYPE"},
    {"--reachability", Kind::kReachability, "flag|system|system:HOST"},
    {"--idle-seconds", Kind::kIdleSeconds, "N"},
    {"--idle-real-seconds", Kind::kIdleRealSeconds, "N"},
    {"--screen-scale", Kind::kScreenScale, "N"},
    {"--help", Kind::kHelp, nullptr},
};

// Matches the whole name with case, unlike the engine options, so "--Frames" is unknown. The
// caller cuts off any "=value" first. The result points into the constant table and stays valid
// for the whole run.
const OptionInfo* FindOption(const std::string& name)
{
    for (const OptionInfo& option : kOptions)
    {
        if (name == option.name)
            return &option;
    }
    return nullptr;
}

// The one-dash options some part of the engine reads.
const char* const kEngineOptions[] = {
    "batchmode",      "automated",
    "runNativeTests", "stackTraceLogType",
    "debugallocator", "fmoddebuglevel",
    "fmodprofiler",   "force-gfx-direct",
    "force-gfx-st",   "force-gfx-mt",
    "force-gfx-jobs", "no-extensions",
    "force-clamped",  "force-desktop-glcontext",
};

bool EqualIgnoringAsciiCase(const char* a, const char* b)
{
    // Stops at the first difference or at the end of the shorter text. Only A to Z are folded, so
    // the result does not depend on the locale.
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
    {
        const char x = *a >= 'A' && *a <= 'Z' ? (char)(*a - 'A' + 'a') : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? (char)(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
    }
    // True only when both texts ended together: "force-gfx" against "force-gfx-st" stops with '\0'
    // against '-' and is no match.
    return *a == *b;
}

// Accepts decimal digits only, from 1 to kMaxPlayerFrames, and leaves frames untouched on failure.
// It reads both the --frames count and the REFRESH part of --screenshot.
bool ParseFrames(const std::string& text, int64_t& frames)
{
    // strtoll would skip leading spaces and take a sign, so " 5" and "+5" have to be refused
    // before it runs.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    // strtoll sets errno on overflow but never clears it, so an old error would otherwise make a
    // good number fail.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // The end pointer must have reached the terminator, which refuses "12x" although strtoll reads
    // 12 from it.
    if (errno != 0 || *end != '\0' || value < 1 || value > kMaxPlayerFrames)
        return false;
    frames = value;
    return true;
}

// The --platform error message and the usage text spell this limit out as 40, so they have to
// change along with it.
constexpr int kMaxPlatformCode = 40;

bool ParseJobWorkers(const std::string& text, int32_t& workers)
{
    // Three digits at most keep atoi far from overflow, and "007" still reads as 7. The empty test
    // is needed because find_first_not_of finds nothing wrong in an empty string, which atoi would
    // then read as 0, a valid count.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int value = std::atoi(text.c_str());
    if (value > kMaxJobWorkers)
        return false;
    workers = value;
    return true;
}
// "http://HOST..." or "https://HOST...", without spaces.
bool IsServiceUrl(const std::string& value)
{
    size_t host = 0;
    if (value.rfind("http://", 0) == 0)
        host = 7;
    else if (value.rfind("https://", 0) == 0)
        host = 8;
    else
        return false;
    return value.size() > host && value[host] != '/' && value[host] != ':' &&
           value.find_first_of(" \t\r\n") == std::string::npos;
}

// The settings with a fixed set of values, and the values.
struct EnvironmentSetting
{
    const char* name;
    // A setting with a list accepts exactly these words, case included.
    std::vector<const char*> values; // empty: whole seconds
};

const EnvironmentSetting kEnvironmentSettings[] = {
    {"TORVO_NET_REACHABILITY", {"none", "carrier", "local"}},
    {"TORVO_AUDIO_OUTPUT", {"nosound", "capture", "sdl"}},
    {"TORVO_DEVICE_CLOCK", {}},
    {"TORVO_DRAWN_FRAMES", {"all", "stored"}},
};

// The folder a path option's file goes into, when that folder does not exist ("" when it does).
std::string MissingFolderOf(const std::string& path)
{
    // With an error code is_directory reports failure instead of throwing, so a folder that can't
    // be examined counts as missing.
    std::error_code code;
    // For "shots/a.png" this is "shots". For a bare "a.png" it is empty, meaning the current
    // folder, and nothing is reported missing.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty() || std::filesystem::is_directory(parent, code))
        return std::string();
    return parent.string();
}
} // namespace

// Reads variables through lookup, which returns null for an unset one, so a caller can pass
// something other than the real environment. It stops at the first bad value; on success error
// keeps whatever it held.
bool CheckPlayerEnvironment(const char* (*lookup)(const char* name), std::string& error)
{
    for (const EnvironmentSetting& setting : kEnvironmentSettings)
    {
        const char* raw = lookup(setting.name);
        // An empty variable counts as unset, here and in the three checks after the loop.
        if (raw == nullptr || raw[0] == '\0')
            continue;
        const std::string value = raw;
        bool known = false;
        std::string expected;
        if (setting.values.empty())
        {
            // Eighteen digits always fit a signed 64-bit integer, whose largest value has
            // nineteen. The text is only checked here, not converted.
            known = value.size() <= 18 && value.find_first_not_of("0123456789") == std::string::npos;
            expected = "whole seconds since 1970";
        }
        // Goes through the whole list even after a match, because the loop also builds the text
        // for the message, such as "none|carrier|local". For a setting in whole seconds the list
        // is empty and the loop does nothing.
        for (const char* allowed : setting.values)
        {
            known = known || value == allowed;
            expected += (expected.empty() ? "" : "|") + std::string(allowed);
        }
        if (!known)
        {
            error = std::string(setting.name) + " expects " + expected + ", got '" + value + "'";
            return false;
        }
    }
    if (const char* times = lookup("TORVO_FRAME_TIMES"); times != nullptr && times[0] != '\0')
    {
        const std::string value = times;
        // The size and digit tests must come first: std::stoi throws on text without a number and
        // on overflow, and the short circuit keeps it away from such input. "0" passes both tests
        // and is refused by the lower bound.
        if (value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(value) < 1 || std::stoi(value) > 10000)
        {
            error = "TORVO_FRAME_TIMES expects a count of frames from 1 to 10000, got '" + value + "'";
            return false;
        }
    }
    if (const char* url = lookup("TORVO_TIME_SERVER"); url != nullptr && url[0] != '\0' && !IsServiceUrl(url))
    {
        error = std::string("TORVO_TIME_SERVER expects an http:// or https:// URL with a host, got '") + url + "'";
        return false;
    }
    if (const char* root = lookup("TORVO_APP_ROOT"); root != nullptr && root[0] != '\0')
    {
        std::error_code code;
        // Only an existing path that is not a folder is an error. A path that does not exist
        // passes this check.
        if (std::filesystem::exists(root, code) && !std::filesystem::is_directory(root, code))
        {
            error = std::string("TORVO_APP_ROOT expects a folder, got the file '") + root + "'";
            return false;
        }
    }
    return true;
}

// Looks at the disk, which the parser does not do, so a mistyped output folder can be reported
// before any output is written. Only the containing folder is checked: for "--write-frames
// out/run1", "out" must exist but "run1" need not.
bool CheckPlayerPaths(const PlayerOptions& options, std::string& error)
{
    // Holds pointers into options rather than copies; they are used only during this call.
    const std::pair<const char*, const std::string*> paths[] = {
        {"--write-frames", &options.writeFrames},
        {"--last-frame", &options.lastFrame},
        {"--capture-audio", &options.captureAudio},
    };
    auto check = [&error](const char* name, const std::string& path)
    {
        // An empty path means the option was not given, since the parser refuses empty values for
        // these options.
        if (path.empty())
            return true;
        if (const std::string missing = MissingFolderOf(path); !missing.empty())
        {
            error = std::string(name) + " " + path + ": the folder " + missing + " does not exist";
            return false;
        }
        return true;
    };
    for (const auto& [name, path] : paths)
        if (!check(name, *path))
            return false;
    // Screenshots are a list, so they are checked apart from the single paths, with the same rule
    // and message.
    for (const PlayerOptions::Screenshot& shot : options.screenshots)
        if (!check("--screenshot", shot.path))
            return false;
    return true;
}

// Expects the argument with its one dash and compares what follows it, ignoring ASCII case:
// "-BatchMode" is known, "batchmode" and "--batchmode" are not.
bool IsKnownEngineOption(const std::string& argument)
{
    if (argument.size() < 2 || argument[0] != '-')
        return false;
    for (const char* option : kEngineOptions)
        if (EqualIgnoringAsciiCase(argument.c_str() + 1, option))
            return true;
    return false;
}

// One string literal, so the pointer stays valid and nobody frees it. Ranges and defaults are
// written out by hand here; when a limit in the parser changes, this text has to change too.
const char* PlayerUsageText()
{
    return "usage: torvo_player [--bundle FOLDER] [--frames N] [--window] [--script EVENTS]\n"
           "                    [--check-builtins] [--null-gfx] [--gfx API] [--gfx-plugin-probe]\n"
           "                    [--write-frames DIR]\n"
           "                    [--last-frame FILE] [--screenshot REFRESH:PATH[:N]] [--job-workers N]\n"
           "                    [--capture-audio FILE.wav] [--platform CODE] [--time-server URL]\n"
           "                    [--gi-debug TYPE] [--reachability flag|system|system:HOST]\n"
           "                    [engine options]\n"
           "  --bundle FOLDER   the bundle folder holding \"Data\" (default: $TORVO_BUNDLE, else the\n"
           "                    program's folder)\n"
           "  --frames N        stop after N display refreshes, 1 to 100000000 (default 300); at 60\n"
           "                    refreshes a second, the sample's scripts update on every second one\n"
           "  --window          run in a window (headless when none can be opened); --frames applies\n"
           "  --script EVENTS   scripted lifecycle and input events, \"<refresh>:<command>;...\"\n"
           "  --check-builtins  load a few built-in resources after the start-up with graphics\n"
           "  --null-gfx        run on the null graphics device, which draws nothing\n"
           "  --gfx API         the graphics device: gles (OpenGL ES, the default) or metal (the Metal\n"
           "                    device over the OpenGL ES-backed Metal layer)\n"
           "  --gfx-plugin-probe\n"
           "                    a native plug-in that prints the graphics device events it receives\n"
           "  --write-frames DIR\n"
           "                    write every presented frame to DIR as frame-NNNNN.png\n"
           "  --last-frame FILE write the last presented frame as a PNG when the player stops\n"
           "  --capture-audio FILE.wav\n"
           "                    mix the sound on the capture output, paced by the player's clock, and\n"
           "                    write it as 16-bit WAV at the output rate when the player stops\n"
           "  --screenshot REFRESH:PATH[:N]\n"
           "                    store the frame presented at that refresh as a PNG at PATH, N times the\n"
           "                    screen size (default 1); given again, one PNG for each\n"
           "  --job-workers N   the job queue's worker threads, 0 to 128 (0: none; default: one fewer\n"
           "                    than the processors)\n"
           "  --platform CODE   the platform code scripts see, 0 to 40 (default 8, this player's; with\n"
           "                    another the UI's text fields edit in place from keys)\n"
           "  --time-server URL the session service the game asks for the server time (default:\n"
           "                    $TORVO_TIME_SERVER; none: this machine's clock); its access token and\n"
           "                    shared secret are $TORVO_TIME_SERVER_TOKEN and $TORVO_TIME_SERVER_SECRET\n"
           "  --test-ads SECONDS\n"
           "                    the rewarded-video network serves test ads: every placement has a\n"
           "                    video, which plays SECONDS (0.5 to 600) and ends completed\n"
           "  --gi-debug TYPE   after each camera, the realtime GI texture TYPE (0 to 7; 2 the output, 3\n"
           "                    the input lighting) of the GI scene's first renderer in the lower-left\n"
           "                    corner, framed\n"
           "  --reachability flag|system|system:HOST\n"
           "                    how the game checks that its online services can be reached: flag (the\n"
           "                    default) asks the network reachability only; system looks the services\n"
           "                    host (or HOST) up and connects to its port 80\n"
           "  --idle-seconds N  a run its pilots drive fails when they make no new step for N seconds\n"
           "                    of its clock (1 to 3600, default 60)\n"
           "  --screen-scale N  the headless screen's pixels per point, 1 to 3 (default 2: 750x1334\n"
           "                    pixels; 1 draws a quarter of the pixels, for a run no picture checks)\n"
           "  --idle-real-seconds N\n"
           "                    the idle window names a stall only once it has lasted N seconds of\n"
           "                    real time too (0 to 3600, default: the --idle-seconds value; 0: by the\n"
           "                    run's clock alone, for a run that waits on no other process or server)\n"
           "  --help            print this text\n"
           "Engine options keep their one-dash form and pass through: -batchmode, -automated,\n"
           "-runNativeTests, -stackTraceLogType None|ScriptOnly|Full, -force-gfx-direct,\n"
           "-force-gfx-st, -force-gfx-mt, ...\n"
           "Environment: TORVO_NET_REACHABILITY=none|carrier|local sets the network reachability the\n"
           "game sees (default: the machine's, from its default route and interfaces);\n"
           "TORVO_DEVICE_CLOCK=SECONDS holds the device's wall clock at those seconds since 1970 UTC;\n"
           "TORVO_AUDIO_OUTPUT=nosound|capture|sdl picks the sound output; TORVO_APP_ROOT=FOLDER holds\n"
           "the data folders; TORVO_DRAWN_FRAMES=stored draws only the frames whose picture is taken (a\n"
           "screenshot's, the run's last; with --write-frames those TORVO_WRITTEN_FRAMES lists, e.g. \"1 60\",\n"
           "and those in which a pilot's run printed a line), for runs that check a few frames. Another value is\n"
           "an error.\n"
           "TORVO_FRAME_TIMES=N prints at the stop the mean time between the last N presented frames\n"
           "(wall clock and the process's CPU time; 1 to 10000).\n"
           "SIGTERM and SIGINT stop the player at the end of the frame (exit code 143 and 130).\n";
}

// Resets options and error first, so nothing carries over from an earlier call. After kError the
// options before the bad one are already stored, so options should be used only on kRun or kHelp.
// Unknown engine options do not fail the parse; they only add to warnings.
PlayerOptionsResult ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options,
                                       std::string& error)
{
    options = PlayerOptions();
    error.clear();
    // Keeps the shape of an argv, with the program name at index 0 even when argc is 0.
    options.engineArguments.push_back(argc > 0 && argv[0] != nullptr ? argv[0] : "torvo_player");
    // True while plain words may still belong to an engine option. In "-stackTraceLogType Full" it
    // lets "Full" pass through; without the option before it, "Full" is an error.
    bool afterEngineOption = false;
    for (int i = 1; i < argc; ++i)
    {
        // A null entry is read as an empty word, so it is refused or passed on like any other
        // plain word.
        const std::string argument = argv[i] != nullptr ? argv[i] : "";
        if (argument.rfind("--", 0) != 0)
        {
            // An engine option, or a word following one (its value).
            if (argument.size() > 1 && argument[0] == '-')
            {
                afterEngineOption = true;
                if (!IsKnownEngineOption(argument))
                {
                    // Looks back through the earlier arguments so that a repeated unknown option
                    // warns once: with "-foo -FOO" only the first gives a warning. Both are still
                    // passed on.
                    bool named = false;
                    for (int k = 1; k < i && !named; ++k)
                        named = argv[k] != nullptr && EqualIgnoringAsciiCase(argv[k], argument.c_str());
                    if (!named)
                        options.warnings.push_back("unknown engine option '" + argument +
                                                   "' (passed on; the engine does not read it)");
                }
            }
            else if (!afterEngineOption)
            {
                error = "unexpected argument '" + argument + "' (player options begin with --)";
                return PlayerOptionsResult::kError;
            }
            options.engineArguments.push_back(argument);
            continue;
        }
        // A player option ends the run of engine words. In "-batchmode --frames 5 Full" the 5 is
        // taken as the value of --frames, and "Full" is then an unexpected argument.
        afterEngineOption = false;
        // Splits at the first '=' only, so "--script=a=b" has the value "a=b". Without '=' the
        // position is npos and substr takes the whole argument as the name.
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const OptionInfo* option = FindOption(name);
        if (option == nullptr)
        {
            error = "unknown option '" + name + "'";
            return PlayerOptionsResult::kError;
        }
        // The value is either the text after '=' or the next word, which the loop then skips.
        // "--frames=" gives an empty value for the case below to judge, while "--frames" as the
        // last word is reported as missing. The next word is taken even when it starts with
        // dashes.
        std::string value;
        if (option->valueName == nullptr)
        {
            if (equals != std::string::npos)
            {
                error = name + " takes no value";
                return PlayerOptionsResult::kError;
            }
        }
        else if (equals != std::string::npos)
            value = argument.substr(equals + 1);
        else if (i + 1 < argc && argv[i + 1] != nullptr)
            value = argv[++i];
        else
        {
            error = name + " expects " + option->valueName + " (missing value)";
            return PlayerOptionsResult::kError;
        }
        switch (option->kind)
        {
        case Kind::kFrames:
            if (!ParseFrames(value, options.frames))
            {
                error = "--frames expects a whole number of display refreshes from 1 to 100000000, got '" +
                        value + "'";
                return PlayerOptionsResult::kError;
            }
            break;
        case Kind::kBundle:
            if (value.empty())
            {
                error = "--bundle expects a folder, got an empty value";
                return PlayerOptionsResult::kError;
            }
            options.bundle = value;
            break;
        case Kind::kTimeServer:
            if (!IsServiceUrl(value))
            {
                error = "--time-server expects an http:// or https:// URL with a host, got '" + value + "'";
                return PlayerOptionsResult::kError;
            }
            options.timeServer = value;
            break;
        case Kind::kTestAds:
        {
            char* end = nullptr;
            // The whole text must be a number, so "30s" is refused. Fractions such as "0.5" are
            // allowed; strtod takes the decimal point from the current C locale.
            const double seconds = std::strtod(value.c_str(), &end);
            // NaN fails both comparisons.
            if (value.empty() || end == nullptr || *end != '\0' || !(seconds >= 0.5 && seconds <= 600.0))
            {
                error = "--test-ads expects the test videos' seconds from 0.5 to 600, got '" + value + "'";
                return PlayerOptionsResult::kError;
            }
            options.testAdsSeconds = seconds;
            break;
        }
        case Kind::kScript:
            // Stored as given, even when empty; the events are not parsed here.
            options.script = value;
            break;
        case Kind::kWindow:
            options.window = true;
            break;
        case Kind::kCheckBuiltins:
            options.checkBuiltins = true;
            break;
        case Kind::kNullGfx:
            options.nullGfx = true;
            break;
        case Kind::kGfx:
            if (value == "gles")
                options.gfxApi = PlayerGfxApi::kGLES;
            else if (value == "metal")
                options.gfxApi = PlayerGfxApi::kMetal;
            else
            {
                error = "--gfx expects gles or metal, got '" + value + "'";
                return PlayerOptionsResult::kError;
            }
            break;
        case Kind::kGfxPluginProbe:
            options.gfxPluginProbe = true;
            break;
        case Kind::kWriteFrames:
            if (value.empty())
            {
                error = "--write-frames expects a folder, got an empty value";
                return PlayerOptionsResult::kError;
            }
            // Only emptiness is checked here; whether the containing folder exists is left to
            // CheckPlayerPaths.
            options.writeFrames = value;
            break;
        case Kind::kLastFrame:
            if (value.empty())
            {
                error = "--last-frame expects a file, got an empty value";
                return PlayerOptionsResult::kError;
            }
            options.lastFrame = value;
            break;
        case Kind::kCaptureAudio:
            if (value.empty())
            {
                error = "--capture-audio expects a file, got an empty value";
                return PlayerOptionsResult::kError;
            }
            options.captureAudio = value;
            break;
        case Kind::kScreenshot:
        {
            // REFRESH:PATH[:N]; a last part of digits only is N.
            const size_t colon = value.find(':');
            int64_t refresh = 0;
            std::string path = colon == std::string::npos ? std::string() : value.substr(colon + 1);
            int32_t superSize = 1;
            const size_t last = path.rfind(':');
            if (last != std::string::npos && last + 1 < path.size() &&
                path.find_first_not_of("0123456789", last + 1) == std::string::npos)
            {
                superSize = std::atoi(path.c_str() + last + 1);
                // Cut only after N has been read, because N is taken from the tail of this same
                // string.
                path.resize(last);
            }
            // The colon test comes first, so the part before it is parsed only when there is one.
            // Refresh is a local value, and a bad screenshot adds nothing to the list.
            if (colon == std::string::npos || !ParseFrames(value.substr(0, colon), refresh) || path.empty() ||
                superSize < 1 || superSize > 16)
            {
                error =
                    "--screenshot expects REFRESH:PATH[:N] with a refresh from 1 and N from 1 to 16, got '" +
                    value + "'";
                return PlayerOptionsResult::kError;
            }
            // Repeating the option adds another entry in command-line order, whereas a second
            // --last-frame replaces the first.
            options.screenshots.push_back({refresh, path, superSize});
            break;
        }
        case Kind::kJobWorkers:
            if (!ParseJobWorkers(value, options.jobWorkers))
            {
                error = "--job-workers expects a whole number of worker threads from 0 to 128, got '" +
                        value + "'";
                return PlayerOptionsResult::kError;
            }
            break;
        case Kind::kPlatform:
        {
            const bool digits = !value.empty() && value.size() <= 2 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            // -1 stands for text that is not one or two digits, so a single range test handles
            // both kinds of bad input. "08" is accepted as 8.
            const int code = digits ? std::atoi(value.c_str()) : -1;
            if (code < 0 || code > kMaxPlatformCode)
            {
                error = "--platform expects a platform code from 0 to 40, got '" + value + "'";
                return PlayerOptionsResult::kError;
            }
            options.platform = code;
            break;
        }
        case Kind::kScreenScale:
        {
            const bool digit = value.size() == 1 && value[0] >= '1' && value[0] <= '3';
            if (!digit)
            {
                error = "--screen-scale expects 1, 2 or 3 pixels per point, got '" + value + "'";
                return PlayerOptionsResult::kError;
            }
            // The check above leaves one character from '1' to '3', so subtracting '0' gives the
            // number: '2' becomes 2.
            options.screenScale = value[0] - '0';
            break;
        }
        case Kind::kGIDebug:
        {
            const bool digit = value.size() == 1 && value[0] >= '0' && value[0] <= '7';
            if (!digit)
            {
                error = "--gi-debug expects a GI texture type from 0 to 7, got '" + value + "'";
                return PlayerOptionsResult::kError;
            }
            options.giDebug = value[0] - '0';
            break;
        }
        case Kind::kReachability:
            if (value == "flag")
                options.systemReachability = false;
            else if (value == "system")
                options.systemReachability = true;
            else if (value.rfind("system:", 0) == 0 && value.size() > 7)
            {
                // The prefix "system:" is 7 characters long, so the host starts at index 7.
                // "system:" with nothing after it fails the size test and is an error.
                options.systemReachability = true;
                options.reachabilityHost = value.substr(7);
            }
            else
            {
                error = "--reachability expects flag, system or system:HOST, got '" + value + "'";
                return PlayerOptionsResult::kError;
            }
            break;
        case Kind::kIdleSeconds:
        {
            const bool digits = !value.empty() && value.size() <= 4 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            // 0 can mark bad text here because it is below the allowed range. Four digits are
            // enough for 3600 and keep atoi from overflowing.
            const int seconds = digits ? std::atoi(value.c_str()) : 0;
            if (seconds < 1 || seconds > 3600)
            {
                error = "--idle-seconds expects whole seconds from 1 to 3600, got '" + value + "'";
                return PlayerOptionsResult::kError;
            }
            options.idleSeconds = seconds;
            break;
        }
        case Kind::kIdleRealSeconds:
        {
            const bool digits = !value.empty() && value.size() <= 4 &&
                                value.find_first_not_of("0123456789") == std::string::npos;
            // Here 0 is a valid value, so bad text has to become -1 instead.
            const int seconds = digits ? std::atoi(value.c_str()) : -1;
            if (seconds < 0 || seconds > 3600)
            {
                error = "--idle-real-seconds expects whole seconds from 0 to 3600, got '" + value + "'";
                return PlayerOptionsResult::kError;
            }
            options.idleRealSeconds = seconds;
            break;
        }
        case Kind::kHelp:
            // Parsing goes on after --help, so a bad option later on the line still gives kError
            // rather than kHelp.
            options.help = true;
            break;
        }
    }
    return options.help ? PlayerOptionsResult::kHelp : PlayerOptionsResult::kRun;
}
