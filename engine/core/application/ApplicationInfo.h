#pragma once
// Two process-wide objects behind the script API's Application calls: the cache of the
// application's bundle strings, and the list of script callbacks waiting for the advertising
// identifier. Both are created in the start-up pass of the static callback list and destroyed in
// its shut-down pass.
#include "engine/core/threads/Mutex.h"
#include "engine/core/utilities/EngineString.h"

#include <cstdint>

// The application's bundle strings, each filled from the bundle the first time it is asked for
// (GetBundleIdentifier, GetBundleVersion, GetBundleName) and answered from here afterwards.
struct ApplicationInfoCache
{
    EngineString m_BundleIdentifier;
    EngineString m_BundleVersion;
    EngineString m_BundleName;
};

// The cache object (created in the start-up pass, or on first use when asked for earlier).
ApplicationInfoCache& GetApplicationInfoCache();

// A GC handle of the scripting runtime, kept opaque here.
typedef uintptr_t AdvertisingScriptHandle;

// What the request list needs of the scripting bridge; the bridge installs these at start-up.
struct AdvertisingIdentifierScriptingHooks
{
    // Keeps a script object alive until the handle is freed.
    AdvertisingScriptHandle (*gcHandleNew)(void* scriptObject);
    void (*gcHandleFree)(AdvertisingScriptHandle handle);
    // The object held by the handle, or null.
    void* (*gcHandleGetTarget)(AdvertisingScriptHandle handle);
    // Calls the delegate's "Invoke" with (advertisingIdentifier, trackingEnabled, errorMessage).
    // A script exception is logged by the bridge and not passed on.
    void (*invokeDelegate)(void* scriptDelegate, const char* advertisingIdentifier, bool trackingEnabled,
                           const char* errorMessage);
};

// Installs the hooks (null removes them). Without hooks no script callback can be held or run.
void SetAdvertisingIdentifierScriptingHooks(const AdvertisingIdentifierScriptingHooks* hooks);

class AdvertisingIdentifierRequests
{
public:
    AdvertisingIdentifierRequests() = default;
    ~AdvertisingIdentifierRequests();
    AdvertisingIdentifierRequests(const AdvertisingIdentifierRequests&) = delete;
    AdvertisingIdentifierRequests& operator=(const AdvertisingIdentifierRequests&) = delete;

    // Queues the script delegate, fetches the identifier from the platform and calls every queued
    // delegate with (identifier, tracking enabled, error message). False only when m_State is 1.
    bool Request(void* scriptDelegate);

    int32_t GetPendingCount() const { return m_PendingCount; }

    EngineString m_AdvertisingIdentifier;
    bool m_TrackingEnabled = false;
    EngineString m_ErrorMessage;
    int32_t m_State = 0;

private:
    struct PendingNode
    {
        PendingNode* m_Previous;
        PendingNode* m_Next;
        AdvertisingScriptHandle m_Handle;
    };

    void Append(AdvertisingScriptHandle handle);
    static void FreeNodes(PendingNode* first);

    PendingNode* m_PendingFirst = nullptr;
    PendingNode* m_PendingLast = nullptr;
    int32_t m_PendingCount = 0;
    Mutex m_Mutex;
};

// The request list object (created in the start-up pass, or on first use when asked for earlier).
AdvertisingIdentifierRequests& GetAdvertisingIdentifierRequests();
