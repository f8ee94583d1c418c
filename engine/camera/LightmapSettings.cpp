/*
 * Holds a scene's baked lightmap slots, light probe reference, GI settings and realtime mapping,
 * and keeps renderers' lightmap indices matched to the slots as scenes come and go. Loading fills
 * the serialized fields through Transfer, and AfterLoad then turns the slots into texture IDs
 * inside a reference-counted block shared with render jobs. Writers of that block first call
 * MakeSharedDataUnique, so a snapshot already handed out stays unchanged. Scene callbacks drive
 * the rest: an additive load appends slots and shifts the new renderers' indices up, an unload
 * erases slots and shifts later indices down, and a change of active scene copies the state to the
 * next manager.
 */
#include "engine/camera/LightmapSettings.h"

#include <algorithm>
#include <string>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/LightingSerializeTraits.h"
#include "engine/camera/RenderSettings.h"
#include "engine/camera/StoredFields.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/AwakeFromLoadQueue.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/serialize/MathSerializeTraits.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderPropertySheet.h"

TORVO_IMPLEMENT_CLASS(LightmapSettings, "LightmapSettings")

namespace
{
// Lightmap indices at or above these are markers ("not lightmapped" and the like), never moved.
constexpr uint32_t kFirstIndexMarker = 0xFFFE;
constexpr uint32_t kLastMovableIndex = 0xFFFD;
// Where slot 25 sits among a scene's four settings managers.
constexpr int32_t kSceneLightmapSettingsIndex = kLightmapSettings - kSceneSettings;

// Both callbacks are optional and are tested for null where they are called.
LightmapRealtimeGIHooks s_RealtimeGI;
LightmapRendererLookup s_RendererLookup = nullptr;

struct LightProbesTag
{
    static constexpr const char* kName = "PPtr<LightProbes>";
};
struct ObjectTag
{
    static constexpr const char* kName = "PPtr<Object>";
};

// Modes 1 and 5 merge the loaded scene into the active settings; with other values OnSceneLoaded
// treats the active manager's slots as belonging to the loaded scene alone.
bool IsAdditiveLoad(int32_t loadMode)
{
    return loadMode == 1 || loadMode == 5;
}

// Walks the queue's lists in order and skips empty items. The visitor cannot stop the walk, so a
// search for the first match has to remember that it has found one.
template <class Visit> void ForEachLoadedObject(AwakeFromLoadQueue& objects, Visit visit)
{
    for (int32_t list = 0; list < AwakeFromLoadQueue::kListCount; ++list)
        for (const AwakeFromLoadQueue::Item& item : objects.GetList(list))
            if (item.object != nullptr)
                visit(*item.object);
}

// Finds the settings belonging to one given scene, where GetLightmapSettingsPtr finds those of the
// current context. Returns null for a null scene, an unset manager ID or an object of another
// class.
LightmapSettings* SceneLightmapSettings(Scene* scene)
{
    if (scene == nullptr)
        return nullptr;
    const int32_t id = scene->GetSettingsManager(kSceneLightmapSettingsIndex);
    return id != 0 ? dynamic_instanceID_cast<LightmapSettings>(DereferencePPtr(id)) : nullptr;
}

// Moves an index up by the slots before it; markers stay, and no index grows into them.
void ShiftUp(uint16_t& index, uint32_t offset)
{
    // The sum is formed in 32 bits, so it is clamped before it could wrap: index 3 with offset 10
    // becomes 13, while 0xFFF0 with offset 0x20 gives 0x10010 and ends at 0xFFFD.
    if (index < kFirstIndexMarker)
        index = static_cast<uint16_t>(std::min<uint32_t>(index + offset, kLastMovableIndex));
}

// Moves an index from the shift's start on down by its count; markers and earlier indices stay.
void ShiftDown(uint16_t& index, const LightmapIndexShift& shift)
{
    // The start is in the numbering from before the removal. With start 5 and count 2, index 7
    // becomes 5, 5 becomes 3 and 4 stays.
    if (shift.moves && index >= shift.start && index <= kLastMovableIndex)
        index = static_cast<uint16_t>(index - shift.count);
}
} // namespace

// Stored forms of the settings' records.
template <> struct SerializeTraits<LightmapData>
{
    typedef LightmapData value_type;
    static const char* GetTypeString() { return "LightmapData"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // The wrappers refer to the record's own references, so a read or a remap lands in the
        // record without being copied back.
        StoredRef<Texture2DTag> lightmap{data.m_Lightmap}, indirect{data.m_IndirectLightmap};
        transfer.Transfer(lightmap, "m_Lightmap");
        transfer.Transfer(indirect, "m_IndirectLightmap");
    }
};

template <> struct SerializeTraits<EnlightenRendererInformation>
{
    typedef EnlightenRendererInformation value_type;
    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    static constexpr bool IsBasicType() { return false; }
    // True although the record keeps a plain ID, because the renderer is transferred as an object
    // reference.
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // The record holds a bare instance ID but the stored form is a reference, so the ID
        // travels through a temporary PPtr. It is copied back in every transfer mode, which lets a
        // remapped ID reach the record as well as one that was read.
        PPtr<Object> renderer;
        renderer.SetInstanceID(data.renderer);
        StoredRef<ObjectTag> stored{renderer};
        transfer.Transfer(stored, "renderer");
        data.renderer = renderer.GetInstanceID();
        transfer.Transfer(data.dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
        transfer.Transfer(data.systemId, "systemId");
        transfer.Transfer(data.instanceHash, "instanceHash");
    }
};

template <> struct SerializeTraits<EnlightenSystemInformation>
{
    typedef EnlightenSystemInformation value_type;
    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        // Stored unsigned; an index past the lists is skipped by the mapping's own checks.
        uint32_t rendererIndex = static_cast<uint32_t>(data.rendererIndex);
        // The casts keep the bit pattern in both directions, so a stored 0xFFFFFFFF is -1 in
        // memory and is written out again as 0xFFFFFFFF.
        uint32_t rendererSize = static_cast<uint32_t>(data.rendererSize);
        transfer.Transfer(rendererIndex, "rendererIndex");
        transfer.Transfer(rendererSize, "rendererSize");
        data.rendererIndex = static_cast<int32_t>(rendererIndex);
        data.rendererSize = static_cast<int32_t>(rendererSize);
        transfer.Transfer(data.atlasIndex, "atlasIndex");
        transfer.Transfer(data.atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(data.atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(data.inputSystemHash, "inputSystemHash");
        transfer.Transfer(data.radiositySystemHash, "radiositySystemHash");
    }
};

template <> struct SerializeTraits<EnlightenSystemAtlasInformation>
{
    typedef EnlightenSystemAtlasInformation value_type;
    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.atlasSize, "atlasSize");
        transfer.Transfer(data.atlasHash, "atlasHash");
        transfer.Transfer(data.firstSystemId, "firstSystemId");
    }
};

template <> struct SerializeTraits<EnlightenTerrainChunksInformation>
{
    typedef EnlightenTerrainChunksInformation value_type;
    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.firstSystemId, "firstSystemId");
        transfer.Transfer(data.numChunksInX, "numChunksInX");
        transfer.Transfer(data.numChunksInY, "numChunksInY");
    }
};

namespace
{
// Gives the mapping a stored form without adding one to its class. It holds a reference, so values
// read go straight into the manager's mapping, which must outlive the view.
struct MappingView
{
    EnlightenSceneMapping& mapping;
    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The order and the names of these fields are the stored layout. The scene groups are not
        // stored; they are set up from the scene handle once a scene has loaded.
        transfer.Transfer(mapping.m_Renderers, "m_Renderers");
        transfer.Transfer(mapping.m_Systems, "m_Systems");
        transfer.Transfer(mapping.m_Probesets, "m_Probesets");
        transfer.Transfer(mapping.m_SystemAtlases, "m_SystemAtlases");
        transfer.Transfer(mapping.m_TerrainChunks, "m_TerrainChunks");
        // The lookup is derived from the renderer list, so it has to be rebuilt once that list has
        // been replaced.
        if constexpr (TransferFunction::IsReading())
            mapping.RebuildRendererLookup();
    }
};

struct GISettingsView
{
    GISettings& settings;
    static const char* GetTypeString() { return "GISettings"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(settings.m_BounceScale, "m_BounceScale");
        transfer.Transfer(settings.m_IndirectOutputScale, "m_IndirectOutputScale");
        transfer.Transfer(settings.m_AlbedoBoost, "m_AlbedoBoost");
        transfer.Transfer(settings.m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
        transfer.Transfer(settings.m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
        transfer.Transfer(settings.m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
        transfer.Transfer(settings.m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
        // Restores the stream's alignment after the flags; reading and writing must both do this
        // at the same place or the fields that follow are misplaced.
        transfer.Align();
        if constexpr (TransferFunction::IsSafeBinaryReader())
        {
            // Older data is converted only by the safe reader, which can look up a field by a name
            // that the current layout no longer has.
            if (transfer.IsVersionAtMost(1))
            {
                // The mode was a flag: dynamic environment lighting (0) or not (1).
                bool dynamicEnvironment = true;
                transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
                // A stored false gives mode 1 and a stored true gives 0. If the old field is
                // absent, the mode is 0 as well.
                settings.m_EnvironmentLightingMode =
                    transfer.DidReadLastProperty() && !dynamicEnvironment ? 1u : 0u;
            }
        }
    }
};
} // namespace

void SetLightmapRealtimeGIHooks(const LightmapRealtimeGIHooks& hooks)
{
    s_RealtimeGI = hooks;
}

// Passing null removes the lookup. LookUpLightmapRenderer then returns null for every object, and
// merging or unloading scenes leaves renderer indices alone.
void SetLightmapRendererLookup(LightmapRendererLookup lookup)
{
    s_RendererLookup = lookup;
}

BaseRenderer* LookUpLightmapRenderer(Object& object)
{
    return s_RendererLookup != nullptr ? s_RendererLookup(object) : nullptr;
}

// An unset texture and one that cannot be resolved both fall back to the black texture, so a
// lightmap slot keeps its place and the indices after it stay valid. If black cannot be resolved
// either, the result is 0.
uint32_t GetTextureIDOrBlack(int32_t textureInstanceID)
{
    ShaderTextureInfo info{};
    if (textureInstanceID != 0 && ResolveMaterialTexture(textureInstanceID, info))
        return info.textureID;
    ShaderTextureInfo black{};
    const int32_t blackID = LookUpEngineTexture("TorvoBlack");
    return blackID != 0 && ResolveMaterialTexture(blackID, black) ? black.textureID : 0u;
}

LightmapSettings::LightmapSettings(MemoryLabel label, CreationRegistration mode)
    : LevelGameManager(label, mode)
{
    // The block may already have other holders, so even the first write has to go through
    // MakeSharedDataUnique. Later methods use the pointer without a null check.
    GetOrCreateSharedLightmapData(m_SharedData);
    ResetGISettings(m_GISettings);
}

LightmapSettings::~LightmapSettings()
{
    // Gives up this manager's reference only; a holder that got the block from AcquireSharedData
    // keeps it alive until its own release.
    m_SharedData->Release();
}

// Only the CPU usage and the GI settings return to defaults here; the slots, probes and mapping
// are not touched by this body.
void LightmapSettings::Reset()
{
    Super::Reset();
    m_RuntimeCPUUsage = 25;
    ResetGISettings(m_GISettings);
}

template <class TransferFunction> void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    // Whatever writes into the manager must not reach a snapshot a render job holds.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        MakeSharedDataUnique();
    MappingView mapping{m_EnlightenSceneMapping};
    transfer.Transfer(mapping, "m_EnlightenSceneMapping");
    StoredRef<LightProbesTag> probes{m_LightProbes};
    transfer.Transfer(probes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    // The mode lives in the shared block, not in a member, so it passes through a local and is put
    // back only when reading. The slots read above reach the block later, in AfterLoad.
    int32_t lightmapsMode = m_SharedData->GetLightmapsMode();
    transfer.Transfer(lightmapsMode, "m_LightmapsMode");
    transfer.Align();
    GISettingsView gi{m_GISettings};
    transfer.Transfer(gi, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    if constexpr (TransferFunction::IsReading())
        m_SharedData->SetLightmapsMode(lightmapsMode);
    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        // These overrides must follow the assignments above, or the values just read would replace
        // them. Data of version 3 or lower gets mode 1 whatever it stored, and version 1 or lower
        // also gets baked lightmaps switched on.
        if (transfer.IsVersionAtMost(3))
            m_SharedData->SetLightmapsMode(1);
        if (transfer.IsVersionAtMost(1))
            m_GISettings.m_EnableBakedLightmaps = true;
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

void LightmapSettings::AfterLoad(int32_t awakeMode)
{
    Super::AfterLoad(awakeMode);
    // Texture IDs are resolved here and not during Transfer, which only brings in the references.
    RebuildLightmapTextures();
}

// Copy on write for the shared block. A sole holder writes in place; otherwise the whole content
// moves to a new block, and the other holders go on reading the old one. Block pointers taken
// before this call may no longer be the manager's.
void LightmapSettings::MakeSharedDataUnique()
{
    if (m_SharedData->IsSoleHolder())
        return;
    SharedLightmapSettingsData* copy = LabeledNew<SharedLightmapSettingsData>(kMemRenderer);
    copy->SetState(m_SharedData->GetState());
    copy->SetLightmapsMode(m_SharedData->GetLightmapsMode());
    copy->SetLightmaps(m_SharedData->GetLightmaps(), m_SharedData->GetLightmapCount());
    copy->SetRealtimeLightmaps(m_SharedData->GetRealtimeLightmaps(),
                               m_SharedData->GetRealtimeLightmapCount());
    // The old block is released only after the copy, since the texture arrays passed above belong
    // to it. The new block is stored without an AddRef, its first reference being the manager's.
    m_SharedData->Release();
    m_SharedData = copy;
}

// The returned pointer carries a reference that the caller must release. While it is held, the
// manager's next write goes to a fresh copy, so the caller sees a stable snapshot.
SharedLightmapSettingsData* LightmapSettings::AcquireSharedData()
{
    m_SharedData->AddRef();
    return m_SharedData;
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    const int32_t id = m_LightProbes.GetInstanceID();
    return id != 0 ? dynamic_instanceID_cast<LightProbes>(DereferencePPtr(id)) : nullptr;
}

// Asks only for probe positions; probes without a tetrahedral mesh pass here and fail
// HasLightProbeTetrahedra.
bool LightmapSettings::HasLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetData().GetProbeCount() > 0;
}

bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && !probes->GetData().tetrahedra.empty();
}

void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    MakeSharedDataUnique();
    m_SharedData->SetLightmapsMode(mode);
}

void LightmapSettings::SetLightmaps(const std::vector<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildLightmapTextures();
}

// Replaces only the realtime textures in the shared block. They have no serialized counterpart
// among the slots, so RebuildLightmapTextures does not restore them.
void LightmapSettings::SetRealtimeLightmapTextures(
    const SharedLightmapSettingsData::RealtimeLightmapTextures* textures, int32_t count)
{
    MakeSharedDataUnique();
    m_SharedData->SetRealtimeLightmaps(textures, count);
}

// The first slot's main texture speaks for all slots. If there is no slot, or its texture is unset
// or cannot be resolved, the fixed values below are used.
Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    ShaderTextureInfo info{};
    if (!m_Lightmaps.empty() && m_Lightmaps[0].m_Lightmap.GetInstanceID() != 0 &&
        ResolveMaterialTexture(m_Lightmaps[0].m_Lightmap.GetInstanceID(), info))
        return Vector4f(info.hdrDecode[0], info.hdrDecode[1], info.hdrDecode[2], info.hdrDecode[3]);
    // A plain (usage 0) texture in gamma space.
    return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
}

// Read from the current color space at each call: linear gives (5, 1, 0, 0), gamma gives (5,
// 0.45454547, 0, 0).
Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues()
{
    return Vector4f(5.0f, IsShaderColorSpaceLinear() ? 1.0f : 0.45454547f, 0.0f, 0.0f);
}

// Must run after any change to m_Lightmaps. It writes one ID pair per slot in slot order, so a
// renderer's index means the same in both lists; an empty list passes a count of zero.
void LightmapSettings::RebuildLightmapTextures()
{
    MakeSharedDataUnique();
    std::vector<SharedLightmapSettingsData::LightmapTextures> ids(m_Lightmaps.size());
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
        ids[i] = {GetTextureIDOrBlack(m_Lightmaps[i].m_Lightmap.GetInstanceID()),
                  GetTextureIDOrBlack(m_Lightmaps[i].m_IndirectLightmap.GetInstanceID())};
    m_SharedData->SetLightmaps(ids.data(), static_cast<int32_t>(ids.size()));
}

// Adds a scene's slots as one block and records the range for its unload. It is all or nothing:
// past the limit it logs an error and changes neither slots nor ranges. An empty list succeeds but
// records no range, so RemoveSceneLightmaps later finds nothing for that scene.
bool LightmapSettings::AppendLightmaps(int32_t sceneHandle, const std::vector<LightmapData>& lightmaps)
{
    if (lightmaps.empty())
        return true;
    const size_t existing = m_Lightmaps.size();
    if (lightmaps.size() + existing > static_cast<size_t>(kMaxLightmaps))
    {
        ReportLogEntry("Can't append " + std::to_string(lightmaps.size()) +
                           " lightmaps, since that would exceed the " + std::to_string(kMaxLightmaps) +
                           " lightmaps limit. ",
                       __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    // The range starts at the size taken before the insert: with 3 slots present and 2 added it is
    // first 3, count 2.
    m_SceneLightmapRanges.push_back(
        {sceneHandle, static_cast<int32_t>(existing), static_cast<int32_t>(lightmaps.size())});
    RebuildLightmapTextures();
    return true;
}

// Erases a scene's slots and returns the shift that remaining renderers need. With ranges of 3, 2
// and 4 slots, removing the second erases slots 3 and 4, moves the third range from 5 to 3 and
// returns start 5, count 2. A scene without a range returns a shift that moves nothing.
LightmapIndexShift LightmapSettings::RemoveSceneLightmaps(int32_t sceneHandle)
{
    const auto range = std::find_if(m_SceneLightmapRanges.begin(), m_SceneLightmapRanges.end(),
                                    [&](const LightmapSceneRange& r) { return r.scene == sceneHandle; });
    if (range == m_SceneLightmapRanges.end())
        return {};
    // The range is checked against the slots: one from a bundle may point past them.
    const size_t first = std::min(static_cast<size_t>(std::max(range->firstIndex, 0)), m_Lightmaps.size());
    // Limited to what remains after the clamped start: with 5 slots, a range starting at 8 gives
    // start 5 and count 0, so the erase below does nothing.
    const size_t count = std::min(static_cast<size_t>(std::max(range->count, 0)), m_Lightmaps.size() - first);
    // Taken before the range is erased, because the erase invalidates the iterator.
    const bool wasLast = range + 1 == m_SceneLightmapRanges.end();
    m_Lightmaps.erase(m_Lightmaps.begin() + static_cast<std::ptrdiff_t>(first),
                      m_Lightmaps.begin() + static_cast<std::ptrdiff_t>(first + count));
    const auto later = m_SceneLightmapRanges.erase(range);
    // Ranges are appended in slot order, so those after the erased one in the list are also those
    // whose slots have moved.
    for (auto it = later; it != m_SceneLightmapRanges.end(); ++it)
        it->firstIndex -= static_cast<int32_t>(count);
    RebuildLightmapTextures();
    // If the last range was removed, no slots lie behind it and no renderer index has to change.
    if (wasLast || count == 0)
        return {};
    // The start is the first slot behind the gap in the old numbering, which is what the renderers
    // still hold.
    return {true, static_cast<int32_t>(first + count), static_cast<int32_t>(count)};
}

// Brings an additively loaded scene's settings into this manager, while the loaded objects are
// still in the queue and can be told apart from renderers already in place. Baked slots and
// realtime atlases are numbered separately, so each has its own offset.
void LightmapSettings::MergeAdditiveScene(int32_t sceneHandle, AwakeFromLoadQueue& loadedObjects)
{
    LightmapSettings* loaded = nullptr;
    ForEachLoadedObject(loadedObjects,
                        [&](Object& object)
                        {
                            if (loaded == nullptr)
                                loaded = dynamic_instanceID_cast<LightmapSettings>(&object);
                        });
    // The scene may have no settings object, or the queue may hold this very manager, which must
    // not be appended to itself.
    if (loaded == nullptr || loaded == this)
        return;
    EnlightenSceneMapping& loadedMapping = loaded->m_EnlightenSceneMapping;
    if (!loaded->m_Lightmaps.empty() || !loadedMapping.m_Systems.empty())
    {
        // A difference only causes a warning; the current mode stays and the loaded textures are
        // appended regardless.
        if (loaded->GetLightmapsMode() != GetLightmapsMode())
            ReportLogEntry("The loaded level has a different lightmaps mode than the current one. Current: " +
                               std::to_string(GetLightmapsMode()) +
                               ". Loaded: " + std::to_string(loaded->GetLightmapsMode()) +
                               ". Will use: " + std::to_string(GetLightmapsMode()) + ".",
                           __LINE__, kLogModeWarning, loaded->GetInstanceID());
        // Both offsets must be taken before anything is appended, as they are the numbers of slots
        // and atlases in front of the new ones. With 3 slots present, a loaded renderer's index 1
        // becomes 4.
        const uint32_t slotOffset = static_cast<uint32_t>(m_Lightmaps.size());
        const uint32_t atlasOffset = static_cast<uint32_t>(m_EnlightenSceneMapping.m_SystemAtlases.size());
        // Past the limit the slots are refused below, and the renderers' baked indices are not moved onto
        // slots of other scenes.
        const bool fits =
            loaded->m_Lightmaps.size() + m_Lightmaps.size() <= static_cast<size_t>(kMaxLightmaps);
        if (slotOffset != 0 || atlasOffset != 0)
            ForEachLoadedObject(loadedObjects,
                                [&](Object& object)
                                {
                                    BaseRenderer* renderer = LookUpLightmapRenderer(object);
                                    if (renderer == nullptr)
                                        return;
                                    if (fits)
                                        ShiftUp(renderer->m_LightmapIndex, slotOffset);
                                    // Shifted even when the baked slots do not fit, since the
                                    // mapping is appended in either case.
                                    ShiftUp(renderer->m_LightmapIndexDynamic, atlasOffset);
                                });
        // The slot limit is enforced and reported inside this call. A refusal does not stop the
        // realtime mapping from being merged.
        AppendLightmaps(sceneHandle, loaded->m_Lightmaps);
        if (!loadedMapping.m_Systems.empty())
        {
            // Stored mappings carry no groups, so the loaded systems are first put under this
            // scene's handle, by which OnSceneUnloaded looks for them.
            if (loadedMapping.m_SceneGroups.empty())
                loadedMapping.ResetGroups(sceneHandle);
            m_EnlightenSceneMapping.AppendMapping(sceneHandle, loadedMapping);
        }
    }
    // Probes are replaced, not combined: the latest additive scene that has probes wins, even if
    // it brought no lightmaps, and a scene without probes leaves the current ones.
    if (loaded->GetLightProbes() != nullptr)
        m_LightProbes = loaded->m_LightProbes;
}

void LightmapSettings::OnSceneLoaded(Scene* scene, AwakeFromLoadQueue& loadedObjects, int32_t loadMode)
{
    LightmapSettings* active = GetLightmapSettingsPtr();
    const int32_t handle = scene != nullptr ? scene->GetHandle() : 0;
    if (active != nullptr)
    {
        if (IsAdditiveLoad(loadMode))
            active->MergeAdditiveScene(handle, loadedObjects);
        else
        {
            // Ranges of earlier scenes no longer apply, so all slots the active manager now has
            // become one range of this scene; with no slots, no range is kept.
            active->m_SceneLightmapRanges.clear();
            if (!active->m_Lightmaps.empty())
                active->m_SceneLightmapRanges.push_back(
                    {handle, 0, static_cast<int32_t>(active->m_Lightmaps.size())});
            active->m_EnlightenSceneMapping.ResetGroups(handle);
        }
    }
    // Called last, so the hook finds the merged or regrouped mapping. It runs even without active
    // settings, and a null scene is passed as handle 0.
    if (s_RealtimeGI.loadSceneData != nullptr)
        s_RealtimeGI.loadSceneData(handle);
}

// Removes a scene's realtime group and baked slots, then corrects the renderers in a single pass
// with both shifts. The two removals are independent, as a scene may have either one without the
// other.
void LightmapSettings::OnSceneUnloaded(Scene* scene)
{
    LightmapSettings* active = GetLightmapSettingsPtr();
    if (active == nullptr || scene == nullptr)
        return;
    const int32_t handle = scene->GetHandle();
    LightmapIndexShift dynamicShift;
    const int32_t group = active->m_EnlightenSceneMapping.FindGroup(handle);
    if (group >= 0)
    {
        const int64_t moved = active->m_EnlightenSceneMapping.RemoveGroup(group);
        // The result packs the first moved atlas index in the low half and the signed change in
        // the high half. For example, 0xFFFFFFFE00000006 gives start 6 and change -2, so indices
        // from 6 on go down by 2.
        const int32_t start = static_cast<int32_t>(moved & 0xFFFFFFFF);
        const int32_t change = static_cast<int32_t>(moved >> 32);
        if (start >= 0 && change < 0)
            dynamicShift = {true, start, -change};
        // Runs after the group is gone, so the reload works from the reduced mapping.
        if (s_RealtimeGI.reloadData != nullptr)
            s_RealtimeGI.reloadData("");
    }
    const LightmapIndexShift shift = active->RemoveSceneLightmaps(handle);
    // Avoids collecting the renderers when neither kind of index has moved.
    if (!shift.moves && !dynamicShift.moves)
        return;
    std::vector<Object*> renderers;
    EnlightenSceneMapping::CollectSceneRenderers(renderers);
    for (Object* object : renderers)
    {
        BaseRenderer* renderer = LookUpLightmapRenderer(*object);
        if (renderer == nullptr)
            continue;
        ShiftDown(renderer->m_LightmapIndexDynamic, dynamicShift);
        ShiftDown(renderer->m_LightmapIndex, shift);
    }
}

// Copies the lighting of all loaded scenes from the previously active manager, including the
// ranges needed for later unloads. The GI settings, CPU usage and lightmaps mode are not copied,
// so this manager keeps its own.
void LightmapSettings::TakeOverFrom(LightmapSettings& previous)
{
    // Done before the previous block is read: if both managers share one block, this separates
    // source from destination.
    MakeSharedDataUnique();
    m_LightProbes = previous.m_LightProbes;
    m_Lightmaps = previous.m_Lightmaps;
    m_SceneLightmapRanges = previous.m_SceneLightmapRanges;
    m_EnlightenSceneMapping = previous.m_EnlightenSceneMapping;
    // The lookup is rebuilt for this manager's own copy of the renderer list.
    m_EnlightenSceneMapping.RebuildRendererLookup();
    RebuildLightmapTextures();
    const SharedLightmapSettingsData& old = *previous.m_SharedData;
    // Realtime textures exist only in the shared block, so unlike the baked ones they must be
    // copied from the previous block directly.
    m_SharedData->SetRealtimeLightmaps(old.GetRealtimeLightmaps(), old.GetRealtimeLightmapCount());
}

void LightmapSettings::OnActiveSceneChanged(Scene* previousScene, Scene* newScene)
{
    LightmapSettings* previous = SceneLightmapSettings(previousScene);
    LightmapSettings* next = SceneLightmapSettings(newScene);
    // Without settings on both sides, or when both scenes resolve to the same object, there is
    // nothing to hand over.
    if (previous != nullptr && next != nullptr && previous != next)
        next->TakeOverFrom(*previous);
}

// Returns null when the current context has no lightmap settings, so callers have to check.
LightmapSettings* GetLightmapSettingsPtr()
{
    return dynamic_instanceID_cast<LightmapSettings>(GetManagerFromContext(kLightmapSettings));
}

// Dereferences without a check; call it only where the manager is known to exist.
LightmapSettings& GetLightmapSettings()
{
    return *GetLightmapSettingsPtr();
}

namespace
{
// Where GetGISettings finds its record: the current lightmap settings' own.
GISettings* CurrentGISettings()
{
    // Looked up on each query, so the answer follows the current manager. The pointer is into that
    // manager and must not be kept beyond its lifetime.
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->GetGISettings() : nullptr;
}
} // namespace

void RegisterLightmapSettingsClassCallbacks()
{
    RegisterClassCallbacks(
        LightmapSettings::kClassID, &LightmapSettings::RegisterClassInfoStatic,
        []
        {
            // The query and the three scene callbacks are installed together. The cleanup function
            // below undoes the same four, and a callback added here needs its counterpart there.
            SetGISettingsQuery(&CurrentGISettings);
            GetGlobalCallbacks().afterSceneAwake.Register(&LightmapSettings::OnSceneLoaded);
            GetGlobalCallbacks().sceneUnloaded.Register(&LightmapSettings::OnSceneUnloaded);
            GetGlobalCallbacks().activeSceneChanged.Register(&LightmapSettings::OnActiveSceneChanged);
        },
        nullptr,
        []
        {
            SetGISettingsQuery(nullptr);
            GetGlobalCallbacks().afterSceneAwake.Unregister(&LightmapSettings::OnSceneLoaded);
            GetGlobalCallbacks().sceneUnloaded.Unregister(&LightmapSettings::OnSceneUnloaded);
            GetGlobalCallbacks().activeSceneChanged.Unregister(&LightmapSettings::OnActiveSceneChanged);
        });
}
