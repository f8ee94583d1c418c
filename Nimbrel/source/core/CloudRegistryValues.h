#pragma once
// String values kept in the "cloud" object of the SDK's registry file.
#include <string>

namespace hxn
{

class CloudRegistryValues
{
public:
    static void setValue(const std::string& key, const std::string& value);
    // "" when missing or not a string.
    static std::string getValue(const std::string& key);
    static void removeValue(const std::string& key);
};

} // namespace hxn
