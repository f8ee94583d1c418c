/*
 * Collects what the Metal device code needs to know at start-up: the descriptor classes by name
 * and the device's capabilities. InitMetalClasses fills one global table that GetMetalClasses
 * hands out, and until it has run every entry there is null. InitMetalCaps mixes fixed values with
 * answers from the device; its single ASTC query decides both the tier and part of the texture
 * format mask.
 */
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "engine/gfxdevices/metal/MetalFormats.h"

#include <memory>
#include <string>

#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GraphicsCaps.h"
#include "platform/appkit/Foundation.h"

namespace
{
MetalClassTable g_Classes;

// A quarter of the smallest power of two not below the physical memory, in megabytes.
int32_t GraphicsMemoryMB()
{
    const int32_t physical = GetPhysicalMemoryMB();
    // For 7000 MB the loop stops at 8192 and the result is 2048; exactly 8192 also gives 2048, and
    // 8193 gives 4096. The 64-bit type lets the doubling pass the largest 32-bit value without
    // overflow.
    int64_t power = 1;
    while (power < physical)
        power <<= 1;
    return int32_t(power / 4);
}
} // namespace

bool InitMetalClasses()
{
    // Clearing before the load means a missing framework leaves no entries from an earlier call.
    g_Classes = MetalClassTable();
    std::shared_ptr<ak::Framework> framework = ak::LoadFramework(ak::kMetalFrameworkPath);
    if (!framework)
    {
        LogConsolePrintf("Metal: the Metal framework is not present\n");
        return false;
    }
    // Each entry pairs a class name with the address of its table slot, so one loop can fill and
    // check them all. A new class needs a field in the table and a row here.
    struct Entry
    {
        const char* name;
        const mtl::Class** slot;
    };
    MetalClassTable& t = g_Classes;
    const Entry entries[] = {
        {"MTLDepthStencilDescriptor", &t.depthStencilDescriptor},
        {"MTLStencilDescriptor", &t.stencilDescriptor},
        {"MTLRenderPipelineDescriptor", &t.renderPipelineDescriptor},
        {"MTLRenderPipelineColorAttachmentDescriptor", &t.renderPipelineColorAttachmentDescriptor},
        {"MTLRenderPassDescriptor", &t.renderPassDescriptor},
        {"MTLRenderPassAttachmentDescriptor", &t.renderPassAttachmentDescriptor},
        {"MTLRenderPassColorAttachmentDescriptor", &t.renderPassColorAttachmentDescriptor},
        {"MTLRenderPassDepthAttachmentDescriptor", &t.renderPassDepthAttachmentDescriptor},
        {"MTLRenderPassStencilAttachmentDescriptor", &t.renderPassStencilAttachmentDescriptor},
        {"MTLSamplerDescriptor", &t.samplerDescriptor},
        {"MTLVertexDescriptor", &t.vertexDescriptor},
        {"MTLVertexAttributeDescriptor", &t.vertexAttributeDescriptor},
        {"MTLVertexBufferLayoutDescriptor", &t.vertexBufferLayoutDescriptor},
        {"MTLTextureDescriptor", &t.textureDescriptor},
        {"MTLCompileOptions", &t.compileOptions},
    };
    // The loop carries on after a missing class, so the log names each one that is absent and the
    // classes found stay usable. For an empty slot, NewMetalObject creates a plain object instead.
    bool complete = true;
    for (const Entry& e : entries)
    {
        *e.slot = mtl::ClassOfFrameworkClass(framework->Class(e.name));
        if (*e.slot == nullptr)
        {
            LogConsolePrintf("Metal: the Metal framework has no class %s\n", e.name);
            complete = false;
        }
    }
    return complete;
}

// Callers get a reference to the global table itself, so a later InitMetalClasses changes what
// they see.
const MetalClassTable& GetMetalClasses()
{
    return g_Classes;
}

bool MetalSupportsASTC(mtl::Device& device)
{
    return device.supportsFeatureSet(1);
}

void InitMetalCaps(GraphicsCaps& caps, mtl::Device& device)
{
    mtl::AutoreleasePoolPush();
    // The text is copied into a std::string before the pool is popped, because the device's name
    // string may be released with it.
    const std::string name = device.name()->UTF8String();
    mtl::AutoreleasePoolPop();
    LogConsolePrintf("Initializing Metal device caps: %s\n", name.c_str());
    caps.rendererString = name;
    caps.vendorString = "Apple";
    caps.driverVersionString = "Metal";
    caps.vendorID = 0;
    caps.rendererID = 0;
    caps.shaderLevel = 30;
    caps.videoMemoryMB = GraphicsMemoryMB();
    caps.maxAnisotropy = 16;
    caps.maxTextureUnits = 16;
    caps.maxTextureSize = 4096;
    caps.maxRenderBufferSize = 4096;
    caps.maxTextureArraySlices = 2048;
    caps.maxRenderTargets = 4;
    caps.hasNonPowerOfTwoTextures = true;
    caps.npotRenderTextureLevel = 2;
    caps.has3DTextures = true;
    caps.has2DArrayTextures = true;
    caps.hasNativeDepthTexture = true;
    caps.hasNativeShadowMap = true;
    caps.hasRenderTargetCube = true;
    caps.canExposeDepthAsTexture = true;
    caps.readsDepthFromGBuffer = true;
    caps.hasMultisampling = true;
    caps.isHighEndDevice = 1;
    // The second GPU family and later take the third tier, the first family the second.
    const bool astc = MetalSupportsASTC(device);
    // The tier counts from zero, so 2 is the third.
    caps.activeTier = astc ? 2 : 1;
    caps.usesMinusOneToOneDepth = false;
    caps.hasRenderTextures = true;
    caps.hasFloat16VertexChannels = true;
    caps.renderTextureFormatMask = kMetalRenderTextureFormatMask;
    // Texture formats: those with a Metal form (some converted on upload); shadows through samplers.
    // The 16-bit alpha and the DXT formats (9 to 12) are not offered; ASTC (48 to 59) only from the second
    // GPU family on.
    caps.textureFormatMask = 0;
    // The mask has 64 bits, one for each format number from 0 to 63.
    for (int32_t f = 0; f < 64; ++f)
    {
        // Format 10 is never offered, 50 only with ASTC, and 60 with or without it, provided the
        // next check finds a Metal pixel format.
        const bool offered = (f < 9 || f > 12) && (astc || f < 48 || f > 59);
        if (offered && MetalFormatForTextureFormat(f, false).pixelFormat != 0)
            caps.textureFormatMask |= uint64_t(1) << f;
    }
    caps.hasShadowSamplers = true;
    // Sample counts: bit N for N samples; a device that cannot be asked is taken to support them all.
    const bool asks = device.respondsToSelector("supportsTextureSampleCount:");
    uint32_t samples = 0;
    // A device with 2 and 4 samples but not 8 gets 4 + 16 = 20; one with all three gets 276.
    for (uint32_t n : {2u, 4u, 8u})
        if (!asks || device.supportsTextureSampleCount(n))
            samples |= 1u << n;
    // One set of answers serves colour, sRGB colour and depth targets alike.
    caps.colorSampleMask = samples;
    caps.colorSampleMaskSRGB = samples;
    caps.depthSampleMask = samples;
    caps.glLevel = 0;
}
