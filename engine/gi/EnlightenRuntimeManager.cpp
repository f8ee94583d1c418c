/*
 * Runs realtime global illumination: it feeds precomputed systems and probe sets to a kit that
 * solves on worker threads, and brings the results back as atlas textures and probe coefficients.
 * SyncSceneData brings the data store, the kit and the lookup tables into line with the loaded
 * scene. Update is the frame step: when the worker is idle it sends materials, lights and
 * settings, then uploads changed output. A system has two identities, the data hash that keys the
 * store and the guid that keys the kit. Memory the worker may use is freed or moved only after a
 * Flush.
 */
#include "engine/gi/EnlightenRuntimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/camera/BaseRenderer.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/core/memory/LabeledNew.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gi/GIMaterialUpdates.h"
#include "engine/gi/GIRuntimeRules.h"
#include "engine/gi/GITextureDebugView.h"
#include "engine/gi/HLRTThreadGroup.h"
#include "engine/gi/TorvoGPUTexture.h"
#include "engine/gi/WorkerCommands.h"
#include "engine/objects/DestroyObject.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "platform/gikit/MaterialData.h"

namespace gi
{
// The kit writes probe results as plain floats into an array of these records. Any padding in the
// struct would shift the results of the probes after the first.
static_assert(sizeof(SphericalHarmonicsL2) == Enlighten::kProbeRecordFloats * sizeof(float));

// Reads 16 bytes, which need no alignment because they are copied. HashFromGuid is the exact
// reverse, so a guid can travel through either hash type and come back unchanged.
Geo::GeoGuid GuidFromBytes(const uint8_t* bytes)
{
    Geo::GeoGuid guid;
    std::memcpy(&guid.a, bytes, 8);
    std::memcpy(&guid.b, bytes + 8, 8);
    return guid;
}

Hash128 HashFromGuid(const Geo::GeoGuid& guid)
{
    Hash128 hash;
    std::memcpy(hash.bytes, &guid.a, 8);
    std::memcpy(hash.bytes + 8, &guid.b, 8);
    return hash;
}

Hash128 HashFromScene(const SceneHash128& scene)
{
    Hash128 hash;
    std::memcpy(hash.bytes, scene.bytes, 16);
    return hash;
}

// Keeps the list sorted and free of duplicates: adding 5 to {2, 5} changes nothing, adding 3 puts
// it before the 5. A system queued several times before a frame step is therefore handled once.
void GuidList::Add(const Geo::GeoGuid& guid)
{
    auto it = std::lower_bound(m_Guids.begin(), m_Guids.end(), guid);
    if (it == m_Guids.end() || *it != guid)
        m_Guids.insert(it, guid);
}

namespace
{
EnlightenRuntimeManager* g_Manager = nullptr;

SceneHash128 SceneHashFromGuid(const Geo::GeoGuid& guid)
{
    SceneHash128 hash;
    std::memcpy(hash.bytes, HashFromGuid(guid).bytes, 16);
    return hash;
}

// The format must hold exactly one %s, which receives the hash as text. The line reported is the
// one in this helper, not the caller's.
void ReportHash(const char* format, const Hash128& hash, uint32_t mode)
{
    char message[256];
    std::snprintf(message, sizeof message, format, Hash128ToString(hash).c_str());
    ReportLogEntry(message, __LINE__, mode);
}

// Points into the settings object, so callers fetch it anew for each operation instead of keeping
// it. It is null when there are no lightmap settings.
EnlightenSceneMapping* GetSceneMapping()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings ? &settings->GetEnlightenSceneMapping() : nullptr;
}

bool RealtimeLightmapsEnabled()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr && settings->GetGISettings().m_EnableRealtimeLightmaps;
}

// Textures are kept as instance IDs and looked up at each use. One that was destroyed elsewhere
// then shows up as null, where a stored pointer would dangle.
Texture2D* ResolveTexture(int32_t instanceID)
{
    return instanceID != 0 ? dynamic_instanceID_cast<Texture2D>(Object::IDToPointer(instanceID)) : nullptr;
}

uint8_t* TexturePixels(Texture2D& texture)
{
    ImageView view;
    if (!texture.GetWritableImageView(0, 0, &view))
        return nullptr;
    return const_cast<uint8_t*>(view.data);
}

void UploadPixels(Texture2D& texture)
{
    texture.UploadTexture(true);
}
} // namespace

Texture2D* CreateGITexture(int32_t width, int32_t height, int32_t type, const char* name)
{
    // Rejects empty sizes before an object exists; the debug fetch and the atlas code both treat
    // null as no texture.
    if (width < 1 || height < 1)
        return nullptr;
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(61);
    if (!texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1))
    {
        // The object already exists at this point, so a failed initialisation has to destroy it
        // before giving up.
        DestroyObject(texture);
        return nullptr;
    }
    texture->SetName(name);
    const bool lightmap = type == kGITextureEmission || type == kGITextureOutput0;
    texture->SetUsageMode(lightmap ? 2 : 0);
    texture->SetStoredColorSpace(lightmap ? 0 : 1);
    texture->UnshareTextureData();
    // Gives texels that no system ever writes, such as gaps between atlas rectangles, a defined
    // value of zero.
    if (uint8_t* pixels = TexturePixels(*texture))
        std::memset(pixels, 0, size_t(width) * size_t(height) * 4);
    texture->SetIsReadable(true);
    UploadPixels(*texture);
    if (type == kGITextureNone || type == kGITextureAlbedo || type == kGITextureEmission ||
        type == kGITextureInputLighting)
        texture->SetFilterMode(0);
    return texture;
}

// Finds a nearly square image with room for one texel per point. 10 points give width 3 and height
// 10 / 3 + 1 = 4, so 12 texels; 0 points give 1 x 1. The added row covers the remainder of the
// division, and the minimum width of 1 prevents a division by zero.
void GetInputLightingTextureSize(size_t points, int32_t& width, int32_t& height)
{
    width = std::max(1, int32_t(std::sqrt(double(points))));
    height = int32_t(points / size_t(width) + 1);
}

// ---------------------------------------------------------------- life and settings

EnlightenRuntimeManager::EnlightenRuntimeManager() : m_ProcessorCount(GetProcessorCount()) {}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The light probes hold a pointer to m_ProbeOutput, which dies with this object, so the loan
    // is taken back first.
    if (m_ProbeOutputLent)
        if (LightProbes* probes = GetLightProbes())
            probes->SetRealtimeCoefficients(nullptr);
    // Needs the update manager still running, because the removals it issues are carried out by
    // the worker. The manager is flushed, stopped and released after that.
    Clear();
    if (m_UpdateManager)
    {
        m_UpdateManager->Flush();
        m_UpdateManager->Stop();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // Freed once the manager is gone, when no worker is left that could read it.
    Geo::GeoAlignedFree(m_EnvironmentBuffer);
    m_EnvironmentBuffer = nullptr;
}

int32_t EnlightenRuntimeManager::ComputeWorkerThreadCount() const
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return ComputeGIWorkerThreadCount(settings != nullptr, settings ? settings->GetRuntimeCPUUsage() : 25,
                                      m_ProcessorCount);
}

const float* EnlightenRuntimeManager::GetLightFalloffTable()
{
    // Built on first use and then kept, so the returned pointer stays valid as long as the manager
    // does.
    if (!m_LightFalloffTable)
    {
        m_LightFalloffTable.reset(new float[kLightFalloffTableSize]);
        FillLightFalloffTable(*reinterpret_cast<float(*)[kLightFalloffTableSize]>(m_LightFalloffTable.get()));
    }
    return m_LightFalloffTable.get();
}

Hash128 EnlightenRuntimeManager::FindDataHashByGuid(const Geo::GeoGuid& guid) const
{
    auto it = m_DataHashByGuid.find(guid);
    // An unknown guid gives a default hash. Callers pass it straight on to FindSystem and test the
    // data pointer they get back.
    return it != m_DataHashByGuid.end() ? it->second : Hash128();
}

void EnlightenRuntimeManager::PushGISettings(bool forced)
{
    // Neutral values for the case that no lightmap settings exist.
    float bounce = 1.0f, output = 1.0f, coherence = 1.0f;
    if (LightmapSettings* settings = GetLightmapSettingsPtr())
    {
        const GISettings& gi = settings->GetGISettings();
        bounce = gi.m_BounceScale;
        output = gi.m_IndirectOutputScale;
        coherence = gi.m_TemporalCoherenceThreshold;
    }
    Enlighten::WorkerProperties& p = m_WorkerProperties;
    // Avoids sending unchanged properties in each frame step. A newly made manager has not
    // received them even if the cached copy matches, which is why RecreateUpdateManager passes
    // forced.
    if (!forced && p.bounceScale == bounce && p.indirectOutputScale == output &&
        p.temporalCoherenceThreshold == coherence && p.settingsChanged == 0 && p.mode == 2)
        return;
    p.convergenceStep = 0.2f;
    p.settingsChanged = 0;
    p.bounceScale = bounce;
    p.indirectOutputScale = output;
    p.temporalCoherenceThreshold = coherence;
    p.mode = 2;
    if (m_UpdateManager)
    {
        m_UpdateManager->SetWorkerProperties(p);
        m_UpdateManager->SetUpdateCounter(-1);
    }
}

void EnlightenRuntimeManager::EnsureUpdateManager()
{
    if (!m_UpdateManager)
        RecreateUpdateManager();
}

void EnlightenRuntimeManager::RecreateUpdateManager()
{
    const SortedHashSet none;
    if (m_UpdateManager)
    {
        // Unload is false: the systems leave the old kit but their data stays in the store, from
        // where ResyncFromStore adds them to the new manager below.
        SyncSystems(none, false);
        SyncProbeSets(none, false);
        m_UpdateManager->Flush();
        m_UpdateManager->Stop();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // Light and environment state belongs to the manager just released, so it is forgotten along
    // with it.
    m_Lights.Clear();
    m_EnvironmentHash = {0, 0};
    // Remembers the count the threads are made with. Update compares it with a fresh computation
    // and rebuilds the manager when the two differ.
    m_WorkerThreadCount = ComputeWorkerThreadCount();
    HLRTThreadGroup* group = CreateHLRTThreadGroup(m_WorkerThreadCount);
    if (group == nullptr)
        return;
    m_UpdateManager = CreateHLRTManager(MakeUpdateManagerProperties(group));
    if (m_UpdateManager == nullptr)
    {
        // The group is released here only when no manager was made from it; otherwise the manager
        // uses it.
        group->Release();
        return;
    }
    // The worker and its threads start here, at the scene load, rather than at some later frame: their
    // start lines come at a fixed place of the log.
    m_UpdateManager->StartWorker();
    PushGISettings(true);
    // This calls EnsureUpdateManager in turn, which finds m_UpdateManager set and does not come
    // back here, so the two functions do not recurse.
    ResyncFromStore();
}

// ---------------------------------------------------------------- scene data

void EnlightenRuntimeManager::CollectProbeSetLookup()
{
    m_ProbeSetLookup.clear();
    LightProbes* probes = GetLightProbes();
    if (probes == nullptr)
        return;
    // Maps a set's hash to the index of its first record in m_ProbeOutput. emplace keeps the first
    // entry if a hash occurs twice.
    for (const ProbeSetIndex& set : probes->GetProbeSets())
        m_ProbeSetLookup.emplace(HashFromScene(set.hash), set.offset);
}

void EnlightenRuntimeManager::ResyncFromStore()
{
    // Without GI data anywhere there is nothing to solve: no update manager, no threads (a scene without
    // realtime GI runs as if the module were not there, its log included).
    if (!m_UpdateManager && m_DataStore.GetLoadedSystems().Empty() && m_DataStore.GetLoadedProbeSets().Empty())
        return;
    // If this makes a new manager, that path has already synced once; the calls below then find
    // the systems in place and leave them alone.
    EnsureUpdateManager();
    if (!m_UpdateManager)
        return;
    SyncSystems(m_DataStore.GetLoadedSystems(), true);
    SyncProbeSets(m_DataStore.GetLoadedProbeSets(), true);
}

void EnlightenRuntimeManager::OnSceneLoaded(int32_t sceneHandle)
{
    RuntimeSceneManager* scenes = GetSceneManagerPtr();
    Scene* scene = scenes ? scenes->GetSceneByHandle(sceneHandle) : nullptr;
    // An unknown scene gives an empty folder: nothing is loaded, but data the current mapping no
    // longer wants is still taken out.
    SyncSceneData(scene ? GetSceneGIFolder(*scene) : std::string());
}

void EnlightenRuntimeManager::SyncSceneData(const std::string& folder)
{
    // Lets the worker finish what it was given before the data under it changes.
    if (m_UpdateManager)
        m_UpdateManager->Flush();
    SortedHashSet wantedSystems, wantedProbeSets;
    if (EnlightenSceneMapping* mapping = GetSceneMapping())
    {
        // The wanted set is built from the data hash, the store's key. The kit's guid is read from
        // the loaded data later, in SyncSystems.
        for (const EnlightenSystemInformation& system : mapping->m_Systems)
            wantedSystems.Add(HashFromScene(system.radiositySystemHash));
        for (const SceneHash128& probeSet : mapping->m_Probesets)
            wantedProbeSets.Add(HashFromScene(probeSet));
    }
    LightProbes* probes = GetLightProbes();
    // Must come before CollectProbeSetLookup, which reads the probe sets from the same object.
    if (probes)
        probes->RebuildProbeSetMap();
    if (!folder.empty())
    {
        LoadSystemData(m_DataStore, folder, wantedSystems);
        LoadProbeSetData(m_DataStore, folder, wantedProbeSets);
    }
    const size_t probeCount = probes ? size_t(probes->GetData().GetProbeCount()) : 0;
    if (probeCount != m_ProbeOutput.size() ||
        wantedProbeSets.ContentHash() != m_DataStore.GetLoadedProbeSets().ContentHash())
    {
        // The kit's probe sets write into probeOutput: take them all out before it moves, so that every
        // one is added again (below) with its new address.
        if (m_UpdateManager)
        {
            SyncProbeSets(SortedHashSet(), false);
            m_UpdateManager->Flush();
        }
        // The light probes must let go of the array before it is resized. It is lent to them again
        // near the end, when the new sets are in place.
        if (m_ProbeOutputLent && probes)
            probes->SetRealtimeCoefficients(nullptr);
        m_ProbeOutputLent = false;
        m_ProbeOutput.assign(probeCount, SphericalHarmonicsL2());
        for (SphericalHarmonicsL2& record : m_ProbeOutput)
            record.SetZero();
    }
    // Must precede both calls below that add probe sets: SyncProbeSets takes each set's offset
    // from this table and skips sets it does not find there.
    CollectProbeSetLookup();
    // A manager, with its threads, is made only if something is wanted, loaded or pending. A scene
    // without GI data goes through this function without one.
    if (!m_UpdateManager && !(wantedSystems.Empty() && wantedProbeSets.Empty() && m_DataStore.GetLoadedSystems().Empty() &&
                              m_DataStore.GetLoadedProbeSets().Empty() && m_DataStore.GetPendingSystems().Empty() &&
                              m_DataStore.GetPendingProbeSets().Empty()))
        RecreateUpdateManager();
    // The kit lets go of unwanted systems before the store unloads their data further down, since
    // kit systems are allocated directly over store memory.
    SyncSystems(wantedSystems, true);
    SyncProbeSets(wantedProbeSets, true);
    m_DataStore.CommitPending();
    m_DataStore.UnloadSystemsNotIn(wantedSystems);
    m_DataStore.UnloadProbeSetsNotIn(wantedProbeSets);
    // A further pass against what the store really holds after the commit and the unloads. Entries
    // already in the kit are left untouched.
    ResyncFromStore();
    if (probes)
    {
        probes->SetRealtimeCoefficients(&m_ProbeOutput);
        // Read back rather than assumed, so the flag is set only if the light probes really took
        // the array. Listeners are told, and the destructor withdraws the loan, on that condition.
        m_ProbeOutputLent = probes->GetRealtimeCoefficients() == &m_ProbeOutput;
        if (m_ProbeOutputLent)
            GetGlobalCallbacks().lightProbesUpdated.Invoke();
    }
    if (RealtimeLightmapsEnabled())
    {
        QueueAllMaterialUpdates();
        m_EnvironmentHash = {~0ull, ~0ull};
    }
    // Last, because it looks up the atlas textures that the systems added above have created.
    PublishRealtimeLightmaps();
}

// The three containers describe the same systems and must change together. The system object is
// not deleted here; the worker destroys it when it carries out the removal.
void EnlightenRuntimeManager::RemoveSystemRecord(const Hash128& dataHash, const Geo::GeoGuid& guid)
{
    m_DataHashByGuid.erase(guid);
    m_SystemsByGuid.erase(guid);
    m_SystemSet.Remove(dataHash);
}

void EnlightenRuntimeManager::SyncSystems(const SortedHashSet& wanted, bool unload)
{
    if (!m_UpdateManager)
        return;
    std::vector<Hash128> added;
    std::vector<std::pair<Hash128, Geo::GeoGuid>> removed;
    // Zero means the kit already holds exactly the wanted set. With {A, B} present and {B, C}
    // wanted, A is removed, C is added and B keeps its solve state.
    if (ComputeAddedAndRemoved(m_SystemSet, wanted, added, removed) == 0)
        return;
    for (const auto& item : removed)
    {
        // The solution space goes first, while the record still leads to the system that owns it.
        auto it = m_SystemsByGuid.find(item.second);
        if (it != m_SystemsByGuid.end())
            if (Enlighten::SolutionSpace* space = it->second->GetSolutionSpace())
                m_UpdateManager->ReleaseSystemSolutionSpaces(&space, 1);
        m_UpdateManager->RemoveSystem(item.second, 0);
        RemoveSystemRecord(item.first, item.second);
    }
    if (!removed.empty())
    {
        // The removed systems' solves are over once the removals ran: their sent copies may go.
        m_UpdateManager->Flush();
        for (const auto& item : removed)
            m_SentAlbedo.erase(item.second);
    }
    for (const Hash128& hash : added)
    {
        RadiosityData* data = m_DataStore.FindSystem(hash);
        // Data that is missing now is only reported. The hash stays out of m_SystemSet, so the
        // next sync tries it again.
        if (!data || !data->systemCore)
        {
            ReportHash("Error adding Enlighten system data: %s. RadiosityData is missing.", hash, kLogModeWarning);
            continue;
        }
        const Geo::GeoGuid guid = GuidFromBytes(data->systemCore->header);
        Enlighten::CpuSystem* made =
            data->inputWorkspace && data->visibility
                ? m_UpdateManager->AllocateSystem(data->inputWorkspace, data->visibility->data,
                                                  data->visibility->length, 1)
                : nullptr;
        // The output code needs the atlas record that AtlasedSystem adds. If the allocation yields
        // another type, it is of no use here and is destroyed below.
        auto* system = dynamic_cast<AtlasedSystem*>(made);
        if (!system)
        {
            if (made)
                made->Destroy();
            ReportHash("Error adding Enlighten system %s: Failed to allocate system.", hash, kLogModeError);
            continue;
        }
        if (!m_UpdateManager->AddSystem(system))
        {
            // Never added: the kit holds nothing of it, so it is destroyed here rather than through a
            // removal the worker would not find.
            system->Destroy();
            ReportHash("Error adding Enlighten system %s: Failed to add system to manager.", hash, kLogModeError);
            continue;
        }
        Enlighten::IGpuTexture* textures[2] = {nullptr, nullptr};
        int32_t width = 0, height = 0;
        data->GetTextureSize(width, height);
        // Each successful pass takes one reference on the atlas record, so a complete system holds
        // two.
        for (int32_t kind = 0; kind < 2; ++kind)
        {
            uint8_t* target = GetSystemOutputTarget(guid, *system, kind);
            AtlasTextureRecord* record = system->GetAtlasTextureRecord();
            if (!target || !record)
                continue;
            TorvoGPUTextureUpdater* updater =
                CreateTorvoGPUTextureUpdater(kTorvoUpdaterType, GetAtlasRowBytes(guid), target, width, height,
                                             GetActiveColorSpace(), kTorvoOutputFormatCode, kind);
            textures[kind] = CreateTorvoGPUTexture(updater);
            // The texture takes over the updater. If no texture was made, nobody else would
            // release it.
            if (!textures[kind] && updater)
                updater->Release();
        }
        // Both outputs are required, so one missing target is enough to give the system up.
        Enlighten::SolutionSpace* space =
            textures[0] && textures[1] ? m_UpdateManager->AllocateSystemSolutionSpace(data->systemCore, textures, 6)
                                       : nullptr;
        if (!space)
        {
            // No solution space took the textures over, so they are still owned here.
            for (Enlighten::IGpuTexture* texture : textures)
                if (texture)
                    texture->Release();
            ReportHash("Error adding Enlighten system %s: Failed to allocate system solution space.", hash,
                       kLogModeError);
            // Not recorded anywhere: take it out of the kit again so that it releases its atlas record
            // references and is retried at the next sync.
            m_UpdateManager->RemoveSystem(guid, 0);
            continue;
        }
        // From here on nothing can fail. Recording the system only now keeps the lookup tables
        // free of half-made ones.
        system->SetSolutionSpaces(&space, 1);
        EnqueueSystemEnvironment(*m_UpdateManager, guid, kEnvironmentGuid);
        m_SystemSet.Add({hash, guid});
        m_SystemsByGuid[guid] = system;
        m_DataHashByGuid[guid] = hash;
        // A new system has not been sent its materials yet; queueing it makes the next frame step
        // compute and send them.
        m_PendingMaterialSystems.Add(guid);
    }
    m_UpdateManager->SetUpdateCounter(-1);
    if (unload)
        for (const auto& item : removed)
        {
            // The removals run on the worker, which may still be reading this data, so it has to
            // finish before the store frees the memory.
            m_UpdateManager->Flush();
            m_DataStore.UnloadSystem(item.first);
        }
}

void EnlightenRuntimeManager::SyncProbeSets(const SortedHashSet& wanted, bool unload)
{
    if (!m_UpdateManager)
        return;
    std::vector<Hash128> added;
    std::vector<std::pair<Hash128, Geo::GeoGuid>> removed;
    if (ComputeAddedAndRemoved(m_ProbeSetSet, wanted, added, removed) == 0)
        return;
    for (const auto& item : removed)
    {
        // The worker may still hold the set after this call. The data is therefore freed further
        // down, behind a Flush, and SyncSceneData flushes before it resizes the array the set
        // writes into.
        m_UpdateManager->RemoveProbeSet(item.second, 0);
        m_DataHashByGuid.erase(item.second);
        m_ProbeSetsByGuid.erase(item.second);
        m_ProbeSetSet.Remove(item.first);
    }
    for (const Hash128& hash : added)
    {
        ProbeSetData* data = m_DataStore.FindProbeSet(hash);
        if (!data || !data->core)
        {
            ReportHash("Error adding Enlighten probeset %s: Data not available.", hash, kLogModeWarning);
            continue;
        }
        auto first = m_ProbeSetLookup.find(hash);
        // Without a usable first index there is nowhere to write the results. The set is skipped
        // without a message and stays out of m_ProbeSetSet, so a later sync considers it again.
        if (first == m_ProbeSetLookup.end() || first->second < 0 || size_t(first->second) >= m_ProbeOutput.size())
            continue;
        const Geo::GeoGuid guid = GuidFromBytes(data->core->header);
        Enlighten::CpuProbeSet* probeSet = m_UpdateManager->AllocateProbeSet(
            data->core, 0, data->positions ? data->positions->positions.data() : nullptr, 9,
            m_ProbeOutput[size_t(first->second)].sh);
        if (!probeSet)
        {
            ReportHash("Error adding Enlighten probe set: Failed to allocate probe set %s.", hash, kLogModeError);
            continue;
        }
        // The set's records must lie inside probeOutput.
        if (size_t(first->second) + probeSet->GetProbeCount() > m_ProbeOutput.size() ||
            !m_UpdateManager->AddProbeSet(probeSet))
        {
            // Either its records would run past the end of the array (first index 10 with 4 probes
            // needs 14 records) or the kit refused it. In both cases the kit does not hold it, so
            // it is destroyed directly.
            probeSet->Destroy();
            ReportHash("Error adding Enlighten probe set: Failed to add probe set %s to update manager.", hash,
                       kLogModeError);
            continue;
        }
        EnqueueProbeSetEnvironment(*m_UpdateManager, guid, kEnvironmentGuid);
        m_ProbeSetsByGuid[guid] = probeSet;
        m_DataHashByGuid[guid] = hash;
        m_ProbeSetSet.Add({hash, guid});
    }
    m_UpdateManager->SetUpdateCounter(-1);
    if (unload)
        for (const auto& item : removed)
        {
            m_UpdateManager->Flush();
            m_DataStore.UnloadProbeSet(item.first);
        }
}

// ---------------------------------------------------------------- materials

bool EnlightenRuntimeManager::QueueRendererMaterialUpdate(int32_t rendererInstanceID)
{
    EnlightenSceneMapping* mapping = GetSceneMapping();
    if (!mapping)
        return false;
    const SceneHash128 hash = mapping->GetRendererInputSystemHash(rendererInstanceID);
    // A zero hash means that the renderer belongs to no system, so there is nothing to update.
    if (hash.IsZero())
        return false;
    // Only noted here. The work happens in the next Update that finds the worker idle, and
    // repeated requests until then collapse into one.
    m_PendingMaterialSystems.Add(GuidFromBytes(hash.bytes));
    return true;
}

void EnlightenRuntimeManager::QueueAllMaterialUpdates()
{
    for (const auto& entry : m_SystemsByGuid)
        m_PendingMaterialSystems.Add(entry.first);
}

bool EnlightenRuntimeManager::UpdateRendererEmission(BaseRenderer& renderer, const float (&colour)[4])
{
    EnlightenSceneMapping* mapping = GetSceneMapping();
    if (!mapping)
        return false;
    const EnlightenRendererInformation* record = mapping->FindRenderer(renderer.GetRendererInstanceID());
    // The index comes from stored scene data, so both ends are checked before it is used.
    if (!record || record->systemId < 0 || size_t(record->systemId) >= mapping->m_Systems.size())
        return false;
    const EnlightenSystemInformation& system = mapping->m_Systems[size_t(record->systemId)];
    // Uses both identities: the input system hash is the kit's guid, while the radiosity hash
    // finds the data in the store.
    const Geo::GeoGuid guid = GuidFromBytes(system.inputSystemHash.bytes);
    RadiosityData* data = m_DataStore.FindSystem(HashFromScene(system.radiositySystemHash));
    if (!SetDynamicEmissiveColour(GuidFromBytes(record->instanceHash.bytes), data, colour))
        return false;
    // Goes straight to the albedo queue: the colour is already in the store's material data, so it
    // needs sending but no new material pass.
    m_PendingAlbedoSystems.Add(guid);
    return true;
}

bool EnlightenRuntimeManager::SendAlbedo(const Geo::GeoGuid& guid)
{
    RadiosityData* data = m_DataStore.FindSystem(FindDataHashByGuid(guid));
    if (!data || !m_UpdateManager)
        return false;
    void* albedo = data->GetAlbedoBuffer();
    void* emission = data->GetEmissionBuffer();
    void* workspace = data->GetDynamicMaterialWorkspace();
    if (!albedo || !emission || !workspace || !data->materialData)
        return false;
    // Rebuilds the store's albedo and emission buffers from the current materials. If either fails
    // nothing is sent, and the worker keeps its earlier copies.
    if (!Enlighten::UpdateAlbedoBuffer(workspace, data->materialData, data->inputWorkspace, albedo) ||
        !Enlighten::UpdateEmissiveBuffer(workspace, data->materialData, data->inputWorkspace, emission))
        return false;
    // The worker reads what it was sent during every solve, while the store's buffers may be rewritten
    // at any time (an emissive colour set from outside): it gets copies, written only here, when no solve
    // is running (the frame step sends after the busy test), into storage that keeps its address.
    const size_t floats = Enlighten::CalcAlbedoBufferSize(*data->inputWorkspace) / sizeof(float);
    SentAlbedo& sent = m_SentAlbedo[guid];
    sent.albedo.assign(static_cast<const float*>(albedo), static_cast<const float*>(albedo) + floats);
    // Takes the float count computed for the albedo, so the two buffers must have the same size.
    sent.emission.assign(static_cast<const float*>(emission), static_cast<const float*>(emission) + floats);
    EnqueueSystemAlbedo(*m_UpdateManager, guid, sent.albedo.data(), sent.emission.data());
    return true;
}

// ---------------------------------------------------------------- the frame

void EnlightenRuntimeManager::Update()
{
    if (!RealtimeLightmapsEnabled() || !m_UpdateManager)
        return;
    // The CPU usage setting can change while the game runs, and a thread group cannot follow it,
    // so the manager is rebuilt with a new one.
    if (m_WorkerThreadCount != ComputeWorkerThreadCount())
        RecreateUpdateManager();
    // Tested again because the rebuild can fail and leave no manager. While the worker is busy the
    // whole step is skipped; the pending lists are not cleared, so the requests wait for a later
    // frame.
    if (!m_UpdateManager || m_UpdateManager->IsBusy())
        return;
    // Turns material requests into albedo sends, but only for systems whose update reports
    // success; the others leave the queue.
    for (const Geo::GeoGuid& guid : m_PendingMaterialSystems.Items())
        if (UpdateSystemAlbedoAndEmission(guid, true, false))
            m_PendingAlbedoSystems.Add(guid);
    m_PendingMaterialSystems.Clear();
    UpdateGIEnvironment();
    UpdateGILights();
    PushGISettings(false);
    // Runs after the material pass, which adds to this same list, so a material change goes out in
    // the frame in which it is processed.
    for (const Geo::GeoGuid& guid : m_PendingAlbedoSystems.Items())
        if (!SendAlbedo(guid))
            ReportLogEntry("Failed to issue albedo update.", __LINE__, kLogModeError);
    // Counts frames with albedo updates, not systems. ComputeGIDebugTextureKey mixes the number
    // in, so keys of older albedo and emission images stop matching.
    if (!m_PendingAlbedoSystems.Empty())
        ++m_AlbedoUpdateCount;
    m_PendingAlbedoSystems.Clear();
    m_UpdateManager->Update();
    ++m_UpdateCount;

    bool uploaded = false;
    for (auto& entry : m_AtlasTextures)
    {
        AtlasTextureRecord& record = *entry.second;
        for (int i = 0; i < 3; ++i)
        {
            // Reads and clears the flag in one step before the copy. If the flag is set again in
            // the meantime, it survives and causes another upload in the next frame step.
            if (!record.changed[i].exchange(0))
                continue;
            Texture2D* texture = ResolveTexture(record.textures[i]);
            if (!texture)
                continue;
            // Kinds 0 and 1 have a separate image that the kit writes. The static texture at index
            // 2 was filled directly by CopyRGBXIntoStaticTexture and only needs the upload.
            if (i < 2 && !record.pixels[i].empty())
                if (uint8_t* pixels = TexturePixels(*texture))
                    std::memcpy(pixels, record.pixels[i].data(), record.pixels[i].size());
            UploadPixels(*texture);
            uploaded = true;
        }
    }
    bool probesChanged = false;
    // TakeNewOutput stands on the left so that it runs for each set. With the operands swapped,
    // the first true would keep the remaining sets from being asked.
    for (auto& entry : m_ProbeSetsByGuid)
        probesChanged = entry.second->TakeNewOutput() || probesChanged;
    if (uploaded)
        ++m_OutputTextureUpdateCount;
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        // The thread that drops the last reference does not free the record, because its textures
        // must be destroyed on the main thread. This loop collects it here instead.
        if (it->second->references.load() == 0)
        {
            ReleaseAtlasTextureRecord(*it->second);
            delete it->second;
            it = m_AtlasTextures.erase(it);
        }
        else
            ++it;
    }
    if (probesChanged)
        GetGlobalCallbacks().lightProbesUpdated.Invoke();
}

void EnlightenRuntimeManager::Clear()
{
    if (m_UpdateManager)
    {
        const SortedHashSet none;
        SyncSystems(none, true);
        SyncProbeSets(none, true);
        m_UpdateManager->Update();
        // The removals ran on the worker: the systems are gone and their references with them.
        m_UpdateManager->Flush();
    }
    // The queued guids belong to systems that have just been removed.
    m_PendingMaterialSystems.Clear();
    m_PendingAlbedoSystems.Clear();
    for (auto it = m_AtlasTextures.begin(); it != m_AtlasTextures.end();)
    {
        // A record still referenced by a system the worker has not destroyed yet stays until its last
        // release (the per-frame step frees it then); only the others go now.
        ReleaseAtlasTextureRecord(*it->second);
        if (it->second->references.load() > 0)
        {
            ++it;
            continue;
        }
        delete it->second;
        it = m_AtlasTextures.erase(it);
    }
    m_Lights.Clear();
    m_EnvironmentHash = {0, 0};
}

// ---------------------------------------------------------------- atlas textures

uint8_t* EnlightenRuntimeManager::GetSystemOutputTarget(const Geo::GeoGuid& guid, AtlasedSystem& system, int32_t kind)
{
    // Finds where one output of a system goes: from the guid to its mapping entry, then to the
    // atlas and the loaded data. On success it takes a reference on the atlas record and returns
    // the address of the system's first texel. A failed lookup or fit detaches the record and
    // returns null.
    EnlightenSceneMapping* mapping = GetSceneMapping();
    const EnlightenSystemInformation* info = mapping ? mapping->GetSystemByHash(SceneHashFromGuid(guid)) : nullptr;
    const EnlightenSystemAtlasInformation* atlas = info ? mapping->GetSystemAtlas(info) : nullptr;
    RadiosityData* data = info ? m_DataStore.FindSystem(HashFromScene(info->radiositySystemHash)) : nullptr;
    int32_t width = 0, height = 0;
    if (!atlas || !data || !data->GetTextureSize(width, height) || kind < 0 || kind > 1)
    {
        system.SetAtlasTextureRecord(nullptr);
        return nullptr;
    }
    const int32_t size = atlas->atlasSize;
    // The rectangle must lie inside the atlas before anything points into it.
    const AtlasOutputRect rect{nullptr, size, size, info->atlasOffsetX, info->atlasOffsetY, width, height};
    // The image may not exist yet, so the address 1 merely keeps that field non-null; the test
    // concerns the numbers. In an atlas of 512, a width of 16 at offset 500 would reach 516 and is
    // refused.
    if (!AtlasOutputRectFits({reinterpret_cast<uint8_t*>(1), size, size, rect.x, rect.y, width, height}))
    {
        system.SetAtlasTextureRecord(nullptr);
        return nullptr;
    }
    const Hash128 atlasHash = HashFromScene(atlas->atlasHash);
    // A reference to the map's slot, which is null for an atlas seen for the first time, so
    // assigning to it also stores the new record. That record starts with one reference, so both
    // branches leave exactly one taken for this call.
    AtlasTextureRecord*& record = m_AtlasTextures[atlasHash];
    if (record)
        record->references.fetch_add(1);
    else
        record = new AtlasTextureRecord();
    const size_t bytes = size_t(size) * size_t(size) * 4;
    // Systems sharing the atlas hold pointers into this image, so it is allocated once and left
    // alone while the size stays the same.
    if (record->pixels[kind].size() != bytes)
        record->pixels[kind].assign(bytes, 0);
    if (!ResolveTexture(record->textures[kind]))
    {
        Texture2D* texture = CreateGITexture(size, size, kGITextureOutput0, "Torvo GI SystemTex RGBM");
        record->textures[kind] = texture ? texture->GetInstanceID() : 0;
        // A fresh texture holds zeros. The flag makes the next Update copy the kit's image into
        // it, even if no new solve has finished.
        record->changed[kind] = 1;
    }
    // The static texture needs to be filled once per system, so this is tied to one of the two
    // kinds.
    if (kind == 1)
    {
        if (!ResolveTexture(record->textures[2]))
        {
            Texture2D* texture = CreateGITexture(size, size, kGITextureOutput1, "Torvo GI SystemTex Directionality");
            record->textures[2] = texture ? texture->GetInstanceID() : 0;
        }
        // The result is ignored on purpose of the flow here: without usable RGBX data the
        // rectangle just keeps its earlier content and the system still works.
        CopyRGBXIntoStaticTexture(*record, HashFromScene(info->radiositySystemHash), size, rect.x, rect.y);
        record->changed[2] = 1;
    }
    system.SetAtlasTextureRecord(record);
    // Rows of the whole atlas are skipped first, then texels within the row, at 4 bytes each. For
    // size 512, x 16 and y 2 that is 2 * 512 * 4 + 16 * 4 = 4160 bytes into the image.
    return record->pixels[kind].data() + size_t(rect.y) * size_t(size) * 4 + size_t(rect.x) * 4;
}

bool EnlightenRuntimeManager::CopyRGBXIntoStaticTexture(AtlasTextureRecord& record, const Hash128& systemDataHash,
                                                        int32_t atlasSize, int32_t offsetX, int32_t offsetY)
{
    RadiosityData* data = m_DataStore.FindSystem(systemDataHash);
    Texture2D* texture = ResolveTexture(record.textures[2]);
    if (!data || !data->rgbxTexture || !texture)
        return false;
    const Geo::GeoRGBXTexture& rgbx = *data->rgbxTexture;
    const int32_t width = rgbx.GetWidth(), height = rgbx.GetHeight();
    // The copy stays inside the atlas image, whatever sizes the files claim.
    if (!AtlasOutputRectFits({reinterpret_cast<uint8_t*>(1), atlasSize, atlasSize, offsetX, offsetY, width, height}))
        return false;
    uint8_t* pixels = TexturePixels(*texture);
    if (!pixels || !rgbx.GetTexels())
        return false;
    // Copied row by row because an atlas row is longer than a row of the system. The target counts
    // in bytes and the source in texels, hence the factor 4 on one side only.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(pixels + (size_t(offsetY + y) * size_t(atlasSize) + size_t(offsetX)) * 4,
                    rgbx.GetTexels() + size_t(y) * size_t(width), size_t(width) * 4);
    return true;
}

int32_t EnlightenRuntimeManager::GetAtlasRowBytes(const Geo::GeoGuid& guid) const
{
    EnlightenSceneMapping* mapping = GetSceneMapping();
    const EnlightenSystemAtlasInformation* atlas =
        mapping ? mapping->GetAtlasForSystemHash(SceneHashFromGuid(guid)) : nullptr;
    // The stride between rows is that of the atlas, not of the system's rectangle: an atlas of 512
    // gives 2048. Without an atlas it is 0.
    return atlas ? atlas->atlasSize * 4 : 0;
}

Texture2D* EnlightenRuntimeManager::FindSystemAtlasTexture(const Hash128& systemDataHash, int32_t textureIndex) const
{
    if (textureIndex < 0 || textureIndex > 2)
        return nullptr;
    // Goes from data hash to guid, to the kit system and on to its atlas record. Each step may
    // find nothing, and the result is then null.
    const std::pair<Hash128, Geo::GeoGuid>* entry = m_SystemSet.Find(systemDataHash);
    if (!entry)
        return nullptr;
    auto system = m_SystemsByGuid.find(entry->second);
    if (system == m_SystemsByGuid.end())
        return nullptr;
    AtlasTextureRecord* record = system->second->GetAtlasTextureRecord();
    return record ? ResolveTexture(record->textures[textureIndex]) : nullptr;
}

void EnlightenRuntimeManager::ReleaseAtlasTextureRecord(AtlasTextureRecord& record)
{
    // Textures of a record that is still referenced stay as they are. Clear calls this for each
    // record and then tests the same count to decide which ones it may delete.
    if (record.references.load() > 0)
    {
        ReportLogEntry("Attempting to release atlas texture that is in use. Cannot release texture.", __LINE__,
                       kLogModeError);
        return;
    }
    for (int32_t& id : record.textures)
    {
        if (Texture2D* texture = ResolveTexture(id))
            DestroyObject(texture);
        // With the ID cleared, a second release of the same record does nothing.
        id = 0;
    }
}

void EnlightenRuntimeManager::PublishRealtimeLightmaps()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (!settings)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    std::vector<SharedLightmapSettingsData::RealtimeLightmapTextures> list;
    // Adds exactly one entry per atlas, in mapping order and even when textures are missing, so an
    // index into the list is also the index of the atlas.
    for (const EnlightenSystemAtlasInformation& atlas : mapping.m_SystemAtlases)
    {
        SharedLightmapSettingsData::RealtimeLightmapTextures entry{};
        Hash128 inputHash, dataHash;
        // Systems in an atlas share its textures, so the first one is enough to find them. An
        // index out of range leaves the hash at its default, and the lookup then finds nothing.
        if (atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < mapping.m_Systems.size())
        {
            const EnlightenSystemInformation& first = mapping.m_Systems[size_t(atlas.firstSystemId)];
            inputHash = HashFromScene(first.inputSystemHash);
            dataHash = HashFromScene(first.radiositySystemHash);
        }
        Texture2D* textures[3];
        for (int i = 0; i < 3; ++i)
            textures[i] = FindSystemAtlasTexture(dataHash, i);
        if (!textures[0])
        {
            char message[160];
            std::snprintf(message, sizeof message, "GI output for inputsystem: %s (%s) is missing.",
                          Hash128ToString(inputHash).c_str(), Hash128ToString(dataHash).c_str());
            ReportLogEntry(message, __LINE__, kLogModeWarning);
        }
        // Missing textures are replaced by black, so an entry never leaves a slot open.
        for (int i = 0; i < 3; ++i)
            entry.textures[i] = GetTextureIDOrBlack(textures[i] ? textures[i]->GetInstanceID() : 0);
        list.push_back(entry);
    }
    settings->SetRealtimeLightmapTextures(list.data(), int32_t(list.size()));
}

// ---------------------------------------------------------------- debug fetch

Hash128 EnlightenRuntimeManager::ComputeGIDebugTextureKey(const Geo::GeoGuid& guid, int32_t type) const
{
    // Starts from the guid and mixes in the type and then the counter that moves when such an
    // image can change. The key stays the same as long as the picture would, so an equal key means
    // an existing texture can be reused.
    uint64_t h1 = guid.a, h2 = guid.b;
    SpookyHash128(&type, 4, &h1, &h2);
    if (type == kGITextureAlbedo || type == kGITextureEmission)
        SpookyHash128(&m_AlbedoUpdateCount, 4, &h1, &h2);
    else if (type == kGITextureOutput0 || type == kGITextureOutput1 || type == kGITextureInputLighting)
        SpookyHash128(&m_OutputTextureUpdateCount, 4, &h1, &h2);
    return HashFromGuid({h1, h2});
}

bool EnlightenRuntimeManager::FillGIDebugImage(const Geo::GeoGuid& guid, int32_t type, int32_t width, int32_t height,
                                               std::vector<uint8_t>& image)
{
    RadiosityData* data = m_DataStore.FindSystem(FindDataHashByGuid(guid));
    int32_t w = 0, h = 0;
    if (!data)
        return false;
    image.assign(size_t(width) * size_t(height) * 4, 0);
    if (type == kGITextureAlbedo || type == kGITextureEmission)
    {
        const uint8_t* source = type == kGITextureAlbedo ? data->GetAlbedoTextureData() : data->GetEmissionTextureData();
        // The sizes must match because the copy below takes as many bytes as the caller's image
        // holds.
        if (!source || !data->GetTextureSize(w, h) || w != width || h != height)
            return false;
        std::memcpy(image.data(), source, image.size());
        return true;
    }
    if (type != kGITextureInputLighting || !m_UpdateManager || !data->inputWorkspace)
        return false;
    const size_t points = Enlighten::GetInputPointCount(*data->inputWorkspace);
    GetInputLightingTextureSize(points, w, h);
    if (w != width || h != height)
        return false;
    float* copy = nullptr;
    size_t count = 0;
    // The worker writes the pointer and the count through these addresses of local variables. The
    // Flush must therefore finish before they are read, and before this function returns.
    EnqueueCopyInputLighting(*m_UpdateManager, guid, &copy, &count);
    m_UpdateManager->Flush();
    // Stops at whichever ends first, the points or complete triples of floats: 7 floats yield 2
    // points. Texels after that stay zero.
    for (size_t p = 0; p < points && copy && (p + 1) * 3 <= count; ++p)
        for (int c = 0; c < 4; ++c)
        {
            const float v = c < 3 ? std::clamp(copy[p * 3 + size_t(c)], 0.0f, 1.0f) : 1.0f;
            // Adding 0.5 rounds to the nearest value: 0.5 becomes 128, and the fixed alpha of 1
            // becomes 255.
            image[p * 4 + size_t(c)] = uint8_t(v * 255.0f + 0.5f);
        }
    // The copy was allocated for this request and belongs to the caller, even when it is null or
    // partly used.
    Geo::GeoAlignedFree(copy);
    return true;
}

Texture2D* EnlightenRuntimeManager::CreateGIDebugTexture(const Geo::GeoGuid& guid, int32_t type)
{
    RadiosityData* data = m_DataStore.FindSystem(FindDataHashByGuid(guid));
    int32_t width = 0, height = 0;
    if (type >= kGITextureNone && type <= kGITextureOutput1 && data)
        data->GetTextureSize(width, height);
    if (type == kGITextureInputLighting && data && data->inputWorkspace)
        GetInputLightingTextureSize(Enlighten::GetInputPointCount(*data->inputWorkspace), width, height);
    // Types without a size source still have 0 x 0 here and end at this point along with the ones
    // named.
    if (width < 1 || height < 1 || type == kGITextureNone || type == 5 || type == 6)
        return nullptr;
    EnlightenSceneMapping* mapping = GetSceneMapping();
    const EnlightenSystemInformation* info = mapping ? mapping->GetSystemByHash(SceneHashFromGuid(guid)) : nullptr;
    if (!info)
        return nullptr;
    // A terrain's first system stands for all its chunk systems.
    const EnlightenTerrainChunksInformation* terrain = nullptr;
    // Matches a terrain only if the requested system is its first chunk; asking for another chunk
    // shows that chunk alone. The counts and the index are checked because they come from stored
    // data.
    for (const EnlightenTerrainChunksInformation& entry : mapping->m_TerrainChunks)
        if (entry.numChunksInX > 0 && entry.numChunksInY > 0 && entry.firstSystemId >= 0 &&
            size_t(entry.firstSystemId) < mapping->m_Systems.size() &&
            mapping->m_Systems[size_t(entry.firstSystemId)].inputSystemHash == info->inputSystemHash)
            terrain = &entry;
    std::vector<uint8_t> image;
    if (type == kGITextureOutput0 || type == kGITextureOutput1)
    {
        if (terrain)
        {
            // Neighbouring chunks share their edge texels.
            width = terrain->numChunksInX * (width - 1) + 1;
            // With 3 chunks of 32 texels a side comes to 3 * 31 + 1 = 94, not 96.
            height = terrain->numChunksInY * (height - 1) + 1;
        }
        Texture2D* atlas = FindSystemAtlasTexture(HashFromScene(info->radiositySystemHash), type - 3);
        const EnlightenSystemAtlasInformation* atlasInfo = mapping->GetSystemAtlas(info);
        if (!atlas || !atlasInfo)
            return nullptr;
        const int32_t size = atlasInfo->atlasSize;
        if (!AtlasOutputRectFits({reinterpret_cast<uint8_t*>(1), size, size, info->atlasOffsetX, info->atlasOffsetY,
                                  width, height}))
            return nullptr;
        ImageView view;
        // Reads the texture's own pixels, so the picture shows what Update last copied there and
        // not a solve in progress.
        if (!atlas->GetWritableImageView(0, 0, &view) || !view.data)
            return nullptr;
        image.assign(size_t(width) * size_t(height) * 4, 0);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(&image[size_t(y) * size_t(width) * 4],
                        view.data + (size_t(info->atlasOffsetY + y) * size_t(size) + size_t(info->atlasOffsetX)) * 4,
                        size_t(width) * 4);
    }
    else if (terrain)
    {
        const int32_t cx = terrain->numChunksInX, cy = terrain->numChunksInY;
        const int32_t chunkWidth = width, chunkHeight = height;
        // In these images chunks do not share edges, so they are laid side by side in full: 3
        // chunks of 32 texels make 96.
        width = cx * chunkWidth;
        height = cy * chunkHeight;
        image.assign(size_t(width) * size_t(height) * 4, 0);
        std::vector<uint8_t> chunk;
        for (int32_t j = 0; j < cx * cy; ++j)
        {
            // Chunk systems follow one another from the first one on. The sum is formed in 64 bits
            // so that a large stored index cannot overflow before the range test.
            const int64_t index = int64_t(terrain->firstSystemId) + j;
            if (index >= int64_t(mapping->m_Systems.size()))
                return nullptr;
            const Geo::GeoGuid chunkGuid = GuidFromBytes(mapping->m_Systems[size_t(index)].inputSystemHash.bytes);
            // Chunks must have the size of the first one; a single chunk that cannot be filled
            // gives up the whole picture.
            if (!FillGIDebugImage(chunkGuid, type, chunkWidth, chunkHeight, chunk))
                return nullptr;
            // The chunk's place: its offset over its scale in the terrain's UV space, (j mod cx, j div cx).
            const int32_t column = j % cx, row = j / cx;
            // For 3 chunks across, j = 4 lands in column 1 and row 1. With chunks of 32 x 32 its
            // first texel is then at 32 * 96 + 32.
            for (int32_t y = 0; y < chunkHeight; ++y)
                std::memcpy(&image[(size_t(row * chunkHeight + y) * size_t(width) + size_t(column * chunkWidth)) * 4],
                            &chunk[size_t(y) * size_t(chunkWidth) * 4], size_t(chunkWidth) * 4);
        }
    }
    else if (!FillGIDebugImage(guid, type, width, height, image))
        return nullptr;
    char name[96];
    std::snprintf(name, sizeof name, "Torvo GI textype:%d (%dx%d)", type, width, height);
    Texture2D* texture = CreateGITexture(width, height, type, name);
    if (!texture)
        return nullptr;
    if (uint8_t* pixels = TexturePixels(*texture))
        std::memcpy(pixels, image.data(), image.size());
    // CreateGITexture already uploaded its zeros, so the real pixels need an upload of their own.
    UploadPixels(*texture);
    return texture;
}

// ---------------------------------------------------------------- the module

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return g_Manager;
}

bool EnlightenRuntimeManagerExists()
{
    return g_Manager != nullptr;
}

namespace
{
// Must outlive the manager, whose memory comes from it: it is made before the manager and deleted
// after it.
Geo::AnsiAllocator* g_Allocator = nullptr;

void UpdateHook()
{
    // The test covers calls that arrive while no manager exists, before initialisation or after
    // cleanup.
    if (g_Manager)
        g_Manager->Update();
}

void LoadSceneDataHook(int32_t sceneHandle)
{
    if (g_Manager)
        g_Manager->OnSceneLoaded(sceneHandle);
}

void ReloadDataHook(const char* folder)
{
    // A null folder becomes an empty one, with which SyncSceneData loads nothing from disk but
    // still syncs with the mapping.
    if (g_Manager)
        g_Manager->SyncSceneData(folder ? folder : "");
}

// Fills the graphics step of the start-up callbacks, where this module has nothing to do.
void NoGraphicsStep() {}
} // namespace

void InitializeEnlightenModule()
{
    // A second call changes nothing, so the manager and its hooks are set up once.
    if (g_Manager)
        return;
    g_Allocator = LabeledNew<Geo::AnsiAllocator>(kMemGI);
    // Set before the manager is made, so that kit allocations find it from the start.
    Geo::SetAllocator(g_Allocator);
    g_Manager = LabeledNew<EnlightenRuntimeManager>(kMemGI);
    SetEnlightenModule(g_Manager);
    SetPlayerLoopHook(36, &UpdateHook);
    LightmapRealtimeGIHooks hooks;
    hooks.loadSceneData = &LoadSceneDataHook;
    hooks.reloadData = &ReloadDataHook;
    SetLightmapRealtimeGIHooks(hooks);
}

void CleanupEnlightenModule()
{
    if (!g_Manager)
        return;
    // The debug view stops and its texture goes with the objects, before the object system stops.
    if (GITextureDebugView* view = GITextureDebugView::Get())
        view->Stop();
    ReleaseGIDebugMaterials();
    // The hooks and the module pointer are withdrawn before the manager is deleted, so nothing
    // calls into it during its destruction.
    SetLightmapRealtimeGIHooks(LightmapRealtimeGIHooks());
    SetPlayerLoopHook(36, nullptr);
    SetEnlightenModule(nullptr);
    LabeledDelete(g_Manager, kMemGI);
    g_Manager = nullptr;
    // Comes after the manager's deletion, since its destructor still stops the worker and frees
    // kit memory through the allocator.
    Geo::SetAllocator(nullptr);
    LabeledDelete(g_Allocator, kMemGI);
    g_Allocator = nullptr;
}

void RegisterEnlightenModule()
{
    EngineInitCallbacks& callbacks = GetEngineInitCallbacks();
    // The three callbacks are registered together, so testing one of them is enough to keep
    // repeated calls from adding them twice.
    if (callbacks.initialize.IsRegistered(&InitializeEnlightenModule))
        return;
    callbacks.initialize.Register(&InitializeEnlightenModule);
    callbacks.initializeGraphics.Register(&NoGraphicsStep);
    callbacks.cleanup.Register(&CleanupEnlightenModule);
}
} // namespace gi
