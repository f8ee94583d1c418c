// The Metal device's texture records: the pool's chunks of 255 records, and the store that keeps each
// texture ID's Metal texture with its sampling settings.
#include "engine/gfxdevices/metal/MetalTextures.h"
#include "engine/gfxdevices/metal/tests/MetalDeviceTest.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mtl;

TEST(MetalTextures, ThePoolFillsItsChunksAndReusesFreedRecords)
{
    MetalTextureRecordPool pool;
    std::vector<MetalTextureRecord*> records;
    for (uint32_t i = 0; i < MetalTextureRecordPool::kRecordsPerChunk; ++i)
        records.push_back(pool.Allocate());
    EXPECT_EQ(pool.ChunkCount(), 1u);
    records.push_back(pool.Allocate()); // the 256th opens a second chunk
    EXPECT_EQ(pool.ChunkCount(), 2u);
    MetalTextureRecord* freed = records[10];
    pool.Free(freed);
    // The cached (second) chunk serves first; once it is full, the first chunk's freed record comes back.
    for (uint32_t i = 1; i < MetalTextureRecordPool::kRecordsPerChunk; ++i)
        EXPECT_NE(pool.Allocate(), freed) << i;
    MetalTextureRecord* again = pool.Allocate();
    EXPECT_EQ(again, freed);
    EXPECT_EQ(again->texture, nullptr);
    EXPECT_EQ(again->samplerKey.filter, 0);
    EXPECT_EQ(pool.ChunkCount(), 2u);
}

class MetalTextureStoreTest : public test::MetalDeviceTest
{
};

TEST_F(MetalTextureStoreTest, TheStoreKeepsEachIdsTextureAndSamplingSettings)
{
    Ref<Device>& device = m_Device;
    Ref<TextureDescriptor> d = Ref<TextureDescriptor>::Adopt(new TextureDescriptor());
    Ref<Texture> a = Ref<Texture>::Adopt(device->newTextureWithDescriptor(d.Get()));
    Ref<Texture> b = Ref<Texture>::Adopt(device->newTextureWithDescriptor(d.Get()));
    FlushLayerThread(); // the layer's creation steps hold the textures until they have run
    {
        MetalTextureRecordPool pool;
        MetalTextureStore store(pool);
        const TextureID id(11), other(12);
        store.Register(id, a.Get());
        EXPECT_EQ(store.GetTexture(id), a.Get());
        EXPECT_EQ(a->retainCount(), 2);
        store.SetTextureParams(id, 2, 1, 8, true);
        store.SetTextureParams(other, 1, 0, 0, false); // no record: nothing
        const MetalTextureRecord* r = store.Find(id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->samplerKey.filter, 2);
        EXPECT_EQ(r->samplerKey.wrap, 1);
        EXPECT_EQ(r->samplerKey.anisotropy, 8);
        EXPECT_EQ(r->samplerKey.flags & 1, 1);
        EXPECT_EQ(r->samplerKey.flags & kMetalSamplerCompare, 0) << "no comparison unless asked";
        // A shadow map's comparison: on, kept (-1), off.
        const struct
        {
            int32_t compare;
            int expected;
        } compares[] = {{1, kMetalSamplerCompare}, {-1, kMetalSamplerCompare}, {0, 0}};
        for (const auto& c : compares)
        {
            store.SetTextureParams(id, 2, 1, 8, true, c.compare);
            EXPECT_EQ(r->samplerKey.flags & kMetalSamplerCompare, c.expected) << c.compare;
            EXPECT_EQ(r->samplerKey.flags & 1, 1) << c.compare;
        }
        EXPECT_EQ(store.Find(other), nullptr);
        store.SetTextureName(id, "Sky");
        EXPECT_EQ(a->label(), "Sky");
        // Registering another texture under the ID keeps the record and its settings.
        store.Register(id, b.Get());
        EXPECT_EQ(a->retainCount(), 1);
        EXPECT_EQ(store.Find(id), r);
        EXPECT_EQ(r->samplerKey.filter, 2);
        store.Unregister(id);
        EXPECT_EQ(b->retainCount(), 1);
        EXPECT_EQ(store.Count(), 0u);
        store.Register(other, a.Get()); // released by the store's end
    }
    EXPECT_EQ(a->retainCount(), 1);
    a.Reset();
    b.Reset();
}
