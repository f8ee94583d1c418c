/*
 * Keeps the pointer to the installed services and gives the base class the bodies that need the
 * graphics device, the upload manager or the asset collector.
 */
#include "engine/objects/PreloadServices.h"

#include <atomic>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/upload/AsyncUploadManager.h"
#include "engine/objects/UnloadUnusedAssets.h"

namespace
{
PreloadServices s_DefaultServices;
std::atomic<PreloadServices*> s_Services{nullptr};
} // namespace

// The global qualifier selects the free function; without it this method would call itself.
void PreloadServices::UnloadUnusedAssets(bool includeMonoReferences)
{
    ::UnloadUnusedAssets(includeMonoReferences);
}

void PreloadServices::SetAsyncUploadSettings(int32_t timeSlice, int32_t bufferSize)
{
    if (IsGfxDevice())
        GetGfxDevice().ConfigureAsyncUpload(timeSlice, bufferSize);
}

bool PreloadServices::IsUploadComplete(uint64_t handle, uint64_t data)
{
    AsyncUploadTicket ticket;
    // The handle carries the counter's address as an integer, so the counter must still exist when
    // the query runs.
    ticket.counter = reinterpret_cast<const std::atomic<int32_t>*>(static_cast<uintptr_t>(handle));
    ticket.rememberedValue = static_cast<int32_t>(data);
    return IsAsyncUploadComplete(ticket);
}

PreloadServices& GetPreloadServices()
{
    PreloadServices* services = s_Services.load(std::memory_order_acquire);
    return services != nullptr ? *services : s_DefaultServices;
}

void SetPreloadServices(PreloadServices* services)
{
    // Pairs with the acquire load: a thread that sees this pointer also sees the writes made
    // before it was installed.
    s_Services.store(services, std::memory_order_release);
}
