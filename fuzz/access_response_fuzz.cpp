// Reads arbitrary bytes as an access response: either a record with both tokens or hxn::Exception with
// one of the parser's two texts; nothing else escapes.
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    try
    {
        const hxn::IdentityAuth auth =
            hxn::parseAccessResponse(std::string(reinterpret_cast<const char*>(data), size));
        if (auth.getAccessToken().empty() || auth.getRefreshToken().empty() || auth.getExpiresAt() < 0)
            std::abort();
    }
    catch (const hxn::Exception& e)
    {
        if (std::strcmp(e.what(), "JSON parse error when parsing access response") != 0 &&
            std::strcmp(e.what(), "Server responded with empty access token") != 0)
            std::abort();
    }
    return 0;
}
