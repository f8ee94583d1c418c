/*
 * Forwards the main thread test to CurrentThread and passes printf-style arguments on to the log
 * as a va_list.
 */
#include "engine/core/memory/internal/MemoryInternal.h"

#include <cstdarg>

#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/Logging.h"

bool MemoryIsMainThread()
{
    return CurrentThread::IsMainThread();
}

void MemoryConsolePrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogConsoleVPrintf(kLogTypeConsole, format, args);
    va_end(args);
}
