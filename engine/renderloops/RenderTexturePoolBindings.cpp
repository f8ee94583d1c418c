/*
 * Connects the script calls for temporary render textures to the pool. The two script-facing
 * functions only convert between script wrappers and native textures, and pass the work to the
 * native functions below them, which cope with a missing pool. Installing queues the registration
 * function, which binds both calls when the registration lists are run.
 */
#include "engine/renderloops/RenderTexturePoolBindings.h"

#include <mutex>

#include "engine/interfaces/TextureClasses.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/core/InternalCalls.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

TE::RenderTexture* GetTemporary(int32_t width, int32_t height, int32_t depthBits,
                                TE::RenderTextureFormat format, TE::RenderTextureReadWrite readWrite,
                                int32_t antiAliasing)
{
    RenderTexture* texture = GetTemporaryRenderTexture(width, height, depthBits, static_cast<int32_t>(format),
                                                       static_cast<int32_t>(readWrite), antiAliasing);
    // A refused request returns null to the script before a wrapper is looked up or made.
    if (texture == nullptr)
        return nullptr;
    return reinterpret_cast<TE::RenderTexture*>(Scripting::GetOrCreateScriptingObject(texture));
}

void ReleaseTemporary(TE::RenderTexture* wrapper)
{
    Object* native =
        Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(wrapper));
    // The checked cast lets only a RenderTexture through to the pool.
    ReleaseTemporaryRenderTexture(dynamic_instanceID_cast<RenderTexture>(native));
}
} // namespace

int32_t TemporaryDepthFormatFromBits(int32_t depthBits)
{
    // Examples: 0 bits gives 0, 16 gives 1 and 24 gives 2. Counts in the same band therefore share
    // pool entries.
    if (depthBits < 1)
        return 0;
    return depthBits <= 16 ? 1 : 2;
}

RenderTexture* GetTemporaryRenderTexture(int32_t width, int32_t height, int32_t depthBits, int32_t format,
                                         int32_t readWrite, int32_t antiAliasing)
{
    RenderTexturePool* pool = GetRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    // Deferred creation means the request itself makes no surfaces for a new texture.
    return pool->GetTempBuffer(width, height, TemporaryDepthFormatFromBits(depthBits), format,
                               kTempBufferDeferredCreation, readWrite, pool->GetDefaultVRUsage(),
                               antiAliasing);
}

void ReleaseTemporaryRenderTexture(RenderTexture* texture)
{
    if (RenderTexturePool* pool = GetRenderTexturePool())
        pool->ReleaseTempBuffer(texture);
}

void RegisterRenderTexturePoolBindings()
{
    icall::Register<Id::RenderTexture_GetTemporary>(&GetTemporary);
    icall::Register<Id::RenderTexture_ReleaseTemporary>(&ReleaseTemporary);
}

void InstallRenderTexturePoolBindings()
{
    // The flag keeps a repeated install from adding the same registration function to the lists
    // twice.
    static std::once_flag once;
    std::call_once(once, [] { AddInternalCallRegistrationList(&RegisterRenderTexturePoolBindings); });
}
