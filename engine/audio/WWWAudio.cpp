#include "engine/audio/WWWAudio.h"

#include "engine/interfaces/WWW.h"

WWWAudio::WWWAudio(WWW& download) : m_Download(download)
{
    m_Download.AddRef();
}

WWWAudio::~WWWAudio()
{
    m_Download.SetAudioClip(nullptr);
    m_Download.Release();
}

void WWWAudio::Refresh() const
{
    if (m_LockDepth > 1 || m_Done)
        return;
    if (m_Download.IsDone())
    {
        // From now on the download's buffer no longer changes: read it in place.
        m_Data = m_Download.GetData();
        m_Size = m_Data != nullptr ? m_Download.GetDataSize() : 0;
        std::string().swap(m_Partial);
        m_Done = true;
        return;
    }
    // Only the device's download tells how much has arrived before it is done; others show their bytes
    // once finished.
    if (m_Download.GetKind() != 1)
        return;
    uint64_t announced = 0;
    uint64_t received = 0;
    if (!m_Download.GetTransferProgress(announced, received))
        return;
    m_AnnouncedLength = announced;
    if (received != m_Partial.size())
        m_Partial = m_Download.CopyData();
    m_Data = reinterpret_cast<const uint8_t*>(m_Partial.data());
    m_Size = m_Partial.size();
}

bool WWWAudio::IsDone() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    ++m_LockDepth;
    Refresh();
    --m_LockDepth;
    return m_Done;
}

void WWWAudio::LockPartialData()
{
    m_Mutex.lock();
    ++m_LockDepth;
    Refresh();
}

void WWWAudio::UnlockPartialData()
{
    --m_LockDepth;
    m_Mutex.unlock();
}

uint32_t WWWAudio::GetExpectedSize() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    ++m_LockDepth;
    Refresh();
    --m_LockDepth;
    // The whole size is received / progress. When the response announced its length, that is exactly
    // the figure the quotient approximates (the float quotient may fall a byte short and cut the file).
    if (m_Done)
        return EstimateDownloadSize(m_Size, 1.0f);
    if (m_AnnouncedLength >= m_Size && m_AnnouncedLength > 0)
        return m_AnnouncedLength > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(m_AnnouncedLength);
    return EstimateDownloadSize(m_Size, 0.0f);
}

// Outside a lock span the view is brought up to date first; inside one it stays as it was at the lock.
const uint8_t* WWWAudio::GetData() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    ++m_LockDepth;
    Refresh();
    --m_LockDepth;
    return m_Data;
}

size_t WWWAudio::GetReceivedSize() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    ++m_LockDepth;
    Refresh();
    --m_LockDepth;
    return m_Size;
}
