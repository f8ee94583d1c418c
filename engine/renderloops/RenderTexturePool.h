#pragma once
// The process-wide pool of temporary render textures. A request is served by a pooled texture made
// with the same nine description values that still exists; released textures go back to the pool.
#include <cstdint>
#include <list>
#include <map>

#include "engine/objects/PPtr.h"
#include "engine/textures/TextureClasses.h"

class RenderTexturePool
{
public:
    struct Entry
    {
        PPtr<RenderTexture> texture;
        RenderTextureDesc desc;
    };

    RenderTexturePool() = default;
    RenderTexturePool(const RenderTexturePool&) = delete;
    RenderTexturePool& operator=(const RenderTexturePool&) = delete;
    ~RenderTexturePool();

    // A pooled texture whose description equals `desc` and which still exists, else a new one.
    RenderTexture* GetTempBuffer(const RenderTextureDesc& desc);
    // Hands a texture from GetTempBuffer back to the pool; others are refused with an error.
    void ReleaseTempBuffer(RenderTexture* texture);

    // Whether a pooled entry serves a request: its texture resolves and its description is equal.
    static bool EntryMatches(const Entry& entry, const RenderTextureDesc& desc);

    size_t GetPooledCount() const { return m_Pooled.size(); }
    size_t GetInUseCount() const { return m_InUse.size(); }
    uint32_t GetCreatedCount() const { return m_CreatedCount; }
    uint32_t GetReusedCount() const { return m_ReusedCount; }
    uint32_t GetReleasedCount() const { return m_ReleasedCount; }

private:
    std::list<Entry> m_Pooled;
    std::map<int32_t, Entry> m_InUse; // by the texture's instance ID
    uint32_t m_CreatedCount = 0;
    uint32_t m_ReusedCount = 0;
    uint32_t m_ReleasedCount = 0;
};

// Start-up and shut-down of the pool; GetRenderTexturePool answers null before and after.
void CreateRenderTexturePool();
void DestroyRenderTexturePool();
RenderTexturePool* GetRenderTexturePool();
