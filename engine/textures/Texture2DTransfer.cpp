// The stored records of Texture2D (version 2; version 1 stores m_MipMap instead of m_MipCount) and
// Cubemap, in every transfer kind, and the check every read ends in: a record whose sizes, counts and
// byte count disagree keeps no pixel data.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/serialize/SerializeTraits.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"

// Works in place. A trailing piece shorter than a unit keeps its bytes: with a count of 5 and a
// 16-bit format, bytes 0-1 and 2-3 trade places and byte 4 stays.
void SwapTexturePixelBytes(uint8_t* bytes, size_t count, int32_t format)
{
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        for (size_t i = 0; i + 1 < count; i += 2)
            std::swap(bytes[i], bytes[i + 1]);
    }
    else if (format == kTexFormatARGBFloat)
    {
        // Each four-byte unit is reversed by swapping its outer pair and then its inner pair, so
        // 11 22 33 44 becomes 44 33 22 11.
        for (size_t i = 0; i + 3 < count; i += 4)
        {
            std::swap(bytes[i], bytes[i + 3]);
            std::swap(bytes[i + 1], bytes[i + 2]);
        }
    }
}

namespace
{
// The fault of a stored record, or null when its fields agree.
const char* CheckTextureRecord(int32_t width, int32_t height, int32_t completeImageSize, int32_t format,
                               int32_t mipCount, int32_t imageCount, uint32_t byteCount, bool hasStreamPath,
                               uint32_t streamSize)
{
    // The format comes first because the size computations further down depend on it.
    if (!IsValidTextureFormat(format))
        return "its format is invalid";
    // Bounding both sides to 1..16384 here keeps the arithmetic below on small positive numbers.
    if (width < 1 || height < 1 || width > Texture2D::kMaxTextureSide || height > Texture2D::kMaxTextureSide)
        return "its size is out of range";
    const bool mipMapped = mipCount > 1;
    // The GPU copy may be larger than the stored picture (a side of 100 can become 128), so its
    // mip chain can be longer. The longer chain is the limit, since a version 1 record derives its
    // mip count from the GPU size.
    const int32_t fullChain = std::max(CalculateMipCount(width, height, 1),
                                       CalculateMipCount(GetGPUTextureSize(width, mipMapped, format),
                                                         GetGPUTextureSize(height, mipMapped, format), 1));
    if (mipCount < 1 || mipCount > fullChain)
        return "its mip count does not fit its size";
    // A negative size would become a large positive number under the cast, which is why zero and
    // below are tested separately.
    if ((uint64_t)(uint32_t)completeImageSize != CalculateMipChainSize(width, height, format, mipCount) ||
        completeImageSize <= 0)
        return "its image size does not match its size and format";
    if (imageCount != 1 && imageCount != 6)
        return "its image count is not 1 or 6";
    // The product is taken in 64 bits so that it cannot wrap before the limit is tested. One level
    // of 16384 x 16384 at 4 bytes per pixel is 1,073,741,824 bytes and passes; six such images
    // come to 6,442,450,944 and fail.
    const uint64_t expected = (uint64_t)(uint32_t)completeImageSize * (uint64_t)imageCount;
    if (expected >= 0x80000000ull)
        return "its image size is too large";
    // Inline pixels are complete or absent: a partial count is refused, and zero is accepted just
    // when a stream path says where the pixels are.
    if (byteCount != expected && !(byteCount == 0 && hasStreamPath))
        return "its image data does not match its size";
    // Pixels in the stream file: the range named there must hold exactly the images.
    if (byteCount == 0 && streamSize != expected)
        return "its stream data does not match its size";
    return nullptr;
}
} // namespace

// Rebuilds the texture around a fresh pixel record. The values must have passed
// CheckTextureRecord, because they size the allocation and are not tested again. The pixels
// themselves are filled in afterwards by the caller or by AfterRead.
void Texture2D::ApplyLoadedRecord(int32_t width, int32_t height, int32_t completeImageSize, int32_t format,
                                  int32_t mipCount, int32_t imageCount, uint32_t byteCount, bool,
                                  bool allocateAlways)
{
    m_DataWidth = width;
    m_DataHeight = height;
    m_Format = format;
    const bool mipMapped = mipCount > 1;
    m_GPUWidth = GetGPUTextureSize(width, mipMapped, format);
    m_GPUHeight = GetGPUTextureSize(height, mipMapped, format);
    SetMipCount(mipCount);
    // The old record has to be released before m_TexData is overwritten, or its reference would be
    // lost. The device textures go too, as they still hold the former picture.
    ReleaseTextureData();
    DeleteGPUTextures();
    // The non-zero value is for records that bring their bytes along or whose caller wants memory
    // regardless. A non-readable texture with its pixels in the stream file normally gets 0.
    const uint32_t init = (byteCount != 0 || allocateAlways) ? 0x101u : 0u;
    m_TexData = LabeledNew<SharedTextureData>(kMemTexture, GetMemoryLabel(), width, height, format,
                                              completeImageSize, imageCount, mipCount, init);
    SetTexelSize(1.0f / (float)std::max(1, m_GPUWidth), 1.0f / (float)std::max(1, m_GPUHeight));
    // This describes the stored size, not the GPU size. 64 & 63 is 0, so 64 passes; 96 & 95 is 64,
    // so 96 does not.
    m_PowerOfTwo = width > 0 && height > 0 && (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
}

// One body serves reading and writing, so the order of the calls is the stored layout and changing
// it breaks existing data.
template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The fields below hold no object references, so a pass that remaps references is finished
    // after the base class.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.SetVersion(2);
        // Unsharing may replace the record, so the pointer is fetched after it.
        UnshareTextureData();
        SharedTextureData* data = GetSharedData();

        // A texture without pixel data is written with these defaults, and the reading branch
        // recognises that pattern of zeros further down.
        int32_t width = 0, height = 0, completeImageSize = 0, format = 0, mipCount = 1, imageCount = 0;
        if constexpr (TransferFunction::IsWriting() || TransferFunction::IsTypeTreeWriter())
        {
            if (data != nullptr)
            {
                width = data->GetWidth();
                height = data->GetHeight();
                completeImageSize = data->GetImageSize();
                format = data->GetFormat();
                mipCount = data->GetMipCount();
                imageCount = data->GetImageCount();
            }
        }
        transfer.Transfer(width, "m_Width", kMetaFlagNotEditable);
        transfer.Transfer(height, "m_Height", kMetaFlagNotEditable);
        transfer.Transfer(completeImageSize, "m_CompleteImageSize", kMetaFlagNotEditable);
        transfer.Transfer(format, "m_TextureFormat", kMetaFlagHidden);
        if (transfer.IsVersionAtMost(1))
        {
            // Version 1 stores only whether mip maps exist, so the count is worked out from the
            // width, height and format already read above.
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            mipCount = mipMap ? CalculateMipCount(GetGPUTextureSize(width, true, format),
                                                  GetGPUTextureSize(height, true, format), 1)
                              : 1;
        }
        else
            transfer.Transfer(mipCount, "m_MipCount", kMetaFlagNotEditable);
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", kMetaFlagNotEditable);
        // The two bools before this leave the position unaligned for the 32-bit fields that
        // follow.
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", kMetaFlagNotEditable);
        transfer.Transfer(m_Dimension, "m_TextureDimension", kMetaFlagHidden);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_UsageMode, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");

        uint32_t byteCount = 0;
        if constexpr (!TransferFunction::IsReading())
        {
            // Bytes in the buffer beyond the images are not written, so the stored count agrees
            // with the size and image count that CheckTextureRecord compares it with.
            if (data != nullptr && !data->GetBuffer().empty())
                byteCount = (uint32_t)std::min<uint64_t>(data->GetBuffer().size(),
                                                         (uint64_t)(uint32_t)data->GetImageSize() *
                                                             (uint64_t)data->GetImageCount());
        }
        transfer.TransferTypeless(&byteCount, "image data", kMetaFlagHidden);
        if constexpr (TransferFunction::IsReading())
        {
            // The pixels are read into a scratch block first: whether they may be kept depends on the
            // stream path, which follows them.
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            // A count of 2 GB or more allocates and reads nothing; it then fails
            // CheckTextureRecord, whose expected size is below that limit.
            const bool sane = byteCount < 0x80000000u;
            if (sane && byteCount != 0)
                bytes.resize_uninitialized(byteCount);
            transfer.TransferTypelessData(sane ? byteCount : 0, bytes.empty() ? nullptr : bytes.data());
            StreamingInfo stream;
            transfer.TransferStreamingInfo("m_StreamData", stream);
            m_StreamData = stream;
            // Stays false on both early returns below, so a texture left without data does not ask
            // for streamed pixels.
            m_PixelsInStream = false;
            const bool hasStreamPath = !stream.path.empty();

            // A record written without pixel data reads back as a texture without pixel data.
            if (width == 0 && height == 0 && completeImageSize == 0 && imageCount == 0 && byteCount == 0)
            {
                // This case must come before the check, which would report a width of 0 as
                // corrupt. The return leaves only this method: Cubemap::Transfer still goes on to
                // its source textures.
                ReleaseTextureData();
                DeleteGPUTextures();
                m_DataWidth = m_DataHeight = 0;
                SetMipCount(1);
                return;
            }
            // The check precedes the allocation in ApplyLoadedRecord, so corrupt sizes do not
            // reach it.
            const char* fault = CheckTextureRecord(width, height, completeImageSize, format, mipCount,
                                                   imageCount, byteCount, hasStreamPath, stream.size);
            if (fault != nullptr)
            {
                const std::string message = std::string("Texture '") + GetName() + "' has corrupt data (" +
                                            fault + "); its data was cleared";
                TORVO_ERROR_OBJ(message.c_str(), GetInstanceID());
                ReleaseTextureData();
                DeleteGPUTextures();
                m_DataWidth = m_DataHeight = 0;
                m_GPUWidth = m_GPUHeight = 0;
                SetMipCount(1);
                return;
            }
            // A readable texture needs its CPU memory even while its pixels are still in the
            // stream file.
            const bool allocateAlways =
                m_IsReadable || transfer.HasFlag(static_cast<TransferInstructionFlags>(1));
            ApplyLoadedRecord(width, height, completeImageSize, format, mipCount, imageCount, byteCount,
                              hasStreamPath, allocateAlways);
            // After the check, a count of zero can only mean a stream range of the right size.
            m_PixelsInStream = byteCount == 0;
            // The streamed pixels are fetched after this transfer has ended, so their byte order
            // has to be remembered.
            m_StreamSwapsBytes = transfer.IsSwappingBytes();
            SharedTextureData* loaded = GetSharedData();
            if (byteCount != 0 && loaded->GetBuffer().size() >= byteCount)
            {
                // The block was read as raw bytes, which is why the swap for the other byte order
                // follows on the copy.
                std::memcpy(loaded->GetBuffer().data(), bytes.data(), byteCount);
                if (transfer.IsSwappingBytes())
                    SwapTexturePixelBytes(loaded->GetBuffer().data(), byteCount, format);
            }
        }
        else
        {
            // Count, bytes and stream info go out in the order in which the reading branch takes
            // them.
            transfer.TransferTypelessData(
                byteCount, data != nullptr && byteCount != 0 ? data->GetBuffer().data() : nullptr);
            transfer.TransferStreamingInfo("m_StreamData", m_StreamData);
        }
    }
}

// The pixels of the faces travel in the base record as its images. The source textures are
// references, so they are also visited by the remapping pass that Texture2D::Transfer leaves
// early.
template <class TransferFunction> void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Texture2D)
TORVO_IMPLEMENT_OBJECT_SERIALIZE(Cubemap)
