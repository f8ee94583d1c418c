// Reads arbitrary bytes as a remote notification's JSON payload. What reads writes back to text that
// reads to the same value; the payload becomes a record whose user information converts to script
// collections and back to the same entries (nulls dropped). Inputs are capped at 64 KiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Classes/NotificationUserInfo.h"
#include "Classes/Notifications.h"
#include "platform/appkit/PayloadJson.h"
#include "platform/runtime/Runtime.h"
#include "platform/runtime/lib/Collections.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The value without None entries (what the script side keeps).
ak::Value WithoutNone(const ak::Value& v)
{
    if (v.GetKind() == ak::Value::Kind::Array)
    {
        ak::Value out = ak::Value::Array();
        for (const ak::Value& item : v.Items())
            if (!item.IsNone())
                out.Append(WithoutNone(item));
        return out;
    }
    if (v.GetKind() == ak::Value::Kind::Dictionary)
    {
        ak::Value out = ak::Value::Dictionary();
        for (size_t i = 0; i < v.Keys().size(); ++i)
            if (!v.Items()[i].IsNone())
                out.Set(v.Keys()[i], WithoutNone(v.Items()[i]));
        return out;
    }
    return v;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    rt::RuntimeOptions options;
    options.finalizerThread = false;
    rt::RuntimeInit(options);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    ak::Value payload;
    if (!ak::ReadPayloadJson(std::string(reinterpret_cast<const char*>(data), size), &payload))
        return 0;
    ak::Value again;
    check(ak::ReadPayloadJson(ak::WritePayloadJson(payload), &again));
    check(again == payload);
    if (payload.GetKind() != ak::Value::Kind::Dictionary)
        return 0;
    AddReceivedRemoteNotification(payload);
    std::unique_ptr<RemoteNotificationData> record(
        CopyReceivedRemoteNotification(GetRemoteNotificationCount() - 1));
    ClearRemoteNotifications();
    if (record->userInfo)
        check(ScriptValueToPlatform(UserInfoToScript(*record->userInfo)) == WithoutNone(*record->userInfo));
    return 0;
}
