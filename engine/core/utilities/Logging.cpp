// Bootstrap implementation; replaced by the full logging entry.
#include "engine/core/utilities/Logging.h"

#include <cstdio>

void ReportLogEntry(const char* message, int32_t, const char* file, int32_t line, uint32_t, int32_t, int32_t)
{
    std::printf("%s\n(Filename: %s Line: %i)\n", message, file, line);
}
