#include "Vortel/modules/pf/TazKeychain.h"

#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Log.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/Keychain.h"

namespace pf
{

namespace
{
const char* const kValuesPrefix = "values.";
} // namespace

void TazKeychain::setString(const std::string& value, const std::string& key)
{
    KeychainAccessController::sharedKeychainController().setValueForKeyPath(value, pathFromKey(key));
}

void TazKeychain::setString(const std::string& value, const std::string& key,
                            const std::string& accessibility)
{
    KeychainAccessController::sharedKeychainController().setValueForKeyPath(value, pathFromKey(key),
                                                                            accessibility);
}

void TazKeychain::removeStringForKey(const std::string& key)
{
    KeychainAccessController::sharedKeychainController().setValueForKeyPath(std::nullopt, pathFromKey(key));
}

std::optional<std::string> TazKeychain::stringForKey(const std::string& key)
{
    return KeychainAccessController::sharedKeychainController().valueForKeyPath(pathFromKey(key));
}

std::string TazKeychain::pathFromKey(const std::string& key)
{
    return kValuesPrefix + key;
}

KeychainAccessController::KeychainAccessController()
{
    // The store's errors (a damaged file) reach the SDK's log.
    ak::SetKeychainErrorHandler(
        [](const std::string& message)
        {
            lang::log::print("Keychain", __FILE__, "KeychainAccessController", __LINE__, lang::log::ERROR,
                             "%s", message.c_str());
        });
}

KeychainAccessController& KeychainAccessController::sharedKeychainController()
{
    static KeychainAccessController controller;
    return controller;
}

std::string KeychainAccessController::serviceNameFor(const std::string& bundleIdentifier)
{
    const size_t dot = bundleIdentifier.rfind('.');
    if (dot == std::string::npos)
        return bundleIdentifier + ".GenericKeychainSuite";
    return bundleIdentifier.substr(0, dot) + ".GenericKeychainSuite";
}

std::string KeychainAccessController::serviceName() const
{
    return serviceNameFor(ak::MainBundleIdentifier());
}

std::optional<std::string> KeychainAccessController::bundleSeedID()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ak::KeychainItem item;
    int32_t status = ak::KeychainCopyMatching("", "bundleSeedID", &item);
    if (status == ak::kKeychainItemNotFound)
    {
        ak::KeychainItem marker;
        marker.account = "bundleSeedID";
        status = ak::KeychainAdd(marker, &item);
    }
    if (status != ak::kKeychainSuccess)
        return std::nullopt;
    return item.accessGroup.substr(0, item.accessGroup.find('.'));
}

std::optional<std::string> KeychainAccessController::getAccessGroupName()
{
    const std::optional<std::string> prefix = bundleSeedID();
    if (!prefix)
        return std::nullopt;
    return *prefix + "." + serviceName();
}

std::optional<std::string> KeychainAccessController::stringForKey(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    ak::KeychainItem item;
    if (ak::KeychainCopyMatching(serviceName(), key, &item) != ak::kKeychainSuccess)
        return std::nullopt;
    return item.data;
}

bool KeychainAccessController::storeString(const std::optional<std::string>& value, const std::string& key)
{
    return storeString(value, key, ak::kKeychainAccessibleWhenUnlocked);
}

bool KeychainAccessController::storeString(const std::optional<std::string>& value, const std::string& key,
                                           const std::string& accessibility)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    const std::string service = serviceName();
    if (value && stringForKey(key))
    {
        const int32_t status = ak::KeychainUpdate(service, key, *value, accessibility);
        if (status != ak::kKeychainSuccess)
            throw lang::Exception(lang::Format("Keychain could not update a string. Error code:{0}", status));
    }
    else if (value)
    {
        ak::KeychainItem item;
        item.service = service;
        item.account = key;
        item.data = *value;
        item.accessibility = accessibility;
        const int32_t status = ak::KeychainAdd(item);
        if (status != ak::kKeychainSuccess)
            throw lang::Exception(lang::Format("Keychain could not add a string. Error code:{0}", status));
    }
    else
    {
        const int32_t status = ak::KeychainDelete(service, key);
        if (status != ak::kKeychainSuccess)
            throw lang::Exception(lang::Format("Keychain could not delete item. Error code:{0}", status));
    }
    return true;
}

std::optional<std::string> KeychainAccessController::valueForKeyPath(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (path.rfind(kValuesPrefix, 0) != 0)
        return std::nullopt;
    const std::string key = path.substr(std::char_traits<char>::length(kValuesPrefix));
    if (const std::optional<std::string> stored = stringForKey(key))
        m_valueBuffer[key] = *stored;
    auto found = m_valueBuffer.find(key);
    return found == m_valueBuffer.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void KeychainAccessController::setValueForKeyPath(const std::optional<std::string>& value,
                                                  const std::string& path)
{
    setValueForKeyPath(value, path, ak::kKeychainAccessibleWhenUnlocked);
}

void KeychainAccessController::setValueForKeyPath(const std::optional<std::string>& value,
                                                  const std::string& path, const std::string& accessibility)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (path.rfind(kValuesPrefix, 0) != 0)
        return;
    const std::string key = path.substr(std::char_traits<char>::length(kValuesPrefix));
    const std::optional<std::string> stored = stringForKey(key);
    if (!stored || !value || *value != *stored)
        storeString(value, key, accessibility);
    if (value)
        m_valueBuffer[key] = *value;
    else
        m_valueBuffer.erase(key);
}

std::optional<std::string> KeychainAccessController::bufferedValue(const std::string& key)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto found = m_valueBuffer.find(key);
    return found == m_valueBuffer.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void KeychainAccessController::forgetBufferedValuesForTests()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_valueBuffer.clear();
}

} // namespace pf
