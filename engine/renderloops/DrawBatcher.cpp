/*
 * Turns a stream of render nodes into single or grouped renderer callbacks under one applied
 * shader pass. A caller creates the batcher, applies a pass, adds nodes and ends with a flush,
 * since AddNode leaves batchable nodes waiting in the queue. The pass record and flags that
 * ApplyPass sets are read when the queue is drawn, so the queue has to be flushed before another
 * pass is applied. DrawNodeNow goes past the queue and applies its own pass for one node.
 */
#include "engine/renderloops/DrawBatcher.h"

#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderRuntime.h"

// Keeps plain pointers to the node queue and the device, so both must outlive the batcher.
void CreateDrawBatcher(DrawBatcher& batcher, const RenderNodeQueue& nodes, GfxDevice& device, bool batching)
{
    CreateDynamicPropertySheet(batcher.m_Properties, device);
    batcher.m_Batching = batching;
    batcher.m_Jobified = false;
    batcher.m_Nodes = &nodes;
    batcher.m_Device = &device;
    batcher.m_HasPass = false;
    batcher.m_Flags = 0;
    batcher.m_DrawOne = nullptr;
    batcher.m_DrawMany = nullptr;
    batcher.m_PropertyHash = 0;
    batcher.m_Queue.clear();
    batcher.m_Queue.reserve(128);
}

const ShaderChannelsRecord* ApplyPass(DrawBatcher& batcher, const SharedMaterialData& material,
                                      GlobalShaderState& state, Shader& shader, int32_t passIndex,
                                      int32_t subShader, bool multiPass, float lodFade,
                                      Tintwork::PreparedGrabMap* grabs)
{
    // Cleared before the checks, so each early return leaves the batcher without a pass and
    // AddNode then ignores its nodes.
    batcher.m_HasPass = false;
    Tintwork::RuntimeShader* parsed = shader.GetParsedShader();
    if (parsed == nullptr || subShader < 0 || subShader >= parsed->GetSubShaderCount())
        return nullptr;
    Tintwork::SubShader& sub = parsed->GetSubShader(subShader);
    if (passIndex < 0 || passIndex >= sub.GetPassCount())
        return nullptr;
    Tintwork::DrawContext context;
    context.keywords = state.keywords;
    // The material's keywords are merged into a copy, so they do not leak into the global state
    // used for the next material.
    context.keywords.bits[0] |= material.keywords.bits[0];
    context.keywords.bits[1] |= material.keywords.bits[1];
    context.globals = &state.properties;
    context.jobified = batcher.m_Jobified;
    // The pass's Stencil block (or its absence) is in force for the draw; loops that keep a stencil scheme
    // of their own (the G-buffer) set it after the pass.
    context.applyStencil = true;
    const Tintwork::ChannelAssignment* channels =
        Tintwork::Pass::ApplyPass(*sub.GetPass(passIndex), material.stateKey, &material.properties, context,
                                  shader.GetInstanceID(), grabs, nullptr, *batcher.m_Device);
    if (channels == nullptr)
        return nullptr;
    batcher.m_Device->GetFrameStats().GetDrawCounters().setPassCalls++;
    batcher.m_Pass.sourceMap = 0;
    batcher.m_Pass.channelMask = channels->sourceMask & 0xFFu;
    batcher.m_HasPass = true;
    // Multi-pass does not stop nodes from being queued; it only turns off dynamic batching in
    // FlushBatch.
    batcher.m_Flags = (shader.IsBatchingDisabled(lodFade) ? 0 : kBatcherPassAllowsBatching) |
                      (multiPass ? kBatcherMultiPass : 0);
    return &batcher.m_Pass;
}

void ForgetPass(DrawBatcher& batcher)
{
    batcher.m_HasPass = false;
}

namespace
{
void DrawOne(DrawBatcher& batcher, const NodeBatchEntry& pair)
{
    const RenderNode& node = (*batcher.m_Nodes)[pair.nodeIndex];
    // The batcher's own device takes the matrix: depth slices run side by side, each on the device it was
    // given.
    batcher.m_Device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    if (node.drawOne != nullptr)
        node.drawOne(*batcher.m_Nodes, pair.nodeIndex, batcher.m_Pass, pair.subMeshIndex);
    ++batcher.m_SingleDraws;
}
} // namespace

void AddNode(DrawBatcher& batcher, const NodeBatchEntry& pair)
{
    if (!batcher.m_HasPass)
        return;
    batcher.m_Properties.sheet.SendPending(*batcher.m_Device);
    const RenderNode& node = (*batcher.m_Nodes)[pair.nodeIndex];
    // The queue holds nodes of one callback pair, because FlushBatch calls the first node's
    // drawMany for all of them. Two nodes sharing callbacks, followed by one with others, are
    // flushed as a pair before the third is handled.
    if (node.drawOne != batcher.m_DrawOne || node.drawMany != batcher.m_DrawMany)
    {
        FlushBatch(batcher);
        batcher.m_DrawOne = node.drawOne;
        batcher.m_DrawMany = node.drawMany;
    }
    // A node that cannot be batched is drawn right away; the queue goes first so that draws keep
    // the order of adding.
    if ((batcher.m_Flags & kBatcherPassAllowsBatching) == 0 || (node.nodeFlags & 1) == 0)
    {
        FlushBatch(batcher);
        DrawOne(batcher, pair);
        return;
    }
    if (batcher.m_Queue.empty())
        batcher.m_PropertyHash = node.propertyHash;
    batcher.m_Queue.push_back(pair);
}

void FlushBatch(DrawBatcher& batcher)
{
    const uint32_t count = static_cast<uint32_t>(batcher.m_Queue.size());
    if (count == 0)
        return;
    // A lone node takes the single-draw path, so drawMany gets at least two entries.
    if (count == 1)
        DrawOne(batcher, batcher.m_Queue[0]);
    else
    {
        const RenderNode& first = (*batcher.m_Nodes)[batcher.m_Queue[0].nodeIndex];
        NodeBatch batch;
        // The batch borrows the queue's memory and is valid only until the clear below, so a
        // callback must not keep the pointer.
        batch.entries = batcher.m_Queue.data();
        batch.count = count;
        batch.dynamicBatching = batcher.m_Batching && (batcher.m_Flags & kBatcherMultiPass) == 0;
        if (first.drawMany != nullptr)
            first.drawMany(*batcher.m_Nodes, batch, batcher.m_Pass);
        ++batcher.m_BatchCalls;
    }
    batcher.m_Queue.clear();
}

// Replaces the batcher's pass record and flags through ApplyPass, so nodes still queued would be
// drawn with this pass; flush first.
void DrawNodeNow(DrawBatcher& batcher, const SharedMaterialData& material, GlobalShaderState& state,
                 Shader& shader, int32_t passIndex, int32_t subShader, uint32_t nodeIndex, int32_t subMesh,
                 bool useMotionVectors)
{
    const RenderNode& node = (*batcher.m_Nodes)[nodeIndex];
    const ShaderChannelsRecord* pass =
        ApplyPass(batcher, material, state, shader, passIndex, subShader, false, node.lodFade, nullptr);
    // Sent even when the pass failed, so this node's values do not stay pending and reach a later
    // draw.
    batcher.m_Properties.sheet.SendPending(*batcher.m_Device);
    if (pass == nullptr)
        return;
    batcher.m_Device->SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    if (useMotionVectors && node.drawMotionVectors != nullptr)
        node.drawMotionVectors(*batcher.m_Nodes, nodeIndex, *pass, subMesh);
    else if (node.drawOne != nullptr)
        node.drawOne(*batcher.m_Nodes, nodeIndex, *pass, subMesh);
    ++batcher.m_SingleDraws;
}

void SetOddNegativeScaleSign(GfxDevice& device, bool odd)
{
    // Looked up on the first call and reused; a negative index means there is no such parameter
    // and nothing is written.
    static const int32_t s_Index = FindBuiltinShaderParam(kBuiltinVector, "torvo_WorldTransformParams");
    if (s_Index < 0)
        return;
    device.GetBuiltinParamValues().vectors[s_Index].w = odd ? -1.0f : 1.0f;
}
