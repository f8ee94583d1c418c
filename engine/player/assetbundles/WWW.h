#pragma once
// The download-object base as far as asset bundles need it: it examines the first received bytes for an
// archive signature, then hands every byte to an asset-bundle stream load operation and answers the
// loaded bundle. Concrete downloads feed it; LocalWWW reads a local file in pieces (no network).
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/core/threads/Mutex.h"
#include "engine/player/BuildSettings.h"

class AssetBundle;
class AudioClip;
class AssetBundleLoadFromStreamAsyncOperation;

// Created when a download's first bytes begin with an archive signature; owns the stream operation.
class AssetBundleDownloadHandler
{
public:
    AssetBundleDownloadHandler(const std::string& url, uint32_t expectedCRC, const std::string& cacheEntry,
                               int32_t priority);
    ~AssetBundleDownloadHandler();
    AssetBundleDownloadHandler(const AssetBundleDownloadHandler&) = delete;
    AssetBundleDownloadHandler& operator=(const AssetBundleDownloadHandler&) = delete;

    bool Feed(const void* bytes, size_t size);
    bool Finish();
    bool IsFinished() const { return m_Finished.load(); }
    // The bundle's instance ID; completes the load on the first request.
    int32_t GetAssetBundleInstanceID();
    std::string GetErrorMessage() const;
    uint64_t GetBytesFed() const { return m_BytesFed; }
    AssetBundleLoadFromStreamAsyncOperation* GetOperation() const { return m_Operation; }

private:
    AssetBundleLoadFromStreamAsyncOperation* m_Operation;
    uint64_t m_BytesFed;
    std::atomic<bool> m_Finished;
    bool m_Completed;
    int32_t m_AssetBundle;
    std::string m_Error;
};

class WWW
{
public:
    WWW(bool cached, const Hash128& cacheHash, uint32_t expectedCRC);
    virtual ~WWW();
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    void AddRef() { m_RefCount.fetch_add(1); }
    void Release();

    // 1 for the device's download object, 2 for a wrapping download that delegates.
    virtual int32_t GetKind() const { return 1; }
    virtual WWW* GetWrappedDownload() const { return nullptr; }
    virtual const std::string& GetUrl() const = 0;
    virtual bool IsDone() const = 0;

    // The body as a whole once done (null and 0 before or without data); a copy of what arrived so far at
    // any time.
    virtual const uint8_t* GetData() const { return nullptr; }
    virtual size_t GetDataSize() const { return 0; }
    virtual std::string CopyData() const { return std::string(); }
    // The number of bytes received so far, at any time.
    virtual size_t GetPartialDataSize() const { return GetDataSize(); }
    // Seconds until the transfer ends at its present rate; 0 without an announced length.
    virtual double GetEstimatedTimeLeft() const { return 0.0; }
    // 0.0 to 1.0; 1.0 once done.
    virtual float GetDownloadProgress() const { return IsDone() ? 1.0f : 0.0f; }
    virtual float GetUploadProgress() const { return IsDone() ? 1.0f : 0.0f; }
    // The transfer has ended (a streamed bundle may still be completing).
    virtual bool IsTransferDone() const { return IsDone(); }
    // The received content is complete (the transfer ended without an error).
    virtual bool HasCompleteContent() const { return IsDone(); }
    // The announced content length; 0 when none was announced.
    virtual uint64_t GetExpectedLength() const { return 0; }
    // With a streamed bundle: whether it went to the download cache; otherwise the construction flag.
    virtual bool UsesDownloadCache() const { return m_Cached; }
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

    AssetBundleDownloadHandler* GetAssetBundleHandler() const { return m_BundleHandler; }
    std::string GetError();
    int32_t GetThreadPriority() const { return m_ThreadPriority; }
    // Stores the priority and hands it to the streamed bundle's load, if there is one.
    void SetThreadPriority(int32_t priority);

    // Seconds left for a transfer of expected bytes, received of them since startTime (seconds since
    // start-up), at now: the elapsed time counts at least 0.1 s; 0 when nothing is left.
    static double EstimateTimeLeft(int32_t received, int32_t expected, double startTime, double now);

protected:
    void SetError(const std::string& error);

    AssetBundleDownloadHandler* m_BundleHandler;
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
    bool IsDone() const override { return m_Done; }
    // Delivers up to pieceSize bytes per call, pieceCount times (all remaining bytes when 0); answers
    // whether the download is done.
    bool Pump(size_t pieceSize, size_t pieceCount = 0);

private:
    std::string m_Url;
    std::string m_Bytes;
    size_t m_Position;
    bool m_Done;
};

// The bundle of a finished download (completing its load the first time), or null.
AssetBundle* WWWGetAssetBundle(WWW& download);
