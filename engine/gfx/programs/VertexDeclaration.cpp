#include "engine/gfx/programs/VertexDeclaration.h"

#include <algorithm>
#include <atomic>

VertexDeclaration::~VertexDeclaration() = default;

VertexDeclarationCache::VertexDeclarationCache() : m_Published(new DeclarationMap()) {}

VertexDeclarationCache::~VertexDeclarationCache()
{
    for (const DeclarationMap* map : m_Retired)
        delete map;
    delete m_Published.load(std::memory_order_relaxed);
}

VertexDeclaration* VertexDeclarationCache::Find(const DeclarationMap& map, const VertexChannelsLayout& layout)
{
    const auto it = std::lower_bound(map.begin(), map.end(), layout,
                                     [](const auto& entry, const VertexChannelsLayout& key)
                                     { return entry.first < key; });
    return it != map.end() && it->first == layout ? it->second : nullptr;
}

void VertexDeclarationCache::Insert(DeclarationMap& map, const VertexChannelsLayout& layout,
                                    VertexDeclaration* declaration)
{
    const auto it = std::lower_bound(map.begin(), map.end(), layout,
                                     [](const auto& entry, const VertexChannelsLayout& key)
                                     { return entry.first < key; });
    map.insert(it, {layout, declaration});
}

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    // The reader count is raised before the map is loaded, so a flush that sees it at 0 after swapping the
    // pointer knows no lookup still holds the old map.
    m_ActiveReaders.fetch_add(1, std::memory_order_seq_cst);
    VertexDeclaration* found = Find(*m_Published.load(std::memory_order_seq_cst), layout);
    m_ActiveReaders.fetch_sub(1, std::memory_order_release);
    if (found)
        return found;

    ScopedMutexLock lock(m_PendingMutex);
    if (VertexDeclaration* pending = Find(m_Pending, layout))
        return pending;
    // A flush may have published the layout between the lock-free look and taking the mutex.
    m_ActiveReaders.fetch_add(1, std::memory_order_seq_cst);
    found = Find(*m_Published.load(std::memory_order_seq_cst), layout);
    m_ActiveReaders.fetch_sub(1, std::memory_order_release);
    if (found)
        return found;

    VertexDeclaration* made = CreateVertexDeclaration(layout);
    if (made)
        Insert(m_Pending, layout, made);
    return made;
}

void VertexDeclarationCache::FreeRetiredMaps()
{
    if (m_Retired.empty() || m_ActiveReaders.load(std::memory_order_seq_cst) != 0)
        return;
    for (const DeclarationMap* map : m_Retired)
        delete map;
    m_Retired.clear();
}

void VertexDeclarationCache::FlushPendingVertexDeclarations()
{
    // Maps replaced at earlier flushes go first, once nothing reads them.
    FreeRetiredMaps();

    ScopedMutexLock lock(m_PendingMutex);
    if (m_Pending.empty())
        return;
    const DeclarationMap* old = m_Published.load(std::memory_order_relaxed);
    DeclarationMap* merged = new DeclarationMap();
    merged->reserve(old->size() + m_Pending.size());
    std::merge(old->begin(), old->end(), m_Pending.begin(), m_Pending.end(), std::back_inserter(*merged),
               [](const auto& a, const auto& b) { return a.first < b.first; });
    m_Published.store(merged, std::memory_order_seq_cst);
    m_Pending.clear();
    m_Retired.push_back(old);
}

std::atomic<uint32_t> VertexDeclarationCache::s_DestroyGeneration{1};

void VertexDeclarationCache::ClearVertexDeclarations()
{
    // Holders of declaration pointers (the vertex formats' caches) see the generation move on and refill.
    s_DestroyGeneration.fetch_add(1, std::memory_order_acq_rel);
    FlushPendingVertexDeclarations();
    DeclarationMap* empty = new DeclarationMap();
    const DeclarationMap* old = m_Published.exchange(empty, std::memory_order_seq_cst);
    for (const auto& entry : *old)
        DestroyVertexDeclaration(entry.second);
    m_Retired.push_back(old);
    FreeRetiredMaps();
}

size_t VertexDeclarationCache::GetPublishedCount() const
{
    // The device's thread only: no flush can replace the map while it is read here.
    return m_Published.load(std::memory_order_acquire)->size();
}
