#include "engine/camera/CanvasBatchData.h"

#include <algorithm>

#include "engine/camera/RenderNode.h"
#include "engine/gfx/GfxDevice.h"

namespace
{
void ReleaseBatchSheet(ShaderPropertySheet* sheet)
{
    if (sheet == nullptr)
        return;
    if (const auto release = GetRenderNodeMaterialHooks().releasePropertySheet)
        release(sheet);
}
} // namespace

void CanvasBatchData::DropBatchSheets()
{
    const size_t count = m_BatchCount > 0 ? std::min((size_t)m_BatchCount, m_Batches.size()) : 0;
    for (size_t i = 0; i < count; ++i)
    {
        ReleaseBatchSheet(m_Batches[i].sheet);
        m_Batches[i].sheet = nullptr;
    }
    m_BatchCount = 0;
}

void CanvasBatchData::Release()
{
    // The device ignores a handle that is no longer live.
    if (m_GeometryHandle != 0 && IsGfxDevice())
        GetGfxDevice().EndGeometryJob(m_GeometryHandle);
    // The records' references are this data's to drop: the next build finds no valid record.
    DropBatchSheets();
    for (ShaderPropertySheet* sheet : m_SheetPool)
        ReleaseBatchSheet(sheet);
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->Release();
    if (m_IndexBuffer != nullptr)
        m_IndexBuffer->Release();
    m_Elements.destroy();
    m_Batches.destroy();
    m_SheetPool.destroy();
    m_BuildStamp = 0;
    m_GeometryHandle = 0;
    m_BatchCount = 0;
    m_VertexBuffer = nullptr;
    m_IndexBuffer = nullptr;
}
