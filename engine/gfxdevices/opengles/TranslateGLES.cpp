/*
 * Turns the engine's small enum indices into OpenGL constants by table lookup, giving kMarkerGLES
 * for an index that is out of range or has no equivalent. Mappings that hold on every context are
 * constant tables behind free functions. Those that depend on capabilities or context level are
 * members filled by Build, which has to run before they are read. Blend and stencil descriptions
 * are translated whole on top of the free functions. The marker is passed on without a log entry,
 * so callers must test for it where an input may be unsupported.
 */
#include "engine/gfxdevices/opengles/TranslateGLES.h"

#include <cstddef>

namespace
{
// The table length is deduced from the array, so the bound follows when entries are added. The
// negative test must come before the cast, which would otherwise turn -1 into a huge unsigned
// index.
template <size_t N> uint32_t Lookup(const uint32_t (&table)[N], int32_t index)
{
    return index >= 0 && (size_t)index < N ? table[index] : kMarkerGLES;
}

// Position is the contract in these tables: an entry's index is the engine's value, so inserting
// or reordering shifts the meaning of stored states. Here both 0 and 8 mean that the test always
// passes.
const uint32_t kCompareFuncs[] = {GL_ALWAYS, GL_NEVER,   GL_LESS,     GL_EQUAL, GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const uint32_t kStencilOps[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const uint32_t kBlendFactors[] = {GL_ZERO,
                                  GL_ONE,
                                  GL_DST_COLOR,
                                  GL_SRC_COLOR,
                                  GL_ONE_MINUS_DST_COLOR,
                                  GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_COLOR,
                                  GL_DST_ALPHA,
                                  GL_ONE_MINUS_DST_ALPHA,
                                  GL_SRC_ALPHA_SATURATE,
                                  GL_ONE_MINUS_SRC_ALPHA};
const uint32_t kM = kMarkerGLES;
// The positions are also relied on by TranslateBlendState, which recognises minimum and maximum as
// 3 and 4 and the advanced equations as 21 to 35. The 16 markers keep those later indices in
// place.
const uint32_t kBlendOps[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
                              // 5 to 20: logical operations, not available
                              kM, kM, kM, kM, kM, kM, kM, kM, kM, kM, kM, kM, kM, kM, kM, kM,
                              // 21 to 35: advanced equations
                              GL_MULTIPLY_KHR, GL_SCREEN_KHR, GL_OVERLAY_KHR, GL_DARKEN_KHR, GL_LIGHTEN_KHR,
                              GL_COLORDODGE_KHR, GL_COLORBURN_KHR, GL_HARDLIGHT_KHR, GL_SOFTLIGHT_KHR,
                              GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR, GL_HSL_HUE_KHR, GL_HSL_SATURATION_KHR,
                              GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR};
// Index 2 has no GL primitive here and yields the marker, which keeps lines at 3.
const uint32_t kTopologies[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kM, GL_LINES, GL_LINE_STRIP, GL_POINTS};
// Colour attachments start at index 3, so attachment n is found at n + 3, up to attachment 7 at
// index 10.
const uint32_t kReadBuffers[] = {GL_NONE,
                                 kM,
                                 GL_BACK,
                                 GL_COLOR_ATTACHMENT0,
                                 GL_COLOR_ATTACHMENT1,
                                 GL_COLOR_ATTACHMENT2,
                                 GL_COLOR_ATTACHMENT3,
                                 GL_COLOR_ATTACHMENT4,
                                 GL_COLOR_ATTACHMENT5,
                                 GL_COLOR_ATTACHMENT6,
                                 GL_COLOR_ATTACHMENT7};
const uint32_t kWrapModes[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
const uint32_t kBlitMasks[] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                               GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
// The value 0x10 is skipped, so index 3 gives 0x8 but index 4 gives 0x20. Shifting 1 by the index
// would be wrong from there on.
const uint32_t kBarriers[] = {0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
const uint32_t kCapabilities[] = {GL_BLEND,
                                  GL_COLOR_LOGIC_OP,
                                  GL_CULL_FACE,
                                  GL_DEBUG_OUTPUT,
                                  GL_DEBUG_OUTPUT_SYNCHRONOUS,
                                  GL_DEPTH_CLAMP,
                                  GL_DEPTH_TEST,
                                  GL_DITHER,
                                  GL_FRAMEBUFFER_SRGB,
                                  GL_LINE_SMOOTH,
                                  GL_MULTISAMPLE,
                                  GL_POLYGON_OFFSET_FILL,
                                  GL_POLYGON_OFFSET_LINE,
                                  GL_POLYGON_OFFSET_POINT,
                                  GL_POLYGON_SMOOTH,
                                  GL_PRIMITIVE_RESTART,
                                  GL_PRIMITIVE_RESTART_FIXED_INDEX,
                                  GL_RASTERIZER_DISCARD,
                                  GL_SAMPLE_ALPHA_TO_COVERAGE,
                                  GL_SAMPLE_ALPHA_TO_ONE,
                                  GL_SAMPLE_COVERAGE,
                                  GL_SAMPLE_SHADING,
                                  GL_SAMPLE_MASK,
                                  GL_SCISSOR_TEST,
                                  GL_STENCIL_TEST,
                                  GL_TEXTURE_CUBE_MAP_SEAMLESS,
                                  GL_PROGRAM_POINT_SIZE};
// Catches an added or missing entry at compile time, but not a swapped pair; the order still has
// to be kept in line with the capability enum by hand.
static_assert(sizeof(kCapabilities) / sizeof(kCapabilities[0]) == kCapCount);

// This order defines the stage numbers 0 to 5 used by the stage functions below, and the name
// table must follow it.
const uint32_t kShaderTypes[] = {GL_VERTEX_SHADER,   GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                 GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,     GL_COMPUTE_SHADER};
const char* const kStageNames[] = {"vertex shader",
                                   "tessellation control shader",
                                   "tessellation evaluation shader",
                                   "geometry evaluation shader",
                                   "fragment evaluation shader",
                                   "compute evaluation shader"};
} // namespace

uint32_t TranslateCompareFunc(int32_t func)
{
    return Lookup(kCompareFuncs, func);
}
uint32_t TranslateStencilOp(int32_t op)
{
    return Lookup(kStencilOps, op);
}
uint32_t TranslateBlendFactor(int32_t factor)
{
    return Lookup(kBlendFactors, factor);
}
uint32_t TranslateBlendOp(int32_t op)
{
    return Lookup(kBlendOps, op);
}
uint32_t TranslateTopology(int32_t topology)
{
    return Lookup(kTopologies, topology);
}
uint32_t TranslateReadBuffer(int32_t buffer)
{
    return Lookup(kReadBuffers, buffer);
}
// Knows 0 for repeat and 1 for clamp to edge; anything else yields the marker, which the texture
// code would hand straight to GL.
uint32_t TranslateWrapMode(int32_t mode)
{
    return Lookup(kWrapModes, mode);
}
uint32_t TranslateBlitMask(int32_t mask)
{
    return Lookup(kBlitMasks, mask);
}
uint32_t TranslateMemoryBarrier(int32_t barrier)
{
    return Lookup(kBarriers, barrier);
}
uint32_t TranslateCapability(int32_t cap)
{
    return Lookup(kCapabilities, cap);
}

uint32_t ShaderTypeOfStage(int32_t stage)
{
    return Lookup(kShaderTypes, stage);
}
// The inverse of ShaderTypeOfStage, found by searching the same table so the two cannot drift
// apart. An unknown type gives the marker, not a stage.
uint32_t StageOfShaderType(uint32_t type)
{
    for (uint32_t i = 0; i < 6; ++i)
        if (kShaderTypes[i] == type)
            return i;
    return kMarkerGLES;
}
const char* StageName(int32_t stage)
{
    return stage >= 0 && stage < 6 ? kStageNames[stage] : "unknown shader";
}
// The device numbers its stages differently, from 1 and with fragment second, so fragment goes
// from 2 to 4. Unknown input gives -1, which ShaderTypeOfStage turns into the marker and StageName
// into the fallback text.
int32_t StageFromDeviceProgramType(int32_t deviceStage)
{
    switch (deviceStage)
    {
    case 1: return 0; // vertex
    case 2: return 4; // fragment
    case 3: return 3; // geometry
    case 4: return 1; // hull: tessellation control
    case 5: return 2; // domain: tessellation evaluation
    default: return -1;
    }
}

// Fills each table for one context. If the capabilities or the level change, it must run again,
// since the lookups return what was stored here.
void TranslationTablesGLES::Build(const GraphicsCapsGLES& caps, ContextLevelGLES level)
{
    // Without separate draw and read targets both entries are the same token, so binding through
    // one also replaces the binding of the other.
    framebufferTargets[0] = caps.hasReadDrawFramebuffer ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    framebufferTargets[1] = caps.hasReadDrawFramebuffer ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;

    // Dimensions 0 and 1 have no GL target, which is why the texture code substitutes 2 for a
    // recorded dimension of 0. Volumes and arrays get the marker when the context lacks them.
    textureTargets[0] = kMarkerGLES;
    textureTargets[1] = kMarkerGLES;
    textureTargets[2] = GL_TEXTURE_2D;
    textureTargets[3] = caps.has3DTexture ? GL_TEXTURE_3D : kMarkerGLES;
    textureTargets[4] = GL_TEXTURE_CUBE_MAP;
    textureTargets[5] = caps.has2DArrayTexture ? GL_TEXTURE_2D_ARRAY : kMarkerGLES;

    vertexFormats[0] = GL_FLOAT;
    // The extension's half-float token has a different value from the core one, so an ES 2.0
    // context would reject the core token.
    vertexFormats[1] = level == kContextLevelES20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    vertexFormats[2] = GL_UNSIGNED_BYTE;
    vertexFormats[3] = GL_BYTE;
    vertexFormats[4] = GL_UNSIGNED_INT;

    // The list is filled regardless of capabilities, so a valid result does not mean that the
    // context supports the target.
    const uint32_t targets[kBufferTargetCountGLES] = {
        GL_ELEMENT_ARRAY_BUFFER,     GL_ARRAY_BUFFER,         GL_COPY_WRITE_BUFFER,   GL_COPY_READ_BUFFER,
        GL_PIXEL_PACK_BUFFER,        GL_PIXEL_UNPACK_BUFFER,  GL_DISPATCH_INDIRECT_BUFFER,
        GL_DRAW_INDIRECT_BUFFER,     GL_PARAMETER_BUFFER_ARB, GL_QUERY_BUFFER,        GL_UNIFORM_BUFFER,
        GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER};
    for (int i = 0; i < kBufferTargetCountGLES; ++i)
        bufferTargets[i] = targets[i];

    // The two debug-label extensions name the first six object kinds with different tokens; the
    // remaining five are shared. A token from the wrong set would be rejected by the label call.
    const bool khr = caps.useKhrDebug;
    const uint32_t labels[11] = {khr ? (uint32_t)GL_BUFFER : (uint32_t)GL_BUFFER_OBJECT_EXT,
                                 khr ? (uint32_t)GL_SHADER : (uint32_t)GL_SHADER_OBJECT_EXT,
                                 khr ? (uint32_t)GL_PROGRAM : (uint32_t)GL_PROGRAM_OBJECT_EXT,
                                 khr ? (uint32_t)GL_VERTEX_ARRAY : (uint32_t)GL_VERTEX_ARRAY_OBJECT_EXT,
                                 khr ? (uint32_t)GL_QUERY : (uint32_t)GL_QUERY_OBJECT_EXT,
                                 khr ? (uint32_t)GL_PROGRAM_PIPELINE : (uint32_t)GL_PROGRAM_PIPELINE_OBJECT_EXT,
                                 GL_TRANSFORM_FEEDBACK,
                                 GL_SAMPLER,
                                 GL_TEXTURE,
                                 GL_RENDERBUFFER,
                                 GL_FRAMEBUFFER};
    for (int i = 0; i < 11; ++i)
        labelKinds[i] = labels[i];
    // The texture code takes its format rows from this table, so it too depends on Build having
    // run.
    formats.Build(caps, level);
}

uint32_t TranslationTablesGLES::VertexFormat(int32_t format) const
{
    return Lookup(vertexFormats, format);
}
uint32_t TranslationTablesGLES::BufferTarget(int32_t index) const
{
    return Lookup(bufferTargets, index);
}
uint32_t TranslationTablesGLES::TextureTarget(int32_t dimension) const
{
    return Lookup(textureTargets, dimension);
}
uint32_t TranslationTablesGLES::LabelKind(int32_t kind) const
{
    return Lookup(labelKinds, kind);
}

// Keeps the original description beside the translated values, so the engine's own numbers remain
// available.
BlendStateGLES TranslateBlendState(const BlendDescGLES& desc)
{
    BlendStateGLES out;
    out.desc = desc;
    // GL blend tokens fit in 16 bits, so the narrowing keeps them whole.
    for (int i = 0; i < 4; ++i)
        out.factors[i] = (uint16_t)TranslateBlendFactor(desc.factors[i]);
    for (int i = 0; i < 2; ++i)
        out.ops[i] = (uint16_t)TranslateBlendOp(desc.ops[i]);
    // The tests use the engine's indices, not the translated tokens, and so depend on the layout
    // of kBlendOps.
    auto isMinMax = [](uint8_t op) { return op == 3 || op == 4; };
    auto isAdvanced = [](uint8_t op) { return op >= 21 && op <= 35; };
    const bool minMax = isMinMax(desc.ops[0]) || isMinMax(desc.ops[1]);
    const bool advanced = isAdvanced(desc.ops[0]) || isAdvanced(desc.ops[1]);
    // Bit 0 marks minimum or maximum and bit 1 an advanced equation, in either of the two
    // operations. Operations 3 and 0 give 1, 21 and 21 give 2, and 3 with 21 gives 3; plain
    // addition gives 0.
    out.extensionMarker = (uint8_t)((minMax ? 1 : 0) | (advanced ? 2 : 0));
    return out;
}

// Both faces are translated even when the stencil test is disabled, so the result is complete
// either way.
StencilStateGLES TranslateStencilState(const StencilDescGLES& desc)
{
    StencilStateGLES out;
    out.enabled = desc.enabled;
    out.readMask = desc.readMask;
    out.writeMask = desc.writeMask;
    // compare, pass, fail, depth-fail per face
    for (int face = 0; face < 2; ++face)
    {
        // Slot 0 goes through the compare table and slots 1 to 3 through the operation table. For
        // example, 4, 0, 0, 2 becomes less-or-equal, keep, keep, replace.
        const uint8_t* in = face == 0 ? desc.front : desc.back;
        uint16_t* o = face == 0 ? out.front : out.back;
        o[0] = (uint16_t)TranslateCompareFunc(in[0]);
        for (int i = 1; i < 4; ++i)
            o[i] = (uint16_t)TranslateStencilOp(in[i]);
    }
    return out;
}
