/*
 * Keeps the client's records apart from the real objects they point to: destroying a record leaves
 * the real object alone. Vertex declarations get their real counterpart lazily, at the first
 * resolve, while the shared cache that owns the records is counted through one global pointer.
 */
#include "engine/gfxdevices/threaded/ThreadedWrappers.h"

#include <atomic>

namespace
{
// Created and destroyed on the main thread only; the count changes atomically.
std::atomic<ThreadedVertexDeclarationCache*> g_SharedDeclarationCache{nullptr};
} // namespace

void DestroyThreadedBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // The target picks the concrete class, because the delete must go through the type that was
    // allocated.
    if (buffer->GetTarget() == kGfxBufferTargetIndex)
        delete static_cast<ThreadedIndexBuffer*>(static_cast<IndexBuffer*>(buffer));
    else
        delete static_cast<ThreadedVertexBuffer*>(static_cast<VertexBuffer*>(buffer));
}

VertexDeclaration* ResolveVertexDeclaration(GfxDevice& real, VertexDeclaration* declaration)
{
    ThreadedVertexDeclaration* threaded = static_cast<ThreadedVertexDeclaration*>(declaration);
    if (threaded == nullptr)
        return nullptr;
    VertexDeclaration* resolved = threaded->realDeclaration.load(std::memory_order_acquire);
    // A null answer is not remembered as an answer: the next resolve asks the real device again.
    if (resolved == nullptr)
    {
        resolved = real.GetVertexDeclaration(threaded->layout);
        threaded->realDeclaration.store(resolved, std::memory_order_release);
    }
    return resolved;
}

ThreadedVertexDeclarationCache::~ThreadedVertexDeclarationCache()
{
    // Cleared in this destructor because a virtual call from the base's destructor would no longer
    // reach DestroyVertexDeclaration below.
    ClearVertexDeclarations();
}

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    return new ThreadedVertexDeclaration(layout);
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    delete declaration;
}

ThreadedVertexDeclarationCache* ThreadedVertexDeclarationCache::Acquire()
{
    ThreadedVertexDeclarationCache* cache = g_SharedDeclarationCache.load(std::memory_order_acquire);
    if (cache != nullptr)
    {
        cache->refCount.fetch_add(1, std::memory_order_seq_cst);
        return cache;
    }
    // A new cache starts with count 1, which is already this caller's reference.
    cache = new ThreadedVertexDeclarationCache();
    g_SharedDeclarationCache.store(cache, std::memory_order_release);
    return cache;
}

void ThreadedVertexDeclarationCache::Release()
{
    ThreadedVertexDeclarationCache* cache = g_SharedDeclarationCache.load(std::memory_order_acquire);
    if (cache == nullptr)
        return;
    // fetch_sub returns the count before the decrement, so 1 means the last reference. The pointer
    // is cleared before the delete so that Get does not return a dying cache.
    if (cache->refCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
    {
        g_SharedDeclarationCache.store(nullptr, std::memory_order_release);
        delete cache;
    }
}

ThreadedVertexDeclarationCache* ThreadedVertexDeclarationCache::Get()
{
    return g_SharedDeclarationCache.load(std::memory_order_acquire);
}
