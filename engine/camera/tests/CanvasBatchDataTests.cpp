// A canvas's batch data and its release: every sheet reference (the batch records' and the pool's) and
// both buffer references are dropped once, the device's geometry handle ends, owned storage is freed and
// borrowed storage only reset; empty data releases without a call, and a second release does nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "engine/camera/CanvasBatchData.h"
#include "engine/camera/RenderNode.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceNull.h"

namespace
{
// Sheets stand for themselves: the test only counts how often each is dropped.
std::map<ShaderPropertySheet*, int> s_Dropped;

ShaderPropertySheet* Sheet(uintptr_t n)
{
    return reinterpret_cast<ShaderPropertySheet*>(n * 16);
}

class HandleDevice : public GfxDeviceNull
{
public:
    void EndGeometryJob(uint32_t fence) override { ended.push_back(fence); }
    std::vector<uint32_t> ended;
};

class CanvasBatchDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Hooks = GetRenderNodeMaterialHooks();
        GetRenderNodeMaterialHooks().releasePropertySheet = [](ShaderPropertySheet* sheet)
        { ++s_Dropped[sheet]; };
        s_Dropped.clear();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        GetRenderNodeMaterialHooks() = m_Hooks;
    }
    RenderNodeMaterialHooks m_Hooks;
    HandleDevice m_Device;
};

TEST_F(CanvasBatchDataTest, EmptyDataReleasesWithoutAnyCallAndStaysEmpty)
{
    CanvasBatchData data;
    data.Release();
    EXPECT_TRUE(m_Device.ended.empty());
    EXPECT_TRUE(s_Dropped.empty());
    EXPECT_EQ(nullptr, data.m_Elements.data());
    EXPECT_EQ(0u, data.m_Batches.capacity());
    EXPECT_EQ(0u, data.m_SheetPool.size());
    EXPECT_EQ(0, data.m_BatchCount);
}

TEST_F(CanvasBatchDataTest, ReleaseDropsEveryReferenceOnceAndEndsTheGeometryHandle)
{
    CanvasBatchData data;
    data.m_Elements.push_back(7);
    // Three records, two valid: the third's sheet belongs to no one (the builder has not filled it).
    data.m_Batches.push_back(CanvasBatchRecord{Sheet(1), DrawRange(), 0});
    data.m_Batches.push_back(CanvasBatchRecord{nullptr, DrawRange(), 0});
    data.m_Batches.push_back(CanvasBatchRecord{Sheet(9), DrawRange(), 0});
    data.m_BatchCount = 2;
    data.m_SheetPool.push_back(Sheet(1));
    data.m_SheetPool.push_back(Sheet(2));
    // The test keeps a reference of its own on each buffer.
    SharedGfxBuffer* vertices = CreateSharedGfxBuffer(nullptr);
    SharedGfxBuffer* indices = CreateSharedGfxBuffer(nullptr);
    vertices->AddRef();
    indices->AddRef();
    data.m_VertexBuffer = vertices;
    data.m_IndexBuffer = indices;
    data.m_BuildStamp = 0x1234567890ull;
    data.m_GeometryHandle = 0x03000005u;

    data.Release();
    EXPECT_EQ(std::vector<uint32_t>{0x03000005u}, m_Device.ended);
    const std::map<ShaderPropertySheet*, int> dropped = {{Sheet(1), 2}, {Sheet(2), 1}};
    EXPECT_EQ(dropped, s_Dropped)
        << "the record's reference and the pool's on sheet 1, the pool's on sheet 2";
    EXPECT_EQ(1, vertices->GetRefCount());
    EXPECT_EQ(1, indices->GetRefCount());
    EXPECT_EQ(nullptr, data.m_VertexBuffer);
    EXPECT_EQ(nullptr, data.m_IndexBuffer);
    EXPECT_EQ(0, data.m_BatchCount);
    EXPECT_EQ(0u, data.m_BuildStamp);
    EXPECT_EQ(0u, data.m_GeometryHandle);
    for (size_t capacity :
         {data.m_Elements.capacity(), data.m_Batches.capacity(), data.m_SheetPool.capacity()})
        EXPECT_EQ(0u, capacity);

    // Nothing is left to drop: a second release (or the next build's drop) calls nothing.
    data.Release();
    data.DropBatchSheets();
    EXPECT_EQ(dropped, s_Dropped);
    EXPECT_EQ(1u, m_Device.ended.size());
    vertices->Release();
    indices->Release();
}

TEST_F(CanvasBatchDataTest, BorrowedStorageIsOnlyReset)
{
    uint32_t elements[3] = {1, 2, 3};
    ShaderPropertySheet* pool[1] = {Sheet(4)};
    CanvasBatchData data;
    data.m_Elements.assign_external(elements, elements + 3);
    data.m_SheetPool.assign_external(pool, pool + 1);
    data.Release();
    EXPECT_EQ(1, s_Dropped[Sheet(4)]);
    EXPECT_EQ(0u, data.m_Elements.size());
    EXPECT_EQ(nullptr, data.m_Elements.data());
    EXPECT_TRUE(data.m_Elements.owns_data());
    EXPECT_EQ(0u, data.m_SheetPool.capacity());
    EXPECT_EQ(3u, elements[2]) << "the borrowed memory is left as it was";
}

// The builder drops the valid records' references at the start of each build; the records beyond the
// count are not its to drop.
TEST_F(CanvasBatchDataTest, TheBuildersDropTakesTheValidRecordsOnly)
{
    CanvasBatchData data;
    data.m_Batches.push_back(CanvasBatchRecord{Sheet(3), DrawRange(), 0});
    data.m_Batches.push_back(CanvasBatchRecord{Sheet(5), DrawRange(), 0});
    data.m_BatchCount = 1;
    data.DropBatchSheets();
    const std::map<ShaderPropertySheet*, int> dropped = {{Sheet(3), 1}};
    EXPECT_EQ(dropped, s_Dropped);
    EXPECT_EQ(0, data.m_BatchCount);
    EXPECT_EQ(nullptr, data.m_Batches[0].sheet);
}
} // namespace
