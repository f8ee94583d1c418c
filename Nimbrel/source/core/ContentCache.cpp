/*
 * Turns request calls into worker jobs: download() answers from an existing file or starts one
 * HTTP transfer, and the completion callback checks the result, renames the file and queues the
 * announcements. Two maps under m_lock carry the state: m_entries counts the references callers
 * hold, m_inFlight counts the requesters waiting on a running transfer. Callbacks reach the cache
 * only through its token, whose lock is taken before m_lock, so keep that order. A caller requests
 * first, waits for the announcement, then reads with getPath or takeData and gives its reference
 * back.
 */
#include "Nimbrel/source/core/ContentCache.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Vortel/modules/io/FileSystem.h"
#include "Vortel/modules/io/IOException.h"
#include "Vortel/modules/io/PathName.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/AsyncHttpRequest.h"
#include "Vortel/modules/util/Sha1.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <strings.h>

namespace hxn::core
{

// The sink of one transfer.
class HttpDataWriter
{
public:
    // Takes over the open stream. Both HTTP callbacks and the receiver share the writer, so the
    // counters outlive the stream and can still be read after close().
    explicit HttpDataWriter(lang::Ptr<io::OutputStream> stream) : m_stream(std::move(stream)) {}

    // Returns the bytes taken, 0 once the stream is closed or when the write throws. The receiver
    // ignores that result, so a short or failed write is remembered in m_failed, which no later
    // write clears, and refuses the file at completion.
    size_t writeFunc(const char* data, size_t size)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stream)
            return 0;
        try
        {
            const uint64_t wrote = m_stream->write(data, size);
            m_written += wrote;
            if (wrote != size)
                m_failed = true;
            return size_t(wrote);
        }
        catch (const std::exception& e)
        {
            m_failed = true;
            lang::log::print("HttpDataWriter", "core/HttpDataWriter", "writeFunc", 33, lang::log::ERROR,
                             "Write failed: %s", e.what());
            return 0;
        }
    }
    // Closes the file; a failure to close counts as a failed write.
    void close()
    {
        // Dropping the stream is what closes the file, so this has to run before failed() is asked
        // and before the file is renamed; withLiveCache does it first for both outcomes.
        std::lock_guard<std::mutex> lock(m_mutex);
        try
        {
            m_stream.reset();
        }
        catch (const std::exception&)
        {
            m_failed = true;
        }
    }
    uint64_t written()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }
    bool failed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failed;
    }

private:
    std::mutex m_mutex;
    lang::Ptr<io::OutputStream> m_stream;
    uint64_t m_written = 0;
    bool m_failed = false;
};

// What transfers hold of the cache: the cache clears it (under its lock) when it goes, so a completion
// that arrives later only removes its files.
struct ContentCacheToken
{
    // Held for the whole time a completion works with the cache, which makes the destructor wait
    // for it.
    std::mutex mutex;
    ContentCache* cache = nullptr;
};

} // namespace hxn::core

namespace hxn
{

namespace
{

// For cleanup on paths that already report an outcome: a file that is absent or cannot be removed
// must not replace that outcome with an exception. Only IOException is swallowed.
void removeQuietly(const std::string& name)
{
    try
    {
        if (io::CacheFileSystem::isFile(name))
            io::CacheFileSystem::remove(name);
    }
    catch (const io::IOException&)
    {
    }
}

// Returns 0 both for a missing header and for a value without digits, and the caller then skips
// its length check. The colon must stand at index 14, the length of the header name, so
// "Content-Length: 2048" gives 2048 in any letter case, while a longer name with the same start is
// passed over.
uint64_t contentLength(const std::vector<std::string>& headers)
{
    for (const std::string& line : headers)
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon != 14 || strncasecmp(line.c_str(), "content-length", 14) != 0)
            continue;
        return std::strtoull(line.c_str() + colon + 1, nullptr, 10);
    }
    return 0;
}

// Closes the transfer's file, then runs the handler with the cache while the cache exists (its token's
// lock held, so the cache cannot go meanwhile); a transfer that outlived its cache only removes its file.
template <class Handler>
void withLiveCache(const std::weak_ptr<core::ContentCacheToken>& token, core::HttpDataWriter& writer,
                   const std::string& tmp, Handler handler)
{
    writer.close();
    if (std::shared_ptr<core::ContentCacheToken> live = token.lock())
    {
        // The handler runs under this lock, so it must not destroy the cache: the destructor takes
        // the same non-recursive mutex. Announcements are queued rather than called here, which
        // keeps listeners out of the lock.
        std::lock_guard<std::mutex> hold(live->mutex);
        if (live->cache)
        {
            handler(*live->cache);
            return;
        }
    }
    removeQuietly(tmp);
}

} // namespace

// The token is filled in the body, before any request can start a transfer that would look at it.
ContentCache::ContentCache(core::AsyncServiceBase* owner, const std::string& folder, uint64_t sizeLimit)
    : m_sizeLimit(sizeLimit), m_folder(folder), m_token(std::make_shared<core::ContentCacheToken>()),
      m_worker(std::make_unique<TaskDispatcher>(true, false)), m_owner(owner)
{
    m_token->cache = this;
}

// The order matters: queued jobs use the raw this pointer, so the worker has to finish while all
// members still exist. Only then is the token cleared, which also covers transfers those last jobs
// started.
ContentCache::~ContentCache()
{
    m_worker.reset(); // runs the queued jobs, then joins
    std::lock_guard<std::mutex> lock(m_token->mutex);
    m_token->cache = nullptr;
}

void ContentCache::setHeaders(const std::vector<std::string>& headers)
{
    m_headers = headers;
}

// Only the end of the text counts: "a.jpeg" gives "jpeg", while "a.png?v=2" gives nothing, because
// "png?v=2" has 7 characters.
std::string ContentCache::getExtension(const std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    const std::string tail = name.substr(dot + 1);
    if (tail.empty() || tail.size() > 4)
        return std::string();
    for (char c : tail)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return std::string();
    return tail;
}

std::string ContentCache::fileName(const std::string& url, const std::string& extension)
{
    // The dot put in front lets "png" and ".png" both come out as "png". An extension that fails
    // the check, such as an empty one, falls back to the one in the URL.
    std::string ext = getExtension("." + extension);
    if (ext.empty())
        ext = getExtension(url);
    std::string name = util::sha1Hex(url);
    if (!ext.empty())
        name += "." + ext;
    return name;
}

// The reference is counted here and not in the job, so the entry exists, with an empty path,
// before the outcome is known. The caller owes one release for each request.
void ContentCache::request(const std::string& url, const std::string& extension)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_entries[url].references += 1;
    m_worker->dispatch([this, url, extension] { download(url, extension, false); });
}

void ContentCache::requestData(const std::string& url)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_entries[url].references += 1;
    // No extension is passed, so the file name can only take one from the URL. The flag asks for
    // the bytes to be loaded into the entry as well.
    m_worker->dispatch([this, url] { download(url, "", true); });
}

// The caller must hold m_lock. With the last reference the entry goes, including its loaded bytes,
// but the file stays on disk: a later request can still be served from it, and trim() may now
// delete it. An unknown URL is ignored.
void ContentCache::dropEntryLocked(const std::string& url)
{
    auto found = m_entries.find(url);
    if (found == m_entries.end())
        return;
    if (found->second.references <= 1)
        m_entries.erase(found);
    else
        found->second.references -= 1;
}

std::string ContentCache::getPath(const std::string& url)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto found = m_entries.find(url);
    if (found == m_entries.end())
        return std::string();
    const std::string path = found->second.path;
    if (!path.empty() && io::CacheFileSystem::isFile(path))
    {
        // Renewing the time makes trim() treat the file as recently used. It is done on the worker
        // to spare the caller the file access, and the file is looked up again because it may be
        // gone when the job runs.
        m_worker->dispatch(
            [path]
            {
                if (io::CacheFileSystem::isFile(path))
                    io::CacheFileSystem::touch(path);
            });
        return found->second.absolutePath;
    }
    // Without a usable file the caller's reference is given up here, so an empty result for a
    // known URL needs no release of its own.
    dropEntryLocked(url);
    return std::string();
}

std::vector<uint8_t> ContentCache::takeData(const std::string& url)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto found = m_entries.find(url);
    if (found == m_entries.end())
        return {};
    // The bytes are moved out, not copied, and the reference goes with them: the caller must not
    // release the URL again for the same request. The clear() gives the moved-from vector a known
    // state in case other references keep the entry.
    std::vector<uint8_t> data = std::move(found->second.data);
    found->second.data.clear();
    dropEntryLocked(url);
    return data;
}

void ContentCache::release(const std::string& url)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    dropEntryLocked(url);
}

int32_t ContentCache::getReferences(const std::string& url)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto found = m_entries.find(url);
    return found == m_entries.end() ? 0 : found->second.references;
}

size_t ContentCache::getTransfersInFlight()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_inFlight.size();
}

// Queues one event per requester, so three requests that shared a transfer hear three outcomes.
void ContentCache::enqueueFinished(const std::string& url, bool success, int times)
{
    for (int i = 0; i < times; ++i)
        lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, downloadFinished, url, success);
}

// Runs on the worker. The final path exists only after a transfer passed its checks, so finding
// the file is enough to skip the network; the ".tmp" name keeps partial data from being mistaken
// for it.
void ContentCache::download(const std::string& url, const std::string& extension, bool loadData)
{
    const std::string path = io::PathName(m_folder, fileName(url, extension)).str();
    const std::string tmp = path + ".tmp";
    if (!io::CacheFileSystem::isDirectory(m_folder))
        io::CacheFileSystem::makeDirectory(m_folder, true);
    if (io::CacheFileSystem::isFile(path))
    {
        updateCacheAndNotifyListeners(url, path, loadData);
        return;
    }
    {
        // Looking for a running transfer and registering a new one happen under one lock, since
        // completions erase from the same map on other threads.
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        auto running = m_inFlight.find(url);
        if (running != m_inFlight.end())
        {
            // One transfer per URL: the running one announces the outcome to every requester.
            running->second.loadData = running->second.loadData || loadData;
            running->second.requesters += 1;
            return;
        }
        m_inFlight[url] = Transfer{loadData, 1};
    }
    try
    {
        // Space is made before the new file is opened, so the limit applies to what is already
        // stored; the coming download may exceed it until the next trim.
        trim();
        auto writer = std::make_shared<core::HttpDataWriter>(io::CacheFileSystem::openOutput(tmp, true));
        net::AsyncHttpRequest request = net::AsyncHttpRequest::get(url, 120000);
        for (const std::string& line : m_headers)
            request.addHeader(line);
        // The callbacks hold the token weakly and the writer strongly: a slow transfer does not
        // keep the cache alive, yet can still close and remove its own file.
        std::weak_ptr<core::ContentCacheToken> token = m_token;
        request.onReceive([writer](const char* data, size_t size) { writer->writeFunc(data, size); });
        request.onComplete(
            [token, writer, url, path, tmp, loadData](net::HttpResponse&& response)
            {
                withLiveCache(token, *writer, tmp,
                              [&](ContentCache& cache)
                              {
                                  cache.onTransferComplete(response.statusCode, writer,
                                                           contentLength(response.headers), url, path, tmp,
                                                           loadData);
                              });
            });
        request.onFail(
            [token, writer, url, path, tmp](net::HttpError&& error)
            {
                withLiveCache(token, *writer, tmp,
                              [&](ContentCache& cache)
                              { cache.onTransferFailed(error.code, error.message, writer, url, path, tmp); });
            });
        request.execute(m_owner->getHttpQueue());
    }
    catch (...)
    {
        // If setup throws, the record has to go, or later requests for this URL would join a
        // transfer that was never started.
        finishTransfer(url);
        throw;
    }
}

// Removing the record and reading its count is one step, so requesters who joined up to now are
// counted and later ones start afresh. Returns 1 when no transfer is registered.
int ContentCache::finishTransfer(const std::string& url)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto running = m_inFlight.find(url);
    if (running == m_inFlight.end())
        return 1;
    const int requesters = running->second.requesters;
    m_inFlight.erase(running);
    return requesters;
}

// Deletes files from the oldest modification time on until the total fits. With a limit of 100 and
// files of 60, 50 and 30 from old to new, the total of 140 drops to 80 after the first removal and
// the other two stay.
void ContentCache::trim()
{
    struct Listed
    {
        std::string path;
        int64_t size;
        int64_t time;
    };
    std::vector<Listed> files;
    uint64_t total = 0;
    for (const io::DirEntry& entry : io::CacheFileSystem::enumerate(m_folder, "*", io::DirEntry::File, false))
    {
        const std::string path = io::PathName(m_folder, entry.path).str();
        Listed listed{path, io::CacheFileSystem::size(path), io::CacheFileSystem::modificationTime(path)};
        total += uint64_t(listed.size);
        files.push_back(std::move(listed));
    }
    if (total <= m_sizeLimit)
        return;
    // Files that entries point to are skipped whatever their age, because callers may hold those
    // paths. The total can therefore stay above the limit when too much is in use.
    std::set<std::string> inUse;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        for (const auto& [url, entry] : m_entries)
            if (!entry.path.empty())
                inUse.insert(entry.path);
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const Listed& a, const Listed& b) { return a.time < b.time; });
    for (const Listed& file : files)
    {
        if (total <= m_sizeLimit)
            break;
        if (inUse.count(file.path))
            continue;
        // A file still being written belongs to a running transfer.
        if (file.path.size() > 4 && file.path.compare(file.path.size() - 4, 4, ".tmp") == 0)
            continue;
        io::CacheFileSystem::remove(file.path);
        total -= uint64_t(file.size);
    }
}

void ContentCache::onTransferComplete(int status, const std::shared_ptr<core::HttpDataWriter>& writer,
                                      uint64_t expectedLength, const std::string& url,
                                      const std::string& path, const std::string& tmp, bool loadData)
{
    // A requester that joined after the start may have asked for the bytes, so the flag captured
    // at the start is combined with the one in the transfer record.
    bool wantData = loadData;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        auto running = m_inFlight.find(url);
        if (running != m_inFlight.end())
            wantData = wantData || running->second.loadData;
    }
    try
    {
        try
        {
            // Every refusal is thrown as an exception so that it reaches the shared cleanup below.
            // The length test refuses only shorter bodies: with 1000 announced, 600 written fails
            // and 1200 passes, and an announced length of 0 turns the test off.
            if (status != 200)
                throw Exception(net::toString(status), status);
            const uint64_t written = writer->written();
            if (written == 0)
                throw Exception("Empty response");
            if (writer->failed())
                throw Exception("Write to the temporary file failed");
            if (expectedLength != 0 && written < expectedLength)
                throw Exception("Response body shorter than its Content-Length");
            {
                std::lock_guard<std::recursive_mutex> lock(m_lock);
                auto found = m_entries.find(url);
                if (found != m_entries.end() && !found->second.path.empty())
                {
                    removeQuietly(tmp);
                    enqueueFinished(url, true, finishTransfer(url));
                    return;
                }
            }
            // The rename comes after all checks because download() takes a file under the final
            // name as complete.
            io::CacheFileSystem::rename(tmp, path);
            updateCacheAndNotifyListeners(url, path, wantData, finishTransfer(url));
            return;
        }
        catch (const io::IOException& e)
        {
            lang::log::print("Ads/ContentCache", "core/ContentCache", "operator()", 239, lang::log::ERROR,
                             "IOException when renaming temporary file: %s", e.what());
        }
        catch (const Exception& e)
        {
            lang::log::print("Ads/ContentCache", "core/ContentCache", "operator()", 259, lang::log::ERROR,
                             "Download failed: %s", e.what());
        }
    }
    catch (...)
    {
    }
    // Held to the end while finishTransfer locks again, which works because m_lock is recursive.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const int requesters = finishTransfer(url);
    auto found = m_entries.find(url);
    if (found != m_entries.end() && !found->second.path.empty())
    {
        removeQuietly(tmp);
        enqueueFinished(url, true, requesters);
        return;
    }
    removeQuietly(path);
    removeQuietly(tmp);
    enqueueFinished(url, false, requesters);
}

// withLiveCache has already closed the file, so it can be removed here. Taking the requester count
// first ends the transfer, and each requester then hears of the failure.
void ContentCache::onTransferFailed(int code, const std::string& message,
                                    const std::shared_ptr<core::HttpDataWriter>& /*writer*/,
                                    const std::string& url, const std::string& path, const std::string& tmp)
{
    const int requesters = finishTransfer(url);
    lang::log::print("Ads/ContentCache", "core/ContentCache", "operator()", 284, lang::log::ERROR,
                     "Download HTTP Request failed with error '%s' and error code %d", message.c_str(), code);
    removeQuietly(path);
    removeQuietly(tmp);
    enqueueFinished(url, false, requesters);
}

void ContentCache::updateCacheAndNotifyListeners(const std::string& url, const std::string& path,
                                                 bool loadData, int announcements)
{
    try
    {
        // Opened even when no bytes are wanted: a file that cannot be read then fails here and is
        // removed instead of being announced as a success.
        lang::Ptr<io::InputStream> input = io::CacheFileSystem::openInput(path);
        const std::string absolute = io::CacheFileSystem::abspath(path);
        std::vector<uint8_t> bytes;
        if (loadData)
        {
            bytes.resize(size_t(input->available()));
            if (!bytes.empty())
                bytes.resize(size_t(input->read(bytes.data(), bytes.size())));
        }
        {
            // The lock covers only the entry, not the file reading before it. If the URL was
            // released meanwhile, the lookup makes a new entry with 0 references. Empty bytes
            // leave data from an earlier load in place.
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            Entry& entry = m_entries[url];
            entry.path = path;
            entry.absolutePath = absolute;
            if (!bytes.empty())
                entry.data = std::move(bytes);
        }
        enqueueFinished(url, true, announcements);
    }
    catch (const io::IOException& e)
    {
        lang::log::print("Ads/ContentCache", "core/ContentCache", "updateCacheAndNotifyListeners", 334,
                         lang::log::ERROR, "Update to cache file-system failed: %s", e.what());
        removeQuietly(path);
        enqueueFinished(url, false, announcements);
    }
}

} // namespace hxn
