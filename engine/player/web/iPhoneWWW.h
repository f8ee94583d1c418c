#pragma once
// The device's download object: a WWW over one shell web connection. Created on the main thread; the
// connection's pool thread fills its WWWRequest; WebRequests::CompleteFinished marks it done in the
// player loop, after which its data no longer changes.
//
// Reading the bytes (for example an audio clip made from a download): once IsDone(), GetData() and
// GetDataSize() give the whole body without copying; CopyData() gives the bytes received so far at any
// time. GetError() is empty on success.
// Download handlers (the byte buffers behind web requests, tied to their script objects by a managed
// handle) are not built yet: this download keeps its bytes itself.
#include <atomic>
#include <string>

#include "engine/player/assetbundles/WWW.h"
#include "engine/player/web/WWWRequest.h"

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
    bool IsCompleted() const { return m_Done.load(std::memory_order_acquire); }

    std::string m_Url;
    WWWRequest m_Request;
    void* m_Connection;
    std::atomic<bool> m_Done;
    bool m_Cancelled;
    double m_StartTime; // seconds since start-up when the construction began
};
