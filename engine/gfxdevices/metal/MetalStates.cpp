/*
 * Translates the engine's blend, depth, stencil and vertex-channel settings into Metal's numbers
 * and builds state objects from them, one per distinct key. Both caches look the key up first and,
 * on a miss, fill a descriptor, create the object and store what the device returns, null
 * included, so a failure is not repeated at every request. The conversion functions answer input
 * outside their range with a fixed value. The caches own the objects until they are destroyed,
 * except that EvictProgram drops a program's pipelines early.
 */
#include "engine/gfxdevices/metal/MetalStates.h"

#include <cstdio>

#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/metal/GpuProgramMetal.h"
#include "engine/gfxdevices/metal/MetalCaps.h"

// By the table factor 5 becomes 4 and 10 becomes 5; 11 and above give 1.
uint32_t MetalBlendFactor(uint8_t f)
{
    static const uint32_t kTable[11] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
    return f < 11 ? kTable[f] : 1u;
}

uint32_t MetalBlendOperation(uint8_t op)
{
    return op <= 4 ? op : 0u; // the logical and advanced operations draw as Add
}

// Values 1 to 8 move down by one (4 gives 3, less or equal), while 0 and anything above 8 give 7,
// which always passes.
uint32_t MetalCompareFunction(uint8_t f)
{
    static const uint32_t kTable[9] = {7, 0, 1, 2, 3, 4, 5, 6, 7};
    return f < 9 ? kTable[f] : 7u;
}

// The word holds the stream in bits 0 to 7, the byte offset in 8 to 15, the kind in 16 to 23 and
// the dimension in 24 to 31. 0x03000C01 has kind 0 and dimension 3, so the format is 27 + 3 = 30,
// three floats. Combinations without a format give 0, Metal's invalid one; kind 2 ignores the
// dimension.
uint32_t MetalVertexFormat(uint32_t word)
{
    const uint32_t kind = (word >> 16) & 0xFF;
    const uint32_t dimension = (word >> 24) & 0xFF;
    switch (kind)
    {
    case 0:
        return dimension >= 1 && dimension <= 4 ? 27 + dimension : 0;
    case 1:
        return dimension >= 2 && dimension <= 4 ? 23 + dimension : 0;
    case 2:
        return 9;
    case 3:
        return dimension >= 2 && dimension <= 4 ? dimension - 1 : 0;
    default:
        return 0;
    }
}

// ---- Depth-stencil states ------------------------------------------------------------------------------

MetalDepthStencilCache::~MetalDepthStencilCache()
{
    for (auto& [key, state] : m_States)
        if (state != nullptr)
            state->release();
}

// The lookup goes by the key alone, so a state keeps the swapFaces of the call that built it; ask
// for one key with one value. A missing descriptor class or device gives null without storing it,
// so a later call tries again.
mtl::DepthStencilState* MetalDepthStencilCache::Get(const MetalDepthStencilKey& key, bool swapFaces)
{
    auto it = m_States.find(key);
    if (it != m_States.end())
        return it->second;
    const MetalClassTable& classes = GetMetalClasses();
    if (classes.depthStencilDescriptor == nullptr || classes.stencilDescriptor == nullptr ||
        m_Device == nullptr)
        return nullptr;
    // A side left null has no stencil test in Metal.
    mtl::Ref<mtl::StencilDescriptor> front, back;
    if (key.stencil != nullptr && key.hasStencil)
    {
        const GfxStencilState& s = key.stencil->sourceState;
        auto make = [&](uint8_t compare, uint8_t pass, uint8_t fail, uint8_t zfail)
        {
            auto* d = static_cast<mtl::StencilDescriptor*>(classes.stencilDescriptor->newObject());
            d->setStencilCompareFunction(MetalCompareFunction(compare));
            // Metal's stencil operations run from 0 to 7; the mask brings other values into that
            // range, 9 becoming 1.
            d->setStencilFailureOperation(fail & 7);
            d->setDepthFailureOperation(zfail & 7);
            d->setDepthStencilPassOperation(pass & 7);
            d->setReadMask(s.readMask);
            d->setWriteMask(s.writeMask);
            return mtl::Ref<mtl::StencilDescriptor>::Adopt(d);
        };
        // The compare functions decide which sides test; the enable byte is not read.
        if (s.stencilFuncFront != 0)
            front =
                make(s.stencilFuncFront, s.stencilPassOpFront, s.stencilFailOpFront, s.stencilZFailOpFront);
        if (s.stencilFuncBack != 0)
            back = make(s.stencilFuncBack, s.stencilPassOpBack, s.stencilFailOpBack, s.stencilZFailOpBack);
    }
    mtl::Ref<mtl::DepthStencilDescriptor> desc = mtl::Ref<mtl::DepthStencilDescriptor>::Adopt(
        static_cast<mtl::DepthStencilDescriptor*>(classes.depthStencilDescriptor->newObject()));
    const GfxDepthState depth = key.depth != nullptr ? key.depth->sourceState : GfxDepthState();
    desc->setDepthCompareFunction(MetalCompareFunction(depth.depthFunc));
    // Without a depth attachment (hasDepth 0) writing stays off whatever the state asks for.
    desc->setDepthWriteEnabled(depth.depthWrite != 0 && key.hasDepth != 0);
    // A null side moves too: a test on the front alone becomes one on the back alone.
    if (swapFaces && key.invertProjection)
        std::swap(front, back);
    desc->setFrontFaceStencil(front.Get());
    desc->setBackFaceStencil(back.Get());
    char label[32];
    std::snprintf(label, sizeof(label), "DepthState_#%i", int(m_States.size()));
    desc->setLabel(label);
    mtl::DepthStencilState* state = m_Device->newDepthStencilStateWithDescriptor(desc.Get());
    if (state != nullptr)
        state->setLabel(label);
    m_States.emplace(key, state);
    return state;
}

// ---- Pipeline states
// ---------------------------------------------------------------------------------------

MetalPipelineCache::~MetalPipelineCache()
{
    for (auto& [key, state] : m_States)
        if (state != nullptr)
            state->release();
}

mtl::RenderPipelineState* MetalPipelineCache::Get(const MetalPipelineKey& key)
{
    auto it = m_States.find(key);
    if (it != m_States.end())
        return it->second;
    mtl::RenderPipelineState* state = Build(key);
    // A failing combination is stored too: it is built and reported once.
    m_States.emplace(key, state);
    return state;
}

// Keys hold program pointers, so this has to run before a program's memory can be reused: a new
// program at the same address would find the old pipeline. The program's stored failures go as
// well.
void MetalPipelineCache::EvictProgram(const GpuProgramMetal* program)
{
    for (auto it = m_States.begin(); it != m_States.end();)
    {
        if (it->first.vertexProgram == program || it->first.fragmentProgram == program)
        {
            if (it->second != nullptr)
                it->second->release();
            // erase hands back the next entry; the erased iterator can no longer be advanced.
            it = m_States.erase(it);
        }
        else
            ++it;
    }
}

mtl::RenderPipelineState* MetalPipelineCache::Build(const MetalPipelineKey& key)
{
    const MetalClassTable& classes = GetMetalClasses();
    if (m_Device == nullptr || classes.renderPipelineDescriptor == nullptr || key.vertexProgram == nullptr)
        return nullptr;
    // The pool is pushed after the early return and popped at the one exit below, so a new return
    // in between has to pop it too. desc is owned by its Ref and outlives the pop.
    mtl::AutoreleasePoolPush();
    mtl::Ref<mtl::RenderPipelineDescriptor> desc = mtl::Ref<mtl::RenderPipelineDescriptor>::Adopt(
        static_cast<mtl::RenderPipelineDescriptor*>(classes.renderPipelineDescriptor->newObject()));
    desc->setDepthAttachmentPixelFormat(uint32_t(key.depthFormat));
    desc->setStencilAttachmentPixelFormat(uint32_t(key.stencilFormat));
    desc->setSampleCount(key.sampleCount > 0 ? key.sampleCount : 1);
    if (key.sampleCount > 1 && key.blend != nullptr)
        desc->setAlphaToCoverageEnabled(key.blend->sourceState.alphaToMask != 0);
    for (uint32_t i = 0; i < key.colorCount && i < uint32_t(kMaxColorRenderTargets); ++i)
    {
        mtl::RenderPipelineColorAttachmentDescriptor* c = desc->colorAttachment(i);
        c->setPixelFormat(uint32_t(key.colorFormats[i]));
        // Format 0 means no attachment in this slot. The other slots share the one blend state.
        if (key.blend == nullptr || key.colorFormats[i] == 0)
            continue;
        // Factors 1 and 0 with operation 0 and mask 15 leave blending off, and the descriptor's
        // default mask stays. Mask 7 with the same factors turns it on: the source colour is still
        // written unchanged, but red is left out.
        const GfxBlendState& b = key.blend->sourceState;
        // A write mask other than all four channels alone enables blending, so that it applies.
        const bool enabled =
            !(b.srcBlend == 1 && b.dstBlend == 0 && b.srcBlendAlpha == 1 && b.dstBlendAlpha == 0 &&
              b.blendOp == 0 && b.blendOpAlpha == 0 && b.renderTargetWriteMask == 15);
        c->setBlendingEnabled(enabled);
        if (!enabled)
            continue;
        c->setRgbBlendOperation(MetalBlendOperation(b.blendOp));
        c->setAlphaBlendOperation(MetalBlendOperation(b.blendOpAlpha));
        c->setSourceRGBBlendFactor(MetalBlendFactor(b.srcBlend));
        c->setSourceAlphaBlendFactor(MetalBlendFactor(b.srcBlendAlpha));
        c->setDestinationRGBBlendFactor(MetalBlendFactor(b.dstBlend));
        c->setDestinationAlphaBlendFactor(MetalBlendFactor(b.dstBlendAlpha));
        // The engine's mask and Metal's both have red in bit 3, then green, blue and alpha in bit 0.
        c->setWriteMask(b.renderTargetWriteMask);
    }
    // A missing fragment program is allowed and gives a pipeline that runs the vertex stage alone.
    desc->setVertexFunction(key.vertexProgram->GetFunction());
    desc->setFragmentFunction(key.fragmentProgram != nullptr ? key.fragmentProgram->GetFunction() : nullptr);
    if (key.fragmentProgram != nullptr && !key.fragmentProgram->GetName().empty())
        desc->setLabel(key.fragmentProgram->GetName());
    // Vertex attributes: stream s at buffer index s + 1 (index 0 carries the constants); the default
    // channel's stream 4 at index 5, one constant value for every vertex.
    mtl::Ref<mtl::VertexDescriptor> vertexDesc;
    if (classes.vertexDescriptor != nullptr)
        vertexDesc = mtl::Ref<mtl::VertexDescriptor>::Adopt(
            static_cast<mtl::VertexDescriptor*>(classes.vertexDescriptor->newObject()));
    bool streamUsed[5] = {};
    for (uint32_t a = 0; vertexDesc && a < 16; ++a)
    {
        if ((key.attributeMask & (1u << a)) == 0)
            continue;
        uint32_t word = key.attributeChannels[a];
        // A dimension of 0 marks an absent channel; the attribute then reads the default channel,
        // so the shader's input still has a source.
        if ((word >> 24) == 0)
            word = kMetalDefaultChannel;
        const uint32_t stream = word & 0xFF;
        mtl::VertexAttributeDescriptor* attribute = vertexDesc->attribute(a);
        attribute->setFormat(MetalVertexFormat(word));
        attribute->setOffset((word >> 8) & 0xFF);
        attribute->setBufferIndex(stream + 1);
        if (stream < 5)
            streamUsed[stream] = true;
    }
    // A stream gets a layout when an attribute reads it and its stride is not 0; step function 1
    // with rate 1 advances it for each vertex.
    for (uint32_t s = 0; vertexDesc && s < 4; ++s)
        if (streamUsed[s] && key.strides[s] != 0)
        {
            mtl::VertexBufferLayoutDescriptor* layout = vertexDesc->layout(s + 1);
            layout->setStride(key.strides[s]);
            layout->setStepFunction(1);
            layout->setStepRate(1);
        }
    if (vertexDesc && streamUsed[4])
    {
        mtl::VertexBufferLayoutDescriptor* layout = vertexDesc->layout(5);
        layout->setStride(16);
        // Step function 0 is constant, for which Metal wants a step rate of 0.
        layout->setStepFunction(0);
        layout->setStepRate(0);
    }
    desc->setVertexDescriptor(vertexDesc.Get());
    mtl::Error* error = nullptr;
    mtl::RenderPipelineState* state = m_Device->newRenderPipelineStateWithDescriptor(desc.Get(), &error);
    // The error's texts are read before the pop, which may free them.
    if (error != nullptr)
        LogConsolePrintf("Metal: Error creating pipeline state: %s\n%s\n",
                         error->localizedDescription()->UTF8String().c_str(),
                         error->localizedFailureReason()->UTF8String().c_str());
    mtl::AutoreleasePoolPop();
    return state;
}
