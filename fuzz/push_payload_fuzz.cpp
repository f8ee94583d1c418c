// Reads arbitrary bytes as a remote notification's payload; the readers never throw.
#include "Nimbrel/source/push/PushNotifications.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const std::string payload(reinterpret_cast<const char*>(data), size);
    (void)hxn::PushNotifications::serviceIdFromRemoteNotification(payload);
    (void)hxn::PushNotifications::serviceInfoFromRemoteNotification(payload);
    return 0;
}
