#pragma once
// The final blit: a fixed pipeline with which the app shell copies an off-screen colour target over the
// drawable's texture before presenting. Its pipeline is made for the target's pixel format and kept until a
// target of another format comes.
#include "platform/metal/Metal.h"

class MetalFinalBlit
{
public:
    explicit MetalFinalBlit(mtl::Device* device) : m_Device(device) {}
    MetalFinalBlit(const MetalFinalBlit&) = delete;
    MetalFinalBlit& operator=(const MetalFinalBlit&) = delete;

    // Builds the functions, the quad and the vertex layout once, and a pipeline for the target's format when
    // the last target's differs; false when the vertex function is missing.
    bool Prepare(mtl::Texture* target);
    // Copies the source over the whole last target in a pass of its own (load don't care, store); without a
    // source or a pipeline the pass ends without drawing.
    void Draw(mtl::CommandBuffer* commandBuffer, mtl::Texture* source);

    mtl::RenderPipelineState* GetPipelineState() const { return m_PipelineState.Get(); }
    int32_t PipelinesBuilt() const { return m_PipelinesBuilt; }

private:
    mtl::Device* m_Device;
    mtl::Ref<mtl::Function> m_VertexFunction, m_FragmentFunction;
    mtl::Ref<mtl::Buffer> m_QuadVertices, m_QuadIndices;
    mtl::Ref<mtl::VertexDescriptor> m_VertexDescriptor;
    mtl::Ref<mtl::SamplerState> m_Sampler; // clamp to edge, linear
    mtl::Ref<mtl::RenderPipelineState> m_PipelineState;
    mtl::Ref<mtl::Texture> m_LastTarget;
    int32_t m_PipelinesBuilt = 0;
};
