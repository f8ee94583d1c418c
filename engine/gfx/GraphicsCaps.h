#pragma once
// The process-wide graphics capability record. The device that is created fills it; the rest of the
// engine reads it through GetGraphicsCaps. Each device adds the fields its own code needs.
#include <cstdint>
#include <string>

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
    // The program-type capability bytes that program creation reads (A, B and C, in this order).
    uint8_t programCapsA = 0;
    uint8_t programCapsB = 0;
    uint8_t programCapsC = 0;

    // Clip-space depth runs from -1 to 1 (OpenGL style) rather than 0 to 1.
    bool usesMinusOneToOneDepth = false;
    int32_t maxTextureSize = 4096;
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
    bool hasMultisampling = true;
    bool hasMultisampleTexture = false;
    uint32_t colorSampleMask = 0x116u;
    uint32_t colorSampleMaskSRGB = 0x116u;
    uint32_t depthSampleMask = 0x116u;
    bool canExposeDepthAsTexture = true;
    bool forbidsDepthAsTexture = false;
    bool hasUpsideDownRenderTargets = false;

    // Vertex channels the device fills with default data when a pass reads them and the mesh lacks them
    // (bit per channel: 1 normal, 2 colour, 7 tangent).
    uint32_t defaultChannelMask = 0x86;

    // Set once the device's caps are complete (CreateGfxDevice finalises them).
    bool finalized = false;

    // Back to the values above.
    void Reset() { *this = GraphicsCaps(); }
};

GraphicsCaps& GetGraphicsCaps();
// Derives the shared values after a device filled its own; called once per device creation.
void FinalizeGraphicsCaps();
