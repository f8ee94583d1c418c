#pragma once
// The signed-in player of a session as the identity service answered it: id, customer id, migration
// flag, linked network ids and the editable data with its public and private maps.
#include "Nimbrel/source/session/NetworkCredentials.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace util
{
class JSON;
}

namespace hxn
{

class IdentitySessionBase;

class PlayerData
{
public:
    enum Gender : int32_t
    {
        UNSPECIFIED = 0,
        MALE = 1,
        FEMALE = 2
    };
    static constexpr size_t kMaxEntries = 20;
    static constexpr size_t kMaxKeyBytes = 20;
    static constexpr size_t kMaxValueBytes = 100;

    const std::map<std::string, std::string>& getPublicData() const { return m_publicData; }
    const std::map<std::string, std::string>& getPrivateData() const { return m_privateData; }
    // False, with no change, for more than 20 entries or a key over 20 or a value over 100 bytes.
    bool setPublicData(const std::map<std::string, std::string>& data);
    // False, with no change, for more than 20 entries; the entries' lengths are not limited.
    bool setPrivateData(const std::map<std::string, std::string>& data);
    // False, with no change, for a key over 20 or a value over 100 bytes; the count is not limited.
    bool setPublicValue(const std::string& key, const std::string& value);
    bool setPrivateValue(const std::string& key, const std::string& value);
    const std::string& getBirthday() const { return m_birthday; }
    void setBirthday(const std::string& birthday) { m_birthday = birthday; }
    Gender getGender() const { return m_gender; }
    void setGender(Gender gender) { m_gender = gender; }

private:
    std::string m_birthday;
    Gender m_gender = UNSPECIFIED;
    std::map<std::string, std::string> m_publicData;
    std::map<std::string, std::string> m_privateData;
};

// The fields every player object carries, read from the service's player object.
struct PlayerImpl
{
    // An empty player (no data, no session).
    PlayerImpl() = default;
    // Reads the player object; a missing or non-string "id" or a value of the wrong type raises the JSON
    // reader's errors (util::JSON::JSONException).
    PlayerImpl(const util::JSON& object, std::weak_ptr<IdentitySessionBase> session);

    std::string id;
    std::string customerId; // compact JSON text of "customerId"
    bool migrated = false;
    std::map<NetworkProvider, std::string> networks;
    PlayerData data;
    std::weak_ptr<IdentitySessionBase> session;
};

namespace core
{
class AsyncServiceBase;
}

class Player
{
public:
    enum ErrorCode : int32_t
    {
        ErrorInvalidRequest = 0,
        ErrorConflict = 1,
        ErrorRejected = 2,
        ErrorConnection = 3,
        ErrorUnauthorized = 4,
        ErrorUnknown = 5
    };

    using SuccessCallback = std::function<void()>;
    using ErrorCallback = std::function<void(ErrorCode)>;

    explicit Player(std::unique_ptr<PlayerImpl> impl);
    virtual ~Player();

    // The three changes on the identity service. Without a live session: ErrorUnknown at once, on the
    // calling thread. Otherwise the answer is read on the player's thread; the local copy changes with the
    // callback on the game thread, and only after a 200. Empty callbacks are not called.
    void setData(const PlayerData& data, SuccessCallback onSuccess, ErrorCallback onError);
    // Throws hxn::Exception "Invalid network" for a provider without a wire name.
    void addNetwork(const NetworkCredentials& credentials, SuccessCallback onSuccess, ErrorCallback onError);
    void removeNetwork(NetworkProvider provider, SuccessCallback onSuccess, ErrorCallback onError);

    // Binding hooks; the base versions do nothing.
    virtual void callErrorCallback(ErrorCallback* callback, ErrorCode code);
    virtual void callSuccessCallback(SuccessCallback* callback);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const std::string& getPlayerId() const { return m_impl->id; }
    const std::string& getCustomerId() const { return m_impl->customerId; }
    bool isMigrated() const { return m_impl->migrated; }
    const std::map<NetworkProvider, std::string>& getNetworks() const { return m_impl->networks; }
    // The id on a linked network; empty when not linked.
    std::string getNetworkId(NetworkProvider provider) const;
    const PlayerData& getData() const { return m_impl->data; }

    // The status of an answer to a player request as an error code (200 is no error: not asked).
    static ErrorCode errorForStatus(int status);

private:
    std::unique_ptr<PlayerImpl> m_impl;
    std::unique_ptr<core::AsyncServiceBase> m_service; // its thread; callables for a gone player are dropped
};

// The public part of another player's data.
class OtherPlayerData
{
public:
    explicit OtherPlayerData(const PlayerData& data) : m_publicData(data.getPublicData()) {}
    const std::map<std::string, std::string>& getPublicData() const { return m_publicData; }

private:
    std::map<std::string, std::string> m_publicData;
};

// Another player as a player search returns it: its id and the public part of its data.
class OtherPlayer
{
public:
    explicit OtherPlayer(std::shared_ptr<const PlayerImpl> impl);
    virtual ~OtherPlayer();
    OtherPlayer(const OtherPlayer&) = default;
    OtherPlayer& operator=(const OtherPlayer&) = default;

    const std::string& getPlayerId() const { return m_impl->id; }
    OtherPlayerData getData() const { return OtherPlayerData(m_impl->data); }

private:
    std::shared_ptr<const PlayerImpl> m_impl;
};

// Reads a player object of a search answer (no session); throws the JSON reader's errors.
OtherPlayer makeOtherPlayer(const util::JSON& object);
// Reads a search answer {"players": {<id>: player object}}; throws the JSON reader's errors.
std::map<std::string, OtherPlayer> readPlayersAnswer(const std::string& body);

} // namespace hxn
