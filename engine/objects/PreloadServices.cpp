#include "engine/objects/PreloadServices.h"

#include <atomic>

#include "engine/objects/UnloadUnusedAssets.h"

namespace
{
PreloadServices s_DefaultServices;
std::atomic<PreloadServices*> s_Services{nullptr};
} // namespace

void PreloadServices::UnloadUnusedAssets(bool includeMonoReferences)
{
    ::UnloadUnusedAssets(includeMonoReferences);
}

PreloadServices& GetPreloadServices()
{
    PreloadServices* services = s_Services.load(std::memory_order_acquire);
    return services != nullptr ? *services : s_DefaultServices;
}

void SetPreloadServices(PreloadServices* services)
{
    s_Services.store(services, std::memory_order_release);
}
