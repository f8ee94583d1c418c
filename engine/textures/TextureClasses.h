#pragma once
// Textures as registered engine classes: the abstract Texture base (an asset with a size) and render
// textures, so the object model, loading and the render-texture pool know them. Their image data and
// device resources come with the texture subsystem.
#include <cstdint>

#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/objects/NamedObject.h"

class Texture : public NamedObject
{
    TORVO_DECLARE_CLASS(Texture, NamedObject, 27)

public:
    Texture(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}

    virtual int32_t GetDataWidth() const = 0;
    virtual int32_t GetDataHeight() const = 0;
    // 2 for 2D textures, 3 cube, 4 3D, 5 2D array.
    virtual int32_t GetDimension() const { return kTextureDimension2D; }
    // Hands the image data to the device, and the sampling settings.
    virtual void UploadToGfxDevice() {}
    virtual void ApplySettings() {}
    // Bytes the texture holds at run time and in its stored form.
    virtual int64_t GetRuntimeMemorySize() const { return 0; }
    virtual int64_t GetStorageMemorySize() const { return 0; }

    // The device's handle of this texture; 0 means none.
    TextureID GetTextureID() const { return m_TexID; }
    void SetTextureID(TextureID id) { m_TexID = id; }

    static constexpr int32_t kTextureDimension2D = 2;

protected:
    TextureID m_TexID;
};

// The nine 32-bit values a render texture is requested with; two requests are the same exactly
// when all nine are equal.
struct RenderTextureDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t depthBufferBits = 0;
    int32_t format = 0;
    int32_t dimension = 0;
    int32_t colorSpace = 0; // 1 for sRGB reads and writes
    int32_t antiAliasing = 1;
    int32_t options[2] = {0, 0};

    friend bool operator==(const RenderTextureDesc& a, const RenderTextureDesc& b);
};

class RenderTexture : public Texture
{
    TORVO_DECLARE_CLASS(RenderTexture, Texture, 84)

public:
    RenderTexture(MemoryLabel label, CreationRegistration mode) : Texture(label, mode) {}

    int32_t GetDataWidth() const override { return m_Desc.width; }
    int32_t GetDataHeight() const override { return m_Desc.height; }

    const RenderTextureDesc& GetDesc() const { return m_Desc; }
    void SetDesc(const RenderTextureDesc& desc) { m_Desc = desc; }

private:
    RenderTextureDesc m_Desc;
};

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterTextureClassCallbacks();
