/*
 * Copies one texture over another by drawing a textured quad that fills the target. Prepare must
 * come first: it compiles the shaders, creates the fixed objects, matches the pipeline to the
 * target's pixel format and remembers the target. Draw then records a render pass into that
 * remembered target, taking only the source as a new input. Both wrap their Metal calls in an
 * autorelease pool, and their early returns come before the push so that pushes and pops stay
 * paired.
 */
#include "engine/gfxdevices/metal/MetalFinalBlit.h"

#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/metal/MetalCaps.h"

namespace
{
const char kFinalBlitSource[] = R"(#version 310 es
#pragma torvo_function vprog vertex
layout(location = 0) in vec4 in_pos;
out vec2 uv;
void main() { gl_Position = vec4(in_pos.xy, 0.0, 1.0); uv = in_pos.zw; }
#pragma torvo_function fshader fragment
layout(binding = 16) uniform mediump sampler2D blit_tex;
in vec2 uv;
layout(location = 0) out mediump vec4 colour;
void main() { colour = texture(blit_tex, uv); }
)";

// (x, y, u, v): top-left, bottom-left, bottom-right, top-right; texture row 0 at the top.
const float kQuadVertices[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
// Two triangles sharing the diagonal from top-left (0) to bottom-right (2); together they cover
// clip space from -1 to 1 on both axes.
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};
} // namespace

bool MetalFinalBlit::Prepare(mtl::Texture* target)
{
    if (m_Device == nullptr || target == nullptr)
        return false;
    mtl::AutoreleasePoolPush();
    // The vertex function guards all the one-time objects below. If compiling fails it stays
    // empty, so the next Prepare tries the whole group again.
    if (!m_VertexFunction)
    {
        mtl::Error* error = nullptr;
        mtl::Ref<mtl::Library> library = mtl::Ref<mtl::Library>::Adopt(
            m_Device->newLibraryWithSource(mtl::String::stringWithUTF8(kFinalBlitSource), nullptr, &error));
        if (library)
        {
            m_VertexFunction = mtl::Ref<mtl::Function>::Adopt(
                library->newFunctionWithName(mtl::String::stringWithUTF8("vprog")));
            m_FragmentFunction = mtl::Ref<mtl::Function>::Adopt(
                library->newFunctionWithName(mtl::String::stringWithUTF8("fshader")));
        }
        else if (error != nullptr)
            LogConsolePrintf("%s\n%s\n\n", error->localizedDescription()->UTF8String().c_str(),
                             error->localizedFailureReason()->UTF8String().c_str());
        // The buffers are made from copies of the constant arrays, and the sizes come from sizeof,
        // so editing the arrays needs no change here.
        m_QuadVertices = mtl::Ref<mtl::Buffer>::Adopt(
            m_Device->newBufferWithBytes(kQuadVertices, sizeof(kQuadVertices), 0));
        m_QuadIndices =
            mtl::Ref<mtl::Buffer>::Adopt(m_Device->newBufferWithBytes(kQuadIndices, sizeof(kQuadIndices), 0));
        if (const mtl::Class* c = GetMetalClasses().vertexDescriptor)
        {
            m_VertexDescriptor =
                mtl::Ref<mtl::VertexDescriptor>::Adopt(static_cast<mtl::VertexDescriptor*>(c->newObject()));
            // One attribute carries position and texture coordinates together, matching in_pos at
            // location 0. The stride of 16 is its four 4-byte floats, and buffer index 0 is where
            // Draw binds the quad.
            m_VertexDescriptor->attribute(0)->setFormat(31); // float4
            m_VertexDescriptor->attribute(0)->setOffset(0);
            m_VertexDescriptor->attribute(0)->setBufferIndex(0);
            m_VertexDescriptor->layout(0)->setStride(16);
            m_VertexDescriptor->layout(0)->setStepFunction(1);
            m_VertexDescriptor->layout(0)->setStepRate(1);
        }
        if (const mtl::Class* c = GetMetalClasses().samplerDescriptor)
        {
            mtl::Ref<mtl::SamplerDescriptor> sd =
                mtl::Ref<mtl::SamplerDescriptor>::Adopt(static_cast<mtl::SamplerDescriptor*>(c->newObject()));
            // Linear filtering smooths the copy when source and target differ in size. The address
            // modes keep Metal's default, clamp to edge.
            sd->setMinFilter(1);
            sd->setMagFilter(1);
            m_Sampler = mtl::Ref<mtl::SamplerState>::Adopt(m_Device->newSamplerStateWithDescriptor(sd.Get()));
        }
    }
    const bool found = bool(m_VertexFunction);
    // A pipeline is tied to its colour attachment's format, not to one texture, so a new target of
    // the same format reuses it. A missing pipeline also leads here, which means a failed build is
    // tried again on the next call.
    if (found && !(m_LastTarget && m_PipelineState && m_LastTarget->pixelFormat() == target->pixelFormat()))
    {
        const mtl::Class* c = GetMetalClasses().renderPipelineDescriptor;
        mtl::Ref<mtl::RenderPipelineDescriptor> pd =
            c != nullptr ? mtl::Ref<mtl::RenderPipelineDescriptor>::Adopt(
                               static_cast<mtl::RenderPipelineDescriptor*>(c->newObject()))
                         : mtl::Ref<mtl::RenderPipelineDescriptor>();
        // Dropped before the rebuild, so that a failure leaves no pipeline rather than one for the
        // old format; Draw checks for that.
        m_PipelineState.Reset();
        if (pd)
        {
            // The pass Draw opens has a colour attachment only, so the pipeline declares no depth
            // or stencil format and a single sample.
            pd->setDepthAttachmentPixelFormat(0);
            pd->setStencilAttachmentPixelFormat(0);
            pd->setSampleCount(1);
            pd->colorAttachment(0)->setPixelFormat(target->pixelFormat());
            pd->colorAttachment(0)->setBlendingEnabled(false);
            pd->setVertexFunction(m_VertexFunction.Get());
            pd->setFragmentFunction(m_FragmentFunction.Get());
            pd->setVertexDescriptor(m_VertexDescriptor.Get());
            pd->setLabel("Final Blit");
            mtl::Error* error = nullptr;
            m_PipelineState = mtl::Ref<mtl::RenderPipelineState>::Adopt(
                m_Device->newRenderPipelineStateWithDescriptor(pd.Get(), &error));
            // Counts attempts, including those that end in an error.
            ++m_PipelinesBuilt;
            if (error != nullptr)
                LogConsolePrintf("Metal: Error creating pipeline state: %s\n%s\n",
                                 error->localizedDescription()->UTF8String().c_str(),
                                 error->localizedFailureReason()->UTF8String().c_str());
        }
    }
    // Updated only after the format comparison above, which needs the previous target. Draw
    // renders into this texture.
    m_LastTarget = target;
    mtl::AutoreleasePoolPop();
    // True tells only that the vertex function exists; a pipeline error is logged and does not
    // change the answer.
    return found;
}

void MetalFinalBlit::Draw(mtl::CommandBuffer* commandBuffer, mtl::Texture* source)
{
    if (commandBuffer == nullptr || !m_LastTarget)
        return;
    mtl::AutoreleasePoolPush();
    const mtl::Class* c = GetMetalClasses().renderPassDescriptor;
    mtl::Ref<mtl::RenderPassDescriptor> pass =
        c != nullptr ? mtl::Ref<mtl::RenderPassDescriptor>::Adopt(
                           static_cast<mtl::RenderPassDescriptor*>(c->newObject()))
                     : mtl::Ref<mtl::RenderPassDescriptor>::Adopt(new mtl::RenderPassDescriptor());
    pass->colorAttachment(0)->setTexture(m_LastTarget.Get());
    // The old contents need not be loaded because the quad overwrites every pixel.
    pass->colorAttachment(0)->setLoadAction(mtl::kLoadActionDontCare);
    pass->colorAttachment(0)->setStoreAction(mtl::kStoreActionStore);
    if (mtl::RenderCommandEncoder* encoder = commandBuffer->renderCommandEncoderWithDescriptor(pass.Get()))
    {
        if (source != nullptr && m_PipelineState)
        {
            encoder->setRenderPipelineState(m_PipelineState.Get());
            encoder->setCullMode(0);
            encoder->setVertexBuffer(m_QuadVertices.Get(), 0, 0);
            encoder->setFragmentTexture(source, 0);
            encoder->setFragmentSamplerState(m_Sampler.Get(), 0);
            encoder->drawIndexedPrimitives(mtl::kPrimitiveTypeTriangle, 6, mtl::kIndexTypeUInt16,
                                           m_QuadIndices.Get(), 0);
        }
        // Reached with or without a draw, since Metal requires an encoder to be ended before the
        // command buffer is committed or another encoder opens.
        encoder->endEncoding();
    }
    mtl::AutoreleasePoolPop();
}
