// The temporary render-texture pool: creation and destruction of the global, the nine-field entry
// match, reuse of released textures, and entries whose texture was destroyed. Also the grab-pass
// cache's store.
#include <gtest/gtest.h>

#include "engine/objects/DestroyObject.h"
#include "engine/renderloops/GrabPassCache.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/shaders/ShaderPropertySheet.h"

namespace
{
RenderTextureDesc BaseDesc()
{
    RenderTextureDesc d;
    d.width = 256;
    d.height = 128;
    d.depthBufferBits = 24;
    d.format = 0;
    d.dimension = 2;
    d.colorSpace = 0;
    d.antiAliasing = 1;
    return d;
}
} // namespace

TEST(RenderTexturePool, GlobalExistsOnlyBetweenCreateAndDestroy)
{
    EXPECT_EQ(nullptr, GetRenderTexturePool());
    CreateRenderTexturePool();
    RenderTexturePool* pool = GetRenderTexturePool();
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(0u, pool->GetPooledCount());
    EXPECT_EQ(0u, pool->GetInUseCount());
    EXPECT_EQ(0u, pool->GetCreatedCount() + pool->GetReusedCount() + pool->GetReleasedCount());
    DestroyRenderTexturePool();
    EXPECT_EQ(nullptr, GetRenderTexturePool());
}

TEST(RenderTexturePool, EntryMatchComparesAllNineFields)
{
    RenderTexture* texture = CreateObjectOfClass<RenderTexture>();
    ASSERT_NE(nullptr, texture);
    RenderTexturePool::Entry entry;
    entry.texture = texture;
    entry.desc = BaseDesc();
    EXPECT_TRUE(RenderTexturePool::EntryMatches(entry, BaseDesc()));

    // Changing any one field breaks the match.
    int32_t RenderTextureDesc::*const fields[] = {
        &RenderTextureDesc::width,        &RenderTextureDesc::height,    &RenderTextureDesc::depthBufferBits,
        &RenderTextureDesc::format,       &RenderTextureDesc::dimension, &RenderTextureDesc::colorSpace,
        &RenderTextureDesc::antiAliasing,
    };
    for (auto field : fields)
    {
        RenderTextureDesc other = BaseDesc();
        other.*field += 1;
        EXPECT_FALSE(RenderTexturePool::EntryMatches(entry, other));
    }
    for (int i = 0; i < 2; ++i)
    {
        RenderTextureDesc other = BaseDesc();
        other.options[i] = 1;
        EXPECT_FALSE(RenderTexturePool::EntryMatches(entry, other)) << i;
    }

    // An entry whose texture no longer exists never serves.
    DestroyObject(texture);
    EXPECT_FALSE(RenderTexturePool::EntryMatches(entry, BaseDesc()));
}

TEST(RenderTexturePool, ReleasedTexturesServeEqualRequests)
{
    CreateRenderTexturePool();
    RenderTexturePool& pool = *GetRenderTexturePool();

    RenderTexture* first = pool.GetTempBuffer(BaseDesc());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(256, first->GetDataWidth());
    pool.ReleaseTempBuffer(first);
    EXPECT_EQ(1u, pool.GetPooledCount());

    RenderTextureDesc other = BaseDesc();
    other.antiAliasing = 4;
    RenderTexture* second = pool.GetTempBuffer(other); // a different request makes a new texture
    EXPECT_NE(first, second);
    EXPECT_EQ(first, pool.GetTempBuffer(BaseDesc()));
    EXPECT_EQ(2u, pool.GetCreatedCount());
    EXPECT_EQ(1u, pool.GetReusedCount());
    EXPECT_EQ(2u, pool.GetInUseCount());

    // A pooled texture destroyed meanwhile is dropped and replaced by a new one.
    pool.ReleaseTempBuffer(first);
    DestroyObject(first);
    RenderTexture* third = pool.GetTempBuffer(BaseDesc());
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(0u, pool.GetPooledCount());
    EXPECT_EQ(3u, pool.GetCreatedCount());

    pool.ReleaseTempBuffer(second);
    pool.ReleaseTempBuffer(third);
    // Textures the pool did not hand out (or already took back) are refused.
    pool.ReleaseTempBuffer(third);
    pool.ReleaseTempBuffer(nullptr);
    EXPECT_EQ(2u, pool.GetPooledCount());
    EXPECT_EQ(4u, pool.GetReleasedCount());
    DestroyObject(second);
    DestroyObject(third);
    DestroyRenderTexturePool();
}

TEST(GrabPassCache, NamesAndOwnership)
{
    EXPECT_EQ(FastPropertyName("_GrabTexture"), GrabPassCache::GetGrabPassTextureName(""));
    EXPECT_EQ(FastPropertyName("_GrabTexture"), GrabPassCache::GetGrabPassTextureName(nullptr));
    EXPECT_EQ(FastPropertyName("_Behind"), GrabPassCache::GetGrabPassTextureName("_Behind"));

    GrabPassCache cache(kMemDefault);
    const FastPropertyName name("_Behind");
    EXPECT_FALSE(cache.Contains(name));
    ShaderPropertySheet* sheet = new ShaderPropertySheet();
    cache.Store(name, sheet);
    cache.Store(name, new ShaderPropertySheet()); // the held sheet stays, the new one is freed
    EXPECT_EQ(sheet, cache.Find(name));
    EXPECT_EQ(1u, cache.GetCount());
}
