/*
 * Turns a light's stored settings into the record that render loops read, and keeps registered
 * lights in an intrusive list. Settings are brought into range on load and on consistency checks;
 * GetSharedLightData later copies them, with derived values and the current pose, into a
 * reference-counted record that is replaced instead of changed while others hold it. The list
 * manager sits behind a file-level pointer that can be null, so the light's callbacks test it
 * before use. While a cull is open, additions and removals are queued by instance ID and replayed
 * when the outermost cull ends; destruction bypasses the queue and unlinks at once.
 */
#include "engine/camera/Light.h"
#include "engine/camera/StoredFields.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/MathUtility.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/GameObject.h"
#include "engine/camera/FlareManager.h"
#include "engine/camera/HaloManager.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderPropertySheet.h"

namespace
{
LightManager* s_LightManager = nullptr;

// Full cone angles in degrees. Staying clear of 0 and 180 keeps the sine and cosine of the half
// angle above zero, so the cotangent is finite and positive: about 114.6 at 1 degree and 0.0087 at
// 179.
constexpr float kMinSpotAngle = 1.0f;
constexpr float kMaxSpotAngle = 179.0f;

// Gives a PPtr<Object> the stored type name of a texture reference. It holds a C++ reference, so
// the wrapped PPtr must outlive the transfer call.
struct StoredCookie
{
    PPtr<Object>& ref;
    static const char* GetTypeString() { return "PPtr<Texture>"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { ref.Transfer(transfer); }
};

struct StoredFlare
{
    PPtr<Object>& ref;
    static const char* GetTypeString() { return "PPtr<Flare>"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { ref.Transfer(transfer); }
};

// The shadow settings, stored together.
struct StoredShadows
{
    // These refer to the light's own fields, so a reading transfer fills them directly and needs
    // no copy back.
    int32_t& type;
    int32_t& resolution;
    float& strength;
    float& bias;
    float& normalBias;
    float& nearPlane;
    static const char* GetTypeString() { return "ShadowSettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(resolution, "m_Resolution");
        transfer.Transfer(strength, "m_Strength");
        transfer.Transfer(bias, "m_Bias");
        transfer.Transfer(normalBias, "m_NormalBias");
        transfer.Transfer(nearPlane, "m_NearPlane");
    }
};

bool IsFiniteNumber(float value)
{
    return std::isfinite(value);
}
} // namespace

void FillTextureBindInfo(TextureBindInfo& info, int32_t textureInstanceID)
{
    ShaderTextureInfo texture;
    // The short circuit keeps the resolver from being asked about ID 0.
    if (textureInstanceID == 0 || !ResolveMaterialTexture(textureInstanceID, texture))
    {
        info.textureID = 0;
        return;
    }
    info.textureID = texture.textureID;
    info.dimension = texture.dimension;
    info.texelSizeX = texture.texelSize[0];
    info.texelSizeY = texture.texelSize[1];
    info.width = texture.texelSize[2];
    info.height = texture.texelSize[3];
    for (int32_t k = 0; k < 4; ++k)
        info.decodeValues[k] = texture.hdrDecode[k];
}

SharedLightData* SharedLightData::Create()
{
    // Allocated under kMemDefault because Release passes that same label when it gives the
    // reference back; plain new would not match it.
    void* memory = TORVO_MALLOC(kMemDefault, sizeof(SharedLightData));
    return new (memory) SharedLightData();
}

SharedLightData* SharedLightData::Clone() const
{
    void* memory = TORVO_MALLOC(kMemDefault, sizeof(SharedLightData));
    // The cast selects the private constructor that copies the values alone. The reference count
    // in the other base therefore starts afresh instead of being copied from a record that others
    // hold.
    return new (memory) SharedLightData(static_cast<const SharedLightValues&>(*this));
}

float SpotSphereScaleForCotangent(float spotCotangent)
{
    // The far corners of the cone's pyramid lie at range * sqrt(1 + 2 tan^2) from the apex.
    const float tangent = spotCotangent != 0.0f ? 1.0f / spotCotangent : 0.0f;
    // A spot angle of 90 degrees has cotangent 1 and tangent 1, which gives sqrt(3), about 1.73
    // times the range. At 30 degrees the tangent of 15 is about 0.268 and the scale about 1.07.
    return std::sqrt(1.0f + 2.0f * tangent * tangent);
}

TORVO_IMPLEMENT_CLASS(Light, "Light")

Light::Light(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}

// Drops just this light's reference; a render loop that still holds the record keeps it alive
// beyond the light.
Light::~Light()
{
    // Destructors may run on the deletion thread: only the atomic release happens here.
    if (m_Shared != nullptr)
        m_Shared->Release();
}

namespace
{
LightDestroyedHook s_LightDestroyed = nullptr;
} // namespace

void SetLightDestroyedHook(LightDestroyedHook hook)
{
    // There is one slot: a new hook replaces the old one, and null turns the call off.
    s_LightDestroyed = hook;
}

void Light::CleanupBeforeDestroy()
{
    // On the main thread, before the memory goes: a light that dies while linked leaves at once (also
    // while a cull holds the list), so that no walk meets it afterwards.
    Behaviour::CleanupBeforeDestroy();
    // ForgetLight instead of RemoveLight, which would queue the change during a cull and leave a
    // dying light in the list.
    if (s_LightManager != nullptr)
        s_LightManager->ForgetLight(*this);
    if (m_HaloHandle != 0 && GetHaloManager() != nullptr)
        GetHaloManager()->DeleteHalo(m_HaloHandle);
    // Cleared even when there is no manager, so that a second cleanup has nothing to delete.
    // Handle 0 means none here, while flare slot 0 is a real slot and -1 means none.
    m_HaloHandle = 0;
    if (m_FlareSlot >= 0 && PeekFlareManager() != nullptr)
        PeekFlareManager()->DeleteFlare(m_FlareSlot);
    m_FlareSlot = -1;
    if (s_LightDestroyed != nullptr)
        s_LightDestroyed(GetInstanceID());
}

void Light::Reset()
{
    // Intensity, range, spot angle, cookie size and the shadow floats get the same numbers here,
    // in the member initialisers and as the fallbacks in SanitizeSettings; change them together.
    Behaviour::Reset();
    m_Type = kLightPoint;
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_Cookie = 0;
    m_RenderMode = 0;
    m_CullingMask = 0xFFFFFFFFu;
    m_Shadows = 0;
    m_ShadowStrength = 1.0f;
    m_ShadowBias = 0.05f;
    m_ShadowNormalBias = 0.4f;
    m_ShadowNearPlane = 0.2f;
    m_ShadowResolution = -1;
    m_BakeIndex = -1;
    m_BakeMode = 0;
}

void Light::SanitizeSettings()
{
    // NaN and negative values never reach the shaders: they fall back to the defaults or clamp.
    if (!IsFiniteNumber(m_Intensity) || m_Intensity < 0.0f)
        m_Intensity = IsFiniteNumber(m_Intensity) ? 0.0f : 1.0f;
    if (!IsFiniteNumber(m_Range) || m_Range < 0.0f)
        m_Range = IsFiniteNumber(m_Range) ? 0.0f : 10.0f;
    if (!IsFiniteNumber(m_SpotAngle))
        m_SpotAngle = 30.0f;
    // Must follow the finite test: std::clamp hands a NaN back unchanged, since its comparisons
    // are false.
    m_SpotAngle = std::clamp(m_SpotAngle, kMinSpotAngle, kMaxSpotAngle);
    // Zero falls back to the default as well, unlike intensity and range, where 0 is a valid
    // value.
    if (!IsFiniteNumber(m_CookieSize) || m_CookieSize <= 0.0f)
        m_CookieSize = 10.0f;
    // Channels are tested one by one, so a NaN in red leaves green and blue as they were.
    for (float* channel : {&m_Color.r, &m_Color.g, &m_Color.b, &m_Color.a})
        if (!IsFiniteNumber(*channel))
            *channel = 0.0f;
    m_RenderMode = std::clamp(m_RenderMode, 0, 2);
    m_Shadows = std::clamp(m_Shadows, 0, 2);
    if (!IsFiniteNumber(m_ShadowStrength))
        m_ShadowStrength = 1.0f;
    m_ShadowStrength = std::clamp(m_ShadowStrength, 0.0f, 1.0f);
    if (!IsFiniteNumber(m_ShadowBias))
        m_ShadowBias = 0.05f;
    if (!IsFiniteNumber(m_ShadowNormalBias))
        m_ShadowNormalBias = 0.4f;
    if (!IsFiniteNumber(m_ShadowNearPlane))
        m_ShadowNearPlane = 0.2f;
    m_ShadowNearPlane = std::clamp(m_ShadowNearPlane, 0.1f, 10.0f);
}

void Light::CheckConsistency()
{
    Behaviour::CheckConsistency();
    SanitizeSettings();
}

void Light::AfterLoad(int32_t awakeMode)
{
    Behaviour::AfterLoad(awakeMode);
    // Runs after the base class has loaded, since stored data can hold out-of-range numbers that
    // Transfer passes through unchecked.
    SanitizeSettings();
}

void Light::AddToManager()
{
    if (s_LightManager != nullptr)
        s_LightManager->AddLight(*this);
    // Called after the list request and without regard to its outcome: there may be no manager, or
    // a running cull may have only queued the light.
    UpdateHaloAndFlare();
}

void Light::RemoveFromManager()
{
    if (s_LightManager != nullptr)
        s_LightManager->RemoveLight(*this);
    UpdateHaloAndFlare();
}

void Light::SetDrawHalo(bool draw)
{
    m_DrawHalo = draw;
    UpdateHaloAndFlare();
}

void Light::SetFlare(int32_t flareInstanceID)
{
    m_Flare = flareInstanceID;
    UpdateHaloAndFlare();
}

void Light::UpdateHaloAndFlare()
{
    UpdateLightHalo(*this);
    UpdateLightFlare(*this);
}

// The setters change just the light's fields, so the record keeps its old values until this is
// called again. A later call can replace the record, so don't keep the returned reference across
// calls; take a counted reference instead.
SharedLightData& Light::GetSharedLightData()
{
    // Copy on write: loops of an earlier cull may still read the old record.
    if (m_Shared == nullptr)
        m_Shared = SharedLightData::Create();
    else if (!m_Shared->IsSoleHolder())
    {
        // Clone before Release: once this light's reference is gone, the other holders may free
        // the old record at any moment. The copy also carries over values not rewritten below,
        // such as m_AreaSize.
        SharedLightData* fresh = m_Shared->Clone();
        m_Shared->Release();
        m_Shared = fresh;
    }
    SharedLightData& d = *m_Shared;
    d.m_InstanceID = GetInstanceID();
    d.m_Color = m_Color;
    d.m_CullingMask = m_CullingMask;
    d.m_Type = m_Type;
    d.m_Intensity = m_Intensity;
    d.m_Range = m_Range;
    d.m_SpotAngle = m_SpotAngle;
    d.m_CookieSize = m_CookieSize;
    // Clamped again because SetSpotAngle stores its argument unchecked. An angle of 90 gives a
    // half angle of 45 degrees and a cotangent of 1.
    const float halfAngle = Deg2Rad(std::clamp(m_SpotAngle, kMinSpotAngle, kMaxSpotAngle)) * 0.5f;
    d.m_SpotCotangent = std::cos(halfAngle) / std::sin(halfAngle);
    d.m_SpotSphereScale = SpotSphereScaleForCotangent(d.m_SpotCotangent);
    d.m_RenderMode = m_RenderMode;
    d.m_BakeMode = m_BakeMode;
    d.m_BakeIndex = m_BakeIndex;
    d.m_Cookie = m_Cookie;
    // Tells that an ID is set, not that it resolves to a texture.
    d.m_HasCookie = m_Cookie != 0;
    d.m_HaloEnabled = m_DrawHalo;
    d.m_ShadowType = m_Shadows;
    d.m_ShadowStrength = m_ShadowStrength;
    d.m_ShadowBias = m_ShadowBias;
    d.m_ShadowNormalBias = m_ShadowNormalBias;
    d.m_ShadowNearPlane = m_ShadowNearPlane;
    d.m_ShadowResolution = m_ShadowResolution;
    // The final colour is linear when the shaders work in linear space.
    const bool linear = IsShaderColorSpaceLinear();
    const ColorRGBAf base = linear ? ColorRGBAf(GammaToLinearSpace(m_Color.r), GammaToLinearSpace(m_Color.g),
                                                GammaToLinearSpace(m_Color.b), m_Color.a)
                                   : m_Color;
    // Intensity goes through the same conversion as the colour channels, while alpha stays
    // unconverted.
    const float intensity = linear ? GammaToLinearSpace(m_Intensity) : m_Intensity;
    // Alpha is scaled too: in gamma space the colour (1, 0.5, 0, 1) at intensity 2 gives (2, 1, 0,
    // 2).
    d.m_FinalColor =
        ColorRGBAf(base.r * intensity, base.g * intensity, base.b * intensity, base.a * intensity);
    // Linear in both cases. In gamma space m_FinalColor can't be reused, so colour and intensity
    // are converted separately and then multiplied.
    d.m_SHColor = linear ? d.m_FinalColor
                         : ColorRGBAf(GammaToLinearSpace(m_Color.r) * GammaToLinearSpace(m_Intensity),
                                      GammaToLinearSpace(m_Color.g) * GammaToLinearSpace(m_Intensity),
                                      GammaToLinearSpace(m_Color.b) * GammaToLinearSpace(m_Intensity), 1.0f);
    // The diagonal of the area plus the range, filled in for every light type. A 1 by 1 area with
    // range 10 gives about 11.41.
    d.m_AreaRange =
        std::sqrt(d.m_AreaSize[0] * d.m_AreaSize[0] + d.m_AreaSize[1] * d.m_AreaSize[1]) + m_Range;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    // Without a transform the matrices keep what the record already held, which is identity in a
    // new one.
    if (transform != nullptr)
    {
        // Leaving scale out keeps distances in light space equal to world distances, so the range
        // needs no correction for a scaled object.
        d.m_LocalToWorld = transform->GetLocalToWorldMatrixNoScale();
        d.m_LocalToWorld.InvertFull(d.m_WorldToLocal);
    }
    return d;
}

template <class TransferFunction> void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    // The enum travels as a plain int32_t; when writing, the assignment back changes nothing.
    int32_t type = static_cast<int32_t>(m_Type);
    transfer.Transfer(type, "m_Type");
    m_Type = static_cast<LightType>(type);
    StoredColor color{m_Color};
    transfer.Transfer(color, "m_Color");
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_SpotAngle, "m_SpotAngle");
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    StoredShadows shadows{m_Shadows,    m_ShadowResolution, m_ShadowStrength,
                          m_ShadowBias, m_ShadowNormalBias, m_ShadowNearPlane};
    transfer.Transfer(shadows, "m_Shadows");
    PPtr<Object> cookie = PPtr<Object>::FromInstanceID(m_Cookie);
    StoredCookie storedCookie{cookie};
    transfer.Transfer(storedCookie, "m_Cookie");
    // The light keeps an instance ID, so the temporary PPtr must be copied back by those transfers
    // that can change it: reading and remapping.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        m_Cookie = cookie.GetInstanceID();
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    StoredBitField mask{m_CullingMask};
    transfer.Transfer(mask, "m_CullingMask");
    // The stored name differs from the field name; renaming the field must leave this string
    // alone, or existing data no longer matches.
    transfer.Transfer(m_BakeMode, "m_Lightmapping");
    transfer.Transfer(m_BakeIndex, "m_BakeIndex");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo");
    // The bool before this takes less than a full word, so padding is needed before the reference
    // that follows.
    transfer.Align();
    PPtr<Object> flare = PPtr<Object>::FromInstanceID(m_Flare);
    StoredFlare storedFlare{flare};
    transfer.Transfer(storedFlare, "m_Flare");
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        m_Flare = flare.GetInstanceID();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Light)

// The light list.

LightManager::LightManager() : m_Head(new Head{nullptr, nullptr}), m_Pending(kMemDefault) {}

LightManager::~LightManager()
{
    // The lights aren't owned, so they are just detached. Next is read before the links are
    // cleared, or the walk would stop at the first light.
    for (Light* light = First(); light != nullptr;)
    {
        Light* next = Next(*light);
        light->m_ManagerPrev = light->m_ManagerNext = nullptr;
        light = next;
    }
    delete m_Head;
}

bool LightManager::IsLinked(const Light& light) const
{
    // The first light has no predecessor, just like an unlinked one; the head tells the two apart.
    return light.m_ManagerPrev != nullptr || m_Head->next == &light;
}

Light* LightManager::First() const
{
    return m_Head->next;
}

Light* LightManager::Next(const Light& light) const
{
    // Unlink clears this link, so a walk that unlinks the current light must fetch the next one
    // first.
    return light.m_ManagerNext;
}

void LightManager::Link(Light& light)
{
    // A repeated request is ignored, which keeps the count right and the chain free of loops.
    if (IsLinked(light))
        return;
    // The head's prev is the last light and its next the first. Linking A into an empty list sets
    // both to A; linking B then sets B's prev and A's next, and moves the head's prev to B.
    light.m_ManagerPrev = m_Head->prev;
    light.m_ManagerNext = nullptr;
    if (m_Head->prev != nullptr)
        m_Head->prev->m_ManagerNext = &light;
    else
        m_Head->next = &light;
    m_Head->prev = &light;
    ++m_Count;
}

void LightManager::Unlink(Light& light)
{
    if (!IsLinked(light))
        return;
    if (light.m_ManagerPrev != nullptr)
        light.m_ManagerPrev->m_ManagerNext = light.m_ManagerNext;
    else
        m_Head->next = light.m_ManagerNext;
    if (light.m_ManagerNext != nullptr)
        light.m_ManagerNext->m_ManagerPrev = light.m_ManagerPrev;
    else
        m_Head->prev = light.m_ManagerPrev;
    // Clearing both links is what makes IsLinked answer false from now on; a second Unlink then
    // does nothing.
    light.m_ManagerPrev = light.m_ManagerNext = nullptr;
    --m_Count;
}

void LightManager::AddLight(Light& light)
{
    if (m_CullingDepth > 0)
    {
        // Queued by ID and not by pointer, since the light may be destroyed before the cull ends.
        m_Pending.push_back(Pending{light.GetInstanceID(), true});
        return;
    }
    Link(light);
}

void LightManager::RemoveLight(Light& light)
{
    if (m_CullingDepth > 0)
    {
        // The light stays linked, and walks still meet it, until the outermost EndCulling.
        m_Pending.push_back(Pending{light.GetInstanceID(), false});
        return;
    }
    Unlink(light);
}

void LightManager::ForgetLight(Light& light)
{
    Unlink(light);
}

void LightManager::EndCulling()
{
    // Brackets nest: after two BeginCulling calls the first EndCulling lowers the depth to 1 and
    // keeps the queue, the second reaches 0 and applies it. A call at depth 0 does nothing.
    if (m_CullingDepth > 0 && --m_CullingDepth == 0)
        ApplyPending();
}

void LightManager::ApplyPending()
{
    // In request order, by instance ID: a light destroyed meanwhile is skipped.
    dynamic_array<Pending> pending(kMemDefault);
    // The swap empties the member queue and gives the loop an array of its own.
    pending.swap(m_Pending);
    for (const Pending& change : pending)
    {
        Light* light = dynamic_instanceID_cast<Light>(Object::IDToPointer(change.instanceID));
        if (light == nullptr)
            continue;
        // Order decides the result: an add followed by a remove of the same light leaves it
        // unlinked, while the reverse would leave it linked.
        if (change.add)
            Link(*light);
        else
            Unlink(*light);
    }
}

LightManager* GetLightManagerPtr()
{
    return s_LightManager;
}

LightManager& GetLightManager()
{
    // Requires CreateLightManager to have run; callers that can't be sure of that use
    // GetLightManagerPtr.
    return *s_LightManager;
}

void CreateLightManager()
{
    if (s_LightManager == nullptr)
        s_LightManager = new LightManager();
}

void DestroyLightManager()
{
    // The destructor clears the links of lights that remain, and the null pointer afterwards makes
    // their callbacks skip the list.
    delete s_LightManager;
    s_LightManager = nullptr;
}

void RegisterLightClassCallbacks()
{
    RegisterClassCallbacks(Light::kClassID, &Light::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
