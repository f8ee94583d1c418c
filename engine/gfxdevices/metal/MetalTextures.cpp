/*
 * Keeps one record per texture ID, in memory handed out by a chunked pool. The store maps an ID to
 * a record pointer, holds one reference on the record's texture, and returns the record to the
 * pool when the ID is unregistered or the store is destroyed. The pool keeps its chunks until its
 * own destructor, so it must outlive the stores that use it.
 */
#include "engine/gfxdevices/metal/MetalTextures.h"

#include <cstdlib>
#include <cstring>
#include <new>

// 255 records of 16 bytes take 4080 bytes, which leaves room for the link and both counters within
// the 4096 allocated.
struct MetalTextureRecordPool::Chunk
{
    MetalTextureRecord records[kRecordsPerChunk];
    Chunk* next;
    uint8_t firstFree;
    uint8_t freeCount;
};

MetalTextureRecordPool::~MetalTextureRecordPool()
{
    for (Chunk* c = m_First; c != nullptr;)
    {
        Chunk* next = c->next;
        std::free(c);
        c = next;
    }
}

size_t MetalTextureRecordPool::ChunkCount() const
{
    size_t n = 0;
    for (const Chunk* c = m_First; c != nullptr; c = c->next)
        ++n;
    return n;
}

MetalTextureRecord* MetalTextureRecordPool::Allocate()
{
    // The chunk that served the last allocation spares the walk while it has room.
    Chunk* chunk = m_Cached != nullptr && m_Cached->freeCount > 0 ? m_Cached : nullptr;
    for (Chunk* c = m_First; chunk == nullptr && c != nullptr; c = c->next)
        if (c->freeCount > 0)
            chunk = c;
    if (chunk == nullptr)
    {
        static_assert(sizeof(Chunk) <= 4096);
        chunk = static_cast<Chunk*>(std::calloc(1, 4096));
        if (chunk == nullptr)
            return nullptr;
        // Every record free, each naming the next.
        for (uint32_t i = 0; i < kRecordsPerChunk; ++i)
            reinterpret_cast<uint8_t*>(&chunk->records[i])[0] = uint8_t(i + 1);
        // Record 254 names 255, which is no record; freeCount reaches 0 before that index would be
        // followed.
        chunk->firstFree = 0;
        chunk->freeCount = uint8_t(kRecordsPerChunk);
        Chunk** tail = &m_First;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = chunk;
    }
    m_Cached = chunk;
    MetalTextureRecord* record = &chunk->records[chunk->firstFree];
    // The link must be read before the memset below wipes it.
    chunk->firstFree = reinterpret_cast<uint8_t*>(record)[0];
    --chunk->freeCount;
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    return record;
}

// A record holds no pointer to its chunk, so the owner is found by address range; null means no
// chunk of this pool holds it.
MetalTextureRecordPool::Chunk* MetalTextureRecordPool::FindOwner(const MetalTextureRecord* record) const
{
    auto holds = [record](const Chunk* c)
    { return record >= &c->records[0] && record < &c->records[0] + kRecordsPerChunk; };
    if (m_Cached != nullptr && holds(m_Cached))
        return m_Cached;
    for (Chunk* c = m_First; c != nullptr; c = c->next)
        if (holds(c))
            return c;
    return nullptr;
}

void MetalTextureRecordPool::Free(MetalTextureRecord* record)
{
    Chunk* chunk = record != nullptr ? FindOwner(record) : nullptr;
    if (chunk == nullptr)
        return;
    const uint8_t index = uint8_t(record - &chunk->records[0]);
    // The record becomes the head of its chunk's list: with firstFree 7, freeing record 3 writes 7
    // into it and sets firstFree to 3.
    reinterpret_cast<uint8_t*>(record)[0] = chunk->firstFree;
    chunk->firstFree = index;
    ++chunk->freeCount;
}

MetalTextureStore::~MetalTextureStore()
{
    for (auto& [id, record] : m_Records)
    {
        if (record->texture != nullptr)
            record->texture->release();
        m_Pool.Free(record);
    }
}

void MetalTextureStore::Register(TextureID id, mtl::Texture* texture)
{
    MetalTextureRecord*& record = m_Records[id.m_ID];
    if (record == nullptr)
        record = m_Pool.Allocate();
    if (record == nullptr)
        return;
    // Retained before the old one is released, so registering the same texture again cannot drop
    // its last reference in between. A null texture empties the record but keeps its sampler key.
    if (texture != nullptr)
        texture->retain();
    if (record->texture != nullptr)
        record->texture->release();
    record->texture = texture;
}

void MetalTextureStore::Unregister(TextureID id)
{
    auto it = m_Records.find(id.m_ID);
    if (it == m_Records.end())
        return;
    // Released before the pool's Free, which writes its list link over the first byte of the
    // texture pointer.
    if (it->second->texture != nullptr)
        it->second->texture->release();
    m_Pool.Free(it->second);
    m_Records.erase(it);
}

const MetalTextureRecord* MetalTextureStore::Find(TextureID id) const
{
    auto it = m_Records.find(id.m_ID);
    return it != m_Records.end() ? it->second : nullptr;
}

mtl::Texture* MetalTextureStore::GetTexture(TextureID id) const
{
    const MetalTextureRecord* record = Find(id);
    return record != nullptr ? record->texture : nullptr;
}

void MetalTextureStore::SetTextureParams(TextureID id, uint8_t filter, uint8_t wrap, uint8_t anisotropy,
                                         bool flag, int32_t compare)
{
    auto it = m_Records.find(id.m_ID);
    if (it == m_Records.end())
        return;
    MetalSamplerKey& key = it->second->samplerKey;
    key.filter = filter;
    key.wrap = wrap;
    key.anisotropy = anisotropy;
    key.flags = uint8_t((key.flags & ~1u) | (flag ? 1u : 0u));
    // A comparison setting of -1 keeps the one the texture has.
    if (compare >= 0)
    {
        // 0 turns comparison off and a positive value turns it on.
        const uint32_t bit = compare > 0 ? kMetalSamplerCompare : 0u;
        key.flags = uint8_t((key.flags & ~uint32_t(kMetalSamplerCompare)) | bit);
    }
}

void MetalTextureStore::SetTextureName(TextureID id, const char* name)
{
    if (mtl::Texture* texture = GetTexture(id); texture != nullptr && name != nullptr)
        texture->setLabel(name);
}
