#include "engine/camera/RenderNode.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "engine/camera/SharedLightmapSettingsData.h"
#include "engine/core/math/Vector4.h"
#include "engine/core/memory/PageAllocator.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderPropertySheet.h"

RenderNodeMaterialHooks& GetRenderNodeMaterialHooks()
{
    static RenderNodeMaterialHooks s_Hooks;
    return s_Hooks;
}

void SetupObjectMatrix(const Matrix4x4f& worldMatrix, uint32_t transformType)
{
    GetGfxDevice().SetWorldMatrixAndType(worldMatrix, transformType);
}

namespace
{
constexpr uint16_t kNoLightmap = 0xFFFE;
constexpr uint16_t kNoRealtimeLightmap = 0xFFFF;

void SetKeyword(ShaderKeywordSet& keywords, int32_t index, bool on)
{
    if (index < 0)
        return;
    if (on)
        keywords.Enable(index);
    else
        keywords.Disable(index);
}

// Looked up on every use (only lightmapped nodes bind): the built-in tables may be made after the first
// draw asked.
void BindBuiltinTexture(BuiltinShaderParamValues& values, const char* name, uint32_t textureID)
{
    const int32_t slot = FindBuiltinShaderParam(kBuiltinTexture, name);
    if (slot < 0 || slot >= kBuiltinTextureCount)
        return;
    values.textures[slot].texture.m_ID = textureID;
    values.textures[slot].dimension = 2;
}
} // namespace

void SetupNodeLightmaps(const SharedLightmapSettingsData* lightmaps, uint16_t staticIndex, uint16_t dynamicIndex,
                        ShaderKeywordSet& keywords, BuiltinShaderParamValues& values)
{
    // The lightmap keywords are built-ins: their positions never change.
    static const int32_t kLightmapOff = ShaderKeywords::GetKeywordIndex("LIGHTMAP_OFF");
    static const int32_t kLightmapOn = ShaderKeywords::GetKeywordIndex("LIGHTMAP_ON");
    static const int32_t kDirCombined = ShaderKeywords::GetKeywordIndex("DIRLIGHTMAP_COMBINED");
    static const int32_t kDirSeparate = ShaderKeywords::GetKeywordIndex("DIRLIGHTMAP_SEPARATE");
    static const int32_t kDynamicOff = ShaderKeywords::GetKeywordIndex("DYNAMICLIGHTMAP_OFF");
    static const int32_t kDynamicOn = ShaderKeywords::GetKeywordIndex("DYNAMICLIGHTMAP_ON");

    const bool baked = staticIndex < kNoLightmap;
    const bool realtime = dynamicIndex != kNoRealtimeLightmap;
    const int32_t mode = lightmaps != nullptr ? lightmaps->GetLightmapsMode() : 1;
    SetKeyword(keywords, kDirCombined, false);
    SetKeyword(keywords, kDirSeparate, false);
    if (baked || realtime)
    {
        SetKeyword(keywords, kDirSeparate, mode == 2);
        SetKeyword(keywords, kDirCombined, mode == 1);
    }

    SetKeyword(keywords, kLightmapOff, !baked);
    SetKeyword(keywords, kLightmapOn, baked);
    if (baked)
    {
        SharedLightmapSettingsData::LightmapTextures pair{0, 0};
        if (lightmaps != nullptr && staticIndex < lightmaps->GetLightmapCount())
            pair = lightmaps->GetLightmaps()[staticIndex];
        BindBuiltinTexture(values, "torvo_Lightmap", pair.lightmap);
        BindBuiltinTexture(values, "torvo_LightmapInd", pair.indirectLightmap);
    }

    SetKeyword(keywords, kDynamicOff, !realtime);
    SetKeyword(keywords, kDynamicOn, realtime);
    if (realtime)
    {
        SharedLightmapSettingsData::RealtimeLightmapTextures triple{{0, 0, 0}};
        if (lightmaps != nullptr && dynamicIndex < lightmaps->GetRealtimeLightmapCount())
            triple = lightmaps->GetRealtimeLightmaps()[dynamicIndex];
        BindBuiltinTexture(values, "torvo_DynamicLightmap", triple.textures[0]);
        if (mode != 0)
            BindBuiltinTexture(values, "torvo_DynamicDirectionality", triple.textures[1]);
        if (mode == 2)
            BindBuiltinTexture(values, "torvo_DynamicNormal", triple.textures[2]);
    }
}

void SetLightmapDecodeValues(const Vector4f& baked, const Vector4f& realtime, ShaderPropertySheet& sheet)
{
    static const FastPropertyName kBaked("torvo_Lightmap_HDR");
    static const FastPropertyName kRealtime("torvo_DynamicLightmap_HDR");
    const float bakedValues[4] = {baked.x, baked.y, baked.z, baked.w};
    const float realtimeValues[4] = {realtime.x, realtime.y, realtime.z, realtime.w};
    sheet.SetVector(kBaked, bakedValues);
    sheet.SetVector(kRealtime, realtimeValues);
}

void RenderNode::DisableProbes()
{
    rendererData.m_RendererFlags &= ~(0xFu << kRendererReflectionProbeUsageShift);
    lightProbeProxyVolumeIndex = 0xFFFF;
    sortIndex = 0xFFFF;
    reflectionProbeIndex = 0xFFFF;
    reflectionProbeImportance = 0xFFFF;
}

namespace
{
const char kRenderNodeQueuePages[] = "RenderNodeQueue";

PageAllocator* NewRenderNodePageAllocator()
{
    return new PageAllocator(kMemRenderer, kRenderNodeQueuePages);
}

void DeleteRenderNodePageAllocator(PageAllocator* pages)
{
    if (pages == nullptr)
        return;
    pages->ReleaseAllPages();
    delete pages;
}
} // namespace

RenderNodePageBlock::RenderNodePageBlock(PageAllocator* pages) : m_PageAllocator(pages) {}

RenderNodePageBlock::~RenderNodePageBlock()
{
    DeleteRenderNodePageAllocator(m_OwnPageAllocator);
}

void* RenderNodePageBlock::Allocate(size_t size)
{
    size = (size + 7) & ~size_t(7);
    if (m_Current == nullptr || m_Used + size > m_Capacity)
    {
        if (m_PageAllocator == nullptr)
            m_PageAllocator = m_OwnPageAllocator = NewRenderNodePageAllocator();
        const size_t capacity = std::max(size, kMinimumPageSize);
        char* page = static_cast<char*>(m_PageAllocator->AllocatePage(static_cast<int32_t>(capacity)));
        if (page == nullptr)
            return nullptr; // the allocator reported that its page table is full
        m_Current = page;
        m_Pages.push_back(m_Current);
        m_Used = 0;
        m_Capacity = capacity;
    }
    void* result = m_Current + m_Used;
    m_Used += size;
    return result;
}

void RenderNodePageBlock::Reset()
{
    if (m_Pages.empty())
        return;
    void* first = m_Pages[0];
    const bool keepFirst = m_Pages.size() == 1 && m_Capacity == kMinimumPageSize;
    if (!keepFirst)
    {
        ForgetPages();
        return;
    }
    m_Current = static_cast<char*>(first);
    m_Used = 0;
    m_Capacity = kMinimumPageSize;
}

void RenderNodePageBlock::ForgetPages()
{
    m_Pages.clear();
    m_Current = nullptr;
    m_Used = 0;
    m_Capacity = 0;
}

namespace
{
// The storage a released queue leaves for the next one: its node array (the largest one kept), and its
// page blocks with the page allocator their pages belong to. A frame's queue thus takes the room of the
// frames before it instead of growing from nothing each frame. Freed at shut-down.
struct SpareQueueStorage
{
    std::mutex lock;
    dynamic_array<RenderNode> nodes{kMemRenderer};
    dynamic_array<RenderNodePageBlock*> blocks{kMemRenderer};
    PageAllocator* pages = nullptr;
};
constexpr size_t kMaxSpareBlocks = 64;

SpareQueueStorage& GetSpareQueueStorage()
{
    // Never destroyed at exit: the shut-down pass empties it while the memory manager still runs.
    static SpareQueueStorage* s_Storage = new SpareQueueStorage();
    return *s_Storage;
}

void FreeSpareQueueStorage(void*)
{
    SpareQueueStorage& spare = GetSpareQueueStorage();
    std::lock_guard<std::mutex> guard(spare.lock);
    spare.nodes = dynamic_array<RenderNode>(kMemRenderer);
    for (RenderNodePageBlock* block : spare.blocks)
        delete block;
    spare.blocks = dynamic_array<RenderNodePageBlock*>(kMemRenderer);
    DeleteRenderNodePageAllocator(spare.pages);
    spare.pages = nullptr;
}

const int s_SpareQueueStorageRegistered =
    GetStaticCallbackList().Register(0, nullptr, &FreeSpareQueueStorage, 0, nullptr);
} // namespace

RenderNodeQueue::RenderNodeQueue()
{
    SpareQueueStorage& spare = GetSpareQueueStorage();
    std::lock_guard<std::mutex> guard(spare.lock);
    m_Nodes = std::move(spare.nodes);
    m_SpareBlocks = std::move(spare.blocks);
    m_PageAllocator = spare.pages;
    spare.nodes = dynamic_array<RenderNode>(kMemRenderer);
    spare.blocks = dynamic_array<RenderNodePageBlock*>(kMemRenderer);
    spare.pages = nullptr;
}

RenderNodeQueue::~RenderNodeQueue()
{
    Clear();
    SpareQueueStorage& spare = GetSpareQueueStorage();
    std::lock_guard<std::mutex> guard(spare.lock);
    if (m_Nodes.capacity() > spare.nodes.capacity())
        m_Nodes.swap(spare.nodes);
    // The blocks and their pages go on together to the next queue, unless another queue already left its
    // own: then this queue's pages are released with its allocator.
    const bool keep = spare.pages == nullptr && spare.blocks.empty();
    if (keep)
    {
        spare.pages = m_PageAllocator;
        for (RenderNodePageBlock* block : m_SpareBlocks)
        {
            if (spare.blocks.size() < kMaxSpareBlocks)
                spare.blocks.push_back(block);
            else
                delete block; // its page stays with the allocator until the next trim
        }
    }
    else
    {
        for (RenderNodePageBlock* block : m_SpareBlocks)
            delete block;
        DeleteRenderNodePageAllocator(m_PageAllocator);
    }
    m_PageAllocator = nullptr;
    m_SpareBlocks.clear();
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
    // The blocks stay with the queue, emptied, for the next build, which takes them in the same order.
    for (size_t i = m_PageBlocks.size(); i-- > 0;)
    {
        m_PageBlocks[i]->Reset();
        m_SpareBlocks.push_back(m_PageBlocks[i]);
    }
    m_PageBlocks.clear();
    // Pages the blocks let go of (a block that needed more than one page, or a larger one) are released only
    // with all the others: then every block starts its next page afresh. So the queue holds no more pages
    // than one build needed.
    if (m_PageAllocator != nullptr)
    {
        size_t held = 0;
        for (RenderNodePageBlock* block : m_SpareBlocks)
            held += block->GetPageCount();
        if (size_t(m_PageAllocator->GetPageCount()) > held)
        {
            m_PageAllocator->ReleaseAllPages();
            for (RenderNodePageBlock* block : m_SpareBlocks)
                block->ForgetPages();
        }
    }
    m_ValidNodeCount = 0;
    m_ExtraNodeCount = 0;
}

RenderNodePageBlock& RenderNodeQueue::AddPageBlock()
{
    RenderNodePageBlock* block = nullptr;
    if (!m_SpareBlocks.empty())
    {
        block = m_SpareBlocks.back();
        m_SpareBlocks.pop_back();
    }
    else
    {
        if (m_PageAllocator == nullptr)
            m_PageAllocator = NewRenderNodePageAllocator();
        block = new RenderNodePageBlock(m_PageAllocator);
    }
    m_PageBlocks.push_back(block);
    return *block;
}
