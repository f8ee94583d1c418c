/*
 * Turns the capabilities a device reported into the values the engine decides by, and tells
 * whether its API version suffices. FinalizeGraphicsCaps raises the limits to at least 1, derives
 * the lighting paths from them and from the machine's memory, and marks the record complete last.
 * The memory size is cached in an atomic after the first system query, and a positive test
 * override takes precedence over it.
 */
#include "engine/gfx/GraphicsCaps.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Format.h"

void FinalizeGraphicsCaps()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTargets = std::max(caps.maxRenderTargets, 1);
    caps.maxRenderBufferSize = std::max(caps.maxRenderBufferSize, 1);
    caps.maxTextureSize = std::max(caps.maxTextureSize, 1);
    // Must follow the clamps, as it reads maxRenderTargets. Its callbacks run before finalized is
    // set here, so they can't rely on that flag.
    UpdateDeferredCapabilities(caps);
    caps.finalized = true;
}

namespace
{
// -1 means not asked yet. 0 is a result too (size unknown) and is cached like the others, so
// sysconf isn't asked again.
std::atomic<int32_t> g_PhysicalMemoryMB{-1};
std::atomic<int32_t> g_PhysicalMemoryOverrideMB{0};
} // namespace

int32_t GetPhysicalMemoryMB()
{
    if (const int32_t forced = g_PhysicalMemoryOverrideMB.load(); forced > 0)
        return forced;
    int32_t cached = g_PhysicalMemoryMB.load();
    if (cached >= 0)
        return cached;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    cached = 0;
    if (pages > 0 && pageSize > 0)
    {
        // Multiplied as unsigned long long because long may have 32 bits: 1048576 pages of 4096
        // bytes are 4294967296 bytes, which gives 4096 MB.
        const unsigned long long mb = (unsigned long long)pages * (unsigned long long)pageSize / (1024ull * 1024ull);
        cached = mb > 0x7FFFFFFFull ? 0x7FFFFFFF : (int32_t)mb;
    }
    g_PhysicalMemoryMB.store(cached);
    return cached;
}

// Zero or less lifts the override. Flags already derived keep their values until
// UpdateDeferredCapabilities runs again.
void SetPhysicalMemoryMBForTests(int32_t megabytes)
{
    g_PhysicalMemoryOverrideMB.store(megabytes);
}

std::string CheckGraphicsAPIRequirement(const GraphicsCaps& caps, int32_t renderer)
{
    // Version 3.1 becomes 31, so one comparison covers both parts, as long as the minor number
    // stays below 10.
    const int32_t v = caps.apiVersionMajor * 10 + caps.apiVersionMinor;
    const char* gpu = caps.rendererString.c_str();
    if (renderer == 8 || renderer == 11)
    {
        switch (caps.glLevel)
        {
        case 3:
        case 4:
            if (v >= 31)
                return std::string();
            return Format("OpenGL ES 3.1 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu,
                          caps.apiVersionMajor, caps.apiVersionMinor);
        case 1:
            if (v >= 20)
                return std::string();
            return Format("OpenGL ES 2.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu,
                          caps.apiVersionMajor, caps.apiVersionMinor);
        case 2:
            // An unknown version gets its own message, since the general one would print OpenGL
            // 0.0.
            if (v == 0)
                return Format("Your GPU (%s) or driver doesn't support OpenGL ES 3", gpu);
            if (v >= 30)
                return std::string();
            return Format("OpenGL ES 3.0 is required. Your GPU (%s) or OpenGL ES drivers only supports OpenGL %i.%i", gpu,
                          caps.apiVersionMajor, caps.apiVersionMinor);
        default:
            return std::string();
        }
    }
    if (renderer == 17)
    {
        if (v >= 32)
            return std::string();
        return Format("OpenGL 3.2 is required. Your GPU (%s) or OpenGL drivers only supports OpenGL %i.%i", gpu,
                      caps.apiVersionMajor, caps.apiVersionMinor);
    }
    return std::string();
}

void UpdateDeferredCapabilities(GraphicsCaps& caps)
{
    const int32_t memory = GetPhysicalMemoryMB();
    // A known size of 449 MB fails and 450 passes; 0 passes because the size is unknown.
    caps.hasLightPrepass = caps.shaderLevel >= 30 && caps.hasRenderTextures && caps.hasNativeDepthTexture &&
                           caps.hasNonPowerOfTwoTextures && caps.hasMipMappedRenderTargets &&
                           (memory >= 450 || memory == 0);
    // Deferred shading needs four colour targets drawn at once and half-float targets (format 2) for
    // its light buffer, over the same shader level as the pre-pass.
    caps.hasDeferredShading = caps.shaderLevel >= 30 && caps.hasRenderTextures && caps.hasNativeDepthTexture &&
                              caps.maxRenderTargets >= 4 && ((caps.renderTextureFormatMask >> 2) & 1u) != 0;
    // In HDR the light buffer is the camera's half-float target, which deferred shading has already.
    caps.hasDeferredHDR = caps.hasDeferredShading;
    // Comes after the last flag is written, so the callbacks see the new values.
    GetGraphicsCapsUpdateCallbacks().Invoke();
}

CallbackArray<>& GetGraphicsCapsUpdateCallbacks()
{
    // Built on the first call, so code that registers during static initialisation finds it ready.
    static CallbackArray<> callbacks;
    return callbacks;
}
