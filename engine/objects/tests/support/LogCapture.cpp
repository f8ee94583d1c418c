#include "engine/objects/tests/support/LogCapture.h"

#include "engine/core/utilities/Logging.h"

#include <cstdarg>

namespace objects_test
{

namespace
{
LogCapture* s_ActiveCapture = nullptr;

bool QuietConsole(LogType, const char*, va_list)
{
    return false;
}
} // namespace

LogCapture::LogCapture()
{
    s_ActiveCapture = this;
    SetStackTraceLogTypeForAll(kStackTraceLogScriptOnly);
    SetStackTraceProvider(&LogCapture::Provider);
    SetConsoleHook(&QuietConsole);
}

LogCapture::~LogCapture()
{
    SetConsoleHook(nullptr);
    SetStackTraceProvider(nullptr);
    SetStackTraceLogTypeForAll(kStackTraceLogNone);
    s_ActiveCapture = nullptr;
}

void LogCapture::Provider(const char* message, std::string&, std::string&, int32_t, std::string&, int32_t*,
                          uint32_t mode, int32_t instanceID)
{
    if (s_ActiveCapture != nullptr)
        s_ActiveCapture->m_Entries.push_back(Entry{message, mode, instanceID});
}

size_t LogCapture::Count(const std::string& text) const
{
    size_t count = 0;
    for (const Entry& entry : m_Entries)
        if (entry.message.find(text) != std::string::npos)
            ++count;
    return count;
}

size_t LogCapture::CountExact(const std::string& text) const
{
    size_t count = 0;
    for (const Entry& entry : m_Entries)
        if (entry.message == text)
            ++count;
    return count;
}

const LogCapture::Entry* LogCapture::Find(const std::string& text) const
{
    for (const Entry& entry : m_Entries)
        if (entry.message.find(text) != std::string::npos)
            return &entry;
    return nullptr;
}

} // namespace objects_test
