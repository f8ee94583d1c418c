#include "engine/player/web/WWWRequest.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <tuple>

#include "engine/interfaces/PlayerLoop.h"

namespace
{
constexpr size_t kMaxHeaderText = 64 * 1024;

WebTransportFunctions g_Transport;
bool g_HasTransport = false;
} // namespace

namespace
{
// Eight bytes of a name from `offset` (zeros past its end), ASCII letters folded to lower case, read
// big-endian: keys order as the names' folded bytes do, and names equal in them share the key.
inline uint64_t FoldedKey(const std::string& name, size_t offset)
{
    const size_t left = offset < name.size() ? name.size() - offset : 0;
    uint64_t x = 0;
    if (left >= 8)
    {
        // One whole load (a shorter copy into the word would stall the load that follows it).
        std::memcpy(&x, name.data() + offset, 8);
        if constexpr (std::endian::native == std::endian::little)
            x = __builtin_bswap64(x);
    }
    else
        for (size_t i = 0; i < left; ++i)
            x |= uint64_t(static_cast<unsigned char>(name[offset + i])) << (56 - 8 * i);
    // Every byte at once: the high bit of a byte marks 'A' to 'Z' (bytes of 128 and more stay), which
    // gains 0x20.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const uint64_t low = x & ~kHigh;
    const uint64_t atLeastA = low + (0x80 - 'A') * kOnes;
    const uint64_t aboveZ = low + (0x7f - 'Z') * kOnes;
    const uint64_t upper = (atLeastA ^ aboveZ) & ~x & kHigh;
    return x | upper >> 2;
}

struct NameKey
{
    uint64_t key;
    uint32_t length;
    uint32_t index;
};

// Sorts the lines' positions by their names' folded bytes, eight at a time from `offset`: a run of equal
// keys with a name that goes on is sorted by the next eight; names whose bytes all agree order by length
// (a shorter one is a prefix), then keep the order they came in.
void SortNames(const std::vector<HeaderMap::value_type>& lines, NameKey* first, NameKey* last, size_t offset)
{
    std::sort(first, last,
              [](const NameKey& a, const NameKey& b)
              {
                  if (a.key != b.key)
                      return a.key < b.key;
                  return a.length != b.length ? a.length < b.length : a.index < b.index;
              });
    for (NameKey* run = first; run != last;)
    {
        NameKey* next = run + 1;
        bool goesOn = run->length > offset + 8;
        while (next != last && next->key == run->key)
        {
            goesOn = goesOn || next->length > offset + 8;
            ++next;
        }
        if (next - run > 1 && goesOn)
        {
            for (NameKey* k = run; k != next; ++k)
                k->key = FoldedKey(lines[k->index].first, offset + 8);
            SortNames(lines, run, next, offset + 8);
        }
        run = next;
    }
}
} // namespace

HeaderMap::HeaderMap(std::initializer_list<value_type> entries)
{
    for (const value_type& entry : entries)
        insert(entry);
}

HeaderMap::iterator HeaderMap::LowerBound(std::string_view name)
{
    return std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                            [](const value_type& entry, std::string_view key)
                            { return WWWHeaderNameLess::Compare(entry.first, key) < 0; });
}

HeaderMap::iterator HeaderMap::find(std::string_view name)
{
    const iterator at = LowerBound(name);
    return at != m_Entries.end() && WWWHeaderNameLess::Compare(at->first, name) == 0 ? at : m_Entries.end();
}

HeaderMap::const_iterator HeaderMap::find(std::string_view name) const
{
    return const_cast<HeaderMap*>(this)->find(name);
}

std::string& HeaderMap::operator[](std::string_view name)
{
    return emplace(std::string(name), std::string()).first->second;
}

const std::string& HeaderMap::at(std::string_view name) const
{
    const const_iterator entry = find(name);
    if (entry == end())
        throw std::out_of_range("HeaderMap::at: no header " + std::string(name));
    return entry->second;
}

std::pair<HeaderMap::iterator, bool> HeaderMap::emplace(std::string name, std::string value)
{
    const iterator at = LowerBound(name);
    if (at != m_Entries.end() && WWWHeaderNameLess::Compare(at->first, name) == 0)
        return {at, false};
    return {m_Entries.emplace(at, std::move(name), std::move(value)), true};
}

size_t HeaderMap::erase(std::string_view name)
{
    const iterator at = find(name);
    if (at == m_Entries.end())
        return 0;
    m_Entries.erase(at);
    return 1;
}

void HeaderMap::AddHeader(const std::string& name, const std::string& value, bool replace)
{
    AddHeader(std::string(name), std::string(value), replace);
}

void HeaderMap::AddHeader(std::string&& name, std::string&& value, bool replace)
{
    const iterator at = LowerBound(name);
    if (at == m_Entries.end() || WWWHeaderNameLess::Compare(at->first, name) != 0)
    {
        m_Entries.emplace(at, std::move(name), std::move(value));
        return;
    }
    if (replace)
    {
        at->second = std::move(value);
        return;
    }
    at->second += ',';
    at->second += value;
}

void HeaderMap::ParseHeaders(const char* text, size_t length)
{
    if (text == nullptr)
        return;
    const char* p = text;
    const char* const end = text + length;
    const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    // The lines in the order they came; an empty value replaces, any other joins.
    std::vector<value_type> lines;
    // Room for lines of 16 bytes on average (header lines are longer), without a pass over the text.
    lines.reserve(length / 16 + 2);
    while (p < end)
    {
        while (p < end && isBreak(*p))
            ++p;
        if (p == end)
            break;
        // The line runs to the first line break; its name to the first colon inside it.
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (lineEnd == nullptr)
            lineEnd = end;
        if (const void* cr = std::memchr(p, '\r', size_t(lineEnd - p)))
            lineEnd = static_cast<const char*>(cr);
        const char* colon = static_cast<const char*>(std::memchr(p, ':', size_t(lineEnd - p)));
        if (colon == nullptr)
        {
            // A line without a colon; text ending in one ends the parse.
            if (lineEnd == end)
                break;
            p = lineEnd;
            continue;
        }
        if (colon == p)
        {
            p = lineEnd; // a line without a name
            continue;
        }
        const char* value = colon + 1;
        while (value < lineEnd && (*value == ' ' || *value == '\t'))
            ++value;
        lines.emplace_back(std::piecewise_construct, std::forward_as_tuple(p, size_t(colon - p)),
                           std::forward_as_tuple(value, size_t(lineEnd - value)));
        p = lineEnd;
    }
    if (!m_Entries.empty())
    {
        for (value_type& line : lines)
        {
            const bool replace = line.second.empty();
            AddHeader(std::move(line.first), std::move(line.second), replace);
        }
        return;
    }
    // Into an empty map: the lines in name order (a name's lines in the order they came), then one entry
    // per name, as adding them one by one would make it.
    std::vector<NameKey> order(lines.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = {FoldedKey(lines[i].first, 0), uint32_t(lines[i].first.size()), i};
    SortNames(lines, order.data(), order.data() + order.size(), 0);
    m_Entries.reserve(lines.size());
    for (const NameKey& entry : order)
    {
        value_type& line = lines[entry.index];
        // Names equal but for letter case have one length.
        if (m_Entries.empty() || m_Entries.back().first.size() != line.first.size() ||
            WWWHeaderNameLess::Compare(m_Entries.back().first, line.first) != 0)
            m_Entries.push_back(std::move(line));
        else if (line.second.empty())
            m_Entries.back().second.clear();
        else
        {
            m_Entries.back().second += ',';
            m_Entries.back().second += line.second;
        }
    }
}

WebRequestResult WebRequestResultFromCode(int64_t code)
{
    if (code <= -1201 && code >= -1206)
        return kWebResultSslCertificate;
    switch (code)
    {
    case -999:
        return kWebResultAborted;
    case -1003:
        return kWebResultCannotResolveHost;
    case -1004:
        return kWebResultCannotConnect;
    case -1007:
        return kWebResultTooManyRedirects;
    case -1009:
        return kWebResultNotConnected;
    case -1010:
        return kWebResultBadRedirect;
    case -1015:
    case -1016:
        return kWebResultCannotDecode;
    case -1102:
        return kWebResultNoFilePermission;
    case -1200:
        return kWebResultSslFailed;
    case -3003:
        return kWebResultCannotWriteFile;
    case -72007:
        return kWebResultNetServiceFailed;
    case 122:
        return kWebResultSystemError;
    case 300:
        return kWebResultMultipleChoices;
    case 303:
        return kWebResultSeeOther;
    case 305:
        return kWebResultUseProxy;
    case 306:
        return kWebResultSwitchProxy;
    default:
        return kWebResultOther;
    }
}

WWWRequest::WWWRequest()
    : m_Running(true), m_Finishing(false), m_Aborted(false), m_HasError(false), m_Result(kWebResultOK),
      m_ExpectedLength(0), m_UploadHandler(nullptr), m_DownloadHandler(nullptr), m_Delivering(false),
      m_CompletionPending(false)
{
}

WWWRequest::~WWWRequest()
{
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
}

void WWWRequest::SetHandlers(UploadHandler* upload, DownloadHandler* download)
{
    if (upload != nullptr)
        upload->Retain();
    if (download != nullptr)
        download->Retain();
    ScopedMutexLock lock(m_Mutex);
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    m_UploadHandler = upload;
    m_DownloadHandler = download;
    m_Delivering = download != nullptr;
    m_CompletionPending = download != nullptr;
}

// The handlers are called outside the request's lock: a bundle streamed from the download is fed inside
// ReceiveData and CompleteContent, which would otherwise hold off the main thread's queries. Only the
// connection's thread calls them, and the connection's abort waits until it has left its callbacks.

void WWWRequest::OnResponse(WWWRequest* request, int64_t status, uint64_t expectedLength,
                            const char* headerText)
{
    DownloadHandler* handler = nullptr;
    {
        ScopedMutexLock lock(request->m_Mutex);
        request->m_StatusHelper.SetStatusCode(status);
        // Each response (one per followed redirect) replaces the headers of the one before.
        request->m_StatusHelper.GetHeaders().clear();
        request->m_HeaderText.clear();
        if (headerText != nullptr)
        {
            const size_t length = strnlen(headerText, kMaxHeaderText);
            request->m_HeaderText.assign(headerText, length);
            request->m_StatusHelper.GetHeaders().ParseHeaders(headerText, length);
        }
        request->m_ExpectedLength = expectedLength;
        if (request->m_Delivering)
            handler = request->m_DownloadHandler;
    }
    if (expectedLength != 0 && handler != nullptr)
        handler->ReceiveContentLength(expectedLength);
}

void WWWRequest::OnReceivedData(WWWRequest* request, const void* bytes, size_t length,
                                uint64_t expectedLength)
{
    DownloadHandler* handler = nullptr;
    {
        ScopedMutexLock lock(request->m_Mutex);
        // A redirect's body is not content.
        if (request->m_Aborted || request->m_StatusHelper.IsRedirect())
            return;
        if (expectedLength != 0)
            request->m_ExpectedLength = expectedLength;
        if (request->m_Delivering)
            handler = request->m_DownloadHandler;
    }
    if (handler == nullptr)
        return;
    handler->ReceiveContentLength(expectedLength);
    handler->ReceiveData(bytes, length);
}

void WWWRequest::OnSentBodyData(WWWRequest* request, uint64_t totalWritten, uint64_t /*totalExpected*/)
{
    UploadHandler* handler = nullptr;
    {
        ScopedMutexLock lock(request->m_Mutex);
        handler = request->m_UploadHandler;
    }
    if (handler != nullptr)
        handler->OnBytesSent(totalWritten);
}

const char* WWWRequest::MethodText(int32_t methodIndex, const std::string& customMethod)
{
    static const char* const kMethods[] = {"GET", "POST", "PUT", "HEAD"};
    if (methodIndex >= 0 && methodIndex < int32_t(std::size(kMethods)))
        return kMethods[methodIndex];
    return methodIndex == 4 ? customMethod.c_str() : "unknown";
}

WebRequestResult WWWRequest::Start(const std::string& url, int32_t methodIndex, const std::string& customMethod,
                                   const WWWHeaderMap& headers, UploadHandler* upload, DownloadHandler* download,
                                   bool synchronous, void*& connection)
{
    connection = nullptr;
    if (IsAborted())
        return kWebResultAborted;
    SetHandlers(upload, download);
    const WebTransportFunctions* transport = GetWebTransport();
    if (transport == nullptr)
    {
        OnError(this, -1, "no web transport is installed");
        OnFinished(this);
        return GetResult();
    }
    connection = transport->create(this, MethodText(methodIndex, customMethod), headers, url.c_str());
    std::string body;
    if (upload != nullptr)
    {
        // The body is read out of its handler once, here: up to what it has left, to the first empty read.
        body.resize(size_t(upload->GetRemaining()));
        size_t read = 0;
        while (read < body.size())
        {
            const size_t n = upload->Read(body.data() + read, 1, body.size() - read);
            if (n == UploadHandler::kReadFailed)
            {
                // Nothing goes out: the request fails as aborted, with its content complete.
                OnError(this, -999, "the request body could not be read");
                OnFinished(this);
                return kWebResultAborted;
            }
            if (n == 0)
                break;
            read += n;
        }
        body.resize(read);
    }
    transport->send(connection, body.empty() ? nullptr : body.data(), body.size(), synchronous);
    return kWebResultOK;
}

void WWWRequest::OnError(WWWRequest* request, int64_t code, const char* message)
{
    ScopedMutexLock lock(request->m_Mutex);
    request->m_StatusHelper.SetStatusCode(code);
    request->m_HasError = true;
    request->m_ErrorText = message != nullptr && *message != 0 ? message : "unknown error";
    request->m_Result = WebRequestResultFromCode(code);
}

void WWWRequest::OnFinished(WWWRequest* request)
{
    DownloadHandler* handler = nullptr;
    {
        ScopedMutexLock lock(request->m_Mutex);
        if (!request->m_Running || request->m_Finishing)
            return;
        request->m_Finishing = true;
        if (request->m_CompletionPending)
            handler = request->m_DownloadHandler;
        request->m_CompletionPending = false;
        request->m_Delivering = false;
    }
    // The content is complete before the transfer counts as ended, so done is never seen without it.
    if (handler != nullptr)
        handler->CompleteContent();
    ScopedMutexLock lock(request->m_Mutex);
    request->m_Running = false;
}

void WWWRequest::MarkAborted()
{
    DownloadHandler* handler = nullptr;
    {
        ScopedMutexLock lock(m_Mutex);
        m_Aborted = true;
        m_Running = false;
        m_Delivering = false;
        m_CompletionPending = false;
        handler = m_DownloadHandler;
        if (!m_HasError)
        {
            m_HasError = true;
            m_ErrorText = "aborted";
            m_Result = kWebResultAborted;
        }
    }
    if (handler != nullptr)
        handler->OnAbort();
}

bool WWWRequest::IsAborted() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_Aborted;
}

bool WWWRequest::IsRunning() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_Running;
}

int64_t WWWRequest::GetStatus() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_StatusHelper.GetStatusCode();
}

std::string WWWRequest::GetErrorText() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_ErrorText;
}

bool WWWRequest::HasError() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_HasError;
}

WebRequestResult WWWRequest::GetResult() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_Result;
}

std::string WWWRequest::GetResponseHeaderText() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_HeaderText;
}

WWWHeaderMap WWWRequest::GetResponseHeaders() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_StatusHelper.GetHeaders();
}

uint64_t WWWRequest::GetExpectedLength() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_ExpectedLength;
}

uint64_t WWWRequest::GetBytesReceived() const
{
    DownloadHandler* handler = nullptr;
    {
        ScopedMutexLock lock(m_Mutex);
        handler = m_DownloadHandler;
    }
    // Asked outside the request's lock: a reader of the handler's bytes holds the handler's lock and may
    // then ask the request.
    return handler != nullptr ? handler->GetDataSize() : 0;
}

void SetWebTransport(const WebTransportFunctions* functions)
{
    g_HasTransport = functions != nullptr;
    if (functions != nullptr)
        g_Transport = *functions;
}

const WebTransportFunctions* GetWebTransport()
{
    return g_HasTransport ? &g_Transport : nullptr;
}

void InstallWebRequestPlayerLoopStep()
{
    GetPlayerLoopServices().completeWebRequests = &WebRequests::CompleteFinished;
}
