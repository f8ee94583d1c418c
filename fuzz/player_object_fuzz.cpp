// Reads arbitrary bytes as a player object: a player or one of the JSON exceptions, nothing else.
#include "Nimbrel/source/session/Player.h"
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
        const util::JSON object = util::JSON::parse(std::string(reinterpret_cast<const char*>(data), size));
        const hxn::PlayerImpl player(object, {});
        (void)player.networks.size();
    }
    catch (const util::JSON::JSONException&)
    {
    }
    return 0;
}
