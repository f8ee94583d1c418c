#include "Vortel/modules/pf/Device.h"

#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/pf/TazKeychain.h"
#include "Vortel/modules/util/Registry.h"
#include "Vortel/modules/util/Sha1.h"
#include "platform/appkit/AdSupport.h"
#include "platform/appkit/NetworkFacts.h"
#include "platform/appkit/UIKit.h"

#include <uuid/uuid.h>

namespace pf
{

const char* const kUnavailable = "unavailable";
const char* const kVendorIdentifierKey = "Tazel_identifierForVendor";

namespace
{
const char* const kDeviceTag = "DeviceID";
const char* const kSourceUnit = "modules/pf/source/iOS/DeviceIDImpl_iOS";

std::vector<uint8_t> bytesOf(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string textOf(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
} // namespace

class DeviceInfoImpl
{
};
class UUIDImpl
{
};

std::vector<uint8_t> DeviceIDImpl::getMacAddress()
{
    const std::string address = ak::WifiHardwareAddress();
    return bytesOf(address.empty() ? kUnavailable : address);
}

std::vector<uint8_t> DeviceIDImpl::getIdentifierForVendor()
{
    std::string value;
    try
    {
        if (const std::optional<std::string> stored = TazKeychain::stringForKey(kVendorIdentifierKey))
        {
            value = *stored;
            if (!value.empty())
                cacheVendorIdentifierToRegistry(kVendorIdentifierKey, value);
        }
        if (value.empty())
        {
            {
                util::RegistryAccessor access;
                const util::JSON& root = access.registry();
                if (root.type() == util::JSON::Type::Object)
                    if (const util::JSON* entry = root.tryGetString(kVendorIdentifierKey))
                        value = entry->getString();
            }
            if (!value.empty())
                cacheVendorIdentifierToKeychain(kVendorIdentifierKey, value);
        }
        if (value.empty())
        {
            const std::string platform = ak::Device::Current().Profile().identifierForVendor;
            if (!platform.empty())
            {
                value = platform;
                cacheVendorIdentifierToKeychain(kVendorIdentifierKey, value);
                cacheVendorIdentifierToRegistry(kVendorIdentifierKey, value);
            }
        }
    }
    catch (const std::exception& e)
    {
        lang::log::print(kDeviceTag, kSourceUnit, "getIdentifierForVendor", __LINE__, lang::log::ERROR,
                         "Error while retrieving identifier for vendor: %s", e.what());
    }
    catch (...)
    {
        lang::log::print(kDeviceTag, kSourceUnit, "getIdentifierForVendor", __LINE__, lang::log::ERROR,
                         "Catched unknown error while retrieving identifier for vendor");
    }
    return bytesOf(value.empty() ? kUnavailable : value);
}

void DeviceIDImpl::cacheVendorIdentifierToRegistry(const std::string& key, const std::string& value) noexcept
{
    try
    {
        util::RegistryAccessor access;
        util::JSON& root = access.registry();
        root[key] = util::JSON(value);
    }
    catch (const lang::Exception& e)
    {
        lang::log::print(kDeviceTag, kSourceUnit, "cacheVendorIdentifierToRegistry", __LINE__,
                         lang::log::WARNING, "Failed to cache identifier for vendor. Error: %s", e.what());
    }
    catch (...)
    {
        lang::log::print(kDeviceTag, kSourceUnit, "cacheVendorIdentifierToRegistry", __LINE__,
                         lang::log::WARNING, "Failed to cache identifier for vendor. Unknown error.");
    }
}

void DeviceIDImpl::cacheVendorIdentifierToKeychain(const std::string& key, const std::string& value) noexcept
{
    try
    {
        TazKeychain::setString(value, key);
    }
    catch (const lang::Exception& e)
    {
        lang::log::print(kDeviceTag, kSourceUnit, "cacheVendorIdentifierToKeychain", __LINE__,
                         lang::log::WARNING, "Failed to cache identifier for vendor. Error: %s", e.what());
    }
    catch (...)
    {
        lang::log::print(kDeviceTag, kSourceUnit, "cacheVendorIdentifierToKeychain", __LINE__,
                         lang::log::WARNING, "Failed to cache identifier for vendor. Unknown error.");
    }
}

std::vector<uint8_t> DeviceIDImpl::getAdvertisingIdentifier()
{
    if (ak::ASIdentifierManager* manager = ak::SharedAdvertisingManager())
    {
        const std::string id = manager->AdvertisingIdentifier();
        if (!id.empty())
            return bytesOf(id);
    }
    return bytesOf(kUnavailable);
}

DeviceID::DeviceID() : m_impl(std::make_unique<DeviceIDImpl>()) {}
DeviceID::~DeviceID() = default;

std::string DeviceID::getUniqueId()
{
    std::vector<uint8_t> raw = m_impl->getMacAddress();
    if (textOf(raw) == ak::kWithheldHardwareAddress)
        raw = m_impl->getIdentifierForVendor();
    return util::sha1Hex(raw);
}

std::map<std::string, std::string> DeviceID::getPlatformIds()
{
    std::map<std::string, std::string> ids;
    const std::vector<uint8_t> mac = m_impl->getMacAddress();
    if (textOf(mac) != ak::kWithheldHardwareAddress)
        ids["WLAN_MAC"] = util::sha1Hex(mac);
    const std::string vendor = textOf(m_impl->getIdentifierForVendor());
    if (vendor != kUnavailable)
        ids["IOS_IDFV"] = vendor;
    const std::string advertising = textOf(m_impl->getAdvertisingIdentifier());
    if (advertising != kUnavailable)
        ids["IOS_IDFA"] = advertising;
    return ids;
}

DeviceInfo::DeviceInfo() : m_impl(std::make_unique<DeviceInfoImpl>()) {}
DeviceInfo::~DeviceInfo() = default;

std::string DeviceInfo::getPlatformName()
{
    return "iOS";
}

std::string DeviceInfo::getOSVersion()
{
    return ak::Device::Current().Profile().systemVersion;
}

std::string DeviceInfo::getDeviceModel()
{
    return ak::Device::Current().Profile().machine;
}

std::string DeviceInfo::getManufacturer()
{
    return "Apple";
}

int DeviceInfo::getScreenDpi()
{
    const std::shared_ptr<ak::Screen> screen = ak::Screen::Main();
    return int((screen ? screen->scale : 1.0) * 160.0);
}

UUID::UUID() : m_impl(std::make_unique<UUIDImpl>()) {}
UUID::~UUID() = default;

std::string UUID::generate()
{
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_upper(id, text);
    return std::string(text, 36);
}

} // namespace pf
