#pragma once
// A small string store over the device keychain, for values that must survive a reinstall of the
// application. TazKeychain is the facade; KeychainAccessController talks to the keychain and keeps a
// buffer of the values it has seen in this process. Every operation of the controller holds its one lock,
// so ids may be asked from several threads.
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace pf
{

class TazKeychain
{
public:
    static void setString(const std::string& value, const std::string& key);
    static void setString(const std::string& value, const std::string& key, const std::string& accessibility);
    // Raises lang::Exception when the key has no item.
    static void removeStringForKey(const std::string& key);
    static std::optional<std::string> stringForKey(const std::string& key);
    static std::string pathFromKey(const std::string& key); // "values." key
};

class KeychainAccessController
{
public:
    static KeychainAccessController& sharedKeychainController();

    // The first component of the marker item's access group; none when it can be neither read nor made.
    std::optional<std::string> bundleSeedID();
    // The bundle identifier with its last component replaced by "GenericKeychainSuite" (appended to an
    // identifier without any ".").
    std::string serviceName() const;
    std::optional<std::string> getAccessGroupName();

    std::optional<std::string> stringForKey(const std::string& key);
    bool storeString(const std::optional<std::string>& value, const std::string& key);
    // Adds, updates (value given) or deletes (no value) the item; raises lang::Exception with the status.
    bool storeString(const std::optional<std::string>& value, const std::string& key,
                     const std::string& accessibility);

    // Key paths "values.<key>" reach the keychain through the value buffer.
    std::optional<std::string> valueForKeyPath(const std::string& path);
    void setValueForKeyPath(const std::optional<std::string>& value, const std::string& path);
    void setValueForKeyPath(const std::optional<std::string>& value, const std::string& path,
                            const std::string& accessibility);

    // The value buffer's entry, for tests.
    std::optional<std::string> bufferedValue(const std::string& key);
    static std::string serviceNameFor(const std::string& bundleIdentifier);
    // Forgets the buffer, as a new process starts without one (tests).
    void forgetBufferedValuesForTests();

private:
    KeychainAccessController();
    std::recursive_mutex m_lock;
    std::map<std::string, std::string> m_valueBuffer;
};

} // namespace pf
