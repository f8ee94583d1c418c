// The records of the legacy networking: NetworkPlayer (an index in the network manager's connection
// table, -1 unassigned), NetworkViewID (three words the native side gives meaning), the message
// information of network callbacks and the master server's host record. Addresses, ports and the view
// identifier's comparison are internal calls.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct GameObject;
struct NetworkPlayer
{
    int32_t index;

    // Not available here: logs an error and gives player 0.
    static NetworkPlayer Make(rt::String* ip, int32_t port);
    rt::String* get_ipAddress() const;
    int32_t get_port() const;
    rt::String* get_guid() const;
    rt::String* get_externalIP() const;
    int32_t get_externalPort() const;
    static NetworkPlayer get_unassigned() { return NetworkPlayer{-1}; }
    static bool op_Equality(NetworkPlayer a, NetworkPlayer b) { return a.index == b.index; }
    static bool op_Inequality(NetworkPlayer a, NetworkPlayer b) { return a.index != b.index; }
    // Only a boxed NetworkPlayer can be equal (a boxed int32 of the same value is not).
    bool Equals(rt::Object* other) const;
    int32_t GetHashCode() const { return index; }
    rt::String* ToString() const;
};
static_assert(sizeof(NetworkPlayer) == 4);

struct NetworkViewID
{
    int32_t word0;
    int32_t word1;
    int32_t word2;

    static NetworkViewID get_unassigned();
    bool get_isMine() const;
    NetworkPlayer get_owner() const;
    rt::String* ToString() const;
    static bool op_Equality(NetworkViewID lhs, NetworkViewID rhs);
    static bool op_Inequality(NetworkViewID lhs, NetworkViewID rhs) { return !op_Equality(lhs, rhs); }
    bool Equals(rt::Object* other) const;
    int32_t GetHashCode() const { return word0 ^ word1 ^ word2; }
};
static_assert(sizeof(NetworkViewID) == 12);

struct NetworkView;

struct NetworkMessageInfo
{
    double timestamp;
    NetworkPlayer sender;
    NetworkViewID viewId;

    double get_timestamp() const { return timestamp; }
    NetworkPlayer get_sender() const { return sender; }
    // The view the message was sent through; an unassigned view ID logs an error and gives null.
    NetworkView* get_networkView() const;
};
static_assert(sizeof(NetworkMessageInfo) == 24);

struct HostData : rt::Object
{
    int32_t m_UsesNat;
    rt::String* m_GameKind;
    rt::String* m_GameTitle;
    int32_t m_PlayerCount;
    int32_t m_MaxPlayers;
    rt::Array<rt::String*>* m_IP;
    int32_t m_PortNumber;
    int32_t m_HasPassword;
    rt::String* m_Note;
    rt::String* m_Guid;

    // The two flags are kept as 1 or 0.
    bool get_usesNat() { return m_UsesNat != 0; }
    void set_usesNat(bool v) { m_UsesNat = v ? 1 : 0; }
    rt::String* get_gameKind() { return m_GameKind; }
    void set_gameKind(rt::String* v) { m_GameKind = v; }
    rt::String* get_gameTitle() { return m_GameTitle; }
    void set_gameTitle(rt::String* v) { m_GameTitle = v; }
    int32_t get_playerCount() { return m_PlayerCount; }
    void set_playerCount(int32_t v) { m_PlayerCount = v; }
    int32_t get_maxPlayers() { return m_MaxPlayers; }
    void set_maxPlayers(int32_t v) { m_MaxPlayers = v; }
    rt::Array<rt::String*>* get_ip() { return m_IP; }
    void set_ip(rt::Array<rt::String*>* v) { m_IP = v; }
    int32_t get_port() { return m_PortNumber; }
    void set_port(int32_t v) { m_PortNumber = v; }
    bool get_hasPassword() { return m_HasPassword != 0; }
    void set_hasPassword(bool v) { m_HasPassword = v ? 1 : 0; }
    rt::String* get_note() { return m_Note; }
    void set_note(rt::String* v) { m_Note = v; }
    rt::String* get_guid() { return m_Guid; }
    void set_guid(rt::String* v) { m_Guid = v; }
    // The host record holds an array of addresses, so it cannot be copied into native memory: both
    // directions raise.
    static void MarshalToNative(HostData*) { RefuseMarshaling(); }
    static void MarshalFromNative(HostData*) { RefuseMarshaling(); }
    [[noreturn]] static void RefuseMarshaling()
    {
        rt::RaiseManagedException("System.Runtime.InteropServices", "MarshalDirectiveException",
                                  "Cannot marshal field 'm_IP' of type 'HostData'.");
    }
};

// A ping of an address: the constructor starts it on the network manager's ping thread, and the script polls
// it until it is done. nativeHandle is the native ping record (0 once destroyed): without one the ping is
// never done, and its time raises a NullReferenceException. There is no address query.
struct Ping : rt::Object
{
    void* nativeHandle;

    void Ctor(rt::String* address);
    void Finalize() { DestroyPing(); }
    void DestroyPing();
    bool get_isDone();
    // The round trip in milliseconds once done; -1 when no reply arrived.
    int32_t get_time();
};

// The stream a script's "OnSerializeNetworkView" reads its state from or writes it to: a handle (m_Ptr) on
// the network view's state packer for the length of that call. Each Serialize call reads into the value
// when the stream is reading and writes the value otherwise; on a stream whose handle is 0 every call
// raises a NullReferenceException.
struct BitStream : rt::Object
{
    void* m_Ptr;

    void Serializeb(int32_t& value);
    void Serializec(uint16_t& value);
    void Serializes(int16_t& value);
    void Serializei(int32_t& value);
    void Serializef(float& value, float maxDelta);
    void Serializeq(Quaternion& value, float maxDelta);
    void Serializev(Vector3& value, float maxDelta);
    void Serializen(NetworkViewID& value);
    void Serialize(rt::String*& value);
    bool get_isReading();
    bool get_isWriting() { return !get_isReading(); }
};

// Marks a script method that other peers may call remotely: the network views register its name with the
// peer when the script's class is cached.
struct RPC : rt::Attribute
{
};

// Who receives a script RPC: the low two bits name the receivers, 4 asks the server to keep the call for
// players who join later.
enum class RPCMode : int32_t
{
    Server = 0,
    Others = 1,
    All = 2,
    OthersBuffered = 5,
    AllBuffered = 6,
};

// The peer's role.
enum class NetworkPeerType : int32_t
{
    Disconnected = 0,
    Server = 1,
    Client = 2,
    Connecting = 3,
};

// What starting a server or a connection answers.
enum class NetworkConnectionError : int32_t
{
    NoError = 0,
    CreateSocketOrThreadFailure = -2,
    IncorrectParameters = -3,
    EmptyConnectTarget = -4,
};

// The network view of a game object, as scripts find it by its view identifier, and the remote procedure
// calls a script sends through it.
struct NetworkView : Behaviour
{
    // The view with that identifier, null (with an error line) when none is known.
    static NetworkView* Find(NetworkViewID viewID);
    // Calls the RPC method `name` on the receivers the mode names (this peer included for All), with the
    // arguments in order; an argument of a type no RPC carries sends nothing (with an error line).
    void RPC(rt::String* name, RPCMode mode, rt::Array<rt::Object*>* args);
    // The same for one player (this peer when it is that player).
    void RPC(rt::String* name, NetworkPlayer target, rt::Array<rt::Object*>* args);
    NetworkViewID get_viewID();
    void set_viewID(NetworkViewID viewID);
};

// The one peer of the legacy networking: start a server, connect to one, and the connected players.
struct Network : rt::Object
{
    static NetworkConnectionError InitializeServer(int32_t connections, int32_t listenPort, bool useNat);
    static NetworkConnectionError Connect(rt::String* ip, int32_t remotePort);
    static NetworkConnectionError Connect(rt::String* ip, int32_t remotePort, rt::String* password);
    // Closes every connection, waiting up to 200 ms (or the given time) for the others to hear of it.
    static void Disconnect() { Disconnect(200); }
    static void Disconnect(int32_t timeout);
    static NetworkPeerType get_peerType();
    static bool get_isServer() { return get_peerType() == NetworkPeerType::Server; }
    static bool get_isClient() { return get_peerType() == NetworkPeerType::Client; }
    static NetworkPlayer get_player();
    static rt::Array<NetworkPlayer>* get_connections();
    static float get_sendRate();
    static void set_sendRate(float rate);
    static bool get_isMessageQueueRunning();
    static void set_isMessageQueueRunning(bool running);
    static void SetLevelPrefix(int32_t prefix);
    static void set_incomingPassword(rt::String* password);
    // Removes the calls the server keeps for later joiners: those a player sent, or those of a view.
    static void RemoveRPCs(NetworkPlayer player);
    static void RemoveRPCs(NetworkViewID viewID);
    // Clones a registered prefab here and on every other peer, its network views numbered alike everywhere;
    // null (with an error line) when it cannot.
    static TorvoEngine::Object* Instantiate(TorvoEngine::Object* prefab, Vector3 position, Quaternion rotation,
                                            int32_t group);
    // Destroys the game object of the view with that ID here and on every other peer.
    static void Destroy(NetworkViewID viewID);
    // The same by the game object's own network view (an error line when it has none).
    static void Destroy(GameObject* gameObject);
};

// The master server: registering this server under a game type and listing the servers of one.
struct MasterServer : rt::Object
{
    static rt::String* get_ipAddress();
    static void set_ipAddress(rt::String* address);
    static int32_t get_port();
    static void set_port(int32_t port);
    static int32_t get_updateRate();
    static void set_updateRate(int32_t seconds);
    static bool get_dedicatedServer();
    static void set_dedicatedServer(bool dedicated);
    static void RegisterHost(rt::String* gameType, rt::String* gameName) { RegisterHost(gameType, gameName, nullptr); }
    static void RegisterHost(rt::String* gameType, rt::String* gameName, rt::String* comment);
    static void UnregisterHost();
    static void RequestHostList(rt::String* gameType);
    static rt::Array<HostData*>* PollHostList();
    static void ClearHostList();
};

void RegisterNetworkingClasses(rt::Image* image);
} // namespace TorvoEngine
