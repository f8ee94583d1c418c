#pragma once
// The engine's side of one web request: the state the transport's threads write (status, response
// headers, error, body bytes, upload progress) behind one lock per request, read by the main thread.
//
// The shell's connection (Classes/Torvo/WWWConnection) calls the static On* functions from its pool
// threads; WebRequests::CompleteFinished, run by the player loop, marks the requests whose transfers have
// ended as done on the main thread, once per frame.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/threads/Mutex.h"
#include "engine/player/web/WebRequestHandlers.h"

// Header names compare ignoring ASCII letter case (the byte order of the case-folded names).
struct WWWHeaderNameLess
{
    bool operator()(std::string_view a, std::string_view b) const { return Compare(a, b) < 0; }
    // Negative, 0 or positive; identical runs are skipped eight bytes at a time.
    static int Compare(std::string_view a, std::string_view b)
    {
        const size_t n = a.size() < b.size() ? a.size() : b.size();
        size_t i = 0;
        // Runs of identical bytes (the common prefixes of header names) need no folding.
        while (i + 8 <= n)
        {
            uint64_t x, y;
            std::memcpy(&x, a.data() + i, 8);
            std::memcpy(&y, b.data() + i, 8);
            if (x != y)
                break;
            i += 8;
        }
        for (; i < n; ++i)
        {
            const unsigned char x = FoldCase(static_cast<unsigned char>(a[i]));
            const unsigned char y = FoldCase(static_cast<unsigned char>(b[i]));
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
    }
    static unsigned char FoldCase(unsigned char c) { return static_cast<unsigned>(c - 'A') < 26u ? static_cast<unsigned char>(c + 32) : c; }
};
// Request and response headers by name (one entry per name whatever its letter case), in name order. A
// sorted vector: a response's few dozen headers are parsed once and read a few times.
class HeaderMap
{
public:
    using value_type = std::pair<std::string, std::string>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;
    using size_type = size_t;

    HeaderMap() = default;
    HeaderMap(std::initializer_list<value_type> entries);

    iterator begin() { return m_Entries.begin(); }
    iterator end() { return m_Entries.end(); }
    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }
    size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    void clear() { m_Entries.clear(); }
    iterator find(std::string_view name);
    const_iterator find(std::string_view name) const;
    size_t count(std::string_view name) const { return find(name) != end() ? 1 : 0; }
    // The entry of the name, made with an empty value when absent.
    std::string& operator[](std::string_view name);
    // The value of the name; std::out_of_range when absent.
    const std::string& at(std::string_view name) const;
    // Adds the entry when its name is absent; the entry of the name and whether it was added.
    std::pair<iterator, bool> insert(const value_type& entry) { return emplace(entry.first, entry.second); }
    std::pair<iterator, bool> emplace(std::string name, std::string value);
    size_t erase(std::string_view name);
    bool operator==(const HeaderMap& other) const { return m_Entries == other.m_Entries; }

    // Adds the pair; a name already present takes the new value with replace, else the two values
    // joined by "," (no space).
    void AddHeader(const std::string& name, const std::string& value, bool replace);
    // The same, taking the texts over (one look-up, no copies of them for a new name).
    void AddHeader(std::string&& name, std::string&& value, bool replace);
    // Adds the "Name: value" lines of a header text as the shell builds it (a "Status: ..." line first).
    // A line without a colon or without a name is dropped; a repeated name joins its values; a line with
    // nothing after its colon sets an empty value. Names keep their spaces before the colon, values their
    // trailing spaces.
    void ParseHeaders(const char* text, size_t length);
    void ParseHeaders(const char* text) { ParseHeaders(text, text != nullptr ? std::strlen(text) : 0); }

private:
    iterator LowerBound(std::string_view name);
    std::vector<value_type> m_Entries;
};
using WWWHeaderMap = HeaderMap;

// A request's status code and response headers, and what the code means.
class StatusHelper
{
public:
    int64_t GetStatusCode() const { return m_StatusCode; }
    int32_t SetStatusCode(int64_t code)
    {
        m_StatusCode = code;
        return 0;
    }
    bool IsError() const { return m_StatusCode >= 400; }
    // 300 to 307 except 304 (not modified) and 306 (unused).
    bool IsRedirect() const
    {
        return m_StatusCode >= 300 && m_StatusCode <= 307 && m_StatusCode != 304 && m_StatusCode != 306;
    }
    // 100 and 101 announce a further response; a redirect is followed by one.
    bool IsFinalResponse() const { return !IsRedirect() && m_StatusCode != 100 && m_StatusCode != 101; }

    HeaderMap& GetHeaders() { return m_Headers; }
    const HeaderMap& GetHeaders() const { return m_Headers; }

private:
    int64_t m_StatusCode = 0;
    HeaderMap m_Headers;
};

// The result code a failed request stores, by the error code it failed with (URL-loading error numbers
// and HTTP statuses); 17 is also what an abort stores.
enum WebRequestResult : int32_t
{
    kWebResultOK = 0,
    kWebResultOther = 2,             // a code without an entry of its own, HTTP statuses above 399 among them
    kWebResultUseProxy = 5,          // 305
    kWebResultSwitchProxy = 6,       // 306
    kWebResultCannotResolveHost = 7, // -1003
    kWebResultCannotConnect = 8,     // -1004
    kWebResultCannotWriteFile = 11,  // -3003
    kWebResultNoFilePermission = 12, // -1102
    kWebResultNetServiceFailed = 14, // -72007
    kWebResultSslFailed = 16,        // -1200
    kWebResultAborted = 17,          // -999, an abort, a body that cannot be read
    kWebResultTooManyRedirects = 18, // -1007
    kWebResultMultipleChoices = 20,  // 300
    kWebResultSslCertificate = 23,   // -1201 to -1206
    kWebResultCannotDecode = 26,     // -1015, -1016
    kWebResultSystemError = 27,      // 122
    kWebResultBadRedirect = 30,      // -1010
    kWebResultSeeOther = 32,         // 303
    kWebResultNotConnected = 38,     // -1009
};

// The result code of an error code.
WebRequestResult WebRequestResultFromCode(int64_t code);

class WWWRequest
{
public:
    WWWRequest();
    ~WWWRequest();
    WWWRequest(const WWWRequest&) = delete;
    WWWRequest& operator=(const WWWRequest&) = delete;

    // The body's source (may be null: no body) and the response body's sink, set before the transfer
    // starts; the request holds a reference to each until it is destroyed. The sink is told once that
    // the content is complete, when the transfer finishes; after that, and after an abort, data calls
    // no longer reach it.
    void SetHandlers(UploadHandler* upload, DownloadHandler* download);

    // The method text of a method index: 0 "GET", 1 "POST", 2 "PUT", 3 "HEAD", 4 the custom text, any
    // other "unknown".
    static const char* MethodText(int32_t methodIndex, const std::string& customMethod);
    // Starts the transfer over the installed transport: takes the handlers, makes the connection for the
    // URL with the method text and the headers (stored in `connection`, which the caller ends and
    // destroys), reads the body out of the upload handler once and sends it (null and 0 without one;
    // with `synchronous` the call returns once the request has ended). Returns kWebResultAborted, with
    // nothing sent, when the request was aborted already or a read of the body fails (the request then
    // reports that error and its content complete, as a failed transfer does); kWebResultOK once sent.
    // Without a transport nothing is made or sent and the request fails with "no web transport is
    // installed" (kWebResultOther).
    WebRequestResult Start(const std::string& url, int32_t methodIndex, const std::string& customMethod,
                           const WWWHeaderMap& headers, UploadHandler* upload, DownloadHandler* download,
                           bool synchronous, void*& connection);

    // --- called from the connection's thread ---
    static void OnResponse(WWWRequest* request, int64_t status, uint64_t expectedLength,
                           const char* headerText);
    static void OnReceivedData(WWWRequest* request, const void* bytes, size_t length,
                               uint64_t expectedLength);
    static void OnSentBodyData(WWWRequest* request, uint64_t totalWritten, uint64_t totalExpected);
    static void OnError(WWWRequest* request, int64_t code, const char* message);
    static void OnFinished(WWWRequest* request);

    // --- any thread ---
    void MarkAborted();
    bool IsAborted() const;
    // False once the transfer finished (its content completed first) or was aborted.
    bool IsRunning() const;
    int64_t GetStatus() const;
    std::string GetErrorText() const; // empty when none
    bool HasError() const;
    WebRequestResult GetResult() const;
    std::string GetResponseHeaderText() const;
    WWWHeaderMap GetResponseHeaders() const;
    // The length the latest response announced; 0 when none.
    uint64_t GetExpectedLength() const;
    // The bytes the response body's sink holds.
    uint64_t GetBytesReceived() const;

private:
    mutable Mutex m_Mutex;
    bool m_Running;
    bool m_Finishing; // OnFinished is completing the content
    bool m_Aborted;
    StatusHelper m_StatusHelper; // the status code and the headers of the latest response
    bool m_HasError;
    std::string m_ErrorText;
    WebRequestResult m_Result;
    std::string m_HeaderText;
    uint64_t m_ExpectedLength;
    UploadHandler* m_UploadHandler;
    DownloadHandler* m_DownloadHandler;
    bool m_Delivering;        // data calls reach the download handler
    bool m_CompletionPending; // the download handler has yet to be told the content is complete
};

// The shell's web transport, installed at start-up (Classes/Torvo/WWWConnection).
struct WebTransportFunctions
{
    // A connection for the request; the caller owns it.
    void* (*create)(WWWRequest* request, const char* method, const WWWHeaderMap& headers, const char* url);
    // Starts it; the body is copied; with block the call returns once the request has ended.
    void (*send)(void* connection, const void* body, size_t length, bool block);
    bool (*isDone)(void* connection);
    void (*wait)(void* connection);
    // Ends the request; no callback reaches the request after this returns.
    void (*abort)(void* connection);
    void (*destroy)(void* connection);
};
// Null removes it. The table is copied.
void SetWebTransport(const WebTransportFunctions* functions);
const WebTransportFunctions* GetWebTransport();

namespace WebRequests
{
// Marks done, under the registry's mutex, the downloads whose transfers have ended (main thread, once a
// frame from the player loop).
void CompleteFinished();
// Downloads that are registered and not yet done.
int32_t GetPendingCount();
} // namespace WebRequests

// Installs CompleteFinished as the player loop's web-request step.
void InstallWebRequestPlayerLoopStep();
