#include "platform/rudp/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace RakNet
{
namespace
{
std::atomic<LogSink> g_Sink{nullptr};
}

LogSink SetLogSink(LogSink sink)
{
    return g_Sink.exchange(sink);
}

void LogLine(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (const LogSink sink = g_Sink.load())
        sink(text);
    else
        std::fprintf(stderr, "rudp: %s\n", text);
}
} // namespace RakNet
