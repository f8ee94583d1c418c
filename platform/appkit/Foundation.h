#pragma once
// Foundation-level services of the application platform: the clock, the main run loop and main queue, the
// notification centre, user defaults, bundles, frameworks loaded at run time and the application's folders.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/Value.h"

namespace ak
{
// ---- Clock ----------------------------------------------------------------------------------------------
// Monotonic ticks of one nanosecond: the headless back end's virtual clock, else the system's monotonic
// clock (starting near 0 at the first call).
uint64_t AbsoluteTime();
// AbsoluteTime in seconds.
double CurrentMediaTime();

// ---- Main thread, run loop and main queue -----------------------------------------------------------------
// The thread that created the application (or first asked); the run loop and UI objects belong to it.
bool IsMainThread();
void MarkCurrentThreadAsMain();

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

// ---- Application folders
// ------------------------------------------------------------------------------------ The application's
// sandbox: $TORVO_APP_ROOT when set (Documents, Library, Library/Caches and Library/Preferences below it),
// else the XDG folders with a "torvo3d" sub-folder (documents in $XDG_DATA_HOME or ~/.local/share, library
// and caches in $XDG_CACHE_HOME or ~/.cache, preferences in $XDG_CONFIG_HOME or ~/.config). Empty when there
// is no home folder. Folders are not created here.
enum class SearchPathDirectory
{
    Documents,
    Library,
    Caches,
    Preferences
};
std::string SearchPathForDirectory(SearchPathDirectory directory);

// ---- User defaults
// ---------------------------------------------------------------------------------------------- A typed
// key-value store kept in one text file, "torvo.defaults" in the preferences folder. Each line is
// "key=type:value" with type s (string), i (integer), r (real), b (bool, "1" or "0"), a (array of strings,
// items joined by new lines, each item with "%" and new lines percent-escaped); backslash escapes "\\",
// "\n", "\r", "=" and a leading "#"; lines starting with "#" are comments. Entries of unknown types are kept
// as they are. Writes go to a temporary file that is then renamed over the store, and merge with what
// other writers put in the file meanwhile: only keys changed here are replaced or removed.
// The registration domain (RegisterDefaults) answers reads for keys the file lacks and is never written.
class UserDefaults
{
public:
    static UserDefaults& Standard();
    // A store on its own file (tests and tools).
    explicit UserDefaults(std::string path);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The store file; empty when there is no preferences folder (the store then lives in memory).
    std::string Path() const;
    // Points the standard store at another file and forgets what it had loaded (tests).
    static void SetStandardPathForTests(const std::string& path);

    Value ObjectForKey(const std::string& key) const;
    // Stores a value: bools, integers, reals, strings and arrays of strings persist; other kinds are
    // refused (false). Setting Value() removes the key.
    bool SetObject(const std::string& key, const Value& value);
    void SetInteger(const std::string& key, int64_t value) { SetObject(key, Value(value)); }
    void SetBool(const std::string& key, bool value) { SetObject(key, Value(value)); }
    void SetDouble(const std::string& key, double value) { SetObject(key, Value(value)); }
    void SetString(const std::string& key, const std::string& value) { SetObject(key, Value(value)); }
    void RemoveObject(const std::string& key);

    // Every key and value: the file's entries over the registration domain, in key order.
    Value DictionaryRepresentation() const;
    void RegisterDefaults(const Value& dictionary);

    // Writes pending changes; answers false when the file could not be written (the changes stay pending).
    bool Synchronize();
    bool HasPendingChanges() const;
    // Text of the last write failure, empty when the last write succeeded.
    std::string LastError() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_Impl;
};

// Key of the preferred languages array in the registration domain ("en", "pt-BR", ...).
extern const char* const kAppleLanguagesKey;

// ---- Bundles
// ----------------------------------------------------------------------------------------------------- A
// bundle is a folder; its information dictionary comes from the file "Info.txt" at its root, in the user
// defaults line format (see UserDefaults). A missing or unreadable file gives an empty dictionary.
class Bundle
{
public:
    // The application bundle: the folder given to SetMainBundlePath, else $TORVO_BUNDLE, else the folder
    // of the running executable.
    static Bundle& Main();
    static void SetMainBundlePath(const std::string& path);

    explicit Bundle(std::string path);
    const std::string& BundlePath() const { return m_Path; }
    const Value& InfoDictionary() const { return m_Info; }
    // The info entry, or a None value.
    Value ObjectForInfoKey(const std::string& key) const;
    // Path of name.type inside the bundle when such a file exists, else empty.
    std::string PathForResource(const std::string& name, const std::string& type) const;

    // Parses the line format of user defaults into a dictionary (exposed for tools and tests).
    static Value ParseDefaultsText(const std::string& text);
    static std::string FormatDefaultsText(const Value& dictionary);

private:
    std::string m_Path;
    Value m_Info;
};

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
