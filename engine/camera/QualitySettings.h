#pragma once
// QualitySettings: the list of quality levels and the level in use, a global manager in context slot
// 11 loaded before graphics. Rendering, shadows, skinning, texture upload, particles and LOD read the
// current level's values.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math/Vector3.h"
#include "engine/objects/GameManager.h"

struct QualitySetting
{
    std::string name;
    int32_t pixelLightCount;
    int32_t shadows;
    int32_t shadowResolution;
    int32_t shadowProjection;
    int32_t shadowCascades;
    float shadowDistance;
    float shadowNearPlaneOffset;
    float shadowCascade2Split;
    Vector3f shadowCascade4Split;
    int32_t blendWeights;
    int32_t textureQuality;
    int32_t anisotropicTextures;
    int32_t antiAliasing;
    int32_t vSyncCount;
    bool softParticles;
    bool softVegetation;
    bool realtimeReflectionProbes;
    bool billboardsFaceCameraPosition;
    float lodBias;
    int32_t maximumLODLevel;
    int32_t particleRaycastBudget;
    int32_t asyncUploadTimeSlice;
    int32_t asyncUploadBufferSize;

    // The "Fastest" level.
    QualitySetting();

    static const char* GetTypeString() { return "QualitySetting"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The six default levels, lowest first: "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic".
constexpr int32_t kDefaultQualityLevelCount = 6;
QualitySetting GetDefaultQualityLevel(int32_t index);

// What applying a level pushes to the texture and LOD subsystems; they install their handler when
// they exist. `strippedMaximumLODLevel` applies while the world is playing.
typedef void (*QualityLevelApplyHandler)(const QualitySetting& level, int32_t strippedMaximumLODLevel);
void SetQualityLevelApplyHandler(QualityLevelApplyHandler handler);

// The player preference that picks the level at load.
constexpr const char* kGraphicsQualityPreference = "TorvoGraphicsQuality";

class QualitySettings : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(QualitySettings, GlobalGameManager, 47)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    QualitySettings(MemoryLabel label, CreationRegistration mode);
    ~QualitySettings() override {}

    void AfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Pushes the current level to the engine; called after load and after every scene load.
    void ApplyCurrentLevel();

    const QualitySetting& GetCurrent() const { return m_QualitySettings[(size_t)m_CurrentQuality]; }
    bool HasLevels() const { return !m_QualitySettings.empty(); }
    int32_t GetCurrentIndex() const { return m_CurrentQuality; }
    void SetCurrentIndex(int32_t index) { m_CurrentQuality = index; }
    std::vector<QualitySetting>& GetLevels() { return m_QualitySettings; }
    int32_t GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }

    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    // Negative distances are stored as 0.
    void SetShadowDistance(float distance);

private:
    std::vector<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel;
    int32_t m_CurrentQuality;
};

QualitySettings* GetQualitySettingsPtr();

void RegisterQualitySettingsClassCallbacks();
