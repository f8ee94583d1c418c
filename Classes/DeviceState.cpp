/*
 * Answers the engine's questions about the device and application by asking the application kit,
 * and keeps answers that need a lookup in file-level variables. In the int variables -1 means not
 * asked yet: the first call computes the answer and later calls read it until the reset. The touch
 * answers build on one another, and the clock counts from a start that the first caller sets.
 * Uncaught exceptions go through a terminate handler that logs them and then runs the handler it
 * replaced.
 */
#include "Classes/DeviceState.h"

#include "Classes/DeviceSettings.h"
#include "Classes/FileSystemPaths.h"
#include "Classes/OSVersion.h"
#include "engine/player/MousePresence.h"
#include "engine/player/bindings/CoreBindings.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/UIKit.h"
#include "platform/net/Reachability.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <typeinfo>

namespace
{
int g_ForceTouch = -1, g_PreciseStylus = -1, g_Pressure = -1, g_IPhone = -1;
int32_t g_Language = -1;
// Read and set are separate, so an absent key is remembered too: the bundle is asked once and the
// answer stays null.
bool g_StoryboardRead = false;
bool g_StoryboardSet = false;
std::string g_Storyboard;
// The clock's start; UINT64_MAX until the first call. Read from several threads.
std::atomic<uint64_t> g_ClockStart{UINT64_MAX};
std::terminate_handler g_PreviousTerminate = nullptr;

// The game view: the root view of the key window's root controller.
ak::View* MainGameView()
{
    ak::Window* window = ak::Application::Shared().KeyWindow();
    if (window == nullptr || window->RootViewController() == nullptr)
        return nullptr;
    return window->RootViewController()->GetView().get();
}

struct LanguageRow
{
    const char* code;
    int32_t value;
};
// The order of rows matters to the two-character search, which takes the first match: "zh" stands
// before its longer forms, so "zh-TW" gives 6, while "zh-HK" matches its own row and gives 41.
const LanguageRow kLanguages[] = {
    {"af", 0},       {"ar", 1},       {"eu", 2},     {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},
    {"zh-Hans", 40}, {"zh-Hant", 41}, {"zh-HK", 41}, {"hr", 31}, {"cs", 7},  {"da", 8},  {"nl", 9},
    {"en", 10},      {"et", 11},      {"fo", 12},    {"fi", 13}, {"fr", 14}, {"de", 15}, {"el", 16},
    {"he", 17},      {"iw", 17},      {"hu", 18},    {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21},
    {"ja", 22},      {"ko", 23},      {"lv", 24},    {"lt", 25}, {"no", 26}, {"nb", 26}, {"pl", 27},
    {"pt", 28},      {"ro", 29},      {"ru", 30},    {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34},
    {"sv", 35},      {"th", 36},      {"tr", 37},    {"uk", 38}, {"vi", 39},
};

void LogUncaught()
{
    // Terminate can also run with no exception in flight; then nothing is printed. Rethrowing is
    // how the handler gets at the exception's type and text.
    if (std::exception_ptr e = std::current_exception())
    {
        try
        {
            std::rethrow_exception(e);
        }
        catch (const std::exception& ex)
        {
            std::fprintf(stderr, "Uncaught exception: %s: %s\n", typeid(ex).name(), ex.what());
        }
        catch (...)
        {
            std::fprintf(stderr, "Uncaught exception: unknown: \n");
        }
    }
    if (g_PreviousTerminate != nullptr)
        g_PreviousTerminate();
    // Reached when there was no previous handler or it came back; a terminate handler must not
    // return.
    std::abort();
}
} // namespace

bool IsForceTouchAvailable()
{
    if (g_ForceTouch < 0)
    {
        ak::View* view = MainGameView();
        g_ForceTouch = GetOSVersionFlags().atLeast9_0 && view != nullptr && view->ForceTouchCapability() == 2;
    }
    return g_ForceTouch != 0;
}

bool IsPreciseStylusAvailable()
{
    if (g_PreciseStylus < 0)
        g_PreciseStylus = GetOSVersionFlags().atLeast9_1 && DeviceIsGeneration27Or30() != 0;
    return g_PreciseStylus != 0;
}

bool IsTouchPressureSupported()
{
    // The stylus is asked about only when force touch is missing, since || stops at the first
    // true.
    if (g_Pressure < 0)
        g_Pressure = IsForceTouchAvailable() || IsPreciseStylusAvailable();
    return g_Pressure != 0;
}

bool IsMultipleTouchEnabled()
{
    ak::View* view = MainGameView();
    return view != nullptr && view->multipleTouchEnabled;
}

// The device has touches only; the desktop window shell reports its mouse to the engine at start-up.
bool IsMousePresent()
{
    return IsShellMousePresent();
}

void StopDeviceOrientationNotifications()
{
    ak::Device& device = ak::Device::Current();
    if (device.IsGeneratingOrientationNotifications())
        device.EndGeneratingOrientationNotifications();
}

bool IsIdleTimerEnabled()
{
    return !ak::Application::Shared().IsIdleTimerDisabled();
}

void SetIdleTimerEnabled(bool enabled)
{
    ak::Application::Shared().SetIdleTimerDisabled(!enabled);
}

bool IsIPhone()
{
    if (g_IPhone < 0)
    {
        const char* machine = DeviceMachine();
        // Compares the first six characters, so "iPhone9,1" counts and "iPad7,3" does not; a null
        // machine gives false.
        g_IPhone = machine != nullptr && std::strncmp(machine, "iPhone", 6) == 0;
    }
    return g_IPhone != 0;
}

int GetDeviceGenerationForScripts()
{
    return DeviceGeneration();
}

int32_t SystemLanguageFromLanguageCode(const char* code)
{
    if (code == nullptr)
        return kDeviceLanguageUnknown;
    for (const LanguageRow& row : kLanguages)
        if (std::strcmp(row.code, code) == 0)
            return row.value;
    // "pt-BR" has no row of its own, so its first two characters find "pt" and give 28. A code
    // shorter than two characters skips this search.
    if (std::strlen(code) >= 2)
        for (const LanguageRow& row : kLanguages)
            if (std::strncmp(row.code, code, 2) == 0)
                return row.value;
    return kDeviceLanguageUnknown;
}

int32_t GetDeviceSystemLanguage()
{
    // The unknown value 42 is not negative, so it is kept like any other answer.
    if (g_Language < 0)
        g_Language = SystemLanguageFromLanguageCode(DeviceLanguage());
    return g_Language;
}

const char* GetLaunchStoryboardName()
{
    if (!g_StoryboardRead)
    {
        g_StoryboardRead = true;
        const ak::Value v = ak::Bundle::Main().ObjectForInfoKey("UILaunchStoryboardName");
        if (v.IsString())
        {
            g_Storyboard = v.AsString();
            g_StoryboardSet = true;
        }
    }
    return g_StoryboardSet ? g_Storyboard.c_str() : nullptr;
}

int GetInternetReachability()
{
    // The zero IPv4 address stands for the internet in general; the flags decide as the script answer does.
    return InternetReachabilityFromFlags(net::GetReachabilityFlags(net::ReachabilityAddress{}));
}

bool SetFileBackupExclusion(const char* path, uint32_t oldFlags, uint32_t newFlags)
{
    const uint32_t kExcluded = 1u | 8u;
    // Old flags 8 with new flags 0 reach the call with false, which removes the mark; old and new
    // flags of 0 call nothing and answer true.
    if ((oldFlags & kExcluded) != 0 && ((oldFlags & 8u) != 0 || (newFlags & kExcluded) != 0))
        return SetDoNotBackUpFlag(path, (newFlags & kExcluded) != 0) != 0;
    return true;
}

double GetTimeSinceStartup()
{
    const uint64_t now = ak::AbsoluteTime();
    uint64_t start = g_ClockStart.load(std::memory_order_acquire);
    // Several threads may make the first call together. One exchange wins; for the others it fails
    // and loads the winner's value into start, so all count from the same moment.
    if (start == UINT64_MAX && g_ClockStart.compare_exchange_strong(start, now, std::memory_order_acq_rel))
        start = now;
    // A thread that read the clock before the winner did would go below zero in unsigned
    // arithmetic; it gets 0 instead. Ticks count as nanoseconds: 2500000000 past the start gives
    // 2.5.
    return now > start ? (double)(now - start) * 1e-9 : 0.0;
}

void PlatformPauseHook(bool paused)
{
    (void)paused;
}

void PlatformFocusHook(bool focused)
{
    (void)focused;
}

void InstallUncaughtExceptionLogging()
{
    std::terminate_handler previous = std::set_terminate(LogUncaught);
    // On a second install the previous handler is LogUncaught itself; storing it would make the
    // handler call itself without end.
    if (previous != LogUncaught)
        g_PreviousTerminate = previous;
}

void ForceNativeCrash()
{
    __builtin_trap();
}

void ResetDeviceStateForTests()
{
    g_ForceTouch = g_PreciseStylus = g_Pressure = g_IPhone = -1;
    g_Language = -1;
    g_StoryboardRead = g_StoryboardSet = false;
    g_Storyboard.clear();
    g_ClockStart.store(UINT64_MAX);
}
