#pragma once
// Textures as registered engine classes: the abstract Texture base (sampler settings, texture ID, the
// texture map, global texture settings and the 2D upload step) and render textures.
#include <cstdint>

#include "engine/core/utilities/ThreadSharedObject.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/objects/NamedObject.h"

class GfxDevice;
class Image;

// Sampler state of a texture.
struct GLTextureSettings
{
    int32_t m_FilterMode = 1; // 0 point, 1 bilinear, 2 trilinear
    int32_t m_Aniso = 1;      // 0 turns anisotropy off
    float m_MipBias = 0.0f;
    int32_t m_WrapMode = 0; // 0 repeat, 1 clamp

    void Reset() { *this = GLTextureSettings(); }
    // Filter into 0..2, wrap into 0..1.
    void CheckConsistency();

    static const char* GetTypeString() { return "GLTextureSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    // Four plain 4-byte fields, in this order.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

// Bits of GfxTextureSamplerParams::flags that textures send: mip maps, sRGB reads, and the shadow
// sampling mode in bits 4 to 7.
constexpr uint32_t kSamplerHasMipMaps = 1u << 0;
constexpr uint32_t kSamplerSRGB = 1u << 1;
constexpr uint32_t kSamplerShadowModeShift = 4;

class Texture : public NamedObject
{
    TORVO_DECLARE_CLASS(Texture, NamedObject, 27)

public:
    Texture(MemoryLabel label, CreationRegistration mode);

    // Sends the sampler settings of the texture ID to the device.
    virtual void ApplySettings();
    virtual TextureID GetUnscaledTextureID() const { return m_TexID; }
    virtual int32_t GetGPUWidth() const { return GetDataWidth(); }
    virtual int32_t GetGPUHeight() const { return GetDataHeight(); }
    virtual bool HasUnscaledTexture() const { return false; }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int32_t CountMipmaps() const { return m_MipCount; }
    virtual int32_t GetShadowSamplingMode() const { return 2; }
    virtual bool HasNonPowerOfTwoSupport() const { return false; }
    virtual bool IsReloadable() const { return true; }
    virtual int32_t GetDataWidth() const = 0;
    virtual int32_t GetDataHeight() const = 0;
    virtual int32_t GetLayerCount() const { return 1; }
    // 2 for 2D textures, 3 3D, 4 cube, 5 2D array.
    virtual int32_t GetDimension() const { return kTextureDimension2D; }
    virtual void UnloadFromGfxDevice(bool /*forceAll*/) {}
    // Hands the image data to the device, and the sampling settings.
    virtual void UploadToGfxDevice() {}
    virtual bool ExtractImage(Image* /*image*/, int32_t /*imageIndex*/) const { return false; }
    // Bytes the texture holds at run time and in its stored form.
    virtual int64_t GetRuntimeMemorySize() const { return 0; }
    virtual int64_t GetStorageMemorySize() const { return 0; }

    void CleanupBeforeDestroy() override;
    void CheckConsistency() override;
    void Reset() override;
    bool HasClassFlag() const override { return true; }

    // The device's handle of this texture; 0 means none.
    TextureID GetTextureID() const { return m_TexID; }
    void SetTextureID(TextureID id) { m_TexID = id; }

    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    // Each stores the value and, when it changed, applies the settings.
    void SetFilterMode(int32_t mode);
    void SetAnisoLevel(int32_t level);
    void SetWrapMode(int32_t mode);
    void SetUsageMode(int32_t mode);
    void SetStoredColorSpace(int32_t colorSpace);
    // Stores without applying (while a texture is being built).
    void SetStoredColorSpaceNoApply(int32_t colorSpace) { m_ColorSpace = colorSpace; }
    int32_t GetUsageMode() const { return m_UsageMode; }
    int32_t GetStoredColorSpace() const { return m_ColorSpace; }
    // The colour space the device gets: the stored one while the active colour space is linear, else 0.
    int32_t GetActiveTextureColorSpace() const;
    float GetTexelSizeX() const { return m_TexelSizeX; }
    float GetTexelSizeY() const { return m_TexelSizeY; }
    void SetTexelSize(float x, float y)
    {
        m_TexelSizeX = x;
        m_TexelSizeY = y;
    }
    void SetMipCount(int32_t count) { m_MipCount = count; }
    void* GetNativeTexturePtr() const;

    static constexpr int32_t kTextureDimension2D = 2;
    static constexpr int32_t kTextureDimension3D = 3;
    static constexpr int32_t kTextureDimensionCube = 4;
    static constexpr int32_t kTextureDimension2DArray = 5;

protected:
    GLTextureSettings m_TextureSettings;
    TextureID m_TexID;
    ThreadSharedObject* m_TexData = nullptr; // the shared pixel data, set by 2D and cube textures
    int32_t m_UsageMode = 0;
    int32_t m_ColorSpace = 0;
    float m_TexelSizeX = 1.0f;
    float m_TexelSizeY = 1.0f;
    int32_t m_MipCount = 1;
};

// The process-wide map from texture ID to texture. Adding an ID that is present keeps the old entry.
void AddTextureToMap(TextureID id, Texture* texture);
void RemoveTextureFromMap(TextureID id);
Texture* FindTextureByID(TextureID id);
size_t GetTextureMapSize();

// Sends sampler settings for a texture ID (the shared step of every kind's ApplySettings).
void ApplyTextureSamplerSettings(const GLTextureSettings& settings, TextureID id, int32_t dimension,
                                 bool hasMipMaps, int32_t colorSpace, int32_t shadowSamplingMode,
                                 bool nonPowerOfTwo);
// The device's non-power-of-two support: 2 full, 1 without mip maps or repeat, 0 none.
int32_t GetNPOTSupportLevel();
// Point filtering for half or float formats the device cannot filter.
void ApplyFloatFilterFallback(GLTextureSettings& settings, int32_t format, bool canFilterHalf,
                              bool canFilterFloat);
// The GPU size of one texture side.
int32_t GetGPUTextureSize(int32_t side, bool hasMipMaps, int32_t format);
// The mip level to read for a smaller destination.
int32_t GetMipLevelForDestination(int32_t width, int32_t height, int32_t destinationWidth,
                                  int32_t destinationHeight);

// Whether the active colour space is linear (set by the player's settings).
void SetTexturesActiveColorSpaceLinear(bool linear);
bool GetTexturesActiveColorSpaceLinear();

// Global texture settings (main thread).
void SetAnisotropicMode(int32_t mode, bool force);
int32_t GetAnisotropicMode();
void SetUserAnisoLevels(int32_t minLevel, int32_t maxLevel);
void GetUserAnisoLevels(int32_t* minLevel, int32_t* maxLevel);
void SetMasterTextureLimit(int32_t limit, bool reloadTextures);
int32_t GetMasterTextureLimit();
void ReloadAllTextures(bool unload, bool reload, bool unloadArgument);
// Called after textures were reloaded (procedural materials, sprites); set by their owners.
void SetTexturesReloadedCallback(void (*callback)(bool unload, bool reload));

// The names the quality settings use for the same operations.
inline void SetGlobalAnisotropicTextures(int32_t mode, bool force)
{
    SetAnisotropicMode(mode, force);
}
inline void SetGlobalTextureQuality(int32_t limit, bool reloadTextures)
{
    SetMasterTextureLimit(limit, reloadTextures);
}
inline int32_t GetGlobalMipLimit()
{
    return GetMasterTextureLimit();
}

// Uploads 2D pixel data skipping `masterLimit` top levels (never below 8 pixels a side) and levels above
// the device's maximum size; a texture too large at every level gets a 1 x 1 placeholder. Returns the
// number of levels skipped.
int32_t UploadTexture2DData(TextureID id, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                            int32_t format, int32_t mipCount, uint32_t uploadFlags, int32_t usageMode,
                            int32_t colorSpace, int32_t masterLimit, GfxDevice& device);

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

    void Reset() override;

    const RenderTextureDesc& GetDesc() const { return m_Desc; }
    void SetDesc(const RenderTextureDesc& desc) { m_Desc = desc; }

private:
    RenderTextureDesc m_Desc;
};

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses).
void RegisterTextureClassCallbacks();
