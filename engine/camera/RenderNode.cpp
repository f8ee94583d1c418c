#include "engine/camera/RenderNode.h"

#include <algorithm>
#include <cstdlib>

#include "engine/gfx/GfxDevice.h"

RenderNodeMaterialHooks& GetRenderNodeMaterialHooks()
{
    static RenderNodeMaterialHooks s_Hooks;
    return s_Hooks;
}

void SetupObjectMatrix(const Matrix4x4f& worldMatrix, uint32_t transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(worldMatrix, transformType);
}

void RenderNode::DisableProbes()
{
    rendererData.m_RendererFlags &= ~(0xFu << kRendererReflectionProbeUsageShift);
    lightProbeProxyVolumeIndex = 0xFFFF;
    sortIndex = 0xFFFF;
    reflectionProbeIndex = 0xFFFF;
    reflectionProbeImportance = 0xFFFF;
}

void* RenderNodePageBlock::Allocate(size_t size)
{
    size = (size + 7) & ~size_t(7);
    if (m_Current == nullptr || m_Used + size > m_Capacity)
    {
        const size_t capacity = std::max(size, kMinimumPageSize);
        m_Current = static_cast<char*>(std::malloc(capacity));
        m_Pages.push_back(m_Current);
        m_Used = 0;
        m_Capacity = capacity;
    }
    void* result = m_Current + m_Used;
    m_Used += size;
    return result;
}

void RenderNodePageBlock::FreeAll()
{
    for (void* page : m_Pages)
        std::free(page);
    m_Pages.clear();
    m_Current = nullptr;
    m_Used = 0;
    m_Capacity = 0;
}

void RenderNodeQueue::Clear()
{
    const RenderNodeMaterialHooks& hooks = GetRenderNodeMaterialHooks();
    for (uint32_t i = 0; i < size(); ++i)
    {
        if (m_Nodes[i].release != nullptr)
            m_Nodes[i].release(*this, i);
        RenderNode& node = m_Nodes[i];
        if (node.rendererData.m_CustomProperties != nullptr && hooks.releasePropertySheet != nullptr)
            hooks.releasePropertySheet(node.rendererData.m_CustomProperties);
        node.rendererData.m_CustomProperties = nullptr;
        if (node.materials != nullptr && hooks.release != nullptr)
            for (int32_t m = 0; m < node.materialCount; ++m)
                hooks.release(node.materials[m]);
        node.materials = nullptr;
    }
    m_Nodes.clear();
    for (RenderNodePageBlock* block : m_PageBlocks)
        delete block;
    m_PageBlocks.clear();
    m_ValidNodeCount = 0;
    m_ExtraNodeCount = 0;
}

RenderNodePageBlock& RenderNodeQueue::AddPageBlock()
{
    RenderNodePageBlock* block = new RenderNodePageBlock();
    m_PageBlocks.push_back(block);
    return *block;
}
