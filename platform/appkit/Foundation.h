#pragma once
// Foundation-level services of the application platform: the clock, the main run loop and main queue, the
// notification centre and frameworks loaded at run time. The platform facts (folders, user defaults,
// bundles) are declared in Facts.h, which lives in a library of its own that the engine and the SDK link.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/Facts.h"
#include "platform/appkit/MainThread.h"
#include "platform/appkit/Value.h"

namespace ak
{
// ---- Clock ----------------------------------------------------------------------------------------------
// Monotonic ticks of one nanosecond: the headless back end's virtual clock, else the system's monotonic
// clock (starting near 0 at the first call).
uint64_t AbsoluteTime();
// AbsoluteTime in seconds.
double CurrentMediaTime();

// ---- Run loop and main queue ------------------------------------------------------------------------
// The main thread (IsMainThread, MarkCurrentThreadAsMain) is declared in MainThread.h.

// Queues fn on the main queue; safe from any thread. Blocks run in order on a later turn of the main run
// loop.
void DispatchMainAsync(std::function<void()> fn);

class RunLoop
{
public:
    static RunLoop& Main();

    // Runs fn on a turn of the run loop once delaySeconds have passed (0: the next turn).
    void PerformAfter(double delaySeconds, std::function<void()> fn);
    // One turn: due timers, then main-queue blocks (including those queued while they run, to a limit).
    // Answers the number of callbacks run.
    int RunOnce();
    // Lets the back end deliver input that is already pending, without waiting.
    void AcceptPendingInput();
    // Discards every timer and queued block (tests).
    void ResetForTests();
    // Time of the earliest pending timer, or a negative value when there is none.
    double NextTimerTime() const;
    bool HasPendingWork() const;
};

// ---- Notification centre ----------------------------------------------------------------------------------
struct Notification
{
    std::string name;
    const void* object = nullptr;
    Value userInfo;
};

class NotificationCenter
{
public:
    using Token = uint64_t;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& Default();

    // Observes notifications of this name (empty: every name), from this sender (null: any sender).
    Token AddObserver(const std::string& name, const void* object, Handler handler);
    void RemoveObserver(Token token);
    // Delivers synchronously on the calling thread to the observers registered when posting starts.
    void Post(const std::string& name, const void* object = nullptr, Value userInfo = Value());
    size_t ObserverCount() const;
    void RemoveAllObservers();
};

// Notification names the platform posts.
extern const char* const kApplicationDidFinishLaunchingNotification;
extern const char* const kApplicationDidBecomeActiveNotification;
extern const char* const kApplicationWillResignActiveNotification;
extern const char* const kApplicationDidEnterBackgroundNotification;
extern const char* const kApplicationWillEnterForegroundNotification;
extern const char* const kApplicationWillTerminateNotification;
extern const char* const kApplicationDidReceiveMemoryWarningNotification;
extern const char* const kApplicationSignificantTimeChangeNotification;
extern const char* const kApplicationWillChangeStatusBarFrameNotification;
extern const char* const kApplicationWillChangeStatusBarOrientationNotification;
extern const char* const kScreenDidConnectNotification;
extern const char* const kScreenDidDisconnectNotification;
extern const char* const kDeviceOrientationDidChangeNotification;

// ---- Frameworks loaded at run time
// -------------------------------------------------------------------------- A framework class object.
// Callers find it by name and ask for the interface they need with dynamic_cast.
class FrameworkClass
{
public:
    virtual ~FrameworkClass() = default;
};

class Framework
{
public:
    virtual ~Framework() = default;
    // An exported function or object by symbol name, or null.
    virtual void* Symbol(const std::string& name)
    {
        (void)name;
        return nullptr;
    }
    // A class by name, or null.
    virtual FrameworkClass* Class(const std::string& name)
    {
        (void)name;
        return nullptr;
    }
};

// Loads a framework by its platform path (for example "/System/Library/Frameworks/Metal.framework").
// Every framework is absent on this platform unless one was installed for that path; answers null then.
std::shared_ptr<Framework> LoadFramework(const std::string& path);
// Looks a symbol up in every loaded framework (the running program's symbol table); null when none has it.
void* LookupProgramSymbol(const std::string& name);
// Test hooks: make a framework present (null removes it) and unload everything.
void InstallFramework(const std::string& path, std::shared_ptr<Framework> framework);
void UninstallAllFrameworks();

extern const char* const kMetalFrameworkPath;
extern const char* const kGameKitFrameworkPath;
extern const char* const kAdSupportFrameworkPath;
extern const char* const kGameControllerFrameworkPath;
extern const char* const kQuartzCoreFrameworkPath;
} // namespace ak
