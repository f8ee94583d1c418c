#include "engine/renderloops/RenderLoopContext.h"

#include <new>

#include "engine/camera/SharedRendererScene.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/shaders/GrabPass.h"

RenderLoopContext::RenderLoopContext(Camera& camera, SharedRendererScene& scene, RenderLoop& holder)
    : m_Camera(&camera), m_Scene(&scene), m_Nodes(&scene.m_Nodes), m_Holder(&holder)
{
    scene.AddRef();
}

RenderLoopContext::~RenderLoopContext()
{
    if (m_Scene != nullptr)
        m_Scene->Release();
}

RenderTexture* RenderLoopContext::GetBuiltinRT(int32_t type) const
{
    if (type < 0 || type >= kBuiltinRenderTargetCount || type == kBuiltinRenderTargetActive)
        return nullptr;
    return m_BuiltinRTs[type];
}

void RenderLoopContext::SetBuiltinRT(int32_t type, RenderTexture* texture)
{
    if (type < 0 || type >= kBuiltinRenderTargetCount || type == kBuiltinRenderTargetActive)
        return;
    m_BuiltinRTs[type] = texture;
}

void RenderLoopContext::ClearBuiltinRTs()
{
    for (RenderTexture*& texture : m_BuiltinRTs)
        texture = nullptr;
}

RenderLoop* CreateRenderLoop(Camera& camera)
{
    (void)camera;
    void* memory = TORVO_MALLOC(kMemRenderer, sizeof(RenderLoop));
    return new (memory) RenderLoop();
}

void DestroyRenderLoop(RenderLoop* loop)
{
    if (loop == nullptr)
        return;
    ReleaseRenderLoopContext(*loop);
    loop->~RenderLoop();
    TORVO_FREE(kMemRenderer, loop);
}

RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRendererScene& scene, RenderLoop& holder)
{
    // A context left by an earlier render is simply replaced.
    if (holder.m_Context != nullptr)
        holder.m_Context->Release();
    void* memory = TORVO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RenderLoopContext), 16);
    holder.m_Context = new (memory) RenderLoopContext(camera, scene, holder);
    return holder.m_Context;
}

void ReleaseRenderLoopContext(RenderLoop& holder)
{
    RenderLoopContext* context = holder.m_Context;
    if (context == nullptr)
        return;
    if (RenderTexturePool* pool = GetRenderTexturePool())
    {
        for (int32_t i = 0; i < kBuiltinRenderTargetCount; ++i)
            if (context->m_BuiltinRTs[i] != nullptr)
                pool->ReleaseTempBuffer(context->m_BuiltinRTs[i]);
    }
    context->ClearBuiltinRTs();
    Tintwork::ReleaseGrabTextures();
    holder.m_Context = nullptr;
    context->Release();
}
