#include "Nimbrel/source/session/Player.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/Utils.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/util/Json.h"

namespace hxn
{

namespace
{

bool fits(const std::string& key, const std::string& value)
{
    return key.size() <= PlayerData::kMaxKeyBytes && value.size() <= PlayerData::kMaxValueBytes;
}

} // namespace

bool PlayerData::setPublicData(const std::map<std::string, std::string>& data)
{
    if (data.size() > kMaxEntries)
        return false;
    for (const auto& [key, value] : data)
        if (!fits(key, value))
            return false;
    m_publicData = data;
    return true;
}

bool PlayerData::setPrivateData(const std::map<std::string, std::string>& data)
{
    if (data.size() > kMaxEntries)
        return false;
    m_privateData = data;
    return true;
}

bool PlayerData::setPublicValue(const std::string& key, const std::string& value)
{
    if (!fits(key, value))
        return false;
    m_publicData[key] = value;
    return true;
}

bool PlayerData::setPrivateValue(const std::string& key, const std::string& value)
{
    if (!fits(key, value))
        return false;
    m_privateData[key] = value;
    return true;
}

namespace
{

// An optional member of the player object: absent gives null; present, it must have the kind given.
const util::JSON* member(const util::JSON& object, std::string_view key, util::JSON::Type type)
{
    const util::JSON* found = object.tryGet(key);
    if (found)
        found->checkType(type);
    return found;
}

} // namespace

PlayerImpl::PlayerImpl(const util::JSON& object, std::weak_ptr<IdentitySessionBase> owner)
    : session(std::move(owner))
{
    using Type = util::JSON::Type;
    id = object["id"].getString();
    if (const util::JSON* customer = object.tryGet("customerId"))
        customerId = customer->toString(false);
    if (const util::JSON* gender = member(object, "gender", Type::String))
        data.setGender(gender->getString() == "male"     ? PlayerData::MALE
                       : gender->getString() == "female" ? PlayerData::FEMALE
                                                         : PlayerData::UNSPECIFIED);
    if (const util::JSON* birthday = member(object, "birthday", Type::String))
        data.setBirthday(birthday->getString());
    static const std::pair<const char*, NetworkProvider> keys[] = {
        {"facebookNetworkId", NetworkProvider::FACEBOOK},
        {"gameCenterNetworkId", NetworkProvider::GAMECENTER},
        {"dummyNetworkId", NetworkProvider::DUMMY},
        {"tazelAccountNetworkId", NetworkProvider::TAZEL_ACCOUNT},
        {"googleNetworkId", NetworkProvider::GOOGLE}};
    for (const auto& [key, provider] : keys)
        if (const util::JSON* network = member(object, key, Type::String))
            networks[provider] = network->getString();
    if (const util::JSON* maps = member(object, "data", Type::Object))
    {
        if (const util::JSON* shared = member(*maps, "public", Type::Object))
            for (const auto& [key, value] : shared->getObject())
                data.setPublicValue(key, value.getString());
        if (const util::JSON* own = member(*maps, "private", Type::Object))
            for (const auto& [key, value] : own->getObject())
                data.setPrivateValue(key, value.getString());
    }
    if (const util::JSON* number = member(object, "migrated", Type::Number))
        migrated = number->getNumber().first != 0 || number->getNumber().second != 0.0;
}

namespace
{

class PlayerService : public core::AsyncServiceBase
{
public:
    PlayerService() : AsyncServiceBase(false) {}
    ~PlayerService() override { stopThread(); }
};

util::JSON mapOrNull(const std::map<std::string, std::string>& map)
{
    return map.empty() ? util::JSON() : util::JSON(map);
}

} // namespace

Player::Player(std::unique_ptr<PlayerImpl> impl)
    : m_impl(impl ? std::move(impl) : std::make_unique<PlayerImpl>()), m_service(std::make_unique<PlayerService>())
{
}

Player::~Player()
{
    // First the thread and the queued callables, which reach into this player.
    m_service.reset();
}

void Player::callErrorCallback(ErrorCallback*, ErrorCode) {}
void Player::callSuccessCallback(SuccessCallback*) {}

void Player::setData(const PlayerData& data, SuccessCallback onSuccess, ErrorCallback onError)
{
    std::shared_ptr<IdentitySessionBase> session = m_impl->session.lock();
    if (!session)
    {
        if (onError)
            onError(ErrorUnknown);
        return;
    }
    util::JSON body(util::JSON::Type::Object);
    if (data.getGender() == PlayerData::MALE)
        body["gender"] = "male";
    else if (data.getGender() == PlayerData::FEMALE)
        body["gender"] = "female";
    if (!data.getBirthday().empty())
        body["birthday"] = data.getBirthday();
    util::JSON maps(util::JSON::Type::Object);
    maps["public"] = mapOrNull(data.getPublicData());
    maps["private"] = mapOrNull(data.getPrivateData());
    body["data"] = std::move(maps);
    ServiceRequest request("session", "1", "players/" + Utils::urlEncode(m_impl->id), true);
    request.setBody(JsonBody(body));
    core::AsyncServiceBase* service = m_service.get();
    m_service->sessionHttpPut(
        session, request,
        [this, service, data, onSuccess, onError](const net::HttpResponse&& response)
        {
            if (response.statusCode == 200)
                service->postEvent(
                    [this, data, onSuccess]
                    {
                        m_impl->data = data;
                        if (onSuccess)
                            onSuccess();
                    });
            else if (onError)
                service->postEvent([onError, code = errorForStatus(response.statusCode)] { onError(code); });
        },
        [service, onError](const net::HttpError&&)
        {
            if (onError)
                service->postEvent([onError] { onError(ErrorUnknown); });
        });
}

void Player::addNetwork(const NetworkCredentials& credentials, SuccessCallback onSuccess, ErrorCallback onError)
{
    std::shared_ptr<IdentitySessionBase> session = m_impl->session.lock();
    if (!session)
    {
        if (onError)
            onError(ErrorUnknown);
        return;
    }
    // Throws "Invalid network" outside the enumeration.
    const std::string name = credentials.getProviderName();
    util::JSON body(util::JSON::Type::Object);
    body["type"] = name;
    body["credentials"] = credentials.getToken();
    ServiceRequest request("session", "1", "players/" + Utils::urlEncode(m_impl->id) + "/networks", true);
    request.setBody(JsonBody(body));
    core::AsyncServiceBase* service = m_service.get();
    const NetworkProvider provider = credentials.getProvider();
    m_service->sessionHttpPost(
        session, request,
        [this, service, provider, onSuccess, onError](const net::HttpResponse&& response)
        {
            if (response.statusCode != 200)
            {
                if (onError)
                    service->postEvent([onError, code = errorForStatus(response.statusCode)] { onError(code); });
                return;
            }
            // Read here; the entry changes on the game thread with the callback.
            bool readable = false;
            bool withId = false;
            std::string networkId;
            try
            {
                const util::JSON answer = util::JSON::parse(response.body);
                readable = true;
                if (answer.type() == util::JSON::Type::Object)
                    if (const util::JSON* id = answer.tryGetString("networkId"))
                    {
                        networkId = id->getString();
                        withId = true;
                    }
            }
            catch (const std::exception&)
            {
            }
            service->postEvent(
                [this, provider, readable, withId, networkId, onSuccess, onError]
                {
                    if (readable)
                    {
                        std::string& entry = m_impl->networks[provider];
                        if (withId)
                            entry = networkId;
                    }
                    if (withId && onSuccess)
                        onSuccess();
                    else if (!withId && onError)
                        onError(ErrorUnknown);
                });
        },
        [service, onError](const net::HttpError&&)
        {
            if (onError)
                service->postEvent([onError] { onError(ErrorUnknown); });
        });
}

void Player::removeNetwork(NetworkProvider provider, SuccessCallback onSuccess, ErrorCallback onError)
{
    std::shared_ptr<IdentitySessionBase> session = m_impl->session.lock();
    if (!session)
    {
        if (onError)
            onError(ErrorUnknown);
        return;
    }
    // Throws "Invalid network" outside the enumeration.
    const std::string name = NetworkCredentials::getProviderName(provider);
    ServiceRequest request("session", "1",
                           "players/" + Utils::urlEncode(m_impl->id) + "/networks/" + Utils::urlEncode(name), true);
    core::AsyncServiceBase* service = m_service.get();
    m_service->sessionHttpDel(
        session, request,
        [this, service, provider, onSuccess, onError](const net::HttpResponse&& response)
        {
            if (response.statusCode != 200)
            {
                if (onError)
                    service->postEvent([onError, code = errorForStatus(response.statusCode)] { onError(code); });
                return;
            }
            bool readable = false;
            try
            {
                util::JSON::parse(response.body);
                readable = true;
            }
            catch (const std::exception&)
            {
            }
            service->postEvent(
                [this, provider, readable, onSuccess, onError]
                {
                    if (readable)
                        m_impl->networks.erase(provider);
                    if (readable && onSuccess)
                        onSuccess();
                    else if (!readable && onError)
                        onError(ErrorUnknown);
                });
        },
        [service, onError](const net::HttpError&&)
        {
            if (onError)
                service->postEvent([onError] { onError(ErrorUnknown); });
        });
}

std::string Player::getNetworkId(NetworkProvider provider) const
{
    auto it = m_impl->networks.find(provider);
    return it == m_impl->networks.end() ? std::string() : it->second;
}

OtherPlayer::OtherPlayer(std::shared_ptr<const PlayerImpl> impl)
    : m_impl(impl ? std::move(impl) : std::make_shared<PlayerImpl>())
{
}

OtherPlayer::~OtherPlayer() = default;

OtherPlayer makeOtherPlayer(const util::JSON& object)
{
    object.checkType(util::JSON::Type::Object);
    return OtherPlayer(std::make_shared<PlayerImpl>(object, std::weak_ptr<IdentitySessionBase>()));
}

std::map<std::string, OtherPlayer> readPlayersAnswer(const std::string& body)
{
    const util::JSON answer = util::JSON::parse(body);
    const util::JSON& found = answer["players"];
    found.checkType(util::JSON::Type::Object);
    std::map<std::string, OtherPlayer> players;
    for (const auto& [id, object] : found.getObject())
        players.emplace(id, makeOtherPlayer(object));
    return players;
}

Player::ErrorCode Player::errorForStatus(int status)
{
    switch (status)
    {
    case 400: return ErrorInvalidRequest;
    case 409: return ErrorConflict;
    case 460: return ErrorRejected;
    case -1: return ErrorConnection;
    case 401: return ErrorUnauthorized;
    default: return ErrorUnknown;
    }
}

} // namespace hxn
