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

struct NetworkMessageInfo
{
    double timestamp;
    NetworkPlayer sender;
    NetworkViewID viewId;

    double get_timestamp() const { return timestamp; }
    NetworkPlayer get_sender() const { return sender; }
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

// The network view of a game object, as scripts find it by its view identifier.
struct NetworkView : Behaviour
{
    // The view with that identifier, null (with an error line) when none is known.
    static NetworkView* Find(NetworkViewID viewID);
};

void RegisterNetworkingClasses(rt::Image* image);
} // namespace TorvoEngine
