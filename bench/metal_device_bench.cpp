// One frame of the Metal device: 1,000 DrawBuffers of a 24-vertex mesh, each with a new world matrix (its
// model-view-projection written into the draw's constant block), from BeginFrame to PresentFrame, against
// the same frame recorded with the Metal layer's calls directly (one pipeline, the matrix as vertex bytes,
// the vertex buffer and the draw per mesh, then the commit). The layer thread's replay is waited for
// outside the timing, so both measure what the recording thread does. Goal: at most 1.3x.
#include "engine/core/math/Matrix4x4.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/metal/GfxDeviceMetal.h"
#include "engine/gfxdevices/metal/GpuProgramMetal.h"
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "platform/appkit/Foundation.h"
#include "platform/gles/EAGL.h"
#include "platform/metal/Metal.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Both benchmarks build a Layer first and leave early when it has no device, then make the same
// two programs and the same mesh, so what differs is the path that records the draws. DeviceFrame
// goes through GfxDeviceMetal and its state objects, while LayerFrame builds its own pipeline,
// textures and queue and drives an encoder itself. Setup is done once, before the timed loop.
// Inside the loop a frame is recorded within its own autorelease pool, and the layer thread is
// then flushed with the timer stopped. Objects made from the device sit in an inner scope, so they
// are gone before Layer tears the framework down.
constexpr int kDraws = 1000;
// Drawn as a triangle list in LayerFrame, 24 vertices make 8 triangles per draw.
constexpr int kVertices = 24;

// The locations and the binding are a contract with the setup code: LayerFrame describes
// attributes 0 and 2 and puts the matrix at index 0. Changing a number here means changing it
// there too.
const char kVertexLibrary[] =
    "#pragma torvo_function xlatMtlMain vertex\n"
    "layout(std140, binding = 0) uniform VGlobals { mat4 glstate_matrix_mvp; };\n"
    "layout(location = 0) in vec4 _glesVertex;\n"
    "layout(location = 2) in vec4 _glesColor;\n"
    "out vec4 v_color;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; v_color = _glesColor; }\n";
const char kFragmentLibrary[] = "#pragma torvo_function xlatMtlMain fragment\n"
                                "precision mediump float;\n"
                                "in vec4 v_color;\n"
                                "layout(location = 0) out vec4 o;\n"
                                "void main() { o = v_color; }\n";

// Tightly packed to 16 bytes: 12 for the position, then 4 for the colour. Both benchmarks
// hard-code the colour's offset as 12, so a field added or moved here must be followed in both
// layouts.
struct Vertex
{
    float position[3];
    uint8_t color[4];
};

std::vector<Vertex> MakeMesh()
{
    std::vector<Vertex> v(kVertices);
    // The vertices form a grid 3 wide and 8 high: i = 7 gives x = 0.01 and y = 0.02. Green peaks
    // at 23 * 10 = 230, so the cast to a byte loses nothing.
    for (int i = 0; i < kVertices; ++i)
        v[i] = Vertex{{float(i % 3) * 0.01f, float(i / 3) * 0.01f, 0.0f}, {255, uint8_t(i * 10), 0, 255}};
    return v;
}

// Spreads the draws over 40 columns and 25 rows, with the translation in elements 12 and 13. Draw
// 85 is column 5, row 2, so x = 0.25 - 1 = -0.75 and y = 0.16 - 1 = -0.84. The largest offsets,
// 0.95 and 0.92, stay below 1.
Matrix4x4f WorldOf(int draw)
{
    Matrix4x4f m(Matrix4x4f::kIdentity);
    m[12] = float(draw % 40) * 0.05f - 1.0f;
    m[13] = float(draw / 40) * 0.08f - 1.0f;
    return m;
}

// The framework, the classes, a pool and the device, and everything let go again.
struct Layer
{
    // Stays false on each early return of the constructor, so callers must test it before they
    // dereference the device.
    bool ok = false;
    mtl::Ref<mtl::Device> device;
    Layer()
    {
        if (!gles::IsAvailable())
            return;
        mtl::InstallMetalFramework();
        if (!InitMetalClasses())
            return;
        // Catches what setup autoreleases outside a frame's own pool; it is drained in the
        // destructor.
        mtl::AutoreleasePoolPush();
        device = mtl::Ref<mtl::Device>::Adopt(mtl::CreateSystemDefaultDevice());
        ok = bool(device);
    }
    ~Layer()
    {
        // Released by hand because a member is destroyed after the destructor's body, which would
        // be after the frameworks are uninstalled. The flush likewise comes before the uninstall,
        // so queued work is finished while the framework is still there.
        device.Reset();
        if (gles::IsAvailable())
        {
            mtl::AutoreleasePoolPop();
            mtl::FlushLayerThread();
            ak::UninstallAllFrameworks();
        }
    }
};

void DeviceFrame(benchmark::State& state)
{
    Layer layer;
    if (!layer.ok)
    {
        state.SkipWithError("no Metal device");
        return;
    }
    GfxDeviceMetalOptions options;
    // Matches the 64 by 64 textures LayerFrame renders into. The lambda captures nothing, so it
    // may outlive this function's locals.
    options.backBufferSize = [](int32_t* w, int32_t* h) { *w = 64, *h = 64; };
    SetGfxDeviceMetalOptions(options);
    InitMetalCaps(GetGraphicsCaps(), *layer.device);
    {
        // The device is built after the options and the caps are set.
        auto device = std::make_unique<GfxDeviceMetal>(layer.device.Get());
        std::unique_ptr<GpuProgramMetal> vertex(
            CreateGpuProgramMetal(layer.device.Get(), 23, kVertexLibrary, std::strlen(kVertexLibrary)));
        std::unique_ptr<GpuProgramMetal> fragment(
            CreateGpuProgramMetal(layer.device.Get(), 24, kFragmentLibrary, std::strlen(kFragmentLibrary)));
        const std::vector<Vertex> mesh = MakeMesh();
        VertexBuffer* vb = device->CreateVertexBuffer();
        // 24 vertices of 16 bytes, 384 bytes, uploaded once; the timed frames reuse the buffer.
        device->UpdateBuffer(vb, 0, 0, mesh.size() * sizeof(Vertex), mesh.data(), 0);
        VertexChannelsLayout layout;
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
        VertexDeclaration* declaration = device->GetVertexDeclaration(layout);
        GfxRasterState noCull;
        noCull.cullMode = 0;
        // The raster, depth and blend states are set once here and not again in the loop, so the
        // frames carry no cost for changing them.
        device->SetRasterState(device->CreateRasterState(noCull));
        device->SetDepthState(device->CreateDepthState(GfxDepthState{0, 8}));
        device->SetBlendState(device->CreateBlendState(GfxBlendState()));
        VertexStreamSource stream;
        stream.buffer = vb;
        stream.stride = sizeof(Vertex);
        DrawRange range;
        range.vertexCount = kVertices;
        GpuProgram* programs[kShaderStageCount] = {vertex.get(), fragment.get()};
        const GpuProgramParameters* params[kShaderStageCount] = {};
        for (auto _ : state)
        {
            // A pool per frame releases that frame's temporaries at its end; without it they would
            // pile up in Layer's pool for the whole run.
            mtl::AutoreleasePoolPush();
            device->BeginFrame();
            device->SetShadersThreadable(programs, params);
            for (int d = 0; d < kDraws; ++d)
            {
                // Set before the draw that uses it. As neighbouring draws have different matrices,
                // no draw can reuse the constants of the one before.
                device->SetWorldMatrix(WorldOf(d));
                device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, ShaderChannelsRecord());
            }
            device->EndFrame();
            device->PresentFrame();
            mtl::AutoreleasePoolPop();
            state.PauseTiming();
            // Waiting here also keeps one frame's replay from running into the next frame's
            // timing.
            mtl::FlushLayerThread();
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * kDraws);
        // The buffer and the programs go before the device that they were made for or from.
        device->DeleteBuffer(vb);
        vertex.reset();
        fragment.reset();
        device.reset();
    }
    // The options outlive the device, so defaults are put back for whatever runs next in the
    // process.
    SetGfxDeviceMetalOptions(GfxDeviceMetalOptions());
}
BENCHMARK(DeviceFrame)->Unit(benchmark::kMillisecond);

void LayerFrame(benchmark::State& state)
{
    Layer layer;
    if (!layer.ok)
    {
        state.SkipWithError("no Metal device");
        return;
    }
    {
        mtl::Device* device = layer.device.Get();
        std::unique_ptr<GpuProgramMetal> vertex(
            CreateGpuProgramMetal(device, 23, kVertexLibrary, std::strlen(kVertexLibrary)));
        std::unique_ptr<GpuProgramMetal> fragment(
            CreateGpuProgramMetal(device, 24, kFragmentLibrary, std::strlen(kFragmentLibrary)));
        const std::vector<Vertex> mesh = MakeMesh();
        mtl::Ref<mtl::Buffer> vb = mtl::Ref<mtl::Buffer>::Adopt(
            device->newBufferWithBytes(mesh.data(), mesh.size() * sizeof(Vertex), 0));
        // Makes one 64 by 64 render target in the given format; the caller owns the result through
        // the returned Ref.
        auto target = [device](uint32_t format)
        {
            mtl::Ref<mtl::TextureDescriptor> desc =
                mtl::Ref<mtl::TextureDescriptor>::Adopt(new mtl::TextureDescriptor());
            desc->setPixelFormat(format);
            desc->setWidth(64);
            desc->setHeight(64);
            desc->setUsage(mtl::kTextureUsageRenderTarget);
            return mtl::Ref<mtl::Texture>::Adopt(device->newTextureWithDescriptor(desc.Get()));
        };
        mtl::Ref<mtl::Texture> color = target(mtl::kPixelFormatBGRA8Unorm);
        mtl::Ref<mtl::Texture> depth = target(mtl::kPixelFormatDepth32Float_Stencil8);
        mtl::Ref<mtl::RenderPipelineDescriptor> pipelineDesc =
            mtl::Ref<mtl::RenderPipelineDescriptor>::Adopt(new mtl::RenderPipelineDescriptor());
        pipelineDesc->setVertexFunction(vertex->GetFunction());
        pipelineDesc->setFragmentFunction(fragment->GetFunction());
        // Metal requires a pipeline's attachment formats to agree with the textures of the pass it
        // is used in. The depth texture's format also holds stencil, so it is given for both.
        pipelineDesc->colorAttachment(0)->setPixelFormat(mtl::kPixelFormatBGRA8Unorm);
        pipelineDesc->setDepthAttachmentPixelFormat(mtl::kPixelFormatDepth32Float_Stencil8);
        pipelineDesc->setStencilAttachmentPixelFormat(mtl::kPixelFormatDepth32Float_Stencil8);
        mtl::Ref<mtl::VertexDescriptor> vd =
            mtl::Ref<mtl::VertexDescriptor>::Adopt(new mtl::VertexDescriptor());
        vd->attribute(0)->setFormat(30);
        // The vertices are read from buffer index 1 because index 0 carries the matrix bytes. The
        // stride is set on layout 1 for the same reason, and the loop binds the mesh at index 1.
        vd->attribute(0)->setBufferIndex(1);
        vd->attribute(2)->setFormat(9);
        vd->attribute(2)->setOffset(12);
        vd->attribute(2)->setBufferIndex(1);
        vd->layout(1)->setStride(sizeof(Vertex));
        pipelineDesc->setVertexDescriptor(vd.Get());
        mtl::Error* error = nullptr;
        mtl::Ref<mtl::RenderPipelineState> pipeline = mtl::Ref<mtl::RenderPipelineState>::Adopt(
            device->newRenderPipelineStateWithDescriptor(pipelineDesc.Get(), &error));
        mtl::Ref<mtl::CommandQueue> queue = mtl::Ref<mtl::CommandQueue>::Adopt(device->newCommandQueue());
        // An identity leaves the world matrix unchanged, but the multiplication is still done per
        // draw, so the reference pays for forming a model-view-projection too.
        const Matrix4x4f projection(Matrix4x4f::kIdentity);
        for (auto _ : state)
        {
            mtl::AutoreleasePoolPush();
            // Not adopted into a Ref: the pool pushed above governs its lifetime, so it must not
            // be used after the pop.
            mtl::CommandBuffer* buffer = queue->commandBuffer();
            mtl::Ref<mtl::RenderPassDescriptor> pass =
                mtl::Ref<mtl::RenderPassDescriptor>::Adopt(new mtl::RenderPassDescriptor());
            pass->colorAttachment(0)->setTexture(color.Get());
            pass->colorAttachment(0)->setLoadAction(mtl::kLoadActionClear);
            pass->colorAttachment(0)->setStoreAction(mtl::kStoreActionStore);
            pass->depthAttachment()->setTexture(depth.Get());
            pass->depthAttachment()->setLoadAction(mtl::kLoadActionClear);
            mtl::RenderCommandEncoder* encoder = buffer->renderCommandEncoderWithDescriptor(pass.Get());
            encoder->setRenderPipelineState(pipeline.Get());
            for (int d = 0; d < kDraws; ++d)
            {
                const Matrix4x4f mvp = projection * WorldOf(d);
                // 64 bytes is one matrix of 16 floats. Metal copies these bytes during the call,
                // so the local matrix may go away at the end of the pass through the loop.
                encoder->setVertexBytes(mvp.GetPtr(), 64, 0);
                // Bound again for each draw although it does not change, to keep a buffer binding
                // in the per-draw cost.
                encoder->setVertexBuffer(vb.Get(), 0, 1);
                encoder->drawPrimitives(mtl::kPrimitiveTypeTriangle, 0, kVertices);
            }
            // Metal requires encoding to have ended before the command buffer is committed.
            encoder->endEncoding();
            buffer->commit();
            mtl::AutoreleasePoolPop();
            state.PauseTiming();
            mtl::FlushLayerThread();
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * kDraws);
    }
}
BENCHMARK(LayerFrame)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
