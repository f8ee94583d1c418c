#pragma once
// The device's download object: a WWW over one shell web connection. Created on the main thread; the
// connection's pool thread fills its WWWRequest; WebRequests::CompleteFinished marks it done in the
// player loop, after which its data no longer changes.
//
// Reading the bytes (for example an audio clip made from a download): once IsDone(), GetData() and
// GetDataSize() give the whole body without copying; CopyData() gives the bytes received so far at any
// time. GetError() is empty on success.
// The request's two handlers belong to the download: the upload handler holds the body and reports the
// bytes sent as the download's upload progress; the download buffer holds the response body and, on the
// transfer's thread, marks the upload done, updates the time left and feeds a streamed bundle.
#include <atomic>
#include <string>

#include "engine/interfaces/WWW.h"
#include "engine/player/web/WWWRequest.h"

class iPhoneWWW;

// The body of a POST; the bytes the transport reports sent become the owner's upload progress.
class iPhoneWWWUploadHandler : public UploadHandlerRaw
{
public:
    iPhoneWWWUploadHandler(iPhoneWWW& owner, const void* data, uint64_t length);
    // Upload progress = total / body length (divided in single precision).
    void OnBytesSent(uint64_t total) override;

private:
    iPhoneWWW& m_Owner;
    uint64_t m_Length;
};

// The response body of a download.
class iPhoneWWWDownloadBuffer : public DownloadHandlerBuffer
{
public:
    explicit iPhoneWWWDownloadBuffer(iPhoneWWW& owner) : m_Owner(owner) {}

    // Marks the owner's upload done, appends, stores the owner's time left and feeds its streamed bundle.
    size_t ReceiveData(const void* data, size_t length) override;
    // Stores the length as the expected one (a streamed bundle's announced size when the response
    // announced none) and reserves it.
    void ReceiveContentLength(uint64_t length) override;
    // Feeds the streamed bundle its final chunk, then marks the content complete.
    void CompleteContent() override;
    // The stored expected length.
    uint64_t GetContentLength() const override { return m_ExpectedLength.load(); }

private:
    iPhoneWWW& m_Owner;
    std::atomic<uint64_t> m_ExpectedLength{0};
};

class iPhoneWWW : public WWW
{
public:
    // Method "GET" without post data, "POST" with it; blocking sends wait for the end of the request
    // (a redirect is then reported, not followed).
    iPhoneWWW(const std::string& url, const char* postData, int32_t postLength, const WWWHeaderMap& headers,
              bool cached, const Hash128& cacheHash, uint32_t expectedCRC, bool blocking = false);
    ~iPhoneWWW() override;

    const std::string& GetUrl() const override { return m_Url; }
    // A streamed bundle's done state; otherwise the transfer was completed by the player loop's pass.
    bool IsDone() const override;
    const uint8_t* GetData() const override;
    size_t GetDataSize() const override;
    std::string CopyData() const override;
    size_t GetPartialDataSize() const override;
    const uint8_t* GetPartialData() const override;
    void BeginPartialRead() override;
    void EndPartialRead() override;
    double GetEstimatedTimeLeft() const override;
    float GetDownloadProgress() const override;
    float GetUploadProgress() const override;
    bool IsTransferDone() const override;
    bool HasCompleteContent() const override;
    uint64_t GetExpectedLength() const override;
    bool GetTransferProgress(uint64_t& announcedLength, uint64_t& bytesReceived) const override;
    std::string GetResponseHeaderText() const override;
    std::string GetErrorText() override;
    bool IsDownloadFinishedForData() const override { return IsCompleted(); }
    void Cancel() override;

    WWWRequest& GetRequest() { return m_Request; }
    // Called by WebRequests::CompleteFinished when the transfer has ended; answers whether it did.
    bool CompleteIfFinished();
    // Waits (blocking) for the end of the transfer, then completes it and its streamed bundle.
    void WaitUntilDone();

private:
    friend class iPhoneWWWUploadHandler;
    friend class iPhoneWWWDownloadBuffer;

    bool IsCompleted() const { return m_Done.load(std::memory_order_acquire); }

    std::string m_Url;
    iPhoneWWWUploadHandler* m_UploadHandler;   // null without a body
    iPhoneWWWDownloadBuffer* m_DownloadBuffer; // always there
    WWWRequest m_Request;
    void* m_Connection;
    std::atomic<bool> m_Done;
    bool m_Cancelled;
    double m_StartTime; // seconds since start-up when the construction began
    // Written on the transfer's thread by the handlers, read by the main thread.
    std::atomic<double> m_TimeLeft{0.0};
    std::atomic<double> m_UploadProgress{0.0};
    std::atomic<bool> m_UploadDone{false}; // the response's first bytes arrived
};
