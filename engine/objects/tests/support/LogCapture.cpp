/*
 * Routes reported log entries into the one active LogCapture through a static stack-trace
 * provider, which finds that object by a file-level pointer. The constructor publishes the pointer
 * before it installs the provider, and the destructor undoes this in reverse. One mutex guards the
 * pointer and the entries, so the queries can run while other threads report.
 */
#include "engine/objects/tests/support/LogCapture.h"

#include "engine/core/utilities/Logging.h"

#include <cstdarg>
#include <mutex>

namespace objects_test
{

namespace
{
// Reports come from any thread (a finalizer's, a worker's): the active capture and its entries are
// changed under this lock.
std::mutex s_CaptureMutex;
LogCapture* s_ActiveCapture = nullptr;

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

// Captures do not nest: a second one takes over the pointer, and destroying either clears it for
// both.
LogCapture::LogCapture()
{
    {
        std::lock_guard<std::mutex> lock(s_CaptureMutex);
        s_ActiveCapture = this;
    }
    SetStackTraceLogTypeForAll(kStackTraceLogScriptOnly);
    SetStackTraceProvider(&LogCapture::Provider);
    SetConsoleHook(&QuietConsole);
}

LogCapture::~LogCapture()
{
    SetConsoleHook(nullptr);
    SetStackTraceProvider(nullptr);
    SetStackTraceLogTypeForAll(kStackTraceLogNone);
    // Taking the lock waits for a Provider call still appending, so m_Entries is destroyed only
    // after that call has finished; later calls find null and drop their entry.
    std::lock_guard<std::mutex> lock(s_CaptureMutex);
    s_ActiveCapture = nullptr;
}

void LogCapture::Provider(const char* message, std::string&, std::string&, int32_t, std::string&, int32_t*,
                          uint32_t mode, int32_t instanceID)
{
    std::lock_guard<std::mutex> lock(s_CaptureMutex);
    if (s_ActiveCapture != nullptr)
        s_ActiveCapture->m_Entries.push_back(Entry{message, mode, instanceID});
}

size_t LogCapture::Count(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(s_CaptureMutex);
    size_t count = 0;
    for (const Entry& entry : m_Entries)
        if (entry.message.find(text) != std::string::npos)
            ++count;
    return count;
}

size_t LogCapture::CountExact(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(s_CaptureMutex);
    size_t count = 0;
    for (const Entry& entry : m_Entries)
        if (entry.message == text)
            ++count;
    return count;
}

const LogCapture::Entry* LogCapture::Find(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(s_CaptureMutex);
    for (const Entry& entry : m_Entries)
        if (entry.message.find(text) != std::string::npos)
            return &entry;
    return nullptr;
}

} // namespace objects_test
