// Native bodies of the legacy networking's value types: the view identifier's unassigned value, text,
// comparison and owner, the players' addresses and GUIDs as the network manager knows them, the machine's
// local IPv4 address, the script pings, the network view of a view identifier and the script stream of a
// view's state. The three script words of a view identifier are its level prefix, number and type.
// Without a network manager the player queries answer an unknown player: empty texts, port 0, player -1.
#include <string>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/network/MasterServerInterface.h"
#include "engine/network/NetworkManager.h"
#include "engine/network/NetworkScriptRPC.h"
#include "engine/network/NetworkView.h"
#include "engine/network/NetworkViewID.h"
#include "engine/network/Ping.h"
#include "engine/network/StatePacker.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/platform/Networking.h"

namespace
{
namespace icall = TorvoEngine::icall;
using icall::Id;

// The packer behind a script stream; a stream without one (or no stream) raises NullReferenceException.
StatePacker& PackerOf(TorvoEngine::BitStream* stream)
{
    // The stream is tested before its pointer is read. The return below relies on the raise not
    // coming back, and on the pointer holding a StatePacker, since the cast checks nothing.
    if (stream == nullptr || stream->m_Ptr == nullptr)
        Scripting::RaiseNullException("CHECK_PTR");
    return *static_cast<StatePacker*>(stream->m_Ptr);
}

// A null identifier counts as unassigned, so callers need no test of their own. The words keep
// their bits when they turn unsigned: a script word of -1 becomes 4294967295, and the getters that
// cast it back give -1 again.
NetworkViewID ToEngineID(const TorvoEngine::NetworkViewID* id)
{
    if (!id)
        return NetworkViewID::GetUnassigned();
    return {static_cast<uint32_t>(id->word0), static_cast<uint32_t>(id->word1), static_cast<uint32_t>(id->word2)};
}

// Null means either no ping object or one whose record was already released. Each caller decides
// what that means: isDone answers false, DestroyPing does nothing, and the time query raises.
PingTime* NativePing(const TorvoEngine::Ping* ping)
{
    return ping ? static_cast<PingTime*>(ping->nativeHandle) : nullptr;
}

// The element classes an RPC carries in an array, as raw elements behind their count.
bool IsRawRPCElement(rt::Class* element)
{
    // The match is by exact class, so an array of strings is refused although a single string can
    // be sent. Bytes are the reverse: they are accepted as array elements here, but
    // WriteRPCArgument has no branch for a single one.
    return element == rt::ClassOf<bool>() || element == rt::ClassOf<uint8_t>() || element == rt::ClassOf<int32_t>() ||
           element == rt::ClassOf<float>() || element == rt::ClassOf<TorvoEngine::NetworkPlayer>() ||
           element == rt::ClassOf<TorvoEngine::NetworkViewID>() || element == rt::ClassOf<TorvoEngine::Vector3>() ||
           element == rt::ClassOf<TorvoEngine::Quaternion>();
}

// Writes one argument of a script RPC as the receiving method's parameter of that type reads it; false for
// a type no RPC carries.
bool WriteRPCArgument(rt::Object* argument, RakNet::BitStream& stream, StatePacker& packer)
{
    // The branches below choose by the argument's class, and a null argument has none, so it
    // cannot be sent.
    if (argument == nullptr)
        return false;
    rt::Class* klass = rt::ObjectGetClass(argument);
    // Just the value-type branches use this pointer. The string and array branches work on the
    // argument object itself.
    void* value = rt::Unbox(argument);
    // Classes are compared for identity, without conversion: a boxed short or an enum value
    // matches no branch and is refused instead of being sent as an int.
    if (klass == rt::ClassOf<bool>())
        packer.SerializeBool(*static_cast<bool*>(value));
    else if (klass == rt::ClassOf<int32_t>())
        packer.SerializeInt(*static_cast<int32_t*>(value));
    else if (klass == rt::ClassOf<float>())
        packer.SerializeFloat(*static_cast<float*>(value));
    else if (klass == rt::ClassOf<rt::String>())
        stream.EncodeString(rt::StringToUtf8(static_cast<rt::String*>(argument)), RakNet::kStringCodingLimit);
    else if (klass == rt::ClassOf<TorvoEngine::NetworkPlayer>())
        packer.SerializeInt(static_cast<TorvoEngine::NetworkPlayer*>(value)->index);
    else if (klass == rt::ClassOf<TorvoEngine::NetworkViewID>())
    {
        // The serializer gets a local engine copy here, as with the vector and the rotation below,
        // because the script structs are separate types that are converted field by field.
        NetworkViewID viewID = ToEngineID(static_cast<TorvoEngine::NetworkViewID*>(value));
        packer.SerializeViewID(viewID);
    }
    else if (klass == rt::ClassOf<TorvoEngine::Vector3>())
    {
        const auto* v = static_cast<TorvoEngine::Vector3*>(value);
        Vector3f vector(v->x, v->y, v->z);
        packer.SerializeVector3(vector);
    }
    else if (klass == rt::ClassOf<TorvoEngine::Quaternion>())
    {
        const auto* q = static_cast<TorvoEngine::Quaternion*>(value);
        Quaternionf rotation(q->x, q->y, q->z, q->w);
        packer.SerializeQuaternion(rotation);
    }
    else if (rt::ClassIsArray(klass))
    {
        auto* array = static_cast<rt::ArrayBase*>(argument);
        // The element class is tested before the count is written, so a refused array adds nothing
        // to the stream.
        if (!IsRawRPCElement(rt::ArrayGetElementClass(array)))
            return false;
        int32_t count = array->Length();
        // The count goes first, as the reader needs it to know how many bytes follow. Three
        // Vector3 of 12 bytes are sent as the count 3 and then 36 raw bytes; an empty array is
        // sent as the count 0 with no bytes.
        const int32_t bytes = count * rt::ClassGetArrayElementSize(klass);
        packer.SerializeInt(count);
        packer.SerializeBytes(static_cast<char*>(array->Data()), bytes);
    }
    else
        return false;
    return true;
}

// Packs the arguments and sends the call through the view; an argument no RPC carries sends nothing.
void SendRPCFromScript(TorvoEngine::NetworkView* wrapper, rt::String* name, int32_t mode, int32_t target,
                       rt::Array<rt::Object*>* args)
{
    // The receiver is resolved before any packing, so a missing view ends the call before an
    // argument is looked at.
    NetworkView& view = *bindings::Receiver<NetworkView>(wrapper);
    const std::string function = bindings::ToEngine(name);
    RakNet::BitStream arguments;
    // The packer works on the stream declared just above. Strings are encoded straight into that
    // stream while other values go through the packer, so both must share it for the arguments to
    // keep their order.
    StatePacker packer(arguments, false);
    const int32_t count = args != nullptr ? args->Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Object* argument = (*args)[i];
        // One refused argument ends the whole call. With the arguments 5 and null, the 5 is
        // already packed when argument 1 is refused; it goes away with the local stream. The
        // logged index starts at 0, and a null argument is named as "null" because it has no class
        // to name.
        if (!WriteRPCArgument(argument, arguments, packer))
        {
            ReportLogEntry(Format("RPC '%s' is not sent: its argument %d (%s) is of a type an RPC cannot carry",
                                  function.c_str(), i,
                                  argument != nullptr ? rt::ClassGetName(rt::ObjectGetClass(argument)) : "null"),
                           __LINE__, kLogModeError, view.GetInstanceID());
            return;
        }
    }
    // Reached once every argument is packed, so a call goes out complete or not at all. A null
    // argument array counts as no arguments, and the call is still sent.
    SendScriptRPC(view, function.c_str(), mode, target, arguments);
}

MasterServerInterface* MasterServerOrNull()
{
    return GetMasterServerInterfacePtr();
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
    // A null on either side is compared as the unassigned identifier, so two nulls are equal.
    icall::Register<Id::NetworkViewID_INTERNAL_CALL_Internal_Compare>(
        [](TorvoEngine::NetworkViewID* a, TorvoEngine::NetworkViewID* b) { return ToEngineID(a) == ToEngineID(b); });
    icall::Register<Id::NetworkPlayer_Internal_GetLocalIP>([] { return bindings::ToScript(GetLocalIP()); });

    // A script ping holds the record's first reference; the ping thread takes its own when the manager's
    // queue starts it. Without a network manager nothing runs it, and it is never done.
    icall::Register<Id::Ping_ctor>(
        [](TorvoEngine::Ping* ping, rt::String* address)
        {
            // Raised before the record is made, since without a ping object there would be nowhere
            // to keep the reference and nobody to release it.
            if (ping == nullptr)
                Scripting::RaiseNullExceptionObject();
            PingTime* record = new PingTime(bindings::ToEngine(address));
            // The script object holds its reference from here until DestroyPing. It is stored
            // whether or not a manager exists to start the ping, so a ping that never ran is
            // released in the same way.
            ping->nativeHandle = record;
            if (NetworkManager* manager = GetNetworkManagerPtr())
                manager->GetPingQueue().StartPing(record);
        });
    icall::Register<Id::Ping_DestroyPing>(
        [](TorvoEngine::Ping* ping)
        {
            if (PingTime* record = NativePing(ping))
            {
                // The handle is cleared before the release, so a second DestroyPing finds null and
                // cannot drop the same reference twice. Later queries also see null instead of a
                // record that may be gone.
                ping->nativeHandle = nullptr;
                record->Release();
            }
        });
    icall::Register<Id::Ping_get_isDone>(
        [](TorvoEngine::Ping* ping)
        {
            PingTime* record = NativePing(ping);
            // A destroyed ping answers "not done" instead of raising, so a loop that waits for
            // this to turn true would not end after DestroyPing.
            return record != nullptr && record->GetIsDone();
        });
    icall::Register<Id::Ping_get_time>(
        [](TorvoEngine::Ping* ping)
        {
            PingTime* record = NativePing(ping);
            // There is no time value to stand for a missing record here, so this query raises
            // where isDone simply answers false.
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
            // Without a manager this query answers the text "0", while the local GUID below
            // answers an empty text, so the two cannot be tested for the same value.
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
            // Without a manager no identifier is the caller's own, not even the unassigned one.
            return manager != nullptr && manager->IsMine(ToEngineID(id));
        });
    icall::Register<Id::NetworkViewID_INTERNAL_CALL_Internal_GetOwner>(
        [](TorvoEngine::NetworkViewID* id, TorvoEngine::NetworkPlayer* owner)
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            // The owner is written through the pointer, and -1 marks an unknown one. A null
            // pointer skips the lookup altogether.
            if (owner)
                owner->index = manager ? manager->GetViewIDOwner(ToEngineID(id)) : -1;
        });
    icall::Register<Id::BitStream_Serializeb>(
        [](TorvoEngine::BitStream* stream, int32_t* value)
        {
            // The script passes its bool as a 32-bit integer, which goes through a real bool and
            // back. The last step hands a received value to the script; when writing, it also
            // reduces any nonzero value, such as 5, to 1.
            bool flag = *value != 0;
            PackerOf(stream).SerializeBool(flag);
            *value = flag ? 1 : 0;
        });
    icall::Register<Id::BitStream_Serializec>(
        [](TorvoEngine::BitStream* stream, uint16_t* value)
        {
            // One byte travels for a 16-bit script character. The low byte is kept, so 0x0041
            // comes back unchanged, while 0x0141 is sent as 0x41 and the script's own variable
            // becomes 0x41 too.
            unsigned char byte = static_cast<unsigned char>(*value);
            PackerOf(stream).SerializeChar(byte);
            *value = byte;
        });
    // The script's variable is passed to the packer directly, with no copy to write back, because
    // the types already match. The int and float versions do the same, and the float one also
    // passes on its maxDelta.
    icall::Register<Id::BitStream_Serializes>([](TorvoEngine::BitStream* stream, int16_t* value)
                                              { PackerOf(stream).SerializeShort(*value); });
    icall::Register<Id::BitStream_Serializei>([](TorvoEngine::BitStream* stream, int32_t* value)
                                              { PackerOf(stream).SerializeInt(*value); });
    icall::Register<Id::BitStream_Serializef>([](TorvoEngine::BitStream* stream, float* value, float maxDelta)
                                              { PackerOf(stream).SerializeFloat(*value, maxDelta); });
    icall::Register<Id::BitStream_INTERNAL_CALL_Serializeq>(
        [](TorvoEngine::BitStream* stream, TorvoEngine::Quaternion* value, float maxDelta)
        {
            // The value is copied into an engine rotation, serialized, and copied back. The copy
            // back is needed when the stream is reading, as the packer works on the local rotation
            // and not on the script's. The vector and view identifier versions take the same three
            // steps.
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
            // The identifier travels as a whole, and all three words are written back afterwards,
            // so a received one replaces every part of the script's value.
            PackerOf(stream).SerializeViewID(viewID);
            *value = TorvoEngine::NetworkViewID{static_cast<int32_t>(viewID.levelPrefix),
                                                static_cast<int32_t>(viewID.id), static_cast<int32_t>(viewID.type)};
        });
    icall::Register<Id::BitStream_Serialize>(
        [](TorvoEngine::BitStream* stream, rt::String** value)
        {
            StatePacker& packer = PackerOf(stream);
            // When reading, the script's string is not touched, so it may be null at that point;
            // the packer fills the empty text. When writing, the text is taken from the script's
            // string.
            std::string text = packer.IsReading() ? std::string() : rt::StringToUtf8(*value);
            packer.SerializeString(text);
            // A new script string is made just for received text. After writing, the script's
            // variable still refers to the string object it had.
            if (packer.IsReading())
                *value = rt::StringNew(text.c_str());
        });
    icall::Register<Id::BitStream_get_isReading>([](TorvoEngine::BitStream* stream)
                                                 { return PackerOf(stream).IsReading(); });
    // This form names no single player: the mode goes through as the script gave it, and the
    // target is passed as 0. The form below fixes the mode to one player and takes the target from
    // its argument, with -1 for a null one.
    icall::Register<Id::NetworkView_Internal_RPC>(
        [](TorvoEngine::NetworkView* view, rt::String* name, int32_t mode, rt::Array<rt::Object*>* args)
        { SendRPCFromScript(view, name, mode, 0, args); });
    icall::Register<Id::NetworkView_INTERNAL_CALL_Internal_RPC_Target>(
        [](TorvoEngine::NetworkView* view, rt::String* name, TorvoEngine::NetworkPlayer* target,
           rt::Array<rt::Object*>* args)
        { SendRPCFromScript(view, name, kRPCOnePlayer, target != nullptr ? target->index : -1, args); });
    icall::Register<Id::NetworkView_INTERNAL_get_viewID>(
        [](TorvoEngine::NetworkView* wrapper, TorvoEngine::NetworkViewID* out)
        {
            // The receiver is resolved before the output pointer is tested, so a missing view is
            // noticed even when there is nowhere to write the answer.
            const NetworkViewID& id = bindings::Receiver<NetworkView>(wrapper)->GetViewID();
            if (out)
                *out = TorvoEngine::NetworkViewID{static_cast<int32_t>(id.levelPrefix), static_cast<int32_t>(id.id),
                                                  static_cast<int32_t>(id.type)};
        });
    // A null identifier sets the view to unassigned.
    icall::Register<Id::NetworkView_INTERNAL_set_viewID>(
        [](TorvoEngine::NetworkView* wrapper, TorvoEngine::NetworkViewID* id)
        { bindings::Receiver<NetworkView>(wrapper)->SetViewID(ToEngineID(id)); });

    // The peer: without a network manager nothing starts and the peer stays disconnected.
    icall::Register<Id::Network_InitializeServer>(
        [](int32_t connections, int32_t listenPort, bool /*useNat*/)
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            // The port is checked before it is narrowed to 16 bits, where 65536 would become 0 and
            // -1 would become 65535. Both 0 and 65535 pass. A missing manager gives the same error
            // code as a bad port, and the connection count is passed on without a check.
            if (manager == nullptr || listenPort < 0 || listenPort > 0xFFFF)
                return static_cast<int32_t>(TorvoEngine::NetworkConnectionError::IncorrectParameters);
            return static_cast<int32_t>(manager->StartServer(connections, static_cast<uint16_t>(listenPort))
                                            ? TorvoEngine::NetworkConnectionError::NoError
                                            : TorvoEngine::NetworkConnectionError::CreateSocketOrThreadFailure);
        });
    icall::Register<Id::Network_Internal_ConnectToSingleIP>(
        [](rt::String* ip, int32_t remotePort, int32_t /*localPort*/, rt::String* password)
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            const std::string address = bindings::ToEngine(ip);
            // The empty address is tested first, so it gets its own error code even without a
            // manager or with a port out of range.
            if (address.empty())
                return static_cast<int32_t>(TorvoEngine::NetworkConnectionError::EmptyConnectTarget);
            if (manager == nullptr || remotePort < 0 || remotePort > 0xFFFF)
                return static_cast<int32_t>(TorvoEngine::NetworkConnectionError::IncorrectParameters);
            // The result reflects what Connect returns: true becomes NoError, and false is
            // reported as a socket or thread failure, whatever the cause. The local port argument
            // is not used.
            return static_cast<int32_t>(
                manager->Connect(address, static_cast<uint16_t>(remotePort), bindings::ToEngine(password))
                    ? TorvoEngine::NetworkConnectionError::NoError
                    : TorvoEngine::NetworkConnectionError::CreateSocketOrThreadFailure);
        });
    icall::Register<Id::Network_Disconnect>(
        [](int32_t timeout)
        {
            if (NetworkManager* manager = GetNetworkManagerPtr())
                manager->Disconnect(timeout, true);
        });
    icall::Register<Id::Network_get_peerType>(
        []
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            return manager != nullptr ? manager->GetPeerType() : static_cast<int32_t>(kNetworkDisconnected);
        });
    icall::Register<Id::Network_get_connections>(
        []
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            // Without a manager the count is 0, so the loop that dereferences the manager does not
            // run and the script gets an empty array instead of null.
            const int32_t count = manager != nullptr ? manager->GetConnectionCount() : 0;
            auto* players = rt::NewArray<TorvoEngine::NetworkPlayer>(count);
            for (int32_t i = 0; i < count; ++i)
                (*players)[i] = TorvoEngine::NetworkPlayer{manager->GetPlayerList()[i].playerID};
            return players;
        });
    icall::Register<Id::Network_get_sendRate>(
        []
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            return manager != nullptr ? manager->GetSendRate() : 0.0f;
        });
    icall::Register<Id::Network_set_sendRate>(
        [](float rate)
        {
            if (NetworkManager* manager = GetNetworkManagerPtr())
                manager->SetSendRate(rate);
        });
    icall::Register<Id::Network_get_isMessageQueueRunning>(
        []
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            return manager != nullptr && manager->IsMessageQueueRunning();
        });
    icall::Register<Id::Network_set_isMessageQueueRunning>(
        [](bool running)
        {
            if (NetworkManager* manager = GetNetworkManagerPtr())
                manager->SetMessageQueueRunning(running);
        });
    icall::Register<Id::Network_SetLevelPrefix>(
        [](int32_t prefix)
        {
            if (NetworkManager* manager = GetNetworkManagerPtr())
                manager->SetLevelPrefix(prefix);
        });
    icall::Register<Id::Network_set_incomingPassword>(
        [](rt::String* password)
        {
            if (NetworkManager* manager = GetNetworkManagerPtr())
                manager->SetIncomingPassword(bindings::ToEngine(password));
        });
    icall::Register<Id::Network_INTERNAL_CALL_Internal_RemoveRPCs>(
        [](int32_t player, TorvoEngine::NetworkViewID* viewID, uint32_t groups)
        {
            // A null view identifier is passed on as the unassigned one, not skipped. Player and
            // groups go through unchanged.
            if (NetworkManager* manager = GetNetworkManagerPtr())
                manager->RemoveRPCs(player, ToEngineID(viewID), groups);
        });
    // A null prefab raises NullReferenceException; without a network manager nothing is made.
    icall::Register<Id::Network_INTERNAL_CALL_Instantiate>(
        [](TorvoEngine::Object* prefab, TorvoEngine::Vector3* position, TorvoEngine::Quaternion* rotation,
           int32_t group) -> TorvoEngine::Object*
        {
            // The prefab is resolved before the manager is looked up, so a null prefab raises
            // whether or not networking exists. Position and rotation are read after that without
            // a null test, so the caller must supply both.
            Object* source = bindings::Receiver<Object>(prefab);
            NetworkManager* manager = GetNetworkManagerPtr();
            if (manager == nullptr)
                return nullptr;
            const Vector3f where(position->x, position->y, position->z);
            const Quaternionf turn(rotation->x, rotation->y, rotation->z, rotation->w);
            return bindings::Result<TorvoEngine::Object>(manager->NetworkInstantiate(*source, where, turn, group));
        });
    icall::Register<Id::Network_INTERNAL_CALL_Destroy>(
        [](TorvoEngine::NetworkViewID* viewID)
        {
            if (NetworkManager* manager = GetNetworkManagerPtr())
                manager->NetworkDestroy(ToEngineID(viewID));
        });

    // The master server: without its manager the queries answer the defaults and the requests do nothing.
    icall::Register<Id::MasterServer_get_ipAddress>(
        []
        {
            MasterServerInterface* master = MasterServerOrNull();
            // The false leaves the port out of the text; it has a getter of its own below.
            return bindings::ToScript(master != nullptr ? master->GetMasterServerAddress().ToString(false)
                                                        : std::string());
        });
    icall::Register<Id::MasterServer_set_ipAddress>(
        [](rt::String* address)
        {
            // The address type holds host and port together, so the current port is read back and
            // put into the new address. Without that, setting the host would lose the port set
            // earlier.
            if (MasterServerInterface* master = MasterServerOrNull())
                master->SetMasterServerAddress(
                    RakNet::SystemAddress(bindings::ToEngine(address).c_str(), master->GetMasterServerAddress().port));
        });
    icall::Register<Id::MasterServer_get_port>(
        []
        {
            MasterServerInterface* master = MasterServerOrNull();
            return master != nullptr ? static_cast<int32_t>(master->GetMasterServerAddress().port) : 0;
        });
    icall::Register<Id::MasterServer_set_port>(
        [](int32_t port)
        {
            MasterServerInterface* master = MasterServerOrNull();
            // A port outside 0 to 65535 is ignored without a message, and the old one stays. The
            // test comes before the narrowing cast, which would turn 65536 into 0.
            if (master == nullptr || port < 0 || port > 0xFFFF)
                return;
            // Works on a copy and hands the whole address back, so the host is kept and the change
            // goes through the same setter as a new host does.
            RakNet::SystemAddress address = master->GetMasterServerAddress();
            address.port = static_cast<uint16_t>(port);
            master->SetMasterServerAddress(address);
        });
    icall::Register<Id::MasterServer_get_updateRate>(
        []
        {
            MasterServerInterface* master = MasterServerOrNull();
            return master != nullptr ? master->GetUpdateRate() : 0;
        });
    icall::Register<Id::MasterServer_set_updateRate>(
        [](int32_t seconds)
        {
            if (MasterServerInterface* master = MasterServerOrNull())
                master->SetUpdateRate(seconds);
        });
    icall::Register<Id::MasterServer_get_dedicatedServer>(
        []
        {
            MasterServerInterface* master = MasterServerOrNull();
            return master != nullptr && master->GetDedicatedServer();
        });
    icall::Register<Id::MasterServer_set_dedicatedServer>(
        [](bool dedicated)
        {
            if (MasterServerInterface* master = MasterServerOrNull())
                master->SetDedicatedServer(dedicated);
        });
    icall::Register<Id::MasterServer_RegisterHost>(
        [](rt::String* gameType, rt::String* gameName, rt::String* comment)
        {
            if (MasterServerInterface* master = MasterServerOrNull())
                master->RegisterHost(bindings::ToEngine(gameType), bindings::ToEngine(gameName),
                                     bindings::ToEngine(comment));
        });
    icall::Register<Id::MasterServer_UnregisterHost>(
        []
        {
            if (MasterServerInterface* master = MasterServerOrNull())
                master->UnregisterHost();
        });
    icall::Register<Id::MasterServer_RequestHostList>(
        [](rt::String* gameType)
        {
            // This asks for a list and gives nothing back to the script. PollHostList reads what
            // the interface holds, and ClearHostList empties it.
            if (MasterServerInterface* master = MasterServerOrNull())
                master->QueryHostList(bindings::ToEngine(gameType));
        });
    icall::Register<Id::MasterServer_PollHostList>(
        []
        {
            MasterServerInterface* master = MasterServerOrNull();
            // Takes the list as it stands at this moment and sends no request. Each call builds
            // new script objects, so hosts from an earlier poll do not change. Without the
            // interface the count is 0, the loop does not run, and the result is an empty array.
            const int32_t count = master != nullptr ? static_cast<int32_t>(master->GetHostList().size()) : 0;
            auto* hosts = rt::NewArray<TorvoEngine::HostData*>(count);
            for (int32_t i = 0; i < count; ++i)
            {
                // The record is a reference into the interface's list, so the list must not change
                // while the loop copies from it.
                const HostRecord& record = master->GetHostList()[static_cast<size_t>(i)];
                auto* host = rt::New<TorvoEngine::HostData>();
                // The script's field is a 0 or 1 flag, so any nonzero value, such as 2, is stored
                // as 1.
                host->m_UsesNat = record.useNat != 0 ? 1 : 0;
                host->m_GameKind = bindings::ToScript(record.gameType);
                host->m_GameTitle = bindings::ToScript(record.gameName);
                host->m_PlayerCount = record.connectedPlayers;
                host->m_MaxPlayers = record.playerLimit;
                // A host can have several addresses, and each becomes one script string in the
                // same order. A record without addresses gives an empty array, not null.
                auto* ip = rt::NewArray<rt::String*>(static_cast<int32_t>(record.ip.size()));
                for (size_t a = 0; a < record.ip.size(); ++a)
                    (*ip)[static_cast<int32_t>(a)] = bindings::ToScript(record.ip[a]);
                host->m_IP = ip;
                host->m_PortNumber = record.port;
                host->m_HasPassword = record.passwordProtected ? 1 : 0;
                host->m_Note = bindings::ToScript(record.comment);
                host->m_Guid = bindings::ToScript(record.guid);
                (*hosts)[i] = host;
            }
            return hosts;
        });
    icall::Register<Id::MasterServer_ClearHostList>(
        []
        {
            if (MasterServerInterface* master = MasterServerOrNull())
                master->ClearHostList();
        });
    icall::Register<Id::NetworkView_INTERNAL_CALL_Find>(
        [](TorvoEngine::NetworkViewID* id)
        {
            NetworkManager* manager = GetNetworkManagerPtr();
            // Without a manager a null goes through the same conversion as a lookup result. A null
            // identifier is looked up as the unassigned one.
            return bindings::Result<TorvoEngine::NetworkView>(manager ? manager->ViewIDToNetworkView(ToEngineID(id))
                                                                      : nullptr);
        });
    // The network view of a message that names none.
    icall::Register<Id::NetworkMessageInfo_NullNetworkView>([]() -> TorvoEngine::NetworkView*
                                                            { return nullptr; });
}
