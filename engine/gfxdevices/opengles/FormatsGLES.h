#pragma once
// The OpenGL ES format table: one row per texture storage the device knows (GL internal format, pixel format
// and type, flags, swizzle preset, block bytes), built per context from the capability section and the level,
// and the fixed maps from engine format codes to rows. Codes outside a map give row 0 and one error.
#include "engine/gfxdevices/opengles/GraphicsCapsGLES.h"

#include <cstdint>

struct FormatDescGLES
{
    uint32_t internalFormat = 0;
    uint32_t format = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    uint32_t swizzle = 0;
    uint32_t blockBytes = 0;
};

enum : uint32_t
{
    kFormatCompressed = 1,
    kFormatBlock4x4 = 2,
    kFormatImmutable = 4,
    kFormatDepth = 8,
    kFormatStencil = 16,
    kFormatFloat = 32,
    kFormatHalf = 64,
    kFormatInteger = 128,
};

constexpr int32_t kFormatRowCountGLES = 74;
constexpr int32_t kTextureFormatCodeCount = 62;
constexpr int32_t kRenderTextureFormatCodeCount = 23;
constexpr int32_t kDepthFormatCodeCount = 3;

struct FormatTableGLES
{
    FormatDescGLES rows[kFormatRowCountGLES];

    void Build(const GraphicsCapsGLES& caps, ContextLevelGLES level);

    // Row 0 for a row outside the table.
    const FormatDescGLES& FormatRow(int32_t row) const;
    // The row of an engine texture format code (with its sRGB twin when asked); row 0 and one error for a code
    // outside 0 to 61.
    int32_t TextureFormatRow(int32_t format, bool sRGB) const;
    const FormatDescGLES& TextureFormatDesc(int32_t format, bool sRGB) const;
    // The row of a render-texture format code; -1 for code 21 (not supported here); row 0 and one error for a
    // code outside 0 to 22.
    int32_t RenderTextureFormatRow(int32_t format, bool sRGB) const;
    // Row 0 and one error for a code outside 0 to 2.
    int32_t DepthFormatRow(int32_t format) const;
    static int32_t FormatRowFromInternalFormat(uint32_t internalFormat);
    static int32_t SRGBTwin(int32_t row);
};

// The four GL swizzle sources of a preset (0 to 8); preset 4 (identity) for others.
// Preset 7 (0, 0, 0, red): the alpha-only format's row.
constexpr uint32_t kAlphaFromRedSwizzle = 7;
void SwizzlePreset(int32_t preset, uint32_t out[4]);
bool IsDepthStencilFormat(const FormatDescGLES& row);
bool IsFloatOrHalfFormat(const FormatDescGLES& row);
bool IsIntegerFormat(const FormatDescGLES& row);
