#pragma once
// The one line the library writes when it drops something a remote system sent (a short, oversized or unknown
// message). Lines go to the standard error stream unless a sink is set; tests set one to count them.
#include <string>

namespace RakNet
{
using LogSink = void (*)(const std::string& line);
// Sets the sink (null: the standard error stream) and answers the one it replaces.
LogSink SetLogSink(LogSink sink);
void LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace RakNet
