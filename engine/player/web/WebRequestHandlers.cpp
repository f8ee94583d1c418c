/*
 * Serves a request's body from an in-memory copy through an advancing position, and gathers the
 * response body in a string as chunks arrive. The upload side takes no lock. The download methods
 * hold the buffer's mutex while they touch the bytes or the capacity, which is the divisor of the
 * download progress.
 */
#include "engine/player/web/WebRequestHandlers.h"

#include <algorithm>
#include <cstring>

UploadHandlerRaw::UploadHandlerRaw(const void* data, uint64_t length)
{
    if (data != nullptr && length != 0)
        m_Bytes.assign(static_cast<const char*>(data), size_t(length));
}

size_t UploadHandlerRaw::Read(void* destination, size_t size, size_t count)
{
    if (m_Bytes.empty())
        return kReadFailed;
    if (m_Position >= Length())
        return 0;
    const size_t n = size_t(std::min<uint64_t>(uint64_t(size) * count, Length() - m_Position));
    std::memcpy(destination, m_Bytes.data() + m_Position, n);
    m_Position += n;
    return n;
}

const uint8_t* UploadHandlerRaw::GetData() const
{
    return m_Bytes.empty() ? nullptr : reinterpret_cast<const uint8_t*>(m_Bytes.data());
}

float UploadHandlerRaw::GetProgress() const
{
    // An empty body counts as fully sent, which also avoids dividing by zero.
    return Length() == 0 ? 1.0f : float(m_Position) / float(Length());
}

size_t DownloadHandlerBuffer::ReceiveData(const void* data, size_t length)
{
    ScopedMutexLock lock(m_Mutex);
    const uint64_t needed = m_Bytes.size() + length;
    // With 100 bytes announced and held, 10 more raise the capacity to 200, so progress falls from
    // 1.0 to 0.55.
    if (needed > m_Capacity)
        m_Capacity = std::max(m_Capacity * 2, needed);
    m_Bytes.append(static_cast<const char*>(data), length);
    return length;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    ScopedMutexLock lock(m_Mutex);
    // The capacity never shrinks: a smaller or zero length changes nothing.
    if (m_Capacity >= length)
        return;
    m_Capacity = length;
    // The announced length is the server's claim: what is reserved for it is capped.
    m_Bytes.reserve(size_t(std::min(length, kMaxReserve)));
}

uint64_t DownloadHandlerBuffer::GetContentLength() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_Capacity;
}

uint64_t DownloadHandlerBuffer::GetDataSize() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_Bytes.size();
}

float DownloadHandlerBuffer::GetProgress() const
{
    // Tested first so that a finished body reports 1.0 even when empty or shorter than announced.
    if (IsDone())
        return 1.0f;
    ScopedMutexLock lock(m_Mutex);
    if (m_Capacity == 0)
        return 0.0f;
    return std::min(1.0f, float(double(m_Bytes.size()) / double(m_Capacity)));
}

std::string DownloadHandlerBuffer::CopyData() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_Bytes;
}
