/*
 * Builds and frees the per-camera holder and the short-lived context that one render works in, and
 * runs the camera's command buffers. The holder owns its command-buffer lists and image filters
 * outright, while contexts and the scenes they point at are reference counted, so a
 * RenderLoopRecord can keep a context alive after the holder has dropped it. A render starts with
 * CreateRenderLoopContext and is closed by ReleaseRenderLoopContext, which hands the textures in
 * the built-in table back to the pool.
 */
#include "engine/renderloops/RenderLoopContext.h"

#include <new>

#include "engine/camera/LightmapSettings.h"
#include "engine/camera/SharedRendererScene.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/camera/RenderNode.h"
#include "engine/renderloops/ImageFilters.h"
#include "engine/renderloops/RenderLoopRecord.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/RenderingCommandBuffer.h"
#include "engine/renderloops/ShadowMaps.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/GrabPass.h"

RenderLoopContext::RenderLoopContext(Camera& camera, SharedRendererScene& scene, RenderLoop& holder)
    : m_Camera(&camera), m_Scene(&scene), m_Nodes(&scene.m_Nodes), m_Holder(&holder)
{
    // m_Nodes points into the scene, so this reference is what keeps the node queue valid until
    // the destructor gives it back.
    scene.AddRef();
}

RenderLoopContext::~RenderLoopContext()
{
    if (m_Scene != nullptr)
        m_Scene->Release();
}

RenderTexture* RenderLoopContext::GetBuiltinRT(int32_t type) const
{
    // Slot 1 and indices outside 0 to 15 read as null; SetBuiltinRT ignores the same values, so
    // the two stay in step.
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

// This only forgets the pointers. Textures taken from the pool have to be given back first, as
// ReleaseRenderLoopContext does.
void RenderLoopContext::ClearBuiltinRTs()
{
    for (RenderTexture*& texture : m_BuiltinRTs)
        texture = nullptr;
}

RenderLoop* CreateRenderLoop(Camera& camera)
{
    (void)camera;
    // The holder, its lists and its filters are built with placement new in raw kMemRenderer
    // memory, so DestroyRenderLoop must call each destructor itself and free with the same label.
    void* memory = TORVO_MALLOC(kMemRenderer, sizeof(RenderLoop));
    RenderLoop* loop = new (memory) RenderLoop();
    void* lists = TORVO_MALLOC(kMemRenderer, sizeof(CommandBufferLists));
    loop->m_CommandBuffers = new (lists) CommandBufferLists();
    loop->m_CommandBuffers->Create(kCameraEventCount);
    loop->m_ImageFilters = new (TORVO_MALLOC(kMemRenderer, sizeof(ImageFilters))) ImageFilters();
    return loop;
}

void DestroyRenderLoop(RenderLoop* loop)
{
    if (loop == nullptr)
        return;
    ReleaseRenderLoopContext(*loop);
    if (loop->m_CommandBuffers != nullptr)
    {
        loop->m_CommandBuffers->ReleaseTemporaries();
        loop->m_CommandBuffers->~CommandBufferLists();
        TORVO_FREE(kMemRenderer, loop->m_CommandBuffers);
    }
    if (loop->m_ImageFilters != nullptr)
    {
        loop->m_ImageFilters->~ImageFilters();
        TORVO_FREE(kMemRenderer, loop->m_ImageFilters);
    }
    loop->~RenderLoop();
    TORVO_FREE(kMemRenderer, loop);
}

RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRendererScene& scene, RenderLoop& holder)
{
    // A context left by an earlier render is simply replaced.
    if (holder.m_Context != nullptr)
        holder.m_Context->Release();
    // The label has to match the one RenderLoopContext::Release passes on when the last reference
    // goes.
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
    // A RenderLoopRecord may still hold this context, and it must not find textures that the pool
    // can already lend out again.
    context->ClearBuiltinRTs();
    Tintwork::ReleaseGrabTextures();
    holder.m_Context = nullptr;
    context->Release();
}

bool HasCameraCommandBuffers(const RenderLoop& holder, int32_t eventIndex)
{
    const CommandBufferLists* lists = holder.m_CommandBuffers;
    return lists != nullptr && eventIndex >= 0 && eventIndex < lists->GetListCount() &&
           !lists->GetList(eventIndex).empty();
}

void RunCameraCommandBuffers(RenderLoop& holder, int32_t eventIndex, RenderNodeQueue* queue)
{
    if (!HasCameraCommandBuffers(holder, eventIndex))
        return;
    // Stands in when there is neither a queue nor a context. It lives on the stack, so it is gone
    // once this call returns.
    RenderNodeQueue empty;
    if (queue == nullptr)
        queue = holder.m_Context != nullptr ? holder.m_Context->m_Nodes : &empty;
    GlobalShaderState& state = GetGlobalShaderState();
    holder.m_CommandBuffers->Prepare(eventIndex, state, *queue);
    holder.m_CommandBuffers->Execute(eventIndex, state, *queue);
}

void ReleaseCameraCommandBufferTemporaries(RenderLoop& holder)
{
    if (holder.m_CommandBuffers != nullptr)
        holder.m_CommandBuffers->ReleaseTemporaries();
    // The lights this camera rendered ran their buffers during its render: theirs go now too (lights it
    // did not render hold none, the camera before it released them).
    ReleaseLightCommandBufferTemporaries();
}

RenderLoopRecord::RenderLoopRecord(RenderLoopContext& context) : m_Context(&context)
{
    // Holding the context also holds its scene and node queue, so the record stays usable after
    // the holder lets go.
    context.AddRef();
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
        m_Lightmaps = settings->AcquireSharedData();
}

RenderLoopRecord::~RenderLoopRecord()
{
    if (m_Lightmaps != nullptr)
        m_Lightmaps->Release();
    m_Context->Release();
}
