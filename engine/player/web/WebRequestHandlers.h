#pragma once
// Where a web request's body comes from and where its response body goes. An upload handler holds its
// own copy of the body and is read out once when the request starts; a download handler receives the
// response body on the transfer's thread while the main thread reads its size and progress (one lock per
// handler).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/threads/Mutex.h"

// The reference count both handler families share: one reference at creation, freed at the last Release.
class WebRequestHandler
{
public:
    WebRequestHandler() = default;
    virtual ~WebRequestHandler() = default;
    WebRequestHandler(const WebRequestHandler&) = delete;
    WebRequestHandler& operator=(const WebRequestHandler&) = delete;

    void Retain() { m_RefCount.fetch_add(1); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1) == 1)
            delete this;
    }

private:
    std::atomic<int32_t> m_RefCount{1};
};

class UploadHandler : public WebRequestHandler
{
public:
    // What Read answers for a handler without data.
    static constexpr size_t kReadFailed = 4294967295u;

    virtual void Rewind() = 0;
    // Copies up to size x count bytes from the position on; 0 at the end, kReadFailed without data.
    virtual size_t Read(void* destination, size_t size, size_t count) = 0;
    virtual uint64_t GetRemaining() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual float GetProgress() const = 0;
    // The transport's count of body bytes written so far.
    virtual void OnBytesSent(uint64_t /*total*/) {}
};

class UploadHandlerRaw : public UploadHandler
{
public:
    // Copies the bytes when there are any; otherwise the handler is empty.
    UploadHandlerRaw(const void* data, uint64_t length);

    void Rewind() override { m_Position = 0; }
    size_t Read(void* destination, size_t size, size_t count) override;
    uint64_t GetRemaining() const override { return m_Position < Length() ? Length() - m_Position : 0; }
    const uint8_t* GetData() const override;
    uint64_t GetPosition() const override { return m_Position; }
    float GetProgress() const override;

private:
    uint64_t Length() const { return m_Bytes.size(); }

    std::string m_Bytes;
    uint64_t m_Position = 0;
};

class DownloadHandler : public WebRequestHandler
{
public:
    // Appends received bytes; answers the count taken.
    virtual size_t ReceiveData(const void* data, size_t length) = 0;
    // The length the response announced.
    virtual void ReceiveContentLength(uint64_t length) = 0;
    // The content is complete: no more bytes follow.
    virtual void CompleteContent() = 0;
    virtual uint64_t GetContentLength() const = 0;
    virtual uint64_t GetDataSize() const = 0;
    // 0.0 to 1.0.
    virtual float GetProgress() const = 0;
    virtual void OnAbort() {}
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }

protected:
    std::atomic<bool> m_Done{false};
};

// The response body in memory.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    // An announced length reserves at most this much at once; a longer body grows as it arrives.
    static constexpr uint64_t kMaxReserve = 16 * 1024 * 1024;

    size_t ReceiveData(const void* data, size_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override { m_Done.store(true, std::memory_order_release); }
    // The announced length, or what the buffer has grown to (twice at each growth) without one.
    uint64_t GetContentLength() const override;
    uint64_t GetDataSize() const override;
    // 1.0 once done, 0.0 without a length; the received share of the content length otherwise.
    float GetProgress() const override;

    // A copy of the bytes received so far.
    std::string CopyData() const;
    // The bytes themselves: stable only once no thread appends (the transfer has ended), or between
    // BeginRead and EndRead, which hold off the transfer's appends (the lock is the buffer's own and
    // re-entrant, so the buffer's queries work inside).
    const std::string& GetBytes() const { return m_Bytes; }
    void BeginRead() const { m_Mutex.Lock(); }
    void EndRead() const { m_Mutex.Unlock(); }

private:
    mutable Mutex m_Mutex;
    std::string m_Bytes;
    uint64_t m_Capacity = 0;
};
