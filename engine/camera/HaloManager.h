#pragma once
// Light halos: the engine-wide HaloManager keeps one record per light that shows a halo (created and
// destroyed with the render manager) and draws them for every camera after its scene, each a soft disc
// facing the camera in the halo material's falloff texture.
#include <cstdint>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

class Camera;
class Light;

struct HaloRecord
{
    Vector3f position = Vector3f(0, 0, 0);
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0f;
    int32_t handle = 0;
    uint32_t layerMask = 1;
};

class HaloManager
{
public:
    // Appends a record (position 0, black, size 1, layer mask 1) and returns its handle: one more than the
    // last handle given out, so that a handle kept past its delete never names a later halo.
    int32_t AddHalo();
    // Overwrites the record of `handle`; nothing for a handle that names none.
    void UpdateHalo(int32_t handle, const Vector3f& position, const ColorRGBA32& color, uint32_t layerMask,
                    float size);
    // Removes the record of `handle`, the others keeping their order.
    void DeleteHalo(int32_t handle);
    const std::vector<HaloRecord>& GetHalos() const { return m_Halos; }
    const HaloRecord* FindHalo(int32_t handle) const;

    // The halos at least their size in front of the camera on layers of `cullingMask`, through pass 0 of
    // the graphics settings' halo material; none after a replacement-shader cull.
    void RenderHalos(const Matrix4x4f& worldToCamera, uint32_t cullingMask, bool replacement);

private:
    std::vector<HaloRecord> m_Halos;
    int32_t m_LastHandle = 0;
};

// The manager (null outside the render manager's life).
HaloManager* GetHaloManager();
void CreateHaloManager();
void DestroyHaloManager();

// The right and up axes of a quad at `centre` facing `eye` (a second up vector when the first lies along
// the view).
void CameraFacingAxes(const Vector3f& centre, const Vector3f& eye, Vector3f& right, Vector3f& up);

// The 21 vertices of one halo's triangle strip: centre, centre, then a rim point and the centre in turn
// around the camera-facing square of half-size `size` (nine rim points, starting and ending at its left
// edge midpoint), then the centre once more; the centre pulled 0.333 x size towards the camera.
struct HaloVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float uv[2];
};
void BuildHaloStrip(const Vector3f& position, float size, const ColorRGBA32& color, const Vector3f& cameraPosition,
                    HaloVertex out[21]);
// The colour a halo is drawn with at view depth `depth` (negative in front): its own, faded between one
// and two sizes away by (t + 1) / 256, t = trunc(-255 depth / size - 255 + 0.5).
ColorRGBA32 HaloFadedColor(const ColorRGBA32& color, float depth, float size);

// Keeps a light's halo record in step with it: a record while the light is enabled, active and draws a
// halo (colour x intensity x the gamma-encoded halo strength, size strength x range), none otherwise.
void UpdateLightHalo(Light& light);
