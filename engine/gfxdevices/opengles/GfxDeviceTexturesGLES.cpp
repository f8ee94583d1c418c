// The device's textures: their records, format support and fallbacks, level and region uploads,
// native textures, copies between textures and their parameters.
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/shaders/ShaderPropertyLookup.h"
#include "engine/shaders/ShaderRuntime.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/CommandLine.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/OwnedBuffer.h"
#include "engine/gfx/GenericDynamicVBO.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/PluginInterfaces.h"
#include "engine/gfx/TexturePixelHooks.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/gfxdevices/opengles/BuffersGLES.h"
#include "engine/gfxdevices/opengles/CapsGLES.h"
#include "engine/gfxdevices/opengles/GfxDeviceSurfacesGLES.h"
#include "engine/gfxdevices/opengles/GlslGpuProgramGLES.h"
#include "engine/gfxdevices/opengles/TranslateGLES.h"
#include "platform/gles/EAGL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

// Finds the record without creating one, so an ID that was never uploaded or registered gives
// null. The pointer refers into m_Textures: DeleteTexture and UnregisterNativeTexture erase the
// entry, so it must not be kept across either.
const TextureRecordGLES* GfxDeviceGLES::FindTextureRecord(TextureID texture) const
{
    const auto it = m_Textures.find(texture.m_ID);
    return it != m_Textures.end() ? &it->second : nullptr;
}

// Returns the record for the ID and makes sure it has a GL texture of the given dimension. A GL
// texture name is tied to the target it is first bound to, so asking for another dimension deletes
// the old texture with its contents and starts an empty one.
TextureRecordGLES& GfxDeviceGLES::TextureRecord(TextureID texture, int32_t dimension)
{
    TextureRecordGLES& record = m_Textures[texture.m_ID];
    // An ID not seen before gets a blank entry from the map, whose name of 0 leads into this
    // branch as well.
    if (record.glName == 0 || record.dimension != dimension)
    {
        if (record.glName != 0)
            m_Api.DeleteTexture(record.glName);
        // The whole record is reset, so the size, format row and last write of the deleted texture
        // cannot be taken for those of the new one.
        record = TextureRecordGLES();
        record.glName = m_Api.GenTexture();
        record.dimension = dimension;
        // The surface table holds the GL name too and has to learn the new one, or it would go on
        // naming a texture that was just deleted.
        m_Surfaces.InsertTexture(texture.m_ID, record.glName, dimension);
    }
    return record;
}

namespace
{
bool IsTextureFormatSupportedGLES(int32_t format)
{
    // The range test comes first because the format indexes the capability array; a negative or
    // too large value counts as unsupported.
    return format >= 0 && format < kTextureFormatFlagCount && GetDeviceCapsGLES().textureFormats[format] != 0;
}

// The format a texture is stored in when the context cannot take the incoming one as it stands: unsupported
// block formats are decoded to RGBA32, a few pixel layouts are converted to ones the format table has.
int32_t TextureFallbackFormatGLES(int32_t format)
{
    const DeviceCapsGLES& caps = GetDeviceCapsGLES();
    if (IsBlockCompressedTextureFormat(format))
        return IsTextureFormatSupportedGLES(format) ? format : 4;
    switch (format)
    {
    case 1:
        return caps.swizzleMode != 2 && !IsLevelES(caps.level) ? 4 : 1;
    case 2:
        return 13;
    case 5:
        return 4;
    case 8:
        return 3;
    // Format 6 has two steps to fall through: it is kept when supported, otherwise stored as 20
    // when that is supported, and only then as 4.
    case 6:
        if (IsTextureFormatSupportedGLES(6))
            return 6;
        return IsTextureFormatSupportedGLES(20) ? 20 : 4;
    case 14:
        return IsTextureFormatSupportedGLES(14) ? 14 : 4;
    default:
        return format;
    }
}

// Writes one width x height x slices level of `format` as `fallback` through the pixel hooks; false when the
// hooks are missing or refuse it.
bool TranslateTextureLevelGLES(int32_t format, int32_t fallback, const uint8_t* source, int32_t width,
                               int32_t height, int32_t slices, uint8_t* destination)
{
    const TexturePixelHooks& hooks = GetTexturePixelHooks();
    // Source and destination advance by different strides, since a slice takes a different number
    // of bytes in each format. Slices are packed with no gap, and the destination must have room
    // for all of them in the fallback format.
    const uint32_t sourceSlice = CalculateImageLevelSize(width, height, format);
    const uint32_t destinationSlice = CalculateImageLevelSize(width, height, fallback);
    for (int32_t slice = 0; slice < slices; ++slice)
    {
        const uint8_t* from = source + (size_t)sourceSlice * (size_t)slice;
        uint8_t* to = destination + (size_t)destinationSlice * (size_t)slice;
        const bool done =
            IsBlockCompressedTextureFormat(format)
                ? hooks.decompress != nullptr &&
                      hooks.decompress(format, width, height, from, sourceSlice, to)
                : hooks.convert != nullptr && hooks.convert(format, from, fallback, to, width, height);
        // Slices before the failing one have already been written, so the destination is not
        // usable after a false result.
        if (!done)
            return false;
    }
    return true;
}

// The slices one level of a face holds: a volume's depth halves with each level; a 2D array uploads each
// layer as a face of its own, one slice at a time.
int32_t LevelSlicesGLES(int32_t dimension, int32_t depth, int32_t level)
{
    // A volume of depth 5 has 5, 2, 1 and 1 slices at levels 0 to 3; the lower bound keeps a level
    // from vanishing when the width or height still has levels to go. Cube maps arrive here with a
    // depth of 1, their six sides being counted as faces.
    if (dimension == 3)
        return std::max(depth >> level, 1);
    return dimension == 5 ? 1 : depth;
}

// True when the installed pixel code decodes or converts the format at all.
bool IsTranslatableFormatGLES(int32_t format)
{
    const TexturePixelHooks& hooks = GetTexturePixelHooks();
    if (!IsBlockCompressedTextureFormat(format))
        return hooks.convert != nullptr;
    // The 16 x 16 size is only a probe for whether the decoder knows the format; the texture's
    // real sizes are tested by CanTranslateTextureGLES.
    return hooks.decompress != nullptr && hooks.decompressedSourceBytes != nullptr &&
           hooks.decompressedSourceBytes(format, 16, 16) != 0;
}

// True when every level of the chain can go through TranslateTextureLevelGLES: the format is translatable
// and, for decoding, the decoder takes every level's size from no more bytes than the level holds.
bool CanTranslateTextureGLES(int32_t format, int32_t width, int32_t height, int32_t mipCount)
{
    const TexturePixelHooks& hooks = GetTexturePixelHooks();
    if (!IsTranslatableFormatGLES(format))
        return false;
    if (!IsBlockCompressedTextureFormat(format))
        return true;
    // Each level is tested by itself because the small ones at the end of the chain can fail where
    // mip 0 passes. A decoder that needs more bytes than the level holds would read into the next
    // level or past the end of the data.
    for (int32_t level = 0; level < mipCount; ++level)
    {
        const int32_t w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        const uint64_t needed = hooks.decompressedSourceBytes(format, w, h);
        if (needed == 0 || needed > CalculateImageLevelSize(w, h, format))
            return false;
    }
    return true;
}
} // namespace

// Shared path of the whole-texture uploads. The data holds one face after another, each with its
// full mip chain from the largest level down, in the incoming format. Sizes, support and
// translation are checked before the texture is allocated, so data refused for its length or size
// leaves an existing texture as it was.
bool GfxDeviceGLES::UploadLevels(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize,
                                 int32_t width, int32_t height, int32_t depth, int32_t faces, int32_t format,
                                 int32_t mipCount, int32_t colorSpace)
{
    if (!texture.IsValid() || width <= 0 || height <= 0 || depth <= 0)
        return false;
    // A count of zero or less is taken as a single level.
    mipCount = std::max(mipCount, 1);
    // Every level's size first: data shorter than the whole chain is refused.
    uint64_t total = 0;
    for (int32_t level = 0; level < mipCount; ++level)
        total += (uint64_t)CalculateImageLevelSize(std::max(width >> level, 1), std::max(height >> level, 1),
                                                   format) *
                 (uint64_t)LevelSlicesGLES(dimension, depth, level) * (uint64_t)faces;
    // A total of 0 is refused too, as there would be nothing to upload. For tightly packed 4-byte
    // texels, a 4 x 4 face with 3 levels needs 64 + 16 + 4 = 84 bytes, and a cube of six such
    // faces 504; 503 bytes would be refused.
    if (data == nullptr || dataSize < total || total == 0)
    {
        ReportLogEntry("GLES: texture data is shorter than its levels need; upload refused", __LINE__,
                       kLogModeError);
        return false;
    }
    // A format outside the table's range skips the fallback lookup and stays as it is, so the
    // support test below turns it down.
    const int32_t fallback =
        format >= 0 && format < kTextureFormatFlagCount ? TextureFallbackFormatGLES(format) : format;
    const bool translate = fallback != format;
    if (!IsTextureFormatSupportedGLES(fallback) || (translate && !IsTranslatableFormatGLES(format)))
    {
        ReportLogEntry(
            "GLES: texture format is not supported by this context and cannot be decoded or converted "
            "here; texture left empty",
            __LINE__, kLogModeWarning);
        // The ID still gets a record with a GL name, so later binds and parameter calls find a
        // texture for it instead of none.
        TextureRecord(texture, dimension);
        return false;
    }
    if (translate && !CanTranslateTextureGLES(format, width, height, mipCount))
    {
        ReportLogEntry("GLES: texture data has a size its format cannot be decoded from; upload refused",
                       __LINE__, kLogModeError);
        return false;
    }
    // Reported only once the checks have passed, and once per upload, not per level.
    if (translate && IsBlockCompressedTextureFormat(format) &&
        GetTexturePixelHooks().reportDecompression != nullptr)
        GetTexturePixelHooks().reportDecompression(format);

    // One buffer for the translated levels, sized for mip 0 (with every slice of a volume).
    std::optional<OwnedBuffer> translated;
    // The buffer is reused for every face and level. This works because no level is larger than
    // mip 0 and each is handed to the layer before the next one overwrites it. A volume of depth 8
    // needs room for 8 slices; cube faces and array layers are translated singly and need one.
    if (translate)
        translated.emplace((size_t)CalculateImageLevelSize(width, height, fallback) *
                           (size_t)LevelSlicesGLES(dimension, depth, 0));
    // The row is looked up for the stored format, not the incoming one, since it describes the GL
    // storage the levels go into. A colour space of 1 selects the sRGB variant.
    const int32_t row = m_Api.Translate().formats.TextureFormatRow(fallback, colorSpace == 1);
    TextureRecordGLES& record = TextureRecord(texture, dimension);
    // Later region uploads compare their format with this one to decide whether they need
    // translation.
    record.format = fallback;
    record.formatRow = row;
    record.width = width;
    record.height = height;
    // A cube's depth is recorded as its 6 faces although it is uploaded with a depth of 1;
    // CopyTexture passes this value on as the depth of the copy.
    record.depth = dimension == 4 ? 6 : depth;
    // The level count kept is the one the layer returns, not the one asked for. If 10 levels were
    // asked for and 1 came back, the loop below uploads level 0 of each face and only steps over
    // the other nine.
    record.mipCount = m_Api.AllocateTexture(record.glName, dimension, row, mipCount, width, height, depth);
    const uint8_t* at = data;
    for (int32_t face = 0; face < faces; ++face)
        for (int32_t level = 0; level < mipCount; ++level)
        {
            const int32_t w = std::max(width >> level, 1), h = std::max(height >> level, 1);
            const int32_t d = LevelSlicesGLES(dimension, depth, level);
            // Counted in the incoming format, because this is the distance to the next level in
            // the caller's data.
            const uint32_t bytes = CalculateImageLevelSize(w, h, format) * (uint32_t)d;
            if (level < record.mipCount)
            {
                const uint8_t* upload = at;
                if (translate)
                {
                    uint8_t* buffer = static_cast<uint8_t*>(translated->m_Data);
                    if (!TranslateTextureLevelGLES(format, fallback, at, w, h, d, buffer))
                    {
                        ReportLogEntry(
                            "GLES: a texture level could not be decoded or converted; level left empty",
                            __LINE__, kLogModeError);
                        // The failed level's bytes must still be stepped over, or every level
                        // after it would be read from the wrong place.
                        at += bytes;
                        continue;
                    }
                    upload = buffer;
                }
                // The size given to the layer is that of the stored format, which differs from the
                // bytes stepped over in the source whenever the level was translated.
                const uint32_t uploadBytes =
                    translate ? CalculateImageLevelSize(w, h, fallback) * (uint32_t)d : bytes;
                m_Api.UploadTextureLevel(record.glName, dimension, face, row, level, w, h, d,
                                         (int32_t)uploadBytes, upload);
            }
            at += bytes;
        }
    // The parameter and swizzle calls below name only a dimension and act on the texture bound
    // there, so this one has to be bound first.
    m_Api.BindTextureForUnit(m_LayerState, record.glName, dimension, 0, 4);
    // Starting values until SetTextureParams sets the caller's own. Mip maps are switched on by
    // the allocated level count, so a chain cut down to one level is not sampled as if it had
    // more.
    m_Api.SetTextureParams(dimension, 1, 0, 1, record.mipCount > 1, 1, 0.0f, 0);
    // An alpha-only format kept in the red channel (GL_R8 where the context has texture swizzles) would
    // sample as opaque red; the swizzle hands its red to alpha and zeroes the colour, as GL_ALPHA reads.
    const FormatDescGLES& desc = m_Api.Translate().formats.FormatRow(row);
    if (desc.internalFormat == GL_R8 && desc.swizzle == kAlphaFromRedSwizzle)
        m_Api.SetTextureSwizzle(dimension, kAlphaFromRedSwizzle);
    return true;
}

// A dimension of 0 is taken as 2, the plain 2D texture. The result of the upload is not passed on;
// a refusal shows only in the log.
void GfxDeviceGLES::UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data,
                                    size_t dataSize, int32_t width, int32_t height, int32_t format,
                                    int32_t mipCount, uint32_t, int32_t, int32_t colorSpace)
{
    UploadLevels(texture, dimension == 0 ? 2 : dimension, data, dataSize, width, height, 1, 1, format,
                 mipCount, colorSpace);
}

// Replaces a rectangle of one level in a texture that already has a record; an unknown ID or a
// rectangle outside the level is ignored without a log entry. The data holds the rectangle alone,
// not the whole level.
void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize,
                                           int32_t mip, int32_t x, int32_t y, int32_t width, int32_t height,
                                           int32_t format, int32_t)
{
    const TextureRecordGLES* record = FindTextureRecord(texture);
    // The null test must stay first, since the bounds are read from the record. They are those of
    // the chosen level: a texture 256 wide has 64 texels at mip 2, so x = 32 with width 32 fits
    // and x = 33 does not.
    if (record == nullptr || data == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 ||
        x + width > std::max(record->width >> mip, 1) || y + height > std::max(record->height >> mip, 1))
        return;
    if (dataSize < CalculateImageLevelSize(width, height, format))
    {
        ReportLogEntry("GLES: texture data is shorter than its region needs; upload refused", __LINE__,
                       kLogModeError);
        return;
    }
    if (format == record->format)
    {
        m_Api.UploadTextureRegion(record->glName, record->dimension, record->formatRow, mip, x, y, 0, width,
                                  height, 1, (int32_t)CalculateImageLevelSize(width, height, format), data);
        return;
    }
    // The texture is stored in its fallback format: the region goes through the same translation.
    if (TextureFallbackFormatGLES(format) != record->format ||
        !CanTranslateTextureGLES(format, width, height, 1))
    {
        ReportLogEntry(
            "GLES: texture region format cannot be converted to the texture's format; upload refused",
            __LINE__, kLogModeError);
        return;
    }
    const uint32_t bytes = CalculateImageLevelSize(width, height, record->format);
    OwnedBuffer translated(bytes);
    uint8_t* buffer = static_cast<uint8_t*>(translated.m_Data);
    if (!TranslateTextureLevelGLES(format, record->format, data, width, height, 1, buffer))
    {
        ReportLogEntry("GLES: texture region could not be decoded or converted; upload refused", __LINE__,
                       kLogModeError);
        return;
    }
    m_Api.UploadTextureRegion(record->glName, record->dimension, record->formatRow, mip, x, y, 0, width,
                              height, 1, (int32_t)bytes, buffer);
}

// A cube is uploaded as six square faces of depth 1, so the data must hold the whole mip chain of
// one face before the next face begins.
void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int32_t,
                                      int32_t size, int32_t format, int32_t mipCount, uint32_t,
                                      int32_t colorSpace)
{
    UploadLevels(texture, 4, data, dataSize, size, size, 1, 6, format, mipCount, colorSpace);
}

// A volume is a single face whose levels hold several slices each. It is always stored with colour
// space 0, so the sRGB rows are not used for it.
void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width,
                                    int32_t height, int32_t depth, int32_t format, int32_t mipCount, uint32_t)
{
    UploadLevels(texture, 3, data, dataSize, width, height, depth, 1, format, mipCount, 0);
}

// The depth is passed twice, as the layer count to allocate and as the number of faces to walk. An
// array of 4 layers with 3 levels thus becomes 12 uploads of one slice each.
void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t dataSize, int32_t,
                                         int32_t width, int32_t height, int32_t depth, int32_t format,
                                         int32_t mipCount, uint32_t)
{
    // Each layer's levels follow one another; the layers are the faces of the upload.
    UploadLevels(texture, 5, data, dataSize, width, height, depth, depth, format, mipCount, 0);
}

// Puts a GL texture made elsewhere under an engine ID. The handle is the GL name itself carried in
// an integer, and nothing is created in GL here. Such an ID is given up through
// UnregisterNativeTexture, because DeleteTexture would delete the GL texture as well.
void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension)
{
    if (!texture.IsValid())
        return;
    TextureRecordGLES& record = m_Textures[texture.m_ID];
    record.glName = (uint32_t)nativeTexture;
    record.dimension = dimension;
    m_Surfaces.InsertTexture(texture.m_ID, record.glName, dimension);
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    // The GL texture is its maker's: only the ID is forgotten.
    if (m_Textures.erase(texture.m_ID) != 0)
        m_Surfaces.EraseTexture(texture.m_ID);
}

// The pointer is the GL name cast to pointer size and must never be dereferenced. An unknown ID
// gives null.
void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecordGLES* record = FindTextureRecord(texture);
    return record != nullptr ? reinterpret_cast<void*>((uintptr_t)record->glName) : nullptr;
}

// Common gate of the three copy methods; each failure is logged and the copy is dropped. The
// records come straight from FindTextureRecord, so null stands for an unknown ID.
bool GfxDeviceGLES::CheckCopyPair(const TextureRecordGLES* source, const TextureRecordGLES* destination)
{
    if (source == nullptr || source->glName == 0)
    {
        ReportLogEntry("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture "
                       "that is not created yet?",
                       __LINE__, kLogModeError);
        return false;
    }
    if (destination == nullptr || destination->glName == 0)
    {
        ReportLogEntry("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a "
                       "RenderTexture that is not created yet?",
                       __LINE__, kLogModeError);
        return false;
    }
    const FormatTableGLES& formats = m_Api.Translate().formats;
    const FormatDescGLES& from = formats.FormatRow(source->formatRow);
    const FormatDescGLES& to = formats.FormatRow(destination->formatRow);
    // Only the bytes per block have to agree, since a copy moves raw blocks without converting
    // them. Two different 4-byte formats therefore pass, while a 4-byte and an 8-byte one do not.
    if (from.blockBytes != to.blockBytes)
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal "
                      "formats: src=%i, blockSize=%i ; dst=%i, blockSize=%i)",
                      (int)from.internalFormat, (int)from.blockBytes, (int)to.internalFormat, (int)to.blockBytes);
        ReportLogEntry(message, __LINE__, kLogModeError);
        return false;
    }
    return true;
}

// The extent is taken from the source record, whose depth covers the slices of a volume, the
// layers of an array or the 6 faces of a cube.
void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    const TextureRecordGLES* from = FindTextureRecord(source);
    const TextureRecordGLES* to = FindTextureRecord(destination);
    if (!CheckCopyPair(from, to))
        return;
    m_Api.CopyTextureImage(from->glName, from->dimension, 0, 0, 0, 0, 0, to->glName, to->dimension, 0, 0, 0, 0, 0,
                           1, 1, from->width, from->height, from->depth);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip,
                                       TextureID destination, int32_t destinationElement, int32_t destinationMip)
{
    const TextureRecordGLES* from = FindTextureRecord(source);
    const TextureRecordGLES* to = FindTextureRecord(destination);
    if (!CheckCopyPair(from, to))
        return;
    // The extent is the size of the source level, worked out from mip 0 and kept at 1 or more: a
    // 256 x 64 texture at mip 7 copies 2 x 1 texels. The depth is 1 because a single element is
    // copied.
    m_Api.CopyTextureImage(from->glName, from->dimension, sourceElement, sourceMip, 0, 0, 0, to->glName,
                           to->dimension, destinationElement, 0, destinationMip, 0, 0, 1, 1,
                           std::max(from->width >> sourceMip, 1), std::max(from->height >> sourceMip, 1), 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t x,
                                      int32_t y, int32_t width, int32_t height, TextureID destination,
                                      int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                                      int32_t destinationY)
{
    const TextureRecordGLES* from = FindTextureRecord(source);
    const TextureRecordGLES* to = FindTextureRecord(destination);
    if (!CheckCopyPair(from, to))
        return;
    // One width and height serve both sides, so the rectangle can move to another place, element
    // or level but is never scaled.
    m_Api.CopyTextureImage(from->glName, from->dimension, sourceElement, sourceMip, x, y, 0, to->glName,
                           to->dimension, destinationElement, 0, destinationMip, destinationX, destinationY, 1, 1,
                           width, height, 1);
}

// Label kinds of the OpenGL ES layer's table; a label length of 0 passes a zero-terminated name.
namespace
{
constexpr int32_t kLabelBufferGLES = 0;
constexpr int32_t kLabelProgramGLES = 2;
constexpr int32_t kLabelTextureGLES = 8;
constexpr int32_t kLabelRenderbufferGLES = 9;
} // namespace

// The label is attached to the GL object, not to the ID, so a texture that has no GL name yet is
// skipped and does not receive the label later.
void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureRecordGLES* record = FindTextureRecord(texture);
    if (record != nullptr && record->glName != 0 && name != nullptr)
        m_Api.SetObjectLabel(kLabelTextureGLES, record->glName, 0, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurface* surface, const char* name)
{
    if (surface == nullptr || name == nullptr)
        return;
    const RenderSurfaceGLES& gl = SurfaceRecordOf(surface)->gl;
    if (gl.IsPlaceholder())
        return;
    // A surface backed by a texture is labelled through its texture record; only one without a
    // valid texture ID can have its renderbuffer labelled. Placeholders have been left out above.
    if (surface->textureID.IsValid())
        SetTextureName(surface->textureID, name);
    else if (gl.renderbuffer != 0)
        m_Api.SetObjectLabel(kLabelRenderbufferGLES, gl.renderbuffer, 0, name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    // The name stays 0 for a buffer that is neither an index nor a vertex buffer, and then no
    // label is set.
    uint32_t glName = 0;
    if (auto* index = AsBufferGLES<IndexBufferGLES>(buffer))
        glName = index->GLName();
    else if (auto* vertex = AsBufferGLES<VertexBufferGLES>(buffer))
        glName = vertex->GLName();
    if (glName != 0 && name != nullptr)
        m_Api.SetObjectLabel(kLabelBufferGLES, glName, 0, name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // The cast gives null for a null program and for one of another class, so both are passed over
    // along with programs whose GL name is still 0.
    auto* glsl = dynamic_cast<GlslGpuProgramGLES*>(program);
    if (glsl != nullptr && glsl->Program() != 0 && name != nullptr)
        m_Api.SetObjectLabel(kLabelProgramGLES, glsl->Program(), 0, name);
}

// Frees the GL texture and forgets the ID in both tables. An unknown ID is ignored, so a second
// call does nothing. The map entry goes last because the iterator is still needed to read the name
// from it.
void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    const auto it = m_Textures.find(texture.m_ID);
    if (it == m_Textures.end())
        return;
    uint32_t name = it->second.glName;
    m_Api.DeleteTexture(name);
    m_Surfaces.EraseTexture(texture.m_ID);
    m_Textures.erase(it);
}

void GfxDeviceGLES::SetTextures(int32_t, int32_t count, const GfxTextureBinding* textures)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const GfxTextureBinding& binding = textures[i];
        // Bindings outside the unit range are skipped one by one; the rest of the list is still
        // applied.
        if (binding.unit < 0 || binding.unit >= kMaxTextureUnitsGLES)
            continue;
        const TextureRecordGLES* record = FindTextureRecord(TextureID(binding.textureID));
        // A texture a shader wrote through an image needs the texture-fetch barrier before the draw reads it.
        if (record != nullptr)
            DeferBarrier(kBarrierTextureFetch, record->lastWrite);
        if (record != nullptr)
            m_Api.BindTextureForUnit(m_LayerState, record->glName, record->dimension, (uint32_t)binding.unit,
                                     4);
        else
            m_Api.BindTextureForUnit(m_LayerState, 0, 2, (uint32_t)binding.unit, 4);
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int32_t dimension,
                                     const GfxTextureSamplerParams& params)
{
    // Only dimensions 2 to 5 go on: 2D, volume, cube and 2D array.
    if (dimension < 2 || dimension > 5)
        return;
    // The dimension must be the one the texture was uploaded with, because TextureRecord replaces
    // a texture of another dimension with an empty one. An ID without a record gets a GL name
    // here, so parameters may be set before the first upload.
    TextureRecordGLES& record = TextureRecord(texture, dimension);
    // The caller's flags say whether the texture has mip maps, whether it is read as sRGB and how a
    // shadow map compares (0 against the reference, 1 not at all, 2 left as it is).
    const bool mips = (params.flags & kSamplerHasMipMaps) != 0;
    const int32_t compareMode = static_cast<int32_t>((params.flags >> kSamplerShadowModeShift) & 0xFu);
    // The sense is reversed between the two sides: a set sRGB flag gives 0 and a clear one gives
    // 1.
    const int32_t sRGBDecode = (params.flags & kSamplerSRGB) != 0 ? 0 : 1;
    // Binding to unit 0 replaces what was there; it goes through m_LayerState, as the binds of
    // SetTextures do, so both work from the same record of bindings.
    m_Api.BindTextureForUnit(m_LayerState, record.glName, dimension, 0, 4);
    // Filter 2 is kept only for a texture with mip maps and becomes 1 without them; other values
    // pass unchanged.
    const int32_t filter = params.filter == 2 && !mips ? 1 : params.filter;
    // Anisotropy is capped at what the device offers, so a request for 16 on a device with a limit
    // of 8 is set as 8.
    m_Api.SetTextureParams(dimension, filter, params.wrapU,
                           std::min(params.anisotropy, GetDeviceCapsGLES().maxAnisotropy), mips, compareMode,
                           params.mipBias, sRGBDecode);
}
