/*
 * Carries the scripts' multiplayer API over to the native engine and registers its types with the
 * script runtime. Most method bodies are a single icall::Call chosen by an Id, and nothing is
 * cached here, so a getter asks the native side anew each time. Small structs such as
 * NetworkViewID cross the border by address, and struct results come back through an out pointer.
 * A few methods add logic of their own: players are told apart as local or remote, message
 * information is resolved to its view, and destroying a game object goes through its NetworkView.
 * RegisterNetworkingClasses at the end ties the C++ methods to the names scripts use.
 */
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
// Gives access to the value inside a boxed object, or null when it is not exactly a T. The Equals
// methods use it so that a null or foreign object compares as unequal instead of being misread.
template <class T> const T* UnboxExact(rt::Object* other)
{
    // The null test stands first so that ObjectGetClass is not reached with null. Classes are
    // compared for identity, so a boxed integer does not pass as a NetworkPlayer although that
    // struct holds just an index.
    if (other == nullptr || rt::ObjectGetClass(other) != rt::ClassOf<T>())
        return nullptr;
    return static_cast<const T*>(rt::Unbox(other));
}

// A player is local when its index equals the one the native side reports for this machine. If
// that is 2, NetworkPlayer{2} is local and NetworkPlayer{0} is remote.
bool IsLocal(const NetworkPlayer& p)
{
    return p.index == Call<Id::NetworkPlayer_Internal_GetPlayerIndex>();
}
} // namespace

// Both arguments are ignored. The call logs an error and still returns a value, so a script goes
// on running, but with index 0 and not with a player for the given address.
NetworkPlayer NetworkPlayer::Make(rt::String*, int32_t)
{
    Debug::LogError(rt::StringNew(literals::kNetworkPlayerUnavailable));
    return NetworkPlayer{0};
}

// The native layer has separate calls for the two cases: the local one needs no argument, the
// other looks the player up by index. The port and GUID getters branch in the same way.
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

// No index is passed, so the answer does not depend on which NetworkPlayer is asked;
// get_externalPort works alike.
rt::String* NetworkPlayer::get_externalIP() const
{
    return Call<Id::NetworkPlayer_Internal_GetExternalIP>();
}

int32_t NetworkPlayer::get_externalPort() const
{
    return Call<Id::NetworkPlayer_Internal_GetExternalPort>();
}

// Two players are equal when their indexes are; addresses and ports play no part.
bool NetworkPlayer::Equals(rt::Object* other) const
{
    const NetworkPlayer* p = UnboxExact<NetworkPlayer>(other);
    return p != nullptr && p->index == index;
}

rt::String* NetworkPlayer::ToString() const
{
    // The format call takes objects, so the index is boxed first. Player 3 gives the text "3".
    return rt::StringFormat(RT_STR("{0}"), {rt::BoxValue<int32_t>(index)}, true);
}

// The unassigned id is defined by the native side and fetched from there. Code that needs it
// should call this and not assume a particular bit pattern.
NetworkViewID NetworkViewID::get_unassigned()
{
    NetworkViewID out{};
    Call<Id::NetworkViewID_INTERNAL_get_unassigned>(&out);
    return out;
}

bool NetworkViewID::get_isMine() const
{
    // This method is const, but the native call is handed the address of a modifiable id. Working
    // on a copy supplies one and keeps the original out of reach; get_owner and ToString do the
    // same.
    NetworkViewID copy = *this;
    return Call<Id::NetworkViewID_INTERNAL_CALL_Internal_IsMine>(&copy);
}

NetworkPlayer NetworkViewID::get_owner() const
{
    NetworkViewID copy = *this;
    // Starts at index 0, and the native call then writes the owner through the second pointer.
    NetworkPlayer owner{};
    Call<Id::NetworkViewID_INTERNAL_CALL_Internal_GetOwner>(&copy, &owner);
    return owner;
}

rt::String* NetworkViewID::ToString() const
{
    NetworkViewID copy = *this;
    return Call<Id::NetworkViewID_INTERNAL_CALL_Internal_GetString>(&copy);
}

// Leaves the comparison to the native side instead of comparing the words here. The parameters are
// by value, so their addresses point to copies private to this call.
bool NetworkViewID::op_Equality(NetworkViewID lhs, NetworkViewID rhs)
{
    return Call<Id::NetworkViewID_INTERNAL_CALL_Internal_Compare>(&lhs, &rhs);
}

bool NetworkViewID::Equals(rt::Object* other) const
{
    const NetworkViewID* v = UnboxExact<NetworkViewID>(other);
    // Goes through op_Equality so that a boxed comparison and a direct one give the same answer.
    return v != nullptr && op_Equality(*this, *v);
}

// The native side receives the script object itself, not a handle, here and in the other Ping
// calls, so it can find its own data through the object.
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

// The value is passed by address in the whole Serialize family, so the native side can read it
// when sending and store into it when receiving. A script can thus use one call for both
// directions. The letter at the end of each name keeps the C++ methods apart; scripts see a single
// overloaded name.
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
// Has the same C++ parameter type as Serializeb, so the compiler cannot catch a mix-up between the
// two; only the name and the Id differ.
void BitStream::Serializei(int32_t& value)
{
    Call<Id::BitStream_Serializei>(this, &value);
}
// maxDelta goes through unchanged, as it does for quaternions and vectors; no limit is applied
// here.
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
// Takes a reference to the string pointer, which lets the native side put a different string in
// the caller's variable rather than edit the existing one.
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

// Resolves the message's view id on each call, so the result reflects the views that exist now and
// not those at the time the message arrived.
NetworkView* NetworkMessageInfo::get_networkView() const
{
    // Checked before the lookup so that information without a view gives a clear log message
    // instead of a search for an id that stands for nothing.
    if (NetworkViewID::op_Equality(viewId, NetworkViewID::get_unassigned()))
    {
        Debug::LogError(rt::StringNew("No network view is assigned to this message information."));
        // The answer for the missing view is obtained from the native side and is not a plain
        // nullptr from here.
        return Call<Id::NetworkMessageInfo_NullNetworkView>();
    }
    return NetworkView::Find(viewId);
}

// Addresses a group of peers through the mode, which crosses over as its integer value; the
// overload below names a single player instead.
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
    // The native result is an integer and the cast does not check it, so a code without a named
    // enumerator reaches the caller as its bare number. NoError has to be tested for explicitly.
    return static_cast<NetworkConnectionError>(Call<Id::Network_InitializeServer>(connections, listenPort, useNat));
}

NetworkConnectionError Network::Connect(rt::String* ip, int32_t remotePort)
{
    // Delegates with an empty password, so both overloads end in the same native call.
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

// Built from the same index that IsLocal compares with, so the address, port and GUID getters of
// the result take their local branch as long as that index stays the same.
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

// One native call serves both overloads, and the unused selector gets a neutral value. Here the
// player selects, and the unassigned id fills the place of the view.
void Network::RemoveRPCs(NetworkPlayer player)
{
    NetworkViewID none = NetworkViewID::get_unassigned();
    Call<Id::Network_INTERNAL_CALL_Internal_RemoveRPCs>(player.index, &none, 0xFFFFFFFFu);
}

void Network::RemoveRPCs(NetworkViewID viewID)
{
    // The mirror case: the view selects and -1 stands in for the player index. The last argument
    // has all 32 bits set in both overloads.
    Call<Id::Network_INTERNAL_CALL_Internal_RemoveRPCs>(-1, &viewID, 0xFFFFFFFFu);
}

TorvoEngine::Object* Network::Instantiate(TorvoEngine::Object* prefab, Vector3 position, Quaternion rotation,
                                          int32_t group)
{
    // Position and rotation are passed as addresses of the by-value parameters, which live until
    // the call returns.
    return Call<Id::Network_INTERNAL_CALL_Instantiate>(prefab, &position, &rotation, group);
}

void Network::Destroy(NetworkViewID viewID)
{
    Call<Id::Network_INTERNAL_CALL_Destroy>(&viewID);
}

// Finds the object's network view and destroys by its id. Without a view nothing is destroyed, not
// even locally.
void Network::Destroy(GameObject* gameObject)
{
    // A null object is ignored without a log entry, unlike an object that lacks a view.
    if (gameObject == nullptr)
        return;
    NetworkView* view = gameObject->GetComponent<NetworkView>();
    if (view == nullptr)
    {
        Debug::LogError(rt::StringNew("Couldn't destroy game object because no network view is attached to it."));
        return;
    }
    // Picks the overload for view ids, so both ways of destroying end in one native call.
    Destroy(view->get_viewID());
}

// The master server's settings are kept on the native side; the getters and setters here pass
// values through without checking them.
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
// Returns nothing itself. The hosts are picked up with PollHostList, so a script asks first and
// polls afterwards.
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

// Describes the types to the script runtime. The strings are the names scripts look up, so
// renaming one breaks scripts even though the C++ still builds, and a method left out of its list
// is not registered here.
void RegisterNetworkingClasses(rt::Image* image)
{
    using namespace rt;
    // Without one of these flag sets a method is registered with the builder's default attributes,
    // so static methods must name S.
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    // Used for Equals, GetHashCode and ToString, which override the methods every script object
    // has.
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    using P = NetworkPlayer;
    // The index is registered as private, so scripts work with a player through its methods and
    // not through the number.
    ClassBuilder<P>(image, "TorvoEngine", "NetworkPlayer")
        .TORVO_RT_FIELD(P, index, FieldAttr::Private)
        .TORVO_RT_METHOD(P, get_ipAddress)
        .TORVO_RT_METHOD(P, get_port)
        .TORVO_RT_METHOD(P, get_guid)
        .TORVO_RT_METHOD(P, get_externalIP)
        .TORVO_RT_METHOD(P, get_externalPort)
        .TORVO_RT_METHOD(P, get_unassigned, S)
        .TORVO_RT_METHOD(P, op_Equality, S)
        .TORVO_RT_METHOD(P, op_Inequality, S)
        .TORVO_RT_METHOD(P, Equals, V)
        .TORVO_RT_METHOD(P, GetHashCode, V)
        .TORVO_RT_METHOD(P, ToString, V);
    using N = NetworkViewID;
    // The three words are registered as private fields too, which leaves the id opaque to scripts;
    // they compare ids through the operators or Equals.
    ClassBuilder<N>(image, "TorvoEngine", "NetworkViewID")
        .TORVO_RT_FIELD(N, word0, FieldAttr::Private)
        .TORVO_RT_FIELD(N, word1, FieldAttr::Private)
        .TORVO_RT_FIELD(N, word2, FieldAttr::Private)
        .TORVO_RT_METHOD(N, get_unassigned, S)
        .TORVO_RT_METHOD(N, get_isMine)
        .TORVO_RT_METHOD(N, get_owner)
        .TORVO_RT_METHOD(N, ToString, V)
        .TORVO_RT_METHOD(N, op_Equality, S)
        .TORVO_RT_METHOD(N, op_Inequality, S)
        .TORVO_RT_METHOD(N, Equals, V)
        .TORVO_RT_METHOD(N, GetHashCode, V);
    using M = NetworkMessageInfo;
    ClassBuilder<M>(image, "TorvoEngine", "NetworkMessageInfo")
        .TORVO_RT_FIELD(M, timestamp, FieldAttr::Private)
        .TORVO_RT_FIELD(M, sender, FieldAttr::Private)
        .TORVO_RT_FIELD(M, viewId, FieldAttr::Private)
        .TORVO_RT_METHOD(M, get_timestamp)
        .TORVO_RT_METHOD(M, get_sender)
        .TORVO_RT_METHOD(M, get_networkView);
    using H = HostData;
    // Each property appears as a get and a set method over a private field. The two marshalling
    // helpers are registered as private statics, which keeps them out of the public script API.
    ClassBuilder<H>(image, "TorvoEngine", "HostData", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(H, m_UsesNat, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_GameKind, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_GameTitle, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_PlayerCount, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_MaxPlayers, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_IP, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_PortNumber, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_HasPassword, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_Note, FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_Guid, FieldAttr::Private)
        .TORVO_RT_METHOD(H, get_usesNat)
        .TORVO_RT_METHOD(H, set_usesNat)
        .TORVO_RT_METHOD(H, get_gameKind)
        .TORVO_RT_METHOD(H, set_gameKind)
        .TORVO_RT_METHOD(H, get_gameTitle)
        .TORVO_RT_METHOD(H, set_gameTitle)
        .TORVO_RT_METHOD(H, get_playerCount)
        .TORVO_RT_METHOD(H, set_playerCount)
        .TORVO_RT_METHOD(H, get_maxPlayers)
        .TORVO_RT_METHOD(H, set_maxPlayers)
        .TORVO_RT_METHOD(H, get_ip)
        .TORVO_RT_METHOD(H, set_ip)
        .TORVO_RT_METHOD(H, get_port)
        .TORVO_RT_METHOD(H, set_port)
        .TORVO_RT_METHOD(H, get_hasPassword)
        .TORVO_RT_METHOD(H, set_hasPassword)
        .TORVO_RT_METHOD(H, get_note)
        .TORVO_RT_METHOD(H, set_note)
        .TORVO_RT_METHOD(H, get_guid)
        .TORVO_RT_METHOD(H, set_guid)
        .TORVO_RT_METHOD(H, MarshalToNative, rt::MethodAttr::Private | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(H, MarshalFromNative, rt::MethodAttr::Private | rt::MethodAttr::Static);
    // The second template argument names the base class. Deriving from Attribute is what lets
    // scripts put RPC on a method as a marker.
    ClassBuilder<RPC, Attribute>(image, "TorvoEngine", "RPC", TypeAttr::Public | TypeAttr::Sealed);
    // Constructor and finalizer have their own builder calls, because the runtime runs them at
    // creation and collection and not by an ordinary call.
    ClassBuilder<Ping>(image, "TorvoEngine", "Ping", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(Ping, nativeHandle, FieldAttr::Private)
        .constructor<&Ping::Ctor>()
        .finalizer<&Ping::Finalize>()
        .TORVO_RT_METHOD(Ping, DestroyPing)
        .TORVO_RT_METHOD(Ping, get_isDone)
        .TORVO_RT_METHOD(Ping, get_time);
    using B = BitStream;
    // The suffixed methods are bound with an explicit string, so all of them become overloads of
    // Serialize. The string version already has that name and uses the ordinary macro.
    ClassBuilder<B>(image, "TorvoEngine", "BitStream", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(B, m_Ptr, FieldAttr::Private)
        .method<&B::Serializeb>("Serialize")
        .method<&B::Serializec>("Serialize")
        .method<&B::Serializes>("Serialize")
        .method<&B::Serializei>("Serialize")
        .method<&B::Serializef>("Serialize")
        .method<&B::Serializeq>("Serialize")
        .method<&B::Serializev>("Serialize")
        .method<&B::Serializen>("Serialize")
        .TORVO_RT_METHOD(B, Serialize)
        .TORVO_RT_METHOD(B, get_isReading)
        .TORVO_RT_METHOD(B, get_isWriting);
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
    // Only the names listed here are registered for scripts; another result code still arrives,
    // but as a number without a name from this list.
    ClassBuilder<NetworkConnectionError>(image, "TorvoEngine", "NetworkConnectionError")
        .value("NoError", NetworkConnectionError::NoError)
        .value("CreateSocketOrThreadFailure", NetworkConnectionError::CreateSocketOrThreadFailure)
        .value("IncorrectParameters", NetworkConnectionError::IncorrectParameters)
        .value("EmptyConnectTarget", NetworkConnectionError::EmptyConnectTarget);
    using RPCToAll = void (NetworkView::*)(rt::String*, RPCMode, rt::Array<rt::Object*>*);
    using RPCToOne = void (NetworkView::*)(rt::String*, NetworkPlayer, rt::Array<rt::Object*>*);
    // RPC is overloaded, so its address is ambiguous until a function pointer type picks one
    // version; RPCToAll and RPCToOne do that. Behaviour is given as the base class.
    ClassBuilder<NetworkView, Behaviour>(image, "TorvoEngine", "NetworkView", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(NetworkView, Find, S)
        .TORVO_RT_OVERLOAD(NetworkView, RPC, (RPCToAll))
        .TORVO_RT_OVERLOAD(NetworkView, RPC, (RPCToOne))
        .TORVO_RT_METHOD(NetworkView, get_viewID)
        .TORVO_RT_METHOD(NetworkView, set_viewID);
    using Connect2 = NetworkConnectionError (*)(rt::String*, int32_t);
    using Connect3 = NetworkConnectionError (*)(rt::String*, int32_t, rt::String*);
    using Disconnect0 = void (*)();
    using Disconnect1 = void (*)(int32_t);
    using RemoveByPlayer = void (*)(NetworkPlayer);
    using RemoveByView = void (*)(NetworkViewID);
    using DestroyByView = void (*)(NetworkViewID);
    using DestroyObject = void (*)(GameObject*);
    using Network_ = Network;
    // Connect, Disconnect, RemoveRPCs and Destroy are each registered twice, once for each
    // signature alias above. A new overload needs its own alias and its own line, or scripts will
    // not see it.
    ClassBuilder<Network_>(image, "TorvoEngine", "Network", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(Network_, InitializeServer, S)
        .TORVO_RT_OVERLOAD(Network_, Connect, (Connect2), S)
        .TORVO_RT_OVERLOAD(Network_, Connect, (Connect3), S)
        .TORVO_RT_OVERLOAD(Network_, Disconnect, (Disconnect0), S)
        .TORVO_RT_OVERLOAD(Network_, Disconnect, (Disconnect1), S)
        .TORVO_RT_METHOD(Network_, get_peerType, S)
        .TORVO_RT_METHOD(Network_, get_isServer, S)
        .TORVO_RT_METHOD(Network_, get_isClient, S)
        .TORVO_RT_METHOD(Network_, get_player, S)
        .TORVO_RT_METHOD(Network_, get_connections, S)
        .TORVO_RT_METHOD(Network_, get_sendRate, S)
        .TORVO_RT_METHOD(Network_, set_sendRate, S)
        .TORVO_RT_METHOD(Network_, get_isMessageQueueRunning, S)
        .TORVO_RT_METHOD(Network_, set_isMessageQueueRunning, S)
        .TORVO_RT_METHOD(Network_, SetLevelPrefix, S)
        .TORVO_RT_METHOD(Network_, set_incomingPassword, S)
        .TORVO_RT_OVERLOAD(Network_, RemoveRPCs, (RemoveByPlayer), S)
        .TORVO_RT_OVERLOAD(Network_, RemoveRPCs, (RemoveByView), S)
        .TORVO_RT_METHOD(Network_, Instantiate, S)
        .TORVO_RT_OVERLOAD(Network_, Destroy, (DestroyByView), S)
        .TORVO_RT_OVERLOAD(Network_, Destroy, (DestroyObject), S);
    using Register2 = void (*)(rt::String*, rt::String*);
    using Register3 = void (*)(rt::String*, rt::String*, rt::String*);
    using MS = MasterServer;
    // RegisterHost is registered with and without the comment argument, so scripts can call either
    // form.
    ClassBuilder<MS>(image, "TorvoEngine", "MasterServer", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(MS, get_ipAddress, S)
        .TORVO_RT_METHOD(MS, set_ipAddress, S)
        .TORVO_RT_METHOD(MS, get_port, S)
        .TORVO_RT_METHOD(MS, set_port, S)
        .TORVO_RT_METHOD(MS, get_updateRate, S)
        .TORVO_RT_METHOD(MS, set_updateRate, S)
        .TORVO_RT_METHOD(MS, get_dedicatedServer, S)
        .TORVO_RT_METHOD(MS, set_dedicatedServer, S)
        .TORVO_RT_OVERLOAD(MS, RegisterHost, (Register2), S)
        .TORVO_RT_OVERLOAD(MS, RegisterHost, (Register3), S)
        .TORVO_RT_METHOD(MS, UnregisterHost, S)
        .TORVO_RT_METHOD(MS, RequestHostList, S)
        .TORVO_RT_METHOD(MS, PollHostList, S)
        .TORVO_RT_METHOD(MS, ClearHostList, S);
}
} // namespace TorvoEngine
