// Reads arbitrary bytes as an identity response: a token or one of the JSON exceptions, nothing else.
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Vortel/modules/util/Json.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    try
    {
        const hxn::IdentityAuth auth(
            util::JSON::parse(std::string(reinterpret_cast<const char*>(data), size)));
        (void)auth.getAccessToken();
    }
    catch (const util::JSON::JSONException&)
    {
    }
    return 0;
}
