// Native bodies of the legacy networking's value types: the view identifier's unassigned value, text,
// comparison and owner, the players' addresses and GUIDs as the network manager knows them, the machine's
// local IPv4 address, the script pings, the network view of a view identifier and the script stream of a
// view's state. The three script words of a view identifier are its level prefix, number and type.
// Without a network manager the player queries answer an unknown player: empty texts, port 0, player -1.
#include "engine/network/NetworkManager.h"
#include "engine/network/NetworkViewID.h"
#include "engine/network/Ping.h"
#include "engine/network/StatePacker.h"
#include "engine/player/bindings/BindingSupport.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/Networking.h"

namespace
{
namespace icall = TorvoEngine::icall;
using icall::Id;

// The packer behind a script stream; a stream without one (or no stream) raises NullReferenceException.
StatePacker& PackerOf(TorvoEngine::BitStream* stream)
{
    if (stream == nullptr || stream->m_Ptr == nullptr)
        Scripting::RaiseNullException("CHECK_PTR");
    return *static_cast<StatePacker*>(stream->m_Ptr);
}

NetworkViewID ToEngineID(const TorvoEngine::NetworkViewID* id)
{
    if (!id)
        return NetworkViewID::GetUnassigned();
    return {static_cast<uint32_t>(id->word0), static_cast<uint32_t>(id->word1), static_cast<uint32_t>(id->word2)};
}

PingTime* NativePing(const TorvoEngine::Ping* ping)
{
    return ping ? static_cast<PingTime*>(ping->nativeHandle) : nullptr;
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

    // A script ping holds the record's first reference; the ping thread takes its own when the manager's
    // queue starts it. Without a network manager nothing runs it, and it is never done.
    icall::Register<Id::Ping_ctor>(
        [](TorvoEngine::Ping* ping, rt::String* address)
        {
            if (ping == nullptr)
                Scripting::RaiseNullExceptionObject();
            PingTime* record = new PingTime(bindings::ToEngine(address));
            ping->nativeHandle = record;
            if (NetworkManager* manager = GetNetworkManagerPtr())
                manager->GetPingQueue().StartPing(record);
        });
    icall::Register<Id::Ping_DestroyPing>(
        [](TorvoEngine::Ping* ping)
        {
            if (PingTime* record = NativePing(ping))
            {
                ping->nativeHandle = nullptr;
                record->Release();
            }
        });
    icall::Register<Id::Ping_get_isDone>(
        [](TorvoEngine::Ping* ping)
        {
            PingTime* record = NativePing(ping);
            return record != nullptr && record->GetIsDone();
        });
    icall::Register<Id::Ping_get_time>(
        [](TorvoEngine::Ping* ping)
        {
            PingTime* record = NativePing(ping);
            if (record == nullptr)
                Scripting::RaiseNullException("GetRef");
            return record->GetTime();
        });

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
    icall::Register<Id::BitStream_Serializeb>(
        [](TorvoEngine::BitStream* stream, int32_t* value)
        {
            bool flag = *value != 0;
            PackerOf(stream).SerializeBool(flag);
            *value = flag ? 1 : 0;
        });
    icall::Register<Id::BitStream_Serializec>(
        [](TorvoEngine::BitStream* stream, uint16_t* value)
        {
            unsigned char byte = static_cast<unsigned char>(*value);
            PackerOf(stream).SerializeChar(byte);
            *value = byte;
        });
    icall::Register<Id::BitStream_Serializes>([](TorvoEngine::BitStream* stream, int16_t* value)
                                              { PackerOf(stream).SerializeShort(*value); });
    icall::Register<Id::BitStream_Serializei>([](TorvoEngine::BitStream* stream, int32_t* value)
                                              { PackerOf(stream).SerializeInt(*value); });
    icall::Register<Id::BitStream_Serializef>([](TorvoEngine::BitStream* stream, float* value, float maxDelta)
                                              { PackerOf(stream).SerializeFloat(*value, maxDelta); });
    icall::Register<Id::BitStream_INTERNAL_CALL_Serializeq>(
        [](TorvoEngine::BitStream* stream, TorvoEngine::Quaternion* value, float maxDelta)
        {
            Quaternionf rotation(value->x, value->y, value->z, value->w);
            PackerOf(stream).SerializeQuaternion(rotation, maxDelta);
            *value = TorvoEngine::Quaternion{rotation.x, rotation.y, rotation.z, rotation.w};
        });
    icall::Register<Id::BitStream_INTERNAL_CALL_Serializev>(
        [](TorvoEngine::BitStream* stream, TorvoEngine::Vector3* value, float maxDelta)
        {
            Vector3f vector(value->x, value->y, value->z);
            PackerOf(stream).SerializeVector3(vector, maxDelta);
            *value = TorvoEngine::Vector3{vector.x, vector.y, vector.z};
        });
    icall::Register<Id::BitStream_INTERNAL_CALL_Serializen>(
        [](TorvoEngine::BitStream* stream, TorvoEngine::NetworkViewID* value)
        {
            NetworkViewID viewID = ToEngineID(value);
            PackerOf(stream).SerializeViewID(viewID);
            *value = TorvoEngine::NetworkViewID{static_cast<int32_t>(viewID.levelPrefix),
                                                static_cast<int32_t>(viewID.id), static_cast<int32_t>(viewID.type)};
        });
    icall::Register<Id::BitStream_Serialize>(
        [](TorvoEngine::BitStream* stream, rt::String** value)
        {
            StatePacker& packer = PackerOf(stream);
            std::string text = packer.IsReading() ? std::string() : rt::StringToUtf8(*value);
            packer.SerializeString(text);
            if (packer.IsReading())
                *value = rt::StringNew(text.c_str());
        });
    icall::Register<Id::BitStream_get_isReading>([](TorvoEngine::BitStream* stream)
                                                 { return PackerOf(stream).IsReading(); });
    icall::Register<Id::NetworkView_INTERNAL_CALL_Find>(
        [](TorvoEngine::NetworkViewID* id)
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            return bindings::Result<TorvoEngine::NetworkView>(manager ? manager->ViewIDToNetworkView(ToEngineID(id))
                                                                      : nullptr);
        });
}
