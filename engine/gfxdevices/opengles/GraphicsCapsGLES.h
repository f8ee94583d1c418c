#pragma once
// The OpenGL ES section of the capability record: the context level and the flags the OpenGL ES layer reads.
// Capability detection fills it from the driver; tests fill it by hand.
#include <cstdint>

// The OpenGL ES (or desktop core) context level the device runs at.
enum ContextLevelGLES : int32_t
{
    kContextLevelNone = 0,
    kContextLevelES20 = 1,
    kContextLevelES30 = 2,
    kContextLevelES31 = 3,
    kContextLevelES31AEP = 4,
    kContextLevelGL21 = 5,
    kContextLevelGL32 = 6,
    kContextLevelGL33 = 7,
    kContextLevelGL40 = 8,
    kContextLevelGL41 = 9,
    kContextLevelGL42 = 10,
    kContextLevelGL43 = 11,
    kContextLevelGL44 = 12,
    kContextLevelGL45 = 13,
};

// Level groups. Level 5 (GL21) belongs to none of them.
inline bool IsLevelES(int32_t level)
{
    return level >= kContextLevelES20 && level <= kContextLevelES31AEP;
}
inline bool IsLevelES3(int32_t level)
{
    return level >= kContextLevelES30 && level <= kContextLevelES31AEP;
}
inline bool IsLevelDesktopCore(int32_t level)
{
    return level >= kContextLevelGL32 && level <= kContextLevelGL45;
}

struct GraphicsCapsGLES
{
    ContextLevelGLES level = kContextLevelNone;

    // Debugging.
    bool hasDebugOutput = false;
    bool useKhrDebug = false;
    bool hasDebugLabel = false;

    // Default framebuffer and framebuffers.
    bool hasStencil = false;
    bool hasMultisample = false;
    bool hasCoverageSample = false;
    bool hasReadDrawFramebuffer = false;
    bool hasSRGBWriteControl = false;
    bool hasMultisampledRenderToTexture = false;
    int32_t maxSamples = 1;
    bool hasDepthTexture = false;
    // The target framebuffers are attached through (GL_DRAW_FRAMEBUFFER or GL_FRAMEBUFFER).
    uint32_t framebufferAttachTarget = 0x8D40; // GL_FRAMEBUFFER
    bool hasFramebufferBlit = false;
    bool hasScaledMultisampleBlit = false;
    bool hasFramebufferDiscard = false;
    bool clearUnneededContents = false;
    bool invalidateUnneededContents = false;
    // The load action factor of contents that are not needed (1 on every level).
    int32_t contentsNotNeededFactor = 1;
    bool hasRenderToMipLevels = true;
    bool hasDrawBuffers = false;
    bool hasDrawBufferNone = false;
    int32_t colorAttachmentCount = 1;

    // Textures and samplers.
    bool hasSeamlessCubemap = false;
    bool hasSamplerObjects = false;
    int32_t textureUnitCount = 8; // at most 32
    bool has3DTexture = false;
    bool has2DArrayTexture = false;
    bool hasTextureStorage = false;
    bool excludeS3TCFromStorage = false;
    bool excludeETCFromStorage = false;
    bool storageFullMipChain = false;
    bool hasSRGB = false;
    bool hasS3TCSRGB = false;
    bool hasPVRTCSRGB = false;
    bool hasSRGBDecode = false;
    int32_t bgraMode = 0; // 0 none, 1 native BGRA, 2 swizzle
    bool hasNonlinearDepth = false;
    bool hasDepth24 = false;
    bool hasPackedDepthStencil = false;
    bool hasTextureBaseLevel = false;
    bool hasTextureMaxLevel = false;
    bool hasImageCopy = false;
    bool hasAnisoFilter = false;
    int32_t maxAnisoLevel = 1;
    bool hasLodBias = false;
    bool hasShadowSamplers = false;

    // Buffers.
    bool hasUniformBuffer = false;
    int32_t uniformBufferBindings = 0; // at most 64
    bool hasTransformFeedback = false;
    int32_t transformFeedbackBindings = 0;
    bool hasComputeShader = false;
    int32_t shaderStorageBindings = 0; // at most 24
    int32_t atomicCounterBindings = 0; // at most 8
    bool hasCopyBuffer = false;
    bool hasQueryBuffer = false;
    bool hasIndirectParameters = false;
    bool hasDrawIndirect = false;
    bool hasNaturalBufferTargets = false;
    bool hasClearBufferData = false;
    bool hasMapBufferRange = false;
    bool hasFenceSync = false;

    // Vertex input and drawing.
    bool hasVertexArrayObject = false;
    int32_t vertexAttribCount = 8; // at most 11
    bool hasInstancing = false;
    bool hasBaseVertex = false;
    bool hasClearDepthf = true;
    bool hasPolygonMode = false;
    bool hasTessellation = false;

    // Programs.
    bool hasProgramBinaryHint = false;

    // Driver workarounds.
    bool rebindArrayBufferAfterElementBuffer = false;
    bool rebindProgramOnEveryUse = false;
    bool unbindBufferAfterUpdate = false;
    bool restoreBindingsBeforeBlit = false;
};
