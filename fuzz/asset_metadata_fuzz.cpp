// Reads arbitrary bytes as an apdrive metadata answer; bad answers raise hxn::Exception, and every name
// accepted is a plain file name of the cache folder.
#include "Nimbrel/source/assets/AssetsJsonParser.h"
#include "Nimbrel/source/core/Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string body(reinterpret_cast<const char*>(data), size);
    try
    {
        for (const auto& [name, info] : hxn::assets::toAssetInfo(body))
            if (!hxn::assets::isSafeAssetName(name) || info.url.empty() || info.hash.empty())
                std::abort();
    }
    catch (const hxn::Exception&)
    {
    }
    try
    {
        (void)hxn::assets::toFailedAssets(body);
    }
    catch (const hxn::Exception&)
    {
    }
    return 0;
}
