#pragma once
// The process-wide pool of temporary render textures. Cameras, image effects, shadow maps, command
// buffers and scripts ask for a texture by description; the pool hands out the oldest free texture
// whose nine-field description matches exactly, or creates one. Textures given back and not asked for
// again within the maximum age of ReleaseUnused are destroyed. The pool owns every texture it made,
// taken or free. Main thread only.
#include <cstdint>
#include <list>
#include <map>

#include "engine/objects/PPtr.h"
#include "engine/renderloops/PoolBlockAllocator.h"

class RenderTexture;

// The match key of a temporary: every field must be equal for reuse.
struct TempBufferDesc
{
    int32_t depthFormat = 0; // 0 none, 1 up to 16 bits, 2 deeper
    int32_t colorFormat = 0; // after the placeholders 7 and 9 were resolved
    int32_t dimension = 2;   // 2 plain 2D, 4 cube
    bool sRGB = false;
    int32_t vrUsage = 0;
    int32_t antiAliasing = 1;
    bool depthSurfaceOption = false; // request flag bit 2
    int32_t width = 0;
    int32_t height = 0;

    friend bool operator==(const TempBufferDesc& a, const TempBufferDesc& b)
    {
        return a.depthFormat == b.depthFormat && a.colorFormat == b.colorFormat &&
               a.dimension == b.dimension && a.sRGB == b.sRGB && a.vrUsage == b.vrUsage &&
               a.antiAliasing == b.antiAliasing && a.depthSurfaceOption == b.depthSurfaceOption &&
               a.width == b.width && a.height == b.height;
    }
};

struct FreeTempBuffer
{
    int32_t releaseFrame = 0; // the pool's frame counter when it was given back
    PPtr<RenderTexture> texture;
    TempBufferDesc desc;
};

// Request flags of GetTempBuffer.
enum TempBufferFlags : uint32_t
{
    kTempBufferCube = 1u << 0,             // a cube map; width must equal height and be a power of two
    kTempBufferDeferredCreation = 1u << 1, // surfaces are made on first use; not part of the key
    kTempBufferDepthSurfaceOption = 1u << 2,
};

// RenderTextureReadWrite codes: linear is never sRGB; any other value lets the pool decide.
constexpr int32_t kRenderTextureReadWriteLinear = 1;

class RenderTexturePool
{
public:
    typedef std::list<FreeTempBuffer, PoolBlockAllocator<FreeTempBuffer>> FreeList;
    typedef std::map<int32_t, TempBufferDesc, std::less<int32_t>,
                     PoolBlockAllocator<std::pair<const int32_t, TempBufferDesc>>>
        TakenMap;

    RenderTexturePool() = default;
    RenderTexturePool(const RenderTexturePool&) = delete;
    RenderTexturePool& operator=(const RenderTexturePool&) = delete;
    ~RenderTexturePool();

    // A texture of the description, or null for a request that cannot be served (bad anti-aliasing,
    // a cube that is not a square power of two or has no size, a camera-sized request without a
    // current camera). A width or height below 1 takes the current camera's pixel size, divided by
    // the negated value when negative.
    RenderTexture* GetTempBuffer(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat,
                                 uint32_t flags, int32_t readWrite, int32_t vrUsage, int32_t antiAliasing);
    // Gives a texture back; null is ignored, a texture not held as taken is refused with an error.
    void ReleaseTempBuffer(RenderTexture* texture);
    // Advances the frame counter and destroys free textures older than maxAge frames.
    void ReleaseUnused(int32_t maxAge);
    // Destroys every texture of the pool, taken (in instance-ID order) then free.
    void ReleaseAll();

    // The description a request resolves to; false when the request is refused.
    static bool ResolveDesc(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat,
                            uint32_t flags, int32_t readWrite, int32_t vrUsage, int32_t antiAliasing,
                            TempBufferDesc& out);

    int32_t GetDefaultVRUsage() const { return m_DefaultVRUsage; }
    int32_t GetCreatedCount() const { return m_CreatedCount; }
    int32_t GetFrameCounter() const { return m_FrameCounter; }
    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetTakenCount() const { return m_Taken.size(); }
    const FreeList& GetFreeList() const { return m_Free; }
    bool IsTaken(int32_t instanceID) const { return m_Taken.count(instanceID) != 0; }

private:
    RenderTexture* CreateTexture(const TempBufferDesc& desc, uint32_t flags);

    FreeList m_Free;  // oldest first
    TakenMap m_Taken; // instance ID -> description
    int32_t m_DefaultVRUsage = 0;
    int32_t m_CreatedCount = 0;
    int32_t m_FrameCounter = 0;
};

// Start-up and shut-down of the pool; GetRenderTexturePool answers null before and after.
// DestroyRenderTexturePool releases every texture of the pool first.
void CreateRenderTexturePool();
void DestroyRenderTexturePool();
RenderTexturePool* GetRenderTexturePool();

// The player's calls: once per frame with the maximum age 15, and with 0 after a scene load.
void ReleaseStaleTemporaryRenderTextures();
void ReleaseAllFreeTemporaryRenderTextures();
