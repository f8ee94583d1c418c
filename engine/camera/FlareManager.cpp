/*
 * Turns lights into flare slots, slots into a brightness per camera, and brightness into textured
 * quads. UpdateLightFlare claims, refreshes or frees a light's slot through a generation-checked
 * handle. RenderFlares then works for one camera: it prepares the material, lets UpdateVisibility
 * move the brightness one step, and builds quads with BuildFlareElementQuad. One slot index
 * addresses both m_Slots and each camera's brightness vector, so the two must grow together. A
 * camera has to go through AddCamera first, otherwise nothing is faded or drawn for it.
 */
#include "engine/camera/FlareManager.h"

#include <algorithm>
#include <cmath>

#include "engine/camera/Camera.h"
#include "engine/camera/Flare.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/HaloManager.h"
#include "engine/camera/Light.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/objects/GameObject.h"
#include "engine/physics/IRaycast.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderPropertySheet.h"

namespace
{
FlareManager* s_FlareManager = nullptr;
// Held as an instance ID and not as a pointer, so each use looks the material up again and a
// destroyed one is not reached through a stale address.
int32_t s_FlareMaterialID = 0;

// The index takes the low 16 bits and the generation the 15 above them, which leaves the sign bit
// clear, so a real handle is never negative. Index 3 in generation 2 gives (2 << 16) | 3 = 131075.
constexpr int32_t MakeHandle(int32_t index, uint16_t generation)
{
    return (static_cast<int32_t>(generation & 0x7FFF) << 16) | index;
}

// Clamped to 0..1 (NaN as 0), times 255, plus 0.5, truncated.
uint8_t FlareByte(float value)
{
    // Written as a negated test because every comparison with NaN is false; `value <= 0.0f` would
    // let NaN through to the cast.
    if (!(value > 0.0f))
        return 0;
    return static_cast<uint8_t>(std::min(value, 1.0f) * 255.0f + 0.5f);
}

Vector3f TransformPoint(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

// Leaves out the translation column, so it suits directions; TransformPoint is the one for
// positions.
Vector3f Rotate(const Matrix4x4f& m, const Vector3f& v)
{
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

// The manager is made on first use and freed by the shut-down pass.
void NoFlareManagerYet(void*) {}
void FreeFlareManager(void*)
{
    DestroyFlareManager();
}
// Only the side effect of this initialiser matters: it enters the clean-up in the callback list
// during static initialisation. The variable itself is not read.
[[maybe_unused]] const int s_FlareCleanup =
    GetStaticCallbackList().Register(0, &NoFlareManagerYet, &FreeFlareManager, 0, nullptr);
} // namespace

int32_t FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (!m_Slots[i].used)
        {
            FlareSlot& slot = m_Slots[i];
            slot.used = true;
            // The generation moves on at reuse, not at delete; in between, the cleared `used` flag
            // already rejects the old handle. Slot 0 first gives handle 0, after a delete and
            // reuse it gives 65536, and GetSlot(0) then finds a mismatch. The mask wraps it after
            // 32767 to match the 15 bits in the handle.
            slot.generation = static_cast<uint16_t>((slot.generation + 1) & 0x7FFF);
            for (auto& [camera, brightness] : m_Brightness)
                brightness[i] = 0.0f;
            return MakeHandle(static_cast<int32_t>(i), slot.generation);
        }
    // Keeps the index within the handle's low 16 bits. The -1 returned here is refused by GetSlot,
    // so updating or deleting with it does nothing.
    if (m_Slots.size() >= 0xFFFF)
        return -1;
    FlareSlot slot;
    slot.used = true;
    m_Slots.push_back(slot);
    // Each camera's vector gets its entry together with the slot, which is what lets the reuse
    // path above write brightness[i] without a bounds check.
    for (auto& [camera, brightness] : m_Brightness)
        brightness.push_back(0.0f);
    return MakeHandle(static_cast<int32_t>(m_Slots.size() - 1), 0);
}

const FlareSlot* FlareManager::GetSlot(int32_t handle) const
{
    if (handle < 0)
        return nullptr;
    const size_t index = static_cast<size_t>(handle & 0xFFFF);
    // Rebuilding the handle and comparing it whole checks the generation and the index in one
    // test.
    if (index >= m_Slots.size() || !m_Slots[index].used ||
        MakeHandle(static_cast<int32_t>(index), m_Slots[index].generation) != handle)
        return nullptr;
    return &m_Slots[index];
}

void FlareManager::UpdateFlare(int32_t handle, int32_t flare, const Vector3f& position, bool directional,
                               const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreLayers, float brightness,
                               float fadeSpeed)
{
    // GetSlot does the validation but returns a const pointer, so the slot is fetched again by
    // index for writing. A stale handle is ignored and cannot overwrite the light that now owns
    // the slot.
    if (GetSlot(handle) == nullptr)
        return;
    FlareSlot& slot = m_Slots[static_cast<size_t>(handle & 0xFFFF)];
    slot.flare = flare;
    slot.position = position;
    slot.directional = directional;
    slot.color = color;
    slot.layerMask = layerMask;
    slot.ignoreLayers = ignoreLayers;
    slot.brightness = brightness;
    slot.fadeSpeed = fadeSpeed;
}

void FlareManager::DeleteFlare(int32_t handle)
{
    if (GetSlot(handle) != nullptr)
        m_Slots[static_cast<size_t>(handle & 0xFFFF)].used = false;
}

void FlareManager::AddCamera(int32_t cameraID)
{
    // Starting from 0 makes flares fade in for a camera that is added, or added again, instead of
    // appearing at full strength.
    m_Brightness[cameraID].assign(m_Slots.size(), 0.0f);
}

void FlareManager::RemoveCamera(int32_t cameraID)
{
    m_Brightness.erase(cameraID);
}

float FlareManager::GetBrightness(int32_t cameraID, int32_t handle) const
{
    const auto found = m_Brightness.find(cameraID);
    if (found == m_Brightness.end() || GetSlot(handle) == nullptr)
        return 0.0f;
    return found->second[static_cast<size_t>(handle & 0xFFFF)];
}

// The clamps are 1 and 0, not the target, so a target in between could be overshot;
// UpdateVisibility passes only 0 or 1. With a fade speed of 3 and a frame of 0.1 s the step is
// 0.3: 0.9 rises to 1, or falls to 0.75. A full fade in takes a third of a second, a full fade out
// two thirds.
float StepFlareBrightness(float brightness, float target, float step)
{
    if (target > brightness)
        return std::min(brightness + step, 1.0f);
    if (target < brightness)
        return std::max(brightness - 0.5f * step, 0.0f);
    return brightness;
}

// The borders themselves count as outside, and so does a NaN coordinate, since it fails the
// comparisons.
bool FlareInsideViewport(const Vector3f& p)
{
    return p.x > 0.0f && p.x < 1.0f && p.y > 0.0f && p.y < 1.0f;
}

void FlareManager::UpdateVisibility(Camera& camera, float deltaTime)
{
    const auto found = m_Brightness.find(camera.GetInstanceID());
    if (found == m_Brightness.end())
        return;
    std::vector<float>& brightness = found->second;
    brightness.resize(m_Slots.size(), 0.0f);
    const Vector3f eye = camera.GetPosition();
    const float far = camera.GetFar();
    IRaycast* raycast = GetRaycastModule();
    // The used slots in groups of at most kFlaresPerVisibilityJob; each group writes only its own
    // flares' brightness.
    std::vector<size_t> used;
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (m_Slots[i].used)
            used.push_back(i);
    // With 23 used slots the groups hold 10, 10 and 3. They run one after another here, but since
    // no group touches another's entries their order does not affect the result.
    for (size_t first = 0; first < used.size(); first += kFlaresPerVisibilityJob)
    {
        const size_t end = std::min(used.size(), first + kFlaresPerVisibilityJob);
        for (size_t n = first; n < end; ++n)
        {
            const size_t i = used[n];
            const FlareSlot& slot = m_Slots[i];
            const Vector3f point = slot.directional ? eye + slot.position : slot.position;
            const Vector3f viewport = camera.WorldToViewportPoint(point);
            // The far-plane limit applies only to flares with a real position; a directional one
            // has no distance to compare.
            bool visible = (slot.directional || viewport.z < far) && FlareInsideViewport(viewport);
            // The ray is cast only for flares that passed the viewport test. Without a raycast
            // module nothing can block a flare, so that test alone decides.
            if (visible && raycast != nullptr)
            {
                Vector3f direction = slot.directional ? -slot.position : slot.position - eye;
                // Measured before the direction is normalised below, so for a positioned light the
                // ray ends at the light and objects behind it do not hide the flare.
                float length = slot.directional ? 10000.0f : Magnitude(direction);
                const float norm = Magnitude(direction);
                // With the camera practically on top of the light there is no direction to
                // normalise; the ray is skipped and the flare stays visible.
                if (norm > 1e-6f)
                {
                    direction = direction * (1.0f / norm);
                    RaycastHit hit;
                    if (raycast->Raycast(Ray(eye, direction), ~slot.ignoreLayers, 0, hit, length))
                        visible = false;
                }
            }
            brightness[i] = StepFlareBrightness(brightness[i], visible ? 1.0f : 0.0f, slot.fadeSpeed * deltaTime);
        }
    }
}

bool BuildFlareElementQuad(const FlareElement& element, int32_t layout, float hx, float hy, const Vector3f& position,
                           float brightness, const ColorRGBAf& slotColor, const Matrix4x4f& cameraToWorld, bool linear,
                           FlareQuad& out)
{
    float rect[4];
    if (!FlareImageRect(layout, element.m_ImageIndex, hx, hy, rect))
        return false;
    // Growing with depth cancels the perspective shrink, so an element keeps its size on screen at
    // any distance. Size 10 at depth 5 gives a half extent of 10 * 5 * 0.01 = 0.5.
    float half = element.m_Size * std::fabs(position.z) * 0.01f;
    if (element.m_Zoom)
        half *= brightness;
    float halfX = half, halfY = half;
    float cosine = 1.0f, sine = 0.0f;
    if (element.m_Rotate)
    {
        // The cosine and sine come straight from the flare's offset from the view axis, with no
        // angle computed. When the flare is almost on that axis the direction is undefined, and
        // the unrotated defaults stay.
        const float length = std::sqrt(position.x * position.x + position.y * position.y);
        if (length > 0.00001f)
        {
            cosine = position.x / length;
            sine = position.y / length;
        }
        halfX *= 1.4f;
        halfY *= 1.4f;
    }
    const float encoded = LinearToGammaSpace(brightness);
    ColorRGBAf color = element.m_Color;
    if (element.m_UseLightColor)
    {
        color = ColorRGBAf(color.r * slotColor.r, color.g * slotColor.g, color.b * slotColor.b, color.a * slotColor.a);
        if (element.m_Fade)
            color = ColorRGBAf(color.r * encoded, color.g * encoded, color.b * encoded, color.a * encoded);
    }
    else
        color = ColorRGBAf(color.r * encoded, color.g * encoded, color.b * encoded, color.a * encoded);
    out.color = ColorRGBA32(FlareByte(color.r), FlareByte(color.g), FlareByte(color.b), FlareByte(color.a));
    // The conversion starts from the rounded bytes, not from the float colour, and rounds again.
    // Alpha is coverage and not a colour, so it is passed on unchanged.
    if (linear)
        out.color = ColorRGBA32(FlareByte(GammaToLinearSpace(out.color.r / 255.0f)),
                                FlareByte(GammaToLinearSpace(out.color.g / 255.0f)),
                                FlareByte(GammaToLinearSpace(out.color.b / 255.0f)), out.color.a);
    const float p = element.m_Position;
    // Scaling x and y by 1 - p slides the element along the line through the screen centre while
    // its depth stays the same. For a flare at (4, 2, -10), p = 0 stays on the light, p = 1 gives
    // (0, 0, -10), and p = 1.5 gives (-2, -1, -10) on the opposite side.
    const Vector3f centre = TransformPoint(cameraToWorld, Vector3f((1 - p) * position.x, (1 - p) * position.y, position.z));
    const Vector3f eye(cameraToWorld.Get(0, 3), cameraToWorld.Get(1, 3), cameraToWorld.Get(2, 3));
    Vector3f right, up;
    CameraFacingAxes(centre, eye, right, up);
    // The camera-facing axes are turned within their own plane, so a rotated quad still faces the
    // eye and its local x axis follows the flare's line.
    const Vector3f axisX = right * cosine + up * sine;
    const Vector3f axisY = up * cosine - right * sine;
    static const float kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int32_t c = 0; c < 4; ++c)
    {
        out.corners[c] = centre + axisX * (kCorners[c][0] * halfX) + axisY * (kCorners[c][1] * halfY);
        out.uv[c][0] = kCorners[c][0] < 0 ? rect[0] : rect[2];
        out.uv[c][1] = kCorners[c][1] < 0 ? rect[1] : rect[3];
    }
    return true;
}

void FlareManager::RenderFlares(Camera& camera, const Matrix4x4f& worldToCamera)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr || !IsGfxDevice() || !HasCamera(camera.GetInstanceID()))
        return;
    Material* slotMaterial = dynamic_instanceID_cast<Material>(Object::IDToPointer(s_FlareMaterialID));
    Material* material =
        PrepareBuiltinShaderMaterial(settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare), slotMaterial, 1, 61);
    // Stored even when the preparation returned null: it may have left an existing material in the
    // slot, which a later call can then reuse.
    s_FlareMaterialID = slotMaterial != nullptr ? slotMaterial->GetInstanceID() : 0;
    if (material == nullptr)
        return;
    const TimeManager* time = GetTimeManagerPtr();
    // Comes after the early returns above, so brightness stands still while the material is
    // unavailable. It also sizes the camera's vector to the slot count before the loop reads it.
    UpdateVisibility(camera, time != nullptr ? time->GetDeltaTime() : 1.0f);
    const std::vector<float>& brightness = m_Brightness[camera.GetInstanceID()];
    Matrix4x4f cameraToWorld;
    worldToCamera.InvertFull(cameraToWorld);
    const bool linear = IsShaderColorSpaceLinear();
    const RenderSettings* render = GetRenderSettingsPtr();
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    // The quads are built in world space already, so the object transform must be identity while
    // they are drawn; the caller's matrix is put back at the end.
    device.SetWorldMatrix(Matrix4x4f(Matrix4x4f::kIdentity));
    static const FastPropertyName kFlareTexture("_FlareTexture");
    // The drawn slots in order, in runs of one texture; each run's quads are one draw.
    uint32_t runTexture = 0;
    std::vector<FlareQuad> run;
    auto flush = [&]()
    {
        if (run.empty())
            return;
        GlobalShaderState& state = GetGlobalShaderState();
        // The texture goes into the global properties before SetPass, so that it is in place when
        // the pass is applied.
        state.properties.SetTexture(kFlareTexture, runTexture, 2);
        if (material->SetPass(0, state) != nullptr)
        {
            device.ImmediateBegin(kPrimitiveQuads, nullptr);
            for (const FlareQuad& quad : run)
                for (int32_t c = 0; c < 4; ++c)
                {
                    device.ImmediateColor(quad.color.r / 255.0f, quad.color.g / 255.0f, quad.color.b / 255.0f,
                                          quad.color.a / 255.0f);
                    device.ImmediateTexCoord(0, quad.uv[c][0], quad.uv[c][1], 0.0f);
                    device.ImmediateVertex(quad.corners[c].x, quad.corners[c].y, quad.corners[c].z);
                }
            device.ImmediateEnd();
        }
        run.clear();
    };
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        const FlareSlot& slot = m_Slots[i];
        // The negated comparison also drops a NaN brightness.
        if (!slot.used || i >= brightness.size() || !(brightness[i] > 0.0f))
            continue;
        const Flare* flare = dynamic_instanceID_cast<Flare>(Object::IDToPointer(slot.flare));
        if (flare == nullptr)
            continue;
        TextureBindInfo texture;
        FillTextureBindInfo(texture, flare->GetTexture());
        if (texture.textureID == 0)
            continue;
        // A directional flare sits just past the near plane along the light's direction, where its
        // visibility was tested.
        const Vector3f position = slot.directional
                                      ? Rotate(worldToCamera, slot.position * (2.0f * camera.GetNear()))
                                      : TransformPoint(worldToCamera, slot.position);
        // Fog and flare strength scale this local copy only, so the stored fade is unaffected. A
        // fade of 0.5 with strength 1 and fog factor 0.2 gives 0.4.
        float b = brightness[i] * slot.brightness;
        if (flare->GetUseFog() && render != nullptr && render->GetFogEnabled())
            b *= 1.0f - render->GetFogFactor(std::fabs(position.z));
        // The flush must come before runTexture changes, because the lambda reads it by reference
        // and has to draw the collected quads with their own texture. Slot order is kept, so
        // textures alternating A, B, A make three draws.
        if (texture.textureID != runTexture)
            flush();
        runTexture = texture.textureID;
        const float hx = 0.5f * texture.texelSizeX, hy = 0.5f * texture.texelSizeY;
        for (const FlareElement& element : flare->GetElements())
        {
            FlareQuad quad;
            if (BuildFlareElementQuad(element, flare->GetTextureLayout(), hx, hy, position, b, slot.color,
                                      cameraToWorld, linear, quad))
                run.push_back(quad);
        }
    }
    // The loop flushes only on a change of texture, so the last run is still waiting here.
    flush();
    device.SetWorldMatrix(world);
}

FlareManager& GetFlareManager()
{
    if (s_FlareManager == nullptr)
        s_FlareManager = new FlareManager();
    return *s_FlareManager;
}

FlareManager* PeekFlareManager()
{
    return s_FlareManager;
}

void DestroyFlareManager()
{
    // Clearing the pointer makes a second call harmless and lets PeekFlareManager report that the
    // manager is gone.
    delete s_FlareManager;
    s_FlareManager = nullptr;
}

void UpdateLightFlare(Light& light)
{
    GameObject* gameObject = light.GetGameObjectPtr();
    const Flare* flare = dynamic_instanceID_cast<Flare>(Object::IDToPointer(light.GetFlare()));
    const bool wanted = flare != nullptr && light.GetEnabled() && gameObject != nullptr && gameObject->IsActive() &&
                        light.IsAddedToManager();
    if (!wanted)
    {
        // Reads the pointer directly, since GetFlareManager would create a manager merely to
        // delete from it, for instance after shut-down.
        if (light.m_FlareSlot >= 0 && s_FlareManager != nullptr)
            s_FlareManager->DeleteFlare(light.m_FlareSlot);
        light.m_FlareSlot = -1;
        return;
    }
    FlareManager& manager = GetFlareManager();
    // Covers both a light that has no slot yet (-1) and one whose handle no longer names a live
    // slot.
    if (manager.GetSlot(light.m_FlareSlot) == nullptr)
        light.m_FlareSlot = manager.AddFlare();
    const SharedLightData& shared = light.GetSharedLightData();
    const bool directional = light.GetType() == kLightDirectional;
    const Vector3f position = directional ? shared.m_LocalToWorld.GetAxisZ()
                                          : Vector3f(shared.m_LocalToWorld.Get(0, 3), shared.m_LocalToWorld.Get(1, 3),
                                                     shared.m_LocalToWorld.Get(2, 3));
    const ColorRGBAf c = light.GetColor();
    const float i = light.GetIntensity();
    const RenderSettings* settings = GetRenderSettingsPtr();
    // Every field is written again on each call, so changes to the light, its transform or the
    // render settings take effect only when this function runs. The value 6 sets bits 1 and 2, and
    // UpdateVisibility inverts it, so its rays skip those two layers.
    manager.UpdateFlare(light.m_FlareSlot, light.GetFlare(), position, directional,
                        ColorRGBAf(c.r * i, c.g * i, c.b * i, c.a * i), gameObject->GetLayerMask(), 6u,
                        settings != nullptr ? settings->GetFlareStrength() : 1.0f,
                        settings != nullptr ? settings->GetFlareFadeSpeed() : 3.0f);
}
