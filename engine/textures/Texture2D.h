#pragma once
// Texture2D: the plain 2D texture with a CPU copy of its pixels in a shared, reference-counted record,
// creation, upload (with a power-of-two copy for devices that need one), pixel access, and its stored
// record. Cubemap: the same with six square faces.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/ObjectTransferDeclarations.h"
#include "engine/objects/PPtr.h"
#include "engine/serialize/SerializeTraits.h"

class Image;
class SharedTextureData;

// Creation flags of InitTexture.
enum TextureCreationFlags : int32_t
{
    kTextureCreateMipMaps = 1 << 0,
    kTextureCreateForwardedFlag = 1 << 1, // sent to the device as upload flag 4
    kTextureCreateNoFill = 1 << 2,        // new pixel memory is left uninitialised
    kTextureCreateKeepGPUTexture = 1 << 3,
    kTextureCreateNativeTexture = 1 << 4, // wraps a native GPU texture and owns no pixels
};

// Upload flags the texture sends with its 2D uploads.
constexpr uint32_t kTextureUploadFirst = 3;
constexpr uint32_t kTextureUploadAgain = 1;
constexpr uint32_t kTextureUploadForwarded = 4;
constexpr uint32_t kTextureUploadReadable = 16;

// The usage mode whose non-power-of-two pictures are uploaded padded only.
constexpr int32_t kTextureUsagePaddedOnly = 6;

class Texture2D : public Texture
{
    TORVO_DECLARE_CLASS(Texture2D, Texture, 28)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Texture2D(MemoryLabel label, CreationRegistration mode);
    ~Texture2D() override;

    void CleanupBeforeDestroy() override;
    // On the loading thread after a read: a texture whose pixels lie in a stream file asks the
    // asynchronous upload manager for them, or reads them into its CPU copy (see AfterRead in the .cpp).
    void AfterRead() override;
    void AfterLoad(int32_t awakeMode) override;
    void Reset() override;
    int64_t GetMemoryFootprint() const override { return sizeof(Texture2D); }

    void ApplySettings() override;
    TextureID GetUnscaledTextureID() const override;
    int32_t GetGPUWidth() const override { return m_GPUWidth; }
    int32_t GetGPUHeight() const override { return m_GPUHeight; }
    bool HasUnscaledTexture() const override { return m_HasUnscaled; }
    bool HasNonPowerOfTwoSupport() const override;
    bool IsReloadable() const override;
    bool TexelSizeFromData() const override { return m_TexelSizeFromData; }
    void SetTexelSizeFromData(bool fromData) { m_TexelSizeFromData = fromData; }
    int32_t GetDataWidth() const override { return m_DataWidth; }
    int32_t GetDataHeight() const override { return m_DataHeight; }
    int32_t GetDimension() const override { return m_Dimension; }
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(Image* image, int32_t imageIndex) const override;
    int64_t GetRuntimeMemorySize() const override;

    // The extraction with a blit mode, optionally reading the level closest to the destination's size.
    bool ExtractImageWithMode(Image* image, int32_t blitMode, bool pickSmallerLevel,
                              int32_t imageIndex) const;

    // False (with the out-of-range, invalid-format or no message for an overflow) leaves the texture as it
    // was. mipCount -1: derived from the flags.
    virtual bool InitTexture(int32_t width, int32_t height, int32_t format, int32_t flags = 0,
                             int32_t imageCount = 1, int32_t mipCount = -1, intptr_t nativeTexture = 0);
    virtual void UploadTexture(bool reupload);
    virtual void RebuildMipMap();
    void UpdateImageData();
    void UpdateImageDataKeepMipmaps();
    void Apply(bool updateMipMaps, bool makeNoLongerReadable);

    // The texture format (ARGB32 when no format was ever set).
    int32_t GetTextureFormat() const { return m_Format < 0 ? kTexFormatARGB32Value : m_Format; }
    int32_t GetCreationFlags() const { return m_CreationFlags; }
    int32_t GetImageCount() const;
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUploaded() const { return m_Uploaded; }
    bool IsMarkedNotReloadable() const { return m_NotReloadable; }
    void MarkNotReloadable() { m_NotReloadable = true; }
    bool IsPowerOfTwoData() const { return m_PowerOfTwo; }

    // The shared pixel record (null without pixel data).
    SharedTextureData* GetSharedData() const;
    // A counted reference for another holder (null without data); the holder releases it with kMemTexture.
    SharedTextureData* AcquireSharedData() const;
    // Copy on write: after this the texture is the only holder of its pixel record.
    void UnshareTextureData();
    // A writable view of one level of one image (data made unique); false without data or for a
    // compressed format.
    bool GetWritableImageView(int32_t imageIndex, int32_t mipLevel, ImageView* out);
    // Drops the CPU pixel record.
    void ReleaseTextureData();

    // Pixel access.
    bool CheckReadable() const;
    // The pixel record for a read of one level of one image, null (with the error logged) when the texture
    // is not readable or the level or image does not exist.
    SharedTextureData* ReadablePixelData(int32_t mipLevel, int32_t imageIndex) const;
    void SetPixel(int32_t imageIndex, int32_t x, int32_t y, const ColorRGBAf& color);
    void SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colorCount,
                   const ColorRGBAf* colors, int32_t mipLevel, int32_t imageIndex);
    ColorRGBAf GetPixelBilinear(int32_t imageIndex, float u, float v) const;
    bool GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mipLevel, ColorRGBAf* out,
                   int32_t imageIndex) const;
    bool GetPixelsAsColor32(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mipLevel,
                            ColorRGBA32* out, int32_t imageIndex) const;
    bool GetPixels32(int32_t mipLevel, ColorRGBA32* out, int32_t capacity) const;
    bool SetPixels32(int32_t mipLevel, const ColorRGBA32* colors, int32_t count);
    // Copies a rectangle of the active render target into image `imageIndex` at (destX, destY). Flags:
    // low byte flips the written rectangle, second byte rebuilds the mip maps.
    void ReadPixels(int32_t imageIndex, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                    int32_t destX, int32_t destY, uint32_t flags);

    // Whether a background upload of the stream file's pixels was queued and awake has not waited yet.
    bool HasPendingStreamUpload() const { return m_UploadCounter != nullptr; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    StreamingInfo& GetStreamData() { return m_StreamData; }

    static constexpr int32_t kTexFormatARGB32Value = 5;
    static constexpr int32_t kMaxTextureSide = 16384;

protected:
    // Deletes the device textures (main and unscaled) and forgets a native mapping.
    void DeleteGPUTextures();
    // The record of the stored form; fills the object from the values a reader produced.
    template <class TransferFunction> void TransferTexture2DFields(TransferFunction& transfer);
    void ApplyLoadedRecord(int32_t width, int32_t height, int32_t completeImageSize, int32_t format,
                           int32_t mipCount, int32_t imageCount, uint32_t byteCount, bool hasStreamPath,
                           bool allocateAlways);
    void ReportOnce(const char* message) const;
    // The stream-file part of AfterRead: the request, or the read into the CPU copy.
    void LoadStreamedPixels();
    bool QueueStreamUpload(const std::string& path);
    // Waits for the queued background upload (main thread).
    void WaitForStreamUpload();

    int32_t m_Dimension = 0;
    int32_t m_DataWidth = 0;
    int32_t m_DataHeight = 0;
    int32_t m_Format = -1;
    int32_t m_GPUWidth = 0;
    int32_t m_GPUHeight = 0;
    int32_t m_CreationFlags = 0;
    bool m_PowerOfTwo = true;
    bool m_Uploaded = false;
    bool m_HasUnscaled = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_NotReloadable = false;
    bool m_TexelSizeFromData = false; // off: the stored texel size answers
    TextureID m_UnscaledTexID;
    StreamingInfo m_StreamData;
    // Set by a read whose record keeps its pixels in the stream file (with the file's byte order);
    // cleared once AfterRead has handled them.
    bool m_PixelsInStream = false;
    bool m_StreamSwapsBytes = false;
    // The queued background upload: its completion counter and the value it had when queued.
    const std::atomic<int32_t>* m_UploadCounter = nullptr;
    int32_t m_UploadCounterValue = 0;
};

class Cubemap : public Texture2D
{
    TORVO_DECLARE_CLASS(Cubemap, Texture2D, 89)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Cubemap(MemoryLabel label, CreationRegistration mode);
    ~Cubemap() override;

    int32_t GetLayerCount() const override { return 6; }
    int32_t GetDimension() const override { return kTextureDimensionCube; }
    bool InitTexture(int32_t width, int32_t height, int32_t format, int32_t flags = 0, int32_t imageCount = 6,
                     int32_t mipCount = -1, intptr_t nativeTexture = 0) override;
    void UploadTexture(bool reupload) override;
    void RebuildMipMap() override;

    std::vector<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

private:
    std::vector<PPtr<Texture2D>> m_SourceTextures;
};

// Swaps the 16-bit units (formats 2, 7, 13) or 32-bit units (format 6) of pixel bytes stored in the other
// byte order; other formats are stored byte by byte.
void SwapTexturePixelBytes(uint8_t* bytes, size_t count, int32_t format);

// Registers Texture2D and Cubemap with the class registry.
void RegisterTexture2DClassCallbacks();
