#pragma once
// Capability detection of the OpenGL ES device: with a current context and a loaded function table it asks
// the driver what it offers, lowers the requested context level to what the driver supports, and fills
// the layer's capability section (GraphicsCapsGLES), the device's own record (DeviceCapsGLES) and the
// engine's GraphicsCaps. The render-texture probe checks each render-texture format on a small
// framebuffer.
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"

#include <cstdint>
#include <string>

constexpr int32_t kTextureFormatFlagCount = 64;
constexpr int32_t kRenderTextureFormatFlagCount = 23;

// What the detection records beyond the layer's section: the identity strings, the vendor rules, the
// limits and the flags the device and the scripting side read.
struct DeviceCapsGLES
{
    std::string vendor, renderer, version;
    std::string driverVersion = "n/a";
    std::string deviceVersion;
    std::string shaderPlatformNames;
    int32_t majorVersion = 0, minorVersion = 0;
    int32_t esMajorFromString = 0;
    int32_t level = 0;
    int32_t shaderLevel = 0;
    int32_t defaultRenderTextureFormat = 0;
    float graphicsMemorySize = 0.0f;
    bool forceClamped = false;

    bool isPowerVR = false, isMali = false, isAdreno = false, isTegra = false, isIntel = false;
    bool isNVIDIA = false, isAMD = false, isVivante = false, isLegacyES2Gpu = false;
    // The renderer is a software rasteriser (its renderer string names one).
    bool isSoftwareRasterizer = false;
    bool discardDontCareWithInvalidate = false, clearDontCareAttachments = false;

    int32_t maxTextureImageUnits = 0, maxTextureSize = 0, maxCubeMapSize = 0, maxTextureArraySlices = 1;
    int32_t maxAnisotropy = 1, maxRenderTextureSize = 0, maxRenderTargets = 1, maxSamples = 1;
    int32_t maxStorageBufferBindings = 0, maxAtomicCounterBufferBindings = 0;
    int32_t maxUniformBlockSize = 0, maxUniformBufferBindings = 0, maxVertexUniformComponents = 0;
    int32_t maxVertexAttribs = 0, maxTransformFeedbackBuffers = 0;

    bool hasVertexTextures = false, hasStereo = false, hasDebugLabel = false, hasDepthNonlinear = false;
    bool hasCoverageSample = false, supportsComputeShaders = false, hasDrawIndirect = false;
    bool hasDrawBaseVertex = false, hasMultiDrawIndirect = false, hasDirectStateAccess = false;
    bool hasMultisampledRenderToTexture = false, hasMultisample = false, hasSRGB = false;
    bool hasSRGBDecode = false, hasTextureMaxLevel = false, hasTextureStorage = false;
    bool hasTextureMultisample = false, hasSparseTextures = false, has3DTextures = false;
    bool has2DArrayTextures = false, hasCopyImage = false, hasHalfFloatFiltering = false;
    bool hasFloatFiltering = false, hasSamplerObjects = false, hasDepthCubemap = false;
    bool hasDepthTextures = false, hasPackedDepthStencil = false, hasInvalidateFramebuffer = false;
    bool hasBlitFramebuffer = false, hasMultisampleResolve = false, hasMRT = false, has24BitDepth = false;
    bool hasImplementationColorRead = false, hasSRGBWriteControl = false, hasClearDepthf = false;
    bool hasShadowSamplers = false, hasMapBufferRange = false, hasCopyBuffer = false;
    bool hasHalfFloatVertices = false, hasFragmentHighPrecision = false, hasSyncObjects = false;
    bool hasGeometryShaders = false, hasES3OrCore = false, hasTessellation = false;
    bool hasUniformBuffers = false, hasInstancing = false, hasBlendMinMax = false, hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false, hasTimerQuery = false, hasDisjointTimerQuery = false;
    bool hasS3TC = false, desktopContext = false, hasTransformFeedback = false;
    int32_t swizzleMode = 0;
    int32_t npotSupport = 1;

    // Switches this platform never turns on.
    bool cubeLodWorkaround = false, useProgramBinaryCache = false, srgbWriteSwitch = false;
    bool presentClear = false;

    uint8_t textureFormats[kTextureFormatFlagCount] = {};
    uint8_t renderTextureFormats[kRenderTextureFormatFlagCount] = {};
    uint8_t randomWriteFormats[kRenderTextureFormatFlagCount] = {};
};

// The process-wide record the detection fills.
DeviceCapsGLES& GetDeviceCapsGLES();

// The highest level the driver's version allows for a requested level, combined with the request.
int32_t ClampContextLevelGLES(int32_t requested, int32_t major, int32_t minor);

// The version string split on blanks into at most four tokens (the fourth holds the rest), and what the
// detection derives from them.
struct VersionFactsGLES
{
    std::string driverVersion = "n/a";
    std::string deviceVersion;
    int32_t esMajorFromString = 0;
};
VersionFactsGLES ParseVersionStringGLES(const char* version);

// Fills every record from the driver; the level may come back lowered.
void DetectCapsGLES(FunctionTableGLES& table, GraphicsCapsGLES& caps, ContextLevelGLES& level);
// The render-texture probe (after the translation tables are built).
void DetectRenderTextureFormatsGLES(FunctionTableGLES& table, GraphicsCapsGLES& caps);
// Whether a 16 x 16 texture of the render-texture format is a complete colour attachment.
bool ProbeRenderTextureFormatGLES(FunctionTableGLES& table, int32_t format);
