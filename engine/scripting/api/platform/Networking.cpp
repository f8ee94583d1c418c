#include "engine/scripting/api/platform/Networking.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/platform/WebLiterals.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

namespace
{
template <class T> const T* UnboxExact(rt::Object* other)
{
    if (other == nullptr || rt::ObjectGetClass(other) != rt::ClassOf<T>())
        return nullptr;
    return static_cast<const T*>(rt::Unbox(other));
}

bool IsLocal(const NetworkPlayer& p)
{
    return p.index == Call<Id::NetworkPlayer_Internal_GetPlayerIndex>();
}
} // namespace

NetworkPlayer NetworkPlayer::Make(rt::String*, int32_t)
{
    Debug::LogError(rt::StringNew(literals::kNetworkPlayerUnavailable));
    return NetworkPlayer{0};
}

rt::String* NetworkPlayer::get_ipAddress() const
{
    return IsLocal(*this) ? Call<Id::NetworkPlayer_Internal_GetLocalIP>()
                          : Call<Id::NetworkPlayer_Internal_GetIPAddress>(index);
}

int32_t NetworkPlayer::get_port() const
{
    return IsLocal(*this) ? Call<Id::NetworkPlayer_Internal_GetLocalPort>()
                          : Call<Id::NetworkPlayer_Internal_GetPort>(index);
}

rt::String* NetworkPlayer::get_guid() const
{
    return IsLocal(*this) ? Call<Id::NetworkPlayer_Internal_GetLocalGUID>()
                          : Call<Id::NetworkPlayer_Internal_GetGUID>(index);
}

rt::String* NetworkPlayer::get_externalIP() const
{
    return Call<Id::NetworkPlayer_Internal_GetExternalIP>();
}

int32_t NetworkPlayer::get_externalPort() const
{
    return Call<Id::NetworkPlayer_Internal_GetExternalPort>();
}

bool NetworkPlayer::Equals(rt::Object* other) const
{
    const NetworkPlayer* p = UnboxExact<NetworkPlayer>(other);
    return p != nullptr && p->index == index;
}

rt::String* NetworkPlayer::ToString() const
{
    return rt::StringFormat(RT_STR("{0}"), {rt::BoxValue<int32_t>(index)}, true);
}

NetworkViewID NetworkViewID::get_unassigned()
{
    NetworkViewID out{};
    Call<Id::NetworkViewID_INTERNAL_get_unassigned>(&out);
    return out;
}

bool NetworkViewID::get_isMine() const
{
    NetworkViewID copy = *this;
    return Call<Id::NetworkViewID_INTERNAL_CALL_Internal_IsMine>(&copy);
}

NetworkPlayer NetworkViewID::get_owner() const
{
    NetworkViewID copy = *this;
    NetworkPlayer owner{};
    Call<Id::NetworkViewID_INTERNAL_CALL_Internal_GetOwner>(&copy, &owner);
    return owner;
}

rt::String* NetworkViewID::ToString() const
{
    NetworkViewID copy = *this;
    return Call<Id::NetworkViewID_INTERNAL_CALL_Internal_GetString>(&copy);
}

bool NetworkViewID::op_Equality(NetworkViewID lhs, NetworkViewID rhs)
{
    return Call<Id::NetworkViewID_INTERNAL_CALL_Internal_Compare>(&lhs, &rhs);
}

bool NetworkViewID::Equals(rt::Object* other) const
{
    const NetworkViewID* v = UnboxExact<NetworkViewID>(other);
    return v != nullptr && op_Equality(*this, *v);
}

void Ping::Ctor(rt::String* address)
{
    Call<Id::Ping_ctor>(this, address);
}

void Ping::DestroyPing()
{
    Call<Id::Ping_DestroyPing>(this);
}

bool Ping::get_isDone()
{
    return Call<Id::Ping_get_isDone>(this);
}

int32_t Ping::get_time()
{
    return Call<Id::Ping_get_time>(this);
}

void BitStream::Serializeb(int32_t& value)
{
    Call<Id::BitStream_Serializeb>(this, &value);
}
void BitStream::Serializec(uint16_t& value)
{
    Call<Id::BitStream_Serializec>(this, &value);
}
void BitStream::Serializes(int16_t& value)
{
    Call<Id::BitStream_Serializes>(this, &value);
}
void BitStream::Serializei(int32_t& value)
{
    Call<Id::BitStream_Serializei>(this, &value);
}
void BitStream::Serializef(float& value, float maxDelta)
{
    Call<Id::BitStream_Serializef>(this, &value, maxDelta);
}
void BitStream::Serializeq(Quaternion& value, float maxDelta)
{
    Call<Id::BitStream_INTERNAL_CALL_Serializeq>(this, &value, maxDelta);
}
void BitStream::Serializev(Vector3& value, float maxDelta)
{
    Call<Id::BitStream_INTERNAL_CALL_Serializev>(this, &value, maxDelta);
}
void BitStream::Serializen(NetworkViewID& value)
{
    Call<Id::BitStream_INTERNAL_CALL_Serializen>(this, &value);
}
void BitStream::Serialize(rt::String*& value)
{
    Call<Id::BitStream_Serialize>(this, &value);
}
bool BitStream::get_isReading()
{
    return Call<Id::BitStream_get_isReading>(this);
}

NetworkView* NetworkView::Find(NetworkViewID viewID)
{
    return Call<Id::NetworkView_INTERNAL_CALL_Find>(&viewID);
}

void NetworkView::RPC(rt::String* name, RPCMode mode, rt::Array<rt::Object*>* args)
{
    Call<Id::NetworkView_Internal_RPC>(this, name, static_cast<int32_t>(mode), args);
}

void NetworkView::RPC(rt::String* name, NetworkPlayer target, rt::Array<rt::Object*>* args)
{
    Call<Id::NetworkView_INTERNAL_CALL_Internal_RPC_Target>(this, name, &target, args);
}

NetworkViewID NetworkView::get_viewID()
{
    NetworkViewID out{};
    Call<Id::NetworkView_INTERNAL_get_viewID>(this, &out);
    return out;
}

void NetworkView::set_viewID(NetworkViewID viewID)
{
    Call<Id::NetworkView_INTERNAL_set_viewID>(this, &viewID);
}

NetworkConnectionError Network::InitializeServer(int32_t connections, int32_t listenPort, bool useNat)
{
    return static_cast<NetworkConnectionError>(Call<Id::Network_InitializeServer>(connections, listenPort, useNat));
}

NetworkConnectionError Network::Connect(rt::String* ip, int32_t remotePort)
{
    return Connect(ip, remotePort, rt::StringEmpty());
}

NetworkConnectionError Network::Connect(rt::String* ip, int32_t remotePort, rt::String* password)
{
    return static_cast<NetworkConnectionError>(
        Call<Id::Network_Internal_ConnectToSingleIP>(ip, remotePort, 0, password));
}

void Network::Disconnect(int32_t timeout)
{
    Call<Id::Network_Disconnect>(timeout);
}

NetworkPeerType Network::get_peerType()
{
    return static_cast<NetworkPeerType>(Call<Id::Network_get_peerType>());
}

NetworkPlayer Network::get_player()
{
    return NetworkPlayer{Call<Id::NetworkPlayer_Internal_GetPlayerIndex>()};
}

rt::Array<NetworkPlayer>* Network::get_connections()
{
    return Call<Id::Network_get_connections>();
}

float Network::get_sendRate()
{
    return Call<Id::Network_get_sendRate>();
}

void Network::set_sendRate(float rate)
{
    Call<Id::Network_set_sendRate>(rate);
}

bool Network::get_isMessageQueueRunning()
{
    return Call<Id::Network_get_isMessageQueueRunning>();
}

void Network::set_isMessageQueueRunning(bool running)
{
    Call<Id::Network_set_isMessageQueueRunning>(running);
}

void Network::SetLevelPrefix(int32_t prefix)
{
    Call<Id::Network_SetLevelPrefix>(prefix);
}

void Network::set_incomingPassword(rt::String* password)
{
    Call<Id::Network_set_incomingPassword>(password);
}

void Network::RemoveRPCs(NetworkPlayer player)
{
    NetworkViewID none = NetworkViewID::get_unassigned();
    Call<Id::Network_INTERNAL_CALL_Internal_RemoveRPCs>(player.index, &none, 0xFFFFFFFFu);
}

void Network::RemoveRPCs(NetworkViewID viewID)
{
    Call<Id::Network_INTERNAL_CALL_Internal_RemoveRPCs>(-1, &viewID, 0xFFFFFFFFu);
}

TorvoEngine::Object* Network::Instantiate(TorvoEngine::Object* prefab, Vector3 position, Quaternion rotation,
                                          int32_t group)
{
    return Call<Id::Network_INTERNAL_CALL_Instantiate>(prefab, &position, &rotation, group);
}

void Network::Destroy(NetworkViewID viewID)
{
    Call<Id::Network_INTERNAL_CALL_Destroy>(&viewID);
}

void Network::Destroy(GameObject* gameObject)
{
    if (gameObject == nullptr)
        return;
    NetworkView* view = gameObject->GetComponent<NetworkView>();
    if (view == nullptr)
    {
        Debug::LogError(rt::StringNew("Couldn't destroy game object because no network view is attached to it."));
        return;
    }
    Destroy(view->get_viewID());
}

rt::String* MasterServer::get_ipAddress()
{
    return Call<Id::MasterServer_get_ipAddress>();
}
void MasterServer::set_ipAddress(rt::String* address)
{
    Call<Id::MasterServer_set_ipAddress>(address);
}
int32_t MasterServer::get_port()
{
    return Call<Id::MasterServer_get_port>();
}
void MasterServer::set_port(int32_t port)
{
    Call<Id::MasterServer_set_port>(port);
}
int32_t MasterServer::get_updateRate()
{
    return Call<Id::MasterServer_get_updateRate>();
}
void MasterServer::set_updateRate(int32_t seconds)
{
    Call<Id::MasterServer_set_updateRate>(seconds);
}
bool MasterServer::get_dedicatedServer()
{
    return Call<Id::MasterServer_get_dedicatedServer>();
}
void MasterServer::set_dedicatedServer(bool dedicated)
{
    Call<Id::MasterServer_set_dedicatedServer>(dedicated);
}
void MasterServer::RegisterHost(rt::String* gameType, rt::String* gameName, rt::String* comment)
{
    Call<Id::MasterServer_RegisterHost>(gameType, gameName, comment);
}
void MasterServer::UnregisterHost()
{
    Call<Id::MasterServer_UnregisterHost>();
}
void MasterServer::RequestHostList(rt::String* gameType)
{
    Call<Id::MasterServer_RequestHostList>(gameType);
}
rt::Array<HostData*>* MasterServer::PollHostList()
{
    return Call<Id::MasterServer_PollHostList>();
}
void MasterServer::ClearHostList()
{
    Call<Id::MasterServer_ClearHostList>();
}

void RegisterNetworkingClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    using P = NetworkPlayer;
    ClassBuilder<P>(image, "TorvoEngine", "NetworkPlayer")
        .field("index", &P::index, FieldAttr::Private)
        .method<&P::get_ipAddress>("get_ipAddress")
        .method<&P::get_port>("get_port")
        .method<&P::get_guid>("get_guid")
        .method<&P::get_externalIP>("get_externalIP")
        .method<&P::get_externalPort>("get_externalPort")
        .method<&P::get_unassigned>("get_unassigned", S)
        .method<&P::op_Equality>("op_Equality", S)
        .method<&P::op_Inequality>("op_Inequality", S)
        .method<&P::Equals>("Equals", V)
        .method<&P::GetHashCode>("GetHashCode", V)
        .method<&P::ToString>("ToString", V);
    using N = NetworkViewID;
    ClassBuilder<N>(image, "TorvoEngine", "NetworkViewID")
        .field("word0", &N::word0, FieldAttr::Private)
        .field("word1", &N::word1, FieldAttr::Private)
        .field("word2", &N::word2, FieldAttr::Private)
        .method<&N::get_unassigned>("get_unassigned", S)
        .method<&N::get_isMine>("get_isMine")
        .method<&N::get_owner>("get_owner")
        .method<&N::ToString>("ToString", V)
        .method<&N::op_Equality>("op_Equality", S)
        .method<&N::op_Inequality>("op_Inequality", S)
        .method<&N::Equals>("Equals", V)
        .method<&N::GetHashCode>("GetHashCode", V);
    using M = NetworkMessageInfo;
    ClassBuilder<M>(image, "TorvoEngine", "NetworkMessageInfo")
        .field("timestamp", &M::timestamp, FieldAttr::Private)
        .field("sender", &M::sender, FieldAttr::Private)
        .field("viewId", &M::viewId, FieldAttr::Private)
        .method<&M::get_timestamp>("get_timestamp")
        .method<&M::get_sender>("get_sender");
    using H = HostData;
    ClassBuilder<H>(image, "TorvoEngine", "HostData", TypeAttr::Public | TypeAttr::Sealed)
        .field("m_UsesNat", &H::m_UsesNat, FieldAttr::Private)
        .field("m_GameKind", &H::m_GameKind, FieldAttr::Private)
        .field("m_GameTitle", &H::m_GameTitle, FieldAttr::Private)
        .field("m_PlayerCount", &H::m_PlayerCount, FieldAttr::Private)
        .field("m_MaxPlayers", &H::m_MaxPlayers, FieldAttr::Private)
        .field("m_IP", &H::m_IP, FieldAttr::Private)
        .field("m_PortNumber", &H::m_PortNumber, FieldAttr::Private)
        .field("m_HasPassword", &H::m_HasPassword, FieldAttr::Private)
        .field("m_Note", &H::m_Note, FieldAttr::Private)
        .field("m_Guid", &H::m_Guid, FieldAttr::Private)
        .method<&H::get_usesNat>("get_usesNat")
        .method<&H::set_usesNat>("set_usesNat")
        .method<&H::get_gameKind>("get_gameKind")
        .method<&H::set_gameKind>("set_gameKind")
        .method<&H::get_gameTitle>("get_gameTitle")
        .method<&H::set_gameTitle>("set_gameTitle")
        .method<&H::get_playerCount>("get_playerCount")
        .method<&H::set_playerCount>("set_playerCount")
        .method<&H::get_maxPlayers>("get_maxPlayers")
        .method<&H::set_maxPlayers>("set_maxPlayers")
        .method<&H::get_ip>("get_ip")
        .method<&H::set_ip>("set_ip")
        .method<&H::get_port>("get_port")
        .method<&H::set_port>("set_port")
        .method<&H::get_hasPassword>("get_hasPassword")
        .method<&H::set_hasPassword>("set_hasPassword")
        .method<&H::get_note>("get_note")
        .method<&H::set_note>("set_note")
        .method<&H::get_guid>("get_guid")
        .method<&H::set_guid>("set_guid");
    ClassBuilder<RPC, Attribute>(image, "TorvoEngine", "RPC", TypeAttr::Public | TypeAttr::Sealed);
    ClassBuilder<Ping>(image, "TorvoEngine", "Ping", TypeAttr::Public | TypeAttr::Sealed)
        .field("nativeHandle", &Ping::nativeHandle, FieldAttr::Private)
        .constructor<&Ping::Ctor>()
        .finalizer<&Ping::Finalize>()
        .method<&Ping::DestroyPing>("DestroyPing")
        .method<&Ping::get_isDone>("get_isDone")
        .method<&Ping::get_time>("get_time");
    using B = BitStream;
    ClassBuilder<B>(image, "TorvoEngine", "BitStream", TypeAttr::Public | TypeAttr::Sealed)
        .field("m_Ptr", &B::m_Ptr, FieldAttr::Private)
        .method<&B::Serializeb>("Serialize")
        .method<&B::Serializec>("Serialize")
        .method<&B::Serializes>("Serialize")
        .method<&B::Serializei>("Serialize")
        .method<&B::Serializef>("Serialize")
        .method<&B::Serializeq>("Serialize")
        .method<&B::Serializev>("Serialize")
        .method<&B::Serializen>("Serialize")
        .method<&B::Serialize>("Serialize")
        .method<&B::get_isReading>("get_isReading")
        .method<&B::get_isWriting>("get_isWriting");
    ClassBuilder<RPCMode>(image, "TorvoEngine", "RPCMode")
        .value("Server", RPCMode::Server)
        .value("Others", RPCMode::Others)
        .value("All", RPCMode::All)
        .value("OthersBuffered", RPCMode::OthersBuffered)
        .value("AllBuffered", RPCMode::AllBuffered);
    ClassBuilder<NetworkPeerType>(image, "TorvoEngine", "NetworkPeerType")
        .value("Disconnected", NetworkPeerType::Disconnected)
        .value("Server", NetworkPeerType::Server)
        .value("Client", NetworkPeerType::Client)
        .value("Connecting", NetworkPeerType::Connecting);
    ClassBuilder<NetworkConnectionError>(image, "TorvoEngine", "NetworkConnectionError")
        .value("NoError", NetworkConnectionError::NoError)
        .value("CreateSocketOrThreadFailure", NetworkConnectionError::CreateSocketOrThreadFailure)
        .value("IncorrectParameters", NetworkConnectionError::IncorrectParameters)
        .value("EmptyConnectTarget", NetworkConnectionError::EmptyConnectTarget);
    using RPCToAll = void (NetworkView::*)(rt::String*, RPCMode, rt::Array<rt::Object*>*);
    using RPCToOne = void (NetworkView::*)(rt::String*, NetworkPlayer, rt::Array<rt::Object*>*);
    ClassBuilder<NetworkView, Behaviour>(image, "TorvoEngine", "NetworkView", TypeAttr::Public | TypeAttr::Sealed)
        .method<&NetworkView::Find>("Find", S)
        .method<static_cast<RPCToAll>(&NetworkView::RPC)>("RPC")
        .method<static_cast<RPCToOne>(&NetworkView::RPC)>("RPC")
        .method<&NetworkView::get_viewID>("get_viewID")
        .method<&NetworkView::set_viewID>("set_viewID");
    using Connect2 = NetworkConnectionError (*)(rt::String*, int32_t);
    using Connect3 = NetworkConnectionError (*)(rt::String*, int32_t, rt::String*);
    using Disconnect0 = void (*)();
    using Disconnect1 = void (*)(int32_t);
    using RemoveByPlayer = void (*)(NetworkPlayer);
    using RemoveByView = void (*)(NetworkViewID);
    using DestroyByView = void (*)(NetworkViewID);
    using DestroyObject = void (*)(GameObject*);
    using Network_ = Network;
    ClassBuilder<Network_>(image, "TorvoEngine", "Network", TypeAttr::Public | TypeAttr::Sealed)
        .method<&Network_::InitializeServer>("InitializeServer", S)
        .method<static_cast<Connect2>(&Network_::Connect)>("Connect", S)
        .method<static_cast<Connect3>(&Network_::Connect)>("Connect", S)
        .method<static_cast<Disconnect0>(&Network_::Disconnect)>("Disconnect", S)
        .method<static_cast<Disconnect1>(&Network_::Disconnect)>("Disconnect", S)
        .method<&Network_::get_peerType>("get_peerType", S)
        .method<&Network_::get_isServer>("get_isServer", S)
        .method<&Network_::get_isClient>("get_isClient", S)
        .method<&Network_::get_player>("get_player", S)
        .method<&Network_::get_connections>("get_connections", S)
        .method<&Network_::get_sendRate>("get_sendRate", S)
        .method<&Network_::set_sendRate>("set_sendRate", S)
        .method<&Network_::get_isMessageQueueRunning>("get_isMessageQueueRunning", S)
        .method<&Network_::set_isMessageQueueRunning>("set_isMessageQueueRunning", S)
        .method<&Network_::SetLevelPrefix>("SetLevelPrefix", S)
        .method<&Network_::set_incomingPassword>("set_incomingPassword", S)
        .method<static_cast<RemoveByPlayer>(&Network_::RemoveRPCs)>("RemoveRPCs", S)
        .method<static_cast<RemoveByView>(&Network_::RemoveRPCs)>("RemoveRPCs", S)
        .method<&Network_::Instantiate>("Instantiate", S)
        .method<static_cast<DestroyByView>(&Network_::Destroy)>("Destroy", S)
        .method<static_cast<DestroyObject>(&Network_::Destroy)>("Destroy", S);
    using Register2 = void (*)(rt::String*, rt::String*);
    using Register3 = void (*)(rt::String*, rt::String*, rt::String*);
    using MS = MasterServer;
    ClassBuilder<MS>(image, "TorvoEngine", "MasterServer", TypeAttr::Public | TypeAttr::Sealed)
        .method<&MS::get_ipAddress>("get_ipAddress", S)
        .method<&MS::set_ipAddress>("set_ipAddress", S)
        .method<&MS::get_port>("get_port", S)
        .method<&MS::set_port>("set_port", S)
        .method<&MS::get_updateRate>("get_updateRate", S)
        .method<&MS::set_updateRate>("set_updateRate", S)
        .method<&MS::get_dedicatedServer>("get_dedicatedServer", S)
        .method<&MS::set_dedicatedServer>("set_dedicatedServer", S)
        .method<static_cast<Register2>(&MS::RegisterHost)>("RegisterHost", S)
        .method<static_cast<Register3>(&MS::RegisterHost)>("RegisterHost", S)
        .method<&MS::UnregisterHost>("UnregisterHost", S)
        .method<&MS::RequestHostList>("RequestHostList", S)
        .method<&MS::PollHostList>("PollHostList", S)
        .method<&MS::ClearHostList>("ClearHostList", S);
}
} // namespace TorvoEngine
