#pragma once
// Texture2DArray (a stack of equal 2D slices) and Texture3D (a volume): textures that keep their pixels in
// one plain block, upload it in one device call, and are never resized for the GPU.
#include <cstdint>

#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/ObjectTransferDeclarations.h"

class Image;

// What both kinds share: the block, its sizes and the upload bookkeeping. Not a class of its own in the
// registry: both kinds register directly under Texture.
class TextureVolumeBase : public Texture
{
public:
    TextureVolumeBase(MemoryLabel label, CreationRegistration mode) : Texture(label, mode) {}
    ~TextureVolumeBase() override;

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void Reset() override;
    int64_t GetMemoryFootprint() const override { return m_DataSize; }
    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetLayerCount() const override { return m_Depth; }
    bool IsReloadable() const override;
    void UnloadFromGfxDevice(bool force) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(Image* image, int32_t imageIndex) const override;
    int64_t GetRuntimeMemorySize() const override { return m_DataSize; }

    virtual bool Create(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipMaps) = 0;
    virtual void UploadTexture(bool reload) = 0;
    virtual void RebuildMipMap() = 0;
    // Rebuilds the mip chains when asked, then uploads.
    void Apply(bool updateMipMaps);

    int32_t GetDepth() const { return m_Depth; }
    int32_t GetTextureFormat() const { return m_Format; }
    uint8_t* GetImageData() const { return m_Data; }
    uint32_t GetImageDataSize() const { return m_DataSize; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUploaded() const { return m_Uploaded; }

protected:
    void FreeBlock();
    void DeleteGPUTexture();
    // The stored block (read: allocated with `extra` more bytes); answers the stored byte count.
    template <class TransferFunction> uint32_t TransferBlock(TransferFunction& transfer, uint32_t extra);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    int32_t m_Format = 5;
    uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_NotReloadable = false;
};

class Texture2DArray : public TextureVolumeBase
{
    TORVO_DECLARE_CLASS(Texture2DArray, TextureVolumeBase, 187)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Texture2DArray(MemoryLabel label, CreationRegistration mode) : TextureVolumeBase(label, mode) {}

    int32_t GetDimension() const override { return kTextureDimension2DArray; }
    bool Create(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipMaps) override;
    void UploadTexture(bool reload) override;
    void RebuildMipMap() override;
    uint32_t GetSliceSize() const { return m_SliceSize; }

private:
    uint32_t m_SliceSize = 0;
};

class Texture3D : public TextureVolumeBase
{
    TORVO_DECLARE_CLASS(Texture3D, TextureVolumeBase, 117)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Texture3D(MemoryLabel label, CreationRegistration mode) : TextureVolumeBase(label, mode) {}

    int32_t GetDimension() const override { return kTextureDimension3D; }
    bool Create(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipMaps) override;
    void UploadTexture(bool reload) override;
    void RebuildMipMap() override;
};

// A new Texture3D with an instance ID, awoken with the given mode.
Texture3D* CreateTexture3DFromCode(int32_t awakeMode, MemoryLabel label);

// The block size of a volume mip chain (every level's three sides, at least 1 each), in 64 bits.
uint64_t CalculateVolumeChainSize(int32_t width, int32_t height, int32_t depth, int32_t format,
                                  int32_t mipCount);

void RegisterTextureVolumeClassCallbacks();
