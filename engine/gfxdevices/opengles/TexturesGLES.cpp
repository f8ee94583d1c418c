// Texture and sampler objects: creation with the allocated-level rule, level and region uploads, copies,
// mipmaps, parameters, swizzles, deletion that unbinds every unit, and the cached unit and sampler binds.
#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/opengles/DeviceStateGLES.h"
#include "engine/gfxdevices/opengles/FormatsGLES.h"
#include "engine/gfxdevices/opengles/FunctionTableGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Binds a texture on the active unit for the length of an operation and puts the unit's binding back.
class ScopedTextureBind
{
public:
    // The previous binding is read from the state cache, not queried from GL, so it must be
    // captured before BindTexture overwrites the entry for this unit.
    ScopedTextureBind(FunctionTableGLES& table, uint32_t name, int32_t dimension) : m_Table(table)
    {
        const StateCacheGLES& cache = table.Cache();
        m_Unit = cache.activeUnit;
        // An active unit outside the cached range has no entry to read. The binding is then still
        // made, but nothing is put back afterwards.
        if (m_Unit < (uint32_t)kMaxTextureUnitsGLES)
        {
            m_Name = cache.unitTexture[m_Unit];
            m_Dimension = cache.unitDimension[m_Unit];
        }
        table.BindTexture(name, dimension);
    }
    // The rebind goes to whichever unit is active at that moment, so code inside the scope must
    // not switch units. A saved name of 0 is restored like any other, which leaves the unit
    // unbound again; only the invalid name is skipped. A recorded dimension of 0 has no GL target
    // and is replaced by 2.
    ~ScopedTextureBind()
    {
        if (m_Unit < (uint32_t)kMaxTextureUnitsGLES && m_Name != kInvalidNameGLES)
            m_Table.BindTexture(m_Name, m_Dimension ? m_Dimension : 2);
    }

private:
    FunctionTableGLES& m_Table;
    uint32_t m_Unit = kInvalidNameGLES;
    uint32_t m_Name = kInvalidNameGLES;
    int32_t m_Dimension = 2;
};

GLenum MagFilter(int32_t filter)
{
    return filter == 0 ? GL_NEAREST : GL_LINEAR;
}
// A mipmap filter on a texture that lacks the smaller levels makes it incomplete in GL, so
// hasMipmaps must tell the truth. With mipmaps, filter 1 blends texels within one level, and
// values other than 0 and 1 also blend between two levels.
GLenum MinFilter(int32_t filter, bool mipmaps)
{
    if (!mipmaps)
        return filter == 0 ? GL_NEAREST : GL_LINEAR;
    return filter == 0 ? GL_NEAREST_MIPMAP_NEAREST : (filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
}

// Counts the halvings needed to reach 1: 16 goes 8, 4, 2, 1 and gives 4, while 5 goes 2, 1 and
// gives 2. Zero and negative values skip the loop and give 0.
int32_t FloorLog2(int32_t v)
{
    int32_t k = 0;
    while (v > 1)
    {
        v >>= 1;
        ++k;
    }
    return k;
}
} // namespace

uint32_t FunctionTableGLES::GenTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

// The allocated level count is not passed on. A caller that needs it can pair GenTexture with
// AllocateTexture, which returns it.
uint32_t FunctionTableGLES::CreateTexture(int32_t dimension, int32_t row, int32_t mipCount, int32_t width,
                                          int32_t height, int32_t depth)
{
    const uint32_t name = GenTexture();
    AllocateTexture(name, dimension, row, mipCount, width, height, depth);
    return name;
}

// Gives an existing name its storage and returns how many levels are usable, which can be fewer
// than mipCount. The route depends on the format row: one immutable allocation of all levels, or
// level 0 followed by a generated chain. The caller's texture binding on the active unit is
// restored on each return.
int32_t FunctionTableGLES::AllocateTexture(uint32_t name, int32_t dimension, int32_t row, int32_t mipCount,
                                           int32_t width, int32_t height, int32_t depth)
{
    const FormatDescGLES& desc = m_Translate->formats.FormatRow(row);
    // 1. Levels smaller than the format's block are not allocated.
    int32_t allocated = mipCount;
    // The cut is counted from the small end, on the assumption that the chain ends at 1x1. For a
    // 256x256 texture with 9 levels and a 4x4 block, minEdge is 4 and k is 3, so 9 + 1 - 3 = 7
    // levels remain, 256 down to 4. With minEdge 16, k is 5 and 5 levels remain. A chain shorter
    // than k still keeps level 0.
    if (mipCount >= 2)
    {
        // The listed rows are tested before the general 4x4 flag, so their larger edge wins even
        // if they carry that flag. With minEdge left at 1, k is 1 and no level is dropped.
        int32_t minEdge = 1;
        if (row == 40 || row == 41 || row == 44 || row == 45)
            minEdge = 16;
        else if (row == 42 || row == 43 || row == 46 || row == 47)
            minEdge = dimension == 2 ? 8 : 16;
        else if (desc.flags & kFormatBlock4x4)
            minEdge = 4;
        const int32_t k = FloorLog2(minEdge) + 1;
        allocated = k > mipCount ? 1 : mipCount + 1 - k;
    }
    const GLenum target = m_Translate->TextureTarget(dimension);
    // The parameter and storage calls below act on the bound texture, not on a name, so the bind
    // has to come first.
    ScopedTextureBind bind(*this, name, dimension);

    // 3. Immutable textures keep their storage.
    if (m_Caps->hasTextureStorage)
    {
        // GL refuses to respecify immutable storage. Returning here also leaves the filters and
        // level range as they were, so calling this again on such a texture changes nothing.
        GLint immutable = 0;
        glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        if (immutable == 1)
            return allocated;
    }

    // 4. Filters and level range.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (m_Caps->hasTextureBaseLevel)
        glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // The range ends at the last usable level: with 7 of 9 levels allocated it is set to 6.
    // Without it GL would expect the dropped levels as well and treat a mipmapped texture as
    // incomplete.
    if (m_Caps->hasTextureMaxLevel)
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, allocated - 1);

    // 5. Immutable storage.
    if ((desc.flags & kFormatImmutable) && glTexStorage2D)
    {
        // Where the capability asks for it, storage is reserved for the whole chain, for example 9
        // levels, while the return value and the maximum level still describe the 7 usable ones.
        const int32_t levels = m_Caps->storageFullMipChain ? mipCount : allocated;
        if (dimension == 3 || dimension == 5)
        {
            if (glTexStorage3D)
                glTexStorage3D(target, levels, desc.internalFormat, width, height, depth);
        }
        else
            glTexStorage2D(target, levels, desc.internalFormat, width, height);
        // Immutable storage defines its levels in one call, so the mipmap step at the end is not
        // needed on this path.
        return allocated;
    }

    // 6. Level 0 only, then the chain from it.
    const bool es20 = m_Caps->level == kContextLevelES20;
    if (desc.flags & kFormatCompressed)
    {
        if (dimension == 3 || dimension == 5)
        {
            // Compressed volumes and arrays without immutable storage have no allocation entry point here.
            ReportLogEntryOnce("GLES: compressed 3D and 2D array textures need immutable storage", kLogModeError, 0);
            return allocated;
        }
        // A cube map has no single image target; each face is specified on its own. The six face
        // tokens are consecutive in GL, so adding i to the first one reaches them all.
        const int32_t faces = dimension == 4 ? 6 : 1;
        for (int32_t i = 0; i < faces; ++i)
            glCompressedTexImage2D(dimension == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + i : target, 0,
                                   desc.internalFormat, width, height, 0, 0, nullptr);
    }
    else
    {
        // OpenGL ES 2.0 requires the internal format to equal the unsized pixel format, so the
        // sized one can only be passed on higher levels.
        const GLint internal = (GLint)(es20 ? desc.format : desc.internalFormat);
        if (dimension == 3 || dimension == 5)
            glTexImage3D(target, 0, internal, width, height, depth, 0, desc.format, desc.type, nullptr);
        else
        {
            const int32_t faces = dimension == 4 ? 6 : 1;
            for (int32_t i = 0; i < faces; ++i)
                glTexImage2D(dimension == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + i : target, 0, internal, width, height,
                             0, desc.format, desc.type, nullptr);
        }
    }
    // Level 0 has no pixels yet. For uncompressed formats the call matters because it defines the
    // smaller levels, up to the maximum level set above, so that later uploads find them.
    if (mipCount >= 2)
        glGenerateMipmap(target);
    return allocated;
}

// There is no name parameter: the sparse flag, storage and page commitment all go to the texture
// bound for this dimension on the active unit, so the caller must bind it first. The tile sizes
// are written even when the result is false.
bool FunctionTableGLES::CreateSparseTexture(int32_t dimension, int32_t row, int32_t levels, int32_t width,
                                            int32_t height, int32_t& tileWidth, int32_t& tileHeight,
                                            int32_t firstCommittedLevel)
{
    const FormatDescGLES& desc = m_Translate->formats.FormatRow(row);
    const GLenum target = m_Translate->TextureTarget(dimension);
    // Zero is the refusing value. If the query function is absent the sizes stay 0, the check
    // below fails and no storage is created.
    tileWidth = 0;
    tileHeight = 0;
    if (glGetInternalformativ)
    {
        glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_X_EXT, 1, &tileWidth);
        glGetInternalformativ(target, desc.internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_EXT, 1, &tileHeight);
    }
    // A tile of -1 accepts any size; otherwise the tile must be positive and divide the size. With
    // a tile of 128, 256 fits and 200 does not. Testing tile > 0 first also prevents a division by
    // zero.
    auto fits = [](int32_t size, int32_t tile) { return tile == -1 || (tile > 0 && size % tile == 0); };
    if (!fits(width, tileWidth) || !fits(height, tileHeight))
    {
        char text[256];
        std::snprintf(text, sizeof(text),
                      "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; "
                      "trying to create texture of size %ix%i",
                      tileWidth, tileHeight, width, height);
        ReportLogEntry(text, 0, "", __LINE__, kLogModeError, 0, 0);
        return false;
    }
    // The sparse flag has to be set before the storage call, because that call fixes how the
    // texture is backed.
    glTexParameteri(target, GL_TEXTURE_SPARSE_EXT, 1);
    if (glTexStorage2D)
        glTexStorage2D(target, levels, desc.internalFormat, width, height);
    // Commits the full extent of this one level. For 1024x512 and level 3 that is 128x64, and the
    // lower bound of 1 keeps very small levels from becoming empty. A first level at or beyond the
    // level count commits nothing.
    if (firstCommittedLevel < levels)
        CommitTexturePages(dimension, firstCommittedLevel, 0, 0, 0, std::max(width >> firstCommittedLevel, 1),
                           std::max(height >> firstCommittedLevel, 1), 1, true);
    return true;
}

// Works on the bound texture, like CreateSparseTexture. With commit false the same region gives
// its pages back. Without the entry point the call has no effect and reports nothing.
void FunctionTableGLES::CommitTexturePages(int32_t dimension, int32_t level, int32_t x, int32_t y, int32_t z,
                                           int32_t width, int32_t height, int32_t depth, bool commit)
{
    if (glTexPageCommitment)
        glTexPageCommitment(m_Translate->TextureTarget(dimension), level, x, y, z, width, height, depth,
                            commit ? GL_TRUE : GL_FALSE);
}

// The meaning of faceOrSlice depends on dimension: a face index for cube maps (4), a layer for
// arrays (5), and ignored otherwise. For cube maps the face is folded into the target, so face 2
// addresses the positive X token plus 2.
void FunctionTableGLES::UploadTextureLevel(uint32_t name, int32_t dimension, int32_t faceOrSlice, int32_t row,
                                           int32_t level, int32_t width, int32_t height, int32_t depth,
                                           int32_t imageSize, const void* data)
{
    const FormatDescGLES& desc = m_Translate->formats.FormatRow(row);
    ScopedTextureBind bind(*this, name, dimension);
    const GLenum base = m_Translate->TextureTarget(dimension);
    const GLenum target = dimension == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + faceOrSlice : base;
    const bool compressed = desc.flags & kFormatCompressed;
    // Immutable storage can be written but not respecified, so these formats use the sub-image
    // calls and need the level to exist already.
    if (desc.flags & kFormatImmutable)
    {
        if (compressed)
        {
            if (dimension == 5)
                glCompressedTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, depth, desc.internalFormat,
                                          imageSize, data);
            else
                glCompressedTexSubImage2D(target, level, 0, 0, width, height, desc.internalFormat, imageSize, data);
        }
        else if (dimension == 5)
            glTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, 1, desc.format, desc.type, data);
        else if (dimension == 3)
            glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, desc.format, desc.type, data);
        else
            glTexSubImage2D(target, level, 0, 0, width, height, desc.format, desc.type, data);
        return;
    }
    if (compressed)
    {
        if (dimension == 5)
            glCompressedTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, 1, desc.internalFormat,
                                      imageSize, data);
        else if (dimension == 2 || dimension == 4)
            glCompressedTexImage2D(target, level, desc.internalFormat, width, height, 0, imageSize, data);
        return;
    }
    // This choice must match the one in AllocateTexture, or the level would be respecified in a
    // format different from the rest of the chain.
    const GLint internal = (GLint)(m_Caps->level == kContextLevelES20 ? desc.format : desc.internalFormat);
    // An array level holds its layers in one image, so respecifying it for one layer would discard
    // the others. Only the given layer is written, which requires that AllocateTexture has already
    // defined the level. The other kinds redefine the entire level here.
    if (dimension == 5)
        glTexSubImage3D(target, level, 0, 0, faceOrSlice, width, height, 1, desc.format, desc.type, data);
    else if (dimension == 3)
        glTexImage3D(target, level, internal, width, height, depth, 0, desc.format, desc.type, data);
    else
        glTexImage2D(target, level, internal, width, height, 0, desc.format, desc.type, data);
}

// Writes into a level that already exists and leaves its size and format alone. Both z and depth
// are used only for uncompressed volumes. For block-compressed formats GL requires x and y to lie
// on block boundaries.
void FunctionTableGLES::UploadTextureRegion(uint32_t name, int32_t dimension, int32_t row, int32_t level, int32_t x,
                                            int32_t y, int32_t z, int32_t width, int32_t height, int32_t depth,
                                            int32_t imageSize, const void* data)
{
    const FormatDescGLES& desc = m_Translate->formats.FormatRow(row);
    ScopedTextureBind bind(*this, name, dimension);
    const GLenum target = m_Translate->TextureTarget(dimension);
    if (desc.flags & kFormatCompressed)
        glCompressedTexSubImage2D(target, level, x, y, width, height, desc.internalFormat, imageSize, data);
    else if (dimension == 3)
        glTexSubImage3D(target, level, x, y, z, width, height, depth, desc.format, desc.type, data);
    else
        glTexSubImage2D(target, level, x, y, width, height, desc.format, desc.type, data);
}

// The copy addresses both textures by name, so no binding or cache entry changes. Without image
// copy support it returns silently, and the caller has to know from the capability that nothing
// was copied.
void FunctionTableGLES::CopyTextureImage(uint32_t source, int32_t sourceDimension, int32_t sourceSlice,
                                         int32_t sourceLevel, int32_t sourceX, int32_t sourceY, int32_t sourceZ,
                                         uint32_t destination, int32_t destinationDimension, int32_t destinationSlice,
                                         int32_t destinationZ, int32_t destinationLevel, int32_t destinationX,
                                         int32_t destinationY, int32_t sliceCount, int32_t mipCount, int32_t width,
                                         int32_t height, int32_t depth)
{
    if (!m_Caps->hasImageCopy || glCopyImageSubData == nullptr)
        return;
    const GLenum srcTarget = m_Translate->TextureTarget(sourceDimension);
    const GLenum dstTarget = m_Translate->TextureTarget(destinationDimension);
    // GL uses one z coordinate for volume depth, array layer and cube face alike, so the matching
    // parameter is chosen for each side separately.
    const int32_t srcZ = sourceDimension == 3 ? sourceZ : sourceSlice;
    const int32_t dstZ = destinationDimension == 3 ? destinationZ : destinationSlice;
    // Each mip halves the region but not below 1: 16x4 is copied as 16x4, 8x2, 4x1, 2x1. Depth
    // shrinks only when the destination is a volume, since the layer count of an array is the same
    // on every level. The x and y offsets are passed unchanged for each mip.
    for (int32_t i = 0; i < sliceCount; ++i)
        for (int32_t j = 0; j < mipCount; ++j)
            glCopyImageSubData(source, srcTarget, sourceLevel + j, sourceX, sourceY, srcZ + i, destination, dstTarget,
                               destinationLevel + j, destinationX, destinationY, dstZ + i, std::max(width >> j, 1),
                               std::max(height >> j, 1),
                               destinationDimension == 3 ? std::max(depth >> j, 1) : depth);
}

// Derives the smaller levels from the base level, so that one must be filled first; anything
// stored in the derived levels is overwritten. The maximum level set in AllocateTexture limits how
// far the chain goes.
void FunctionTableGLES::GenerateMipmaps(uint32_t name, int32_t dimension)
{
    ScopedTextureBind bind(*this, name, dimension);
    glGenerateMipmap(m_Translate->TextureTarget(dimension));
}

// Changes the texture currently bound for this dimension, so the caller binds it beforehand. A
// parameter whose capability is missing is skipped, because GL would reject the unknown token.
void FunctionTableGLES::SetTextureParams(int32_t dimension, int32_t filter, int32_t wrap, int32_t anisotropy,
                                         bool hasMipmaps, int32_t compareMode, float lodBias, int32_t sRGBDecode)
{
    const GLenum target = m_Translate->TextureTarget(dimension);
    const GLenum wrapMode = TranslateWrapMode(wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (m_Caps->has3DTexture)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, wrapMode);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, MagFilter(filter));
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, MinFilter(filter, hasMipmaps));
    // Zero or a negative value leaves the present setting in place. A request for 16 on a device
    // with a maximum of 8 becomes 8.
    if (anisotropy > 0 && m_Caps->hasAnisoFilter)
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, (float)std::min(anisotropy, m_Caps->maxAnisoLevel));
    if (m_Caps->hasLodBias)
        glTexParameterf(target, GL_TEXTURE_LOD_BIAS, lodBias);
    if (m_Caps->hasShadowSamplers)
    {
        // Mode 0 turns depth comparison on with less-or-equal, and mode 1 turns it off so the
        // shader reads the raw value. Any other mode keeps what the texture already has.
        if (compareMode == 0)
        {
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        else if (compareMode == 1)
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    }
    if (m_Caps->hasSRGBDecode)
        glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, sRGBDecode == 0 ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
}

// The preset is expanded to one source per output channel and written to the bound texture.
void FunctionTableGLES::SetTextureSwizzle(int32_t dimension, int32_t preset)
{
    uint32_t sources[4];
    SwizzlePreset(preset, sources);
    const GLenum target = m_Translate->TextureTarget(dimension);
    const GLenum names[4] = {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A};
    for (int i = 0; i < 4; ++i)
        glTexParameteri(target, names[i], (GLint)sources[i]);
}

// Takes the name by reference and invalidates it, so deleting through the same variable twice
// returns early the second time.
void FunctionTableGLES::DeleteTexture(uint32_t& name)
{
    if (!IsValidNameGLES(name))
        return;
    // Remembered because BindTextureOnUnit works on other units; the active one is selected again
    // after the loop if it was known.
    const uint32_t active = m_Cache.activeUnit;
    const int32_t units = std::min(std::max(m_Caps->textureUnitCount, 0), kMaxTextureUnitsGLES);
    // GL may hand the same number to a new texture. An entry left in the cache would then pass for
    // the new texture, so each unit that holds the name is set to 0 first.
    for (int32_t unit = 0; unit < units; ++unit)
        if (m_Cache.unitTexture[unit] == name)
            BindTextureOnUnit((uint32_t)unit, 0, m_Cache.unitDimension[unit] ? m_Cache.unitDimension[unit] : 2);
    if (active < (uint32_t)kMaxTextureUnitsGLES)
        ActivateTextureUnit(active);
    const GLuint glName = name;
    // When names are to be forgotten, the GL call is left out but the caller's variable is still
    // invalidated.
    if (!m_ForgetNames)
        glDeleteTextures(1, &glName);
    name = kInvalidNameGLES;
}

// While bound to a unit, a sampler overrides the parameters of the texture there. The minification
// filter is chosen without mipmaps, so such a sampler reads the base level only, and filters 1 and
// 2 give the same result.
uint32_t FunctionTableGLES::CreateSampler(int32_t filter, int32_t wrap, int32_t anisotropy)
{
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    const GLenum wrapMode = TranslateWrapMode(wrap);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrapMode);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrapMode);
    if (m_Caps->has3DTexture)
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrapMode);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, MagFilter(filter));
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, MinFilter(filter, false));
    if (anisotropy > 0 && m_Caps->hasAnisoFilter)
        glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, m_Caps->maxAnisoLevel));
    return sampler;
}

void FunctionTableGLES::DeleteSampler(uint32_t& name)
{
    if (IsValidNameGLES(name) && !m_ForgetNames)
    {
        const GLuint glName = name;
        glDeleteSamplers(1, &glName);
    }
    name = kInvalidNameGLES;
}

// Sampler binding takes the unit index directly, so the active unit is not involved. The new name
// is recorded even while the cache is off, which keeps the entry current for when it is switched
// on.
void FunctionTableGLES::BindSampler(uint32_t unit, uint32_t sampler)
{
    if (unit >= (uint32_t)kMaxTextureUnitsGLES)
        return;
    if (m_Cache.on && SameNameGLES(m_Cache.unitSampler[unit], sampler))
        return;
    m_Cache.unitSampler[unit] = sampler;
    glBindSampler(unit, sampler);
}

// Filters redundant work against the per-unit records in the device state, one layer above the
// function table's own cache. Both have to agree with GL, so code that binds by another route must
// keep these records in step.
void FunctionTableGLES::BindTextureForUnit(DeviceStateGLES& state, uint32_t name, int32_t dimension, uint32_t unit,
                                           int32_t samplerKind)
{
    if (unit >= (uint32_t)kMaxTextureUnitsGLES)
        return;
    if (state.activeUnit != unit)
    {
        ActivateTextureUnit(unit);
        state.activeUnit = unit;
    }
    DeviceTextureUnitGLES& record = state.units[unit];
    // The record is updated only inside this branch, so without the capability the sampler kind is
    // never applied or remembered.
    if (record.samplerKind != samplerKind && m_Caps->hasComputeShader)
    {
        if (samplerKind >= 0 && samplerKind <= 3)
        {
            // The four fixed samplers are created on first use and kept in the device state. Kinds
            // 0 and 1 clamp to the edge, 2 and 3 repeat; 1 and 3 filter linearly, 0 and 2 take the
            // nearest texel. A kind outside 0 to 3 binds sampler 0, which puts the texture's own
            // parameters back in force.
            uint32_t& fixed = state.fixedSamplers[samplerKind];
            if (fixed == 0)
                fixed = CreateSampler(samplerKind == 1 || samplerKind == 3 ? 1 : 0, samplerKind <= 1 ? 1 : 0, 0);
            BindSampler(unit, fixed);
        }
        else
            BindSampler(unit, 0);
        record.samplerKind = samplerKind;
    }
    // A unit at or above the mark is bound without consulting its record. Using unit 4 while the
    // mark is 2 raises it to 5; below the mark, a bind happens only if the name differs.
    if ((int32_t)unit >= state.unitsInUse)
    {
        state.unitsInUse = (int32_t)unit + 1;
        BindTexture(name, dimension);
    }
    else if (record.texture != name)
        BindTexture(name, dimension);
    record.texture = name;
    record.dimension = dimension;
}
