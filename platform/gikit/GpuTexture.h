#pragma once
// Where the kit's CPU solver writes a system's output: an output texture object per output kind, each with
// an updater that describes the destination (the first texel of the system's rectangle in the
// application's image, and the row pitch). The application implements both; the kit reads them while it
// writes output and releases them with the solution space that holds them.
#include <cstdint>

#include "platform/gikit/GeoCore.h"

namespace Enlighten
{
class IGpuTextureUpdater : public Geo::IGeoReleasable
{
public:
    virtual void* GetDestination() const = 0;
    virtual int32_t GetRowPitch() const = 0;
    virtual int32_t GetPendingUploadCount() const = 0;
    virtual bool IsReady() const = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool IsOfType(int32_t type) const = 0;
};

class IGpuTexture
{
public:
    virtual void Release() = 0;
    virtual IGpuTextureUpdater* GetUpdater() const = 0;

protected:
    virtual ~IGpuTexture() = default;
};
} // namespace Enlighten
