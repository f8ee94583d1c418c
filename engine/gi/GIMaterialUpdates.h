#pragma once
// What the GI solve takes from the scene besides lights: each system's albedo and emission (rendered in
// the system's texture space by the meta pass, filled around the charts and reduced, then turned into
// the kit's per-point buffers), one renderer's emissive colour set from outside, and the environment cube
// built from the render settings' ambient. Main thread only.
#include <cstdint>
#include <vector>

#include "platform/gikit/GeoCore.h"

class Material;

namespace gi
{
struct RadiosityData;

// Meta-pass flags.
constexpr uint32_t kMetaAlbedo = 1;
constexpr uint32_t kMetaRealtimeEmissive = 2;
constexpr uint32_t kMetaBakedEmissive = 4;
constexpr uint32_t kMetaPositionFromUV1 = 8;

// One renderer placed in a system's texture space.
struct MetaPassObject
{
    int32_t rendererInstanceID = 0;
    float scaleOffset[4] = {1, 1, 0, 0};
    float secondScaleOffset[4] = {1, 1, 0, 0};
};

// Renders the objects' meta pass at width x height into `texels` (RGBA8) in mode 0 (albedo) or 1
// (emission); false when nothing was rendered. The player's start-up installs the device's
// (RenderMetaPassImage, GIMetaPass.h); without one the albedo comes from the system's precomputed albedo
// texture.
using MetaPassRenderer = bool (*)(int32_t mode, int32_t width, int32_t height, const std::vector<MetaPassObject>& objects,
                                  uint32_t flags, std::vector<uint8_t>& texels);
void SetGIMetaPassRenderer(MetaPassRenderer renderer);
MetaPassRenderer GetGIMetaPassRenderer();

// The meta pass through the installed renderer, then dilation and reduction into `destination`.
// RenderGIAlbedo reports "Error: Global Illumination requires a graphics device to render albedo." without
// a graphics device or with the null device.
bool RenderGIAlbedo(int32_t width, int32_t height, const std::vector<MetaPassObject>& objects, uint8_t* destination,
                    int32_t downsampleSteps, int32_t dilationPasses, uint32_t flags, bool dilate,
                    const int32_t* materialIDs);
bool RenderGIEmission(int32_t width, int32_t height, const std::vector<MetaPassObject>& objects, uint8_t* destination,
                      int32_t downsampleSteps, int32_t dilationPasses, uint32_t flags, bool dilate,
                      const int32_t* materialIDs);

// The charts' dilation and the box reduction of an RGBA8 image: each pass fills every empty texel (alpha
// 0) with the alpha-weighted mean of its non-empty neighbours in the 3 x 3 block (with material IDs, only
// those of its own ID); each step halves both sides with 2 x 2 means. Writes the final image
// (width >> steps ...) to `destination`.
void DilateAndDownsample(std::vector<uint8_t> image, int32_t width, int32_t height, int32_t downsampleSteps,
                         int32_t dilationPasses, uint8_t* destination, const int32_t* materialIDs);

// Renders the system's albedo (and emission unless renderEmission is false, then zeros) and rebuilds its
// kit buffers; false when the runtime, the data or a buffer is missing.
bool UpdateSystemAlbedoAndEmission(const Geo::GeoGuid& system, bool renderEmission, bool emissionVariant);
// Sets one renderer's emissive colour (sRGB, converted to linear) in its system's emission buffer.
bool SetDynamicEmissiveColour(const Geo::GeoGuid& instance, RadiosityData* data, const float (&colour)[4]);

// Linear back to sRGB as the GI bridge uses it (above 1: v ^ (1 / 2.2); the other way is
// GammaToLinearSpace).
float GILinearToGamma(float v);

// Fills the r x r x 6 cube (four floats per texel) from the render settings' ambient; false when nothing
// was captured (no storage, no render settings, or a skybox the device cannot capture).
bool CaptureGIEnvironment(int32_t resolution, float* cube);
// The graphics side of a skybox capture: renders the skybox around the origin into six r x r faces in the
// face order +X, -X, +Y, -Y, +Z, -Z (each face's view from the capture table, 90 degrees, aspect 1, near
// 0.1, far 10, front-face winding inverted; the face's pass (2, 3, 4, 5, 0, 1)[f] of a six-pass material,
// else the whole skybox), with the main light black from `sunDirection` (world space, w 0). Each face lands
// in `faces` as r x r texels of 8-bit ARGB, rows top first, face f at f x r x r texels. False when nothing
// was rendered (no render textures, no frame, no temporary target). Installed at the player's start-up;
// without one a skybox ambient is not captured.
using GISkyboxCaptureRenderer = bool (*)(Material& skybox, int32_t resolution, const float sunDirection[4],
                                         std::vector<uint8_t>& faces);
void SetGISkyboxCaptureRenderer(GISkyboxCaptureRenderer renderer);
GISkyboxCaptureRenderer GetGISkyboxCaptureRenderer();

// Captured face image formats.
constexpr int32_t kCaptureFaceARGB8 = 1;
constexpr int32_t kCaptureFaceARGBFloat = 2;
// One face into the cube with intensity k; `linear` is the active colour space (float faces only).
void ConvertCaptureFace(float* cube, int32_t resolution, float intensity, const void* face, int32_t format,
                        int32_t faceIndex, bool linear);
} // namespace gi
