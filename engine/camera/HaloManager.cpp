/*
 * Turns light state into halo records and draws the records as camera-facing squares.
 * UpdateLightHalo adds, overwrites or deletes a light's record through the handle the light
 * stores. RenderHalos later reads the records for one camera, fades each by view depth, expands it
 * with BuildHaloStrip and sends the result as a single triangle strip. The manager pointer and the
 * halo material's ID are file-wide state, so CreateHaloManager has to run before a light can get a
 * record.
 */
#include "engine/camera/HaloManager.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/Light.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/RenderSettings.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/objects/GameObject.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderPropertySheet.h"

namespace
{
HaloManager* s_HaloManager = nullptr;
// The halo material, kept across frames by instance ID.
int32_t s_HaloMaterialID = 0;

// Clamped to 0..1 (NaN as 0), times 255, plus 0.5, truncated.
uint8_t HaloByte(float value)
{
    // The negated test also catches NaN, for which every comparison is false.
    if (!(value > 0.0f))
        return 0;
    // The clamp comes before the cast because converting a float outside the byte range is
    // undefined. 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5, cut to 255.
    return static_cast<uint8_t>(std::min(value, 1.0f) * 255.0f + 0.5f);
}

ColorRGBA32 DecodeToLinear(const ColorRGBA32& color)
{
    // Alpha is coverage, not a gamma-encoded colour, so it passes through unchanged.
    return ColorRGBA32(HaloByte(GammaToLinearSpace(color.r / 255.0f)), HaloByte(GammaToLinearSpace(color.g / 255.0f)),
                       HaloByte(GammaToLinearSpace(color.b / 255.0f)), color.a);
}
} // namespace

void CameraFacingAxes(const Vector3f& centre, const Vector3f& eye, Vector3f& right, Vector3f& up)
{
    Vector3f forward = eye - centre;
    const float length = Magnitude(forward);
    // With the eye on the centre there is no direction to normalise, so a fixed one avoids a
    // division by zero.
    forward = length > 1e-6f ? forward * (1.0f / length) : Vector3f(0, 0, -1);
    Vector3f side = Cross(Vector3f(0, 1, 0), forward);
    // Looking straight up or down makes the cross product with the y axis vanish, and normalising
    // it would give no usable axis. The z axis is then far from parallel to the view.
    if (SqrMagnitude(side) < 1e-8f)
        side = Cross(Vector3f(0, 0, 1), forward);
    right = Normalize(side);
    // Both inputs are unit length and perpendicular, so up needs no normalising. For an eye on +z
    // of the centre, right is (1, 0, 0) and up is (0, 1, 0).
    up = Cross(forward, right);
}

int32_t HaloManager::AddHalo()
{
    HaloRecord record;
    // The increment comes first, so the first handle is 1 and 0 stays free to mean "no halo" in a
    // light.
    record.handle = ++m_LastHandle;
    m_Halos.push_back(record);
    return record.handle;
}

const HaloRecord* HaloManager::FindHalo(int32_t handle) const
{
    // The pointer returned points into the vector, so it holds only until the next AddHalo or
    // DeleteHalo.
    for (const HaloRecord& record : m_Halos)
        if (record.handle == handle)
            return &record;
    return nullptr;
}

void HaloManager::UpdateHalo(int32_t handle, const Vector3f& position, const ColorRGBA32& color, uint32_t layerMask,
                             float size)
{
    for (HaloRecord& record : m_Halos)
        if (record.handle == handle)
        {
            record.position = position;
            record.color = color;
            record.layerMask = layerMask;
            record.size = size;
            return;
        }
}

void HaloManager::DeleteHalo(int32_t handle)
{
    // An unknown handle leaves an empty range to erase, so the call changes nothing.
    m_Halos.erase(std::remove_if(m_Halos.begin(), m_Halos.end(),
                                 [handle](const HaloRecord& record) { return record.handle == handle; }),
                  m_Halos.end());
}

ColorRGBA32 HaloFadedColor(const ColorRGBA32& color, float depth, float size)
{
    // From two sizes away the colour is unfaded. A size of zero or less also leaves here, before
    // the division below.
    if (!(depth > -2.0f * size) || size <= 0.0f)
        return color;
    // At depth -1.5 x size this is 382.5 - 255 + 0.5 = 128, so the factor is 129 and a channel of
    // 200 becomes 200 * 129 / 256 = 100.
    const int32_t t = static_cast<int32_t>(-255.0f * depth / size - 255.0f + 0.5f);
    // The factor runs from 1 to 256: 256 keeps a channel exactly, while 1 takes even 255 down to
    // 0, so a halo has faded out by the time it reaches the one-size limit in RenderHalos.
    const int32_t factor = std::clamp(t, 0, 255) + 1;
    return ColorRGBA32(static_cast<uint8_t>(color.r * factor / 256), static_cast<uint8_t>(color.g * factor / 256),
                       static_cast<uint8_t>(color.b * factor / 256), static_cast<uint8_t>(color.a * factor / 256));
}

void BuildHaloStrip(const Vector3f& position, float size, const ColorRGBA32& color, const Vector3f& cameraPosition,
                    HaloVertex out[21])
{
    Vector3f toCamera = cameraPosition - position;
    const float distance = Magnitude(toCamera);
    toCamera = distance > 1e-6f ? toCamera * (1.0f / distance) : Vector3f(0, 0, 0);
    // The pull moves the halo in front of geometry close to the light. RenderHalos skips halos
    // nearer than their size, so a positive size keeps the moved centre in front of the camera.
    const Vector3f centre = position + toCamera * (0.333f * size);
    Vector3f right, up;
    CameraFacingAxes(centre, cameraPosition, right, up);
    // The rim from the left edge midpoint around (down the left, along the bottom, up the right, along
    // the top) back to it, with the texture across the square.
    static const float kRim[9][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    const HaloVertex middle{centre, color, {0.5f, 0.5f}};
    int32_t n = 0;
    out[n++] = middle;
    out[n++] = middle;
    // Returning to the centre after each rim point makes a fan out of a strip: every pair of
    // neighbouring rim points forms a triangle with the centre, eight in all. The vertices add up
    // to 2 + 9 * 2 + 1 = 21, the size of the caller's array.
    for (const auto& rim : kRim)
    {
        HaloVertex vertex;
        vertex.position = centre + right * (rim[0] * size) + up * (rim[1] * size);
        vertex.color = color;
        vertex.uv[0] = 0.5f + 0.5f * rim[0];
        vertex.uv[1] = 0.5f + 0.5f * rim[1];
        out[n++] = vertex;
        out[n++] = middle;
    }
    out[n++] = middle;
}

void HaloManager::RenderHalos(const Matrix4x4f& worldToCamera, uint32_t cullingMask, bool replacement)
{
    if (m_Halos.empty() || replacement || !IsGfxDevice())
        return;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    // The material is looked up by ID on each call instead of through a kept pointer, which could
    // outlive the object.
    Material* slot = dynamic_instanceID_cast<Material>(Object::IDToPointer(s_HaloMaterialID));
    Material* material =
        PrepareBuiltinShaderMaterial(settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo), slot, 1, 61);
    // The ID is stored before the null check, so the slot is remembered even when no material can
    // be used this time.
    s_HaloMaterialID = slot != nullptr ? slot->GetInstanceID() : 0;
    if (material == nullptr)
        return;
    Matrix4x4f cameraToWorld;
    worldToCamera.InvertFull(cameraToWorld);
    // The translation column of the camera-to-world matrix is the camera's world position.
    const Vector3f eye(cameraToWorld.Get(0, 3), cameraToWorld.Get(1, 3), cameraToWorld.Get(2, 3));
    const bool linear = IsShaderColorSpaceLinear();
    std::vector<HaloVertex> vertices;
    for (const HaloRecord& halo : m_Halos)
    {
        const Vector3f& p = halo.position;
        // Only the third row of the matrix is needed for view depth, which is negative in front of
        // the camera. A halo of size 3 at depth -10 passes the test below, and one at depth -2
        // does not.
        const float depth = worldToCamera.Get(2, 0) * p.x + worldToCamera.Get(2, 1) * p.y +
                            worldToCamera.Get(2, 2) * p.z + worldToCamera.Get(2, 3);
        // A halo nearer than its size is not drawn.
        if (!(depth <= -halo.size) || (halo.layerMask & cullingMask) == 0)
            continue;
        ColorRGBA32 color = HaloFadedColor(halo.color, depth, halo.size);
        // The fade works on the encoded colour, so decoding has to come after it.
        if (linear)
            color = DecodeToLinear(color);
        HaloVertex strip[21];
        BuildHaloStrip(p, halo.size, color, eye, strip);
        vertices.insert(vertices.end(), strip, strip + 21);
    }
    // Leaves before any device state is touched.
    if (vertices.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    // BuildHaloStrip already gives world-space positions, so a world matrix left from earlier
    // drawing would move them a second time. The old matrix is put back below even when the pass
    // cannot be set.
    device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    if (material->SetPass(0, GetGlobalShaderState()) != nullptr)
    {
        // One strip through all halos; each starts and ends on a doubled centre, so the triangles between
        // two halos have no area.
        device.ImmediateBegin(kPrimitiveTriangleStrip, nullptr);
        for (const HaloVertex& v : vertices)
        {
            device.ImmediateColor(v.color.r / 255.0f, v.color.g / 255.0f, v.color.b / 255.0f, v.color.a / 255.0f);
            device.ImmediateTexCoord(0, v.uv[0], v.uv[1], 0.0f);
            device.ImmediateVertex(v.position.x, v.position.y, v.position.z);
        }
        device.ImmediateEnd();
    }
    device.SetWorldMatrix(world);
}

HaloManager* GetHaloManager()
{
    return s_HaloManager;
}

void CreateHaloManager()
{
    // A second call keeps the existing manager and its records.
    if (s_HaloManager == nullptr)
        s_HaloManager = new HaloManager();
}

void DestroyHaloManager()
{
    delete s_HaloManager;
    s_HaloManager = nullptr;
}

void UpdateLightHalo(Light& light)
{
    HaloManager* manager = GetHaloManager();
    GameObject* gameObject = light.GetGameObjectPtr();
    // All four conditions must hold. Losing one, such as the game object going inactive, deletes
    // the record, and regaining it adds a new one under a new handle.
    const bool wanted = light.GetDrawHalo() && light.GetEnabled() && gameObject != nullptr && gameObject->IsActive();
    if (!wanted || manager == nullptr)
    {
        if (light.m_HaloHandle != 0 && manager != nullptr)
            manager->DeleteHalo(light.m_HaloHandle);
        // Cleared even without a manager, so the light does not keep a handle to a record that is
        // gone.
        light.m_HaloHandle = 0;
        return;
    }
    const RenderSettings* settings = GetRenderSettingsPtr();
    const float strength = settings != nullptr ? settings->GetHaloStrength() : 0.5f;
    if (light.m_HaloHandle == 0)
        light.m_HaloHandle = manager->AddHalo();
    if (light.m_HaloHandle == 0)
        return;
    const float encoded = strength <= 0.0f ? 0.0f : LinearToGammaSpace(strength);
    const ColorRGBAf c = light.GetColor();
    // Intensity can push a channel above 1, where HaloByte clamps it: red 1 x intensity 2 x
    // encoded strength 0.7 = 1.4 is stored as 255.
    const float scale = light.GetIntensity() * encoded;
    const ColorRGBA32 color(HaloByte(c.r * scale), HaloByte(c.g * scale), HaloByte(c.b * scale), HaloByte(c.a * scale));
    const SharedLightData& shared = light.GetSharedLightData();
    // An area light is sized by its longer side, other types by their range. The size uses the
    // plain strength, not the encoded one: strength 0.5 and range 10 give 5.
    const float extent = light.GetType() == kLightArea ? std::max(shared.m_AreaSize[0], shared.m_AreaSize[1])
                                                       : light.GetRange();
    const Vector3f position(shared.m_LocalToWorld.Get(0, 3), shared.m_LocalToWorld.Get(1, 3),
                            shared.m_LocalToWorld.Get(2, 3));
    manager->UpdateHalo(light.m_HaloHandle, position, color, gameObject->GetLayerMask(), strength * extent);
}
