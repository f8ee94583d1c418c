#pragma once
// The process-wide graphics capability record. The device that is created fills it; the rest of the
// engine reads it through GetGraphicsCaps. Each device adds the fields its own code needs.
#include <cstdint>
#include <string>

template <typename... Args> class CallbackArray;

struct GraphicsCaps
{
    std::string rendererString;
    std::string vendorString;
    std::string driverVersionString;
    int32_t vendorID = 0;
    int32_t rendererID = 0;
    int32_t shaderLevel = 0;
    int32_t videoMemoryMB = 0;

    // Written by SetCapsValue; shaders pick their per-platform entries with it.
    int32_t isHighEndDevice = 0;
    // The graphics tier index, 0 to 2: it picks the graphics settings' tier entry (Tier1 to Tier3) and the
    // shaders' hardware-tier sub-programs. The device sets it from what it is.
    int32_t activeTier = 0;
    // The program-type capability bytes that program creation reads (A, B and C, in this order).
    uint8_t programCapsA = 0;
    uint8_t programCapsB = 0;
    uint8_t programCapsC = 0;

    // Clip-space depth runs from -1 to 1 (OpenGL style) rather than 0 to 1.
    bool usesMinusOneToOneDepth = false;
    int32_t maxTextureSize = 4096;
    // Dynamic font glyphs are written into the font texture's in-memory image, which is applied once per
    // preparation. Clear: each glyph, and the zeroed texture of a rebuild, goes to the device as a region
    // upload and the texture keeps no image in memory.
    uint8_t fontGlyphsUseTextureImage = 1;
    int32_t maxRenderBufferSize = 4096;
    int32_t maxRenderTargets = 1;
    int32_t maxTextureUnits = 8;
    int32_t maxAnisotropy = 1;
    bool hasRenderTextures = true;
    bool hasNonPowerOfTwoTextures = true;
    int32_t npotRenderTextureLevel = 1;
    bool hasComputeShaders = false;
    bool hasSRGBReadWrite = false;
    bool hasInstancing = false;
    // Skinned meshes may be skinned by the device (SkinOnGPU) when the player setting allows it.
    bool hasGPUSkinning = false;
    // DXT (S3TC) texture compression; images loaded for compression decode into DXT5 textures.
    bool hasDXTCompression = false;
    bool hasAlpha16Texture = true;
    bool has3DTextures = true;
    bool has2DArrayTextures = true;
    int32_t maxTextureArraySlices = 2048;
    // Sampling filters the device can apply to half-float, float and depth textures.
    bool canFilterHalfTextures = true;
    bool canFilterFloatTextures = true;
    bool canFilterDepthTextures = true;

    // Render targets. A format table bit per render texture format 0..22; sample masks hold bit n when n
    // samples are supported.
    uint32_t renderTextureFormatMask = 0x7FFFFFu;
    uint32_t randomWriteFormatMask = 0;
    bool hasRenderTargetCube = true;
    bool hasRenderTarget3D = true;
    bool hasMipMappedRenderTargets = true;
    bool hasCubeRenderTargetMips = true;
    bool has3DRenderTargetMips = true;
    bool hasNativeDepthTexture = true;
    bool hasNativeShadowMap = true;
    // The texture formats the device samples as they stand: bit n for the engine's texture format n
    // (0..63), filled by each device from its own format table (the usage report carries some of them).
    uint64_t textureFormatMask = ~uint64_t(0);
    // The second native-shadow flag: native shadow maps are read through the device's own shadow samplers
    // (OpenGL ES's shadow-sampler extension; always on Metal).
    bool hasShadowSamplers = true;
    bool hasMultisampling = true;
    bool hasMultisampleTexture = false;
    uint32_t colorSampleMask = 0x116u;
    uint32_t colorSampleMaskSRGB = 0x116u;
    uint32_t depthSampleMask = 0x116u;
    bool canExposeDepthAsTexture = true;
    bool forbidsDepthAsTexture = false;
    bool hasUpsideDownRenderTargets = false;
    // The device samples with a half-texel offset: pixel orthographic projections are shifted by half a
    // texel to match.
    bool usesHalfTexelOffset = false;
    // Anti-aliased targets of image effects can be resolved; without it cameras render those without
    // anti-aliasing.
    bool canResolveAntiAliasedImageTargets = true;
    // The device would rather skip the quality level's anti-aliasing (cameras then render with 1 sample).
    bool prefersNoQualityAntiAliasing = false;
    // Colour is cleared before a skybox is drawn (the skybox alone would leave undefined colour behind).
    bool mustClearColorBeforeSkybox = false;
    // The deferred paths read depth from their G-buffer, so cameras need no depth texture of their own.
    bool readsDepthFromGBuffer = false;
    // The deferred paths add the forward objects' depth with a global depth bias of 1.
    bool usesForwardObjectsDepthBias = false;
    // Work handed over with FlushCommands starts drawing while the rest of the pass is recorded (a
    // software rasteriser's threads); false where the rasteriser bins a pass per tile, as a tile-based GPU
    // does, which stores and reloads its tiles on a flush inside a target.
    bool drawsFlushedWorkEarly = false;

    // Vertex channels the device fills with default data when a pass reads them and the mesh lacks them
    // (bit per channel: 1 normal, 2 colour, 7 tangent).
    uint32_t defaultChannelMask = 0x86;
    // Whether the device draws quads itself (else the dynamic vertex buffer turns them into triangles).
    bool hasNativeQuads = false;
    // Whether vertex data may hold 16-bit float and signed 8-bit channels.
    bool hasFloat16VertexChannels = false;
    bool hasSNorm8VertexChannels = false;
    // Whether the OpenGL ES dynamic vertex buffer carves its chunks out of shared buffers (mode 2); the
    // OpenGL ES caps set-up always clears it.
    bool hasDynamicVBOSubAllocation = false;

    // The graphics API requirement: the OpenGL ES level in effect (1 ES 2.0, 2 ES 3.0, 3 or 4 ES 3.1 and
    // above) and the driver's API version (0.0 when unknown).
    int32_t glLevel = 0;
    int32_t apiVersionMajor = 0;
    int32_t apiVersionMinor = 0;
    // Whether the light pre-pass and deferred shading paths are available (UpdateDeferredCapabilities).
    bool hasLightPrepass = false;
    bool hasDeferredShading = false;
    // Whether deferred shading can render into the HDR target format.
    bool hasDeferredHDR = false;

    // Set once the device's caps are complete (CreateGfxDevice finalises them).
    bool finalized = false;

    // Back to the values above.
    void Reset() { *this = GraphicsCaps(); }
};

// The one record, made on first use and never destroyed (inline: it is read on every draw).
inline GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps* caps = new GraphicsCaps();
    return *caps;
}
// Derives the shared values after a device filled its own, including the deferred capabilities; called once
// per device creation.
void FinalizeGraphicsCaps();

// Empty when the GPU meets the minimum graphics API of the device kind (renderer codes 8 and 11 OpenGL ES,
// 17 desktop core), else the message start-up stops with.
std::string CheckGraphicsAPIRequirement(const GraphicsCaps& caps, int32_t renderer);
// The light pre-pass needs shader level 3.0, render textures, native depth textures, non-power-of-two
// textures, mip-mapped render targets and 450 MB of memory (or an unknown size); deferred shading is off.
// Then runs the capability-update callbacks in registration order.
void UpdateDeferredCapabilities(GraphicsCaps& caps);
// The capability-update notification: run at the end of every UpdateDeferredCapabilities, so once per
// device creation and whenever the record is updated again. Subsystems whose GPU objects depend on the
// record (textures) register here to bring those objects in line with it.
CallbackArray<>& GetGraphicsCapsUpdateCallbacks();
// Physical memory in megabytes (pages times page size, cached), 0 when it cannot be determined.
int32_t GetPhysicalMemoryMB();
// Replaces the memory size the capability check reads (tests); 0 goes back to the system's answer.
void SetPhysicalMemoryMBForTests(int32_t megabytes);
