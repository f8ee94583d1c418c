#include "engine/core/utilities/Format.h"

#include <cstdarg>
#include <cstdio>

std::string Format(const char* format, ...)
{
    char buffer[10240];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (n < 0)
        return std::string();
    return std::string(buffer);
}
