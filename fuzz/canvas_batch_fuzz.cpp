// Turns bytes into canvas render nodes and items and runs them through gathering, depth assignment and
// sort, and batch formation. Every item must come out once, every draw record must stay within the
// input, and every sub-batch must fit the 16-bit vertex range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/memory/LabeledNew.h"
#include "engine/meshes/SharedMeshData.h"
#include "engine/ui/canvas/UIBatchBuilder.h"
#include "engine/ui/canvas/UIBatchFormation.h"
#include "fuzz/QuietLog.h"

namespace
{
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool More() const { return m_At < m_Size; }
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    uint32_t Word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | Byte();
        return v;
    }
    // A coordinate: small values, and now and then one that is not a number, infinite or huge.
    float Coordinate()
    {
        switch (Byte() & 7)
        {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return std::numeric_limits<float>::infinity();
        case 2: return -std::numeric_limits<float>::infinity();
        case 3: return static_cast<float>(static_cast<int32_t>(Word())) * 1e30f;
        default: return static_cast<float>(static_cast<int16_t>(Word() & 0xFFFF));
        }
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

::Object* ResolveAny(int32_t id)
{
    return id != 0 ? reinterpret_cast<::Object*>(static_cast<uintptr_t>(16)) : nullptr;
}

void Fail()
{
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    fuzz::QuietEngineLog();
    Reader in(data, size);
    std::vector<UI::CanvasRenderNode> nodes;
    std::vector<UI::UIRenderItem> items;
    // One small mesh every item draws from; most items name ranges past its data.
    SharedMeshData* mesh = LabeledNew<SharedMeshData>(kMemVertexData);
    if (!mesh->vertexData.Resize(16, ChannelBit(kShaderChannelVertex) | ChannelBit(kShaderChannelColor), 0,
                                 kSingleStreamMasks, kDefaultChannelFormats))
        Fail();
    for (uint16_t i = 0; i < 24; ++i)
    {
        const uint16_t index = static_cast<uint16_t>(i % 16);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&index);
        mesh->m_IndexBuffer.insert(mesh->m_IndexBuffer.end(), bytes, bytes + 2);
    }
    while (in.More() && items.size() < 2048)
    {
        const uint8_t flags = in.Byte();
        const float x0 = in.Coordinate(), y0 = in.Coordinate(), x1 = in.Coordinate(), y1 = in.Coordinate();
        UI::CanvasRenderNode node;
        node.rangeCount = static_cast<int32_t>(in.Byte() % 10);
        node.materials[0] = static_cast<int32_t>(in.Byte() % 4);
        node.canvasBounds.min = Vector3f(x0, y0, 0.0f);
        node.canvasBounds.max = Vector3f(x1, y1, 0.0f);
        const float overlapMin[4] = {x0, y0, -x1, -y1};
        const float overlapMax[4] = {x1, y1, -x0, -y0};
        std::memcpy(node.overlapMin, overlapMin, sizeof(overlapMin));
        std::memcpy(node.overlapMax, overlapMax, sizeof(overlapMax));
        node.nestedCanvas = (flags & 1) != 0;
        node.flat = (flags & 2) == 0;
        node.rectClipping = (flags & 4) != 0;
        node.mainTextureID = (flags >> 4) & 3;
        node.clipRect[0] = in.Coordinate();
        nodes.push_back(node);

        UI::UIRenderItem item;
        item.materialID = node.materials[0];
        item.mainTextureID = node.mainTextureID;
        item.canvasBounds = node.canvasBounds;
        std::memcpy(item.overlapMin, overlapMin, sizeof(overlapMin));
        std::memcpy(item.overlapMax, overlapMax, sizeof(overlapMax));
        item.nestedCanvas = node.nestedCanvas;
        item.flat = node.flat;
        item.rectClipping = node.rectClipping;
        item.clipRect[0] = node.clipRect[0];
        item.visible = (flags & 8) == 0;
        item.meshData = mesh;
        item.subMesh.vertexCount = in.Word() % 70001;
        item.subMesh.indexCount = item.subMesh.vertexCount / 4 * 6;
        item.itemIndex = static_cast<int32_t>(items.size());
        items.push_back(item);
    }

    // Nodes without mesh data (the items hold the mesh, the nodes do not): only nested-canvas nodes are gathered as visible.
    UI::GatherResult gathered = UI::GatherItems(nodes.data(), static_cast<int32_t>(nodes.size()), true, &ResolveAny);
    for (const UI::UIRenderItem& item : gathered.items)
        if (!item.nestedCanvas)
            Fail();
    UI::ReleaseItems(gathered.items);

    const int32_t count = static_cast<int32_t>(items.size());
    std::vector<UI::UIRenderItem> sorted(items.size());
    std::vector<int32_t> depths;
    const int32_t cell = UI::ComputeCellSize(UI::CanvasBounds(), 0.1f, static_cast<int32_t>(size % 200));
    UI::AssignDepthsAndSort(items.data(), count, sorted.data(), cell, &depths);
    std::vector<uint8_t> seen(items.size(), 0);
    for (const UI::UIRenderItem& item : sorted)
    {
        if (item.itemIndex < 0 || item.itemIndex >= count || seen[static_cast<size_t>(item.itemIndex)])
            Fail();
        seen[static_cast<size_t>(item.itemIndex)] = 1;
    }

    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    UI::UIBatchSet set;
    UI::FormBatches(sorted.data(), count, white, (size & 1) != 0, set);
    if (set.drawItems.size() != items.size())
        Fail();
    for (const UI::UISubBatch& sub : set.subBatches)
        if (sub.vertexCount > UI::kMaxSubBatchVertices)
            Fail();
    for (const UI::UIBatch& batch : set.batches)
        if (static_cast<size_t>(batch.firstSubBatch) + batch.subBatchCount > set.subBatches.size())
            Fail();

    // The geometry goes into buffers of exactly the measured size: a write past them trips the sanitizer.
    const UI::UIGeometrySize geometry = UI::MeasureGeometry(set.drawItems);
    std::vector<TorvoEngine::UIVertex> vertices(geometry.vertexCount);
    std::vector<uint16_t> indices(geometry.indexCount);
    UI::WriteGeometry(set.drawItems, (size & 1) != 0, vertices.data(), indices.data());
    mesh->Release(kMemVertexData);
    return 0;
}
