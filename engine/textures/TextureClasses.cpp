/*
 * Turns the sampling settings of each texture into device sampler parameters and keeps the
 * process-wide values that influence them: colour space, anisotropy range and mip limit. A setter
 * stores its value and calls ApplySettings, which passes it through ApplyTextureSamplerSettings,
 * where the global values are applied, to the device. Changes of anisotropy mode, mip limit or
 * device capabilities walk the loaded textures and apply settings or upload again. A map leads
 * from device texture IDs back to their objects. RegisterTextureClassCallbacks connects all this
 * to materials, proxy volumes, render settings and quality levels.
 */
#include "engine/interfaces/TextureClasses.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "engine/camera/LightProbeProxyVolume.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/PPtr.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Image.h"
#include "engine/textures/Sprite.h"
#include "engine/textures/TexelAccess.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/TextureVolume.h"

TORVO_IMPLEMENT_ABSTRACT_CLASS(Texture, "Texture")

namespace
{
// The range used when anisotropy is forced: a texture asking for level 2 is raised to 9.
constexpr int32_t kForcedAnisoMin = 9;
constexpr int32_t kForcedAnisoMax = 16;

// Shared by all textures and read at the moment sampler parameters are built, so a changed value
// reaches the device only when a texture applies its settings again.
struct GlobalTextureSettings
{
    int32_t anisotropicMode = 1;
    int32_t userMinAniso = 1;
    int32_t userMaxAniso = 16;
    int32_t masterTextureLimit = 0;
    bool linearColorSpace = false;
    void (*reloaded)(bool, bool) = nullptr;
};
GlobalTextureSettings g_TextureSettings;

// A static inside the function is constructed on first use, so the map exists even if it is needed
// during static initialisation.
std::map<uint32_t, Texture*>& TextureMap()
{
    static std::map<uint32_t, Texture*> map;
    return map;
}

// A power of two has a single bit set, so clearing its lowest bit leaves 0. Zero and negative
// sides are rejected first, as 0 would pass the bit test.
bool IsPowerOfTwoSide(int32_t v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Rounds up: 100 gives 128, 64 stays 64, and zero or less gives 1. Growth stops at 1 << 30, since
// one more shift would overflow the signed type.
int32_t NextPowerOfTwo(int32_t v)
{
    int32_t p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// 100 gives 6 and 1 gives 0; zero and negative values also give 0 because the loop does not run.
int32_t Log2Floor(int32_t v)
{
    int32_t l = 0;
    while (v > 1)
    {
        v >>= 1;
        ++l;
    }
    return l;
}

// Applies the settings of every loaded texture.
void ForEachLoadedTexture(void (*action)(Texture*, bool), bool argument)
{
    // The textures are collected before the action runs. The class filter is what makes the
    // static_cast below valid.
    dynamic_array<Object*, alignof(Object*)> objects(kMemTempAlloc);
    Object::FindObjectsOfType(Texture::kClassID, objects, false);
    for (Object* object : objects)
        action(static_cast<Texture*>(object), argument);
}
} // namespace

// A stored filter mode of 5 becomes 2 and a negative one becomes 0. The anisotropy level is not
// touched here; it is limited when the sampler parameters are built.
void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

// A texture made without a device keeps the default ID, and CleanupBeforeDestroy relies on IsValid
// to tell the difference.
Texture::Texture(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode)
{
    if (IsGfxDevice())
        m_TexID = GetRealGfxDevice().CreateTextureID();
}

void Texture::CleanupBeforeDestroy()
{
    if (m_TexID.IsValid())
    {
        // The map entry goes before the ID is given back. In the other order the ID could be
        // handed out again while the map still led to this dying object.
        RemoveTextureFromMap(m_TexID);
        if (IsGfxDevice())
            GetRealGfxDevice().FreeTextureID(m_TexID);
        // Clearing the ID makes a repeated cleanup skip this block.
        m_TexID = TextureID();
    }
    NamedObject::CleanupBeforeDestroy();
}

void Texture::CheckConsistency()
{
    NamedObject::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    NamedObject::Reset();
    m_UsageMode = 0;
    m_ColorSpace = 0;
}

// The stored colour space counts only while linear mode is on; otherwise the answer is 0 and the
// sampler gets no sRGB flag.
int32_t Texture::GetActiveTextureColorSpace() const
{
    return g_TextureSettings.linearColorSpace ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    // The GPU size decides, not the size of the data: a 100 x 64 picture held as 128 x 64 on the
    // device counts as a power of two.
    const bool npot = !IsPowerOfTwoSide(GetGPUWidth()) || !IsPowerOfTwoSide(GetGPUHeight());
    ApplyTextureSamplerSettings(m_TextureSettings, m_TexID, GetDimension(), HasMipMap(),
                                GetActiveTextureColorSpace(), GetShadowSamplingMode(), npot);
}

// This setter and the four below share one pattern: an equal value returns early and saves the
// device call, a new one is stored first because ApplySettings reads the member.
void Texture::SetFilterMode(int32_t mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int32_t level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetWrapMode(int32_t mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetUsageMode(int32_t mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

// The new value changes the sampler only while linear mode is on, through
// GetActiveTextureColorSpace.
void Texture::SetStoredColorSpace(int32_t colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

void* Texture::GetNativeTexturePtr() const
{
    if (!IsGfxDevice())
        return nullptr;
    return GetGfxDevice().GetNativeTexturePointer(m_TexID);
}

// An existing entry wins, because emplace does not overwrite. To give an ID to another texture,
// remove it from the map first. Invalid IDs are left out.
void AddTextureToMap(TextureID id, Texture* texture)
{
    if (id.IsValid())
        TextureMap().emplace(id.m_ID, texture);
}

// Erasing an ID that was not added does nothing.
void RemoveTextureFromMap(TextureID id)
{
    TextureMap().erase(id.m_ID);
}

// Gives null for an unknown ID. The map does not own the texture, so the pointer is good only as
// long as the object lives.
Texture* FindTextureByID(TextureID id)
{
    auto it = TextureMap().find(id.m_ID);
    return it == TextureMap().end() ? nullptr : it->second;
}

size_t GetTextureMapSize()
{
    return TextureMap().size();
}

// Level 2 means any size works, level 1 only without mip maps, and level 0 not at all. The clamp
// keeps the render texture level from standing in for full support.
int32_t GetNPOTSupportLevel()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.hasNonPowerOfTwoTextures)
        return 2;
    return std::clamp(caps.npotRenderTextureLevel, 0, 1);
}

void ApplyTextureSamplerSettings(const GLTextureSettings& settings, TextureID id, int32_t dimension,
                                 bool hasMipMaps, int32_t colorSpace, int32_t shadowSamplingMode,
                                 bool nonPowerOfTwo)
{
    if (!IsGfxDevice())
        return;
    int32_t wrap = settings.m_WrapMode;
    // Below full support, a 2D texture with a side that is not a power of two gets wrap mode 1
    // whatever its own setting says. The stored setting is unchanged.
    if (nonPowerOfTwo && dimension == Texture::kTextureDimension2D && GetNPOTSupportLevel() < 2)
        wrap = 1;
    int32_t aniso = 1;
    // Filter mode 0 or level 0 opts out of anisotropy altogether, even when it is forced. With the
    // range 9 to 16, level 1 becomes 9 and level 0 gives 1.
    if (settings.m_FilterMode != 0 && settings.m_Aniso != 0)
    {
        aniso = settings.m_Aniso;
        if (aniso < g_TextureSettings.userMinAniso)
            aniso = g_TextureSettings.userMinAniso;
        else if (aniso > g_TextureSettings.userMaxAniso)
            aniso = g_TextureSettings.userMaxAniso;
    }
    GfxTextureSamplerParams params;
    params.filter = settings.m_FilterMode;
    params.wrapU = params.wrapV = params.wrapW = wrap;
    params.anisotropy = aniso;
    params.mipBias = settings.m_MipBias;
    // The shadow mode shares this word with the other flags, so it is cut to four bits before the
    // shift.
    params.flags = (hasMipMaps ? kSamplerHasMipMaps : 0u) | (colorSpace == 1 ? kSamplerSRGB : 0u) |
                   ((uint32_t)(shadowSamplingMode & 0xF) << kSamplerShadowModeShift);
    GetGfxDevice().SetTextureParams(id, dimension, params);
}

// Changes the settings it is given, so a caller that wants to keep the chosen filter mode has to
// pass a copy.
void ApplyFloatFilterFallback(GLTextureSettings& settings, int32_t format, bool canFilterHalf,
                              bool canFilterFloat)
{
    if ((IsHalfFormat(format) && !canFilterHalf) || (IsFloatFormat(format) && !canFilterFloat))
        settings.m_FilterMode = 0;
}

// The result is the size the device texture gets, which may exceed the data. At level 1 an
// uncompressed side of 100 stays 100 without mip maps and becomes 128 with them.
int32_t GetGPUTextureSize(int32_t side, bool hasMipMaps, int32_t format)
{
    const int32_t alignment = GetTextureFormatBlockAlignment(format);
    // Rounds up to whole blocks: a side of 10 with an alignment of 4 gives (10 + 3) / 4 * 4 = 12.
    int32_t size = (side + alignment - 1) / alignment * alignment;
    const int32_t level = GetNPOTSupportLevel();
    // The device is assumed unable to take compressed textures of non-power-of-two size below full support.
    if (IsCompressedTextureFormat(format) && level <= 1)
        return NextPowerOfTwo(size);
    if (level == 2 || (level == 1 && !hasMipMaps))
        return size;
    return NextPowerOfTwo(size);
}

// Picks the level by the side that shrinks more. From 1024 x 512 to 200 x 200 the logarithms give
// 10 - 8 = 2 and 9 - 8 = 1, so the result is level 2. A larger destination gives level 0, and the
// level is not limited to the mip maps a texture really has.
int32_t GetMipLevelForDestination(int32_t width, int32_t height, int32_t destinationWidth,
                                  int32_t destinationHeight)
{
    const int32_t dx = Log2Floor(NextPowerOfTwo(width)) - Log2Floor(NextPowerOfTwo(destinationWidth));
    const int32_t dy = Log2Floor(NextPowerOfTwo(height)) - Log2Floor(NextPowerOfTwo(destinationHeight));
    return std::max({0, dx, dy});
}

// Only stores the mode; samplers already set keep their sRGB flag until their textures apply
// settings again.
void SetTexturesActiveColorSpaceLinear(bool linear)
{
    g_TextureSettings.linearColorSpace = linear;
}

bool GetTexturesActiveColorSpaceLinear()
{
    return g_TextureSettings.linearColorSpace;
}

// Mode 0 narrows the range to 1, which turns anisotropy off; mode 1 lets each texture's own level
// through up to 16; other modes force at least 9. With force, an unchanged mode still resets the
// range, which undoes earlier values from SetUserAnisoLevels.
void SetAnisotropicMode(int32_t mode, bool force)
{
    if (mode == g_TextureSettings.anisotropicMode && !force)
        return;
    g_TextureSettings.anisotropicMode = mode;
    if (mode == 0)
    {
        g_TextureSettings.userMinAniso = 1;
        g_TextureSettings.userMaxAniso = 1;
    }
    else if (mode == 1)
    {
        g_TextureSettings.userMinAniso = 1;
        g_TextureSettings.userMaxAniso = kForcedAnisoMax;
    }
    else
    {
        g_TextureSettings.userMinAniso = kForcedAnisoMin;
        g_TextureSettings.userMaxAniso = kForcedAnisoMax;
    }
    // The range is already in place here, so each sampler is rebuilt with the new limits.
    ForEachLoadedTexture([](Texture* texture, bool) { texture->ApplySettings(); }, false);
}

int32_t GetAnisotropicMode()
{
    return g_TextureSettings.anisotropicMode;
}

// Loaded textures are not visited, so the new range shows when their settings are next applied. A
// later mode change in SetAnisotropicMode replaces it.
void SetUserAnisoLevels(int32_t minLevel, int32_t maxLevel)
{
    g_TextureSettings.userMinAniso = minLevel;
    g_TextureSettings.userMaxAniso = maxLevel;
    if (minLevel <= 0)
        ReportLogEntry("gUserMinAniso < 1", __FILE__, __LINE__, kLogModeError);
    if (maxLevel > 16)
        ReportLogEntry("gUserMaxAniso > 16", __FILE__, __LINE__, kLogModeError);
}

void GetUserAnisoLevels(int32_t* minLevel, int32_t* maxLevel)
{
    *minLevel = g_TextureSettings.userMinAniso;
    *maxLevel = g_TextureSettings.userMaxAniso;
}

// There is one slot: a new callback replaces the last one, and null switches the notification off.
void SetTexturesReloadedCallback(void (*callback)(bool unload, bool reload))
{
    g_TextureSettings.reloaded = callback;
}

void SetMasterTextureLimit(int32_t limit, bool reloadTextures)
{
    if (limit == g_TextureSettings.masterTextureLimit)
        return;
    // Stored before the reload so that code running during the uploads already sees the new limit.
    g_TextureSettings.masterTextureLimit = limit;
    if (!reloadTextures)
        return;
    ForEachLoadedTexture(
        [](Texture* texture, bool)
        {
            // A texture that cannot be rebuilt keeps its device copy, because unloading it would
            // lose the picture.
            if (!texture->IsReloadable())
                return;
            texture->UnloadFromGfxDevice(false);
            texture->UploadToGfxDevice();
        },
        false);
    // Sprites and the callback come after the loop, once the textures have their new device
    // copies.
    MarkAllSpritesDirty();
    if (g_TextureSettings.reloaded != nullptr)
        g_TextureSettings.reloaded(true, true);
}

int32_t GetMasterTextureLimit()
{
    return g_TextureSettings.masterTextureLimit;
}

// The two halves can run in separate calls, for example an unload first and a reload later; the
// callback is told which of them ran.
void ReloadAllTextures(bool unload, bool reload, bool unloadArgument)
{
    dynamic_array<Object*, alignof(Object*)> objects(kMemTempAlloc);
    Object::FindObjectsOfType(Texture::kClassID, objects, false);
    for (Object* object : objects)
    {
        Texture* texture = static_cast<Texture*>(object);
        if (unload)
            texture->UnloadFromGfxDevice(unloadArgument);
        if (reload)
            texture->UploadToGfxDevice();
    }
    MarkAllSpritesDirty();
    if (g_TextureSettings.reloaded != nullptr)
        g_TextureSettings.reloaded(unload, reload);
}

void ReloadEngineGfxResources()
{
    ReloadAllTextures(true, true, false);
    TORVO_LOG("Cannot reload shaders on this platform");
    RenderTexture::ReleaseAll();
}

// The data must hold the mip chain with the largest level first. Levels are dropped from the
// front, first for the mip limit and then for the device's size limit, and the number dropped is
// returned so the caller knows which level the device starts with.
int32_t UploadTexture2DData(TextureID id, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                            int32_t format, int32_t mipCount, uint32_t uploadFlags, int32_t usageMode,
                            int32_t colorSpace, int32_t masterLimit, GfxDevice& device)
{
    mipCount = std::max(1, mipCount);
    // At least one level has to remain, so the limit is cut to mipCount - 1.
    int32_t skip = std::clamp(masterLimit, 0, mipCount - 1);
    // The limit must not shrink the first uploaded level below 8 on either side. For 64 x 16 with
    // a limit of 3, the height would be 2, then 4, then 8, so only one level is skipped.
    while (skip > 0 && ((width >> skip) < 8 || (height >> skip) < 8))
        --skip;
    const uint8_t* end = data + dataSize;
    int32_t skipped = 0;
    auto skipLevel = [&]()
    {
        const uint64_t level = CalculateImageSize(width, height, format);
        // The step is bounded by the bytes left, so data shorter than its chain leaves the pointer
        // at the end and not beyond it.
        data += std::min<uint64_t>(level, (uint64_t)(end - data));
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        ++skipped;
    };
    while (skipped < skip)
        skipLevel();
    const int32_t maxSize = GetGraphicsCaps().maxTextureSize;
    // The device's limit ignores the minimum of 8 but still leaves the last level. A width of 8192
    // against a maximum of 2048 drops two levels.
    while (skipped < mipCount - 1 && (width > maxSize || height > maxSize))
        skipLevel();
    // Reached when even the last level is too large, as with a big texture without mip maps. A
    // single pixel is uploaded so that the ID still has a picture.
    if (width > maxSize || height > maxSize)
    {
        static const uint8_t kPlaceholder[4] = {0xFF, 0x80, 0x80, 0xFF};
        device.UploadTexture2D(id, Texture::kTextureDimension2D, kPlaceholder, sizeof(kPlaceholder), 1, 1,
                               kTexFormatARGB32, 1, uploadFlags, usageMode, colorSpace);
        return skipped;
    }
    // Pointer, width and height now describe the first level kept, so the byte count and the level
    // count have to shrink with them.
    device.UploadTexture2D(id, Texture::kTextureDimension2D, data, (size_t)(end - data), width, height,
                           format, mipCount - skipped, uploadFlags, usageMode, colorSpace);
    return skipped;
}

bool operator==(const RenderTextureDesc& a, const RenderTextureDesc& b)
{
    return a.width == b.width && a.height == b.height && a.depthBufferBits == b.depthBufferBits &&
           a.format == b.format && a.dimension == b.dimension && a.colorSpace == b.colorSpace &&
           a.antiAliasing == b.antiAliasing && a.options[0] == b.options[0] && a.options[1] == b.options[1];
}

namespace
{
// The capability values that decide how a texture is uploaded and sampled: its size limit and mip skip,
// scaled and padded copies, the formats converted or decoded on the CPU, the sampler's wrap, filter and
// anisotropy.
struct TextureCapsSnapshot
{
    int32_t maxTextureSize, npotRenderTextureLevel, maxAnisotropy, maxTextureArraySlices;
    bool nonPowerOfTwo, filterHalf, filterFloat, filterDepth, dxt, alpha16, volume, arrays, sRGB;
    // The defaulted comparison covers each member, so a capability added to the struct takes part
    // without further code.
    bool operator==(const TextureCapsSnapshot&) const = default;
};

// The values are matched to the members by position. Keep this list in the order of the struct,
// since two exchanged bools would still compile.
TextureCapsSnapshot TakeTextureCapsSnapshot(const GraphicsCaps& c)
{
    return {c.maxTextureSize,      c.npotRenderTextureLevel, c.maxAnisotropy,          c.maxTextureArraySlices,
            c.hasNonPowerOfTwoTextures, c.canFilterHalfTextures, c.canFilterFloatTextures,
            c.canFilterDepthTextures, c.hasDXTCompression, c.hasAlpha16Texture, c.has3DTextures,
            c.has2DArrayTextures, c.hasSRGBReadWrite};
}

// Until taken is set, last holds only zeros and says nothing about a device.
struct TextureCapsState
{
    bool taken = false;
    TextureCapsSnapshot last{};
    int32_t reloads = 0;
};
TextureCapsState g_TextureCapsState;

// A capability update that changed any of the values above brings every loaded texture in line with the
// new record: textures that can be rebuilt are uploaded again (sizes, copies and formats chosen anew),
// the others get their sampler settings applied again. An update that changed none of them (the usual
// case at start-up, with no texture loaded yet) costs one comparison.
void OnGraphicsCapsUpdated()
{
    const TextureCapsSnapshot now = TakeTextureCapsSnapshot(GetGraphicsCaps());
    // The first update counts as a change, as there is nothing yet to compare with.
    const bool changed = !g_TextureCapsState.taken || !(now == g_TextureCapsState.last);
    g_TextureCapsState.taken = true;
    g_TextureCapsState.last = now;
    if (!changed || !IsGfxDevice())
        return;
    g_TextureCapsState.reloads++;
    ForEachLoadedTexture(
        [](Texture* texture, bool)
        {
            if (texture->IsReloadable())
            {
                texture->UnloadFromGfxDevice(false);
                texture->UploadToGfxDevice();
            }
            // Runs after the upload because the wrap mode depends on the GPU size, which the
            // upload may have changed.
            texture->ApplySettings();
        },
        false);
}
} // namespace

// Counts the passes over the textures, not the textures uploaded in them.
int32_t GetTextureCapsReloadCount()
{
    return g_TextureCapsState.reloads;
}

void ApplyTextureQualityLevel(const QualitySetting& level, int32_t)
{
    SetGlobalAnisotropicTextures(level.anisotropicTextures, false);
    SetGlobalTextureQuality(level.textureQuality, true);
}

namespace
{
// A material's texture as its sheet binds it: the device texture, its texel size with the GPU size, and
// the HDR decode values of its usage mode and colour space.
bool DeviceTextureOfInstance(int32_t instanceID, ShaderTextureInfo& info)
{
    // A texture an unload of unused assets took out of memory while no loaded material used it is read
    // back from its file when a material binds it again.
    Texture* texture = dynamic_instanceID_cast<Texture>(DereferencePPtrOnMainThread(instanceID));
    // A missing object or one of another class leaves info as it was.
    if (texture == nullptr)
        return false;
    const Vector4f hdr =
        GetHDRDecodeValues(texture->GetUsageMode(), texture->GetActiveTextureColorSpace() != 0);
    // The last two numbers are the GPU size, so a picture 100 wide that is held as 128 reports
    // 128.
    info = ShaderTextureInfo{texture->GetTextureID().m_ID,
                             texture->GetDimension(),
                             {texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                              (float)texture->GetGPUWidth(), (float)texture->GetGPUHeight()},
                             {hdr.x, hdr.y, hdr.z, hdr.w}};
    return true;
}
// The proxy volumes' grids: four-float Texture3Ds without mipmaps, made, filled and freed here.
int32_t CreateProxyVolumeTexture(int32_t width, int32_t height, int32_t depth)
{
    Texture3D* texture = CreateObjectOfClass<Texture3D>();
    // A failed creation destroys the new object at once, since no one else knows of it, and
    // returns 0 as the ID for no texture.
    if (!texture->Create(width, height, depth, kTexFormatARGBFloat, false))
    {
        DestroyObject(texture);
        return 0;
    }
    texture->SetName("LPPV_SHCoefficients");
    texture->SetHideFlags(61);
    texture->SetFilterMode(1);
    // Level 0 keeps the grid out of forced anisotropy, as ApplyTextureSamplerSettings leaves such
    // textures at 1.
    texture->SetAnisoLevel(0);
    texture->SetWrapMode(1);
    // The caller gets an ID and not a pointer, so the functions below can notice that the texture
    // is gone.
    return texture->GetInstanceID();
}

void UploadProxyVolumeTexture(int32_t instanceID, const float* texels)
{
    Texture3D* texture = dynamic_instanceID_cast<Texture3D>(Object::IDToPointer(instanceID));
    if (texture == nullptr || texture->GetImageData() == nullptr)
        return;
    // A texel is four floats, 16 bytes: a 32 x 32 x 32 grid takes 524,288 bytes. The caller has to
    // supply that many, and the copy stops at the texture's own memory if that is smaller.
    const size_t bytes = (size_t)texture->GetDataWidth() * texture->GetDataHeight() * texture->GetDepth() * 16;
    std::memcpy(texture->GetImageData(), texels, std::min<size_t>(bytes, texture->GetImageDataSize()));
    // Apply follows the copy because it has to work on the new texels.
    texture->Apply(false);
}

void DestroyProxyVolumeTexture(int32_t instanceID)
{
    // An ID whose object is already gone is passed over.
    if (Object* texture = Object::IDToPointer(instanceID))
        DestroyObject(texture);
}

// On false both outputs keep their former values, so the caller has to test the result first.
bool DescribeProxyVolumeTexture(int32_t instanceID, int32_t& textureID, float& texelSizeX)
{
    const Texture3D* texture = dynamic_instanceID_cast<Texture3D>(Object::IDToPointer(instanceID));
    if (texture == nullptr)
        return false;
    textureID = (int32_t)texture->GetTextureID().m_ID;
    texelSizeX = texture->GetTexelSizeX();
    return true;
}
} // namespace

void RegisterTextureClassCallbacks()
{
    ProxyVolumeTextureHooks volumes;
    volumes.create = &CreateProxyVolumeTexture;
    volumes.upload = &UploadProxyVolumeTexture;
    volumes.destroy = &DestroyProxyVolumeTexture;
    volumes.describe = &DescribeProxyVolumeTexture;
    volumes.defaultTextureID = []
    {
        // Looked up at each call and not once here, because the built-in textures are made later
        // than this registration. Until then the answer is 0.
        const Texture* texture = FindBuiltinTexture("TorvoDefault3D");
        return texture != nullptr ? (int32_t)texture->GetTextureID().m_ID : 0;
    };
    SetProxyVolumeTextureHooks(volumes);
    // Materials name textures by instance ID; their sheets hold the device texture.
    SetMaterialTextureResolver(&DeviceTextureOfInstance);
    // The render settings bind the built-in light, shadow and halo textures by name.
    SetRenderSettingsEngineTextures(
        [](const char* name)
        {
            // The render settings receive an instance ID here, unlike the proxy volumes above,
            // which take the device texture's ID. A name that is not found gives 0.
            const Texture* texture = FindBuiltinTexture(name);
            return texture != nullptr ? texture->GetInstanceID() : 0;
        });
    RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
    RegisterTexture2DClassCallbacks();
    RegisterTextureVolumeClassCallbacks();
    RegisterSpriteClassCallbacks();
    // The built-in textures are made once the engine's graphics are up.
    InstallBuiltinTexturesStartup();
    // Applying a quality level sets the anisotropic mode and the master texture limit (reloading textures).
    SetQualityLevelApplyHandler(&ApplyTextureQualityLevel);
    // Loaded textures follow later changes of the graphics capability record.
    CallbackArray<>& capsUpdate = GetGraphicsCapsUpdateCallbacks();
    // The test lets this function run twice without a second entry, which would make each
    // capability update call the handler twice.
    if (!capsUpdate.IsRegistered(&OnGraphicsCapsUpdated))
        capsUpdate.Register(&OnGraphicsCapsUpdated);
}
