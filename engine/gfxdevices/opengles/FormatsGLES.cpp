/*
 * Maps engine format codes to rows of a table of GL format descriptions and answers questions
 * about those rows. Build fills the table from the capabilities and the context level, and it has
 * to run before FormatRow or TextureFormatDesc can give a useful description. The code tables,
 * SRGBTwin and FormatRowFromInternalFormat all hold plain row numbers, so they depend on the order
 * of the rows in Build: inserting or moving a row means changing all of them. Row 0 is the empty
 * description, used for codes without a format and for codes out of range.
 */
#include "engine/gfxdevices/opengles/FormatsGLES.h"

#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/opengles/ApiGLES.h"

#include <string>

namespace
{
// Indexed by texture format code, giving the linear row. Code 4 gives row 3, for example, which is
// GL_RGBA8. Codes 48 to 53 and 54 to 59 share the same ASTC rows, and a 0 marks a code without a
// description.
const int8_t kTextureFormatRows[kTextureFormatCodeCount] = {
    0,  13, 18, 1,  3,  9,  25, 15, 5,  14, 34, 36, 38, 17, 7,  19, 20, 21, 22, 23, 25,
    0,  0,  24, 0,  0,  0,  0,  0,  0,  40, 44, 42, 46, 50, 48, 49, 0,  0,  0,  0,  58,
    59, 60, 61, 52, 54, 56, 62, 64, 66, 68, 70, 72, 62, 64, 66, 68, 70, 72, 0,  0};
// Unlike the other two tables this one holds a -1, at code 21; RenderTextureFormatRow hands it on
// as it is, so callers can tell it from the empty row 0.
const int8_t kRenderTextureFormatRows[kRenderTextureFormatCodeCount] = {3,  0,  21, 0,  15, 17, 16, 0,
                                                                        11, 0,  0,  25, 23, 20, 22, 19,
                                                                        12, 29, 28, 27, 7,  -1, 26};
const int8_t kDepthFormatRows[kDepthFormatCodeCount] = {0, 30, 31};

// The code is part of the text, so two different bad codes give two different messages, such as
// "GLES: depth format 7 is out of range".
void ReportBadCode(const char* what, int32_t code)
{
    const std::string text = std::string("GLES: ") + what + " " + std::to_string(code) + " is out of range";
    ReportLogEntryOnce(text, kLogModeError, 0);
}
} // namespace

// Works out the names and flags that vary with the driver first, then lays out all rows in one
// local table and copies it over. Rows whose format the driver lacks are still filled in; the
// table does not say whether a format is supported.
void FormatTableGLES::Build(const GraphicsCapsGLES& caps, ContextLevelGLES level)
{
    const bool es20 = level == kContextLevelES20;
    // Immutable storage accepts only sized internal formats, so an ES 2.0 context that has it
    // takes the sized names too. Without it, ES 2.0 uses unsized names, where the internal format
    // has to equal the upload format.
    const bool sized = !es20 || caps.hasTextureStorage;
    const uint32_t S = caps.hasTextureStorage ? (uint32_t)kFormatImmutable : 0u;
    // S3TC and ETC each have a capability that withholds the immutable flag even when texture
    // storage exists; textures of those rows are then not marked for it. The other compressed rows
    // follow texture storage alone.
    const uint32_t K = kFormatCompressed | (caps.hasTextureStorage && !caps.excludeS3TCFromStorage ? (uint32_t)kFormatImmutable : 0u);
    const uint32_t J = kFormatCompressed | S;
    const uint32_t E2 = kFormatCompressed | kFormatBlock4x4 |
                        (caps.hasTextureStorage && !caps.excludeETCFromStorage ? (uint32_t)kFormatImmutable : 0u);
    // The OES extension's half-float type has a different value from the core one, so the two
    // cannot be exchanged.
    const uint32_t half = es20 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;

    // (A) sRGB RGB, (B) sRGB RGBA, (C) BGRA, (D) sRGB of row 9.
    uint32_t srgbRGB, srgbRGBFormat, srgbRGBA, srgbRGBAFormat;
    if (caps.hasSRGB)
    {
        srgbRGB = sized ? GL_SRGB8 : GL_SRGB_EXT;
        srgbRGBFormat = sized ? GL_RGB : GL_SRGB_EXT;
        srgbRGBA = sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT;
        srgbRGBAFormat = sized ? GL_RGBA : GL_SRGB_ALPHA_EXT;
    }
    else
    {
        // Without sRGB support these rows fall back to the linear formats: a texture still gets
        // valid names, but sampling does not convert it to linear.
        srgbRGB = sized ? GL_RGB8 : GL_RGB;
        srgbRGBFormat = GL_RGB;
        srgbRGBA = sized ? GL_RGBA8 : GL_RGBA;
        srgbRGBAFormat = GL_RGBA;
    }
    uint32_t bgraInternal, bgraFormat;
    if (caps.bgraMode == 1)
    {
        // Desktop GL has no BGRA internal format; there the data is stored as GL_RGBA8 and only
        // the upload format states the byte order. On ES the internal format itself must be a BGRA
        // one, sized if storage is immutable.
        bgraInternal = IsLevelDesktopCore(level) ? GL_RGBA8 : (caps.hasTextureStorage ? GL_BGRA8_EXT : GL_BGRA_EXT);
        bgraFormat = GL_BGRA_EXT;
    }
    else
    {
        bgraInternal = sized ? GL_RGBA8 : GL_RGBA;
        bgraFormat = GL_RGBA;
    }
    const uint32_t srgb9 = sized ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT;
    // In mode 2 alpha-only textures are stored as a single red channel, and preset 7 of
    // SwizzlePreset moves that red into alpha.
    const bool alphaSwizzle = caps.bgraMode == 2;
    const uint32_t alphaFlags = (!es20 && caps.hasTextureStorage && caps.bgraMode != 0) ? (uint32_t)kFormatImmutable : 0u;
    const uint32_t depth16 = caps.hasNonlinearDepth ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    const uint32_t stencilBit = caps.hasStencil ? (uint32_t)kFormatStencil : 0u;
    uint32_t ds, dsFormat, dsType;
    if (caps.hasPackedDepthStencil)
    {
        ds = GL_DEPTH24_STENCIL8;
        dsFormat = GL_DEPTH_STENCIL;
        dsType = GL_UNSIGNED_INT_24_8;
    }
    else
    {
        // Without packed depth-stencil the row carries depth only, with 24 bits if available and
        // otherwise the 16-bit format chosen above.
        ds = caps.hasDepth24 ? GL_DEPTH_COMPONENT24 : depth16;
        dsFormat = GL_DEPTH_COMPONENT;
        // 24-bit depth without stencil is uploaded as 32-bit words.
        dsType = caps.hasDepth24 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    }
    // Where the sRGB variants of S3TC or PVRTC are missing, the sRGB row repeats the linear name.
    // SRGBTwin can so step to the next row without asking for capabilities.
    const bool s3tcSRGB = caps.hasS3TCSRGB;
    const bool pvrSRGB = caps.hasPVRTCSRGB;

    // The position in this list is the row number. The columns are internal format, upload format,
    // upload type, flags, a number that fits the SwizzlePreset presets, and a size. Compressed
    // rows have 0 for upload format and type. The size is bytes per pixel for plain colour rows,
    // as 4 for GL_RGBA8, and bytes per 4x4 block for S3TC, as 8 for DXT1.
    const FormatDescGLES table[kFormatRowCountGLES] = {
        {0, 0, 0, 0, 0, 0},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 3, 3},
        {srgbRGB, srgbRGBFormat, GL_UNSIGNED_BYTE, S, 3, 3},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 4, 4},
        {srgbRGBA, srgbRGBAFormat, GL_UNSIGNED_BYTE, S, 4, 4},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, S, 5, 3},
        {srgbRGB, srgbRGBFormat, GL_UNSIGNED_BYTE, S, 5, 3},
        {bgraInternal, bgraFormat, GL_UNSIGNED_BYTE, S, 6, 4},
        {srgbRGBA, bgraFormat, GL_UNSIGNED_BYTE, S, 6, 4},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4},
        {srgb9, GL_RGBA, GL_UNSIGNED_BYTE, S, 8, 4},
        {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, S, 4, 4},
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE, S, 1, 1},
        {alphaSwizzle ? (uint32_t)GL_R8 : (uint32_t)GL_ALPHA, alphaSwizzle ? (uint32_t)GL_RED : (uint32_t)GL_ALPHA,
         GL_UNSIGNED_BYTE, alphaFlags, 7, 1},
        {GL_R16, GL_RED, GL_UNSIGNED_SHORT, S, 7, 2},
        {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, S, 3, 2},
        {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, S, 4, 2},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 4, 2},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, S, 6, 2},
        {GL_R16F, GL_RED, half, S | kFormatHalf, 1, 2},
        {GL_RG16F, GL_RG, half, S | kFormatHalf, 2, 4},
        {GL_RGBA16F, GL_RGBA, half, S | kFormatHalf, 4, 8},
        {GL_R32F, GL_RED, GL_FLOAT, S | kFormatFloat, 1, 4},
        {GL_RG32F, GL_RG, GL_FLOAT, S | kFormatFloat, 2, 8},
        {GL_RGB32F, GL_RGB, GL_FLOAT, S | kFormatFloat, 3, 12},
        {GL_RGBA32F, GL_RGBA, GL_FLOAT, S | kFormatFloat, 4, 16},
        {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, S, 3, 4},
        {GL_R32I, GL_RED_INTEGER, GL_INT, S | kFormatInteger, 1, 4},
        {GL_RG32I, GL_RG_INTEGER, GL_INT, S | kFormatInteger, 2, 8},
        {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, S | kFormatInteger, 4, 16},
        {depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, S | kFormatDepth, 4, 2},
        {ds, dsFormat, dsType, S | kFormatDepth | stencilBit, 4, 3},
        {GL_STENCIL_INDEX8, 0, 0, S | stencilBit, 4, 1},
        {GL_COVERAGE_COMPONENT4_NV, 0, 0, S, 4, 0},
        {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, K, 3, 8},
        {s3tcSRGB ? (uint32_t)GL_COMPRESSED_SRGB_S3TC_DXT1_EXT : (uint32_t)GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0, K, 3,
         8},
        {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, K, 4, 16},
        {s3tcSRGB ? (uint32_t)GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT : (uint32_t)GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0,
         0, K, 4, 16},
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, K, 4, 16},
        {s3tcSRGB ? (uint32_t)GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT : (uint32_t)GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0,
         0, K, 4, 16},
        {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0, J, 3, 32},
        {pvrSRGB ? (uint32_t)GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT : (uint32_t)GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 0, 0,
         J, 3, 32},
        {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0, J, 3, 32},
        {pvrSRGB ? (uint32_t)GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT : (uint32_t)GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 0, 0,
         J, 3, 32},
        {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 0, 0, J, 4, 32},
        {pvrSRGB ? (uint32_t)GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT : (uint32_t)GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG,
         0, 0, J, 4, 32},
        {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 0, 0, J, 4, 32},
        {pvrSRGB ? (uint32_t)GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT : (uint32_t)GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG,
         0, 0, J, 4, 32},
        {GL_ATC_RGB_AMD, 0, 0, J, 3, 8},
        {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, J, 4, 16},
        {es20 ? (uint32_t)GL_ETC1_RGB8_OES : (uint32_t)GL_COMPRESSED_RGB8_ETC2, 0, 0, E2, 3, 8},
        {es20 ? (uint32_t)GL_ETC1_RGB8_OES : (uint32_t)GL_COMPRESSED_SRGB8_ETC2, 0, 0, E2, 3, 8},
        {GL_COMPRESSED_RGB8_ETC2, 0, 0, E2, 3, 8},
        {GL_COMPRESSED_SRGB8_ETC2, 0, 0, E2, 3, 8},
        {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, E2, 4, 8},
        {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, E2, 4, 8},
        {GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, E2, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, E2, 4, 16},
        {GL_COMPRESSED_R11_EAC, 0, 0, E2, 1, 8},
        {GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, E2, 1, 8},
        {GL_COMPRESSED_RG11_EAC, 0, 0, E2, 2, 16},
        {GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, E2, 2, 16},
        {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 0, 0, J, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, 0, 0, J, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 0, 0, J, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, 0, 0, J, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, 0, 0, J, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, 0, 0, J, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, 0, 0, J, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, 0, 0, J, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, 0, 0, J, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, 0, 0, J, 4, 16},
        {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 0, 0, J, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, 0, 0, J, 4, 16},
    };
    for (int32_t i = 0; i < kFormatRowCountGLES; ++i)
        rows[i] = table[i];
}

// Any row outside the table, including the -1 of RenderTextureFormatRow, gives the empty row 0, so
// the reference is always valid. It points into the table itself, and a later Build changes what
// it shows.
const FormatDescGLES& FormatTableGLES::FormatRow(int32_t row) const
{
    return row >= 0 && row < kFormatRowCountGLES ? rows[row] : rows[0];
}

// Reads only the constant code table, so the row number does not depend on Build. Code 4 gives row
// 3, or row 4 with sRGB.
int32_t FormatTableGLES::TextureFormatRow(int32_t format, bool sRGB) const
{
    if (format < 0 || format >= kTextureFormatCodeCount)
    {
        ReportBadCode("texture format", format);
        return 0;
    }
    const int32_t row = kTextureFormatRows[format];
    return sRGB ? SRGBTwin(row) : row;
}

const FormatDescGLES& FormatTableGLES::TextureFormatDesc(int32_t format, bool sRGB) const
{
    return FormatRow(TextureFormatRow(format, sRGB));
}

// Three outcomes need telling apart: a usable row, 0 for a code that is out of range or has no
// format, and -1 for the one code marked so in the table.
int32_t FormatTableGLES::RenderTextureFormatRow(int32_t format, bool sRGB) const
{
    if (format < 0 || format >= kRenderTextureFormatCodeCount)
    {
        ReportBadCode("render-texture format", format);
        return 0;
    }
    const int32_t row = kRenderTextureFormatRows[format];
    // Returned before the sRGB step so that the marker is the same whether or not sRGB is asked
    // for.
    if (row < 0)
        return -1;
    return sRGB ? SRGBTwin(row) : row;
}

// Gives 0, 30 or 31. Which GL format row 31 holds was settled in Build, from packed depth-stencil
// down to 16-bit depth.
int32_t FormatTableGLES::DepthFormatRow(int32_t format) const
{
    if (format < 0 || format >= kDepthFormatCodeCount)
    {
        ReportBadCode("depth format", format);
        return 0;
    }
    return kDepthFormatRows[format];
}

// Relies on each listed linear row being followed directly by its sRGB version. Rows not listed
// come back unchanged, so a format without an sRGB version stays linear, and applying this to an
// sRGB row does nothing.
int32_t FormatTableGLES::SRGBTwin(int32_t row)
{
    switch (row)
    {
    // Rows 48, 58 and 60 are left out on purpose of the pairing: the row after each is another
    // format or the signed variant, not an sRGB one.
    case 1: case 3: case 5: case 7: case 9: case 34: case 36: case 38: case 40: case 42: case 44: case 46:
    case 50: case 52: case 54: case 56: case 62: case 64: case 66: case 68: case 70: case 72:
        return row + 1;
    default: return row;
    }
}

int32_t FormatTableGLES::FormatRowFromInternalFormat(uint32_t internalFormat)
{
    switch (internalFormat)
    {
    case GL_RGB8: return 1;
    case GL_SRGB8: return 2;
    case GL_SRGB_ALPHA_EXT: return 4;
    case GL_SRGB8_ALPHA8: return 4;
    case GL_BGRA8_EXT: return 7;
    case GL_RGB10_A2: return 11;
    case GL_ALPHA: return 13;
    case GL_ALPHA8: return 13;
    case GL_ALPHA16: return 14;
    case GL_RGB565: return 15;
    case GL_RGB5_A1: return 16;
    case GL_RGBA4: return 17;
    case GL_R16: return 19;
    case GL_R16F: return 19;
    case GL_RG16F: return 20;
    case GL_RGBA16F: return 21;
    case GL_R32F: return 22;
    case GL_RG32F: return 23;
    case GL_RGB32F: return 24;
    case GL_RGBA32F: return 25;
    case GL_R11F_G11F_B10F: return 26;
    case GL_DEPTH_COMPONENT16: return 30;
    case GL_DEPTH_COMPONENT16_NONLINEAR_NV: return 30;
    // Both 24-bit forms lead to row 31, whichever of them Build put there.
    case GL_DEPTH_COMPONENT24: return 31;
    case GL_DEPTH24_STENCIL8: return 31;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: return 34;
    case GL_COMPRESSED_SRGB_S3TC_DXT1_EXT: return 35;
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: return 36;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT: return 37;
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: return 38;
    case GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT: return 39;
    case GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG: return 40;
    case GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT: return 41;
    case GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG: return 42;
    case GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT: return 43;
    case GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG: return 44;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT: return 45;
    case GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG: return 46;
    case GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT: return 47;
    case GL_ATC_RGB_AMD: return 48;
    case GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD: return 49;
    case GL_ETC1_RGB8_OES: return 50;
    // Outside ES 2.0, row 50 holds this same internal format, yet the answer is 52.
    case GL_COMPRESSED_RGB8_ETC2: return 52;
    case GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2: return 54;
    case GL_COMPRESSED_RGBA8_ETC2_EAC: return 56;
    case GL_COMPRESSED_R11_EAC: return 58;
    case GL_COMPRESSED_SIGNED_R11_EAC: return 59;
    case GL_COMPRESSED_RG11_EAC: return 60;
    case GL_COMPRESSED_SIGNED_RG11_EAC: return 61;
    default: break;
    }
    // The linear ASTC formats have consecutive values, so the range test catches all fourteen.
    // Only six have rows; another size, such as 8x5, leaves both switches without a match and ends
    // at row 3.
    if (internalFormat >= GL_COMPRESSED_RGBA_ASTC_4x4_KHR && internalFormat <= GL_COMPRESSED_RGBA_ASTC_12x12_KHR)
    {
        // 4x4, 5x5, 6x6, 8x8, 10x10, 12x12 among the fourteen block sizes.
        switch (internalFormat)
        {
        case GL_COMPRESSED_RGBA_ASTC_4x4_KHR: return 62;
        case GL_COMPRESSED_RGBA_ASTC_5x5_KHR: return 64;
        case GL_COMPRESSED_RGBA_ASTC_6x6_KHR: return 66;
        case GL_COMPRESSED_RGBA_ASTC_8x8_KHR: return 68;
        case GL_COMPRESSED_RGBA_ASTC_10x10_KHR: return 70;
        case GL_COMPRESSED_RGBA_ASTC_12x12_KHR: return 72;
        default: break;
        }
    }
    switch (internalFormat)
    {
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR: return 63;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR: return 65;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR: return 67;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR: return 69;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR: return 71;
    case GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR: return 73;
    // Unknown formats are taken as plain RGBA. GL_RGBA8 has no case of its own and gets its row 3
    // here too.
    default: return 3;
    }
}

// Writes, for red, green, blue and alpha in that order, the channel or constant each one is read
// from.
void SwizzlePreset(int32_t preset, uint32_t out[4])
{
    const uint32_t R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, O = GL_ONE, Z = GL_ZERO;
    // Presets 0 to 3 fill missing colour channels with zero and alpha with one; 5 and 6 exchange
    // red and blue, with 5 also forcing alpha to one. Preset 7 gives black with the stored red as
    // alpha.
    static const uint32_t kPresets[9][4] = {{Z, Z, Z, O}, {R, Z, Z, O}, {R, G, Z, O}, {R, G, B, O}, {R, G, B, A},
                                            {B, G, R, O}, {B, G, R, A}, {Z, Z, Z, R}, {A, R, G, B}};
    // A preset outside 0 to 8 becomes 4, which leaves all channels as they are.
    const int32_t p = preset >= 0 && preset < 9 ? preset : 4;
    for (int i = 0; i < 4; ++i)
        out[i] = kPresets[p][i];
}

// Both flags must be set. Row 30 has depth alone and row 32 at most stencil, so neither passes;
// row 31 passes only if Build saw stencil support.
bool IsDepthStencilFormat(const FormatDescGLES& row)
{
    return (row.flags & (kFormatDepth | kFormatStencil)) == (kFormatDepth | kFormatStencil);
}
// True for rows 19 to 25. The packed GL_R11F_G11F_B10F row carries neither flag, so it answers
// false although its channels are floating point.
bool IsFloatOrHalfFormat(const FormatDescGLES& row)
{
    return (row.flags & (kFormatFloat | kFormatHalf)) != 0;
}
// True for rows 27 to 29, the 32-bit signed integer formats, which are uploaded with the GL
// integer formats and read through integer samplers.
bool IsIntegerFormat(const FormatDescGLES& row)
{
    return (row.flags & kFormatInteger) != 0;
}
