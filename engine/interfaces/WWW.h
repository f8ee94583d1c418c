#pragma once
// The download-object base as far as asset bundles need it: it examines the first received bytes for an
// archive signature, then hands every byte to an asset-bundle stream load operation and answers the
// loaded bundle. Concrete downloads feed it; LocalWWW reads a local file in pieces (no network).
// Declared below the engine's modules, which read downloads (an audio clip streams one); the player
// defines it (engine/player/assetbundles, engine/player/web).
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/core/threads/Mutex.h"
#include "engine/interfaces/BuildSettings.h"

class AssetBundle;
class AudioClip;
class Object;
struct YieldedDownloadFunctions;
class AssetBundleLoadFromStreamAsyncOperation;

// Created when a download's first bytes begin with an archive signature; owns the stream operation.
// Every load sits on one process-wide pending list from its creation until the per-frame pass
// (UpdatePendingStreamedBundles) finds it complete, or until it fails or is abandoned. The list holds one
// reference and the download another; the final Feed (or Abandon) drops the list's. Feed runs on the
// transfer's thread, IsDone and the pass on the main thread.
class StreamedBundleLoad
{
public:
    StreamedBundleLoad(const std::string& url, uint32_t expectedCRC, const std::string& cacheEntry,
                       int32_t priority);
    // Destroyed through Release only.
    ~StreamedBundleLoad();
    StreamedBundleLoad(const StreamedBundleLoad&) = delete;
    StreamedBundleLoad& operator=(const StreamedBundleLoad&) = delete;

    void Retain();
    // At the last reference the load leaves the list and is destroyed.
    void Release();

    // Hands the bytes to the operation; with final set, finishes the stream and drops the list's
    // reference. Answers false when the operation refused the bytes or the finish (the load failed).
    bool Feed(const void* bytes, size_t size, bool final);
    // The download ended without its last chunk (cancelled or destroyed): the load fails and leaves the
    // list, so that nothing waits for it.
    void Abandon();
    // Marks the load completed and takes it off the list once every byte arrived, unless it failed.
    void CompleteIfReady();
    // Sleeps until the final chunk arrived, then completes.
    void WaitUntilReceived();
    void SetPriority(int32_t priority);
    // Failed, or every byte received and completed by a pass.
    bool IsDone() const { return m_Failed.load() || (m_AllReceived.load() && m_Completed.load()); }
    bool IsFailed() const { return m_Failed.load(); }
    bool IsFinished() const { return m_AllReceived.load(); }
    bool IsCompleted() const { return m_Completed.load(); }
    // The final chunk went into the download cache.
    bool StoredInCache() const { return m_StoredInCache.load(); }
    // The archive size the stream's header announced; 0 before it was read.
    uint64_t GetAnnouncedSize() const;
    // The bundle's instance ID; completes the load on the first request.
    int32_t GetAssetBundleInstanceID();
    std::string GetErrorMessage() const;
    uint64_t GetBytesFed() const { return m_BytesFed.load(); }
    AssetBundleLoadFromStreamAsyncOperation* GetOperation() const { return m_Operation; }

    // The number of loads on the pending list (tests, diagnostics).
    static size_t GetPendingCount();

private:
    friend void UpdatePendingStreamedBundles();
    friend void ReleasePendingStreamedBundles();
    void Fail(const std::string& error);
    void DropListReference();
    void Unlink();

    StreamedBundleLoad* m_Previous;
    StreamedBundleLoad* m_Next;
    int32_t m_RefCount; // under the pending-list lock
    AssetBundleLoadFromStreamAsyncOperation* m_Operation;
    std::atomic<uint64_t> m_BytesFed;
    std::atomic<bool> m_Completed;
    std::atomic<bool> m_AllReceived;
    std::atomic<bool> m_Failed;
    std::atomic<bool> m_StoredInCache;
    std::atomic<bool> m_ListReferenceDropped;
    bool m_BundleTaken;
    int32_t m_AssetBundle;
    std::string m_Error; // under m_ErrorMutex
    mutable Mutex m_ErrorMutex;
};

// The per-frame completion pass over the pending streamed bundle loads; the player loop runs it with
// the web-request step, after the device-lost check and before finished loads are integrated.
void UpdatePendingStreamedBundles();
// The shut-down pass's clean-up: every load still listed leaves the list and loses the list's reference
// (a download that still holds its own keeps the load until it lets go).
void ReleasePendingStreamedBundles();

class WWW
{
public:
    WWW(bool cached, const Hash128& cacheHash, uint32_t expectedCRC);
    virtual ~WWW();
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    void AddRef() { m_RefCount.fetch_add(1); }
    void Release();
    // The script's reference goes. With cancel, one job on the worker queue cancels the transfer and
    // then releases (a cancel can wait for a transfer callback in progress); without, it releases now.
    static void ReleaseFromScript(WWW* download, bool cancel);

    typedef void (*WhenDoneCallback)(Object* object, void* userData);
    typedef void (*WhenDoneCleanup)(void* userData);
    // Runs callback(object, userData) once on the main thread, at the first frame pass (from the next
    // frame on) that finds the download done. The hook holds a reference on the download; its removal
    // releases it and runs cleanup(userData) when given. The hook is a delayed call of the object's
    // instance ID, so it goes (with its clean-up, without the callback) when the object does.
    static void CallWhenDone(WWW* download, WhenDoneCallback callback, Object* object, void* userData,
                             WhenDoneCleanup cleanup);
    // Removes the hooks of the instance ID whose user data passes the predicate (all without one),
    // running their clean-ups but not their callbacks.
    static void CancelCallWhenDone(int32_t instanceID, bool (*predicate)(void* userData, void* data),
                                   void* data);

    // 1 for the device's download object, 2 for a wrapping download that delegates.
    virtual int32_t GetKind() const { return 1; }
    virtual WWW* GetWrappedDownload() const { return nullptr; }
    virtual const std::string& GetUrl() const = 0;
    // With a streamed bundle, that load's done state (true only after the pass that follows its last
    // chunk, or at once when it failed); otherwise IsTransferDone.
    virtual bool IsDone() const;
    // The transfer has ended.
    virtual bool IsTransferDone() const = 0;

    // The body as a whole once done (null and 0 before or without data); a copy of what arrived so far at
    // any time.
    virtual const uint8_t* GetData() const { return nullptr; }
    virtual size_t GetDataSize() const { return 0; }
    virtual std::string CopyData() const { return std::string(); }
    // The number of bytes received so far, at any time.
    virtual size_t GetPartialDataSize() const { return GetDataSize(); }
    // The bytes received so far, in place (null when none): read them, and GetPartialDataSize, between
    // BeginPartialRead and EndPartialRead, which keep the transfer from changing them meanwhile.
    virtual const uint8_t* GetPartialData() const { return GetData(); }
    virtual void BeginPartialRead() {}
    virtual void EndPartialRead() {}
    // Seconds until the transfer ends at its present rate; 0 without an announced length.
    virtual double GetEstimatedTimeLeft() const { return 0.0; }
    // 0.0 to 1.0; 1.0 once done.
    virtual float GetDownloadProgress() const { return IsDone() ? 1.0f : 0.0f; }
    virtual float GetUploadProgress() const { return IsDone() ? 1.0f : 0.0f; }
    // The received content is complete (the transfer ended without an error).
    virtual bool HasCompleteContent() const { return IsDone(); }
    // The announced content length; 0 when none was announced.
    virtual uint64_t GetExpectedLength() const { return 0; }
    // The transfer's own count of the length its response announced and of the bytes its body's sink
    // holds, for a download that has a transfer; false (both left as they are) for one that has none.
    virtual bool GetTransferProgress(uint64_t& announcedLength, uint64_t& bytesReceived) const
    {
        (void)announcedLength;
        (void)bytesReceived;
        return false;
    }
    // With a streamed bundle: whether it went to the download cache; otherwise the construction flag.
    virtual bool UsesDownloadCache() const;
    // The response header text ("Status: ..." first), empty before a response.
    virtual std::string GetResponseHeaderText() const { return std::string(); }
    // The error text; empty when there is none.
    virtual std::string GetErrorText() { return GetError(); }
    virtual bool IsDownloadFinishedForData() const { return IsDone(); }
    // 1: the data may be read.
    virtual int32_t GetSecurityPolicy() const { return 1; }
    // 2 for a cached download, 1 otherwise.
    virtual int32_t GetType() const { return m_Cached ? 2 : 1; }
    // Stops the transfer; a done download stays as it is.
    virtual void Cancel() {}

    // The bytes of the download as they arrive, and its end.
    void OnBytesReceived(const void* bytes, size_t size);
    void OnDownloadFinished();

    // The audio clip that reads this download while it arrives, null when none does (the clip's stream
    // adapter detaches it when it goes).
    void SetAudioClip(AudioClip* clip) { m_AudioClip = clip; }
    AudioClip* GetAudioClip() const { return m_AudioClip; }

    StreamedBundleLoad* GetStreamedBundle() const { return m_StreamedBundle.load(); }
    std::string GetError();
    int32_t GetThreadPriority() const { return m_ThreadPriority; }
    // Stores the priority and hands it to the streamed bundle's load, if there is one.
    void SetThreadPriority(int32_t priority);

    // Seconds left for a transfer of expected bytes, received of them since startTime (seconds since
    // start-up), at now: the elapsed time counts at least 0.1 s; 0 when nothing is left.
    static double EstimateTimeLeft(int32_t received, int32_t expected, double startTime, double now);

protected:
    void SetError(const std::string& error);

    std::atomic<StreamedBundleLoad*> m_StreamedBundle; // set on the transfer's thread, read on the main
    bool m_SignatureExamined;
    uint64_t m_BytesHandedToBundle;
    std::string m_Error;
    Mutex m_ErrorMutex;
    bool m_Cached;
    Hash128 m_CacheHash;
    uint32_t m_ExpectedCRC;
    int32_t m_ThreadPriority;
    std::string m_ResponseHeaders;
    std::atomic<int32_t> m_RefCount;
    std::string m_Head; // the first bytes, kept until the signature can be judged
    AudioClip* m_AudioClip = nullptr;
};

// A download whose bytes come from a local file, delivered in pieces by Pump (tests, offline data).
class LocalWWW : public WWW
{
public:
    LocalWWW(const std::string& url, const std::string& localPath, bool cached, const Hash128& cacheHash,
             uint32_t expectedCRC);
    const std::string& GetUrl() const override { return m_Url; }
    bool IsTransferDone() const override { return m_Done; }
    // Delivers up to pieceSize bytes per call, pieceCount times (all remaining bytes when 0); answers
    // whether the download is done.
    bool Pump(size_t pieceSize, size_t pieceCount = 0);

private:
    std::string m_Url;
    std::string m_Bytes;
    size_t m_Position;
    bool m_Done;
};

// What a coroutine that yields a download asks of it: done, reference count, and the download's own
// completion hook (CallWhenDone).
const YieldedDownloadFunctions& GetDownloadYieldFunctions();

// The bundle of a finished download (completing its load the first time), or null.
AssetBundle* WWWGetAssetBundle(WWW& download);
