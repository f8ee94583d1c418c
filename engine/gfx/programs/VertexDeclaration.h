#pragma once
// Vertex declarations: what a device makes of one vertex layout, cached per device by layout.
//
// Lookups come from the main thread and from job workers while rendering. The cache keeps a published
// map that lookups read without a lock, and a pending map, under a mutex, that takes every declaration
// made since the last flush. The device's thread flushes at frame end: it publishes a new map that holds
// both through an atomic pointer, and frees an older published map only once no lookup that might still
// read it is in progress (at a later flush, or when the declarations are cleared).
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/threads/Mutex.h"
#include "engine/gfx/GfxDeviceTypes.h"

class VertexDeclaration
{
public:
    VertexDeclaration() = default;
    virtual ~VertexDeclaration();
    VertexDeclaration(const VertexDeclaration&) = delete;
    VertexDeclaration& operator=(const VertexDeclaration&) = delete;
};

class VertexDeclarationCache
{
public:
    VertexDeclarationCache();
    // Frees the maps; the declarations themselves are destroyed by ClearVertexDeclarations, which each
    // device calls before its cache goes (the destroy operation is its own).
    virtual ~VertexDeclarationCache();
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    // The declaration of the layout, made on first request; the same pointer for the same layout, also
    // before the flush that publishes it. Any thread.
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout);

    // Publishes every pending declaration; the device's thread, at frame end.
    void FlushPendingVertexDeclarations();
    // Flushes, destroys every declaration through DestroyVertexDeclaration and empties the maps; the
    // device's thread, at device creation and destruction, with no lookup running.
    void ClearVertexDeclarations();
    // A process-wide number that moves on whenever any cache destroys its declarations; a holder of
    // declaration pointers compares it with the number of its fill.
    static uint32_t GetDestroyGeneration() { return s_DestroyGeneration.load(std::memory_order_acquire); }

    // Declarations published so far (for statistics and tests).
    size_t GetPublishedCount() const;
    // Published maps replaced by a flush and not yet freed.
    size_t GetRetiredMapCount() const { return m_Retired.size(); }

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    static std::atomic<uint32_t> s_DestroyGeneration;
    // Sorted by layout; a published map never changes once published.
    using DeclarationMap = std::vector<std::pair<VertexChannelsLayout, VertexDeclaration*>>;

    static VertexDeclaration* Find(const DeclarationMap& map, const VertexChannelsLayout& layout);
    static void Insert(DeclarationMap& map, const VertexChannelsLayout& layout,
                       VertexDeclaration* declaration);
    void FreeRetiredMaps();

    std::atomic<const DeclarationMap*> m_Published;
    // Lookups reading the published map right now; a replaced map is freed only when this is 0.
    std::atomic<int32_t> m_ActiveReaders{0};
    Mutex m_PendingMutex;
    DeclarationMap m_Pending;
    // Published maps replaced by a flush; touched only by the device's thread.
    std::vector<const DeclarationMap*> m_Retired;
};
