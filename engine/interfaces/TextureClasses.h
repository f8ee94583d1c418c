#pragma once
// Textures as registered engine classes: the abstract Texture base (sampler settings, texture ID, the
// texture map, global texture settings and the 2D upload step) and render textures.
// Declared below the engine's modules, which draw with textures and into render textures (the camera's
// reflection probes and cubemap filters among them); the texture module defines them (engine/textures).
#include <cstdint>

#include "engine/core/utilities/ThreadSharedObject.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/ObjectTransferDeclarations.h"

class GfxDevice;
class Image;
class ShaderPropertySheet;
struct FastPropertyName;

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
    // True when the texel size comes from the data size rather than the stored texel size.
    virtual bool TexelSizeFromData() const { return false; }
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
// The engine's reload of what it keeps on the graphics device, which a device's ReloadResources asks for:
// every texture unloaded and uploaded again, the shaders (which this platform cannot reload: it says so)
// and every render texture released, to be made again on its next use.
void ReloadEngineGfxResources();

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

// A texture that cameras, effects and shadow maps render into: a description that can change only while
// no surfaces exist, and the colour, resolve and depth surfaces Create makes on the device.
class RenderTexture : public Texture
{
    TORVO_DECLARE_CLASS(RenderTexture, Texture, 84)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    RenderTexture(MemoryLabel label, CreationRegistration mode);
    ~RenderTexture() override;

    int32_t GetDataWidth() const override { return m_Width; }
    int32_t GetDataHeight() const override { return m_Height; }
    int32_t GetLayerCount() const override;
    int32_t GetDimension() const override { return m_Dimension; }
    int32_t GetShadowSamplingMode() const override { return m_ShadowSamplingMode; }
    void ApplySettings() override;
    bool ExtractImage(Image*, int32_t) const override { return false; }
    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void Reset() override;
    int64_t GetMemoryFootprint() const override { return GetRenderTextureMemorySize(); }
    int64_t GetRuntimeMemorySize() const override { return GetRenderTextureMemorySize(); }

    // The pool's request: applied to the description while not created.
    const RenderTextureDesc& GetDesc() const { return m_Desc; }
    void SetDesc(const RenderTextureDesc& desc);

    // Description setters: each refuses a change once created (with its message) and keeps the old value.
    void SetWidth(int32_t width);
    void SetHeight(int32_t height);
    void SetAntiAliasing(int32_t samples);
    void SetDepthFormat(int32_t format);
    void SetColorFormat(int32_t format);
    void SetDimension(int32_t dimension);
    void SetVolumeDepth(int32_t depth) { m_VolumeDepth = depth; }
    void SetMipMap(bool mipMap);
    void SetGenerateMips(bool generate);
    void SetSRGB(bool sRGB);
    void SetVRUsage(int32_t usage);
    void SetShadowSamplingMode(int32_t mode);
    void SetRandomWrite(bool randomWrite) { m_RandomWrite = randomWrite; }
    // The deferred-creation mark: surfaces created while it is set get the device's surface flag 2.
    void SetDeferredCreationMark(bool mark) { m_SurfaceFlagRequest = mark; }
    bool GetDeferredCreationMark() const { return m_SurfaceFlagRequest; }
    // The depth-surface option, handed to the device as a creation flag of the depth surface.
    void SetDepthSurfaceOption(bool option) { m_DepthSurfaceOption = option; }
    bool GetDepthSurfaceOption() const { return m_DepthSurfaceOption; }

    int32_t GetAntiAliasing() const { return m_AntiAliasing; }
    int32_t GetDepthFormat() const { return m_DepthFormat; }
    int32_t GetColorFormat() const { return m_ColorFormat; }
    int32_t GetVolumeDepth() const { return m_VolumeDepth; }
    bool GetMipMap() const { return m_MipMap; }
    bool GetGenerateMips() const { return m_GenerateMips; }
    bool GetSRGB() const { return m_SRGB; }
    int32_t GetSamples() const { return m_Samples; }
    bool IsDepthExposed() const { return m_DepthExposed; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }

    bool Create();
    bool IsCreated() const { return m_ColorSurface != nullptr || m_DepthSurface != nullptr; }
    void Release();
    void DiscardContents(bool color, bool depth);
    // Copies a rectangle of the current render target into the colour surface (created first).
    void GrabPixels(int32_t x, int32_t y, int32_t width, int32_t height);
    // The same into the given surfaces (a colour surface and an optional depth one), clipped to this
    // texture's size; nothing without a colour surface.
    void GrabPixels(RenderSurface* color, RenderSurface* depth, int32_t x, int32_t y, int32_t width,
                    int32_t height);
    void ClipRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;
    void CorrectVerticalTexelSize(bool flipped);
    // Binds this texture as the sheet's texture property `name`, scale (1, 1) and offset (0, 0).
    void SetAsSheetTexture(FastPropertyName name, ShaderPropertySheet& sheet) const;

    RenderSurface* GetColorSurface() const { return m_ColorSurface; }
    RenderSurface* GetResolveSurface() const { return m_ResolveSurface; }
    RenderSurface* GetDepthSurface() const { return m_DepthSurface; }
    // The surface that holds the picture: the resolve surface when anti-aliased without multisample textures.
    RenderSurface* GetReadableColorSurface() const { return m_ResolveSurface != nullptr ? m_ResolveSurface : m_ColorSurface; }

    // Bytes the description accounts: colour and depth bytes, slices, a third more for mips, times the samples.
    int64_t GetRenderTextureMemorySize() const;

    // Makes the back buffer active and releases every render texture (the device's resource reload).
    static void ReleaseAll();

    // Target activation. Null (or no render-texture support) selects the back buffer. Flags: 1 leave the
    // viewport, 2 also resolve anti-aliased targets that stay bound, 4 colour load action 2, 8 depth load
    // action 2, 32 no resolve of the targets being left.
    static bool SetActive(RenderTexture* texture, int32_t mipLevel = 0, int32_t face = -1, int32_t slice = 0,
                          uint32_t flags = 0);
    static bool SetActiveSurfaces(int32_t colorCount, RenderSurface* const* colors, RenderSurface* depth,
                                  RenderTexture* const* textures, int32_t mipLevel, int32_t face, int32_t slice,
                                  uint32_t flags);
    // The render texture owning the active colour surface of `index`, else the active depth surface.
    static RenderTexture* GetActive(int32_t index = 0);
    void ResolveAntiAliasing();
    bool EnsureCreated() { return IsCreated() || Create(); }
    // The render texture owning a surface, or null.
    static RenderTexture* FindBySurface(const RenderSurface* surface);
    static size_t GetLiveCount();
    // Bytes all created render textures account.
    static int64_t GetAccountedBytes();

private:
    void ReleaseSurfaces();
    void UpdateMipCountAndTexelSize(bool mipMapped);
    void JoinList();
    void LeaveList();

    int32_t m_Width = 256;
    int32_t m_Height = 256;
    int32_t m_AntiAliasing = 1;
    int32_t m_VolumeDepth = 1;
    int32_t m_ColorFormat = 0;
    int32_t m_DepthFormat = 2;
    int32_t m_Dimension = kTextureDimension2D;
    int32_t m_ShadowSamplingMode = 2;
    int32_t m_VRUsage = 0;
    bool m_MipMap = false;
    bool m_GenerateMips = true;
    bool m_SRGB = false;
    bool m_RandomWrite = false;
    bool m_SurfaceFlagRequest = false;
    bool m_DepthSurfaceOption = false;
    bool m_DepthExposed = false;
    int32_t m_Samples = 1;
    TextureID m_SecondaryTexID;
    RenderSurface* m_ColorSurface = nullptr;
    RenderSurface* m_ResolveSurface = nullptr;
    RenderSurface* m_DepthSurface = nullptr;
    int64_t m_AccountedMemory = 0;
    RenderTexture* m_ListPrev = nullptr;
    RenderTexture* m_ListNext = nullptr;
    bool m_InList = false;
    RenderTextureDesc m_Desc;
};

struct QualitySetting;
// What applying a quality level does to textures: the level's anisotropic mode, then its master texture
// limit with a reload of the textures.
void ApplyTextureQualityLevel(const QualitySetting& level, int32_t strippedMaximumLODLevel);

// Registers the class callbacks of the classes above (before Object::InitializeAllClasses); also installs
// the built-in texture start-up, the quality level handler and the capability-update callback that
// re-uploads loaded textures when the capability record changes.
void RegisterTextureClassCallbacks();
// How many capability updates changed a value textures depend on and so brought them in line.
int32_t GetTextureCapsReloadCount();
