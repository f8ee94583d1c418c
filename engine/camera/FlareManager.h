#pragma once
// Lens flares: the engine-wide FlareManager keeps one slot per light that carries a flare asset, each
// camera's brightness per slot (for the cameras whose game object has an enabled FlareLayer), fades the
// brightness towards what the camera sees of each flare, and draws the flares' elements for those
// cameras after their halos.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"

class Camera;
class Light;
class Flare;

struct FlareSlot
{
    ColorRGBAf color = ColorRGBAf(0, 0, 0, 0);
    Vector3f position = Vector3f(0, 0, 0); // the light's direction for a directional flare
    int32_t flare = 0;
    uint32_t layerMask = 0xFFFFFFFFu;
    uint32_t ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool used = false;
    // Counts the slot's uses, so that a handle of an earlier use no longer reaches it.
    uint16_t generation = 0;
};

// The visibility jobs hold at most this many flares.
constexpr int32_t kFlaresPerVisibilityJob = 10;
// A geometry batch holds at most this many elements.
constexpr int32_t kFlareElementsPerBatch = 64;

class FlareManager
{
public:
    // A handle to a slot: the first free slot reused (every camera's brightness for it back to 0), else a
    // new one. Handles carry the slot's generation: one kept past its delete names nothing.
    int32_t AddFlare();
    void UpdateFlare(int32_t handle, int32_t flare, const Vector3f& position, bool directional,
                     const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreLayers, float brightness,
                     float fadeSpeed);
    // Frees the slot (it keeps its other fields until reused).
    void DeleteFlare(int32_t handle);
    const FlareSlot* GetSlot(int32_t handle) const;
    int32_t GetSlotCount() const { return static_cast<int32_t>(m_Slots.size()); }

    // Creates or resets the camera's brightness (one 0 per slot); RemoveCamera forgets it.
    void AddCamera(int32_t cameraID);
    void RemoveCamera(int32_t cameraID);
    bool HasCamera(int32_t cameraID) const { return m_Brightness.count(cameraID) != 0; }
    // The camera's brightness of a slot (0 for an unknown camera or handle).
    float GetBrightness(int32_t cameraID, int32_t handle) const;

    // Fades each used slot's brightness for the camera towards 1 where the camera sees the flare (in
    // front, inside the viewport, nothing in the way), else towards 0 at half the speed.
    void UpdateVisibility(Camera& camera, float deltaTime);
    // The visibility step, then the visible flares' elements in runs of the same texture through pass 0 of
    // the graphics settings' lens-flare material.
    void RenderFlares(Camera& camera, const Matrix4x4f& worldToCamera);

private:
    std::vector<FlareSlot> m_Slots;
    std::map<int32_t, std::vector<float>> m_Brightness;
};

// The manager, made on first use.
FlareManager& GetFlareManager();
// The manager when it exists (null before its first use and after the shut-down pass freed it).
FlareManager* PeekFlareManager();
void DestroyFlareManager();

// One fade step: a brightness below its target rises by `step` (to 1 at most), one above falls by half of
// it (to 0 at least).
float StepFlareBrightness(float brightness, float target, float step);
// Whether a viewport point counts as inside (x and y strictly between 0 and 1).
bool FlareInsideViewport(const Vector3f& viewportPoint);

// One element's quad: four corners, texture coordinates and colour.
struct FlareQuad
{
    Vector3f corners[4];
    float uv[4][2];
    ColorRGBA32 color;
};
// The quad of one element of a flare at camera-space `position` with brightness `brightness`, facing the
// camera (`cameraToWorld`); false when the element's image index has no image in `layout`.
struct FlareElement;
bool BuildFlareElementQuad(const FlareElement& element, int32_t layout, float halfTexelX, float halfTexelY,
                           const Vector3f& position, float brightness, const ColorRGBAf& slotColor,
                           const Matrix4x4f& cameraToWorld, bool linear, FlareQuad& out);

// Keeps a light's flare slot in step with it: a slot while the light is enabled, active and carries a
// flare asset that resolves, none otherwise.
void UpdateLightFlare(Light& light);
