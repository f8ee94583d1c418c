#pragma once
// Keeps the engine's log records of rejected inputs off the console during fuzzing: a fuzzer feeds
// millions of damaged inputs, and printing each one's error line would cost more than reading it.
#include <cstdarg>

#include "engine/core/utilities/Logging.h"

namespace fuzz
{

inline bool DropLogRecord(LogType, const char*, va_list)
{
    return false; // false: the record is not written to the console
}

inline void QuietEngineLog()
{
    SetConsoleHook(&DropLogRecord);
}

} // namespace fuzz
