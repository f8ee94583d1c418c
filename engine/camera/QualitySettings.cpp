/*
 * Defines the default quality levels, their limits and their serialized layout, and pushes the
 * level in use to the texture and LOD code. Data enters through Transfer, which also upgrades
 * older layouts, or through Reset, which installs the six defaults. AfterLoad then lets a player
 * preference choose the index and calls ApplyCurrentLevel. GetCurrent does no range check, so the
 * index has to stay inside the list; CheckConsistency and AfterLoad both bring it back into range.
 * The shared state is one apply handler, and a query registered with the material code reads the
 * current level on demand.
 */
#include "engine/camera/QualitySettings.h"

#include <algorithm>

#include "engine/camera/LODGroupManager.h"

#include "engine/core/utilities/Preferences.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/shaders/Material.h"

TORVO_IMPLEMENT_CLASS(QualitySettings, "QualitySettings")

namespace
{
// There is one slot, so a later handler replaces an earlier one. Installing a handler does not run
// it: it first sees a level at the next ApplyCurrentLevel, which skips the call while this is
// null.
QualityLevelApplyHandler g_ApplyHandler = nullptr;

// These strings serve twice: as the display names of the default levels and as the field names
// under which old data stored its six levels. Renaming one here would stop that level from being
// found in old data.
const char* const kDefaultNames[kDefaultQualityLevelCount] = {"Fastest", "Fast", "Simple", "Good", "Beautiful",
                                                              "Fantastic"};

// The cascade split vector, serialized as "Vector3f" with the node flag 0x200000 added.
struct SerializedSplit
{
    float x, y, z;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x", 0);
        transfer.Transfer(y, "y", 0);
        transfer.Transfer(z, "z", 0);
    }
};
// TransferSplit reads a Vector3f through this type, so both must hold x, y and z as three floats
// in the same order. The assertion covers the size alone.
static_assert(sizeof(SerializedSplit) == sizeof(Vector3f), "split view layout");

template <class TransferFunction> void TransferSplit(Vector3f& value, TransferFunction& transfer)
{
    SerializedSplit& view = reinterpret_cast<SerializedSplit&>(value);
    if constexpr (TransferFunction::IsTypeTreeWriter())
    {
        transfer.BeginTransfer("shadowCascade4Split", SerializedSplit::GetTypeString(), &view,
                               kMetaFlagSetting);
        // The flag is set between BeginTransfer and EndTransfer because the active node is the
        // split's own node there. After EndTransfer it would land on another node.
        transfer.GetTree().GetNode(transfer.GetActiveNode().GetIndex()).m_MetaFlag |= kMetaFlagCompoundValue;
        view.Transfer(transfer);
        transfer.EndTransfer();
    }
    else
    {
        transfer.TransferWithTypeString(view, "shadowCascade4Split", SerializedSplit::GetTypeString(),
                                        kMetaFlagSetting);
    }
}

// The upper limit wins when the limits cross: Clamp(0, 0, -1) gives -1. CheckConsistency therefore
// fills an empty list before it clamps the index to size - 1.
int32_t Clamp(int32_t value, int32_t lo, int32_t hi)
{
    return std::min(std::max(value, lo), hi);
}

// Brings hand-edited or old values into the ranges the level may hold, changing the level in
// place. CheckConsistency runs it over the whole list.
void ClampLevel(QualitySetting& level)
{
    level.pixelLightCount = std::max(level.pixelLightCount, 0);
    level.shadows = Clamp(level.shadows, 0, 2);
    level.shadowResolution = Clamp(level.shadowResolution, 0, 3);
    level.shadowProjection = Clamp(level.shadowProjection, 0, 1);
    level.shadowCascades = Clamp(level.shadowCascades, 1, 4);
    // Cascade counts are 1, 2 or 4, so a 3 drops to 2 after the range clamp.
    if (level.shadowCascades == 3)
        level.shadowCascades = 2;
    // Rounds the sample count down to 0, 2, 4 or 8: 1 becomes 0, 3 becomes 2, 6 becomes 4 and 16
    // becomes 8. Negative counts also end as 0.
    if (level.antiAliasing <= 1)
        level.antiAliasing = 0;
    else if (level.antiAliasing <= 3)
        level.antiAliasing = 2;
    else if (level.antiAliasing <= 7)
        level.antiAliasing = 4;
    else
        level.antiAliasing = 8;
    if (level.shadowDistance < 0.0f)
        level.shadowDistance = 0.0f;
    if (level.shadowNearPlaneOffset < 0.0f)
        level.shadowNearPlaneOffset = 0.0f;
    level.blendWeights = Clamp(level.blendWeights, 1, 4);
    // Three bone weights are not a choice either, so 3 falls back to 2 rather than rising to the
    // dearer 4.
    if (level.blendWeights == 3)
        level.blendWeights = 2;
    level.textureQuality = Clamp(level.textureQuality, 0, 10);
    level.anisotropicTextures = Clamp(level.anisotropicTextures, 0, 2);
    level.vSyncCount = Clamp(level.vSyncCount, 0, 2);
    // The negated test also catches NaN, for which every ordered comparison is false; a plain
    // "less than 0" test would let it through.
    if (!(level.lodBias > 0.0f))
        level.lodBias = 0.0f;
    level.maximumLODLevel = Clamp(level.maximumLODLevel, 0, 7);
}
} // namespace

// GetDefaultQualityLevel starts from these values, so whatever its table leaves out (shadow
// projection, near plane offset, cascade splits, maximum LOD level, async upload settings) is the
// same in all six defaults. The four-cascade split comes from parts that double in size: 1, 2, 4
// and 8 fifteenths add up to 1/15, 3/15, 7/15 and 1. The two-cascade split does the same with 1/3
// and 2/3.
QualitySetting::QualitySetting()
    : name("Fastest")
    , pixelLightCount(0)
    , shadows(0)
    , shadowResolution(0)
    , shadowProjection(1)
    , shadowCascades(1)
    , shadowDistance(15.0f)
    , shadowNearPlaneOffset(2.0f)
    , shadowCascade2Split(1.0f / 3.0f)
    , shadowCascade4Split(1.0f / 15.0f, 3.0f / 15.0f, 7.0f / 15.0f)
    , blendWeights(1)
    , textureQuality(1)
    , anisotropicTextures(0)
    , antiAliasing(0)
    , vSyncCount(0)
    , softParticles(false)
    , softVegetation(false)
    , realtimeReflectionProbes(false)
    , billboardsFaceCameraPosition(false)
    , lodBias(0.3f)
    , maximumLODLevel(0)
    , particleRaycastBudget(4)
    , asyncUploadTimeSlice(2)
    , asyncUploadBufferSize(4)
{
}

// Builds one default level from a table row. An index outside the table is clamped, not rejected:
// -1 gives "Fastest" and 9 gives "Fantastic".
QualitySetting GetDefaultQualityLevel(int32_t index)
{
    // Rows are filled by position, so a new field here needs a value at the same place in each row
    // and an assignment below.
    struct Column
    {
        int32_t pixelLights, shadows, resolution, cascades;
        float distance;
        int32_t blendWeights, textureQuality, anisotropic, antiAliasing, vSync;
        bool softParticles, softVegetation, probes, billboards;
        float lodBias;
        int32_t raycastBudget;
    };
    static const Column kColumns[kDefaultQualityLevelCount] = {
        {0, 0, 0, 1, 15.0f, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4},
        {0, 0, 0, 1, 20.0f, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16},
        {1, 1, 0, 1, 20.0f, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64},
        {2, 2, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256},
        {3, 2, 2, 2, 70.0f, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024},
        {4, 2, 2, 4, 150.0f, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096},
    };
    const Column& c = kColumns[Clamp(index, 0, kDefaultQualityLevelCount - 1)];
    QualitySetting level;
    level.name = kDefaultNames[Clamp(index, 0, kDefaultQualityLevelCount - 1)];
    level.pixelLightCount = c.pixelLights;
    level.shadows = c.shadows;
    level.shadowResolution = c.resolution;
    level.shadowCascades = c.cascades;
    level.shadowDistance = c.distance;
    level.blendWeights = c.blendWeights;
    level.textureQuality = c.textureQuality;
    level.anisotropicTextures = c.anisotropic;
    level.antiAliasing = c.antiAliasing;
    level.vSyncCount = c.vSync;
    level.softParticles = c.softParticles;
    level.softVegetation = c.softVegetation;
    level.realtimeReflectionProbes = c.probes;
    level.billboardsFaceCameraPosition = c.billboards;
    level.lodBias = c.lodBias;
    level.particleRaycastBudget = c.raycastBudget;
    return level;
}

// Names, order and alignment points form the serialized layout; a change to them needs a new
// version and an upgrade step like the one at the end.
template <class TransferFunction> void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", kMetaFlagSetting);
    transfer.Align();
    transfer.Transfer(pixelLightCount, "pixelLightCount", kMetaFlagSetting);
    transfer.Transfer(shadows, "shadows", kMetaFlagSetting);
    transfer.Transfer(shadowResolution, "shadowResolution", kMetaFlagSetting);
    transfer.Transfer(shadowProjection, "shadowProjection", kMetaFlagSetting);
    transfer.Transfer(shadowCascades, "shadowCascades", kMetaFlagSetting);
    transfer.Transfer(shadowDistance, "shadowDistance", kMetaFlagSetting);
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset", kMetaFlagSetting);
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split", kMetaFlagSetting);
    TransferSplit(shadowCascade4Split, transfer);
    transfer.Transfer(blendWeights, "blendWeights", kMetaFlagSetting);
    transfer.Transfer(textureQuality, "textureQuality", kMetaFlagSetting);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kMetaFlagSetting);
    transfer.Transfer(antiAliasing, "antiAliasing", kMetaFlagSetting);
    transfer.Transfer(softParticles, "softParticles", kMetaFlagSetting);
    transfer.Transfer(softVegetation, "softVegetation", kMetaFlagSetting | kMetaFlagHidden);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes", kMetaFlagSetting);
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition", kMetaFlagSetting);
    // The four switches above take one byte apiece; aligning here keeps the following integers on
    // a four-byte boundary even if a switch is added.
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", kMetaFlagSetting);
    transfer.Transfer(lodBias, "lodBias", kMetaFlagSetting);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kMetaFlagSetting);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", kMetaFlagSetting);
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice", kMetaFlagSetting);
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize", kMetaFlagSetting);
    transfer.Align();
    // Levels saved before vertical sync had a count stored a switch.
    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        if (transfer.IsVersionAtMost(1))
        {
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            // The switch counts only when the old data really held it. Without this test its local
            // default would overwrite vSyncCount with 0.
            if (transfer.DidReadLastProperty())
                vSyncCount = syncToVBL ? 1 : 0;
        }
    }
}

template <class TransferFunction> void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        // Runs before the list itself is transferred, so a list present in the data still takes
        // precedence over the levels gathered here.
        if (transfer.IsVersionAtMost(3))
        {
            // The six levels were separate fields; each one present overwrites its default.
            std::vector<QualitySetting> levels;
            for (int32_t i = 0; i != kDefaultQualityLevelCount; ++i)
            {
                levels.push_back(GetDefaultQualityLevel(i));
                transfer.Transfer(levels.back(), kDefaultNames[i]);
            }
            // Data of version 2 or lower gets shadow projection 0 in place of the default 1,
            // whatever was read into the level.
            if (transfer.IsVersionAtMost(2))
                for (QualitySetting& level : levels)
                    level.shadowProjection = 0;
            m_QualitySettings = levels;
        }
    }
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kMetaFlagSetting);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", kMetaFlagSetting);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel", 0);
    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        if (transfer.IsVersionAtMost(4))
        {
            // The level in use came from per-platform defaults; the mobile one is kept.
            int32_t standalone = 3, webPlayer = 3, mobile = 2, editor = 3;
            transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
            transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
            transfer.Transfer(mobile, "m_DefaultMobileQuality");
            transfer.Transfer(editor, "m_EditorQuality");
            // Replaces the index read above. When the old data has no mobile entry, the local
            // default 2 selects "Simple" in a six-level list.
            m_CurrentQuality = mobile;
            // The default names are restored just for a list of exactly six, where position tells
            // which level is which; a list of another length keeps its own names.
            if (m_QualitySettings.size() == (size_t)kDefaultQualityLevelCount)
                for (int32_t i = 0; i != kDefaultQualityLevelCount; ++i)
                    m_QualitySettings[(size_t)i].name = kDefaultNames[i];
        }
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

QualitySettings::QualitySettings(MemoryLabel label, CreationRegistration mode)
    : GlobalGameManager(label, mode), m_StrippedMaximumLODLevel(0), m_CurrentQuality(0)
{
}

// Leaves "Fantastic", index 5, as the level in use. The stripped LOD level is not touched.
void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings.clear();
    for (int32_t i = 0; i != kDefaultQualityLevelCount; ++i)
        m_QualitySettings.push_back(GetDefaultQualityLevel(i));
    m_CurrentQuality = kDefaultQualityLevelCount - 1;
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    // An empty list gets a single "Good" level, so GetCurrent has something to return and the
    // index clamp below has a valid upper limit of 0.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(GetDefaultQualityLevel(3));
    for (QualitySetting& level : m_QualitySettings)
        ClampLevel(level);
    m_CurrentQuality = Clamp(m_CurrentQuality, 0, (int32_t)m_QualitySettings.size() - 1);
}

void QualitySettings::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    if (m_QualitySettings.empty())
        CheckConsistency();
    // The loaded index is the fallback when no preference is stored. With six levels a stored 9
    // becomes 5 and a stored -2 becomes 0.
    const int32_t stored = GetIntPreference(kGraphicsQualityPreference, m_CurrentQuality);
    m_CurrentQuality = stored < 0 ? 0 : std::min(stored, (int32_t)m_QualitySettings.size() - 1);
    ApplyCurrentLevel();
}

void QualitySettings::ApplyCurrentLevel()
{
    if (m_QualitySettings.empty())
        return;
    // Textures first (their handler), then the level of detail.
    if (g_ApplyHandler != nullptr)
        g_ApplyHandler(GetCurrent(), m_StrippedMaximumLODLevel);
    const QualitySetting& level = GetCurrent();
    LODGroupManager& lod = GetLODGroupManager();
    // The larger limit wins: a level asking for 0 in a build stripped up to 2 uses 2, because the
    // finer levels are no longer there to draw.
    lod.SetLODBias(level.lodBias);
    // The player's world is always playing, so the levels stripped from the build stay out of use.
    lod.SetMaximumLODLevel(std::max(level.maximumLODLevel, m_StrippedMaximumLODLevel));
}

// Writes into the current level itself, so the change lasts until it is set again. The reflection
// probe capture relies on this to swap in a distance and put the old one back.
void QualitySettings::SetShadowDistance(float distance)
{
    if (m_QualitySettings.empty())
        return;
    m_QualitySettings[(size_t)m_CurrentQuality].shadowDistance = distance < 0.0f ? 0.0f : distance;
}

void SetQualityLevelApplyHandler(QualityLevelApplyHandler handler)
{
    g_ApplyHandler = handler;
}

QualitySettings* GetQualitySettingsPtr()
{
    return dynamic_instanceID_cast<QualitySettings>(GetManagerFromContext(kQualitySettings));
}

namespace
{
// The pass switches of the current level, for materials deciding whether a pass may render.
PassQualitySwitches CurrentPassQualitySwitches()
{
    // Keeps the default switches while there is no manager or no level. The level is looked up on
    // each query, so a change of level needs no notification.
    PassQualitySwitches switches;
    if (const QualitySettings* quality = GetQualitySettingsPtr(); quality != nullptr && quality->HasLevels())
        switches.softVegetation = quality->GetCurrent().softVegetation;
    return switches;
}
} // namespace

void RegisterQualitySettingsClassCallbacks()
{
    SetPassQualitySwitchesQuery(&CurrentPassQualitySwitches);
    RegisterClassCallbacks(QualitySettings::kClassID, &QualitySettings::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
