#pragma once
// The Metal device's texture records: for each texture ID, its Metal texture and its sampling settings (the
// sampler key of the sampler cache). Records come from a pool of 4096-byte chunks of 255 records each; a
// free record's first byte holds the index of the next free one.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/gfxdevices/metal/MetalSamplers.h"
#include "platform/metal/Metal.h"

struct MetalTextureRecord
{
    mtl::Texture* texture; // strong
    MetalSamplerKey samplerKey;
};
static_assert(sizeof(MetalTextureRecord) == 16);

class MetalTextureRecordPool
{
public:
    static constexpr uint32_t kRecordsPerChunk = 255;
    MetalTextureRecordPool() = default;
    MetalTextureRecordPool(const MetalTextureRecordPool&) = delete;
    MetalTextureRecordPool& operator=(const MetalTextureRecordPool&) = delete;
    ~MetalTextureRecordPool();

    // A zeroed record from the cached chunk, else the first chunk with room, else a new chunk.
    MetalTextureRecord* Allocate();
    void Free(MetalTextureRecord* record);
    size_t ChunkCount() const;

private:
    struct Chunk;
    Chunk* FindOwner(const MetalTextureRecord* record) const;
    Chunk* m_First = nullptr;
    Chunk* m_Cached = nullptr;
};

class MetalTextureStore
{
public:
    explicit MetalTextureStore(MetalTextureRecordPool& pool) : m_Pool(pool) {}
    MetalTextureStore(const MetalTextureStore&) = delete;
    MetalTextureStore& operator=(const MetalTextureStore&) = delete;
    ~MetalTextureStore();

    // Stores the texture (retained) in the ID's record, making the record when there is none; the texture a
    // record held before is released.
    void Register(TextureID id, mtl::Texture* texture);
    // Releases the record's texture, frees the record and forgets the ID.
    void Unregister(TextureID id);
    mtl::Texture* GetTexture(TextureID id) const;
    const MetalTextureRecord* Find(TextureID id) const;
    // Filter, wrap and anisotropy of the sampler key, and bit 0 of its flags from the flag; nothing for an
    // ID without a record.
    void SetTextureParams(TextureID id, uint8_t filter, uint8_t wrap, uint8_t anisotropy, bool flag,
                          int32_t compare = -1);
    // A texture's debug name (setLabel:); nothing for an ID without a texture.
    void SetTextureName(TextureID id, const char* name);
    size_t Count() const { return m_Records.size(); }

private:
    MetalTextureRecordPool& m_Pool;
    std::unordered_map<uint32_t, MetalTextureRecord*> m_Records;
};
