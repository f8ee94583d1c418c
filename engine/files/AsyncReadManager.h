#pragma once
// Background reads of file ranges through one worker thread ("AsyncReadManager"). Callers fill a read
// request, hand it over with Request and later wait with WaitForCompletion; the worker keeps up to five
// files open between requests, replacing the least recently used first.
#include <cstdint>
#include <string>

#include "engine/core/threads/Mutex.h"
#include "engine/core/threads/Semaphore.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/DynamicArray.h"

class File;

// Status values of a request.
enum AsyncReadStatus : int32_t
{
    kAsyncReadDone = 0,
    kAsyncReadPending = 1,
    kAsyncReadFailed = 2,
    kAsyncReadCreated = 3,
};

// Kinds of a request.
enum AsyncReadKind : int32_t
{
    kAsyncReadKindRead = 0,
    kAsyncReadKindCloseFile = 1,
    kAsyncReadKindCloseAllFiles = 2,
};

// A read request, owned by the caller and kept alive (with its buffer) until it has completed.
struct AsyncReadCommand
{
    AsyncReadCommand() = default;
    AsyncReadCommand(const AsyncReadCommand&) = delete;
    AsyncReadCommand& operator=(const AsyncReadCommand&) = delete;

    std::string path;
    void* buffer = nullptr;
    uint64_t size = 0;
    uint64_t offset = 0;
    int32_t status = kAsyncReadCreated;
    int32_t kind = kAsyncReadKindRead;
    bool waiting = false;
    Semaphore doneSignal;
};

class AsyncReadManager
{
public:
    static constexpr int kCachedFileCount = 5;

    AsyncReadManager();
    // Stops and joins the worker, then closes every cached file. Requests not yet taken by the worker
    // are completed as failed so that no waiter stays blocked.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    // Marks the command pending and queues it. After shut-down has begun the command fails at once.
    void Request(AsyncReadCommand& command);
    // Returns at once unless the command is pending; otherwise blocks until it completes.
    void WaitForCompletion(AsyncReadCommand& command);
    // The command's status as the worker last set it, without blocking (the worker writes it under the
    // manager's lock, so pollers on other threads read it here).
    int32_t GetStatus(const AsyncReadCommand& command) const;
    // Closes the cached file of this path (if any) and waits for it; used before a file is rewritten.
    void CloseCachedFile(const char* path);
    void CloseAllCachedFiles();

    // Number of files the worker has opened so far (successful or not), for tests.
    uint32_t GetFileOpenAttemptsForTests() const;

private:
    struct CachedFile
    {
        File* file = nullptr;
        std::string path;
    };

    static void* WorkerEntry(void* self);
    void WorkerLoop();
    void Process(AsyncReadCommand& command);
    void Complete(AsyncReadCommand& command, int32_t status);
    File* GetCachedFile(const std::string& path);
    void CloseSlot(int slot);

    dynamic_array<AsyncReadCommand*> m_Requests;
    mutable Mutex m_Mutex;
    Thread m_Thread;
    Semaphore m_WakeUp;
    bool m_ShuttingDown;

    // Touched by the worker only.
    CachedFile m_Files[kCachedFileCount];
    uint32_t m_Stamps[kCachedFileCount];
    uint32_t m_UseCounter;
    uint32_t m_OpenAttempts; // guarded by m_Mutex
};

// The process-wide instance (null until created).
AsyncReadManager* GetAsyncReadManagerPtr();
AsyncReadManager& GetAsyncReadManager();
void CreateAsyncReadManager();
void ReleaseAsyncReadManager();
