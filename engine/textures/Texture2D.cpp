/*
 * Keeps the pixels of 2D and cube textures in a shared, reference-counted CPU record and sends
 * them to the graphics device under one or two texture IDs. InitTexture sets the sizes and
 * allocates the record, the pixel calls edit it after making it unshared, and Apply or
 * UpdateImageData uploads it. A loaded texture goes through AfterRead, which fetches streamed
 * pixels or queues them for a background upload, and then AfterLoad, which waits for that upload
 * or performs its own. A texture that is not readable drops its record once the pixels are on the
 * device, so pixel access ends there. Cubemap reuses the storage and pixel code with six images
 * and replaces the upload.
 */
#include "engine/textures/Texture2D.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/FileOperations.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/upload/AsyncUploadManager.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PreloadServices.h"
#include "engine/textures/Image.h"
#include "engine/textures/TexelAccess.h"
#include "engine/textures/TextureDecompression.h"
#include "engine/textures/TextureFormat.h"

TORVO_IMPLEMENT_CLASS(Texture2D, "Texture2D")
TORVO_IMPLEMENT_CLASS(Cubemap, "Cubemap")

namespace
{
// Used as a format string by CheckReadable, so it must keep exactly one %s, which receives the
// texture name.
constexpr const char* kNotReadableMessage =
    "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the "
    "texture readable in the Texture Import Settings.";

bool IsPowerOfTwoValue(int32_t v)
{
    // A power of two has a single bit set, so clearing the lowest set bit leaves zero: 64 & 63 is
    // 0, while 96 & 95 is 64. The first test keeps 0 and negative sides from passing.
    return v > 0 && (v & (v - 1)) == 0;
}

int32_t LevelSide(int32_t side, int32_t level)
{
    // Halves the side once per level and never goes below one texel: a side of 5 gives 5, 2, 1,
    // and from there on the shift yields 0 and the result stays 1.
    return std::max(1, side >> level);
}

// Byte offset of a level inside one image of the record, and the bytes from there to the buffer's end.
struct LevelSpan
{
    // Null marks a failed lookup. Callers test this field before they use the others.
    uint8_t* data = nullptr;
    size_t bytes = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Finds a level by its image and mip index and returns an empty span for a missing record, an
// empty buffer, an index out of range or a level that does not fit in the buffer. The pointer is
// borrowed from the record's buffer, so it is valid only while that record lives and its buffer is
// not resized.
LevelSpan GetLevelSpan(SharedTextureData* record, int32_t image, int32_t level)
{
    LevelSpan span;
    if (record == nullptr || record->GetBuffer().empty() || image < 0 || image >= record->GetImageCount() ||
        level < 0 || level >= std::max(1, record->GetMipCount()))
        return span;
    // Images lie one after another, each with its own mip chain, and the size of the first `level`
    // levels is the distance to the wanted one. For a 4x4 RGBA32 texture with levels of 64, 16 and
    // 4 bytes an image takes 84, so level 1 of image 1 starts at 84 + 64 = 148.
    const uint64_t offset =
        (uint64_t)image * (uint64_t)record->GetImageSize() +
        CalculateMipChainSize(record->GetWidth(), record->GetHeight(), record->GetFormat(), level);
    const uint64_t size = record->GetBuffer().size();
    span.width = LevelSide(record->GetWidth(), level);
    span.height = LevelSide(record->GetHeight(), level);
    const uint64_t need = CalculateImageSize(span.width, span.height, record->GetFormat());
    // The offset is compared first so that size - offset cannot wrap below zero. Adding offset and
    // need instead could overflow.
    if (offset > size || need > size - offset)
        return LevelSpan();
    span.data = record->GetBuffer().data() + offset;
    span.bytes = (size_t)(size - offset);
    return span;
}

SharedTextureData* NewSharedTextureData(MemoryLabel label, int32_t width, int32_t height, int32_t format,
                                        int32_t imageSize, int32_t imageCount, int32_t mipCount,
                                        uint32_t initFlags)
{
    return LabeledNew<SharedTextureData>(kMemTexture, label, width, height, format, imageSize, imageCount,
                                         mipCount, initFlags);
}

constexpr uint32_t kAllocateAndFill = 0x101;
constexpr uint32_t kAllocateOnly = 0x100;
// For records whose buffer is assigned by the caller, as in UnshareTextureData, or that carry only
// sizes and format, as in QueueStreamUpload.
constexpr uint32_t kAllocateNothing = 0;

// Fills `destination` from a source level: a non-zero blit mode scales; mode 0 copies into the top-left
// corner and repeats the last column and row. Compressed levels are decoded first. False when the
// source cannot be read.
bool ExtractLevelInto(const ImageView& destination, const LevelSpan& level, int32_t format, int32_t blitMode)
{
    if (level.data == nullptr || destination.data == nullptr)
        return false;
    // Declared outside the branch because `view` may point into its pixels, which must stay alive
    // until the blit at the end.
    Image decoded;
    ImageView view;
    if (IsCompressedTextureFormat(format))
    {
        // Decoding writes whole 4x4 blocks, so the target is rounded up: a 5x3 level is decoded
        // into 8x4.
        const int32_t w4 = (level.width + 3) / 4 * 4;
        const int32_t h4 = (level.height + 3) / 4 * 4;
        decoded.Reformat(w4, h4, kTexFormatRGBA32, true);
        if (decoded.data == nullptr || !DecompressToRGBA32(format, level.width, level.height, level.data,
                                                           level.bytes, w4, h4, decoded.GetData()))
            return false;
        // Cuts the decoded image back to the real level size, so the texels that only fill up the
        // last blocks are neither scaled nor copied.
        view = SubView(decoded, 0, 0, level.width, level.height);
    }
    else
        view = ImageView(level.width, level.height, level.width * GetBytesFromTextureFormat(format), format,
                         level.data);
    if (view.data == nullptr)
        return false;
    if (blitMode != kBlitCopy)
        BlitFrom(destination, view, blitMode);
    else
    {
        BlitAt(destination, 0, 0, view);
        // The source may be larger than the destination, so the filled area is limited to what was
        // really copied. Padding starts behind it: a 5x5 source in an 8x8 destination has column 4
        // repeated in columns 5 to 7, and likewise for the rows.
        PadImageEdges(destination, std::min(view.width, destination.width),
                      std::min(view.height, destination.height));
    }
    return true;
}
} // namespace

Texture2D::Texture2D(MemoryLabel label, CreationRegistration mode) : Texture(label, mode)
{
    // The second ID is reserved up front, but it names a device texture only while m_HasUnscaled
    // is set. Without a device it stays at its default and CleanupBeforeDestroy has nothing to
    // free if it is not valid.
    if (IsGfxDevice())
        m_UnscaledTexID = GetRealGfxDevice().CreateTextureID();
}

Texture2D::~Texture2D()
{
    // Gives back the CPU record only. The device textures and the second ID are handled by
    // CleanupBeforeDestroy.
    ReleaseTextureData();
}

SharedTextureData* Texture2D::GetSharedData() const
{
    return static_cast<SharedTextureData*>(m_TexData);
}

SharedTextureData* Texture2D::AcquireSharedData() const
{
    // Adds a reference that the caller must give back, as Cubemap::UploadTexture does through
    // ReleaseSharedTextureData. GetSharedData, by contrast, lends the pointer without counting it.
    SharedTextureData* data = GetSharedData();
    if (data != nullptr)
        data->AddRef();
    return data;
}

void Texture2D::ReleaseTextureData()
{
    if (m_TexData != nullptr)
    {
        // Gives up this texture's own reference; other holders keep theirs. Clearing the pointer
        // makes a second call do nothing.
        m_TexData->Release(kMemTexture);
        m_TexData = nullptr;
    }
}

// Copy on write: must run before any change to the pixels, because another holder may still be
// reading the same record. It can replace m_TexData, so record pointers and level spans fetched
// earlier must be fetched again afterwards.
void Texture2D::UnshareTextureData()
{
    SharedTextureData* data = GetSharedData();
    if (data == nullptr || data->IsSoleHolder())
        return;
    // No buffer is allocated here because the assign below both sizes and fills it. Copying by the
    // old buffer's real length also carries over any bytes behind the last image.
    SharedTextureData* copy = NewSharedTextureData(
        GetMemoryLabel(), data->GetWidth(), data->GetHeight(), data->GetFormat(), data->GetImageSize(),
        data->GetImageCount(), data->GetMipCount(), kAllocateNothing);
    copy->GetBuffer().assign(data->GetBuffer().begin(), data->GetBuffer().end());
    // Released only after the copy is complete, since the other holders may let go at any time and
    // this reference is then what keeps the source alive.
    data->Release(kMemTexture);
    m_TexData = copy;
}

int32_t Texture2D::GetImageCount() const
{
    SharedTextureData* data = GetSharedData();
    return data != nullptr ? data->GetImageCount() : 0;
}

int64_t Texture2D::GetRuntimeMemorySize() const
{
    // Counts the CPU buffer only. A texture that dropped its record after upload reports 0
    // although it still occupies device memory.
    SharedTextureData* data = GetSharedData();
    return data != nullptr ? (int64_t)data->GetBuffer().size() : 0;
}

void Texture2D::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
}

void Texture2D::DeleteGPUTextures()
{
    // With no device there is nothing to delete, but the flags must still be cleared so that a
    // later upload counts as a first one.
    if (!IsGfxDevice())
    {
        m_Uploaded = false;
        m_HasUnscaled = false;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // Relies on the creation flags of the current texture, so it has to run before InitTexture
    // overwrites them.
    if ((m_CreationFlags & kTextureCreateNativeTexture) != 0 && m_TexID.IsValid())
        device.UnregisterNativeTexture(m_TexID);
    if (m_Uploaded)
    {
        device.DeleteTexture(m_TexID);
        m_Uploaded = false;
    }
    if (m_HasUnscaled)
    {
        device.DeleteTexture(m_UnscaledTexID);
        m_HasUnscaled = false;
    }
}

void Texture2D::CleanupBeforeDestroy()
{
    // A queued upload still writes into the texture ID: let it end before the ID goes.
    WaitForStreamUpload();
    DeleteGPUTextures();
    // Only the second ID is owned here. Its map entry is removed before the ID is freed, so the
    // map does not lead from a freed ID to this object, and the ID is reset so that it is not
    // freed twice.
    if (m_UnscaledTexID.IsValid())
    {
        RemoveTextureFromMap(m_UnscaledTexID);
        if (IsGfxDevice())
            GetRealGfxDevice().FreeTextureID(m_UnscaledTexID);
        m_UnscaledTexID = TextureID();
    }
    Texture::CleanupBeforeDestroy();
}

void Texture2D::ApplySettings()
{
    Texture::ApplySettings();
    // The second device texture has sampler state of its own, so a settings change has to reach it
    // as well as the main one.
    if (m_HasUnscaled)
    {
        const bool npot = !IsPowerOfTwoValue(m_DataWidth) || !IsPowerOfTwoValue(m_DataHeight);
        ApplyTextureSamplerSettings(m_TextureSettings, m_UnscaledTexID, GetDimension(), HasMipMap(),
                                    GetActiveTextureColorSpace(), GetShadowSamplingMode(), npot);
    }
}

TextureID Texture2D::GetUnscaledTextureID() const
{
    // Falls back to the main ID when no second texture exists, so callers get a usable ID in both
    // cases.
    return m_HasUnscaled ? m_UnscaledTexID : m_TexID;
}

bool Texture2D::HasNonPowerOfTwoSupport() const
{
    // Level 0 supports no such texture, level 1 only uncompressed ones without mipmaps, and level
    // 2 accepts them all. A mip-mapped RGBA32 texture is therefore refused at level 1 and accepted
    // at level 2.
    const int32_t level = GetNPOTSupportLevel();
    if (level == 0)
        return false;
    // Below full support the device is taken to refuse compressed textures of non-power-of-two size.
    if (level == 1 && IsCompressedTextureFormat(GetTextureFormat()))
        return false;
    if (HasMipMap())
        return level == 2;
    return true;
}

bool Texture2D::IsReloadable() const
{
    // This flag overrides everything else. Otherwise the pixels can come back from the CPU record
    // or, for a persistent object, from disk.
    if (m_NotReloadable)
        return false;
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return IsPersistent();
}

void Texture2D::UnloadFromGfxDevice(bool force)
{
    // A texture that cannot be uploaded again is left on the device, since deleting it would lose
    // its pixels for good. `force` deletes it all the same.
    if (!m_NotReloadable || force)
        DeleteGPUTextures();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_NotReloadable)
        return;
    // A texture that gave up its CPU record is read from disk again. A readable one is expected to
    // still hold its pixels, so it goes straight to the upload, which logs an error if there is no
    // record.
    if (m_TexData == nullptr && !m_IsReadable)
    {
        // The reload reads the object's stored state again, so the settings in use now are kept
        // aside and put back. ApplySettings then hands them to the device.
        const GLTextureSettings saved = m_TextureSettings;
        if (IsPersistent() && GetPersistentManagerPtr() != nullptr)
            GetPersistentManager().ReloadFromDisk(*this);
        m_TextureSettings = saved;
        ApplySettings();
        return;
    }
    UploadTexture(true);
}

void Texture2D::ReportOnce(const char* message) const
{
    ReportLogEntryOnce(message, kLogModeError, GetInstanceID());
}

bool Texture2D::InitTexture(int32_t width, int32_t height, int32_t format, int32_t flags, int32_t imageCount,
                            int32_t mipCount, intptr_t nativeTexture)
{
    // Sides of 0 or less are refused with the same message as oversized ones.
    if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide)
    {
        TORVO_ERROR_OBJ("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        TORVO_ERROR_OBJ("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    const bool mipMapped = (flags & kTextureCreateMipMaps) != 0;
    uint64_t imageSize = 0;
    // A count of -1 asks for the number of levels to be worked out here. An explicit count does
    // not shrink the allocation: the image size still covers the full chain when mipmaps are
    // requested.
    if (mipCount != -1)
        imageSize = mipMapped ? CalculateFullMipChainSize(width, height, format)
                              : CalculateImageSize(width, height, format);
    else if (mipMapped)
    {
        mipCount = CalculateMipCount(GetGPUTextureSize(width, true, format),
                                     GetGPUTextureSize(height, true, format), 1);
        imageSize = CalculateFullMipChainSize(width, height, format);
    }
    else
    {
        imageSize = CalculateImageSize(width, height, format);
        mipCount = 1;
    }
    // The whole buffer, padding included, must fit a signed 32-bit size.
    imageCount = std::max(1, imageCount);
    const uint64_t total = imageSize * (uint64_t)imageCount + (uint64_t)GetTexturePaddingBytes(format);
    // The image size is tested on its own as well, which keeps the 64-bit product above from
    // wrapping unnoticed. Eight images of 256 MiB come to exactly 0x80000000 and are refused. This
    // refusal writes no log entry, unlike those above.
    if (imageSize >= 0x80000000ull || total >= 0x80000000ull)
        return false;

    // Each check that can refuse the call lies above this point, so a false result leaves the
    // previous record, sizes and device textures untouched.
    if (nativeTexture != 0)
    {
        if (IsGfxDevice())
            GetGfxDevice().RegisterNativeTexture(m_TexID, nativeTexture, kTextureDimension2D);
        flags |= kTextureCreateNativeTexture;
    }
    ReleaseTextureData();
    // The keep flag lets a texture be initialized again without dropping what the device already
    // shows.
    if ((flags & kTextureCreateKeepGPUTexture) == 0)
        DeleteGPUTextures();
    m_CreationFlags = flags;
    m_Dimension = kTextureDimension2D;
    m_DataWidth = width;
    m_DataHeight = height;
    m_Format = format;
    m_GPUWidth = GetGPUTextureSize(width, mipMapped, format);
    m_GPUHeight = GetGPUTextureSize(height, mipMapped, format);
    const int32_t gpuMips = CalculateMipCount(m_GPUWidth, m_GPUHeight, 1);
    // A count outside the valid range becomes 1 rather than the nearest valid value: with a 64x64
    // device size, which has 7 levels, a request for 9 gives 1. The cut that follows matters when
    // the device size is larger: 5x5 data at a device size of 8x8 has 3 levels of its own, not 4.
    mipCount = (mipCount > 0 && mipCount <= gpuMips) ? mipCount : 1;
    // An explicit count larger than the data's own chain would reach past the image.
    mipCount = std::min(mipCount, CalculateMipCount(width, height, 1));
    SetMipCount(mipCount);
    // A native texture gets no CPU record, so GetImageCount returns 0 for it and the pixel calls
    // report that it cannot be read.
    if ((flags & kTextureCreateNativeTexture) == 0)
        m_TexData = NewSharedTextureData(
            GetMemoryLabel(), width, height, format, (int32_t)imageSize, imageCount, mipCount,
            (flags & kTextureCreateNoFill) != 0 ? kAllocateOnly : kAllocateAndFill);
    SetTexelSize(1.0f / (float)m_GPUWidth, 1.0f / (float)m_GPUHeight);
    m_PowerOfTwo = IsPowerOfTwoValue(width) && IsPowerOfTwoValue(height);
    return true;
}

// Gives direct write access to one level. The view points into the record, so it must not be kept
// across anything that releases or replaces that record. Changes stay on the CPU until the next
// upload.
bool Texture2D::GetWritableImageView(int32_t imageIndex, int32_t mipLevel, ImageView* out)
{
    *out = ImageView();
    SharedTextureData* data = GetSharedData();
    // Compressed data has no rows of single texels to point at. Testing this before unsharing also
    // spares a full copy for a call that is going to fail.
    if (data == nullptr || data->GetBuffer().empty() || IsCompressedTextureFormat(data->GetFormat()))
        return false;
    UnshareTextureData();
    // Unsharing may have swapped the record, so the old pointer must not be used for the span.
    data = GetSharedData();
    const LevelSpan span = GetLevelSpan(data, imageIndex, mipLevel);
    if (span.data == nullptr)
        return false;
    *out = ImageView(span.width, span.height, span.width * GetBytesFromTextureFormat(data->GetFormat()),
                     data->GetFormat(), span.data);
    return out->data != nullptr;
}

bool Texture2D::ExtractImage(Image* image, int32_t imageIndex) const
{
    return ExtractImageWithMode(image, kBlitBilinear, false, imageIndex);
}

bool Texture2D::ExtractImageWithMode(Image* image, int32_t blitMode, bool pickSmallerLevel,
                                     int32_t imageIndex) const
{
    SharedTextureData* data = GetSharedData();
    if (data == nullptr || data->GetBuffer().empty())
    {
        TORVO_ERROR_OBJ("Texture is not accessible.", GetInstanceID());
        return false;
    }
    int32_t level = 0;
    // Starts from the level suited to the destination instead of level 0, so less data is read,
    // and is clamped to the last level the record holds.
    if (pickSmallerLevel)
        level = std::min(
            GetMipLevelForDestination(data->GetWidth(), data->GetHeight(), image->width, image->height),
            std::max(1, data->GetMipCount()) - 1);
    // A bad image index needs no test of its own: it yields an empty span, for which
    // ExtractLevelInto returns false.
    return ExtractLevelInto(*image, GetLevelSpan(data, imageIndex, level), data->GetFormat(), blitMode);
}

void Texture2D::RebuildMipMap()
{
    // Either sign of mipmaps is enough, the creation flag or the current level count. A texture
    // with neither returns without an error.
    if ((m_CreationFlags & kTextureCreateMipMaps) == 0 && !HasMipMap())
        return;
    SharedTextureData* data = GetSharedData();
    if (data == nullptr || data->GetBuffer().empty())
        return;
    if (IsCompressedTextureFormat(data->GetFormat()))
    {
        TORVO_ERROR_OBJ("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    UnshareTextureData();
    data = GetSharedData();
    const int32_t format = data->GetFormat();
    const int32_t bpp = GetBytesFromTextureFormat(format);
    for (int32_t image = 0; image < data->GetImageCount(); ++image)
        for (int32_t level = 1; level < data->GetMipCount(); ++level)
        {
            // Each level is scaled from the one just above it, so the levels must be built in
            // ascending order. Level 0 is the only one that is read and never written.
            const LevelSpan from = GetLevelSpan(data, image, level - 1);
            const LevelSpan to = GetLevelSpan(data, image, level);
            // Leaves only the level loop: the remaining levels of this image depend on the missing
            // one, while the next image can still be built.
            if (from.data == nullptr || to.data == nullptr)
                break;
            BlitImage(ImageView(from.width, from.height, from.width * bpp, format, from.data),
                      ImageView(to.width, to.height, to.width * bpp, format, to.data), kBlitBilinear);
        }
}

void Texture2D::UpdateImageData()
{
    // The rebuild has to come first, because the upload sends all levels and, for a texture that
    // is not readable, releases the record afterwards.
    RebuildMipMap();
    UploadTexture(false);
}

void Texture2D::UpdateImageDataKeepMipmaps()
{
    UploadTexture(false);
}

void Texture2D::Apply(bool updateMipMaps, bool makeNoLongerReadable)
{
    // Must be set before the upload, which looks at m_IsReadable to decide whether to release the
    // CPU record. With that record gone on purpose, m_NotReloadable then makes UploadToGfxDevice
    // return at once and keeps an unforced unload from deleting the device texture.
    if (makeNoLongerReadable)
    {
        m_IsReadable = false;
        m_NotReloadable = true;
    }
    // Mip levels of compressed data cannot be rebuilt, so `updateMipMaps` is ignored and the
    // stored levels are sent as they are.
    if (IsCompressedTextureFormat(GetTextureFormat()))
        UpdateImageDataKeepMipmaps();
    else if (updateMipMaps)
        UpdateImageData();
    else
        UpdateImageDataKeepMipmaps();
}

// Sends the record as it is when the device takes its size. Otherwise it builds padded and, if the
// usage mode asks for it, scaled copies at the device size and uploads those. `reupload` makes the
// upload count as a first one even if the texture was uploaded before.
void Texture2D::UploadTexture(bool reupload)
{
    SharedTextureData* data = GetSharedData();
    if (data == nullptr)
    {
        TORVO_ERROR_OBJ("No texture data available to upload", GetInstanceID());
        return;
    }
    if (m_DataWidth == 0 || m_DataHeight == 0 || data->GetBuffer().empty() || !IsGfxDevice())
        return;
    if (m_Dimension == 1)
        m_Dimension = kTextureDimension2D;
    GfxDevice& device = GetGfxDevice();
    const int32_t format = data->GetFormat();
    const int32_t alignment = GetTextureFormatBlockAlignment(format);
    const bool mipMapped = HasMipMap();
    // The GPU size follows the capability record in effect now: a record updated since the texture was
    // made (another device, a changed non-power-of-two level) gives other copies than it did then.
    m_GPUWidth = GetGPUTextureSize(m_DataWidth, mipMapped, m_Format);
    m_GPUHeight = GetGPUTextureSize(m_DataHeight, mipMapped, m_Format);

    SharedTextureData* mainImage = nullptr;
    SharedTextureData* secondImage = nullptr;
    // Both sides must be whole blocks of the format, and the size must be a power of two or one
    // the device accepts. QueueStreamUpload makes the same test in its opposite form, so the two
    // should be changed together.
    const bool direct = m_DataWidth % alignment == 0 && m_DataHeight % alignment == 0 &&
                        (m_PowerOfTwo || HasNonPowerOfTwoSupport());
    if (direct)
    {
        // One reference for each of the two pointers, because each is handed to
        // ReleaseSharedTextureData separately further down.
        data->AddRef();
        data->AddRef();
        mainImage = secondImage = data;
        SetTexelSize(1.0f / (float)m_DataWidth, 1.0f / (float)m_DataHeight);
    }
    else
    {
        const int32_t gpuMips = mipMapped ? CalculateMipCount(m_GPUWidth, m_GPUHeight, 1) : 1;
        // The padded copy: the texture's own format at the GPU size, each level from the source level of
        // its size in the top-left corner.
        const uint64_t paddedSize = CalculateMipChainSize(m_GPUWidth, m_GPUHeight, format, gpuMips);
        SharedTextureData* padded =
            NewSharedTextureData(kMemTexture, m_GPUWidth, m_GPUHeight, format, (int32_t)paddedSize,
                                 data->GetImageCount(), gpuMips, kAllocateOnly);
        for (int32_t image = 0; image < data->GetImageCount(); ++image)
            for (int32_t level = 0; level < gpuMips; ++level)
            {
                const LevelSpan to = GetLevelSpan(padded, image, level);
                const int32_t sourceLevel =
                    std::min(GetMipLevelForDestination(m_DataWidth, m_DataHeight, to.width, to.height),
                             std::max(1, data->GetMipCount()) - 1);
                const LevelSpan from = GetLevelSpan(data, image, sourceLevel);
                if (to.data == nullptr || from.data == nullptr)
                    continue;
                // Compressed levels are padded block by block without being decoded, so this copy
                // stays in the texture's own format.
                if (IsCompressedTextureFormat(format))
                    CopyCompressedImagePadded(format, from.data, from.width, from.height, to.data, to.width,
                                              to.height, true);
                else
                {
                    const int32_t bpp = GetBytesFromTextureFormat(format);
                    ExtractLevelInto(ImageView(to.width, to.height, to.width * bpp, format, to.data), from,
                                     format, kBlitCopy);
                }
            }
        if (GetUsageMode() != kTextureUsagePaddedOnly)
        {
            // Scaling needs single texels, so a compressed texture is decoded and its scaled copy
            // takes up RGBA32 space on the device.
            const int32_t scaledFormat = IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format;
            const uint64_t scaledSize = CalculateMipChainSize(m_GPUWidth, m_GPUHeight, scaledFormat, gpuMips);
            SharedTextureData* scaled =
                NewSharedTextureData(kMemTexture, m_GPUWidth, m_GPUHeight, scaledFormat, (int32_t)scaledSize,
                                     data->GetImageCount(), gpuMips, kAllocateOnly);
            const int32_t bpp = GetBytesFromTextureFormat(scaledFormat);
            for (int32_t image = 0; image < data->GetImageCount(); ++image)
                for (int32_t level = 0; level < gpuMips; ++level)
                {
                    const LevelSpan to = GetLevelSpan(scaled, image, level);
                    const int32_t sourceLevel =
                        std::min(GetMipLevelForDestination(m_DataWidth, m_DataHeight, to.width, to.height),
                                 std::max(1, data->GetMipCount()) - 1);
                    if (to.data != nullptr)
                        ExtractLevelInto(
                            ImageView(to.width, to.height, to.width * bpp, scaledFormat, to.data),
                            GetLevelSpan(data, image, sourceLevel), format, kBlitBilinear);
                }
            // The main texture becomes the scaled copy, whose picture fills the whole area. The
            // padded copy goes under the second ID with its texels unscaled in the top-left
            // corner.
            mainImage = scaled;
            secondImage = padded;
        }
        else
        {
            mainImage = padded;
            // The original takes the second place only so that both branches end with two
            // references to give back. In this usage mode it is released below without being
            // uploaded.
            data->AddRef();
            secondImage = data;
            m_GPUWidth = padded->GetWidth();
            m_GPUHeight = padded->GetHeight();
        }
        SetTexelSize(1.0f / (float)m_GPUWidth, 1.0f / (float)m_GPUHeight);
    }

    // Limits the count to what the image's size allows and what its record holds, so the upload is
    // not told of levels that have no data.
    auto levelsOf = [&](const SharedTextureData* image)
    {
        if (!mipMapped)
            return 1;
        return std::min(CalculateMipCount(image->GetWidth(), image->GetHeight(), 1),
                        std::max(1, image->GetMipCount()));
    };
    const uint32_t forwarded =
        (m_CreationFlags & kTextureCreateForwardedFlag) != 0 ? kTextureUploadForwarded : 0;
    uint32_t flags = (reupload || !m_Uploaded) ? kTextureUploadFirst : kTextureUploadAgain;
    flags |= forwarded;
    if (m_IsReadable)
        flags |= kTextureUploadReadable;
    // The buffer can be longer than the images, for example by padding bytes, so the smaller of
    // the two sizes is passed on.
    const size_t mainBytes = std::min(mainImage->GetBuffer().size(),
                                      (size_t)mainImage->GetImageSize() * (size_t)mainImage->GetImageCount());
    UploadTexture2DData(m_TexID, mainImage->GetBuffer().data(), mainBytes, mainImage->GetWidth(),
                        mainImage->GetHeight(), mainImage->GetFormat(), levelsOf(mainImage), flags,
                        GetUsageMode(), GetActiveTextureColorSpace(), GetMasterTextureLimit(), device);
    AddTextureToMap(m_TexID, this);
    ApplyTextureSamplerSettings(m_TextureSettings, m_TexID, GetDimension(), levelsOf(mainImage) > 1,
                                GetActiveTextureColorSpace(), GetShadowSamplingMode(),
                                !IsPowerOfTwoValue(mainImage->GetWidth()) ||
                                    !IsPowerOfTwoValue(mainImage->GetHeight()));
    m_Uploaded = true;
    // Hands back the reference, so `mainImage` must not be touched below. The sampler call above
    // still needed its width and height.
    device.ReleaseSharedTextureData(mainImage);

    // When the data size equals the device size the main texture already shows the texels
    // unscaled, and a second one would be a duplicate.
    if (GetUsageMode() == kTextureUsagePaddedOnly ||
        (m_DataWidth == m_GPUWidth && m_DataHeight == m_GPUHeight))
        device.ReleaseSharedTextureData(secondImage);
    else
    {
        // The old value is kept because it decides between a first and a repeated upload. The flag
        // has to be set before GetUnscaledTextureID is called, which would otherwise return the
        // main ID and let the second image overwrite the first.
        const bool hadUnscaled = m_HasUnscaled;
        m_HasUnscaled = true;
        const TextureID unscaled = GetUnscaledTextureID();
        const uint32_t secondFlags =
            ((reupload || !hadUnscaled) ? kTextureUploadFirst : kTextureUploadAgain) | forwarded;
        const size_t secondBytes =
            std::min(secondImage->GetBuffer().size(),
                     (size_t)secondImage->GetImageSize() * (size_t)secondImage->GetImageCount());
        UploadTexture2DData(unscaled, secondImage->GetBuffer().data(), secondBytes, secondImage->GetWidth(),
                            secondImage->GetHeight(), secondImage->GetFormat(), levelsOf(secondImage),
                            secondFlags, GetUsageMode(), GetActiveTextureColorSpace(),
                            GetMasterTextureLimit(), device);
        AddTextureToMap(unscaled, this);
        ApplyTextureSamplerSettings(m_TextureSettings, unscaled, GetDimension(), levelsOf(secondImage) > 1,
                                    GetActiveTextureColorSpace(), GetShadowSamplingMode(),
                                    !IsPowerOfTwoValue(secondImage->GetWidth()) ||
                                        !IsPowerOfTwoValue(secondImage->GetHeight()));
        device.ReleaseSharedTextureData(secondImage);
    }
    device.SetTextureName(m_TexID, GetName());
    // Done last because the code above still reads the record. From here on CheckReadable fails,
    // and another upload needs the pixels from disk.
    if (!m_IsReadable)
        ReleaseTextureData();
}

void Texture2D::AfterRead()
{
    Texture::AfterRead();
    // Set when the read found that the pixels lie in a separate stream file. It is cleared first
    // so that one read leads to one load.
    if (m_PixelsInStream)
    {
        m_PixelsInStream = false;
        LoadStreamedPixels();
    }
}

void Texture2D::LoadStreamedPixels()
{
    SharedTextureData* data = GetSharedData();
    // The record already carries size, format and mip count here, even when it holds no pixel
    // bytes.
    if (data == nullptr)
        return;
    // The name comes from the data file: it may only reach files below the data folder or in a mounted
    // archive.
    PersistentManager* manager = GetPersistentManagerPtr();
    // Without a manager the path stays empty and takes the same way out as a refused name.
    const std::string path =
        manager != nullptr ? manager->ResolveFileNamedPath(m_StreamData.path.c_str()) : std::string();
    if (path.empty())
    {
        TORVO_ERROR_OBJ(Format("Texture '%s' names a stream file that cannot be used: '%s'; it has no pixels",
                               GetName(), m_StreamData.path.c_str())
                            .c_str(),
                        GetInstanceID());
        // With the record gone AfterLoad finds nothing to upload, so no unfilled buffer reaches
        // the device.
        ReleaseTextureData();
        return;
    }
    if (QueueStreamUpload(path))
        return;
    // Otherwise the pixels are read here into the CPU copy and uploaded at awake like inline pixels: a
    // readable texture keeps them, and the upload makes the copies a device without non-power-of-two
    // support needs.
    const uint64_t bytes = (uint64_t)(uint32_t)data->GetImageSize() * (uint64_t)data->GetImageCount();
    if (data->GetBuffer().size() < bytes)
    {
        // The new record takes its sizes from the old one, so it must be built before the old one
        // is released.
        SharedTextureData* allocated = NewSharedTextureData(
            GetMemoryLabel(), data->GetWidth(), data->GetHeight(), data->GetFormat(), data->GetImageSize(),
            data->GetImageCount(), data->GetMipCount(), kAllocateOnly);
        ReleaseTextureData();
        m_TexData = allocated;
        data = allocated;
    }
    if (!ReadFileRangeChecked(path.c_str(), data->GetBuffer().data(), m_StreamData.offset, bytes))
    {
        TORVO_ERROR_OBJ(Format("Texture '%s': its pixels could not be read from '%s' (offset %u, %llu bytes)",
                               GetName(), path.c_str(), m_StreamData.offset, (unsigned long long)bytes)
                            .c_str(),
                        GetInstanceID());
        ReleaseTextureData();
        return;
    }
    // Comes after the read and before AfterLoad uploads, so both the device and later pixel calls
    // see the swapped order.
    if (m_StreamSwapsBytes)
        SwapTexturePixelBytes(data->GetBuffer().data(), (size_t)bytes, data->GetFormat());
}

// Tries to send the pixels from the file to the device in the background. False is not an error:
// it means that the caller has to read them itself, and up to that point nothing in the texture
// has been changed. The caller must make sure that the record exists.
bool Texture2D::QueueStreamUpload(const std::string& path)
{
    SharedTextureData* data = GetSharedData();
    AsyncUploadManager* uploads = GetAsyncUploadManagerPtr();
    // The background upload sends the file's bytes to the device as they are: only a plain Texture2D
    // without a CPU copy to keep, whose data the device takes directly (no power-of-two copies, no
    // skipped levels, no byte swapping) goes that way.
    if (GetClassID() != Texture2D::kClassID || uploads == nullptr || GetAsyncReadManagerPtr() == nullptr ||
        !IsGfxDevice() || m_IsReadable || m_StreamSwapsBytes || GetMasterTextureLimit() != 0)
        return false;
    const int32_t format = data->GetFormat();
    const int32_t alignment = GetTextureFormatBlockAlignment(format);
    const int32_t maxSize = GetGraphicsCaps().maxTextureSize;
    const bool conversion = m_DataWidth % alignment != 0 || m_DataHeight % alignment != 0 ||
                            (!m_PowerOfTwo && !HasNonPowerOfTwoSupport());
    if (conversion || m_GPUWidth != m_DataWidth || m_GPUHeight != m_DataHeight || m_DataWidth > maxSize ||
        m_DataHeight > maxSize)
        return false;

    AsyncUploadDesc desc;
    desc.texture = m_TexID;
    desc.format = format;
    desc.width = m_DataWidth;
    desc.height = m_DataHeight;
    desc.mipCount = HasMipMap() ? std::min(CalculateMipCount(m_DataWidth, m_DataHeight, 1),
                                           std::max(1, data->GetMipCount()))
                                : 1;
    desc.imageCount = 1;
    desc.flags = ((uint32_t)kAsyncUploadKind2D << kAsyncUploadKindShift) |
                 ((uint32_t)kTextureDimension2D << kAsyncUploadDimensionShift);
    if (GetActiveTextureColorSpace() != 1)
        desc.flags |= kAsyncUploadLinear;
    desc.path = path;
    desc.offset = m_StreamData.offset;
    desc.imageSize = (uint32_t)data->GetImageSize();
    // An ID that already holds an uploaded texture is updated rather than defined anew, as in
    // UploadTexture.
    desc.uploadFlags = m_Uploaded ? kTextureUploadAgain : kTextureUploadFirst;
    if ((m_CreationFlags & kTextureCreateForwardedFlag) != 0)
        desc.uploadFlags |= kTextureUploadForwarded;
    desc.usage = GetUsageMode();
    desc.name = GetName();
    if (m_Dimension == 1)
        m_Dimension = kTextureDimension2D;
    // The pixels go from the file to the device: a CPU array the read allocated is never filled.
    if (!data->GetBuffer().empty())
    {
        // Keeps the sizes but frees the pixel array while the upload runs. The old record must
        // still exist here, because the new one is filled from it.
        SharedTextureData* sizesOnly = NewSharedTextureData(
            GetMemoryLabel(), data->GetWidth(), data->GetHeight(), data->GetFormat(), data->GetImageSize(),
            data->GetImageCount(), data->GetMipCount(), kAllocateNothing);
        ReleaseTextureData();
        m_TexData = sizesOnly;
    }
    SetTexelSize(1.0f / (float)m_DataWidth, 1.0f / (float)m_DataHeight);
    const AsyncUploadTicket ticket = uploads->QueueUpload(desc);
    // A counter that is not null is the sign of a pending upload. AfterLoad and
    // WaitForStreamUpload both go by it, and the remembered value tells the device which upload to
    // wait for.
    m_UploadCounter = ticket.counter;
    m_UploadCounterValue = ticket.rememberedValue;
    // Set when the upload is queued, not when it ends, so that cleanup knows there is a device
    // texture to delete. CleanupBeforeDestroy therefore waits before it deletes.
    m_Uploaded = true;
    return true;
}

// Blocks until the queued upload is finished and returns at once if there is none, so it may be
// called repeatedly.
void Texture2D::WaitForStreamUpload()
{
    if (m_UploadCounter == nullptr)
        return;
    if (IsGfxDevice())
    {
        int32_t timeSlice = 2, bufferSize = 4;
        GetPreloadServices().GetAsyncUploadSettings(timeSlice, bufferSize);
        GetGfxDevice().WaitOnAsyncUpload(m_UploadCounter, m_UploadCounterValue, timeSlice);
    }
    // Cleared even without a device, so the texture does not go on counting as pending.
    m_UploadCounter = nullptr;
}

void Texture2D::AfterLoad(int32_t awakeMode)
{
    Texture::AfterLoad(awakeMode);
    // With this bit set nothing is waited for or uploaded. A pending counter stays in place for a
    // later AfterLoad or for CleanupBeforeDestroy.
    if ((awakeMode & 0x20) != 0)
        return;
    if (m_UploadCounter != nullptr)
    {
        // The pixels went from the stream file to the device in the background.
        AddTextureToMap(m_TexID, this);
        WaitForStreamUpload();
        // The background path is taken only when device and data sizes match, so m_PowerOfTwo of
        // the data describes the device texture too.
        ApplyTextureSamplerSettings(m_TextureSettings, m_TexID, GetDimension(), HasMipMap(),
                                    GetActiveTextureColorSpace(), GetShadowSamplingMode(), !m_PowerOfTwo);
        if (IsGfxDevice())
            GetGfxDevice().SetTextureName(m_TexID, GetName());
        // This record held only sizes. The texture is not readable on this path, so nothing is
        // lost that pixel calls could use.
        ReleaseTextureData();
        return;
    }
    // Covers pixels stored inline and those read by LoadStreamedPixels. A record with an empty
    // buffer is passed over silently.
    if (m_TexData != nullptr && !GetSharedData()->GetBuffer().empty())
        UploadTexture(false);
}

// ---- pixel access ----

bool Texture2D::CheckReadable() const
{
    // What counts is whether pixels are present, not the readable flag: a texture marked as not
    // readable can still be accessed until its upload releases the record. The flag only selects
    // the message.
    SharedTextureData* data = GetSharedData();
    if (data != nullptr && !data->GetBuffer().empty())
    {
        if (data->GetWidth() != 0 && data->GetHeight() != 0)
            return true;
        ReportOnce(Format("Texture '%s' is degenerate (dimensions %dx%d)", GetName(), data->GetWidth(),
                          data->GetHeight())
                       .c_str());
        return false;
    }
    if (m_IsReadable)
        ReportOnce(Format("Texture '%s' has no data", GetName()).c_str());
    else
        ReportOnce(Format(kNotReadableMessage, GetName()).c_str());
    return false;
}

void Texture2D::SetPixel(int32_t imageIndex, int32_t x, int32_t y, const ColorRGBAf& color)
{
    if (!CheckReadable())
        return;
    const int32_t count = GetImageCount();
    if (imageIndex < 0 || imageIndex >= count)
    {
        TORVO_ERROR_OBJ(
            Format("SetPixel called on an undefined image (valid values are 0 - %d", count - 1).c_str(),
            GetInstanceID());
        return;
    }
    ImageView view;
    if (!GetWritableImageView(imageIndex, 0, &view))
    {
        // The view is refused for several reasons, so the format is looked at again to name the
        // right one.
        if (IsCompressedTextureFormat(GetTextureFormat()))
            TORVO_ERROR_OBJ(
                "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float "
                "formats",
                GetInstanceID());
        else
            TORVO_ERROR_OBJ("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    // Changes level 0 of the CPU record only. Smaller levels keep their old texels until
    // RebuildMipMap, and the device keeps its old image until an upload.
    SetImagePixel(view, x, y, m_TextureSettings.m_WrapMode == 1, color);
}

void Texture2D::SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colorCount,
                          const ColorRGBAf* colors, int32_t mipLevel, int32_t imageIndex)
{
    // An empty rectangle is accepted before any check, so it logs nothing even for an unreadable
    // texture.
    if (width == 0 || height == 0)
        return;
    if (!CheckReadable())
        return;
    SharedTextureData* data = GetSharedData();
    if (mipLevel < 0 || mipLevel >= data->GetMipCount())
    {
        TORVO_ERROR_OBJ("Invalid mip level", GetInstanceID());
        return;
    }
    if (imageIndex < 0 || imageIndex >= data->GetImageCount())
    {
        TORVO_ERROR_OBJ(Format("SetPixels called on an undefined image (valid values are 0 - %d",
                               data->GetImageCount() - 1)
                            .c_str(),
                        GetInstanceID());
        return;
    }
    UnshareTextureData();
    // Taken after unsharing, since a span from before could point into the record that others
    // still hold.
    const LevelSpan span = GetLevelSpan(GetSharedData(), imageIndex, mipLevel);
    if (span.data == nullptr)
        return;
    SetImagePixels(span.data, span.width, span.height, GetSharedData()->GetFormat(), x, y, width, height,
                   colorCount, colors);
}

ColorRGBAf Texture2D::GetPixelBilinear(int32_t imageIndex, float u, float v) const
{
    // Returned on each failure, so the result alone does not tell an error from a white texel.
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    if (!CheckReadable())
        return white;
    SharedTextureData* data = GetSharedData();
    if (imageIndex < 0 || imageIndex >= data->GetImageCount())
    {
        TORVO_ERROR_OBJ(Format("GetPixelBilinear called on an undefined image (valid values are 0 - %d",
                               data->GetImageCount() - 1)
                            .c_str(),
                        GetInstanceID());
        return white;
    }
    const LevelSpan span = GetLevelSpan(data, imageIndex, 0);
    if (span.data == nullptr)
        return white;
    return SampleImageBilinear(span.data, span.bytes, span.width, span.height, data->GetFormat(),
                               m_TextureSettings.m_WrapMode == 1, u, v);
}

// The checks shared by GetPixels and GetPixelsAsColor32, with null for a failure that has been
// logged. The record is lent without an added reference, so the caller must not release it.
SharedTextureData* Texture2D::ReadablePixelData(int32_t mipLevel, int32_t imageIndex) const
{
    if (!CheckReadable())
        return nullptr;
    SharedTextureData* data = GetSharedData();
    if (mipLevel < 0 || mipLevel >= data->GetMipCount())
    {
        TORVO_ERROR_OBJ("Invalid mip level", GetInstanceID());
        return nullptr;
    }
    if (imageIndex < 0 || imageIndex >= data->GetImageCount())
    {
        TORVO_ERROR_OBJ(Format("GetPixels called on an undefined image (valid values are 0 - %d",
                               data->GetImageCount() - 1)
                            .c_str(),
                        GetInstanceID());
        return nullptr;
    }
    return data;
}

bool Texture2D::GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mipLevel,
                          ColorRGBAf* out, int32_t imageIndex) const
{
    // Reading nothing succeeds and leaves `out` untouched, whatever the state of the texture.
    if (width == 0 || height == 0)
        return true;
    SharedTextureData* data = ReadablePixelData(mipLevel, imageIndex);
    if (data == nullptr)
        return false;
    const LevelSpan span = GetLevelSpan(data, imageIndex, mipLevel);
    if (span.data == nullptr)
        return false;
    return GetImagePixels(span.data, span.bytes, span.width, span.height, data->GetFormat(), x, y, width,
                          height, out);
}

bool Texture2D::GetPixelsAsColor32(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mipLevel,
                                   ColorRGBA32* out, int32_t imageIndex) const
{
    if (width == 0 || height == 0)
        return true;
    SharedTextureData* data = ReadablePixelData(mipLevel, imageIndex);
    if (data == nullptr)
        return false;
    const LevelSpan span = GetLevelSpan(data, imageIndex, mipLevel);
    if (span.data == nullptr)
        return false;
    return GetImagePixels32(span.data, span.bytes, span.width, span.height, data->GetFormat(), x, y, width,
                            height, out);
}

// Reads a whole level of image 0. `capacity` counts colors, not bytes, and may be larger than
// needed. A missing record or level gives false without a log entry.
bool Texture2D::GetPixels32(int32_t mipLevel, ColorRGBA32* out, int32_t capacity) const
{
    SharedTextureData* data = GetSharedData();
    if (data == nullptr)
        return false;
    if (data->GetWidth() == 0 || data->GetHeight() == 0)
    {
        TORVO_ERROR_OBJ(Format("GetPixels32 called on a degenerate image (dimensions %dx%d)",
                               data->GetWidth(), data->GetHeight())
                            .c_str(),
                        GetInstanceID());
        return false;
    }
    const int32_t format = data->GetFormat();
    const LevelSpan span = GetLevelSpan(data, 0, mipLevel);
    if (span.data == nullptr)
        return false;
    if (!IsCompressedTextureFormat(format))
    {
        // The product is formed in 64 bits so that large sides cannot overflow and slip past the
        // test.
        if ((int64_t)capacity < (int64_t)span.width * span.height)
        {
            TORVO_ERROR(
                Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                       capacity, span.width, span.height)
                    .c_str());
            return false;
        }
        BlitImage(ImageView(span.width, span.height, span.width * GetBytesFromTextureFormat(format), format,
                            span.data),
                  ImageView(span.width, span.height, span.width * 4, kTexFormatRGBA32, (const uint8_t*)out),
                  kBlitCopy);
        return true;
    }
    // Small compressed levels still decode to at least this side length. With a minimum of 4 a 2x2
    // level needs room for 16 colors instead of 4, so the caller has to size the buffer by the
    // enlarged level.
    const int32_t m = GetMinimumDecompressionSize(format);
    const int32_t w = std::max(span.width, m);
    const int32_t h = std::max(span.height, m);
    if ((int64_t)capacity < (int64_t)w * h)
    {
        TORVO_ERROR(Format("GetPixels32 failed: insufficent pixel buffer size (%d), must be at least %d x %d",
                           capacity, w, h)
                        .c_str());
        return false;
    }
    // Whole blocks can be decoded straight into the caller's buffer without a temporary image.
    if (w % m == 0 && h % m == 0)
        return DecompressToRGBA32(format, w, h, span.data, span.bytes, w, h, (uint8_t*)out);
    // Rounds up to whole blocks: with a minimum of 4 a 6x6 level is decoded as (6 + 3) / 4 * 4 = 8
    // per side, and then only its top-left 6x6 texels are copied out.
    const int32_t rw = (w + m - 1) / m * m;
    const int32_t rh = (h + m - 1) / m * m;
    Image temp(rw, rh, kTexFormatRGBA32);
    if (temp.data == nullptr ||
        !DecompressToRGBA32(format, rw, rh, span.data, span.bytes, rw, rh, temp.GetData()))
        return false;
    BlitImage(SubView(temp, 0, 0, w, h), ImageView(w, h, w * 4, kTexFormatRGBA32, (const uint8_t*)out),
              kBlitCopy);
    return true;
}

bool Texture2D::SetPixels32(int32_t mipLevel, const ColorRGBA32* colors, int32_t count)
{
    ImageView view;
    if (!GetWritableImageView(0, mipLevel, &view))
        return false;
    // The count must match the level exactly, where GetPixels32 also accepts a larger buffer. For
    // an 8x4 level only 32 is taken.
    if ((int64_t)count != (int64_t)view.width * view.height)
        return false;
    BlitImage(ImageView(view.width, view.height, view.width * 4, kTexFormatRGBA32, (const uint8_t*)colors),
              view, kBlitCopy);
    return true;
}

// Copies a rectangle of the current render target into level 0 of the CPU record. The device
// texture does not change until the next upload.
void Texture2D::ReadPixels(int32_t imageIndex, int32_t sourceX, int32_t sourceY, int32_t width,
                           int32_t height, int32_t destX, int32_t destY, uint32_t flags)
{
    if (destX < 0 || destY < 0 || destX >= GetDataWidth() || destY >= GetDataHeight())
    {
        TORVO_ERROR_OBJ("Trying to read pixels out of bounds", GetInstanceID());
        return;
    }
    if (width < 0 || height < 0)
    {
        TORVO_ERROR_OBJ("Negative read pixels rectangle width|height", GetInstanceID());
        return;
    }
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderSurface* active = device.GetActiveRenderColorSurface(0);
    // Logged as an error, but the read still goes on.
    if (!device.IsInsideFrame() && (active == nullptr || active == device.GetBackBufferColorSurface()))
        TORVO_ERROR_OBJ(
            "ReadPixels was called to read pixels from system frame buffer, while not inside drawing "
            "frame.",
            GetInstanceID());
    const int32_t count = GetImageCount();
    if (imageIndex < 0 || imageIndex >= count)
    {
        TORVO_ERROR_OBJ(
            Format("ReadPixels called on undefined image %d (valid values are 0 - %d", imageIndex, count - 1)
                .c_str(),
            GetInstanceID());
        return;
    }
    const int32_t format = GetTextureFormat();
    const int32_t renderer = device.GetRenderer();
    const bool alpha8Allowed =
        format == kTexFormatAlpha8 && (renderer == 8 || renderer == 11 || renderer == 16);
    if (format != kTexFormatRGB24 && format != kTexFormatARGB32 && format != kTexFormatARGBFloat &&
        format != kTexFormatRGBAHalf && format != kTexFormatRGBAFloat && !alpha8Allowed)
    {
        TORVO_ERROR_OBJ(
            "Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat, ARGBFloat "
            "or RGBAHalf",
            GetInstanceID());
        return;
    }
    ImageView view;
    if (!GetWritableImageView(imageIndex, 0, &view))
    {
        TORVO_ERROR_OBJ("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    // A rectangle that begins left of the target loses the outside part: sourceX -10 with width 50
    // becomes 0 with width 40. The destination corner does not move, so the remaining pixels start
    // at destX. Rows are treated the same way below.
    if (sourceX < 0)
    {
        width += sourceX;
        sourceX = 0;
    }
    if (sourceY < 0)
    {
        height += sourceY;
        sourceY = 0;
    }
    // The destination corner was checked above, so at least one column and one row remain here.
    // The render target limits that follow can still bring the size to 0 or less, which ends the
    // call quietly.
    width = std::min(width, GetDataWidth() - destX);
    height = std::min(height, GetDataHeight() - destY);
    // The read stays inside the render target as well.
    width = std::min(width, device.GetCurrentTargetWidth() - sourceX);
    height = std::min(height, device.GetCurrentTargetHeight() - sourceY);
    if (width <= 0 || height <= 0)
        return;
    // The device delivers RGBA32, so the pixels go through a temporary image and the blit converts
    // them to the texture's format.
    Image pixels(width, height, kTexFormatRGBA32);
    if (pixels.data == nullptr || !device.ReadbackImage(sourceX, sourceY, width, height, pixels.GetData()))
        return;
    const ImageView target = SubView(view, destX, destY, width, height);
    BlitImage(pixels, target, kBlitCopy);
    // The low byte of `flags` asks for a vertical flip and the next byte for new mipmaps. Only the
    // rectangle just written is flipped, and this must happen before the mip levels are built from
    // it.
    if ((flags & 0xFFu) != 0)
        FlipImageVertically(target);
    if ((flags & 0xFF00u) != 0 && ((m_CreationFlags & kTextureCreateMipMaps) != 0 || HasMipMap()))
        RebuildMipMap();
}

// ---- Cubemap ----

Cubemap::Cubemap(MemoryLabel label, CreationRegistration mode) : Texture2D(label, mode), m_SourceTextures(6)
{
}

Cubemap::~Cubemap() = default;

// The image count argument is ignored, since a cube always has six faces. The checks run before
// the base call, so a refused size leaves the existing cubemap as it was.
bool Cubemap::InitTexture(int32_t width, int32_t height, int32_t format, int32_t flags, int32_t,
                          int32_t mipCount, intptr_t nativeTexture)
{
    if (!IsPowerOfTwoValue(width) || !IsPowerOfTwoValue(height))
    {
        TORVO_ERROR_OBJ("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        TORVO_ERROR_OBJ("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    if (!Texture2D::InitTexture(width, width, format, flags, 6, mipCount, nativeTexture))
        return false;
    // Must follow the base call, which sets the dimension to 2D.
    m_Dimension = kTextureDimensionCube;
    return true;
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    if (IsCompressedTextureFormat(GetTextureFormat()))
    {
        TORVO_ERROR_OBJ("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // The base version would accept any number of images, so the face count is checked here before
    // it loops over them.
    if (GetSharedData() == nullptr || GetImageCount() != 6)
    {
        TORVO_ERROR_OBJ("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    Texture2D::RebuildMipMap();
}

// Needs no padded or scaled copies, because InitTexture admits only square faces with power-of-two
// sides. All six faces go to the device in one call.
void Cubemap::UploadTexture(bool reupload)
{
    SharedTextureData* data = GetSharedData();
    if (data == nullptr)
    {
        TORVO_ERROR_OBJ("No texture data available to upload", GetInstanceID());
        return;
    }
    if (GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6)
        TORVO_ERROR_OBJ("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6", GetInstanceID());
    if (!IsGfxDevice() || data->GetBuffer().empty())
        return;
    GfxDevice& device = GetGfxDevice();
    // Unsharing comes before the extra reference is taken. In the other order this texture would
    // no longer be the sole holder and the pixels would be copied on each upload.
    UnshareTextureData();
    SharedTextureData* reference = AcquireSharedData();
    const uint32_t flags = (reupload || !m_Uploaded) ? kTextureUploadFirst : kTextureUploadAgain;
    const size_t total = std::min(reference->GetBuffer().size(),
                                  (size_t)reference->GetImageSize() * (size_t)reference->GetImageCount());
    // The size of one image is passed along with the total because it is the distance from one
    // face to the next in the buffer.
    device.UploadTextureCube(m_TexID, reference->GetBuffer().data(), total, reference->GetImageSize(),
                             GetGPUWidth(), reference->GetFormat(), std::max(1, reference->GetMipCount()),
                             flags, GetActiveTextureColorSpace());
    device.ReleaseSharedTextureData(reference);
    AddTextureToMap(m_TexID, this);
    // Overwrites whatever wrap mode was set before, at each upload, and has to precede
    // ApplySettings, which passes it to the device.
    m_TextureSettings.m_WrapMode = 1;
    ApplySettings();
    m_Uploaded = true;
    device.SetTextureName(m_TexID, GetName());
    // The reference taken for the upload was counted separately, so this gives up only the
    // texture's own hold on the record.
    if (!m_IsReadable)
        ReleaseTextureData();
}

void RegisterTexture2DClassCallbacks()
{
    // Both classes supply only their static class information and leave the other callbacks null.
    RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(Cubemap::kClassID, &Cubemap::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
