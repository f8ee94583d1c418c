/*
 * Hands out temporary render textures by matching a resolved description against a list of free
 * ones, and creates a texture when nothing matches. A texture moves between two containers:
 * GetTempBuffer puts it in the taken map under its instance ID, and ReleaseTempBuffer moves it to
 * the back of the free list, stamped with the frame counter. ReleaseUnused advances that counter
 * and destroys free entries that have grown too old. The free functions at the end manage the
 * single global pool and do nothing while it is absent.
 */
#include "engine/renderloops/RenderTexturePool.h"

#include <climits>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/DestroyObject.h"

namespace
{
RenderTexturePool* g_RenderTexturePool = nullptr;

// Placeholder codes that ResolveDesc swaps for the device's real formats before the key is built,
// so a request for the default and one naming that same format outright can share a texture.
constexpr int32_t kRTFormatDefault = 7;
constexpr int32_t kRTFormatDefaultHDR = 9;
constexpr uint32_t kTempBufferHideFlags = 61;
constexpr int32_t kAfterLoadFromPool = 4;

// The device's answers; the base device's values when there is none (tests without graphics).
int32_t DefaultRTFormat()
{
    return IsGfxDevice() ? GetGfxDevice().GetDefaultRTFormat() : 0;
}

int32_t DefaultHDRRTFormat()
{
    return IsGfxDevice() ? GetGfxDevice().GetDefaultHDRRTFormat() : 2;
}

bool IsPowerOfTwo(int32_t v)
{
    // A power of two shares no bit with its predecessor: 64 & 63 is 0, while 96 & 95 is 64. Zero
    // would pass the bit test, hence the sign check.
    return v > 0 && (v & (v - 1)) == 0;
}

// A camera-relative size: the camera's size, divided by the negated request when negative. INT_MIN
// cannot be negated and is refused.
bool CameraRelativeSize(int32_t requested, int32_t cameraSize, int32_t& out)
{
    if (requested == INT_MIN)
        return false;
    // With a camera 1920 wide, a request of 0 gives 1920 and a request of -2 gives 960. The
    // division drops the remainder.
    out = requested < 0 ? cameraSize / -requested : cameraSize;
    return true;
}

void DestroyIfAlive(const PPtr<RenderTexture>& texture)
{
    if (RenderTexture* t = texture.Dereference())
        DestroyObject(t);
}
} // namespace

MemoryPool* CreateRegisteredBlockPool(int blockSize)
{
    MemoryPool* pool = CreateMemoryPool("mempoolalloc", blockSize, 32768);
    RegisterMemoryPool(pool);
    return pool;
}

// Drops only the bookkeeping; the textures themselves are destroyed by ReleaseAll, which has to
// run before this.
RenderTexturePool::~RenderTexturePool()
{
    // The map entries first, then the list entries.
    m_Taken.clear();
    m_Free.clear();
}

bool RenderTexturePool::ResolveDesc(int32_t width, int32_t height, int32_t depthFormat, int32_t colorFormat,
                                    uint32_t flags, int32_t readWrite, int32_t vrUsage, int32_t antiAliasing,
                                    TempBufferDesc& out)
{
    if (colorFormat == kRTFormatDefaultHDR)
        colorFormat = DefaultHDRRTFormat();
    else if (colorFormat == kRTFormatDefault)
        colorFormat = DefaultRTFormat();

    bool sRGB = false;
    // The color format is already resolved here, so a request that ends up in the default HDR
    // format is never marked sRGB, whichever code it came in with.
    if (readWrite != kRenderTextureReadWriteLinear && GetTexturesActiveColorSpaceLinear())
        sRGB = colorFormat != DefaultHDRRTFormat();

    const bool cube = (flags & kTempBufferCube) != 0;
    // One size below 1 sends both through the camera: 256 by -2 in a 1920 by 1080 view becomes
    // 1920 by 540.
    if (width < 1 || height < 1)
    {
        if (cube)
            return false;
        RenderManager* manager = GetRenderManager();
        Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        if (camera == nullptr)
            return false;
        const RectInt rect = camera->GetScreenViewportRectInt();
        if (!CameraRelativeSize(width, rect.width, width) || !CameraRelativeSize(height, rect.height, height))
            return false;
    }

    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return false;
    if (cube && (width != height || !IsPowerOfTwo(width)))
        return false;

    out.depthFormat = depthFormat;
    out.colorFormat = colorFormat;
    out.dimension = cube ? Texture::kTextureDimensionCube : Texture::kTextureDimension2D;
    out.sRGB = sRGB;
    out.vrUsage = vrUsage;
    out.antiAliasing = antiAliasing;
    out.depthSurfaceOption = (flags & kTempBufferDepthSurfaceOption) != 0;
    out.width = width;
    out.height = height;
    return true;
}

RenderTexture* RenderTexturePool::GetTempBuffer(int32_t width, int32_t height, int32_t depthFormat,
                                                int32_t colorFormat, uint32_t flags, int32_t readWrite,
                                                int32_t vrUsage, int32_t antiAliasing)
{
    TempBufferDesc desc;
    if (!ResolveDesc(width, height, depthFormat, colorFormat, flags, readWrite, vrUsage, antiAliasing, desc))
        return nullptr;

    // The oldest free entry of the same description whose texture still exists. Entries whose texture
    // was destroyed by others stay until they age out.
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        if (!(it->desc == desc))
            continue;
        RenderTexture* texture = it->texture.Dereference();
        if (texture == nullptr)
            continue;
        // The key is recorded under the instance ID before the list entry is erased, and the loop
        // returns below without using the erased iterator again.
        m_Taken.emplace(texture->GetInstanceID(), desc);
        m_Free.erase(it);

        // The last user may have changed sampling, and none of these settings is part of the key,
        // so they are put back to fixed values before the texture goes out again.
        GLTextureSettings& settings = texture->GetSettings();
        settings.m_FilterMode = 1;
        settings.m_Aniso = 0;
        settings.m_MipBias = 0.0f;
        settings.m_WrapMode = 1;
        texture->ApplySettings();
        // Deferred creation is not part of the key either, so the mark is set anew for each
        // request. Surfaces left from the last use have their contents discarded when the new
        // request is deferred.
        const bool deferred = (flags & kTempBufferDeferredCreation) != 0;
        texture->SetDeferredCreationMark(deferred);
        if (deferred && texture->IsCreated())
            texture->DiscardContents(true, true);
        texture->SetTexelSize(texture->GetTexelSizeX(), std::fabs(texture->GetTexelSizeY()));
        return texture;
    }

    RenderTexture* texture = CreateTexture(desc, flags);
    if (texture != nullptr)
        m_Taken.emplace(texture->GetInstanceID(), desc);
    return texture;
}

RenderTexture* RenderTexturePool::CreateTexture(const TempBufferDesc& desc, uint32_t flags)
{
    // Counted before the object is made, so a failed creation also uses up a number. A third
    // texture of 256 by 128 is named "TempBuffer 3 256x128".
    ++m_CreatedCount;
    RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kTempBufferHideFlags);
    texture->SetName(Format("TempBuffer %d %ix%i", m_CreatedCount, desc.width, desc.height).c_str());
    texture->SetWidth(desc.width);
    texture->SetHeight(desc.height);
    texture->SetColorFormat(desc.colorFormat);
    texture->SetDepthFormat(desc.depthFormat);
    texture->SetDimension(desc.dimension);
    texture->SetSRGB(desc.sRGB);
    texture->SetVRUsage(desc.vrUsage);
    texture->SetAntiAliasing(desc.antiAliasing);
    texture->SetDepthSurfaceOption(desc.depthSurfaceOption);
    texture->AfterLoad(kAfterLoadFromPool);
    if ((flags & kTempBufferDeferredCreation) == 0)
        texture->Create();
    return texture;
}

void RenderTexturePool::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const int32_t instanceID = texture->GetInstanceID();
    auto it = m_Taken.find(instanceID);
    if (it == m_Taken.end())
    {
        TORVO_ERROR_OBJ("Attempting to release RenderTexture that were not gotten as a temp buffer",
                        instanceID);
        return;
    }
    FreeTempBuffer entry;
    entry.releaseFrame = m_FrameCounter;
    entry.texture = texture;
    // The key comes from the taken map, not from the texture, so the entry still matches the
    // original request if the user changed the texture's properties meanwhile. Appending at the
    // back keeps the list ordered by release.
    entry.desc = it->second;
    m_Free.push_back(entry);
    m_Taken.erase(it);
}

void RenderTexturePool::ReleaseUnused(int32_t maxAge)
{
    // The counter and the ages wrap in 32 bits, so an entry keeps its true age across the wrap.
    m_FrameCounter = (int32_t)((uint32_t)m_FrameCounter + 1u);
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        const int32_t age = (int32_t)((uint32_t)m_FrameCounter - (uint32_t)it->releaseFrame);
        // With a maximum age of 15, an entry released at counter 10 survives 25 and goes at 26.
        // With 0 every free entry goes, because the counter has just advanced and the age is at
        // least 1. A negative age means more than half the counter's range has passed.
        if (age > maxAge || age < 0)
        {
            // The reference is copied and the entry erased before the destroy, so code that the
            // destroy runs cannot be handed this texture by the pool.
            const PPtr<RenderTexture> texture = it->texture;
            it = m_Free.erase(it);
            DestroyIfAlive(texture);
        }
        else
            ++it;
    }
}

void RenderTexturePool::ReleaseAll()
{
    // Destroying can run code that comes back to the pool: take each container out first.
    TakenMap taken;
    taken.swap(m_Taken);
    for (const auto& entry : taken)
        DestroyIfAlive(PPtr<RenderTexture>::FromInstanceID(entry.first));
    taken.clear();
    FreeList free;
    free.swap(m_Free);
    for (const FreeTempBuffer& entry : free)
        DestroyIfAlive(entry.texture);
    free.clear();
}

void CreateRenderTexturePool()
{
    if (g_RenderTexturePool == nullptr)
        g_RenderTexturePool = new RenderTexturePool();
}

void DestroyRenderTexturePool()
{
    if (g_RenderTexturePool == nullptr)
        return;
    // The global still points to the pool while the textures are destroyed, so code run by that
    // can reach it; it is cleared only after the delete.
    g_RenderTexturePool->ReleaseAll();
    delete g_RenderTexturePool;
    g_RenderTexturePool = nullptr;
}

RenderTexturePool* GetRenderTexturePool()
{
    return g_RenderTexturePool;
}

void ReleaseStaleTemporaryRenderTextures()
{
    if (g_RenderTexturePool != nullptr)
        g_RenderTexturePool->ReleaseUnused(15);
}

void ReleaseAllFreeTemporaryRenderTextures()
{
    if (g_RenderTexturePool != nullptr)
        g_RenderTexturePool->ReleaseUnused(0);
}
