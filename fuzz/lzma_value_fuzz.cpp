// Decodes arbitrary bytes as an LZMA value under a 1 MiB cap: the full stated length or lang::Exception;
// what decodes must encode and decode back to itself.
#include "Nimbrel/source/core/Lzma.h"
#include "Vortel/modules/lang/Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    hxn::setLzmaLengthCap(1u << 20);
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string plain;
    try
    {
        plain = hxn::decompressLzma(input);
    }
    catch (const lang::Exception&)
    {
        return 0;
    }
    if (hxn::decompressLzma(hxn::compressLzma(plain)) != plain)
        std::abort();
    return 0;
}
