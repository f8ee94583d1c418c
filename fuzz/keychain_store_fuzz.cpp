// Reads arbitrary bytes as the keychain store file: a store that parses formats back to the same text.
#include "platform/appkit/Keychain.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ak::KeychainItem> items;
    if (!ak::keychain::ParseStore(text, items))
    {
        if (!items.empty())
            std::abort();
        return 0;
    }
    if (ak::keychain::FormatStore(items) != text)
        std::abort();
    return 0;
}
