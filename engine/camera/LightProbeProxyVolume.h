#pragma once
// Light-probe proxy volumes: a box around the renderers below a game object (or a custom box) in which
// the light probes are sampled on a grid of up to 32 x 32 x 32 cells, so that a large renderer (light-probe
// usage 2) takes probe lighting that varies across it. Each resample writes the L0 and L1 harmonics of
// every cell into the back one of two grids ("LPPV_SHCoefficients", four texels per cell row block) and
// then shows it. The global manager keeps the volumes, updates them once per frame and answers which
// volume serves a renderer.
#include <cstdint>
#include <vector>

#include "engine/core/math/AABB.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/objects/Behaviour.h"

class BaseRenderer;
class Transform;

// What a draw of a renderer in a volume binds: the volume's grid, box and matrix.
struct LightProbeProxyVolumeRenderRecord
{
    int32_t textureID = 0;
    float texelSizeX = 1.0f;
    Vector3f sampleBoxCenter{0, 0, 0};
    Vector3f sampleBoxHalfSize{0, 0, 0};
    Matrix4x4f worldToVolume = Matrix4x4f(Matrix4x4f::kIdentity);
    bool localSpace = true;
};
// The record of nodes without a volume: the built-in 3D texture, an endless box, identity.
LightProbeProxyVolumeRenderRecord DefaultProxyVolumeRenderRecord();

// The grids' device side, installed by the texture classes (which sit above this module): a Texture3D
// of four floats per texel made, filled and freed by instance ID. Without hooks the grids stay on the CPU
// and records name the built-in texture.
struct ProxyVolumeTextureHooks
{
    // A new "LPPV_SHCoefficients" texture (instance ID, 0 on failure).
    int32_t (*create)(int32_t width, int32_t height, int32_t depth) = nullptr;
    // Replaces its texels (width * height * depth * 4 floats) and uploads them without mipmaps.
    void (*upload)(int32_t instanceID, const float* texels) = nullptr;
    void (*destroy)(int32_t instanceID) = nullptr;
    // The device texture ID and 1 / width of the texture.
    bool (*describe)(int32_t instanceID, int32_t& textureID, float& texelSizeX) = nullptr;
    // The built-in 3D texture's device ID.
    int32_t (*defaultTextureID)() = nullptr;
};
void SetProxyVolumeTextureHooks(const ProxyVolumeTextureHooks& hooks);

class LightProbeProxyVolume : public Behaviour
{
    TORVO_DECLARE_CLASS(LightProbeProxyVolume, Behaviour, 259)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int32_t kMaxResolution = 32;

    LightProbeProxyVolume(MemoryLabel label, CreationRegistration mode);
    ~LightProbeProxyVolume() override;

    void AddToManager() override;
    void RemoveFromManager() override;
    void Reset() override;
    void CheckConsistency() override;
    void CleanupBeforeDestroy() override;

    // The frame's steps (the manager runs them in order).
    void UpdateVolume(int32_t index, bool enabled);
    void UpdateBounds();
    void UpdateResolution();
    void ResampleProbes();
    LightProbeProxyVolumeRenderRecord FillRenderRecord() const;

    // The sample box: the volume box, widened in probe position mode 0 so that the outer samples lie on
    // its faces.
    void GetSampleBox(Vector3f& center, Vector3f& halfSize) const;
    Matrix4x4f GetVolumeToWorldMatrix() const;
    Matrix4x4f GetWorldToVolumeMatrix() const;

    int32_t GetBoundingBoxMode() const { return m_BoundingBoxMode; }
    void SetBoundingBoxMode(int32_t mode) { m_BoundingBoxMode = mode; }
    void SetResolutionMode(int32_t mode) { m_ResolutionMode = mode; }
    int32_t GetRefreshMode() const { return m_RefreshMode; }
    void SetRefreshMode(int32_t mode) { m_RefreshMode = mode; }
    void SetCustomResolution(int32_t x, int32_t y, int32_t z)
    {
        m_CustomResolution[0] = x, m_CustomResolution[1] = y, m_CustomResolution[2] = z;
    }
    void SetProbeDensity(float density) { m_ProbeDensity = density; }
    void SetCustomBox(const Vector3f& size, const Vector3f& origin)
    {
        m_CustomBoxSize = size;
        m_CustomBoxOrigin = origin;
    }
    const Vector3f& GetCustomBoxSize() const { return m_CustomBoxSize; }
    const Vector3f& GetCustomBoxOrigin() const { return m_CustomBoxOrigin; }
    void SetProbePositionMode(int32_t mode) { m_ProbePositionMode = mode; }
    const Vector3f& GetBoxCenter() const { return m_BoxCenter; }
    const Vector3f& GetBoxHalfSize() const { return m_BoxHalfSize; }
    const AABB& GetWorldBounds() const { return m_WorldBounds; }
    int32_t GetResolution(int32_t axis) const { return m_Resolution[axis]; }
    int32_t GetVolumeIndex() const { return m_VolumeIndex; }
    bool IsDirty() const { return m_Dirty; }
    void SetDirty() { m_Dirty = true; }
    // The grid shown now (4·X·Y·Z texels of four floats; empty before the first resample).
    const std::vector<float>& GetFrontTexels() const { return m_Texels[m_FrontTexture]; }
    int32_t GetFrontTextureID() const { return m_Textures[m_FrontTexture]; }

    // The power of two closest to v (ties to the larger; 0 for 0).
    static uint32_t ClosestPowerOfTwo(uint32_t v);

private:
    // The box of the renderers below the volume with usage 2, in volume-local space or in world space.
    MinMaxAABB EncapsulateRendererBounds(bool local) const;
    void InitCustomBounds();
    void UpdateTextures();
    void UploadTexture();
    int32_t FindStartTetrahedron() const;

    int32_t m_BoundingBoxMode = 0;
    int32_t m_ResolutionMode = 0;
    int32_t m_RefreshMode = 0;
    int32_t m_CustomResolution[3] = {4, 4, 4};
    float m_ProbeDensity = 1.0f;
    Vector3f m_CustomBoxSize;
    Vector3f m_CustomBoxOrigin{0, 0, 0};
    int32_t m_ProbePositionMode = 0;
    Vector3f m_BoxCenter{0, 0, 0};
    Vector3f m_BoxHalfSize{0.5f, 0.5f, 0.5f};
    AABB m_WorldBounds;
    int32_t m_Resolution[3] = {1, 1, 1};
    int16_t m_VolumeIndex = -1;
    int32_t m_Textures[2] = {0, 0};
    std::vector<float> m_Texels[2];
    uint8_t m_FrontTexture = 0;
    bool m_Dirty = true;
};

class LightProbeProxyVolumeManager
{
public:
    static void Create();
    static void Destroy();

    void AddVolume(LightProbeProxyVolume& volume);
    void RemoveVolume(LightProbeProxyVolume& volume);
    int32_t GetVolumeCount() const { return (int32_t)m_Volumes.size(); }
    bool IsEnabled() const { return m_Enabled; }

    // Once per frame on the main thread, before the renderers' nodes are filled.
    void Update();
    // The volume index serving a renderer with light-probe usage 2, or -1.
    int32_t FindVolumeForRenderer(const BaseRenderer& renderer) const;
    const std::vector<LightProbeProxyVolumeRenderRecord>& GetRenderRecords() const { return m_Records; }
    // The device supports 3D textures of four floats per texel and shader level 40.
    static bool IsSupported();
    // Volumes that resample on demand resample after the probes changed.
    static void OnLightProbesUpdated();

private:
    void BeginFrame();

    std::vector<LightProbeProxyVolume*> m_Volumes;
    std::vector<LightProbeProxyVolumeRenderRecord> m_Records;
    bool m_Enabled = false;
};
LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManagerPtr();

void RegisterLightProbeProxyVolumeClassCallbacks();
