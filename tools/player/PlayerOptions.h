#pragma once
// The player program's own command line. Its options have two dashes ("--frames 300", "--frames=300");
// the engine's options keep their one-dash form ("-batchmode", "-force-gfx-mt", "-stackTraceLogType
// Full") and pass through to the engine unchanged, in order, with the words that follow them.
#include <cstdint>
#include <string>
#include <vector>

// The graphics device --gfx asks for.
enum class PlayerGfxApi
{
    kGLES,
    kMetal,
};

struct PlayerOptions
{
    // Display refreshes to run (at 60 per second of the clock) before the player stops; the sample's
    // scripts update on every second refresh.
    int64_t frames = 300;
    std::string bundle; // empty: $TORVO_BUNDLE, else the program's folder
    std::string script; // --script, headless runs only
    bool window = false;
    bool checkBuiltins = false;
    // --null-gfx: the null graphics device (draws nothing) instead of the device the platform offers.
    bool nullGfx = false;
    // --gfx gles|metal: the OpenGL ES device, or the Metal device over the OpenGL ES-backed Metal layer.
    PlayerGfxApi gfxApi = PlayerGfxApi::kGLES;
    // --gfx-plugin-probe: a native plug-in that finds the graphics interface and prints the device events.
    bool gfxPluginProbe = false;
    // --write-frames DIR: every presented frame written there as frame-NNNNN.png.
    std::string writeFrames;
    // --last-frame FILE: the last presented frame written there as a PNG when the player stops.
    std::string lastFrame;
    // --capture-audio FILE.wav: the sound mixed on the capture output, paced by the player's clock, written
    // there as 16-bit WAV when the player stops.
    std::string captureAudio;
    // --screenshot REFRESH:PATH[:N], once or more: a screenshot of the frame presented at each refresh, N
    // times the screen size, in the order given (a walk through the screens stores one frame of each).
    struct Screenshot
    {
        int64_t refresh = 0;
        std::string path;
        int32_t superSize = 1;
    };
    std::vector<Screenshot> screenshots;
    // --job-workers N: the job queue's worker threads (0: none, jobs run on the threads that wait for
    // them); negative: the queue sizes itself from the processor count.
    int32_t jobWorkers = -1;
    // --platform CODE: the platform code scripts see instead of this player's (negative: the player's).
    int32_t platform = -1;
    // --gi-debug TYPE: the GI debug view of that texture type after each camera (negative: none).
    int32_t giDebug = -1;
    // --screen-scale N: the headless screen's pixels per point (0: the back end's own, 2).
    int32_t screenScale = 0;
    // --time-server URL: the session service answering the game's server-time requests (empty:
    // $TORVO_TIME_SERVER; neither: this machine's clock answers).
    std::string timeServer;
    // --test-ads SECONDS: the rewarded-video network's test mode, its test videos this long (0: off).
    double testAdsSeconds = 0.0;
    // --reachability flag|system|system:HOST: what the game's connectivity checker asks. flag (the
    // default): the engine's reachability flag answers at once; system: the system's name resolution and
    // a TCP connect to port 80, of the services host or of HOST.
    bool systemReachability = false;
    std::string reachabilityHost;
    // --idle-seconds N: a run its pilots drive fails when they make no progress (no pilot step it has not
    // printed before) for N seconds of its clock; a headless run without pilots when its game flow stays in
    // one step (a scene loading, the start-up sequence) that long.
    int32_t idleSeconds = 60;
    // --idle-real-seconds N: the real time the idle window must span as well before a stall is named, for
    // a run waiting on another process or a server, whose time does not pass with the run's clock; -1
    // (the default) takes idleSeconds, 0 names a stall by the run's clock alone.
    int32_t idleRealSeconds = -1;
    bool help = false;
    // The program name and the engine's arguments, for the engine's command line.
    std::vector<std::string> engineArguments;
    // One line per one-dash option the engine does not read (each named once, in order of appearance);
    // such options still pass through, and the player prints the lines and goes on.
    std::vector<std::string> warnings;
};

enum class PlayerOptionsResult
{
    kRun,   // options parsed; run the player
    kHelp,  // --help: print the usage text, exit 0
    kError, // the error text says what was expected; exit 2
};

constexpr int64_t kMaxPlayerFrames = 100000000;
// The job queue's own ceiling.
constexpr int32_t kMaxJobWorkers = 128;

// Parses argv strictly: an unknown "--" option, a missing or malformed value and a stray word are
// errors. On kError `error` holds one line (without the program name).
PlayerOptionsResult ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& options,
                                       std::string& error);
// The environment settings the player and the layers below it read, checked as options are: an unknown
// value is an error naming the setting and the value (unset or empty: the default). `lookup` reads one
// (std::getenv in the player). False with `error` holding one line.
bool CheckPlayerEnvironment(const char* (*lookup)(const char* name), std::string& error);
// The path options' folders: each file (and --write-frames' folder) is created where it is named, in a
// folder that must exist; false with `error` naming the option and the missing folder.
bool CheckPlayerPaths(const PlayerOptions& options, std::string& error);
// True when the engine reads the one-dash option `argument` ("-batchmode"; ASCII case ignored, as the
// engine compares them).
bool IsKnownEngineOption(const std::string& argument);
// The usage text printed by --help and after an error.
const char* PlayerUsageText();
