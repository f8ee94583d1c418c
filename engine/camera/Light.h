#pragma once
// Lights: the record every light shares with the render loops (SharedLightData), the light component
// that fills it, and the engine-wide list of registered lights (LightManager).
#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/ThreadSharedObject.h"
#include "engine/objects/Behaviour.h"

#include <cstdint>

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

enum LightBakeMode : int32_t
{
    kLightBakeRealtime = 0,
    kLightBakeMixed = 1,
    kLightBakeBaked = 2,
};

// How a render loop binds a texture: device texture ID (0 for none), dimension, texel size, size and
// the decode values of its lightmap format.
struct TextureBindInfo
{
    uint32_t textureID = 0;
    int32_t dimension = 0;
    float texelSizeX = 0.0f, texelSizeY = 0.0f;
    float width = 0.0f, height = 0.0f;
    float decodeValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Fills info from the texture of this instance ID through the material texture resolver; a reference
// that resolves to nothing gives texture ID 0 and leaves the other fields as they were.
void FillTextureBindInfo(TextureBindInfo& info, int32_t textureInstanceID);

// One light's render values.
struct SharedLightValues
{
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    LightType m_Type = kLightPoint;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_AreaSize[2] = {1.0f, 1.0f};
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_SpotCotangent = 1.0f;
    float m_SpotSphereScale = 1.0f;
    int32_t m_RenderMode = 0;
    int32_t m_BakeMode = 0;
    bool m_HasCookie = false;
    bool m_HaloEnabled = false;
    int32_t m_BakeIndex = -1;
    int32_t m_Cookie = 0; // instance ID of the cookie texture
    int32_t m_ShadowType = 0;
    float m_ShadowStrength = 1.0f;
    float m_ShadowBias = 0.05f;
    float m_ShadowNormalBias = 0.4f;
    float m_ShadowNearPlane = 0.2f;
    int32_t m_ShadowResolution = -1;
    ColorRGBAf m_FinalColor = ColorRGBAf(1, 1, 1, 1);
    // What the light adds to spherical harmonics: the final colour, linear.
    ColorRGBAf m_SHColor = ColorRGBAf(1, 1, 1, 1);
    float m_AreaRange = 1.0f;
    Matrix4x4f m_LocalToWorld = Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f m_WorldToLocal = Matrix4x4f(Matrix4x4f::kIdentity);
    int32_t m_InstanceID = 0;
};

// One light's render data, shared with the render loops and job workers. A light changes it in place
// only while it is the sole holder; otherwise it makes a fresh copy.
class SharedLightData : public ThreadSharedObject, public SharedLightValues
{
public:
    static SharedLightData* Create();
    // A fresh copy with a reference count of 1.
    SharedLightData* Clone() const;
    void Release() { ThreadSharedObject::Release(kMemDefault); }
    SharedLightData(const SharedLightData&) = delete;
    SharedLightData() = default;

private:
    explicit SharedLightData(const SharedLightValues& values) : SharedLightValues(values) {}
};

// The bounding sphere of a spot light's cone around its apex, relative to its range.
float SpotSphereScaleForCotangent(float spotCotangent);

// Called with a light's instance ID when the light is destroyed (the render loops drop the command
// buffers they keep for it); null by default.
using LightDestroyedHook = void (*)(int32_t lightInstanceID);
void SetLightDestroyedHook(LightDestroyedHook hook);

class Light : public Behaviour
{
    TORVO_DECLARE_CLASS(Light, Behaviour, 108)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Light(MemoryLabel label, CreationRegistration mode);
    ~Light() override;

    void AddToManager() override;
    void RemoveFromManager() override;
    void Reset() override;
    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;

    // The shared record with the transform and settings of this moment.
    SharedLightData& GetSharedLightData();
    const SharedLightData* PeekSharedLightData() const { return m_Shared; }

    LightType GetType() const { return m_Type; }
    void SetType(LightType type) { m_Type = type; }
    ColorRGBAf GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity) { m_Intensity = intensity; }
    float GetRange() const { return m_Range; }
    void SetRange(float range) { m_Range = range; }
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle) { m_SpotAngle = angle; }
    int32_t GetCookie() const { return m_Cookie; }
    void SetCookie(int32_t textureInstanceID) { m_Cookie = textureInstanceID; }
    int32_t GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int32_t mode) { m_RenderMode = mode; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    int32_t GetShadows() const { return m_Shadows; }
    void SetShadows(int32_t type) { m_Shadows = type; }
    float GetShadowStrength() const { return m_ShadowStrength; }
    void SetShadowStrength(float strength) { m_ShadowStrength = strength; }
    float GetShadowBias() const { return m_ShadowBias; }
    void SetShadowBias(float bias) { m_ShadowBias = bias; }
    float GetShadowNormalBias() const { return m_ShadowNormalBias; }
    void SetShadowNormalBias(float bias) { m_ShadowNormalBias = bias; }
    float GetShadowNearPlane() const { return m_ShadowNearPlane; }
    void SetShadowNearPlane(float plane) { m_ShadowNearPlane = plane; }
    int32_t GetShadowResolution() const { return m_ShadowResolution; }
    void SetShadowResolution(int32_t resolution) { m_ShadowResolution = resolution; }
    int32_t GetBakeIndex() const { return m_BakeIndex; }
    void SetBakeIndex(int32_t index) { m_BakeIndex = index; }
    int32_t GetBakeMode() const { return m_BakeMode; }
    void SetBakeMode(int32_t mode) { m_BakeMode = mode; }
    // The halo the light shows and the lens flare asset it carries (instance ID, 0 for none); setting
    // either brings the light's halo record and flare slot in step.
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool draw);
    int32_t GetFlare() const { return m_Flare; }
    void SetFlare(int32_t flareInstanceID);
    // Brings the halo record and flare slot in step with the light's settings and pose.
    void UpdateHaloAndFlare();

    // The light's halo handle in the HaloManager (0: none) and flare slot in the FlareManager (-1: none).
    int32_t m_HaloHandle = 0;
    int32_t m_FlareSlot = -1;

    // The intrusive links of the LightManager's list.
    Light* m_ManagerPrev = nullptr;
    Light* m_ManagerNext = nullptr;

private:
    // Stored values out of range (NaN or negative ranges, intensities and angles) become safe ones.
    void SanitizeSettings();

    LightType m_Type = kLightPoint;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    int32_t m_Cookie = 0;
    int32_t m_RenderMode = 0;
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    int32_t m_Shadows = 0;
    float m_ShadowStrength = 1.0f;
    float m_ShadowBias = 0.05f;
    float m_ShadowNormalBias = 0.4f;
    float m_ShadowNearPlane = 0.2f;
    int32_t m_ShadowResolution = -1;
    int32_t m_BakeIndex = -1;
    int32_t m_BakeMode = 0;
    bool m_DrawHalo = false;
    int32_t m_Flare = 0;
    SharedLightData* m_Shared = nullptr;
};

// The engine-wide list of lights in registration order: a circular, doubly linked list through the
// lights themselves around a head node. While any camera culls, additions and removals wait and are
// applied when the last cull ends (ApplyPendingLightChanges).
class LightManager
{
public:
    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    void AddLight(Light& light);
    void RemoveLight(Light& light);
    // Unlinks at once, also while culling: for a light that is being destroyed. Its queued changes
    // no longer resolve and are skipped.
    void ForgetLight(Light& light);
    int32_t GetLightCount() const { return m_Count; }
    bool IsEmpty() const { return m_Count == 0; }
    // Walks go from First() until Next() answers null.
    Light* First() const;
    Light* Next(const Light& light) const;

    // Culling brackets; changes made inside are queued.
    void BeginCulling() { ++m_CullingDepth; }
    void EndCulling();
    bool IsCulling() const { return m_CullingDepth > 0; }
    int32_t GetPendingCount() const { return static_cast<int32_t>(m_Pending.size()); }

private:
    struct Head
    {
        Light* prev;
        Light* next;
    };
    struct Pending
    {
        int32_t instanceID;
        bool add;
    };
    void Link(Light& light);
    void Unlink(Light& light);
    bool IsLinked(const Light& light) const;
    void ApplyPending();

    Head* m_Head;
    int32_t m_Count = 0;
    int32_t m_CullingDepth = 0;
    dynamic_array<Pending> m_Pending;
};

LightManager* GetLightManagerPtr();
LightManager& GetLightManager();
void CreateLightManager();
void DestroyLightManager();

// Registers the class with the object system.
void RegisterLightClassCallbacks();
