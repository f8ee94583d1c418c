#pragma once
// The fixed table of ad-network adapters, keyed by class name (network key + "Sdk"). Each adapter library
// fills its entry with one AdsSdkRegistration object; nothing is looked up any other way, so a key the
// server names that no adapter registered finds nothing.
#include "Nimbrel/source/ads/platform/AdsSdkInterface.h"

#include <string>
#include <vector>

namespace hxn::ads
{

class AdsSdkRegistry
{
public:
    AdsSdkRegistry() = delete;
    // Installs (or, with a null factory, removes) the factory of a class name.
    static void add(const std::string& className, AdsSdkFactory factory);
    // The factory registered under the class name; null when none is.
    static AdsSdkFactory find(const std::string& className);
    static std::vector<std::string> classNames();
};

// Registers a factory while the program starts (a static object in the adapter's library).
struct AdsSdkRegistration
{
    AdsSdkRegistration(const char* className, AdsSdkFactory factory)
    {
        AdsSdkRegistry::add(className, factory);
    }
};

} // namespace hxn::ads
