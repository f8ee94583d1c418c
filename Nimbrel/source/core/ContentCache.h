#pragma once
// A download cache of URL contents in a folder of the cache file system: a URL is transferred once,
// streamed into "<name>.tmp" and moved into place, then served from disk. Every outcome is announced on
// the game thread through downloadFinished with (url, success).
#include "Vortel/modules/lang/Event.h"
#include "Vortel/modules/lang/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hxn
{

class TaskDispatcher;
namespace core
{
class AsyncServiceBase;
class HttpDataWriter;
struct ContentCacheToken;
} // namespace core

class ContentCache : public lang::Object
{
public:
    using FinishedEvent = lang::event::Event<void(std::string, bool)>;

    // Transfers run on the owner's HTTP task queue; the owner must outlive the cache.
    ContentCache(core::AsyncServiceBase* owner, const std::string& folder, uint64_t sizeLimit);
    ~ContentCache() override;

    // Not locked: set before the first request.
    void setHeaders(const std::vector<std::string>& headers);
    void request(const std::string& url, const std::string& extension);
    void requestData(const std::string& url);
    std::string getPath(const std::string& url);
    std::vector<uint8_t> takeData(const std::string& url);
    void release(const std::string& url);
    using lang::Object::release;

    // The text after the last dot when it is 1 to 4 letters or digits, else "".
    static std::string getExtension(const std::string& name);
    // The file name of a URL: 40 hex digits of its SHA-1, then "." and the extension when there is one.
    static std::string fileName(const std::string& url, const std::string& extension);

    FinishedEvent downloadFinished;

    struct Entry
    {
        std::string path;
        std::string absolutePath;
        std::vector<uint8_t> data;
        int32_t references = 0;
    };

    // Inspection for tests.
    int32_t getReferences(const std::string& url);
    size_t getTransfersInFlight();

private:
    void download(const std::string& url, const std::string& extension, bool loadData);
    void trim();
    void updateCacheAndNotifyListeners(const std::string& url, const std::string& path, bool loadData,
                                       int announcements = 1);
    void enqueueFinished(const std::string& url, bool success, int times = 1);
    // Ends the URL's transfer; the number of requesters it served (at least 1).
    int finishTransfer(const std::string& url);
    void onTransferComplete(int status, const std::shared_ptr<core::HttpDataWriter>& writer,
                            uint64_t expectedLength, const std::string& url, const std::string& path,
                            const std::string& tmp, bool loadData);
    void onTransferFailed(int code, const std::string& message,
                          const std::shared_ptr<core::HttpDataWriter>& writer, const std::string& url,
                          const std::string& path, const std::string& tmp);
    void dropEntryLocked(const std::string& url);

    std::recursive_mutex m_lock;
    uint64_t m_sizeLimit;
    std::string m_folder;
    std::map<std::string, Entry> m_entries;
    std::vector<std::string> m_headers;
    struct Transfer
    {
        bool loadData = false; // a requester wants the bytes
        int requesters = 1;    // each gets its own announcement
    };
    std::map<std::string, Transfer> m_inFlight;
    std::shared_ptr<core::ContentCacheToken> m_token;
    std::unique_ptr<TaskDispatcher> m_worker;
    core::AsyncServiceBase* m_owner;
};

} // namespace hxn
