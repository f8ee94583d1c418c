// Reads arbitrary bytes as a strings file: never throws or reads out of bounds.
#include "Nimbrel/source/core/Localization.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    (void)hxn::parseStringsFile(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
