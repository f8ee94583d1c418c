// Native bodies of the legacy networking's value types: the view identifier's unassigned value, text,
// comparison and owner, the players' addresses and GUIDs as the network manager knows them, the machine's
// local IPv4 address and the network view of a view identifier. The three script words of a view identifier
// are its level prefix, number and type.
// Without a network manager the player queries answer an unknown player: empty texts, port 0, player -1.
#include "engine/network/NetworkManager.h"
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

    icall::Register<Id::NetworkPlayer_Internal_GetPlayerIndex>(
        []
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            return manager ? manager->GetPlayerID() : -1;
        });
    icall::Register<Id::NetworkPlayer_Internal_GetIPAddress>(
        [](int32_t player)
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            return bindings::ToScript(manager ? manager->GetIPAddress(player) : std::string());
        });
    icall::Register<Id::NetworkPlayer_Internal_GetPort>(
        [](int32_t player)
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            return manager ? manager->GetPlayerPort(player) : 0;
        });
    icall::Register<Id::NetworkPlayer_Internal_GetLocalPort>(
        []
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            return manager ? manager->GetPort() : 0;
        });
    icall::Register<Id::NetworkPlayer_Internal_GetGUID>(
        [](int32_t player)
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            return bindings::ToScript(manager ? manager->GetGUID(player) : std::string("0"));
        });
    icall::Register<Id::NetworkPlayer_Internal_GetLocalGUID>(
        []
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            return bindings::ToScript(manager ? manager->GetLocalGUID() : std::string());
        });
    icall::Register<Id::NetworkPlayer_Internal_GetExternalIP>(
        []
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            return bindings::ToScript(manager ? manager->GetExternalIP() : std::string());
        });
    icall::Register<Id::NetworkPlayer_Internal_GetExternalPort>(
        []
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            return manager ? manager->GetExternalPort() : 0;
        });
    icall::Register<Id::NetworkViewID_INTERNAL_CALL_Internal_IsMine>(
        [](TorvoEngine::NetworkViewID* id)
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            return manager != nullptr && manager->IsMine(ToEngineID(id));
        });
    icall::Register<Id::NetworkViewID_INTERNAL_CALL_Internal_GetOwner>(
        [](TorvoEngine::NetworkViewID* id, TorvoEngine::NetworkPlayer* owner)
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            if (owner)
                owner->index = manager ? manager->GetViewIDOwner(ToEngineID(id)) : -1;
        });
    icall::Register<Id::NetworkView_INTERNAL_CALL_Find>(
        [](TorvoEngine::NetworkViewID* id)
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            return bindings::Result<TorvoEngine::NetworkView>(manager ? manager->ViewIDToNetworkView(ToEngineID(id))
                                                                      : nullptr);
        });
}
