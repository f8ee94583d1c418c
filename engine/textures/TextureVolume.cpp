/*
 * Keeps the pixels of 2D array and volume textures in one CPU block and moves them between
 * creation, serialized data and the graphics device. Create or a reading Transfer sets the size
 * fields and m_Data; Apply, AfterLoad and UploadToGfxDevice then lead to the class's own
 * UploadTexture. The shared base owns both the block and the GPU copy, with m_Uploaded recording
 * whether that copy exists. An array stores a complete mip chain per slice, slice after slice,
 * while a volume stores level after level with the depth halving too. Create does not upload, so
 * Apply has to follow it.
 */
#include "engine/textures/TextureVolume.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PersistentManager.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureFormat.h"

TORVO_IMPLEMENT_CLASS(Texture2DArray, "Texture2DArray")
TORVO_IMPLEMENT_CLASS(Texture3D, "Texture3D")

namespace
{
bool IsPowerOfTwoSide3(int32_t v)
{
    // A power of two has a single set bit, so clearing the lowest one leaves 0: 16 & 15 is 0, but
    // 12 & 11 is 8. The first test keeps out 0 and negative sides.
    return v > 0 && (v & (v - 1)) == 0;
}

uint8_t* AllocateBlock(uint64_t size)
{
    // Null therefore means either an empty request or a failed allocation, and callers treat both
    // as having no pixels. The block must go back under the same label, kMemTexture, as FreeBlock
    // does.
    if (size == 0)
        return nullptr;
    return static_cast<uint8_t*>(LabeledAllocate(size, 32, kMemTexture, 0, "", __LINE__));
}
} // namespace

uint64_t CalculateVolumeChainSize(int32_t width, int32_t height, int32_t depth, int32_t format,
                                  int32_t mipCount)
{
    // Sums the levels in 64 bits, each side halving down to at least 1. A 4 x 4 x 4 RGBA32 volume
    // with 3 levels takes 256 + 32 + 4 = 292 bytes. Formats without a pixel size give 0. mipCount
    // must stay well below 32, because it is used as a shift; callers in this file bound it by
    // CalculateMipCount first.
    const uint64_t bpp = (uint64_t)std::max(0, GetBytesFromTextureFormat(format));
    uint64_t size = 0;
    for (int32_t i = 0; i < mipCount; ++i)
        size += bpp * (uint64_t)std::max(1, width >> i) * (uint64_t)std::max(1, height >> i) *
                (uint64_t)std::max(1, depth >> i);
    return size;
}

// ---- the shared part ----

TextureVolumeBase::~TextureVolumeBase()
{
    // Only the CPU block is released here; the GPU copy goes earlier, in CleanupBeforeDestroy.
    FreeBlock();
}

void TextureVolumeBase::FreeBlock()
{
    if (m_Data != nullptr)
        LabeledFree(m_Data, kMemTexture);
    // Clearing the pointer makes repeated calls harmless. m_DataSize is left as it was, so callers
    // that drop the pixels for good reset it themselves.
    m_Data = nullptr;
}

void TextureVolumeBase::DeleteGPUTexture()
{
    if (m_Uploaded && IsGfxDevice())
        GetGfxDevice().DeleteTexture(m_TexID);
    // Cleared even when there is no device, so the next UploadTexture passes flag 2 as for a first
    // upload.
    m_Uploaded = false;
}

void TextureVolumeBase::CleanupBeforeDestroy()
{
    DeleteGPUTexture();
    Texture::CleanupBeforeDestroy();
}

void TextureVolumeBase::AfterLoad(int32_t awakeMode)
{
    Texture::AfterLoad(awakeMode);
    // Without a block there is nothing to send yet, as for a texture made by
    // CreateTexture3DFromCode before Create is called.
    if (m_Data != nullptr)
        UploadTexture(false);
}

void TextureVolumeBase::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
}

bool TextureVolumeBase::IsReloadable() const
{
    // The pixels can be supplied again either from the block in memory or by reading the object
    // from disk.
    return m_Data != nullptr || IsPersistent();
}

void TextureVolumeBase::UnloadFromGfxDevice(bool force)
{
    // A texture marked m_NotReloadable keeps its GPU copy unless forced, because UploadToGfxDevice
    // returns early for it and would not bring the copy back.
    if (!m_NotReloadable || force)
        DeleteGPUTexture();
}

void TextureVolumeBase::UploadToGfxDevice()
{
    if (m_NotReloadable)
        return;
    // This is the state Texture3D::UploadTexture leaves behind for a non-readable texture: the
    // block is gone, so the pixels have to come from disk.
    if (!m_IsReadable && m_Data == nullptr)
    {
        // Reading the object overwrites m_TextureSettings with the stored values. The current ones
        // are kept aside and applied again, so settings changed at run time survive the reload.
        const GLTextureSettings saved = m_TextureSettings;
        if (IsPersistent() && GetPersistentManagerPtr() != nullptr)
            GetPersistentManager().ReloadFromDisk(*this);
        m_TextureSettings = saved;
        ApplySettings();
        return;
    }
    UploadTexture(true);
}

bool TextureVolumeBase::ExtractImage(Image* image, int32_t) const
{
    if (m_Data == nullptr || image == nullptr)
        return false;
    // The block starts with level 0 of the first slice, so that single image is what gets copied
    // out. It must lie inside the data: 256 x 256 RGBA32 needs m_DataSize to be at least 262144.
    // The product is taken in 64 bits so that large sides cannot wrap past the test.
    const int32_t bpp = GetBytesFromTextureFormat(m_Format);
    if ((uint64_t)m_Width * (uint64_t)m_Height * (uint64_t)bpp > m_DataSize)
        return false;
    BlitFrom(*image, ImageView(m_Width, m_Height, m_Width * bpp, m_Format, m_Data), kBlitBilinear);
    return true;
}

void TextureVolumeBase::Apply(bool updateMipMaps)
{
    // The lower levels have to be rebuilt before the upload, or the device would receive the old
    // ones with the new level 0.
    if (updateMipMaps)
        RebuildMipMap();
    UploadTexture(false);
}

// Moves the pixel block in either direction and returns its byte count, which the callers compare
// with m_DataSize after reading. The extra bytes are allocated behind the pixels but are neither
// part of the stream nor of the returned count.
template <class TransferFunction>
uint32_t TextureVolumeBase::TransferBlock(TransferFunction& transfer, uint32_t extra)
{
    // Writing a texture whose block was released stores a count of 0, whatever m_DataSize says.
    uint32_t byteCount = m_Data != nullptr ? m_DataSize : 0;
    transfer.TransferTypeless(&byteCount, "image data");
    if constexpr (TransferFunction::IsReading())
    {
        // Both old copies go first: the block would leak when m_Data is replaced, and the GPU
        // texture no longer matches what is being read.
        FreeBlock();
        DeleteGPUTexture();
        m_Data = AllocateBlock((uint64_t)byteCount + extra);
        transfer.TransferTypelessData(m_Data != nullptr ? byteCount : 0, m_Data);
        // Only the tail needs clearing, as the bytes before it were just read. With 1000 bytes and
        // 8 extra, bytes 1000 to 1007 become 0.
        if (m_Data != nullptr && extra != 0)
            std::memset(m_Data + byteCount, 0, extra);
        // The sides come straight from the stream and are not validated yet, so the lower bound of
        // 1 prevents a division by zero.
        SetTexelSize(1.0f / (float)std::max(1, m_Width), 1.0f / (float)std::max(1, m_Height));
    }
    else
        transfer.TransferTypelessData(byteCount, m_Data);
    return byteCount;
}

// ---- Texture2DArray ----

bool Texture2DArray::Create(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipMaps)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t id = GetInstanceID();
    if (!caps.has2DArrayTextures)
    {
        TORVO_ERROR_OBJ("Texture2DArray is not supported on this platform/GPU", id);
        return false;
    }
    if (!IsPowerOfTwoSide3(width) || !IsPowerOfTwoSide3(height))
    {
        TORVO_ERROR_OBJ("Texture2DArray has non-power of two size", id);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        TORVO_ERROR_OBJ(Format("Invalid texture format (%i) for Texture2DArray", format).c_str(), id);
        return false;
    }
    if (width <= 0 || width > caps.maxTextureSize)
    {
        TORVO_ERROR_OBJ(Format("Texture2DArray has out of range width (got %i max supported %i)", width,
                               caps.maxTextureSize)
                            .c_str(),
                        id);
        return false;
    }
    if (height <= 0 || height > caps.maxTextureSize)
    {
        TORVO_ERROR_OBJ(Format("Texture2DArray has out of range height (got %i max supported %i)", height,
                               caps.maxTextureSize)
                            .c_str(),
                        id);
        return false;
    }
    // Depth is a slice count and may be any positive number such as 3, so unlike the sides it has
    // had no earlier test for zero or negative values.
    if (depth <= 0 || depth > caps.maxTextureArraySlices)
    {
        TORVO_ERROR_OBJ(Format("Texture2DArray has out of range depth (got %i max supported %i)", depth,
                               caps.maxTextureArraySlices)
                            .c_str(),
                        id);
        return false;
    }
    // Depth is passed as 1 because slices do not shrink from level to level; each one carries its
    // own chain.
    const int32_t mipCount = mipMaps ? CalculateMipCount(width, height, 1) : 1;
    const uint64_t slice = CalculateMipChainSize(width, height, format, mipCount);
    const uint64_t total = slice * (uint64_t)depth;
    // Staying below 2^31 lets the total fit the 32-bit m_DataSize and lets UploadTexture cast the
    // slice size to int32_t without changing it.
    if (total >= 0x80000000ull)
    {
        TORVO_ERROR_OBJ("Texture2DArray is too large; only support up to 2GB sizes", id);
        return false;
    }
    uint8_t* block = AllocateBlock(total);
    if (block == nullptr)
        return false;
    // Every byte becomes 0xFF, which in 8-bit formats such as RGBA32 reads as opaque white until
    // real pixels are written.
    std::memset(block, 0xFF, total);
    // The old block is released only after the new one exists; doing it earlier would lose the
    // pixels when the allocation fails.
    FreeBlock();
    DeleteGPUTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    SetMipCount(mipCount);
    m_Data = block;
    m_DataSize = (uint32_t)total;
    m_SliceSize = (uint32_t)slice;
    SetTexelSize(1.0f / (float)width, 1.0f / (float)height);
    return true;
}

void Texture2DArray::RebuildMipMap()
{
    if (CountMipmaps() <= 1 || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        TORVO_ERROR_OBJ("Rebuilding mipmaps of compressed 2DArray textures is not supported",
                        GetInstanceID());
        return;
    }
    const int32_t bpp = GetBytesFromTextureFormat(m_Format);
    for (int32_t s = 0; s < m_Depth; ++s)
    {
        // Slices lie m_SliceSize bytes apart. The product is taken in size_t, so a late slice of a
        // large array does not overflow a 32-bit int.
        uint8_t* slice = m_Data + (size_t)m_SliceSize * (size_t)s;
        uint64_t offset = 0;
        for (int32_t level = 1; level < CountMipmaps(); ++level)
        {
            // Each level is made from the one just before it, which is why the levels run upwards.
            // For 4 x 4, level 1 reads the 4 x 4 image and writes 2 x 2 right behind it, then
            // level 2 reads that 2 x 2 and writes 1 x 1.
            const int32_t w = std::max(1, m_Width >> (level - 1)), h = std::max(1, m_Height >> (level - 1));
            const int32_t w2 = std::max(1, w >> 1), h2 = std::max(1, h >> 1);
            const uint64_t next = offset + CalculateImageSize(w, h, m_Format);
            // Stops before a level that would run past this slice, since writing it would damage
            // the next slice or leave the block.
            if (next + CalculateImageSize(w2, h2, m_Format) > m_SliceSize)
                break;
            BlitImage(ImageView(w, h, w * bpp, m_Format, slice + offset),
                      ImageView(w2, h2, w2 * bpp, m_Format, slice + next), kBlitBilinear);
            offset = next;
        }
    }
}

void Texture2DArray::UploadTexture(bool reload)
{
    if (!GetGraphicsCaps().has2DArrayTextures || m_Data == nullptr || m_SliceSize == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Flag 2 goes with a forced reload and with any upload while no GPU copy is recorded; a
    // repeated Apply passes 0.
    const uint32_t flags = (reload || !m_Uploaded) ? 2u : 0u;
    device.UploadTexture2DArray(m_TexID, m_Data, m_DataSize, (int32_t)m_SliceSize, m_Width, m_Height, m_Depth,
                                m_Format, CountMipmaps(), flags);
    AddTextureToMap(m_TexID, this);
    ApplySettings();
    device.SetTextureName(m_TexID, GetName());
    // DeleteGPUTexture relies on this to know there is something to delete. The CPU block is kept
    // here whatever m_IsReadable says, unlike in Texture3D.
    m_Uploaded = true;
}

template <class TransferFunction> void Texture2DArray::Transfer(TransferFunction& transfer)
{
    // The order of the calls below is the layout of the serialized data, so moving, adding or
    // removing one changes how existing data is read.
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(1);
        int32_t mipCount = CountMipmaps();
        transfer.Transfer(m_Width, "m_Width", kMetaFlagNotEditable);
        transfer.Transfer(m_Height, "m_Height", kMetaFlagNotEditable);
        transfer.Transfer(m_Depth, "m_Depth", kMetaFlagNotEditable);
        transfer.Transfer(m_Format, "m_Format");
        transfer.Transfer(mipCount, "m_MipCount", kMetaFlagNotEditable);
        transfer.Transfer(m_DataSize, "m_DataSize", kMetaFlagNotEditable);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        const uint32_t byteCount = TransferBlock(transfer, 0);
        if constexpr (TransferFunction::IsReading())
        {
            SetMipCount(mipCount);
            // The slice size is not stored but derived: 300 bytes over 3 slices give 100. The test
            // for 0 guards the division, and the checks below reject a total that does not match
            // the chains exactly.
            m_SliceSize = (m_DataSize != 0 && m_Depth != 0) ? m_DataSize / (uint32_t)m_Depth : 0;
            // The block must be exactly the slices' mip chains: anything else keeps no pixels.
            const bool sizesValid = IsValidTextureFormat(m_Format) && m_Width >= 1 && m_Height >= 1 &&
                                    m_Depth >= 1 && m_Width <= 16384 && m_Height <= 16384 && mipCount >= 1 &&
                                    mipCount <= CalculateMipCount(m_Width, m_Height, 1);
            // Computed only for valid sizes, so a stray level count or side from the stream does
            // not reach the chain calculation. It stays in 64 bits, so an oversized result cannot
            // wrap round to match m_DataSize.
            const uint64_t expected =
                sizesValid ? CalculateMipChainSize(m_Width, m_Height, m_Format, mipCount) * (uint64_t)m_Depth
                           : 0;
            // An array with no block and both counts at 0 is simply empty and loads without an
            // error.
            if (m_Data != nullptr || m_DataSize != 0 || byteCount != 0)
            {
                if (!sizesValid || expected != (uint64_t)m_DataSize || byteCount != m_DataSize ||
                    m_Data == nullptr)
                {
                    TORVO_ERROR_OBJ(
                        (std::string("Texture2DArray '") + GetName() +
                         "' has corrupt data (its image data does not match its size); its data was cleared")
                            .c_str(),
                        GetInstanceID());
                    // Without a block UploadTexture returns at once, so the mismatched sizes are
                    // not used to read pixels. Width, height, depth and format keep the values
                    // that were read.
                    FreeBlock();
                    m_DataSize = 0;
                    m_SliceSize = 0;
                    SetMipCount(1);
                }
            }
        }
    }
}

// ---- Texture3D ----

bool Texture3D::Create(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipMaps)
{
    const int32_t id = GetInstanceID();
    if (!IsPowerOfTwoSide3(width) || !IsPowerOfTwoSide3(height) || !IsPowerOfTwoSide3(depth))
    {
        TORVO_ERROR_OBJ(
            Format("Texture3D has non-power of two size (%dx%dx%d)", width, height, depth).c_str(), id);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        TORVO_ERROR_OBJ(Format("Invalid texture format (%d) for Texture3D", format).c_str(), id);
        return false;
    }
    // Volume sizes are computed from bytes per pixel, which is 0 for block formats.
    if (IsCompressedTextureFormat(format))
    {
        TORVO_ERROR_OBJ(Format("Texture3D does not support compressed formats (format %d)", format).c_str(),
                        id);
        return false;
    }
    constexpr int32_t kMax = 2048;
    if (width > kMax || height > kMax || depth > kMax)
    {
        TORVO_ERROR_OBJ(Format("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)",
                               width, height, depth, kMax)
                            .c_str(),
                        id);
        return false;
    }
    // Depth takes part in the level count because it halves along with the other two sides.
    const int32_t mipCount = mipMaps ? CalculateMipCount(width, height, depth) : 1;
    const uint64_t size = CalculateVolumeChainSize(width, height, depth, format, mipCount);
    // A 1024 x 1024 x 512 RGBA32 volume with one level is exactly 2^31 bytes and is refused; with
    // a depth of 256 it passes.
    if (size >= 0x80000000ull)
    {
        TORVO_ERROR_OBJ(
            Format("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth)
                .c_str(),
            id);
        return false;
    }
    // One spare pixel follows the data and is left out of m_DataSize: 64 x 64 x 64 RGBA32 without
    // mips allocates 1048580 bytes but records 1048576.
    const uint64_t allocated = size + (uint64_t)GetBytesFromTextureFormat(format);
    uint8_t* block = AllocateBlock(allocated);
    // A format that passed the tests but has no pixel size, such as 22, 60 or 61, also ends here,
    // because its size comes to 0; no message is logged.
    if (block == nullptr)
        return false;
    // The filler also covers the spare pixel. It is not a meaningful picture, so pixels should be
    // written before Apply.
    std::memset(block, 0xCD, allocated);
    FreeBlock();
    DeleteGPUTexture();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    SetMipCount(mipCount);
    m_Data = block;
    m_DataSize = (uint32_t)size;
    SetTexelSize(1.0f / (float)width, 1.0f / (float)height);
    return true;
}

// A chain shorter than the full one is left as it is, and Apply then uploads the levels already in
// the block.
void Texture3D::RebuildMipMap()
{
    if (CountMipmaps() <= 1 || m_Data == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        TORVO_ERROR_OBJ("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // The builder writes the full volume chain; only a block that holds it is rebuilt.
    if (CountMipmaps() == CalculateMipCount(m_Width, m_Height, m_Depth) &&
        CalculateVolumeChainSize(m_Width, m_Height, m_Depth, m_Format, CountMipmaps()) <= m_DataSize)
        GenerateMipMaps(m_Data, m_Width, m_Height, m_Depth, m_Format);
}

void Texture3D::UploadTexture(bool reload)
{
    if (!GetGraphicsCaps().has3DTextures || m_Data == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const uint32_t flags = (reload || !m_Uploaded) ? 2u : 0u;
    device.UploadTexture3D(m_TexID, m_Data, m_DataSize, m_Width, m_Height, m_Depth, m_Format, CountMipmaps(),
                           flags);
    AddTextureToMap(m_TexID, this);
    ApplySettings();
    device.SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
    // A non-readable texture gives up its CPU copy once the device has been handed the pixels.
    // Later calls to ExtractImage and Apply then find no block, and UploadToGfxDevice goes back to
    // disk. The release must come after the upload, which reads from m_Data.
    if (!m_IsReadable)
    {
        FreeBlock();
        m_DataSize = 0;
    }
}

template <class TransferFunction> void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(2);
        int32_t mipCount = CountMipmaps();
        transfer.Transfer(m_Width, "m_Width", kMetaFlagNotEditable);
        transfer.Transfer(m_Height, "m_Height", kMetaFlagNotEditable);
        transfer.Transfer(m_Depth, "m_Depth", kMetaFlagNotEditable);
        transfer.Transfer(m_Format, "m_Format");
        // Version 1 data holds a yes/no flag in place of a level count. Yes is turned into the
        // full chain, which needs width, height and depth to have been read already.
        if (transfer.IsVersionAtMost(1))
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            mipCount = mipMap ? CalculateMipCount(m_Width, m_Height, m_Depth) : 1;
        }
        else
            transfer.Transfer(mipCount, "m_MipCount", kMetaFlagNotEditable);
        transfer.Align();
        transfer.Transfer(m_DataSize, "m_DataSize", kMetaFlagNotEditable);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        // The format must be read before this point, as it decides the spare room behind the
        // pixels: RGBAHalf asks for 8 bytes. The bound of 16 equals the largest pixel in the byte
        // table.
        const int32_t bpp = std::max(0, GetBytesFromTextureFormat(m_Format));
        const uint32_t byteCount = TransferBlock(transfer, (uint32_t)std::min(bpp, 16));
        if constexpr (TransferFunction::IsReading())
        {
            SetMipCount(mipCount);
            // The same limit of 2048 per side as in Create, and the level count is bounded before
            // CalculateVolumeChainSize uses it as a shift.
            const bool sizesValid = IsValidTextureFormat(m_Format) && !IsCompressedTextureFormat(m_Format) &&
                                    m_Width >= 1 && m_Height >= 1 && m_Depth >= 1 && m_Width <= 2048 &&
                                    m_Height <= 2048 && m_Depth <= 2048 && mipCount >= 1 &&
                                    mipCount <= CalculateMipCount(m_Width, m_Height, m_Depth);
            const uint64_t expected =
                sizesValid ? CalculateVolumeChainSize(m_Width, m_Height, m_Depth, m_Format, mipCount) : 0;
            if (m_Data != nullptr || m_DataSize != 0 || byteCount != 0)
            {
                // All three counts have to agree: the size computed from the dimensions, the
                // stored m_DataSize and the bytes in the stream. The spare pixel is in none of
                // them, so it does not disturb the comparison.
                if (!sizesValid || expected != (uint64_t)m_DataSize || byteCount != m_DataSize ||
                    m_Data == nullptr)
                {
                    TORVO_ERROR_OBJ(
                        (std::string("Texture3D '") + GetName() +
                         "' has corrupt data (its image data does not match its size); its data was cleared")
                            .c_str(),
                        GetInstanceID());
                    // Size and level count are reset together with the block, so no later step
                    // takes the rejected numbers for the size of real pixels.
                    FreeBlock();
                    m_DataSize = 0;
                    SetMipCount(1);
                }
            }
        }
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Texture2DArray)
TORVO_IMPLEMENT_OBJECT_SERIALIZE(Texture3D)

Texture3D* CreateTexture3DFromCode(int32_t awakeMode, MemoryLabel label)
{
    Texture3D* texture = CreateObjectOfClass<Texture3D>(label);
    if (texture != nullptr)
    {
        texture->Reset();
        texture->AfterLoad(awakeMode);
    }
    return texture;
}

// Both classes supply only their class info function; the remaining three callback slots stay
// null.
void RegisterTextureVolumeClassCallbacks()
{
    RegisterClassCallbacks(Texture2DArray::kClassID, &Texture2DArray::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(Texture3D::kClassID, &Texture3D::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
