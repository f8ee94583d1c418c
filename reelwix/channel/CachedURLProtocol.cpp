/*
 * Serves eligible HTTPS GET loads from one file per URL and fills those files from loads that
 * reach the network. The interceptor registered with the net layer has two halves: one looks for a
 * stored entry, the other puts a delegate in front of the load's own that collects the response
 * and body and writes the entry at the end. Both halves ask the same eligibility rule, so a
 * request that is not answered from the cache by rule is not stored either. Entries pass through a
 * length-prefixed text format whose writer and reader must keep the same field order and size
 * limit.
 */
#include "reelwix/channel/CachedURLProtocol.h"

#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/String.h"
#include "Vortel/modules/pf/Device.h"
#include "platform/net/UrlConnection.h"
#include "reelwix/channel/ChannelConstants.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>

namespace reelwix
{

namespace
{

constexpr const char* kInterceptorName = "CachedURLProtocol";
// Only remembers the last registration for isCachedURLProtocolRegistered; the interceptor itself
// is held by the net layer.
std::atomic<bool> g_registered{false};

// Names keep their spelling, and emplace keeps the first value of a repeated name. Lookups in the
// result are therefore case-sensitive.
std::map<std::string, std::string> headerMap(const net::HeaderList& headers)
{
    std::map<std::string, std::string> map;
    for (const auto& [name, value] : headers)
        map.emplace(name, value);
    return map;
}

// The scheme, host and path of a URL for the log: never the query.
std::string logUrl(const std::string& url)
{
    return url.substr(0, std::min(url.find('?'), url.find('#')));
}

const char* yesNo(bool value)
{
    return value ? "YES" : "NO";
}

// Stands in front of a network load's delegate: passes everything on, keeps the response and the body,
// and writes the entry when the load finished with a response that may be stored.
class CachingDelegate : public net::UrlConnectionDelegate
{
public:
    CachingDelegate(std::string url, std::shared_ptr<net::UrlConnectionDelegate> next)
        : m_url(std::move(url)), m_next(std::move(next))
    {
    }
    bool willRedirect(const net::UrlResponse& redirect, const std::string& target) override
    {
        lang::log::print(kLogTag, __FILE__, "willRedirect", __LINE__, lang::log::INFO,
                         "CachedURLProtocol originRequest: %s willSendRedirectRequest: %s", logUrl(m_url).c_str(),
                         logUrl(target).c_str());
        // The flag lasts for the rest of the load. Clearing m_shouldCache alone would not do,
        // since didReceiveResponse computes it anew for the final response.
        m_redirected = true;
        m_shouldCache = false;
        return m_next->willRedirect(redirect, target);
    }
    void didReceiveResponse(const net::UrlResponse& response) override
    {
        m_response = response;
        // The decision is made here, before the body arrives, so that didReceiveData need not
        // collect a body that will not be stored.
        m_shouldCache = response.isHttp && shouldCacheResponse(headerMap(response.headers), m_redirected);
        m_next->didReceiveResponse(response);
    }
    void didReceiveData(const char* bytes, size_t size) override
    {
        // The owner gets the bytes first and in full, whether or not they are kept.
        m_next->didReceiveData(bytes, size);
        if (!m_shouldCache)
            return;
        // Counts the body alone. A body of exactly 1048576 bytes passes here, but
        // writeCachedURLEntry then refuses it because the other fields push the text over the
        // limit.
        if (m_body.size() + size > kCachedURLEntryLimit)
        {
            // Turning the flag off also stops later chunks, which would otherwise be collected as
            // a body without its beginning.
            m_shouldCache = false; // too large to keep
            m_body.clear();
            return;
        }
        m_body.append(bytes, size);
    }
    void didSendBodyData(int64_t totalWritten, int64_t totalExpected) override
    {
        m_next->didSendBodyData(totalWritten, totalExpected);
    }
    bool didReceiveChallenge(const net::AuthChallenge& challenge, std::string& user, std::string& password) override
    {
        return m_next->didReceiveChallenge(challenge, user, password);
    }
    void didFail(int code, const std::string& description) override
    {
        // A partial body is never stored: store() is reached from didFinish only.
        m_body.clear();
        m_next->didFail(code, description);
    }
    void didFinish() override
    {
        // The entry is written before the load's owner hears the end, so that a load it starts next
        // finds it; a reader elsewhere sees the old entry or the whole new one.
        lang::log::print(kLogTag, __FILE__, "didFinish", __LINE__, lang::log::INFO,
                         "CachedURLProtocol connectionDidFinishLoading: %s, save toDisk: %s", logUrl(m_url).c_str(),
                         yesNo(m_shouldCache));
        if (m_shouldCache)
            store();
        m_next->didFinish();
    }

private:
    void store()
    {
        CachedURLEntry entry;
        // The entry carries the requested URL, the same text that its file name is made from.
        entry.url = m_url;
        entry.status = m_response.status;
        for (const auto& [name, value] : m_response.headers)
        {
            entry.headers.emplace(name, value);
            // The type is found in any spelling and kept apart from the headers, so that answer()
            // can supply it under the usual name.
            if (lang::toLower(name) == "content-type")
                entry.contentType = value;
        }
        // Moves the body out, so store() can run once per load.
        entry.body = std::move(m_body);
        // A failed write is ignored: the next load of the URL is a miss.
        (void)writeCachedURLEntry(cachePathForUrl(m_url), entry);
    }

    std::string m_url;
    std::shared_ptr<net::UrlConnectionDelegate> m_next;
    net::UrlResponse m_response;
    std::string m_body;
    bool m_redirected = false;
    // False until a response allows storing, so bytes that come before one are not collected.
    bool m_shouldCache = false;
};

class CachedURLInterceptor : public net::UrlInterceptor
{
public:
    // Fills response and body on a hit only; for a request not taken, a missing file or a damaged
    // entry both stay as they were. The age of an entry is not looked at.
    bool answer(const net::UrlRequest& request, net::UrlResponse& response, std::string& body) override
    {
        if (!takes(request))
            return false;
        CachedURLEntry entry;
        const bool hit = readCachedURLEntry(cachePathForUrl(request.url), entry);
        lang::log::print(kLogTag, __FILE__, "answer", __LINE__, lang::log::INFO,
                         "CachedURLProtocol startLoading: %s from cache: %s", logUrl(request.url).c_str(), yesNo(hit));
        if (!hit)
            return false;
        response.isHttp = true;
        response.status = entry.status;
        response.url = entry.url;
        for (const auto& [name, value] : entry.headers)
        {
            response.headers.emplace_back(name, value);
            response.headerLines.emplace_back(name, value);
        }
        // The map lookup is case-sensitive: an entry stored with "content-type" gets a second
        // field named "Content-Type" here, in headers but not in headerLines.
        if (!entry.contentType.empty() && entry.headers.find("Content-Type") == entry.headers.end())
            response.headers.emplace_back("Content-Type", entry.contentType);
        // Must come before the move below, which gives the body's buffer away.
        response.expectedLength = static_cast<int64_t>(entry.body.size());
        body = std::move(entry.body);
        return true;
    }
    std::shared_ptr<net::UrlConnectionDelegate> wrap(const net::UrlRequest& request,
                                                     std::shared_ptr<net::UrlConnectionDelegate> delegate) override
    {
        // A null result means that this load gets no caching delegate.
        if (!takes(request))
            return nullptr;
        return std::make_shared<CachingDelegate>(request.url, std::move(delegate));
    }

private:
    // An empty method counts as GET. The properties are passed empty, so the marker rule plays no
    // part for requests that come this way.
    static bool takes(const net::UrlRequest& request)
    {
        return canInitWithRequest(request.url, request.method.empty() ? "GET" : request.method, {},
                                  headerMap(request.headers));
    }
};

} // namespace

bool isSystemVersionBelow6(const std::string& version)
{
    const char* text = version.c_str();
    char* end = nullptr;
    // strtod reads the longest numeric beginning: "5.1.1" reads as 5.1 and is below 6, "10.3.1"
    // reads as 10.3 and is not.
    const double value = std::strtod(text, &end);
    // A version that does not read as a number reads as 0, as a floating-point read of it gives.
    return (end == text ? 0.0 : value) < 6.0;
}

bool isSystemVersionBelow6()
{
    pf::DeviceInfo device;
    return isSystemVersionBelow6(device.getOSVersion());
}

void registerCachedURLProtocol(bool registered)
{
    g_registered.store(registered);
    // Registering a null pointer under the same name takes the interceptor out again.
    net::RegisterUrlInterceptor(kInterceptorName,
                                registered ? std::make_shared<CachedURLInterceptor>() : nullptr);
}

bool isCachedURLProtocolRegistered()
{
    return g_registered.load();
}

bool canInitWithRequest(const std::string& url, const std::string& method,
                        const std::map<std::string, std::string>& properties,
                        const std::map<std::string, std::string>& headers)
{
    if (url.compare(0, 8, "https://") != 0 || properties.find(kCachedURLMarker) != properties.end() ||
        method != "GET")
        return false;
    // Header names are compared in lower case, so the spelling of the name does not matter, and
    // the value is not looked at.
    for (const auto& [name, value] : headers)
        if (lang::toLower(name) == "tazel-access-token")
            return false;
    const size_t query = url.find('?');
    // Each "&" part must begin with the 12 characters "accessToken=". "?a=1&accessToken=z" is
    // refused, while "?myaccessToken=z" is taken.
    if (query != std::string::npos)
        for (const std::string& pair : lang::split(url.substr(query + 1), "&"))
            if (pair.compare(0, 12, "accessToken=") == 0)
                return false;
    return true;
}

uint64_t maxAge(const std::string& cacheControl)
{
    static const std::string kKey = "max-age=";
    const size_t at = cacheControl.find(kKey);
    if (at == std::string::npos)
        return 0;
    uint64_t value = 0;
    // "public, max-age=604800, immutable" gives 604800. Reading stops at the first character that
    // is not a digit, so "max-age= 60" gives 0.
    for (size_t i = at + kKey.size(); i < cacheControl.size() && cacheControl[i] != ','; ++i)
    {
        const char c = cacheControl[i];
        if (c < '0' || c > '9')
            break;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests for overflow before multiplying and answers the largest value instead, since a
        // wrapped number could make a very long age look short. With 1844674407370955161 read so
        // far, a next digit of 5 still fits exactly and a 6 does not.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            return std::numeric_limits<uint64_t>::max();
        value = value * 10 + digit;
    }
    return value;
}

std::string cacheKeyForUrl(const std::string& url)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // An empty key means that the digest could not be computed.
    if (EVP_Digest(url.data(), url.size(), digest, &size, EVP_md5(), nullptr) != 1)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string key;
    key.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i)
    {
        // High half first, so the byte 0x0a becomes "0a" and each byte gives exactly two digits:
        // 16 bytes make a key of 32.
        key.push_back(kHex[digest[i] >> 4]);
        key.push_back(kHex[digest[i] & 0x0f]);
    }
    return key;
}

std::string cachePathForUrl(const std::string& url)
{
    std::string root = io::getCacheRoot();
    // Adds the slash only where it is missing; an empty root leaves the bare key, a relative path.
    if (!root.empty() && root.back() != '/')
        root += '/';
    return root + cacheKeyForUrl(url);
}

bool shouldCacheResponse(const std::map<std::string, std::string>& headers, bool redirected)
{
    const auto found = headers.find("Cache-Control");
    // The threshold itself counts: a max-age of 604800 is stored, 604799 is not.
    return !redirected && found != headers.end() && maxAge(found->second) >= kCachedURLThresholdSeconds;
}

namespace
{

constexpr const char* kEntryMagic = "CURL1\n";

// "abc" becomes "3:abc" and a line break. Because the length comes first, a field may itself hold
// colons, line breaks or zero bytes without escaping.
void putField(std::string& out, const std::string& field)
{
    out += std::to_string(field.size());
    out += ':';
    out += field;
    out += '\n';
}

// The place of the next field ("<length>:<bytes>\n") in the text; at moves past it.
bool takeFieldSpan(const std::string& text, size_t& at, size_t& start, size_t& size)
{
    size = 0;
    size_t digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
    {
        // The limit of 1048576 has seven digits. Stopping there also keeps size far from
        // overflowing. After a failure the position may have moved, so callers give up the whole
        // text.
        if (++digits > 7) // no field of an entry within the limit needs more
            return false;
        size = size * 10 + static_cast<size_t>(text[at++] - '0');
    }
    if (digits == 0 || at >= text.size() || text[at] != ':')
        return false;
    ++at;
    // The order matters: the first test ensures that the subtraction in the second cannot wrap,
    // and the second that text[at + size] exists. For "3:abc" and its line break, at is 2, four
    // bytes remain, and at ends on 6.
    if (size > text.size() - at || text.size() - at - size < 1 || text[at + size] != '\n')
        return false;
    start = at;
    at += size + 1;
    return true;
}

bool takeField(const std::string& text, size_t& at, std::string& field)
{
    size_t start = 0;
    size_t size = 0;
    if (!takeFieldSpan(text, at, start, size))
        return false;
    field.assign(text, start, size);
    return true;
}

bool takeNumber(const std::string& text, size_t& at, int64_t limit, int64_t& value)
{
    std::string field;
    // At most nine digits, so the sum below cannot overflow. A minus sign is not a digit, so
    // negative numbers are refused.
    if (!takeField(text, at, field) || field.empty() || field.size() > 9)
        return false;
    value = 0;
    for (char c : field)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= limit;
}

} // namespace

std::string serializeCachedURLEntry(const CachedURLEntry& entry)
{
    std::string out = kEntryMagic;
    putField(out, entry.url);
    putField(out, std::to_string(entry.status));
    putField(out, entry.contentType);
    // The count goes before the pairs, so the reader knows where the headers end and the body
    // begins.
    putField(out, std::to_string(entry.headers.size()));
    for (const auto& [name, value] : entry.headers)
    {
        putField(out, name);
        putField(out, value);
    }
    putField(out, entry.body);
    return out;
}

namespace
{

// Every field but the body, whose place in the text is answered (the body is the last field, so the text
// may hand its buffer over to it).
bool parseEntryHead(const std::string& text, CachedURLEntry& entry, size_t& bodyAt, size_t& bodySize)
{
    const std::string magic = kEntryMagic;
    // The size is checked before any field is read, against the same limit that the writer keeps.
    if (text.size() > kCachedURLEntryLimit || text.compare(0, magic.size(), magic) != 0)
        return false;
    size_t at = magic.size();
    int64_t status = 0;
    int64_t count = 0;
    // The || chain runs from left to right, so the fields are taken in the order
    // serializeCachedURLEntry puts them; changing one side alone makes existing files unreadable.
    if (!takeField(text, at, entry.url) || !takeNumber(text, at, 999, status) ||
        !takeField(text, at, entry.contentType) || !takeNumber(text, at, 100000, count))
        return false;
    entry.status = static_cast<int32_t>(status);
    // A count larger than the pairs present does no harm to the loop: it ends at the first field
    // that cannot be taken.
    for (int64_t i = 0; i < count; ++i)
    {
        std::string name;
        std::string value;
        if (!takeField(text, at, name) || !takeField(text, at, value))
            return false;
        entry.headers[name] = value;
    }
    // The body is the last field: nothing may follow it.
    return takeFieldSpan(text, at, bodyAt, bodySize) && at == text.size();
}

} // namespace

bool parseCachedURLEntry(const std::string& text, CachedURLEntry& out)
{
    // Parsed into a local entry first, so out is unchanged when the text is refused.
    CachedURLEntry entry;
    size_t bodyAt = 0;
    size_t bodySize = 0;
    if (!parseEntryHead(text, entry, bodyAt, bodySize))
        return false;
    entry.body.assign(text, bodyAt, bodySize);
    out = std::move(entry);
    return true;
}

bool parseCachedURLEntry(std::string&& text, CachedURLEntry& out)
{
    CachedURLEntry entry;
    size_t bodyAt = 0;
    size_t bodySize = 0;
    if (!parseEntryHead(text, entry, bodyAt, bodySize))
        return false;
    // Cuts the closing line break first, while bodyAt still counts from the start of the text,
    // then drops the head. With bodyAt 40 and a body of 5, 46 bytes become 45 and then 5, in the
    // same buffer.
    text.resize(bodyAt + bodySize);
    text.erase(0, bodyAt);
    entry.body = std::move(text);
    out = std::move(entry);
    return true;
}

bool writeCachedURLEntry(const std::string& path, const CachedURLEntry& entry)
{
    const std::string text = serializeCachedURLEntry(entry);
    // Measures the whole text, headers and lengths included, as parseEntryHead does, so nothing is
    // written that would be refused for its size on reading.
    if (text.size() > kCachedURLEntryLimit)
        return false;
    // Unique per writer, so that two loads of one URL finishing together do not share a temporary file.
    static std::atomic<uint64_t> s_writes{0};
    // The process id separates processes and the counter separates writers within one. Staying in
    // the entry's folder lets the rename replace the entry in one step.
    const std::string temporary =
        path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(s_writes.fetch_add(1));
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushed before the state is tested, so that an error in writing out buffered bytes is
        // noticed too. A failed open also ends up here. The block around the stream closes the
        // file before the rename.
        file.flush();
        if (!file)
        {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        // Without this a failed rename would leave its temporary file behind, and the next attempt
        // uses another name.
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool readCachedURLEntry(const std::string& path, CachedURLEntry& out)
{
    // Opened at the end, so that tellg gives the file's size before the read starts from 0.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    // One read of the whole file; an oversized one is not read at all.
    const std::streamoff size = file.tellg();
    std::string text;
    // An oversized file or a short read leaves the text empty. Empty text lacks the opening line,
    // so the parser refuses it and both cases reach the warning below.
    if (size >= 0 && static_cast<uint64_t>(size) <= kCachedURLEntryLimit)
    {
        text.resize(static_cast<size_t>(size));
        file.seekg(0);
        if (!file.read(text.data(), size))
            text.clear();
    }
    if (parseCachedURLEntry(std::move(text), out))
        return true;
    lang::log::print(kLogTag, __FILE__, "readCachedURLEntry", __LINE__, lang::log::WARNING,
                     "CachedURLProtocol: ignoring a damaged cache entry");
    return false;
}

} // namespace reelwix
