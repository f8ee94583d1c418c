#pragma once
// What a coroutine needs of an asynchronous operation it yielded: whether it is done, its one
// completion callback, and its reference count. The player's AsyncOperation provides them; the player
// installs them at start-up (InstallScriptRuntimeHooks in engine/player/startup). Until then a
// yielded operation resumes the coroutine on the next frame.
#include <cstdint>

class Object;

struct YieldedOperationFunctions
{
    typedef void (*Continuation)(Object* behaviour, void* userData);
    typedef void (*Cleanup)(void* userData);

    bool (*isDone)(void* operation);
    bool (*hasCoroutineCallback)(void* operation);
    void (*setCoroutineCallback)(void* operation, Continuation function, Object* behaviour, void* userData,
                                 Cleanup cleanup);
    // Drops the stored callback, running its cleanup but not the callback.
    void (*cleanupCoroutine)(void* operation);
    void (*addRef)(void* operation);
    void (*release)(void* operation);
};

// Null removes them. The table is copied.
void SetYieldedOperationFunctions(const YieldedOperationFunctions* functions);
// Null while none are installed.
const YieldedOperationFunctions* GetYieldedOperationFunctions();

// What a coroutine needs of a download (the script-side WWW) it yielded: whether it is done, and its
// reference count. The download object installs them when the first one is made; until then a yielded
// download resumes the coroutine on the next frame.
struct YieldedDownloadFunctions
{
    typedef void (*Continuation)(Object* behaviour, void* userData);
    typedef void (*Cleanup)(void* userData);
    typedef bool (*Predicate)(void* userData, void* data);

    bool (*isDone)(void* download);
    void (*addRef)(void* download);
    void (*release)(void* download);
    // The download's own completion hook, when it has one (null: the coroutine checks isDone at each
    // pass): the continuation runs once with the behaviour of the instance ID and the user data at the
    // first frame pass after the download is done; the hook holds a reference on the download, and its
    // removal runs the cleanup. cancelWhenDone removes the instance ID's hooks whose user data passes the
    // predicate (all without one), running their cleanups.
    void (*callWhenDone)(void* download, Continuation continuation, int32_t instanceID, void* userData,
                         Cleanup cleanup) = nullptr;
    void (*cancelWhenDone)(int32_t instanceID, Predicate predicate, void* data) = nullptr;
};

// Null removes them. The table is copied.
void SetYieldedDownloadFunctions(const YieldedDownloadFunctions* functions);
// Null while none are installed.
const YieldedDownloadFunctions* GetYieldedDownloadFunctions();
