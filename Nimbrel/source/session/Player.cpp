#include "Nimbrel/source/session/Player.h"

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

PlayerImpl::PlayerImpl(const util::JSON& object, std::weak_ptr<IdentitySessionBase> owner)
    : session(std::move(owner))
{
    id = object["id"].getString();
    if (const util::JSON* customer = object.tryGet("customerId"))
        customerId = customer->toString(false);
    if (const util::JSON* gender = object.tryGetString("gender"))
        data.setGender(gender->getString() == "male"     ? PlayerData::MALE
                       : gender->getString() == "female" ? PlayerData::FEMALE
                                                         : PlayerData::UNSPECIFIED);
    if (const util::JSON* birthday = object.tryGetString("birthday"))
        data.setBirthday(birthday->getString());
    static const std::pair<const char*, NetworkProvider> keys[] = {
        {"facebookNetworkId", NetworkProvider::FACEBOOK},
        {"gameCenterNetworkId", NetworkProvider::GAMECENTER},
        {"dummyNetworkId", NetworkProvider::DUMMY},
        {"tazelAccountNetworkId", NetworkProvider::TAZEL_ACCOUNT},
        {"googleNetworkId", NetworkProvider::GOOGLE}};
    for (const auto& [key, provider] : keys)
        if (const util::JSON* network = object.tryGetString(key))
            networks[provider] = network->getString();
    if (const util::JSON* maps = object.tryGetObject("data"))
    {
        if (const util::JSON* shared = maps->tryGetObject("public"))
            for (const auto& [key, value] : shared->getObject())
                data.setPublicValue(key, value.getString());
        if (const util::JSON* own = maps->tryGetObject("private"))
            for (const auto& [key, value] : own->getObject())
                data.setPrivateValue(key, value.getString());
    }
    if (const util::JSON::NumberPair* number = object.tryGetNumber("migrated"))
        migrated = number->first != 0 || number->second != 0.0;
}

Player::Player(std::unique_ptr<PlayerImpl> impl) : m_impl(impl ? std::move(impl) : std::make_unique<PlayerImpl>()) {}

Player::~Player() = default;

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
