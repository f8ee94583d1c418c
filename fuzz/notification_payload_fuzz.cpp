// Reads arbitrary bytes as a remote-notification payload (the push service's JSON reader), serialises it
// as the notification plug-in does and reads the text back with the SDK's JSON parser: the text always
// parses, keeps every top-level key, and carries "clicked" exactly when asked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes/TazelNotifications.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/PayloadJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16 * 1024 || size == 0)
        return 0;
    ak::Value payload;
    if (!ak::ReadPayloadJson(std::string(reinterpret_cast<const char*>(data + 1), size - 1), &payload))
        return 0;
    const bool clicked = (data[0] & 1) != 0;
    std::string json;
    if (!TazelNotificationsPayloadJson(payload, clicked, &json))
        return 0;
    util::JSON read;
    try
    {
        read = util::JSON::parse(json);
    }
    catch (...)
    {
        std::abort();
    }
    if (read.hasKey("clicked") != clicked && !(payload.Find("clicked") != nullptr))
        std::abort();
    for (const std::string& key : payload.Keys())
        if (!read.hasKey(key))
            std::abort();
    return 0;
}
