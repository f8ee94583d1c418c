#include "engine/player/web/iPhoneWWW.h"

#include <algorithm>
#include <vector>

#include "engine/core/threads/Mutex.h"
#include "engine/interfaces/TimeManager.h"

namespace
{
Mutex g_RegistryMutex;
std::vector<iPhoneWWW*>& Registry()
{
    static std::vector<iPhoneWWW*> s_Downloads;
    return s_Downloads;
}
} // namespace

iPhoneWWWUploadHandler::iPhoneWWWUploadHandler(iPhoneWWW& owner, const void* data, uint64_t length)
    : UploadHandlerRaw(data, length), m_Owner(owner), m_Length(length)
{
}

void iPhoneWWWUploadHandler::OnBytesSent(uint64_t total)
{
    if (m_Length != 0)
        m_Owner.m_UploadProgress.store(double(float(total) / float(m_Length)));
}

size_t iPhoneWWWDownloadBuffer::ReceiveData(const void* data, size_t length)
{
    // The body has been sent in full once the response's bytes arrive.
    m_Owner.m_UploadDone.store(true);
    const size_t taken = DownloadHandlerBuffer::ReceiveData(data, length);
    const uint64_t received = std::min<uint64_t>(GetDataSize(), INT32_MAX);
    const uint64_t expected = std::min<uint64_t>(GetContentLength(), INT32_MAX);
    m_Owner.m_TimeLeft.store(WWW::EstimateTimeLeft(int32_t(received), int32_t(expected), m_Owner.m_StartTime,
                                                   GetSystemRealTimeClock().GetTimeSinceStartup()));
    if (length != 0)
        m_Owner.OnBytesReceived(data, length);
    return taken;
}

void iPhoneWWWDownloadBuffer::ReceiveContentLength(uint64_t length)
{
    if (length == 0)
    {
        const StreamedBundleLoad* load = m_Owner.GetStreamedBundle();
        length = load != nullptr ? load->GetAnnouncedSize() : 0;
    }
    m_ExpectedLength.store(length);
    DownloadHandlerBuffer::ReceiveContentLength(length);
}

void iPhoneWWWDownloadBuffer::CompleteContent()
{
    m_Owner.OnDownloadFinished();
    DownloadHandlerBuffer::CompleteContent();
}

iPhoneWWW::iPhoneWWW(const std::string& url, const char* postData, int32_t postLength,
                     const WWWHeaderMap& headers, bool cached, const Hash128& cacheHash, uint32_t expectedCRC,
                     bool blocking)
    : WWW(cached, cacheHash, expectedCRC), m_Url(url), m_UploadHandler(nullptr),
      m_DownloadBuffer(new iPhoneWWWDownloadBuffer(*this)), m_Connection(nullptr), m_Done(false),
      m_Cancelled(false), m_StartTime(GetSystemRealTimeClock().GetTimeSinceStartup())
{
    // Post data of at least one byte makes a POST; none, or an empty one, a GET.
    if (postData != nullptr && postLength >= 1)
        m_UploadHandler = new iPhoneWWWUploadHandler(*this, postData, uint64_t(postLength));
    {
        ScopedMutexLock lock(g_RegistryMutex);
        Registry().push_back(this);
    }
    const WebRequestResult started = m_Request.Start(url, m_UploadHandler != nullptr ? 1 : 0, std::string(), headers,
                                                     m_UploadHandler, m_DownloadBuffer, blocking, m_Connection);
    // Without a transport, or with a body that could not be read, nothing was sent: the request has
    // failed and finished already, and so has the download.
    if (m_Connection == nullptr || started != kWebResultOK)
    {
        m_Done.store(true, std::memory_order_release);
        return;
    }
    if (blocking)
        CompleteIfFinished();
}

iPhoneWWW::~iPhoneWWW()
{
    {
        ScopedMutexLock lock(g_RegistryMutex);
        std::vector<iPhoneWWW*>& list = Registry();
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (m_Connection != nullptr)
    {
        const WebTransportFunctions* transport = GetWebTransport();
        // Aborting guarantees that no callback reaches m_Request (and so the handlers) once it returns.
        transport->abort(m_Connection);
        transport->destroy(m_Connection);
        m_Connection = nullptr;
    }
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    m_DownloadBuffer->Release();
}

bool iPhoneWWW::IsDone() const
{
    // A failed streamed bundle ends the download at once; a completed one waits for the connection's end too,
    // since the frame's pass may complete the load before the transport reports it, and until then the
    // download's bytes are not readable.
    const StreamedBundleLoad* load = GetStreamedBundle();
    if (load == nullptr)
        return IsCompleted();
    return load->IsFailed() || (load->IsDone() && IsCompleted());
}

bool iPhoneWWW::CompleteIfFinished()
{
    if (IsCompleted())
        return true;
    const WebTransportFunctions* transport = GetWebTransport();
    if (m_Connection == nullptr || transport == nullptr || !transport->isDone(m_Connection))
        return false;
    m_Done.store(true, std::memory_order_release);
    return true;
}

void iPhoneWWW::WaitUntilDone()
{
    if (m_Connection != nullptr && !IsCompleted())
        GetWebTransport()->wait(m_Connection);
    CompleteIfFinished();
    // A streamed bundle completes here too, without waiting for the frame's pass.
    if (StreamedBundleLoad* load = GetStreamedBundle())
        load->WaitUntilReceived();
}

const uint8_t* iPhoneWWW::GetData() const
{
    // Once completed no thread appends, so the bytes are stable.
    if (!IsCompleted() || m_DownloadBuffer->GetBytes().empty())
        return nullptr;
    return reinterpret_cast<const uint8_t*>(m_DownloadBuffer->GetBytes().data());
}

size_t iPhoneWWW::GetDataSize() const
{
    return IsCompleted() ? m_DownloadBuffer->GetBytes().size() : 0;
}

std::string iPhoneWWW::CopyData() const
{
    return m_DownloadBuffer->CopyData();
}

size_t iPhoneWWW::GetPartialDataSize() const
{
    return size_t(m_DownloadBuffer->GetDataSize());
}

const uint8_t* iPhoneWWW::GetPartialData() const
{
    const std::string& bytes = m_DownloadBuffer->GetBytes();
    return bytes.empty() ? nullptr : reinterpret_cast<const uint8_t*>(bytes.data());
}

void iPhoneWWW::BeginPartialRead()
{
    m_DownloadBuffer->BeginRead();
}

void iPhoneWWW::EndPartialRead()
{
    m_DownloadBuffer->EndRead();
}

uint64_t iPhoneWWW::GetExpectedLength() const
{
    // A redirect's length is that of its own body, not of the content.
    const int64_t status = m_Request.GetStatus();
    if (status >= 300 && status <= 399)
        return 0;
    return m_DownloadBuffer->GetContentLength();
}

bool iPhoneWWW::GetTransferProgress(uint64_t& announcedLength, uint64_t& bytesReceived) const
{
    announcedLength = m_Request.GetExpectedLength();
    bytesReceived = m_Request.GetBytesReceived();
    return true;
}

double iPhoneWWW::GetEstimatedTimeLeft() const
{
    // The estimate of the latest chunk.
    return HasCompleteContent() ? 0.0 : m_TimeLeft.load();
}

float iPhoneWWW::GetDownloadProgress() const
{
    return m_DownloadBuffer->GetProgress();
}

float iPhoneWWW::GetUploadProgress() const
{
    if (m_UploadDone.load())
        return 1.0f;
    // Without a body there was nothing to send once the transfer ended, response body or not.
    if (m_UploadHandler == nullptr && IsTransferDone())
        return 1.0f;
    return float(m_UploadProgress.load());
}

bool iPhoneWWW::IsTransferDone() const
{
    if (m_Request.IsAborted())
        return true;
    return !m_Request.IsRunning();
}

bool iPhoneWWW::HasCompleteContent() const
{
    // A failed transfer completes its content too (with what arrived); only an aborted one never does.
    return m_DownloadBuffer->IsDone();
}

std::string iPhoneWWW::GetResponseHeaderText() const
{
    return m_Request.GetResponseHeaderText();
}

std::string iPhoneWWW::GetErrorText()
{
    // The bundle path's own failure first, then the transfer's.
    std::string error = GetError();
    if (!error.empty())
        return error;
    if (!m_Request.HasError())
        return std::string();
    const int64_t status = m_Request.GetStatus();
    if (status >= 400)
        return std::to_string(status) + " " + m_Request.GetErrorText();
    return m_Request.GetErrorText();
}

void iPhoneWWW::Cancel()
{
    if (IsCompleted() || m_Cancelled)
        return;
    m_Cancelled = true;
    if (m_Connection != nullptr)
        GetWebTransport()->abort(m_Connection);
    m_Request.MarkAborted();
    // No callback reaches the request after the abort, so nothing will finish it: it is done now, and a
    // bundle streamed from it fails, so that it reports done too.
    m_Done.store(true, std::memory_order_release);
    if (StreamedBundleLoad* load = GetStreamedBundle())
        load->Abandon();
}

namespace WebRequests
{
void CompleteFinished()
{
    ScopedMutexLock lock(g_RegistryMutex);
    for (iPhoneWWW* download : Registry())
        download->CompleteIfFinished();
    UpdatePendingStreamedBundles();
}

int32_t GetPendingCount()
{
    ScopedMutexLock lock(g_RegistryMutex);
    int32_t count = 0;
    for (iPhoneWWW* download : Registry())
        count += download->IsDone() ? 0 : 1;
    return count;
}
} // namespace WebRequests
