/*
 * Holds one process-wide pointer per optional engine module, so that code can reach a module
 * through its interface alone. A module is installed through its setter, and its getter returns
 * null until then or after null is set. The pointers are borrowed: nothing here deletes a module,
 * so its owner should set null before destroying it. The desired color space is handled alongside,
 * through an installed function and a cache of its last valid answer.
 */
#include "engine/interfaces/ModuleInterfaces.h"

namespace
{
IAnimationStateNetworkProvider* g_AnimationStateNetworkProvider = nullptr;
IAnimation* g_AnimationModule = nullptr;
IEnlighten* g_EnlightenModule = nullptr;
IIMGUI* g_IMGUIModule = nullptr;
IPhysics2D* g_Physics2DModule = nullptr;
IPhysics* g_PhysicsModule = nullptr;
TextRendering::ITextRendering* g_TextRenderingModule = nullptr;
IRaycast* g_RaycastModule = nullptr;
IAudio* g_AudioModule = nullptr;
IParticleSystem* g_ParticlesModule = nullptr;

DesiredColorSpaceFunction g_DesiredColorSpace = nullptr;
// -1 until GetActiveColorSpace has once received a valid answer.
int32_t g_CachedColorSpace = -1;
} // namespace

IAnimationStateNetworkProvider* GetAnimationStateNetworkProvider()
{
    return g_AnimationStateNetworkProvider;
}
void SetAnimationStateNetworkProvider(IAnimationStateNetworkProvider* provider)
{
    g_AnimationStateNetworkProvider = provider;
}
IAnimation* GetAnimationModule()
{
    return g_AnimationModule;
}
void SetAnimationModule(IAnimation* module)
{
    g_AnimationModule = module;
}
IEnlighten* GetEnlightenModule()
{
    return g_EnlightenModule;
}
void SetEnlightenModule(IEnlighten* module)
{
    g_EnlightenModule = module;
}
IIMGUI* GetIMGUIModule()
{
    return g_IMGUIModule;
}
void SetIMGUIModule(IIMGUI* module)
{
    g_IMGUIModule = module;
}
IPhysics2D* GetPhysics2DModule()
{
    return g_Physics2DModule;
}
void SetPhysics2DModule(IPhysics2D* module)
{
    g_Physics2DModule = module;
}
IPhysics* GetPhysicsModule()
{
    return g_PhysicsModule;
}
void SetPhysicsModule(IPhysics* module)
{
    g_PhysicsModule = module;
}
TextRendering::ITextRendering* GetTextRenderingModule()
{
    return g_TextRenderingModule;
}
void SetTextRenderingModule(TextRendering::ITextRendering* module)
{
    g_TextRenderingModule = module;
}
IRaycast* GetRaycastModule()
{
    return g_RaycastModule;
}
void SetRaycastModule(IRaycast* module)
{
    g_RaycastModule = module;
}
IAudio* GetAudioModule()
{
    return g_AudioModule;
}
void SetAudioModule(IAudio* module)
{
    g_AudioModule = module;
}
IParticleSystem* GetParticlesModule()
{
    return g_ParticlesModule;
}
void SetParticlesModule(IParticleSystem* module)
{
    g_ParticlesModule = module;
}

// This getter and the four after it have no setter and return null, so callers must handle the
// absence of the module.
IStereoDeviceModule* GetStereoDeviceModule()
{
    return nullptr;
}
IFrameStartModule* GetFrameStartModule()
{
    return nullptr;
}
ICullingModule* GetCullingModule()
{
    return nullptr;
}
ILightingModule* GetLightingModule()
{
    return nullptr;
}
IPauseModule* GetPauseModule()
{
    return nullptr;
}

void SetDesiredColorSpaceFunction(DesiredColorSpaceFunction function)
{
    g_DesiredColorSpace = function;
}

int32_t GetActiveColorSpace()
{
    // The function answers -1 while no player settings are loaded.
    const int32_t space = g_DesiredColorSpace != nullptr ? g_DesiredColorSpace() : -1;
    // A negative answer leaves the cache alone. If the function gives 1 and later -1, this returns
    // -1 while GetCachedColorSpace still returns 1.
    if (space < 0)
        return -1;
    g_CachedColorSpace = space;
    return g_CachedColorSpace;
}

// Does not ask the installed function, so the result is only as recent as the last successful
// GetActiveColorSpace call.
int32_t GetCachedColorSpace()
{
    return g_CachedColorSpace;
}
