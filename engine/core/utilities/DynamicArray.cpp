#include "engine/core/utilities/DynamicArray.h"

#include "engine/core/utilities/Logging.h"

#include <cstdio>
#include <cstdlib>

void DynamicArrayOutOfMemory(uint64_t bytes, MemoryLabel label)
{
    // A fixed buffer: the heap has just failed us.
    char message[128];
    std::snprintf(message, sizeof(message),
                  "dynamic_array: could not allocate %llu bytes with memory label %d",
                  (unsigned long long)bytes, (int)label);
    ReportLogEntry(message, __LINE__, kLogModeFatalError);
    std::abort();
}
