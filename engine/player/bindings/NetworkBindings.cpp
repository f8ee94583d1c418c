// Native bodies of the legacy networking's value types that need no network manager: the view identifier's
// unassigned value, text and comparison, and the machine's local IPv4 address. The three script words of a
// view identifier are its level prefix, number and type.
#include "engine/network/NetworkViewID.h"
#include "engine/network/Ping.h"
#include "engine/player/bindings/BindingSupport.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/Networking.h"

namespace
{
namespace icall = TorvoEngine::icall;
using icall::Id;

NetworkViewID ToEngineID(const TorvoEngine::NetworkViewID* id)
{
    if (!id)
        return NetworkViewID::GetUnassigned();
    return {static_cast<uint32_t>(id->word0), static_cast<uint32_t>(id->word1), static_cast<uint32_t>(id->word2)};
}
} // namespace

void RegisterNetworkBindings()
{
    icall::Register<Id::NetworkViewID_INTERNAL_get_unassigned>(
        [](TorvoEngine::NetworkViewID* out)
        {
            if (out)
                *out = TorvoEngine::NetworkViewID{0, 0, 0};
        });
    icall::Register<Id::NetworkViewID_INTERNAL_CALL_Internal_GetString>(
        [](TorvoEngine::NetworkViewID* id) { return bindings::ToScript(ToEngineID(id).ToString()); });
    icall::Register<Id::NetworkViewID_INTERNAL_CALL_Internal_Compare>(
        [](TorvoEngine::NetworkViewID* a, TorvoEngine::NetworkViewID* b) { return ToEngineID(a) == ToEngineID(b); });
    icall::Register<Id::NetworkPlayer_Internal_GetLocalIP>([] { return bindings::ToScript(GetLocalIP()); });
}
