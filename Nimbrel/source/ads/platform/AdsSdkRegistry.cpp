#include "Nimbrel/source/ads/platform/AdsSdkRegistry.h"

#include <map>
#include <mutex>

namespace hxn::ads
{

namespace
{

// Filled by static objects of other libraries while the program starts: a function-local table is
// constructed before its first registration, whatever the order of the libraries.
std::map<std::string, AdsSdkFactory>& sdkFactories()
{
    static std::map<std::string, AdsSdkFactory> table;
    return table;
}

std::mutex& sdkFactoriesLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

void AdsSdkRegistry::add(const std::string& className, AdsSdkFactory factory)
{
    std::lock_guard<std::mutex> lock(sdkFactoriesLock());
    if (factory)
        sdkFactories()[className] = factory;
    else
        sdkFactories().erase(className);
}

AdsSdkFactory AdsSdkRegistry::find(const std::string& className)
{
    std::lock_guard<std::mutex> lock(sdkFactoriesLock());
    auto found = sdkFactories().find(className);
    return found == sdkFactories().end() ? nullptr : found->second;
}

std::vector<std::string> AdsSdkRegistry::classNames()
{
    std::lock_guard<std::mutex> lock(sdkFactoriesLock());
    std::vector<std::string> names;
    for (const auto& entry : sdkFactories())
        names.push_back(entry.first);
    return names;
}

} // namespace hxn::ads
