/*
 * Turns the bytes of a download into an asset bundle while they are still arriving. WWW holds back
 * the first bytes until they prove or rule out an archive signature; on a match it makes a
 * StreamedBundleLoad and feeds it the held bytes and the later ones. The load normally stays on a
 * global pending list until UpdatePendingStreamedBundles, or a waiter, finds everything received
 * and marks it complete; WWWGetAssetBundle then takes the bundle. List and download each own one
 * reference to the load, counted under g_PendingMutex. Completion callbacks run from repeating
 * delayed calls that poll IsDone.
 */
#include "engine/interfaces/WWW.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/memory/LabeledNew.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/files/DownloadCache.h"
#include "engine/files/FileOperations.h"
#include "engine/files/archive/ArchiveFormat.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/PPtr.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/assetbundles/AssetBundleLoadOperation.h"
#include "engine/scripting/YieldedOperation.h"

namespace
{
// Whether the bytes so far begin with an archive signature: 1 yes, 0 no, -1 not known yet.
int JudgeSignature(const std::string& head)
{
    const char* const signatures[] = {kArchiveSignatureFS, kArchiveSignatureWeb, kArchiveSignatureRaw,
                                      kArchiveSignatureArchive};
    bool possible = false;
    for (const char* signature : signatures)
    {
        // Counting the NUL makes a longer word that merely starts with a signature fail. For a
        // signature of 7 characters, 8 bytes are needed: 3 matching bytes only leave it possible,
        // and an empty head leaves every signature possible.
        const size_t length = std::strlen(signature) + 1; // with its NUL
        const size_t n = std::min(length, head.size());
        if (std::memcmp(head.data(), signature, n) != 0)
            continue;
        if (n == length)
            return 1;
        possible = true;
    }
    return possible ? -1 : 0;
}

// One CallWhenDone hook: a repeating delayed call that checks the download at each selected pass.
struct WhenDoneHook
{
    WWW* download;
    WWW::WhenDoneCallback callback;
    int32_t instanceID;
    void* userData;
    WWW::WhenDoneCleanup cleanup;
};

// Frame passes, not before the next frame.
constexpr int32_t kWhenDoneMode = kRunDynamicFrameRate | kWaitForNextFrame;

// Picks out this one hook, since several hooks on one object share the instance ID and the
// callback.
int32_t IsThisHook(void* userData, void* hook)
{
    return userData == hook ? 1 : 0;
}

// Works by polling: an unfinished download leaves the hook in place, a finished or null one gets
// the callback and then the cancellation that ends the repetition. That cancellation may free the
// hook, so nothing reads it afterwards.
int32_t CheckWhenDone(Object* object, void* userData)
{
    WhenDoneHook* hook = static_cast<WhenDoneHook*>(userData);
    if (hook->download != nullptr && !hook->download->IsDone())
        return 0; // checked again at the next selected pass
    hook->callback(object, hook->userData);
    // The repeating call goes; its removal frees the hook.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(hook->instanceID, &CheckWhenDone, &IsThisHook, hook);
    return 0;
}

// Runs when the delayed call is removed, whether it fired or was cancelled, so the download
// reference and the caller's user data are given back on either path.
void RemoveWhenDoneHook(void* userData)
{
    WhenDoneHook* hook = static_cast<WhenDoneHook*>(userData);
    if (hook->download != nullptr)
        hook->download->Release();
    if (hook->cleanup != nullptr)
        hook->cleanup(hook->userData);
    delete hook;
}

// A download made where no yield functions are installed (no script runtime) installs them; the script
// runtime's start-up installs them too and its stop removes them.
void InstallDownloadYieldIfMissing()
{
    if (GetYieldedDownloadFunctions() == nullptr)
        SetYieldedDownloadFunctions(&GetDownloadYieldFunctions());
}
} // namespace

namespace
{
// The pending list: a sentinel and the lock that guards every link and reference count of the loads.
Mutex g_PendingMutex;
StreamedBundleLoad* g_PendingHead = nullptr;
StreamedBundleLoad* g_PendingTail = nullptr;
size_t g_PendingCount = 0;
} // namespace

// The load links itself at the tail of the pending list, and the initial reference count of 1
// belongs to that list; a creator that keeps the pointer must Retain it.
StreamedBundleLoad::StreamedBundleLoad(const std::string& url, uint32_t expectedCRC,
                                       const std::string& cacheEntry, int32_t priority)
    : m_Previous(nullptr), m_Next(nullptr), m_RefCount(1),
      m_Operation(AssetBundleLoadFromStreamAsyncOperation::Create(url)), m_BytesFed(0), m_Completed(false),
      m_AllReceived(false), m_Failed(false), m_StoredInCache(false), m_ListReferenceDropped(false),
      m_BundleTaken(false), m_AssetBundle(0)
{
    m_Operation->SetExpectedCRC(expectedCRC);
    m_Operation->SetThreadedConversion(true);
    m_Operation->SetCacheFolder(cacheEntry);
    m_Operation->SetPriority(priority);
    ScopedMutexLock lock(g_PendingMutex);
    m_Previous = g_PendingTail;
    if (g_PendingTail != nullptr)
        g_PendingTail->m_Next = this;
    else
        g_PendingHead = this;
    g_PendingTail = this;
    ++g_PendingCount;
}

StreamedBundleLoad::~StreamedBundleLoad()
{
    // Two operation references are accounted for: CompleteNow consumes one and the last line gives
    // back the other. A load whose bundle was never asked for must therefore release both.
    if (!m_BundleTaken)
        m_Operation->Release(); // the reference CompleteNow would have released
    m_Operation->Release();
}

void StreamedBundleLoad::Unlink()
{
    ScopedMutexLock lock(g_PendingMutex);
    // An only entry has null links too, so the head is compared to tell it from an unlisted load.
    // This makes a second call do nothing, which matters because Release calls Unlink again after
    // CompleteIfReady or Abandon.
    if (m_Previous == nullptr && m_Next == nullptr && g_PendingHead != this)
        return; // not listed
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        g_PendingHead = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    else
        g_PendingTail = m_Previous;
    m_Previous = nullptr;
    m_Next = nullptr;
    --g_PendingCount;
}

void StreamedBundleLoad::Retain()
{
    ScopedMutexLock lock(g_PendingMutex);
    ++m_RefCount;
}

void StreamedBundleLoad::Release()
{
    {
        // Count and links change under one lock, so nobody walking the list can retain a load
        // whose count has reached 0. Unlink takes the same mutex again, so the mutex has to allow
        // re-entry by its own thread.
        ScopedMutexLock lock(g_PendingMutex);
        if (--m_RefCount > 0)
            return;
        Unlink();
    }
    LabeledDelete(this, kMemFile);
}

void StreamedBundleLoad::Fail(const std::string& error)
{
    {
        ScopedMutexLock lock(m_ErrorMutex);
        m_Error = error;
    }
    // The text is stored before the flag, so a thread that sees the failure set here finds the
    // message in place.
    m_Failed.store(true);
}

void StreamedBundleLoad::DropListReference()
{
    // The exchange lets only the first caller release the list's reference, though the final feed,
    // Abandon and the shut-down pass may all get here.
    if (!m_ListReferenceDropped.exchange(true))
        Release();
}

bool StreamedBundleLoad::Feed(const void* bytes, size_t size, bool final)
{
    if (m_AllReceived.load() || m_ListReferenceDropped.load())
        return !m_Failed.load();
    m_BytesFed.fetch_add(size);
    if (size != 0 && !m_Failed.load() && !m_Operation->FeedData(bytes, size))
        Fail(m_Operation->GetErrorMessage());
    if (!m_Failed.load() && final)
    {
        if (!m_Operation->FinishData())
            Fail(m_Operation->GetErrorMessage());
        else if (!m_Operation->GetCacheFolder().empty())
            m_StoredInCache.store(true);
    }
    // Read before the list reference goes, since this object may no longer exist after that.
    const bool ok = !m_Failed.load();
    if (final)
    {
        m_AllReceived.store(true);
        DropListReference(); // may destroy this load when the download let go of it already
    }
    return ok;
}

void StreamedBundleLoad::Abandon()
{
    if (m_AllReceived.load())
        return;
    m_Failed.store(true);
    Unlink(); // nothing is left to complete
    DropListReference();
}

void StreamedBundleLoad::CompleteIfReady()
{
    // A failed load is not marked completed and stays listed until it is abandoned or released.
    if (m_Failed.load() || !m_AllReceived.load())
        return;
    m_Completed.store(true);
    Unlink();
}

void StreamedBundleLoad::WaitUntilReceived()
{
    // Polls with short sleeps, so the bytes must be fed from another thread; otherwise this
    // doesn't return unless the load has already failed or received its end.
    while (!m_AllReceived.load() && !m_Failed.load())
        Thread::Sleep(0.001);
    CompleteIfReady();
}

void StreamedBundleLoad::SetPriority(int32_t priority)
{
    m_Operation->SetPriority(priority);
}

uint64_t StreamedBundleLoad::GetAnnouncedSize() const
{
    return m_Operation->GetArchiveSize();
}

size_t StreamedBundleLoad::GetPendingCount()
{
    ScopedMutexLock lock(g_PendingMutex);
    return g_PendingCount;
}

int32_t StreamedBundleLoad::GetAssetBundleInstanceID()
{
    // Only the first call completes the operation; later calls answer the stored ID, which stays 0
    // after a failure.
    if (!m_BundleTaken)
    {
        m_BundleTaken = true;
        m_Operation->AddRef(); // keep the operation for its messages after CompleteNow's release
        m_AssetBundle = m_Operation->CompleteNow();
        if (m_AssetBundle == 0)
        {
            ScopedMutexLock lock(m_ErrorMutex);
            if (m_Error.empty())
                m_Error = m_Operation->GetErrorMessage();
        }
        m_Operation->Release();
    }
    return m_AssetBundle;
}

std::string StreamedBundleLoad::GetErrorMessage() const
{
    ScopedMutexLock lock(m_ErrorMutex);
    return m_Error.empty() ? m_Operation->GetErrorMessage() : m_Error;
}

void UpdatePendingStreamedBundles()
{
    ScopedMutexLock lock(g_PendingMutex);
    for (StreamedBundleLoad* load = g_PendingHead; load != nullptr;)
    {
        // Fetched first because CompleteIfReady may unlink this load and clear its links.
        StreamedBundleLoad* next = load->m_Next;
        load->CompleteIfReady();
        load = next;
    }
}

void ReleasePendingStreamedBundles()
{
    for (;;)
    {
        StreamedBundleLoad* load = nullptr;
        {
            ScopedMutexLock lock(g_PendingMutex);
            load = g_PendingHead;
            if (load == nullptr)
                return;
            load->Retain(); // kept while its list reference goes
            // Unlinking moves the head on, so the loop ends even if the load lives on through a
            // download's reference.
            load->Unlink();
        }
        load->DropListReference();
        load->Release();
    }
}

namespace
{
// Added during static initialisation, so that the engine's shut-down pass runs it.
const bool s_PendingCleanupRegistered = GetStaticCallbackList().Register(
    true, nullptr, [](void*) { ReleasePendingStreamedBundles(); }, 0, nullptr);
} // namespace

WWW::WWW(bool cached, const Hash128& cacheHash, uint32_t expectedCRC)
    : m_StreamedBundle(nullptr), m_SignatureExamined(false), m_BytesHandedToBundle(0), m_Cached(cached),
      m_CacheHash(cacheHash), m_ExpectedCRC(expectedCRC), m_ThreadPriority(2), m_RefCount(1)
{
    InstallDownloadYieldIfMissing();
}

WWW::~WWW()
{
    if (StreamedBundleLoad* load = m_StreamedBundle.load())
    {
        // Nothing feeds the load once its download is gone.
        load->Abandon();
        load->Release();
    }
}

bool WWW::IsDone() const
{
    const StreamedBundleLoad* load = m_StreamedBundle.load();
    return load != nullptr ? load->IsDone() : IsTransferDone();
}

bool WWW::UsesDownloadCache() const
{
    const StreamedBundleLoad* load = m_StreamedBundle.load();
    return load != nullptr ? load->StoredInCache() : m_Cached;
}

void WWW::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

void WWW::ReleaseFromScript(WWW* download, bool cancel)
{
    if (download == nullptr)
        return;
    if (!cancel)
    {
        download->Release();
        return;
    }
    // Cancelling runs as a job, so the calling thread doesn't wait for it. The job takes over the
    // caller's reference, which keeps the download alive until Cancel has returned.
    JobFence fence; // nobody waits for the job
    ScheduleJob(
        fence,
        [](void* data)
        {
            WWW* www = static_cast<WWW*>(data);
            www->Cancel();
            www->Release();
        },
        download);
}

void WWW::CallWhenDone(WWW* download, WhenDoneCallback callback, Object* object, void* userData,
                       WhenDoneCleanup cleanup)
{
    if (download != nullptr)
        download->AddRef();
    const int32_t instanceID = object != nullptr ? object->GetInstanceID() : 0;
    WhenDoneHook* hook = new WhenDoneHook{download, callback, instanceID, userData, cleanup};
    DelayedCallManager::CallDelayed(&CheckWhenDone, instanceID, hook, &RemoveWhenDoneHook, kWhenDoneMode,
                                    0.0f, -1.0f);
}

void WWW::CancelCallWhenDone(int32_t instanceID, bool (*predicate)(void* userData, void* data), void* data)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
        return;
    struct Match
    {
        bool (*predicate)(void*, void*);
        void* data;
    } match = {predicate, data};
    manager->CancelCallDelayed(
        instanceID, &CheckWhenDone,
        [](void* userData, void* matchData) -> int32_t
        {
            // The predicate is shown the caller's own user data, not the hook around it; a null
            // predicate matches every hook of the instance ID.
            const Match* m = static_cast<const Match*>(matchData);
            return m->predicate == nullptr ||
                           m->predicate(static_cast<WhenDoneHook*>(userData)->userData, m->data)
                       ? 1
                       : 0;
        },
        &match);
}

const YieldedDownloadFunctions& GetDownloadYieldFunctions()
{
    static const YieldedDownloadFunctions s_functions = {
        [](void* download) { return static_cast<const WWW*>(download)->IsDone(); },
        [](void* download) { static_cast<WWW*>(download)->AddRef(); },
        [](void* download) { static_cast<WWW*>(download)->Release(); },
        [](void* download, YieldedDownloadFunctions::Continuation continuation, int32_t instanceID,
           void* userData, YieldedDownloadFunctions::Cleanup cleanup)
        {
            WWW::CallWhenDone(static_cast<WWW*>(download), continuation, Object::IDToPointer(instanceID),
                              userData, cleanup);
        },
        [](int32_t instanceID, YieldedDownloadFunctions::Predicate predicate, void* data)
        { WWW::CancelCallWhenDone(instanceID, predicate, data); },
    };
    return s_functions;
}

std::string WWW::GetError()
{
    ScopedMutexLock lock(m_ErrorMutex);
    return m_Error;
}

void WWW::SetError(const std::string& error)
{
    ScopedMutexLock lock(m_ErrorMutex);
    m_Error = error;
}

void WWW::SetThreadPriority(int32_t priority)
{
    m_ThreadPriority = priority;
    if (StreamedBundleLoad* load = m_StreamedBundle.load())
        load->SetPriority(priority);
}

double WWW::EstimateTimeLeft(int32_t received, int32_t expected, double startTime, double now)
{
    // For 250 of 1000 bytes after 2 s the rate is 125 bytes per second, and the 750 left take 6 s.
    // After 0.02 s the floor of 0.1 s applies, which also rules out a division by zero.
    const double elapsed = std::max(now - startTime, 0.1);
    const double rate = double(received) / elapsed;
    const double remaining = std::max(double(expected) - double(received), 0.0);
    if (remaining <= 0.0)
        return 0.0;
    // Nothing received yet: no rate, an endless wait.
    return rate > 0.0 ? remaining / rate : std::numeric_limits<double>::infinity();
}

void WWW::OnBytesReceived(const void* bytes, size_t size)
{
    if (!m_SignatureExamined)
    {
        // Pieces can be shorter than a signature, so they are collected until the verdict. What
        // was held back is fed as one block below, so the bundle's stream misses no byte.
        m_Head.append((const char*)bytes, size);
        const int judged = JudgeSignature(m_Head);
        if (judged < 0)
            return;
        m_SignatureExamined = true;
        if (judged == 1)
        {
            std::string entry;
            // Without the cached flag or a current cache, entry stays empty and Feed doesn't mark
            // the load as stored in the cache.
            DownloadCache* cache = m_Cached ? GetCachingManager().GetCurrentCache() : nullptr;
            if (cache != nullptr)
            {
                // An entry an earlier build stored under the former name moves to the current one.
                cache->RenameFormerEntry(GetUrl(), m_CacheHash.bytes);
                entry = cache->GetEntryName(GetUrl(), m_CacheHash.bytes);
            }
            StreamedBundleLoad* load =
                LabeledNew<StreamedBundleLoad>(kMemFile, GetUrl(), m_ExpectedCRC, entry, m_ThreadPriority);
            load->Retain(); // the pending list's reference and this download's
            // Published only after Retain, so the list dropping its reference can't destroy a load
            // this download points to. From here on IsDone asks the load, not the transfer.
            m_StreamedBundle.store(load);
            if (!load->Feed(m_Head.data(), m_Head.size(), false))
                SetError(load->GetErrorMessage());
            m_BytesHandedToBundle = m_Head.size();
        }
        // Either the load has these bytes now or the content is no bundle; in that case later
        // pieces stop at the null check below.
        m_Head.clear();
        return;
    }
    StreamedBundleLoad* load = m_StreamedBundle.load();
    if (load == nullptr)
        return;
    // Only the first error is kept; later failing pieces don't overwrite it.
    if (!load->Feed(bytes, size, false) && GetError().empty())
        SetError(load->GetErrorMessage());
    m_BytesHandedToBundle += size;
}

void WWW::OnDownloadFinished()
{
    if (!m_SignatureExamined && !m_Head.empty())
    {
        // Shorter than any signature: not a bundle.
        m_SignatureExamined = true;
        m_Head.clear();
    }
    StreamedBundleLoad* load = m_StreamedBundle.load();
    if (load != nullptr && !load->Feed(nullptr, 0, true) && GetError().empty())
        SetError(load->GetErrorMessage());
}

LocalWWW::LocalWWW(const std::string& url, const std::string& localPath, bool cached,
                   const Hash128& cacheHash, uint32_t expectedCRC)
    : WWW(cached, cacheHash, expectedCRC), m_Url(url), m_Position(0), m_Done(false)
{
    // The whole file is read up front. A failed read counts as done with an error, so Pump returns
    // at once and OnDownloadFinished isn't called.
    if (!ReadWholeFile(m_Bytes, localPath.c_str()))
    {
        SetError("Couldn't read '" + localPath + "'");
        m_Done = true;
    }
}

bool LocalWWW::Pump(size_t pieceSize, size_t pieceCount)
{
    if (m_Done)
        return true;
    // A size past the end delivers everything in one piece; the added 1 keeps it above zero for an
    // empty file.
    if (pieceSize == 0)
        pieceSize = m_Bytes.size() + 1;
    // For 10 bytes with pieceSize 4 and pieceCount 2, this call delivers 4 and 4 and answers
    // false; the next delivers the last 2, ends the download and answers true. An empty file skips
    // the loop and finishes at once.
    for (size_t n = 0; (pieceCount == 0 || n < pieceCount) && m_Position < m_Bytes.size(); ++n)
    {
        const size_t size = std::min(pieceSize, m_Bytes.size() - m_Position);
        OnBytesReceived(m_Bytes.data() + m_Position, size);
        m_Position += size;
    }
    if (m_Position >= m_Bytes.size())
    {
        OnDownloadFinished();
        m_Done = true;
    }
    return m_Done;
}

AssetBundle* WWWGetAssetBundle(WWW& download)
{
    if (!download.IsDone())
        return nullptr;
    // A wrapping download is asked for the one inside it, and the same checks then run on that
    // one.
    if (download.GetKind() == 2)
    {
        WWW* wrapped = download.GetWrappedDownload();
        return wrapped != nullptr ? WWWGetAssetBundle(*wrapped) : nullptr;
    }
    StreamedBundleLoad* handler = download.GetStreamedBundle();
    if (handler == nullptr || !handler->IsFinished())
        return nullptr;
    const int32_t id = handler->GetAssetBundleInstanceID();
    return static_cast<AssetBundle*>(DereferencePPtrOfClass(id, AssetBundle::kClassID));
}
