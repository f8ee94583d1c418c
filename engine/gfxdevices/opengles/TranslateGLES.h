#pragma once
// The translation tables from engine enumerations to GL enumerants. The fixed tables are the same for every
// context; the per-context ones are built at start from the capability section and the level. Every lookup
// is bounded: a value outside a table answers the marker kMarkerGLES.
#include "engine/gfxdevices/opengles/FormatsGLES.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"

#include <cstdint>

struct TranslationTablesGLES
{
    // Per context.
    uint32_t framebufferTargets[2] = {}; // draw, read
    uint32_t textureTargets[6] = {};     // by dimension 0..5 (2 2D, 3 3D, 4 cube, 5 2D array)
    uint32_t vertexFormats[5] = {};
    uint32_t bufferTargets[kBufferTargetCountGLES] = {};
    uint32_t labelKinds[11] = {};
    FormatTableGLES formats;

    void Build(const GraphicsCapsGLES& caps, ContextLevelGLES level);

    uint32_t VertexFormat(int32_t format) const;
    uint32_t BufferTarget(int32_t index) const;
    uint32_t TextureTarget(int32_t dimension) const;
    uint32_t LabelKind(int32_t kind) const;
};

// The fixed tables.
uint32_t TranslateCompareFunc(int32_t func);
uint32_t TranslateStencilOp(int32_t op);
uint32_t TranslateBlendFactor(int32_t factor);
uint32_t TranslateBlendOp(int32_t op);
uint32_t TranslateTopology(int32_t topology);
uint32_t TranslateReadBuffer(int32_t buffer);
uint32_t TranslateWrapMode(int32_t mode);
uint32_t TranslateBlitMask(int32_t mask);
uint32_t TranslateMemoryBarrier(int32_t barrier);
uint32_t TranslateCapability(int32_t cap);

// Shader stages of this layer: 0 vertex, 1 tessellation control, 2 tessellation evaluation, 3 geometry,
// 4 fragment, 5 compute.
uint32_t ShaderTypeOfStage(int32_t stage);
// The stage index of a GL shader type, or kMarkerGLES.
uint32_t StageOfShaderType(uint32_t type);
// The stage name printed in diagnostics ("vertex shader", ...), or "unknown shader".
const char* StageName(int32_t stage);
// The device numbers its stages 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain; this is the one place
// that maps them onto this layer's stages (-1 for a number without a stage).
int32_t StageFromDeviceProgramType(int32_t deviceStage);

BlendStateGLES TranslateBlendState(const BlendDescGLES& desc);
StencilStateGLES TranslateStencilState(const StencilDescGLES& desc);
