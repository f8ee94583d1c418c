#pragma once
// Who and what the device is: DeviceID derives the stable device identifier and the platform identifiers
// analytics reports, DeviceInfo answers the system and hardware questions, UUID makes fresh identifiers.
// None of them throws.
#include "Vortel/modules/lang/Object.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pf
{

extern const char* const kUnavailable;         // "unavailable"
extern const char* const kVendorIdentifierKey; // "Tazel_identifierForVendor"

// The platform side of DeviceID; holds no state.
class DeviceIDImpl
{
public:
    // The Wi-Fi interface's address text; "unavailable" when it cannot be read.
    std::vector<uint8_t> getMacAddress();
    // The vendor identifier from the keychain, else the registry, else the platform, each refilling the
    // others; "unavailable" when none has one.
    std::vector<uint8_t> getIdentifierForVendor();
    void cacheVendorIdentifierToRegistry(const std::string& key, const std::string& value) noexcept;
    void cacheVendorIdentifierToKeychain(const std::string& key, const std::string& value) noexcept;
    // The advertising framework's identifier, "unavailable" without the framework.
    std::vector<uint8_t> getAdvertisingIdentifier();
};

class DeviceID : public lang::Object
{
public:
    DeviceID();
    ~DeviceID() override;
    // SHA-1 (40 upper-case hexadecimal digits) of the Wi-Fi address, or of the vendor identifier where
    // the platform withholds the address.
    std::string getUniqueId();
    // "WLAN_MAC" (hashed), "IOS_IDFV" and "IOS_IDFA", each only when known.
    std::map<std::string, std::string> getPlatformIds();

private:
    std::unique_ptr<DeviceIDImpl> m_impl;
};

class DeviceInfoImpl;
class DeviceInfo : public lang::Object
{
public:
    DeviceInfo();
    ~DeviceInfo() override;
    std::string getPlatformName(); // "iOS"
    std::string getOSVersion();
    std::string getDeviceModel();  // the machine identifier, "" when unknown
    std::string getManufacturer(); // "Apple"
    int getScreenDpi();            // main screen scale x 160, truncated

private:
    std::unique_ptr<DeviceInfoImpl> m_impl;
};

class UUIDImpl;
class UUID : public lang::Object
{
public:
    UUID();
    ~UUID() override;
    // A new random UUID, 36 characters with upper-case hexadecimal digits.
    std::string generate();

private:
    std::unique_ptr<UUIDImpl> m_impl;
};

} // namespace pf
