#include "engine/ui/canvas/UIBatchFormation.h"

#include <atomic>
#include <cmath>

#include "engine/core/utilities/Logging.h"

namespace UI
{
namespace
{
std::atomic<bool> g_ReportedLargeItem{false};

float ToByteAndBack(float v)
{
    const float clamped = v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
    return static_cast<float>(static_cast<uint8_t>(clamped * 255.0f + 0.5f)) / 255.0f;
}

uint8_t ToByte(float v)
{
    const float clamped = v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f;
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

void FillProperties(const UIRenderItem& p, UISubBatchProperties& properties)
{
    properties = UISubBatchProperties();
    properties.mainTextureID = p.mainTextureID;
    std::copy(p.textureSize, p.textureSize + 4, properties.mainTexelSize);
    properties.alphaTextureID = p.alphaTextureID;
    if (p.alphaOnly)
    {
        const float add[4] = {1.0f, 1.0f, 1.0f, 0.0f};
        std::copy(add, add + 4, properties.textureSampleAdd);
    }
    if (p.rectClipping)
    {
        properties.useClipRect = 1.0f;
        const float rect[4] = {p.clipRect[0], p.clipRect[1], p.clipRect[0] + p.clipRect[2],
                               p.clipRect[1] + p.clipRect[3]};
        std::copy(rect, rect + 4, properties.clipRect);
    }
}
} // namespace

float SRGBDecode(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

void ComputeDrawColor(const float canvasColor[4], const UIRenderItem& item, bool linear, float out[4])
{
    float c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = ToByteAndBack(canvasColor[i]);
    for (int i = 0; i < 3; ++i)
        out[i] = linear ? SRGBDecode(c[i]) * SRGBDecode(item.color[i]) : c[i] * item.color[i];
    out[3] = c[3] * item.color[3] * item.groupAlpha;
}

void TintVertexColor(const uint8_t source[4], const float drawColor[4], bool linear, uint8_t out[4])
{
    for (int i = 0; i < 4; ++i)
    {
        float v = static_cast<float>(source[i]) / 255.0f;
        if (linear && i < 3)
            v = SRGBDecode(v);
        out[i] = ToByte(v * drawColor[i]);
    }
}

void FormBatches(const UIRenderItem* sorted, int32_t count, const float canvasColor[4], bool linear,
                 UIBatchSet& out)
{
    out.batches.clear();
    out.subBatches.clear();
    out.drawItems.assign(static_cast<size_t>(std::max(count, 0)), UIDrawItem());
    out.bounds = CanvasBounds();
    uint32_t vertices = 0;
    uint32_t indices = 0;
    int32_t p = 0;
    while (p < count)
    {
        out.batches.push_back(UIBatch());
        UIBatch& batch = out.batches.back();
        if (sorted[p].nestedCanvas)
        {
            batch.kind = kBatchNestedCanvas;
            ++p;
            continue;
        }
        batch.materialID = static_cast<uint32_t>(sorted[p].materialID);
        batch.firstSubBatch = static_cast<uint32_t>(out.subBatches.size());
        const int32_t material = sorted[p].materialID;
        uint32_t made = 0;
        while (p < count && !sorted[p].nestedCanvas && sorted[p].materialID == material)
        {
            const UIRenderItem& first = sorted[p];
            UISubBatch sub;
            FillProperties(first, sub.properties);
            sub.primitiveKind = 0;
            sub.firstIndexByte = indices * 2;
            sub.baseVertex = vertices;
            uint32_t sum = 0;
            int32_t q = p;
            for (; q < count; ++q)
            {
                const UIRenderItem& item = sorted[q];
                if (q != p && !CanShareBatch(first, item))
                    break;
                UIDrawItem& draw = out.drawItems[static_cast<size_t>(q)];
                if (!item.visible)
                    continue;
                const uint32_t c = item.subMesh.vertexCount;
                if (c > kMaxSubBatchVertices)
                {
                    // No sub-batch can index it: left out rather than starting sub-batches without end.
                    if (!g_ReportedLargeItem.exchange(true))
                        ReportLogEntry("A UI element has more than 65535 vertices; it is not drawn.", __LINE__,
                                       kLogModeWarning);
                    continue;
                }
                if (sum + c > kMaxSubBatchVertices)
                    break;
                draw.meshData = item.meshData;
                draw.firstVertex = item.subMesh.firstVertex;
                draw.vertexCount = c;
                draw.firstIndexByte = item.subMesh.firstByte;
                draw.indexCount = item.subMesh.indexCount;
                draw.transform = item.transform;
                draw.vertexBase = sub.baseVertex;
                ComputeDrawColor(canvasColor, item, linear, draw.color);
                draw.enabled = 1;
                vertices += c;
                indices += item.subMesh.indexCount;
                sum += c;
                out.bounds.Encapsulate(item.canvasBounds);
            }
            sub.vertexCount = vertices - sub.baseVertex;
            sub.indexCount = indices - sub.firstIndexByte / 2;
            out.subBatches.push_back(sub);
            ++made;
            p = q;
        }
        out.batches[out.batches.size() - 1].subBatchCount = made;
    }
}
} // namespace UI
