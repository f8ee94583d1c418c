/*
 * Answers which device abilities shader selection may count on. GetShaderSupportCaps returns a
 * copy of the explicit record if one is set, else builds a fresh one from the current renderer
 * code and the graphics capability record. One mutex guards the explicit record and its flag; the
 * derived path runs after the lock is released.
 */
#include "engine/shaders/ShaderSupportCaps.h"

#include <mutex>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"

namespace Tintwork
{
namespace
{
std::mutex& CapsMutex()
{
    static std::mutex mutex;
    return mutex;
}
bool g_HasExplicitCaps = false;
ShaderSupportCaps* g_ExplicitCaps = nullptr;
} // namespace

int32_t GetCurrentRenderer()
{
    return IsGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
}

ShaderSupportCaps MakeShaderSupportCaps(int32_t renderer)
{
    ShaderSupportCaps caps;
    const GraphicsCaps& g = GetGraphicsCaps();
    caps.hasRenderTextures = g.hasRenderTextures;
    caps.npotRenderTextureLevel = g.npotRenderTextureLevel;
    caps.maxTextureImageUnits = g.maxTextureUnits;
    caps.deferredShading = g.hasDeferredShading;
    caps.hardwareTier = g.activeTier;
    switch (renderer)
    {
    // The cases only switch off blend abilities that default to true; this is the one that also
    // clears blendMinMax.
    case kGfxRendererOpenGLES20:
        caps.blendMinMax = false;
        caps.blendLogicOps = false;
        caps.blendAdvanced = false;
        caps.shaderPlatformNames = {"gles "};
        break;
    case kGfxRendererOpenGLES3x:
        caps.blendLogicOps = false;
        caps.blendAdvanced = false;
        caps.shaderPlatformNames = {"gles3 ", "gles "};
        break;
    case kGfxRendererOpenGLESFurther:
        caps.blendLogicOps = false;
        caps.blendAdvanced = false;
        caps.shaderPlatformNames = {"glcore "};
        break;
    case kGfxRendererMetal:
        caps.blendLogicOps = false;
        caps.blendAdvanced = false;
        caps.shaderPlatformNames = {"metal "};
        break;
    // Other codes, the null renderer among them, keep the blend defaults and an empty
    // platform-name list.
    default:
        break;
    }
    return caps;
}

ShaderSupportCaps GetShaderSupportCaps()
{
    {
        std::lock_guard<std::mutex> lock(CapsMutex());
        if (g_HasExplicitCaps)
            return *g_ExplicitCaps;
    }
    return MakeShaderSupportCaps(GetCurrentRenderer());
}

// Replaces the whole record without merging in derived values: a field the caller leaves alone
// carries the struct default, such as 8 texture units, not the device's figure.
void SetShaderSupportCaps(const ShaderSupportCaps& caps)
{
    std::lock_guard<std::mutex> lock(CapsMutex());
    if (g_ExplicitCaps == nullptr)
        g_ExplicitCaps = new ShaderSupportCaps();
    *g_ExplicitCaps = caps;
    g_HasExplicitCaps = true;
}

void ClearShaderSupportCaps()
{
    std::lock_guard<std::mutex> lock(CapsMutex());
    g_HasExplicitCaps = false;
    delete g_ExplicitCaps;
    g_ExplicitCaps = nullptr;
}
} // namespace Tintwork
