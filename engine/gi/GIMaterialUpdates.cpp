/*
 * Feeds the GI kit with surface and environment colour. For a system,
 * UpdateSystemAlbedoAndEmission places its renderers, has the registered meta pass draw them at
 * double size, dilates and halves the images into the system's textures, and then builds the kit's
 * albedo and emissive buffers from those textures. SetDynamicEmissiveColour overrides one
 * instance's emission and rebuilds the emissive buffer. CaptureGIEnvironment fills a six-face
 * float cube from the skybox or the ambient colours. The two drawing steps are function pointers
 * held in file-level globals, so the setters have to run before the work that needs them.
 */
#include "engine/gi/GIMaterialUpdates.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/camera/Light.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/math/Color.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gi/EnlightenRuntimeManager.h"
#include "engine/gi/RadiosityDataStore.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "platform/gikit/MaterialData.h"

namespace gi
{
namespace
{
// While this is null, UpdateSystemAlbedoAndEmission falls back to the precomputed albedo with
// black emission.
MetaPassRenderer g_MetaPassRenderer = nullptr;

// The destination size depends on `dilate`: with it the image is written after downsampling,
// without it downsampleSteps is ignored and the full width x height x 4 bytes are written. The
// renderer's image must have exactly the requested size, and on failure the destination is left
// untouched.
bool RenderMetaImage(int32_t mode, int32_t width, int32_t height, const std::vector<MetaPassObject>& objects,
                     uint8_t* destination, int32_t downsampleSteps, int32_t dilationPasses, uint32_t flags,
                     bool dilate, const int32_t* materialIDs)
{
    if (!g_MetaPassRenderer || width < 1 || height < 1)
        return false;
    std::vector<uint8_t> image;
    if (!g_MetaPassRenderer(mode, width, height, objects, flags, image) ||
        image.size() != size_t(width) * size_t(height) * 4)
        return false;
    if (dilate)
        DilateAndDownsample(std::move(image), width, height, downsampleSteps, dilationPasses, destination, materialIDs);
    else
        std::memcpy(destination, image.data(), image.size());
    return true;
}

// The renderer placement records of a system, from the scene GI mapping.
std::vector<MetaPassObject> PlaceRenderers(const Geo::GeoGuid& guid)
{
    std::vector<MetaPassObject> objects;
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (!settings)
        return objects;
    // The mapping identifies systems by hash, so the GUID is turned into one first. Missing
    // settings or an unknown system give an empty list, which the caller still passes to the
    // renderer.
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    SceneHash128 hash;
    std::memcpy(hash.bytes, HashFromGuid(guid).bytes, 16);
    const int32_t index = mapping.FindSystemByHash(hash);
    if (index < 0)
        return objects;
    const EnlightenRendererInformation* renderers = mapping.GetSystemRenderers(index);
    for (int32_t i = 0, n = mapping.GetSystemRendererCount(index); renderers && i < n; ++i)
    {
        MetaPassObject object;
        object.rendererInstanceID = renderers[i].renderer;
        const Vector4f& st = renderers[i].dynamicLightmapSTInSystem;
        object.scaleOffset[0] = st.x;
        object.scaleOffset[1] = st.y;
        object.scaleOffset[2] = st.z;
        object.scaleOffset[3] = st.w;
        objects.push_back(object);
    }
    return objects;
}

// Without a meta pass the system's albedo is its precomputed albedo texture (the "rgb" file), when that
// covers the system's texture.
bool CopyPrecomputedAlbedo(const RadiosityData& data, int32_t width, int32_t height, uint8_t* destination)
{
    const Geo::GeoRGBXTexture* rgbx = data.rgbxTexture;
    // The sizes must match exactly, since the texels are copied as one block without rescaling.
    if (!rgbx || rgbx->GetWidth() != width || rgbx->GetHeight() != height || !rgbx->GetTexels())
        return false;
    std::memcpy(destination, rgbx->GetTexels(), size_t(width) * size_t(height) * 4);
    return true;
}

// Describes a tightly packed image of 4 bytes per texel. It holds just the pointer, so the pixels
// must outlive the kit call that reads them.
Enlighten::TextureParams Params(const uint8_t* data, int32_t width, int32_t height)
{
    Enlighten::TextureParams params;
    params.data = data;
    params.width = width;
    params.height = height;
    params.rowBytes = width * 4;
    return params;
}
} // namespace

void SetGIMetaPassRenderer(MetaPassRenderer renderer)
{
    g_MetaPassRenderer = renderer;
}

MetaPassRenderer GetGIMetaPassRenderer()
{
    return g_MetaPassRenderer;
}

bool RenderGIAlbedo(int32_t width, int32_t height, const std::vector<MetaPassObject>& objects, uint8_t* destination,
                    int32_t downsampleSteps, int32_t dilationPasses, uint32_t flags, bool dilate,
                    const int32_t* materialIDs)
{
    // The null renderer counts as no device, so a run without graphics fails here with a log entry
    // before the meta pass is called.
    if (!IsGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
    {
        ReportLogEntry("Error: Global Illumination requires a graphics device to render albedo.", __LINE__,
                       kLogModeError);
        return false;
    }
    return RenderMetaImage(0, width, height, objects, destination, downsampleSteps, dilationPasses, flags, dilate,
                           materialIDs);
}

bool RenderGIEmission(int32_t width, int32_t height, const std::vector<MetaPassObject>& objects, uint8_t* destination,
                      int32_t downsampleSteps, int32_t dilationPasses, uint32_t flags, bool dilate,
                      const int32_t* materialIDs)
{
    return RenderMetaImage(1, width, height, objects, destination, downsampleSteps, dilationPasses, flags, dilate,
                           materialIDs);
}

// Takes the image by value because the passes swap it with work buffers. The destination needs
// room for the size left after the halvings, and it stays untouched when the image is smaller than
// width x height x 4. materialIDs, if given, has one entry per texel of the full-size image.
void DilateAndDownsample(std::vector<uint8_t> image, int32_t width, int32_t height, int32_t downsampleSteps,
                         int32_t dilationPasses, uint8_t* destination, const int32_t* materialIDs)
{
    if (width < 1 || height < 1 || image.size() < size_t(width) * size_t(height) * 4)
        return;
    std::vector<uint8_t> other(image.size(), 0);
    // Each pass reads `image` and writes `other`, so filled texels grow by exactly one texel per
    // pass; writing in place would let a colour run along the scan direction within a single pass.
    for (int32_t pass = 0; pass < dilationPasses; ++pass)
    {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
                // Alpha 0 marks a texel nothing was drawn to. Drawn texels are copied unchanged,
                // so dilation never alters them.
                if (image[at + 3] != 0)
                {
                    std::memcpy(&other[at], &image[at], 4);
                    continue;
                }
                float sum[3] = {0, 0, 0}, alpha = 0.0f;
                int count = 0;
                for (int32_t ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny)
                    for (int32_t nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx)
                    {
                        const size_t n = (size_t(ny) * size_t(width) + size_t(nx)) * 4;
                        if (image[n + 3] == 0)
                            continue;
                        // Colour spreads only between texels of the same ID, so one chart does not
                        // bleed into its neighbour across a gap.
                        if (materialIDs && materialIDs[size_t(ny) * size_t(width) + size_t(nx)] !=
                                               materialIDs[size_t(y) * size_t(width) + size_t(x)])
                            continue;
                        const float a = float(image[n + 3]) / 255.0f;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += float(image[n + size_t(c)]) / 255.0f * a;
                        alpha += a;
                        ++count;
                    }
                // Whenever count is above 0 so is alpha, since empty neighbours were skipped, and
                // the divisions below cannot be by zero. The clearing matters from the second pass
                // on, when `other` holds the previous pass's input and its empty texels may still
                // carry colour.
                if (count == 0)
                {
                    std::memset(&other[at], 0, 4);
                    continue;
                }
                // Colour is weighted by alpha, while the new alpha is the plain mean of the
                // neighbours used. Red 200 at alpha 255 and red 100 at alpha 85 give red (200 +
                // 33.3) / 1.333, about 175, and alpha about 170.
                for (int c = 0; c < 3; ++c)
                    other[at + size_t(c)] = uint8_t(sum[c] / alpha * 255.0f);
                other[at + 3] = uint8_t(alpha / float(count) * 255.0f);
            }
        image.swap(other);
    }
    // Halving stops as soon as either side is 1, so a 4 x 1 image stays as it is. Odd sizes lose
    // their last row or column: 5 x 3 becomes 2 x 1.
    for (int32_t step = 0; step < downsampleSteps && width > 1 && height > 1; ++step)
    {
        const int32_t w = width / 2, h = height / 2;
        std::vector<uint8_t> half(size_t(w) * size_t(h) * 4);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    auto at = [&](int32_t sx, int32_t sy)
                    { return int(image[(size_t(sy) * size_t(width) + size_t(sx)) * 4 + size_t(c)]); };
                    // A plain mean of four texels, alpha included, rounded down: 255, 255, 255 and
                    // 0 give 191. Empty texels count too, which is why dilation runs first.
                    half[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] =
                        uint8_t((at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                                 at(2 * x + 1, 2 * y + 1)) /
                                4);
                }
        image.swap(half);
        width = w;
        height = h;
    }
    std::memcpy(destination, image.data(), size_t(width) * size_t(height) * 4);
}

// Returns false if the system is not loaded or lacks any of its buffers. The textures are written
// first, since both kit calls at the end read them.
bool UpdateSystemAlbedoAndEmission(const Geo::GeoGuid& system, bool renderEmission, bool emissionVariant)
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (!manager)
        return false;
    RadiosityData* data = manager->GetDataStore().FindSystem(manager->FindDataHashByGuid(system));
    if (!data)
        return false;
    uint8_t* albedoTexture = data->GetAlbedoTextureData();
    uint8_t* emissionTexture = data->GetEmissionTextureData();
    void* albedo = data->GetAlbedoBuffer();
    void* emission = data->GetEmissionBuffer();
    void* workspace = data->GetDynamicMaterialWorkspace();
    int32_t w = 0, h = 0;
    if (!albedoTexture || !emissionTexture || !albedo || !emission || !workspace || !data->materialData ||
        !data->GetTextureSize(w, h))
        return false;
    const size_t bytes = size_t(w) * size_t(h) * 4;
    // Sized for the final w x h image, as the 2w x 2h render is halved once on its way here.
    // Rendering into scratch means a failed render leaves the texture it was meant for unchanged.
    std::vector<uint8_t> scratch(bytes);
    if (g_MetaPassRenderer)
    {
        const std::vector<MetaPassObject> objects = PlaceRenderers(system);
        // The chart map guides the dilation only where it describes the image being dilated.
        const GIChartMap* charts = data->chartMap;
        std::vector<int32_t> ids;
        if (charts && charts->width == 2 * w && charts->height == 2 * h)
            ids.assign(charts->texels.begin(), charts->texels.end());
        // Without a matching map the pointer is null and every filled neighbour takes part in the
        // dilation.
        const int32_t* idData = ids.empty() ? nullptr : ids.data();
        if (!RenderGIAlbedo(2 * w, 2 * h, objects, scratch.data(), 1, 1, kMetaAlbedo, true, idData))
            return false;
        std::memcpy(albedoTexture, scratch.data(), bytes);
        if (!renderEmission)
            std::memset(emissionTexture, 0, bytes);
        else
        {
            // The variant keeps the bit of the normal emission pass (2) and adds the bit of value
            // 4.
            const uint32_t flags = emissionVariant ? 6u : 2u;
            if (!RenderGIEmission(2 * w, 2 * h, objects, scratch.data(), 1, 1, flags, true, idData))
                return false;
            std::memcpy(emissionTexture, scratch.data(), bytes);
        }
    }
    else
    {
        if (!CopyPrecomputedAlbedo(*data, w, h, albedoTexture))
            return false;
        std::memset(emissionTexture, 0, bytes);
    }
    if (!Enlighten::InitialiseAlbedoBufferFromTexture(workspace, data->materialData, data->inputWorkspace,
                                                      Params(albedoTexture, w, h), 1, albedo))
        return false;
    return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, data->materialData, data->inputWorkspace,
                                                          Params(emissionTexture, w, h), 1, emission, 97.0f);
}

// The sRGB curve up to 1, then a plain 1 / 2.2 power above it, so bright values are extended
// instead of clamped: 0.5 gives about 0.735 and 4 gives about 1.88. Zero and negative input gives
// 0, and exactly 1 is returned without going through pow.
float GILinearToGamma(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 1.0f / 2.2f);
}

// The order matters: the material is made dynamic, then given its colour, and only then is the
// emissive buffer rebuilt. The emission texture is only read here, so it must already hold the
// system's last image.
bool SetDynamicEmissiveColour(const Geo::GeoGuid& instance, RadiosityData* data, const float (&colour)[4])
{
    if (!data)
        return false;
    void* workspace = data->GetDynamicMaterialWorkspace();
    uint8_t* emissionTexture = data->GetEmissionTextureData();
    void* emission = data->GetEmissionBuffer();
    if (!workspace || !emissionTexture || !emission || !data->materialData)
        return false;
    // Red, green and blue are converted from gamma to linear; alpha is passed through as it is.
    const float linear[4] = {GammaToLinearSpace(colour[0]), GammaToLinearSpace(colour[1]),
                             GammaToLinearSpace(colour[2]), colour[3]};
    const size_t lookupSize = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(*data->materialData);
    void* lookup = Geo::GeoAlignedMalloc(lookupSize, 16);
    const Geo::GeoGuid ones{~0ull, ~0ull};
    const bool made = Enlighten::InitialiseMaterialEmissiveAsDynamic(workspace, data->materialData, instance, ones,
                                                                     ones, lookup);
    const bool set =
        Enlighten::SetMaterialEmissiveColour(workspace, data->materialData, instance, ones, ones, linear, lookup);
    // The lookup is scratch memory for the two calls above. It is freed before their results are
    // tested, so the early return below does not leak it.
    Geo::GeoAlignedFree(lookup);
    int32_t w = 0, h = 0;
    if (!made || !set || !data->GetTextureSize(w, h))
        return false;
    // Uses the same arguments as UpdateSystemAlbedoAndEmission, so both routes build the emissive
    // buffer in the same way.
    return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, data->materialData, data->inputWorkspace,
                                                          Params(emissionTexture, w, h), 1, emission, 97.0f);
}

// ---------------------------------------------------------------- environment

void ConvertCaptureFace(float* cube, int32_t resolution, float intensity, const void* face, int32_t format,
                        int32_t faceIndex, bool linear)
{
    // Any other format leaves the cube face as it was, with no error reported.
    if (format != kCaptureFaceARGB8 && format != kCaptureFaceARGBFloat)
        return;
    const size_t texels = size_t(resolution) * size_t(resolution);
    // Faces lie one after another with four floats per texel. At resolution 4, face 2 starts at
    // float 2 x 16 x 4 = 128.
    float* out = cube + size_t(faceIndex) * texels * 4;
    for (size_t t = 0; t < texels; ++t)
    {
        for (int c = 0; c < 3; ++c)
        {
            float v;
            // Source texels are stored alpha first, so the + 1 skips alpha and the output gets a
            // constant 1. Intensity scales the gamma value in every branch, which is why linear
            // float input goes to gamma and back. `linear` has no effect on byte input, which is
            // taken as gamma.
            if (format == kCaptureFaceARGB8)
                v = GammaToLinearSpace(float(static_cast<const uint8_t*>(face)[t * 4 + 1 + size_t(c)]) *
                                       intensity / 255.0f);
            else
            {
                const float f = static_cast<const float*>(face)[t * 4 + 1 + size_t(c)];
                v = linear ? GammaToLinearSpace(GILinearToGamma(f) * intensity)
                           : GammaToLinearSpace(f * intensity);
            }
            out[t * 4 + size_t(c)] = v;
        }
        out[t * 4 + 3] = 1.0f;
    }
}

namespace
{
// Clamps, then rounds to nearest: 0.5 gives 128, and anything above 1 gives 255.
uint8_t ToByte(float v)
{
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

namespace
{
GISkyboxCaptureRenderer g_SkyboxCapture = nullptr;

// The sun's forward axis (0, 0, -1) in world space (the render settings' sun, else the brightest
// directional light), or (0, 0, -1) without one; w 0.
void SunDirection(const RenderSettings& settings, float out[4])
{
    // Set before the lookups, so a sun without a game object or transform still leaves a valid
    // direction.
    out[0] = 0.0f, out[1] = 0.0f, out[2] = -1.0f, out[3] = 0.0f;
    Light* sun = settings.GetSun();
    GameObject* go = sun != nullptr ? sun->GetGameObjectPtr() : nullptr;
    Transform* transform = go != nullptr ? go->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f d = transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
    out[0] = d.x, out[1] = d.y, out[2] = d.z;
}
} // namespace

void SetGISkyboxCaptureRenderer(GISkyboxCaptureRenderer renderer)
{
    g_SkyboxCapture = renderer;
}

GISkyboxCaptureRenderer GetGISkyboxCaptureRenderer()
{
    return g_SkyboxCapture;
}

// The cube must hold resolution x resolution x 6 texels of four floats. Ambient mode 0 without a
// skybox material, and modes other than 0 and 1, end in the flat fill with the sky colour. A false
// result means there is no usable environment.
bool CaptureGIEnvironment(int32_t resolution, float* cube)
{
    RenderSettings* settings = GetRenderSettingsPtr();
    if (!cube || !settings || resolution < 1)
        return false;
    const float k = settings->GetAmbientIntensity();
    const int32_t mode = settings->GetAmbientMode();
    const size_t texels = size_t(resolution) * size_t(resolution);
    // A skybox is rendered into six faces on the device by the graphics side; without it, or when the
    // device cannot render it, the environment is reported as not captured.
    if (Material* skybox = mode == 0 ? settings->GetSkyboxMaterial() : nullptr)
    {
        float sun[4];
        SunDirection(*settings, sun);
        std::vector<uint8_t> faces;
        // A larger buffer is accepted and its surplus ignored; a shorter one is refused, because
        // the loop reads six full faces from it.
        if (g_SkyboxCapture == nullptr || !g_SkyboxCapture(*skybox, resolution, sun, faces) ||
            faces.size() < texels * 4 * 6)
            return false;
        for (int32_t f = 0; f < 6; ++f)
            ConvertCaptureFace(cube, resolution, k, faces.data() + size_t(f) * texels * 4, kCaptureFaceARGB8, f,
                               false);
        return true;
    }
    if (mode == 1)
    {
        // Intensity is applied here, so ConvertCaptureFace gets 1.0 below; passing k again would
        // apply it twice. The scaled colour is then stored in bytes, so it tops out at 1: a sky
        // value of 0.8 at intensity 2 is written as 255.
        auto scaled = [k](const ColorRGBAf& c) { return ColorRGBAf(c.r * k, c.g * k, c.b * k, c.a * k); };
        const ColorRGBAf colours[3] = {scaled(settings->GetAmbientSkyColor()),
                                       scaled(settings->GetAmbientEquatorColor()),
                                       scaled(settings->GetAmbientGroundColor())};
        std::vector<uint8_t> face(texels * 4);
        for (int32_t f = 0; f < 6; ++f)
        {
            // Face 2 looks up and gets the sky colour, face 3 looks down and gets the ground, and
            // the four side faces get the equator.
            const ColorRGBAf& c = f == 2 ? colours[0] : f == 3 ? colours[2] : colours[1];
            for (size_t t = 0; t < texels; ++t)
            {
                // Alpha goes first to match the layout ConvertCaptureFace reads, though its value
                // is dropped there.
                face[t * 4 + 0] = ToByte(c.a);
                face[t * 4 + 1] = ToByte(c.r);
                face[t * 4 + 2] = ToByte(c.g);
                face[t * 4 + 3] = ToByte(c.b);
            }
            ConvertCaptureFace(cube, resolution, 1.0f, face.data(), kCaptureFaceARGB8, f, false);
        }
        return true;
    }
    // This path stays in floats, so a scaled colour above 1 is kept rather than cut off. It also
    // writes the sky's scaled alpha to the cube, where the other two paths write 1.
    const ColorRGBAf sky = settings->GetAmbientSkyColor();
    const float linear[4] = {GammaToLinearSpace(sky.r * k), GammaToLinearSpace(sky.g * k),
                             GammaToLinearSpace(sky.b * k), sky.a * k};
    for (size_t t = 0; t < texels * 6; ++t)
        std::memcpy(cube + t * 4, linear, sizeof linear);
    return true;
}
} // namespace gi
