/*
 * Loads the GI data of systems and probe sets from a scene's GI folder, keyed by hash, and owns it
 * until it is unloaded or the store is destroyed. A system whose core, RGBX texture and chart map
 * have loaded, or a complete probe set, is queued as pending, and CommitPending moves it to the
 * loaded set. UnloadSystemsNotIn and UnloadProbeSetsNotIn look only at the loaded sets, so pending
 * entries escape them. Working buffers are not read from files but built from the loaded data on
 * first request.
 */
#include "engine/gi/RadiosityDataStore.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/PathNameUtility.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "platform/gikit/MaterialData.h"

namespace gi
{
namespace
{
void* AllocateBlock(size_t size)
{
    // Size 0 gives null without asking the allocator, so a texture of 0 texels makes
    // BuildWorkspaces return false.
    return size ? Geo::GeoAlignedMalloc(size, 16) : nullptr;
}

// Takes the pointer by reference so that the owner's field ends up null, which the getters of
// RadiosityData read as not built yet.
template <class T>
void FreeBlock(T*& p)
{
    Geo::GeoAlignedFree(p);
    p = nullptr;
}

template <class T>
void ReleaseObject(T*& object)
{
    Enlighten::ReleaseDataObject(object);
    object = nullptr;
}
} // namespace

bool RadiosityData::GetTextureSize(int32_t& width, int32_t& height) const
{
    return systemCore && Enlighten::GetTextureSize(*systemCore, 1, width, height);
}

// Without the core, the material data and the input workspace it returns false before touching a
// buffer. Past that check, the workspace, albedo and emission buffers are kept if they exist, but
// both texture images are freed and made anew, so image pointers handed out earlier are dead after
// the call. True means all five buffers exist.
bool RadiosityData::BuildWorkspaces()
{
    if (!systemCore || !materialData || !inputWorkspace)
        return false;
    if (!dynamicMaterialWorkspace)
        dynamicMaterialWorkspace = Enlighten::CreateDynamicMaterialWorkspace(
                                   *materialData, AllocateBlock(Enlighten::CalcDynamicMaterialWorkspaceSize(*materialData)));
    if (!albedoBuffer)
        albedoBuffer = Enlighten::CreateAlbedoBuffer(
                                   *inputWorkspace, AllocateBlock(Enlighten::CalcAlbedoBufferSize(*inputWorkspace)));
    if (!emissionBuffer)
        emissionBuffer = Enlighten::CreateEmissiveBuffer(
                                   *inputWorkspace, AllocateBlock(Enlighten::CalcEmissiveBufferSize(*inputWorkspace)));
    int32_t width = 0, height = 0;
    FreeBlock(albedoTextureData);
    FreeBlock(emissionTextureData);
    if (GetTextureSize(width, height))
    {
        // Four bytes per texel: 64 by 32 needs 8192 bytes. Both sides are widened before the
        // multiplication, so the product is not computed in 32-bit int.
        const size_t bytes = size_t(width) * size_t(height) * 4;
        albedoTextureData = static_cast<uint8_t*>(AllocateBlock(bytes));
        emissionTextureData = static_cast<uint8_t*>(AllocateBlock(bytes));
        // Texels that nobody has written yet read as zero instead of leftover memory.
        if (albedoTextureData)
            std::memset(albedoTextureData, 0, bytes);
        if (emissionTextureData)
            std::memset(emissionTextureData, 0, bytes);
    }
    return albedoTextureData && emissionTextureData && dynamicMaterialWorkspace && albedoBuffer && emissionBuffer;
}

uint8_t* RadiosityData::GetAlbedoTextureData()
{
    // Parsed as (have it or can build it) ? pointer : null. The build succeeds or fails as a
    // whole, so a failure in another buffer also makes this call return null.
    return albedoTextureData || BuildWorkspaces() ? albedoTextureData : nullptr;
}

uint8_t* RadiosityData::GetEmissionTextureData()
{
    return emissionTextureData || BuildWorkspaces() ? emissionTextureData : nullptr;
}

void* RadiosityData::GetAlbedoBuffer()
{
    return albedoBuffer || BuildWorkspaces() ? albedoBuffer : nullptr;
}

void* RadiosityData::GetEmissionBuffer()
{
    return emissionBuffer || BuildWorkspaces() ? emissionBuffer : nullptr;
}

void* RadiosityData::GetDynamicMaterialWorkspace()
{
    return dynamicMaterialWorkspace || BuildWorkspaces() ? dynamicMaterialWorkspace : nullptr;
}

// Leaves every pointer it frees null. A getter called afterwards finds no inputs, BuildWorkspaces
// refuses, and the getter returns null.
void RadiosityData::Release()
{
    ReleaseObject(inputWorkspace);
    ReleaseVisibilityData(visibility);
    visibility = nullptr;
    ReleaseObject(systemCore);
    ReleaseObject(materialData);
    if (rgbxTexture)
        rgbxTexture->Release();
    rgbxTexture = nullptr;
    delete chartMap;
    chartMap = nullptr;
    FreeBlock(dynamicMaterialWorkspace);
    FreeBlock(albedoBuffer);
    FreeBlock(emissionBuffer);
    FreeBlock(albedoTextureData);
    FreeBlock(emissionTextureData);
}

RadiosityDataStore::~RadiosityDataStore()
{
    for (auto& entry : m_Systems)
        entry.second.Release();
    for (auto& entry : m_ProbeSets)
    {
        ReleaseObject(entry.second.core);
        delete entry.second.positions;
    }
}

namespace
{
// Runs one reader; on success the system's entry (made when missing) takes the result into `field`.
template <class T, class Reader>
bool LoadSystemField(std::map<Hash128, RadiosityData>& systems, const std::string& folder, const Hash128& hash,
                     T* RadiosityData::*field, Reader reader)
{
    T* result = nullptr;
    if (!reader(result, folder, hash.bytes, -1, false) || !result)
        return false;
    // The entry is made only after a successful read. A failed read thus leaves no empty entry
    // behind, which FindSystem would report as present, and keeps the old data of an existing one.
    RadiosityData& data = systems[hash];
    T*& slot = data.*field;
    // Kit data objects and visibility data have different release functions, and the choice is
    // made at compile time from T. The old object has to go before the slot is overwritten, since
    // nothing else here points to it.
    if constexpr (std::is_base_of_v<Enlighten::DataObject, T>)
    {
        Enlighten::ReleaseDataObject(slot);
    }
    else
    {
        ReleaseVisibilityData(slot);
    }
    slot = result;
    return true;
}
} // namespace

bool RadiosityDataStore::LoadInputWorkspace(const std::string& folder, const Hash128& hash)
{
    return LoadSystemField(m_Systems, folder, hash, &RadiosityData::inputWorkspace, gi::LoadInputWorkspace);
}

bool RadiosityDataStore::LoadVisibilityData(const std::string& folder, const Hash128& hash)
{
    return LoadSystemField(m_Systems, folder, hash, &RadiosityData::visibility, gi::LoadVisibilityData);
}

bool RadiosityDataStore::LoadClusterAlbedoWorkspace(const std::string& folder, const Hash128& hash)
{
    return LoadSystemField(m_Systems, folder, hash, &RadiosityData::materialData,
                           gi::LoadClusterAlbedoWorkspaceMaterialData);
}

// Puts the core into the entry first, then needs the RGBX texture and the chart map as well. If
// either fails, the whole entry is unloaded, including an input workspace or visibility data
// loaded earlier for the same hash.
bool RadiosityDataStore::LoadSystemCore(const std::string& folder, const Hash128& hash)
{
    Enlighten::RadSystemCore* core = nullptr;
    if (!gi::LoadRadSystemCore(core, folder, hash.bytes, -1, false) || !core)
        return false;
    RadiosityData& data = m_Systems[hash];
    ReleaseObject(data.systemCore);
    data.systemCore = core;
    Geo::GeoRGBXTexture* rgbx = nullptr;
    GIChartMap* chartMap = nullptr;
    if (!gi::LoadRGBXTexture(rgbx, folder, hash.bytes, -1, false) || !rgbx ||
        !gi::LoadChartMap(chartMap, folder, hash.bytes, -1, false) || !chartMap)
    {
        // When the chart map is what failed, the texture is still held only by this local, so
        // UnloadSystem would not free it.
        if (rgbx)
            rgbx->Release();
        UnloadSystem(hash);
        return false;
    }
    if (data.rgbxTexture)
        data.rgbxTexture->Release();
    data.rgbxTexture = rgbx;
    delete data.chartMap;
    data.chartMap = chartMap;
    // Only this loader queues a system; the other three just fill fields of its entry.
    m_PendingSystems.Add(hash);
    return true;
}

bool RadiosityDataStore::LoadProbeSet(const std::string& folder, const Hash128& hash)
{
    Enlighten::RadProbeSetCore* core = nullptr;
    if (!gi::LoadRadProbeSetCore(core, folder, hash.bytes, -1, false) || !core)
        return false;
    ProbeSetData& data = m_ProbeSets[hash];
    ReleaseObject(data.core);
    data.core = core;
    ProbeSetPositions* positions = nullptr;
    if (!gi::LoadProbeSetPositions(positions, folder, hash.bytes, -1, false) || !positions)
    {
        // The new core is already in the entry, so unloading the entry frees it too.
        UnloadProbeSet(hash);
        return false;
    }
    delete data.positions;
    data.positions = positions;
    m_PendingProbeSets.Add(hash);
    return true;
}

void RadiosityDataStore::UnloadSystem(const Hash128& hash)
{
    auto it = m_Systems.find(hash);
    if (it != m_Systems.end())
    {
        it->second.Release();
        m_Systems.erase(it);
    }
    // The hash can be in either set, depending on whether CommitPending has run. Left in the
    // pending one, it would later be committed with no data behind it.
    m_LoadedSystems.Remove(hash);
    m_PendingSystems.Remove(hash);
}

void RadiosityDataStore::UnloadProbeSet(const Hash128& hash)
{
    auto it = m_ProbeSets.find(hash);
    if (it != m_ProbeSets.end())
    {
        ReleaseObject(it->second.core);
        delete it->second.positions;
        m_ProbeSets.erase(it);
    }
    m_LoadedProbeSets.Remove(hash);
    m_PendingProbeSets.Remove(hash);
}

void RadiosityDataStore::CommitPending()
{
    for (const Hash128& hash : m_PendingSystems.Entries())
        m_LoadedSystems.Add(hash);
    // Emptied so that the next commit adds only what was loaded since.
    m_PendingSystems.Clear();
    for (const Hash128& hash : m_PendingProbeSets.Entries())
        m_LoadedProbeSets.Add(hash);
    m_PendingProbeSets.Clear();
}

void RadiosityDataStore::UnloadSystemsNotIn(const SortedHashSet& desired)
{
    // The hashes are gathered in a vector first because UnloadSystem changes m_LoadedSystems
    // during the loop. With A and B loaded and B and C desired, A is unloaded; C counts as added,
    // which is not used here.
    std::vector<Hash128> added, removed;
    ComputeAddedAndRemoved(m_LoadedSystems, desired, added, removed);
    for (const Hash128& hash : removed)
        UnloadSystem(hash);
}

void RadiosityDataStore::UnloadProbeSetsNotIn(const SortedHashSet& desired)
{
    std::vector<Hash128> added, removed;
    ComputeAddedAndRemoved(m_LoadedProbeSets, desired, added, removed);
    for (const Hash128& hash : removed)
        UnloadProbeSet(hash);
}

// The pointer leads into the map, so it survives loading and unloading other systems but not
// unloading this one.
RadiosityData* RadiosityDataStore::FindSystem(const Hash128& hash)
{
    auto it = m_Systems.find(hash);
    return it != m_Systems.end() ? &it->second : nullptr;
}

ProbeSetData* RadiosityDataStore::FindProbeSet(const Hash128& hash)
{
    auto it = m_ProbeSets.find(hash);
    return it != m_ProbeSets.end() ? &it->second : nullptr;
}

std::string Hash128ToString(const Hash128& hash)
{
    // 32 digits and a terminator. Each step writes two digits and a zero that the next step
    // overwrites, so bytes 0a ff begin the text "0aff".
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02hhx", hash.bytes[i]);
    return std::string(text, 32);
}

// "Assets/Levels/Town.unity" gives "Assets/Levels/GI/Town".
std::string GetSceneGIFolderOfPath(const std::string& scenePath)
{
    return AppendPathName(AppendPathName(DeleteLastPathNameComponent(scenePath), "GI"),
                          DeletePathNameExtension(GetLastPathNameComponent(scenePath)));
}

std::string GetSceneGIFolder(const Scene& scene)
{
    std::string path = scene.GetPath();
    const int32_t index = scene.GetBuildIndex();
    // A scene with a build index takes its path from the build settings instead of from itself. An
    // index outside their list, or missing settings, gives an empty path.
    if (index != -1)
    {
        const BuildSettings* settings = GetBuildSettingsPtr();
        path = settings && index >= 0 && size_t(index) < settings->scenes.size() ? settings->scenes[size_t(index)]
                                                                                   : std::string();
    }
    std::string folder = GetSceneGIFolderOfPath(path);
    // The player never changes its current folder: a scene named relative to the project has its GI
    // folder under the player's data folder, where the data builder writes it.
    if (!folder.empty() && folder[0] != '/' && folder.find(":/") == std::string::npos)
        folder = AppendPathName(GetDataFolder(), folder);
    return folder;
}

void LoadSystemData(RadiosityDataStore& store, const std::string& folder, const SortedHashSet& wanted)
{
    for (const Hash128& hash : wanted.Entries())
    {
        // Any entry counts as present, whichever of its fields are filled.
        if (store.FindSystem(hash))
            continue;
        bool ok = store.LoadInputWorkspace(folder, hash);
        // The call stands left of && so that it runs even after an earlier loader failed; the
        // other order would skip it.
        ok = store.LoadVisibilityData(folder, hash) && ok;
        ok = store.LoadSystemCore(folder, hash) && ok;
        ok = store.LoadClusterAlbedoWorkspace(folder, hash) && ok;
        if (ok)
            continue;
        char message[256];
        std::snprintf(message, sizeof message, "Failed loading Enlighten system data for hash: 0x%s",
                      Hash128ToString(hash).c_str());
        ReportLogEntry(message, __LINE__, kLogModeError);
    }
}

void LoadProbeSetData(RadiosityDataStore& store, const std::string& folder, const SortedHashSet& wanted)
{
    // Sets already present are not read again, and the result of a load is not looked at, so a
    // failure is not logged here.
    for (const Hash128& hash : wanted.Entries())
        if (!store.FindProbeSet(hash))
            store.LoadProbeSet(folder, hash);
}
} // namespace gi
