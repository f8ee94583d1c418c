/*
 * Reads and writes string values under the "cloud" object of the registry, with a RegistryAccessor
 * kept alive for as long as a method uses the tree it got from it.
 */
#include "Nimbrel/source/core/CloudRegistryValues.h"

#include "Vortel/modules/util/Registry.h"

namespace hxn
{

void CloudRegistryValues::setValue(const std::string& key, const std::string& value)
{
    util::RegistryAccessor accessor;
    util::JSON& root = accessor.registry();
    util::JSON* cloud = root.tryGetObject("cloud");
    if (!cloud)
    {
        root["cloud"] = util::JSON(util::JSON::Type::Object);
        // Looked up again because the pointer must refer to the object now stored in the tree.
        cloud = root.tryGetObject("cloud");
    }
    (*cloud)[key] = util::JSON(value);
}

std::string CloudRegistryValues::getValue(const std::string& key)
{
    util::RegistryAccessor accessor;
    const util::JSON& root = accessor.registry();
    if (const util::JSON* cloud = root.tryGetObject("cloud"))
        if (const util::JSON* value = cloud->tryGetString(key))
            return value->getString();
    return std::string();
}

void CloudRegistryValues::removeValue(const std::string& key)
{
    util::RegistryAccessor accessor;
    util::JSON& root = accessor.registry();
    // Only a string entry is erased; a missing object, a missing key or a value of another type
    // leaves the registry as it was.
    if (util::JSON* cloud = root.tryGetObject("cloud"))
        if (cloud->tryGetString(key))
            cloud->erase(key);
}

} // namespace hxn
