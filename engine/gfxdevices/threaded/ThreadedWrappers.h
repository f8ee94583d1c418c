#pragma once
// The client-side records the client hands out at once while the real objects appear later on the render
// thread (or at once without one): buffers, skin pose buffers, vertex declarations with their shared
// cache, render surfaces, state records and compute handle records. Each carries one pointer to the real
// object, written once by the thread that runs the creating command (release store) and read with an
// acquire load.
#include <atomic>
#include <cstdint>

#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/programs/VertexDeclaration.h"

// What a threaded buffer keeps besides its GfxBuffer base.
struct ThreadedBufferFields
{
    int32_t usage = 0;
    int32_t mode = 0;
    uint64_t size = 0;
    uint8_t* writeBlock = nullptr;
    uint64_t writeOffset = 0;
    uint64_t writeSize = 0;
    std::atomic<GfxBuffer*> realBuffer{nullptr};
};

class ThreadedIndexBuffer : public IndexBuffer, public ThreadedBufferFields
{
};
class ThreadedVertexBuffer : public VertexBuffer, public ThreadedBufferFields
{
};

// The threaded fields of a client buffer (null for null).
inline ThreadedBufferFields* GetThreadedFields(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    if (buffer->GetTarget() == kGfxBufferTargetIndex)
        return static_cast<ThreadedIndexBuffer*>(static_cast<IndexBuffer*>(buffer));
    return static_cast<ThreadedVertexBuffer*>(static_cast<VertexBuffer*>(buffer));
}
inline GfxBuffer* GetRealBuffer(GfxBuffer* buffer)
{
    ThreadedBufferFields* fields = GetThreadedFields(buffer);
    return fields != nullptr ? fields->realBuffer.load(std::memory_order_acquire) : nullptr;
}
inline VertexBuffer* GetRealVertexBuffer(VertexBuffer* buffer)
{
    return static_cast<VertexBuffer*>(GetRealBuffer(buffer));
}
inline IndexBuffer* GetRealIndexBuffer(IndexBuffer* buffer)
{
    return static_cast<IndexBuffer*>(GetRealBuffer(buffer));
}
// Destroys and frees a client buffer record (not its real buffer).
void DestroyThreadedBuffer(GfxBuffer* buffer);

class ThreadedGPUSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    int32_t boneCount = 0;
    // Null until created, and null for good on a back end without pose buffers.
    std::atomic<GPUSkinPoseBuffer*> realPoseBuffer{nullptr};
};

class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    explicit ThreadedVertexDeclaration(const VertexChannelsLayout& l) : layout(l) {}
    // The real device's declaration for the layout; null until a draw resolves it.
    std::atomic<VertexDeclaration*> realDeclaration{nullptr};
    VertexChannelsLayout layout;
};
// The real declaration, asked of the real device on first use and cached in the record.
VertexDeclaration* ResolveVertexDeclaration(GfxDevice& real, VertexDeclaration* declaration);

// The process-wide declaration cache shared by every client; it lives from the first client's
// construction to the last one's destruction.
class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
public:
    ThreadedVertexDeclarationCache() = default;
    ~ThreadedVertexDeclarationCache() override;
    std::atomic<int32_t> refCount{1};

    // The process-wide instance: created with count 1 or its count raised; released by count.
    static ThreadedVertexDeclarationCache* Acquire();
    static void Release();
    static ThreadedVertexDeclarationCache* Get();

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// The client's render surface record: the engine's 32-byte common part, the real surface, a value copied
// with the common part and the use mark (0 none, 1 cleared, 2 drawn to, 3 left with contents).
struct ClientRenderSurface : RenderSurface
{
    std::atomic<RenderSurface*> realSurface{nullptr};
    uint32_t extra = 0;
    int32_t useMark = 0;
};
static_assert(sizeof(RenderSurface) == 32, "the common part of a surface record is 32 bytes");
static_assert(sizeof(ClientRenderSurface) == 48, "client surface records are 48 bytes");

inline RenderSurface* GetRealSurface(RenderSurface* surface)
{
    return surface != nullptr
               ? static_cast<ClientRenderSurface*>(surface)->realSurface.load(std::memory_order_acquire)
               : nullptr;
}

// The value a state-create operation returns: the description, then the real state object.
template <class Desc, class Real> struct ClientStateRecord
{
    Desc description;
    std::atomic<Real*> realState{nullptr};
};
struct ClientBlendState : DeviceBlendState
{
    std::atomic<DeviceBlendState*> realState{nullptr};
};
struct ClientDepthState : DeviceDepthState
{
    std::atomic<DeviceDepthState*> realState{nullptr};
};
struct ClientStencilState : DeviceStencilState
{
    std::atomic<DeviceStencilState*> realState{nullptr};
};
struct ClientRasterState : DeviceRasterState
{
    std::atomic<DeviceRasterState*> realState{nullptr};
};

// A compute program handle record of the client: the real program, null until created.
struct ComputeProgramRecord
{
    std::atomic<void*> realProgram{nullptr};
};
// A constant-buffer record: the real buffer handle and the requested size.
struct ComputeConstantBufferRecord
{
    std::atomic<void*> realBuffer{nullptr};
    uint32_t size = 0;
};
