/*
 * Serves file reads on one worker thread and keeps recently used files open between them.
 * Request() queues a pointer to the caller's command and wakes the worker, which takes the whole
 * queue, processes it in order and reports through Complete(). Callers poll GetStatus() or block
 * in WaitForCompletion(). The mutex guards the queue, the command status and the shutdown flag;
 * the file cache has no lock, because it belongs to the worker until that thread has ended.
 * Closing files therefore also goes through the queue.
 */
#include "engine/files/AsyncReadManager.h"

#include "engine/core/memory/MemoryLabels.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/files/FileAccessor.h"

namespace
{
AsyncReadManager* s_AsyncReadManager = nullptr;
}

AsyncReadManager::AsyncReadManager()
    : m_Requests(kMemDynamicArray), m_ShuttingDown(false), m_Stamps{}, m_UseCounter(0), m_OpenAttempts(0)
{
    m_Requests.reserve(16);
    m_Thread.SetName("AsyncReadManager");
    // Started last, when the members the worker uses are ready.
    m_Thread.Run(&AsyncReadManager::WorkerEntry, this);
}

AsyncReadManager::~AsyncReadManager()
{
    {
        ScopedMutexLock lock(m_Mutex);
        // Set under the lock, so a request is either queued before this point and completed below,
        // or refused by Request().
        m_ShuttingDown = true;
    }
    // The quit request must precede the signal; otherwise the worker could wake, see no request
    // and sleep again.
    m_Thread.RequestQuit();
    m_WakeUp.Signal();
    m_Thread.WaitForExit();

    // The worker has stopped; whatever it did not take fails so that waiters wake up.
    dynamic_array<AsyncReadCommand*> left(kMemFile);
    {
        ScopedMutexLock lock(m_Mutex);
        // Taken out first because Complete() locks the mutex itself.
        left.swap(m_Requests);
    }
    for (AsyncReadCommand* command : left)
        Complete(*command, kAsyncReadFailed);

    // Touching the cache from this thread is allowed only now that the worker has ended.
    for (int i = 0; i < kCachedFileCount; i++)
        CloseSlot(i);
}

void* AsyncReadManager::WorkerEntry(void* self)
{
    static_cast<AsyncReadManager*>(self)->WorkerLoop();
    return nullptr;
}

void AsyncReadManager::WorkerLoop()
{
    dynamic_array<AsyncReadCommand*> work(kMemFile);
    while (!m_Thread.IsQuitRequested())
    {
        // One wake-up may drain several requests; the signals left over then find an empty queue,
        // which does no harm.
        m_WakeUp.WaitForSignal();
        if (m_Thread.IsQuitRequested())
            break;
        {
            ScopedMutexLock lock(m_Mutex);
            // Working on a copy keeps the mutex free during file access, so callers can go on
            // queueing.
            work.assign(m_Requests.begin(), m_Requests.end());
            m_Requests.clear();
        }
        for (AsyncReadCommand* command : work)
            Process(*command);
        work.clear();
    }
}

// Once Complete() has run, the owner may destroy the command, so each path returns without
// touching it again.
void AsyncReadManager::Process(AsyncReadCommand& command)
{
    switch (command.kind)
    {
    case kAsyncReadKindCloseAllFiles:
        for (int i = 0; i < kCachedFileCount; i++)
            CloseSlot(i);
        Complete(command, kAsyncReadDone);
        return;
    case kAsyncReadKindCloseFile:
        for (int i = 0; i < kCachedFileCount; i++)
        {
            if (!m_Files[i].path.empty() && m_Files[i].path == command.path)
                CloseSlot(i);
        }
        Complete(command, kAsyncReadDone);
        return;
    case kAsyncReadKindRead:
    {
        File* file = GetCachedFile(command.path);
        if (file == nullptr)
        {
            Complete(command, kAsyncReadFailed);
            return;
        }
        // The range comes from data files: one outside the file's real size fails without a read.
        const uint64_t fileSize = file->Size();
        // Written without offset + size, which could overflow. The first test keeps the
        // subtraction from going below zero: in a 100-byte file, offset 90 with size 20 fails
        // because 20 > 10.
        if (command.offset > fileSize || command.size > fileSize - command.offset)
        {
            ReportLogEntry(Format("Read range %llu + %llu lies outside file %s (%llu bytes)",
                                  (unsigned long long)command.offset, (unsigned long long)command.size,
                                  command.path.c_str(), (unsigned long long)fileSize),
                           54, kLogModeError);
            Complete(command, kAsyncReadFailed);
            return;
        }
        // An empty read succeeds without using the buffer; a short read counts as failed.
        const uint64_t read =
            command.size == 0 ? 0 : file->ReadAt(command.offset, command.buffer, command.size);
        Complete(command, read == command.size ? kAsyncReadDone : kAsyncReadFailed);
        return;
    }
    default:
        Complete(command, kAsyncReadFailed);
        return;
    }
}

void AsyncReadManager::Complete(AsyncReadCommand& command, int32_t status)
{
    ScopedMutexLock lock(m_Mutex);
    command.status = status;
    // Signalling just for a registered waiter leaves no stale signal on a command that is polled.
    // It happens under the lock, so a waiter cannot return and destroy the command while Signal()
    // is still running.
    if (command.waiting)
        command.doneSignal.Signal();
}

// Finds the file by exact path, or replaces the least recently used slot. The returned file stays
// owned by the cache and is valid until its slot is closed.
File* AsyncReadManager::GetCachedFile(const std::string& path)
{
    m_UseCounter++;
    for (int i = 0; i < kCachedFileCount; i++)
    {
        if (!m_Files[i].path.empty() && m_Files[i].path == path)
        {
            m_Stamps[i] = m_UseCounter;
            return m_Files[i].file;
        }
    }

    // Empty slots have stamp 0 and so go first: stamps 4, 0, 7 pick slot 1. On a tie the lower
    // index wins.
    int slot = 0;
    for (int i = 1; i < kCachedFileCount; i++)
    {
        if (m_Stamps[i] < m_Stamps[slot])
            slot = i;
    }
    CloseSlot(slot);

    {
        // Locked because other threads read the counter. Failed opens count, cache hits do not.
        ScopedMutexLock lock(m_Mutex);
        m_OpenAttempts++;
    }
    CachedFile& cached = m_Files[slot];
    if (cached.file == nullptr)
        cached.file = new File();
    if (!path.empty() && cached.file->Open(path.c_str(), kFileOpenRead))
    {
        m_Stamps[slot] = m_UseCounter;
        cached.path = path;
        return cached.file;
    }
    const std::string message = Format("Could not open file %s for read", path.c_str());
    ReportLogEntry(message, 54, kLogModeError);
    // Stamp 0 and an empty path make the slot count as free, so the next miss can take it.
    m_Stamps[slot] = 0;
    cached.path.clear();
    return nullptr;
}

void AsyncReadManager::CloseSlot(int slot)
{
    CachedFile& cached = m_Files[slot];
    if (cached.file != nullptr)
    {
        if (cached.file->IsOpen())
            cached.file->Close();
        delete cached.file;
        cached.file = nullptr;
    }
    cached.path.clear();
    m_Stamps[slot] = 0;
}

// Stores the address, not a copy: the command and its buffer must outlive the request. During
// shutdown the command fails at once.
void AsyncReadManager::Request(AsyncReadCommand& command)
{
    {
        ScopedMutexLock lock(m_Mutex);
        if (!m_ShuttingDown)
        {
            command.status = kAsyncReadPending;
            m_Requests.push_back(&command);
            m_WakeUp.Signal();
            return;
        }
    }
    Complete(command, kAsyncReadFailed);
}

int32_t AsyncReadManager::GetStatus(const AsyncReadCommand& command) const
{
    ScopedMutexLock lock(m_Mutex);
    return command.status;
}

// Status and waiting flag are checked and set under one lock, so completion either shows here or
// finds the flag and signals. The worker must not call this, as it would wait for itself.
void AsyncReadManager::WaitForCompletion(AsyncReadCommand& command)
{
    {
        ScopedMutexLock lock(m_Mutex);
        if (command.status != kAsyncReadPending)
            return;
        command.waiting = true;
    }
    command.doneSignal.WaitForSignal();
    // Taking the lock again waits until Complete() has left it, after which the caller may destroy
    // the command.
    ScopedMutexLock lock(m_Mutex);
    command.waiting = false;
}

// Blocks until the worker gets to it, so reads queued earlier finish first. The command can live
// on the stack because of that wait.
void AsyncReadManager::CloseCachedFile(const char* path)
{
    AsyncReadCommand command;
    command.path = path;
    command.kind = kAsyncReadKindCloseFile;
    Request(command);
    WaitForCompletion(command);
}

void AsyncReadManager::CloseAllCachedFiles()
{
    AsyncReadCommand command;
    command.kind = kAsyncReadKindCloseAllFiles;
    Request(command);
    WaitForCompletion(command);
}

uint32_t AsyncReadManager::GetFileOpenAttemptsForTests() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_OpenAttempts;
}

AsyncReadManager* GetAsyncReadManagerPtr()
{
    return s_AsyncReadManager;
}

// Valid only between CreateAsyncReadManager() and ReleaseAsyncReadManager(); outside that the
// pointer is null.
AsyncReadManager& GetAsyncReadManager()
{
    return *s_AsyncReadManager;
}

void CreateAsyncReadManager()
{
    if (s_AsyncReadManager == nullptr)
        s_AsyncReadManager = new AsyncReadManager();
}

void ReleaseAsyncReadManager()
{
    // The pointer stays set while the destructor runs, so requests arriving then are refused by
    // the manager itself.
    delete s_AsyncReadManager;
    s_AsyncReadManager = nullptr;
}
