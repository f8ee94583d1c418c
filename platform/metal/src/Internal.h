#pragma once
// What the pieces of the Metal layer share: the class table, the layer thread and the pixel formats.
#include <functional>
#include <string>

#include "platform/metal/Metal.h"

namespace mtl
{
// The classes of the runtime, by name.
namespace classes
{
extern const Class kObject, kString, kError, kDevice, kBuffer, kTexture, kTextureDescriptor,
    kSamplerDescriptor, kSamplerState, kCommandQueue, kCommandBuffer, kRenderPassDescriptor,
    kRenderPassAttachmentDescriptor, kRenderPassColorAttachmentDescriptor,
    kRenderPassDepthAttachmentDescriptor, kRenderPassStencilAttachmentDescriptor, kRenderCommandEncoder,
    kParallelRenderCommandEncoder, kBlitCommandEncoder, kLibrary, kFunction, kCompileOptions,
    kVertexDescriptor, kVertexAttributeDescriptor, kVertexBufferLayoutDescriptor, kRenderPipelineDescriptor,
    kRenderPipelineColorAttachmentDescriptor, kRenderPipelineState, kDepthStencilDescriptor,
    kStencilDescriptor, kDepthStencilState, kMetalLayer, kDrawable;
}

// Logs one line of this layer (stderr through the platform's log).
void LogError(const std::string& text);

// The one thread that owns the layer's GL context and runs every GL call, in the order posted.
namespace layer
{
// Runs task later on the layer thread (starting it on first use).
void Post(std::function<void()> task);
// Runs task on the layer thread and waits for it.
void Run(const std::function<void()>& task);
bool IsLayerThread();
// Whether the layer's context has GL_EXT_clip_control (checked once, on the layer thread).
bool HasClipControl();
// Whether the layer's context has GL_EXT_texture_norm16 (16-bit normalised textures).
bool HasNorm16();
// Whether the layer's context stores ASTC textures (GL_KHR_texture_compression_astc_ldr).
bool HasASTC();
int32_t MaxSamples();
// A completed command buffer's handlers; run now or held by the test hooks.
void Complete(CommandBuffer* buffer, std::function<void()> runHandlers);
// Runs the handlers of buffer (and of every older held one) now, when they are held.
void ReleaseHeldUpTo(CommandBuffer* buffer);
} // namespace layer

// GL form of a pixel format.
struct FormatInfo
{
    uint32_t internalFormat; // 0: not supported
    uint32_t format;
    uint32_t type;
    uint32_t bytesPerPixel;
    bool swapRedBlue; // bytes cross the CPU boundary in BGRA order
    bool depth, stencil;
    bool renderable;
    // Block-compressed storage: the bytes of one block (0: not block-compressed) and its size in pixels.
    uint32_t blockBytes = 0;
    uint32_t blockWidth = 4, blockHeight = 4;
};
FormatInfo LookupFormat(uint32_t pixelFormat);

// Layer thread: attaches a level and slice of a texture to the bound framebuffer (GL_READ_FRAMEBUFFER or
// GL_DRAW_FRAMEBUFFER) at the attachment point.
void AttachTexture(uint32_t framebuffer, uint32_t attachment, const Texture& texture, uint32_t level,
                   uint32_t slice);
// Layer thread: records the drawable's texture as its layer's presented frame.
void PresentDrawableNow(Drawable* drawable);
} // namespace mtl
