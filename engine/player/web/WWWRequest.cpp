#include "engine/player/web/WWWRequest.h"

#include <algorithm>
#include <cstring>

#include "engine/player/PlayerLoop.h"
#include "engine/player/assetbundles/WWW.h"

namespace
{
constexpr size_t kMaxHeaderText = 64 * 1024;

WebTransportFunctions g_Transport;
bool g_HasTransport = false;
} // namespace

void HeaderMap::AddHeader(const std::string& name, const std::string& value, bool replace)
{
    auto [entry, inserted] = emplace(name, value);
    if (inserted)
        return;
    if (replace)
    {
        entry->second = value;
        return;
    }
    entry->second += ',';
    entry->second += value;
}

void HeaderMap::ParseHeaders(const char* text, size_t length)
{
    if (text == nullptr)
        return;
    const char* p = text;
    const char* const end = text + length;
    const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    while (p < end)
    {
        while (p < end && isBreak(*p))
            ++p;
        const char* colon = p;
        while (colon < end && *colon != ':' && !isBreak(*colon))
            ++colon;
        if (colon == end)
            return;
        if (*colon != ':')
        {
            p = colon; // a line without a colon
            continue;
        }
        const char* lineEnd = colon + 1;
        while (lineEnd < end && !isBreak(*lineEnd))
            ++lineEnd;
        if (colon == p)
        {
            p = lineEnd; // a line without a name
            continue;
        }
        const char* value = colon + 1;
        while (value < lineEnd && (*value == ' ' || *value == '\t'))
            ++value;
        if (value < lineEnd)
            AddHeader(std::string(p, colon), std::string(value, lineEnd), false);
        else
            AddHeader(std::string(p, colon), std::string(), true);
        p = lineEnd;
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
    : m_Download(nullptr), m_Running(true), m_Aborted(false), m_HasError(false), m_Result(kWebResultOK),
      m_ExpectedLength(0), m_UploadWritten(0), m_UploadExpected(0), m_ResponseBytesArrived(false)
{
}

WWWRequest::~WWWRequest() = default;

void WWWRequest::OnResponse(WWWRequest* request, int64_t status, uint64_t expectedLength,
                            const char* headerText)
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
    if (expectedLength != 0)
    {
        request->m_ExpectedLength = expectedLength;
        request->m_Body.ReceiveContentLength(expectedLength);
    }
}

void WWWRequest::OnReceivedData(WWWRequest* request, const void* bytes, size_t length,
                                uint64_t expectedLength)
{
    WWW* download = nullptr;
    {
        ScopedMutexLock lock(request->m_Mutex);
        if (request->m_Aborted)
            return;
        request->m_ResponseBytesArrived = true;
        if (request->m_StatusHelper.IsRedirect())
            return;
        if (expectedLength != 0)
        {
            request->m_ExpectedLength = expectedLength;
            request->m_Body.ReceiveContentLength(expectedLength);
        }
        request->m_Body.ReceiveData(bytes, length);
        download = request->m_Download;
    }
    // Only this connection's thread feeds the download, so its bundle path needs no lock of ours.
    if (download != nullptr && length != 0)
        download->OnBytesReceived(bytes, length);
}

void WWWRequest::OnSentBodyData(WWWRequest* request, uint64_t totalWritten, uint64_t totalExpected)
{
    ScopedMutexLock lock(request->m_Mutex);
    request->m_UploadWritten = totalWritten;
    request->m_UploadExpected = totalExpected;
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
    WWW* download = nullptr;
    {
        ScopedMutexLock lock(request->m_Mutex);
        if (!request->m_Running)
            return;
        request->m_Running = false;
        download = request->m_Download;
        request->m_Download = nullptr;
        request->m_Body.CompleteContent();
    }
    if (download != nullptr)
        download->OnDownloadFinished();
}

void WWWRequest::MarkAborted()
{
    ScopedMutexLock lock(m_Mutex);
    m_Aborted = true;
    m_Running = false;
    m_Download = nullptr;
    if (!m_HasError)
    {
        m_HasError = true;
        m_ErrorText = "aborted";
        m_Result = kWebResultAborted;
    }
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
    return m_Body.GetDataSize();
}

float WWWRequest::GetUploadProgress() const
{
    ScopedMutexLock lock(m_Mutex);
    if (m_ResponseBytesArrived)
        return 1.0f;
    if (m_UploadExpected == 0)
        return m_Running ? 0.0f : 1.0f;
    return float(double(m_UploadWritten) / double(m_UploadExpected));
}

std::string WWWRequest::CopyData() const
{
    return m_Body.CopyData();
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
