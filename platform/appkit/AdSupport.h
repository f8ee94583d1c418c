#pragma once
// The advertising framework's interface, as a framework installed at run time offers it
// (kAdSupportFrameworkPath, class "ASIdentifierManager"). Absent unless a test installs one.
#include <string>

#include "platform/appkit/Foundation.h"

namespace ak
{
class ASIdentifierManager
{
public:
    virtual ~ASIdentifierManager() = default;
    virtual std::string AdvertisingIdentifier() = 0; // UUID text
    virtual bool IsAdvertisingTrackingEnabled() = 0;
};

// The class object of "ASIdentifierManager".
class ASIdentifierManagerClass : public FrameworkClass
{
public:
    // Null when the class offers no shared manager.
    virtual ASIdentifierManager* SharedManager() = 0;
};

// The shared manager of the installed advertising framework; null when the framework, its class or its
// manager is absent.
ASIdentifierManager* SharedAdvertisingManager();
} // namespace ak
