// RenderTexture: the description and its setters, surface creation and release on the device, the map from
// surface to render texture and the list of live render textures, memory accounting and the stored record.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "engine/camera/RenderManager.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/textures/TexelAccess.h"
#include "engine/textures/Image.h"

// Keeps a description of a render target and turns it into device surfaces on demand. The setters
// for size, formats and sampling change the description only before the surfaces exist; Create
// checks it against the device, makes the colour, depth and possibly resolve surfaces and enters
// them in a shared registry, and ReleaseSurfaces undoes this. The registry also links the textures
// into a list, joined in AfterLoad and left at cleanup or destruction, which ReleaseAll walks. It
// takes no lock, so callers must not use it from several threads at once.
TORVO_IMPLEMENT_CLASS(RenderTexture, "RenderTexture")

namespace
{
constexpr int32_t kRTFormatDepth = 1;
constexpr int32_t kRTFormatShadowmap = 3;
constexpr int32_t kRTFormatDefault = 7;
constexpr int32_t kRTFormatDefaultHDR = 9;
constexpr int32_t kRTFormatARGBHalf = 2;
// Last valid format. The byte table in RenderFormatBytes has one entry for each value up to this
// one, and Create uses the format as a bit position in 32-bit masks, so a new format has to fit
// both.
constexpr int32_t kMaxRTFormat = 22;

struct RenderTextureRegistry
{
    // One texture can own up to three entries: colour, resolve and depth.
    std::unordered_map<const RenderSurface*, RenderTexture*> surfaces;
    RenderTexture* head = nullptr;
    size_t count = 0;
    // Sum of the m_AccountedMemory of the textures that have surfaces now.
    int64_t accountedBytes = 0;
};
RenderTextureRegistry& RTRegistry()
{
    // Built on first use, so code that runs during static initialisation can already reach it.
    static RenderTextureRegistry registry;
    return registry;
}

bool IsPow2(int32_t v)
{
    // The first test keeps zero out, which the bit test alone would accept.
    return v > 0 && (v & (v - 1)) == 0;
}

bool IsDepthColorFormat(int32_t format)
{
    return format == kRTFormatDepth || format == kRTFormatShadowmap;
}

int32_t RenderFormatBytes(int32_t format)
{
    // A format outside the table counts as 4 bytes, so the size estimate never reads past the
    // array.
    static const int8_t kBytes[23] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4, 4, 2, 1, 16, 8, 4, 4, 4, 4};
    return format >= 0 && format <= kMaxRTFormat ? kBytes[format] : 4;
}

int32_t DepthFormatBytes(int32_t format)
{
    return format == 1 ? 2 : (format == 2 ? 4 : 0);
}

bool MipMapAllowed(int32_t dimension)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMipMappedRenderTargets)
        return false;
    if (dimension == Texture::kTextureDimensionCube && !caps.hasCubeRenderTargetMips)
        return false;
    if (dimension == Texture::kTextureDimension3D && !caps.has3DRenderTargetMips)
        return false;
    return true;
}

// Bit n of a mask stands for n samples. The count is halved until colour and depth both support
// it: a request for 8 with colour bits 2 and 4 but only depth bit 2 goes 8, 4, 2 and ends at 2.
// With nothing in common it ends at 1.
int32_t CreatedSamples(int32_t antiAliasing, bool sRGB)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMultisampling)
        return 1;
    int32_t samples = std::clamp(antiAliasing, 1, 8);
    const uint32_t colorMask = sRGB ? caps.colorSampleMaskSRGB : caps.colorSampleMask;
    while (samples > 1 &&
           !(((colorMask >> samples) & 1u) != 0 && ((caps.depthSampleMask >> samples) & 1u) != 0))
        samples /= 2;
    return std::max(samples, 1);
}
} // namespace

RenderTexture::RenderTexture(MemoryLabel label, CreationRegistration mode) : Texture(label, mode)
{
    m_TextureSettings.m_WrapMode = 1;
    if (IsGfxDevice())
        m_SecondaryTexID = GetRealGfxDevice().CreateTextureID();
}

// LeaveList does nothing if cleanup has already unlinked the object, but without it the neighbours
// would keep a dangling pointer to a texture destroyed without cleanup.
RenderTexture::~RenderTexture()
{
    LeaveList();
    if (m_SecondaryTexID.IsValid() && IsGfxDevice())
        GetRealGfxDevice().FreeTextureID(m_SecondaryTexID);
}

void RenderTexture::Reset()
{
    Texture::Reset();
    m_TextureSettings.Reset();
    // Has to follow the settings' own reset, which would otherwise undo the wrap mode chosen in
    // the constructor.
    m_TextureSettings.m_WrapMode = 1;
}

int32_t RenderTexture::GetLayerCount() const
{
    if (m_Dimension == kTextureDimension3D || m_Dimension == kTextureDimension2DArray)
        return m_VolumeDepth;
    return m_Dimension == kTextureDimensionCube ? 6 : 1;
}

// Leaves first, so a second AfterLoad moves the texture to the head instead of linking it twice
// and counting it twice.
void RenderTexture::JoinList()
{
    LeaveList();
    RenderTextureRegistry& r = RTRegistry();
    m_ListNext = r.head;
    m_ListPrev = nullptr;
    if (r.head != nullptr)
        r.head->m_ListPrev = this;
    r.head = this;
    m_InList = true;
    ++r.count;
}

void RenderTexture::LeaveList()
{
    if (!m_InList)
        return;
    RenderTextureRegistry& r = RTRegistry();
    // No predecessor means this texture is the head, so the head moves on to the next one.
    if (m_ListPrev != nullptr)
        m_ListPrev->m_ListNext = m_ListNext;
    else
        r.head = m_ListNext;
    if (m_ListNext != nullptr)
        m_ListNext->m_ListPrev = m_ListPrev;
    m_ListPrev = m_ListNext = nullptr;
    m_InList = false;
    --r.count;
}

size_t RenderTexture::GetLiveCount()
{
    return RTRegistry().count;
}

int64_t RenderTexture::GetAccountedBytes()
{
    return RTRegistry().accountedBytes;
}

// Returns null for a surface that no render texture owns. Entries go before their surfaces are
// destroyed, so a hit refers to a texture that still has them.
RenderTexture* RenderTexture::FindBySurface(const RenderSurface* surface)
{
    const auto& map = RTRegistry().surfaces;
    const auto it = map.find(surface);
    return it != map.end() ? it->second : nullptr;
}

// The description is stored in any case, but on a created texture the working fields stay as they
// are, because they describe the existing surfaces. Formats are not checked here; Create refuses
// the unsupported ones.
void RenderTexture::SetDesc(const RenderTextureDesc& desc)
{
    m_Desc = desc;
    if (IsCreated())
        return;
    m_Width = desc.width;
    m_Height = desc.height;
    // Bits map to the depth codes 0 to 2: 0 gives 0, 16 gives 1, 24 gives 2.
    m_DepthFormat = desc.depthBufferBits <= 0 ? 0 : (desc.depthBufferBits <= 16 ? 1 : 2);
    m_ColorFormat = desc.format;
    m_Dimension = desc.dimension == 0 ? kTextureDimension2D : desc.dimension;
    m_SRGB = desc.colorSpace == 1;
    m_AntiAliasing = std::clamp(desc.antiAliasing, 1, 8);
}

// Falls back to one level first, so a texture without mips or with a zero side never keeps an old
// count. A zero side also skips the division and leaves the texel size as it was.
void RenderTexture::UpdateMipCountAndTexelSize(bool mipMapped)
{
    SetMipCount(1);
    if (m_Width != 0 && m_Height != 0)
    {
        SetTexelSize(1.0f / (float)m_Width, 1.0f / (float)m_Height);
        if (mipMapped)
            SetMipCount(CalculateMipCount(m_Width, m_Height, 1));
    }
}

void RenderTexture::SetWidth(int32_t width)
{
    // Any call on a created texture is refused, even one with the current width. The setters that
    // compare with the old value first let an unchanged value pass.
    if (IsCreated())
    {
        TORVO_ERROR_OBJ("Setting width of already created render texture is not supported!", GetInstanceID());
        return;
    }
    m_Width = width;
    UpdateMipCountAndTexelSize(m_MipMap);
}

void RenderTexture::SetHeight(int32_t height)
{
    if (IsCreated())
    {
        TORVO_ERROR_OBJ("Setting height of already created render texture is not supported!",
                        GetInstanceID());
        return;
    }
    m_Height = height;
    UpdateMipCountAndTexelSize(m_MipMap);
}

void RenderTexture::SetAntiAliasing(int32_t samples)
{
    if (samples != 1 && samples != 2 && samples != 4 && samples != 8)
    {
        TORVO_ERROR_OBJ("Invalid antiAliasing value (must be 1, 2, 4 or 8)", GetInstanceID());
        return;
    }
    // An unchanged value is accepted on a created texture, so setting a whole description again
    // raises no error.
    if (samples != m_AntiAliasing && IsCreated())
    {
        TORVO_ERROR_OBJ("Setting anti-aliasing of already created render texture is not supported!",
                        GetInstanceID());
        return;
    }
    m_AntiAliasing = samples;
}

void RenderTexture::SetDepthFormat(int32_t format)
{
    // Negative formats are refused like those above the range.
    if (format < 0 || format > 2)
    {
        TORVO_ERROR("Invalid DepthBufferFormat!");
        return;
    }
    if (format != m_DepthFormat && IsCreated())
    {
        TORVO_ERROR_OBJ("Setting depth format of already created render texture is not supported!",
                        GetInstanceID());
        return;
    }
    m_DepthFormat = format;
}

void RenderTexture::SetColorFormat(int32_t format)
{
    // The default format is resolved before the range check when there is a device. Without one
    // the placeholder is stored and Create resolves it.
    if (format == kRTFormatDefault && IsGfxDevice())
        format = GetGfxDevice().GetDefaultRTFormat();
    if (format < 0 || format > kMaxRTFormat)
    {
        TORVO_ERROR("Invalid RenderTextureFormat!");
        return;
    }
    if (IsCreated())
    {
        TORVO_ERROR_OBJ("Setting color format of already created render texture is not supported!",
                        GetInstanceID());
        return;
    }
    m_ColorFormat = format;
    // Depth contents and VR targets are sampled without anisotropy; ApplySettings enforces this
    // again.
    if (IsDepthColorFormat(format) || m_VRUsage != 0)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDimension(int32_t dimension)
{
    if (dimension < 2 || dimension > 5)
    {
        TORVO_ERROR_OBJ(
            Format(
                "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray are supported)",
                dimension)
                .c_str(),
            GetInstanceID());
        return;
    }
    if (dimension != m_Dimension && IsCreated())
    {
        TORVO_ERROR_OBJ("Setting dimension of already created render texture is not supported!",
                        GetInstanceID());
        return;
    }
    m_Dimension = dimension;
}

// A request the device cannot meet for the current dimension is dropped without a message, so the
// dimension should be set first. Create tests the support again, which covers a later change of
// dimension.
void RenderTexture::SetMipMap(bool mipMap)
{
    if (IsCreated())
    {
        TORVO_ERROR_OBJ("Setting mipmap mode of already created render texture is not supported!",
                        GetInstanceID());
        return;
    }
    m_MipMap = mipMap && MipMapAllowed(m_Dimension);
    UpdateMipCountAndTexelSize(m_MipMap);
}

void RenderTexture::SetGenerateMips(bool generate)
{
    // The value is corrected before the comparison below, so on a created texture that already
    // generates its mips this request ends in a warning and not in an error.
    if (m_MipMap && m_DepthFormat != 0 && !generate)
    {
        TORVO_WARNING_OBJ("Mipmapped RenderTextures with manual mip generation can't have depth buffer",
                          GetInstanceID());
        generate = true;
    }
    if (generate != m_GenerateMips && IsCreated())
    {
        TORVO_ERROR_OBJ("Setting mipmap generation of already created render texture is not supported!",
                        GetInstanceID());
        return;
    }
    m_GenerateMips = generate;
}

void RenderTexture::SetSRGB(bool sRGB)
{
    const int32_t hdr = IsGfxDevice() ? GetGfxDevice().GetDefaultHDRRTFormat() : kRTFormatARGBHalf;
    // sRGB takes effect only in linear colour space and not for the HDR format. The test uses the
    // colour format at the time of the call, so that format has to be set before this.
    const bool value = sRGB && GetTexturesActiveColorSpaceLinear() && m_ColorFormat != hdr;
    if (value != m_SRGB && IsCreated())
    {
        TORVO_ERROR_OBJ("Setting sRGB mode of already created render texture is not supported!",
                        GetInstanceID());
        return;
    }
    m_SRGB = value;
}

void RenderTexture::SetVRUsage(int32_t usage)
{
    if (usage != m_VRUsage && IsCreated())
    {
        TORVO_ERROR_OBJ("Setting VR usage of already created render texture is not supported!",
                        GetInstanceID());
        return;
    }
    m_VRUsage = usage;
}

void RenderTexture::SetShadowSamplingMode(int32_t mode)
{
    // The mode matters only for shadow maps. It is sampler state and not part of the surface, so
    // it may change after creation and is applied at once.
    if (m_ColorFormat != kRTFormatShadowmap || mode == m_ShadowSamplingMode)
        return;
    m_ShadowSamplingMode = mode;
    ApplySettings();
}

// Brings loaded or default values into the ranges the rest of the class relies on. The clamping
// comes before the texel size is computed, so the divisions there see sides of at least 1.
void RenderTexture::AfterLoad(int32_t awakeMode)
{
    Texture::AfterLoad(awakeMode);
    m_Width = std::max(1, m_Width);
    m_Height = std::max(1, m_Height);
    m_VolumeDepth = std::max(1, m_VolumeDepth);
    m_AntiAliasing = std::clamp(m_AntiAliasing, 1, 8);
    if (IsDepthColorFormat(m_ColorFormat))
        m_MipMap = false;
    // Cube faces are square, so the width decides: a stored 256 x 128 cube becomes 256 x 256.
    if (m_Dimension == kTextureDimensionCube)
        m_Height = m_Width;
    // A size that is not a power of two cannot keep wrap mode 0 and is moved to 1.
    if ((!IsPow2(m_Width) || !IsPow2(m_Height)) && m_TextureSettings.m_WrapMode == 0)
        m_TextureSettings.m_WrapMode = 1;
    if (IsDepthColorFormat(m_ColorFormat))
        m_TextureSettings.m_WrapMode = 1;
    JoinList();
    UpdateMipCountAndTexelSize(m_MipMap);
}

// An estimate from the description. For 1024 x 1024 with 4 colour bytes, mips and depth format 2:
// colour is 4194304, the mip chain adds a third (1398101) and depth adds 4194304, together 9786709
// bytes before the sample factor.
int64_t RenderTexture::GetRenderTextureMemorySize() const
{
    const int64_t area = (int64_t)m_Width * (int64_t)m_Height;
    // Depth-type formats add nothing for colour, since their contents are counted through the
    // depth format below.
    int64_t bytes = (IsDepthColorFormat(m_ColorFormat) ? 0 : RenderFormatBytes(m_ColorFormat)) * area;
    if (m_Dimension == kTextureDimension3D || m_Dimension == kTextureDimension2DArray)
        bytes *= m_VolumeDepth;
    else if (m_Dimension == kTextureDimensionCube)
        bytes *= 6;
    if (m_MipMap && GetGraphicsCaps().hasMipMappedRenderTargets)
        bytes += bytes / 3;
    bytes += area * DepthFormatBytes(m_DepthFormat);
    return bytes * m_AntiAliasing;
}

// The limits are written back into m_TextureSettings, so a filter mode lowered here stays lowered
// after later calls.
void RenderTexture::ApplySettings()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (IsDepthColorFormat(m_ColorFormat) || m_DepthExposed || m_VRUsage != 0)
        m_TextureSettings.m_Aniso = 0;
    const int32_t f = m_ColorFormat;
    if ((!caps.canFilterHalfTextures && (f == 1 || f == 2 || f == 3 || f == 13 || f == 15)) ||
        (!caps.canFilterFloatTextures && (f == 11 || f == 12 || f == 14)) ||
        (!caps.canFilterDepthTextures && f == 1))
        m_TextureSettings.m_FilterMode = 0;
    const bool npot = !IsPow2(m_Width) || !IsPow2(m_Height);
    ApplyTextureSamplerSettings(m_TextureSettings, m_TexID, m_Dimension, HasMipMap(),
                                GetActiveTextureColorSpace(), m_ShadowSamplingMode, npot);
    // The exposed depth buffer has its own texture ID and needs its own sampler state, without
    // mips and with colour space 0.
    if (m_DepthExposed)
        ApplyTextureSamplerSettings(m_TextureSettings, m_SecondaryTexID, m_Dimension, false, 0,
                                    m_ShadowSamplingMode, npot);
}

// Checks first and creates afterwards, so a refused description leaves no surface behind. Some
// checks adjust the object instead of failing: the size can shrink and a missing depth format can
// be filled in, and those changes remain.
bool RenderTexture::Create()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!IsGfxDevice() || !caps.hasRenderTextures)
        return false;
    // Calling this on a created texture succeeds without rebuilding anything.
    if (IsCreated())
        return true;
    GfxDevice& device = GetGfxDevice();
    const int32_t id = GetInstanceID();
    ReleaseSurfaces();
    auto fail = [&](const std::string& message)
    {
        TORVO_ERROR_OBJ(message.c_str(), id);
        return false;
    };
    if (m_Width < 1 || m_Height < 1)
        return fail("RenderTexture.Create failed: width & height must be larger than 0");
    if (m_Dimension == kTextureDimensionCube && (!IsPow2(m_Width) || m_Width != m_Height))
        return fail(
            "RenderTexture.Create failed: cube maps must be power of two and width must match height");
    // Halves an oversized power-of-two target until the device takes it. With a limit of 4096,
    // 8192 x 2048 becomes 4096 x 1024. Other sizes fail at once, as halving could give uneven
    // proportions.
    while (!device.IsRenderTargetSizeSupported(m_Width, m_Height))
    {
        if (!IsPow2(m_Width) || !IsPow2(m_Height))
            return fail("RenderTexture.Create failed: requested size is too large.");
        if (caps.maxRenderBufferSize <= 3)
            return fail(Format("RenderTexture.Create failed: maxRenderTextureSize(%d) is too small",
                               caps.maxRenderBufferSize));
        // A device that refuses even 4 x 4 would keep the loop going for ever.
        if (m_Width <= 4 && m_Height <= 4)
            return fail("RenderTexture.Create failed: requested size is too large.");
        // Neither side goes below 4, so a narrow target stops shrinking on one axis while the
        // other goes on: 8192 x 4 becomes 4096 x 4.
        m_Width = std::max(4, m_Width / 2);
        m_Height = std::max(4, m_Height / 2);
    }
    int32_t format = m_ColorFormat;
    // The range test has to come first, because shifting a 32-bit mask by a negative or too large
    // count is undefined.
    if (format < 0 || format > kMaxRTFormat || ((caps.renderTextureFormatMask >> format) & 1u) == 0)
        return fail(Format("RenderTexture.Create failed: format unsupported - %d.", format));
    const int32_t renderer = device.GetRenderer();
    if (m_RandomWrite && (renderer == 8 || renderer == 11 || renderer == 17) &&
        ((caps.randomWriteFormatMask >> format) & 1u) == 0)
        return fail(
            Format("RenderTexture.Create failed: format unsupported for random writes - %d.", format));
    // Computed after the loop above, so it refers to the size that will really be created.
    const bool pow2 = IsPow2(m_Width) && IsPow2(m_Height);
    if (!pow2 && caps.npotRenderTextureLevel <= 0)
        return fail("RenderTexture.Create failed: non-power-of-two sizes not supported.");
    if (m_Dimension == kTextureDimensionCube && (!caps.hasRenderTargetCube || IsDepthColorFormat(format)))
        return fail("RenderTexture.Create failed: cubemap not supported.");
    if (m_Dimension == kTextureDimension3D && (!caps.has3DTextures || !caps.hasRenderTarget3D))
        return fail("RenderTexture.Create failed: volume texture not supported.");
    if (m_Dimension == kTextureDimension2DArray && !caps.has2DArrayTextures)
        return fail("RenderTexture.Create failed: 2DArray textures are not supported.");

    // With native support the depth surface itself is the texture that shaders read, so the main
    // texture ID goes to it and not to a colour surface.
    const bool nativeDepthColor = (format == kRTFormatDepth && caps.hasNativeDepthTexture) ||
                                  (format == kRTFormatShadowmap && caps.hasNativeShadowMap);
    // Without a depth buffer there would be nothing to sample, so one is forced. The field itself
    // changes, so the memory estimate counts it too.
    if (nativeDepthColor && m_DepthFormat == 0)
    {
        TORVO_WARNING_OBJ(
            "RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
            "Changing to a 16 bit depth buffer.",
            id);
        m_DepthFormat = 1;
    }
    // The placeholders are replaced only in the local variable; m_ColorFormat keeps the request,
    // so a later Create resolves it again.
    if (format == kRTFormatDefault)
        format = device.GetDefaultRTFormat();
    else if (format == kRTFormatDefaultHDR)
        format = ((caps.renderTextureFormatMask >> kRTFormatARGBHalf) & 1u) != 0
                     ? kRTFormatARGBHalf
                     : device.GetDefaultRTFormat();
    // Only 2D targets are multisampled; other dimensions get one sample whatever was asked for.
    const int32_t samples = m_Dimension == kTextureDimension2D ? CreatedSamples(m_AntiAliasing, m_SRGB) : 1;
    // Mips need a power-of-two size and a single sample. If either is missing, the texture is
    // created with one level even though m_MipMap stays set.
    const bool mipMapped = m_MipMap && MipMapAllowed(m_Dimension) && pow2 && samples == 1;
    m_Samples = samples;

    // Decides which surface carries m_TexID, the ID that materials sample; at most one does. With
    // 4 samples and no multisample textures the colour surface gets none and the resolve surface
    // carries it. With one sample the colour surface has it directly.
    TextureID colorID, resolveID, depthID;
    bool needsResolve = false;
    m_DepthExposed = false;
    if (nativeDepthColor)
        depthID = samples == 1 ? m_TexID : TextureID();
    else
    {
        if (samples > 1 && !caps.hasMultisampleTexture)
        {
            needsResolve = true;
            resolveID = m_TexID;
        }
        else
            colorID = m_TexID;
        // An ordinary 2D target with one sample can offer its depth buffer as a second texture,
        // under the secondary ID.
        if (m_Dimension == kTextureDimension2D && samples == 1 && m_DepthFormat != 0 &&
            caps.canExposeDepthAsTexture && !caps.forbidsDepthAsTexture)
        {
            depthID = m_SecondaryTexID;
            m_DepthExposed = true;
        }
    }
    // The device's surface flags.
    uint32_t colorFlags = 0;
    if (mipMapped)
        colorFlags |= kSurfaceCreateMipmap;
    if (m_GenerateMips && mipMapped)
        colorFlags |= kSurfaceCreateAutoGenMips;
    if (m_SRGB)
        colorFlags |= kSurfaceCreateSRGB;
    if (m_RandomWrite)
        colorFlags |= kSurfaceCreateRandomWrite;
    // Created for depth-type formats as well, then with an empty texture ID.
    m_ColorSurface = device.CreateRenderColorSurface(colorID, m_Width, m_Height, samples, m_VolumeDepth,
                                                     m_Dimension, format, colorFlags);
    // The resolve surface matches the colour surface but has one sample; the multisampled image is
    // resolved into it for sampling.
    if (needsResolve)
        m_ResolveSurface = device.CreateRenderColorSurface(resolveID, m_Width, m_Height, 1, m_VolumeDepth,
                                                           m_Dimension, format, colorFlags);
    if (format == kRTFormatShadowmap)
        m_ShadowSamplingMode = 0;
    uint32_t depthFlags = m_DepthSurfaceOption ? uint32_t(kSurfaceCreateSampleOnly) : 0u;
    // A depth surface that is neither sampled nor has a buffer is never drawn into.
    if (!depthID.IsValid() && m_DepthFormat == 0)
        depthFlags |= kSurfaceCreateNeverUsed;
    m_DepthSurface = device.CreateRenderDepthSurface(depthID, m_Width, m_Height, samples, m_Dimension,
                                                     m_DepthFormat, depthFlags);
    // A device may report failure by null or by a flag on the surface it returns; a flagged
    // surface still has to be destroyed.
    auto failed = [](const RenderSurface* s)
    { return s == nullptr || (s->flags & kSurfaceCreateFailed) != 0; };
    if (failed(m_ColorSurface) || failed(m_DepthSurface) || (needsResolve && failed(m_ResolveSurface)))
    {
        TORVO_ERROR_OBJ("RenderTexture.Create failed", id);
        // ReleaseSurfaces returns early if the object does not count as created, so whatever is
        // left is destroyed one by one below. When it does run it clears the pointers, so nothing
        // is destroyed twice.
        ReleaseSurfaces();
        if (m_ColorSurface != nullptr)
            device.DestroyRenderSurface(m_ColorSurface);
        if (m_ResolveSurface != nullptr)
            device.DestroyRenderSurface(m_ResolveSurface);
        if (m_DepthSurface != nullptr)
            device.DestroyRenderSurface(m_DepthSurface);
        m_ColorSurface = m_ResolveSurface = m_DepthSurface = nullptr;
        return false;
    }
    RenderTextureRegistry& registry = RTRegistry();
    // The amount is remembered so that release subtracts exactly what was added, even if a field
    // the estimate reads has changed since.
    m_AccountedMemory = GetRenderTextureMemorySize();
    registry.accountedBytes += m_AccountedMemory;
    AddTextureToMap(m_TexID, this);
    if (m_DepthExposed)
        AddTextureToMap(m_SecondaryTexID, this);
    if (m_SurfaceFlagRequest)
    {
        device.SetSurfaceFlags(m_ColorSurface, 2, 0);
        device.SetSurfaceFlags(m_DepthSurface, 2, 0);
    }
    device.SetRenderSurfaceName(m_ColorSurface, GetName());
    device.SetRenderSurfaceName(m_DepthSurface, GetName());
    registry.surfaces[m_ColorSurface] = this;
    registry.surfaces[m_DepthSurface] = this;
    // Resolve is the one optional surface; without the test a null key would enter the map.
    if (m_ResolveSurface != nullptr)
        registry.surfaces[m_ResolveSurface] = this;
    SetStoredColorSpaceNoApply(m_SRGB ? 1 : 0);
    // Uses the outcome and not m_MipMap, so a multisampled target that asked for mips reports one
    // level.
    UpdateMipCountAndTexelSize(mipMapped);
    ApplySettings();
    return true;
}

// Undoes Create in a fixed order: registry entries and accounting first, then each surface is
// announced to the cameras and destroyed, and at last the pointers are cleared. Erasing a null
// resolve surface from the map has no effect. The call can be repeated, as a texture without
// surfaces returns at once.
void RenderTexture::ReleaseSurfaces()
{
    if (!IsCreated())
        return;
    RenderTextureRegistry& registry = RTRegistry();
    registry.surfaces.erase(m_ColorSurface);
    registry.surfaces.erase(m_ResolveSurface);
    registry.surfaces.erase(m_DepthSurface);
    registry.accountedBytes -= m_AccountedMemory;
    m_AccountedMemory = 0;
    // Cameras holding a surface as a target buffer forget it before it goes.
    RenderManager* manager = GetRenderManager();
    for (RenderSurface* surface : {m_ColorSurface, m_ResolveSurface, m_DepthSurface})
    {
        if (surface == nullptr)
            continue;
        if (manager != nullptr)
            manager->OnRenderSurfaceReleased(surface, GetInstanceID());
        // Without a device there is nothing left to destroy the surface with, so only the pointers
        // are cleared.
        if (IsGfxDevice())
            GetGfxDevice().DestroyRenderSurface(surface);
    }
    m_ColorSurface = m_ResolveSurface = m_DepthSurface = nullptr;
}

// Adds to ReleaseSurfaces a check of the device's first colour target. If this texture is bound
// there, the back buffer is bound instead before the surfaces go, so the device does not keep
// drawing into a destroyed one.
void RenderTexture::Release()
{
    if (IsGfxDevice() && IsCreated())
    {
        GfxDevice& device = GetGfxDevice();
        const RenderSurface* active = device.GetActiveRenderColorSurface(0);
        if (active != nullptr && (active == m_ColorSurface || active == m_ResolveSurface))
        {
            TORVO_ERROR_OBJ("Releasing render texture that is set to be RenderTexture.active!",
                            GetInstanceID());
            RenderTargetSetup setup;
            setup.color[0] = device.GetBackBufferColorSurface();
            setup.depth = device.GetBackBufferDepthSurface();
            setup.colorCount = 1;
            setup.mipLevel = 0;
            setup.cubemapFace = -1;
            device.SetRenderTargets(setup);
        }
    }
    ReleaseSurfaces();
}

// Drops the surfaces but keeps the objects, so a later Create can build them again. The back
// buffer is bound once up front in place of the check in Release, and the walk is sound because
// ReleaseSurfaces does not change the list links.
void RenderTexture::ReleaseAll()
{
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        RenderTargetSetup setup;
        setup.color[0] = device.GetBackBufferColorSurface();
        setup.depth = device.GetBackBufferDepthSurface();
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        device.SetRenderTargets(setup);
    }
    for (RenderTexture* t = RTRegistry().head; t != nullptr; t = t->m_ListNext)
        t->ReleaseSurfaces();
}

void RenderTexture::DiscardContents(bool color, bool depth)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (color)
    {
        if (m_ColorSurface != nullptr)
            device.DiscardContents(m_ColorSurface);
        // Both colour surfaces are discarded, since a multisampled target has its image in each of
        // them.
        if (m_ResolveSurface != nullptr)
            device.DiscardContents(m_ResolveSurface);
    }
    if (depth && m_DepthSurface != nullptr)
        device.DiscardContents(m_DepthSurface);
}

// A negative origin moves to 0 and takes the cut-off part from the size: x -10 with width 100
// becomes x 0 with width 90. The result can be zero or negative, which the caller has to test.
void RenderTexture::ClipRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const
{
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, m_Width);
    height = std::min(height, m_Height);
}

void RenderTexture::GrabPixels(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Surfaces are made on demand, so a texture that was only described can still be the target of
    // a grab.
    if (!IsCreated() && !Create())
        return;
    GrabPixels(GetReadableColorSurface(), m_DepthSurface, x, y, width, height);
}

void RenderTexture::GrabPixels(RenderSurface* color, RenderSurface* depth, int32_t x, int32_t y, int32_t width,
                               int32_t height)
{
    // Clipping comes before the emptiness test, because it can empty the rectangle: x -20 with
    // width 10 leaves width -10.
    ClipRect(x, y, width, height);
    if (color == nullptr || width <= 0 || height <= 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.GrabIntoRenderTexture(color, depth, x, y, width, height);
    device.GetFrameStats().AddGrabCopy();
}

// The sign of the vertical texel size tells shaders which way up the image is. Taking the absolute
// value first makes repeated calls with the same argument give the same result.
void RenderTexture::CorrectVerticalTexelSize(bool flipped)
{
    if (GetGraphicsCaps().hasUpsideDownRenderTargets)
        return;
    const float h = std::abs(GetTexelSizeY());
    SetTexelSize(GetTexelSizeX(), flipped ? h : -h);
}

// The surfaces go first, while the object is still complete, then the camera references, the list
// entry and the secondary ID's map entry. The base class cleanup comes last; the secondary ID
// itself is freed in the destructor.
void RenderTexture::CleanupBeforeDestroy()
{
    Release();
    // Cameras drawing into this texture fall back to the screen.
    if (RenderManager* manager = GetRenderManager())
        manager->OnRenderTextureReleased(GetInstanceID());
    LeaveList();
    if (m_SecondaryTexID.IsValid())
        RemoveTextureFromMap(m_SecondaryTexID);
    Texture::CleanupBeforeDestroy();
}

template <class TransferFunction> void RenderTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A pass that only remaps object references has nothing to do in the fields below, as they are
    // plain values.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        // The order of these calls is the order of the stored record. Moving, adding or removing a
        // field makes existing data unreadable for formats that store no names.
        transfer.SetVersion(1);
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
        transfer.Transfer(m_DepthFormat, "m_DepthFormat");
        transfer.Transfer(m_ColorFormat, "m_ColorFormat");
        transfer.Transfer(m_MipMap, "m_MipMap");
        transfer.Transfer(m_GenerateMips, "m_GenerateMips");
        transfer.Transfer(m_SRGB, "m_SRGB");
        // Pads after the three flags so that the settings start on an aligned position.
        transfer.Align();
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        // Only reading can bring in bad values. The colour format falls back to 0 and the depth
        // format to 2; sizes and sample count are left to AfterLoad.
        if constexpr (TransferFunction::IsReading())
        {
            // Values outside the description's ranges are refused: they keep their defaults.
            if (m_ColorFormat < 0 || m_ColorFormat > kMaxRTFormat)
                m_ColorFormat = 0;
            if (m_DepthFormat < 0 || m_DepthFormat > 2)
                m_DepthFormat = 2;
            m_TextureSettings.CheckConsistency();
        }
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(RenderTexture)

void RenderTexture::SetAsSheetTexture(FastPropertyName name, ShaderPropertySheet& sheet) const
{
    const Vector4f hdr = GetHDRDecodeValues(GetUsageMode(), GetActiveTextureColorSpace() != 0);
    // The texel size is passed with its sign, so a flip set by CorrectVerticalTexelSize reaches
    // the shader. The size beside it is the GPU size.
    const ShaderTextureInfo info = {GetTextureID().m_ID,
                                    GetDimension(),
                                    {GetTexelSizeX(), GetTexelSizeY(), (float)GetGPUWidth(), (float)GetGPUHeight()},
                                    {hdr.x, hdr.y, hdr.z, hdr.w}};
    // A render texture has no tiling of its own, so scale 1 and offset 0 leave the coordinates
    // unchanged.
    const float scale[2] = {1.0f, 1.0f}, offset[2] = {0.0f, 0.0f};
    sheet.SetTextureWithScaleOffset(name, &info, scale, offset);
}
