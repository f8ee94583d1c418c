#include "engine/player/assetbundles/WWW.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/core/memory/LabeledNew.h"
#include "engine/files/DownloadCache.h"
#include "engine/files/FileOperations.h"
#include "engine/files/archive/ArchiveFormat.h"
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

// What a coroutine that yields a download asks of it. The script runtime's start-up installs them and
// its stop removes them; a download made where none are installed (no script runtime) installs them.
void InstallDownloadYieldIfMissing()
{
    static const YieldedDownloadFunctions s_functions = {
        [](void* download) { return static_cast<WWW*>(download)->IsDone(); },
        [](void* download) { static_cast<WWW*>(download)->AddRef(); },
        [](void* download) { static_cast<WWW*>(download)->Release(); },
    };
    if (GetYieldedDownloadFunctions() == nullptr)
        SetYieldedDownloadFunctions(&s_functions);
}
} // namespace

AssetBundleDownloadHandler::AssetBundleDownloadHandler(const std::string& url, uint32_t expectedCRC,
                                                       const std::string& cacheEntry, int32_t priority)
    : m_Operation(AssetBundleLoadFromStreamAsyncOperation::Create(url)), m_BytesFed(0), m_Finished(false),
      m_Completed(false), m_AssetBundle(0)
{
    m_Operation->SetExpectedCRC(expectedCRC);
    m_Operation->SetThreadedConversion(true);
    m_Operation->SetCacheFolder(cacheEntry);
    m_Operation->SetPriority(priority);
}

AssetBundleDownloadHandler::~AssetBundleDownloadHandler()
{
    if (!m_Completed)
        m_Operation->Release(); // the reference CompleteNow would have released
    m_Operation->Release();
}

bool AssetBundleDownloadHandler::Feed(const void* bytes, size_t size)
{
    m_BytesFed += size;
    return m_Operation->FeedData(bytes, size);
}

bool AssetBundleDownloadHandler::Finish()
{
    const bool ok = m_Operation->FinishData();
    if (!ok)
        m_Error = m_Operation->GetErrorMessage();
    m_Finished.store(true);
    return ok;
}

int32_t AssetBundleDownloadHandler::GetAssetBundleInstanceID()
{
    if (!m_Completed)
    {
        m_Completed = true;
        m_Operation->AddRef(); // keep the operation for its messages after CompleteNow's release
        m_AssetBundle = m_Operation->CompleteNow();
        if (m_AssetBundle == 0 && m_Error.empty())
            m_Error = m_Operation->GetErrorMessage();
        m_Operation->Release();
    }
    return m_AssetBundle;
}

std::string AssetBundleDownloadHandler::GetErrorMessage() const
{
    return m_Error.empty() ? m_Operation->GetErrorMessage() : m_Error;
}

WWW::WWW(bool cached, const Hash128& cacheHash, uint32_t expectedCRC)
    : m_BundleHandler(nullptr), m_SignatureExamined(false), m_BytesHandedToBundle(0), m_Cached(cached),
      m_CacheHash(cacheHash), m_ExpectedCRC(expectedCRC), m_ThreadPriority(2), m_RefCount(1)
{
    InstallDownloadYieldIfMissing();
}

WWW::~WWW()
{
    LabeledDelete(m_BundleHandler, kMemFile);
}

void WWW::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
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
    if (m_BundleHandler != nullptr)
        m_BundleHandler->GetOperation()->SetPriority(priority);
}

double WWW::EstimateTimeLeft(int32_t received, int32_t expected, double startTime, double now)
{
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
        m_Head.append((const char*)bytes, size);
        const int judged = JudgeSignature(m_Head);
        if (judged < 0)
            return;
        m_SignatureExamined = true;
        if (judged == 1)
        {
            std::string entry;
            DownloadCache* cache = m_Cached ? GetCachingManager().GetCurrentCache() : nullptr;
            if (cache != nullptr)
            {
                // An entry an earlier build stored under the former name moves to the current one.
                cache->RenameFormerEntry(GetUrl(), m_CacheHash.bytes);
                entry = cache->GetEntryName(GetUrl(), m_CacheHash.bytes);
            }
            m_BundleHandler = LabeledNew<AssetBundleDownloadHandler>(kMemFile, GetUrl(), m_ExpectedCRC, entry,
                                                                     m_ThreadPriority);
            if (!m_BundleHandler->Feed(m_Head.data(), m_Head.size()))
                SetError(m_BundleHandler->GetErrorMessage());
            m_BytesHandedToBundle = m_Head.size();
        }
        m_Head.clear();
        return;
    }
    if (m_BundleHandler == nullptr)
        return;
    if (!m_BundleHandler->Feed(bytes, size) && GetError().empty())
        SetError(m_BundleHandler->GetErrorMessage());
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
    if (m_BundleHandler != nullptr && !m_BundleHandler->Finish() && GetError().empty())
        SetError(m_BundleHandler->GetErrorMessage());
}

LocalWWW::LocalWWW(const std::string& url, const std::string& localPath, bool cached,
                   const Hash128& cacheHash, uint32_t expectedCRC)
    : WWW(cached, cacheHash, expectedCRC), m_Url(url), m_Position(0), m_Done(false)
{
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
    if (pieceSize == 0)
        pieceSize = m_Bytes.size() + 1;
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
    if (download.GetKind() == 2)
    {
        WWW* wrapped = download.GetWrappedDownload();
        return wrapped != nullptr ? WWWGetAssetBundle(*wrapped) : nullptr;
    }
    AssetBundleDownloadHandler* handler = download.GetAssetBundleHandler();
    if (handler == nullptr || !handler->IsFinished())
        return nullptr;
    const int32_t id = handler->GetAssetBundleInstanceID();
    return static_cast<AssetBundle*>(DereferencePPtrOfClass(id, AssetBundle::kClassID));
}
