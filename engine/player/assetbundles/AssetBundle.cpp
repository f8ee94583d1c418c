/*
 * Finds assets in a bundle by path, file name or instance ID, and loads them along with the
 * objects they need. Transfer fills the container and the preload table, then RebuildLookups
 * derives the file-name and instance-ID indexes from them. A load runs from FindAssetRange to
 * CollectMatching, which calls LoadPreloadSlice around its type test; AssetBundleManager extends
 * each slice using the bundle's dependencies. The instance-ID index points into m_Container, so a
 * change to the container must be followed by RebuildLookups.
 */
#include "engine/player/assetbundles/AssetBundle.h"

#include "engine/player/assetbundles/AssetBundleManager.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/serialize/SerializeTraitsMap.h"

TORVO_IMPLEMENT_CLASS(AssetBundle, "AssetBundle")

namespace
{
constexpr uint32_t kAssetBundleHideFlags = 61;

// A key without a slash is returned whole, and one ending in a slash gives an empty string.
std::string LastComponent(const std::string& key)
{
    const size_t slash = key.rfind('/');
    return slash == std::string::npos ? key : key.substr(slash + 1);
}

// Setting the deleted key inlines the table's copy for squashing deleted entries, which never runs on a
// fresh table; GCC's sanitized build warns there that the copy reads the unset key.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
void InitAssetIndex(AssetBundle::AssetIndex& index)
{
    // A fresh index with its keys set, swapped in (copying a table whose keys are not set yet reads
    // them uninitialised).
    AssetBundle::AssetIndex fresh;
    fresh.set_empty_key(0);
    fresh.set_deleted_key(-1);
    index.swap(fresh);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
} // namespace

// Drops the folders first, so a dot in a folder name does not count, and then only the last
// extension: "ui.v2/icon.small.png" gives "icon.small".
std::string AssetBundleFileNameOfKey(const std::string& key)
{
    std::string name = LastComponent(key);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// preloadIndex and preloadSize select a run of entries in the bundle's m_PreloadTable;
// GetPreloadSlice checks them before use.
template <class TransferFunction> void AssetInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(preloadIndex);
    TRANSFER(preloadSize);
    TRANSFER(asset);
}

AssetBundle::AssetBundle(MemoryLabel label, CreationRegistration mode)
    : NamedObject(label, mode), m_RuntimeCompatibility(1), m_ArchiveReader(nullptr),
      m_DataFolderInCache(false), m_IsStreamedSceneAssetBundle(false)
{
    InitAssetIndex(m_AssetIndex);
    SetHideFlags(kAssetBundleHideFlags);
}

AssetBundle::~AssetBundle()
{
    // The archive is unloaded before the object is destroyed (UnloadAssetBundle).
}

template <class TransferFunction> void AssetBundle::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    Super::Transfer(transfer);
    // Cleared before reading so that data without this field ends up with 0 and not the
    // constructor's 1.
    if constexpr (TransferFunction::IsReading())
        m_RuntimeCompatibility = 0;

    if constexpr (TransferFunction::IsSafeBinaryReader())
    {
        if (transfer.IsVersion(1))
        {
            // The first layout: a map from path to asset and the main asset as a plain reference.
            // A multimap, as the container: entries stored under the same path all stay.
            std::multimap<std::string, PPtr<Object>> container;
            transfer.Transfer(container, "m_Container");
            // The container is replaced only if the property was found; otherwise the present
            // entries stay.
            if (transfer.DidReadLastProperty())
            {
                m_Container.clear();
                for (const auto& entry : container)
                {
                    AssetInfo info;
                    info.asset = entry.second;
                    // The source map is already sorted, so each entry belongs at the end, and
                    // entries with equal paths keep their order.
                    m_Container.emplace_hint(m_Container.end(), entry.first, info);
                }
            }
            PPtr<Object> mainAsset = m_MainAsset.asset;
            transfer.Transfer(mainAsset, "m_MainAsset");
            if (transfer.DidReadLastProperty())
            {
                m_MainAsset = AssetInfo();
                m_MainAsset.asset = mainAsset;
            }
            // The early return skips the rebuild at the end of the function, and clearing the
            // container has left the instance-ID index pointing at destroyed entries.
            RebuildLookups();
            return;
        }
    }

    // Remapping needs only the object references, so names and flags are not visited. Instance IDs
    // may change here, and both indexes depend on them: one is keyed by ID, the other holds copies
    // of each AssetInfo.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (PPtr<Object>& entry : m_PreloadTable)
            transfer.Transfer(entry, "data");
        for (auto& entry : m_Container)
            transfer.Transfer(entry.second.asset, "asset");
        transfer.Transfer(m_MainAsset.asset, "asset");
        RebuildLookups();
        return;
    }
    else
    {
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        transfer.TransferWithTypeString(m_ClassVersionMap, "m_ClassVersionMap", "map");

        // Version 2 data is read without this field, which leaves the 0 set above.
        bool readCompatibility = true;
        if constexpr (TransferFunction::IsSafeBinaryReader())
            readCompatibility = !transfer.IsVersion(2);
        if (readCompatibility)
            transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");

        // The name and dependencies pass through plain strings, filled beforehand so that a write
        // sends the current values. The members are assigned again only when reading.
        std::string name = m_AssetBundleName.c_str();
        transfer.Transfer(name, "m_AssetBundleName");
        std::vector<std::string> dependencies;
        for (const RefCountedString& d : m_Dependencies)
            dependencies.push_back(d.c_str());
        transfer.Transfer(dependencies, "m_Dependencies");
        if constexpr (TransferFunction::IsReading())
        {
            if (name != m_AssetBundleName.c_str())
                m_AssetBundleName.Assign(name.c_str(), kMemString);
            m_Dependencies.clear();
            m_Dependencies.resize(dependencies.size());
            for (size_t i = 0; i < dependencies.size(); ++i)
                m_Dependencies[i].Assign(dependencies[i].c_str(), kMemString);
        }
        transfer.Transfer(m_IsStreamedSceneAssetBundle, "m_IsStreamedSceneAssetBundle");
        transfer.Align();
        RebuildLookups();
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)

void AssetBundle::RebuildLookups()
{
    m_FileNameIndex.clear();
    InitAssetIndex(m_AssetIndex);
    for (const auto& entry : m_Container)
    {
        // Assets in different folders or with different extensions can share a name:
        // "hud/icon.png" and "ui/icon.mat" both go under "icon", and a type test later picks
        // between them.
        m_FileNameIndex.emplace(AssetBundleFileNameOfKey(entry.first), entry.second);
        // Insert does not replace, so an asset listed under several paths keeps the preload slice
        // of its first entry in container order.
        const int32_t id = entry.second.asset.GetInstanceID();
        // 0 and -1 are the table's empty and deleted keys; such references index nothing.
        if (id != 0 && id != -1)
            m_AssetIndex.insert(std::make_pair(id, &entry.second));
    }
}

// Tries the full path, then the file name with its extension, then the name without one. An empty
// range means nothing was found. The result points into m_Container or m_FileNameIndex, so it is
// valid only until the next RebuildLookups.
AssetBundle::Range AssetBundle::FindAssetRange(const char* name) const
{
    // Null is treated as an empty name. Only ASCII letters are lowered, whatever the locale, so
    // "Assets\UI\Icon.PNG" becomes "assets/ui/icon.png" and other bytes stay as they are.
    std::string text = name != nullptr ? name : "";
    for (char& c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
    }
    Range range = m_Container.equal_range(text);
    if (range.first != range.second)
        return range;
    // A name with a folder must match a whole key; it does not fall back to a search by file name.
    if (text.find('/') != std::string::npos)
        return range;
    const size_t dot = text.rfind('.');
    // There is no index for names with an extension, so this scans the container. It returns the
    // entries of the first matching path only: with "hud/icon.png" and "ui/icon.png" stored,
    // "icon.png" finds the one in "hud".
    if (dot != std::string::npos && dot + 1 < text.size())
    {
        for (const auto& entry : m_Container)
            if (LastComponent(entry.first) == text)
                return m_Container.equal_range(entry.first);
        return Range(m_Container.end(), m_Container.end());
    }
    return m_FileNameIndex.equal_range(text);
}

bool AssetBundle::GetPreloadSlice(const AssetInfo& info, size_t* first, size_t* end) const
{
    // Stored counts are outside input: a negative index or size is refused, a slice reaching past the
    // table is cut at its end.
    if (info.preloadIndex < 0 || info.preloadSize < 0)
        return false;
    const size_t size = m_PreloadTable.size();
    // The start is clamped first so that size - begin cannot wrap around. With 10 entries, index 8
    // and size 5 give 8 to 10, while index 12 gives an empty slice at 10 and still succeeds.
    const size_t begin = std::min((size_t)info.preloadIndex, size);
    *first = begin;
    *end = begin + std::min((size_t)info.preloadSize, size - begin);
    return true;
}

bool AssetBundle::AppendPreloadSliceForAsset(int32_t instanceID, dynamic_array<int32_t>& out) const
{
    // These two values are the table's reserved keys and must not be looked up.
    if (instanceID == 0 || instanceID == -1)
        return false;
    auto it = m_AssetIndex.find(instanceID);
    if (it == m_AssetIndex.end())
        return false;
    size_t first = 0, end = 0;
    if (!GetPreloadSlice(*it->second, &first, &end))
        return false;
    for (size_t i = first; i < end; ++i)
        out.push_back(m_PreloadTable[i].GetInstanceID());
    // True means the asset was found with a usable slice, even an empty one. The IDs are added
    // after whatever out already held.
    return true;
}

void AssetBundle::LoadPreloadSlice(const AssetInfo& info, bool scriptsOnly)
{
    size_t first = 0, end = 0;
    if (!GetPreloadSlice(info, &first, &end))
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    for (size_t i = first; i < end; ++i)
        ids.push_back(m_PreloadTable[i].GetInstanceID());
    std::vector<std::string> dependencies;
    for (const RefCountedString& d : m_Dependencies)
        dependencies.push_back(d.c_str());
    // The manager rewrites ids in place, so the loop below follows its list and order, not the raw
    // slice.
    AssetBundleManager::Get().ExpandAndSortLoadList(this, dependencies, scriptsOnly, ids);
    // The returned pointers are not needed; the calls are made to bring the objects in.
    for (int32_t id : ids)
        DereferencePPtr(id);
}

// Goes through the candidates in order and adds those that pass match, stopping at the first if
// firstOnly is set. Context is handed to match untouched.
void AssetBundle::CollectMatching(const Range& range, MatchFunction match, const void* context,
                                  dynamic_array<Object*>& out, bool firstOnly)
{
    for (auto it = range.first; it != range.second; ++it)
    {
        const AssetInfo info = it->second;
        // The scripts-only pass comes before the asset is fetched, because the type test may need
        // its script class. The rest of the slice is loaded only after a match, so a rejected
        // candidate does not pull in its other preloads.
        LoadPreloadSlice(info, true);
        Object* asset = DereferencePPtr(info.asset.GetInstanceID());
        if (asset == nullptr || !match(*asset, context))
            continue;
        LoadPreloadSlice(info, false);
        out.push_back(asset);
        if (firstOnly)
            return;
    }
}

void AssetBundle::CollectMatchingAssets(const Range& range, ScriptingClassPtr type,
                                        dynamic_array<Object*>& out, bool firstOnly)
{
    // Captures nothing, so it converts to a plain function pointer; the wanted class travels
    // through context. An object with no script wrapper or class counts as no match.
    auto match = [](Object& object, const void* context)
    {
        ScriptingBridge& bridge = GetScriptingBridge();
        ScriptingObjectPtr wrapper = bridge.GetOrCreateScriptingObject(&object);
        if (wrapper == nullptr)
            return false;
        ScriptingClassPtr klass = bridge.ObjectGetClass(wrapper);
        return klass != nullptr && bridge.ClassIsSubclassOf(klass, (ScriptingClassPtr)context);
    };
    CollectMatching(range, match, type, out, firstOnly);
}

// Returns null if no candidate has the wanted type. Where several assets share a name, those of
// other types are passed over.
Object* AssetBundle::LoadAsset(const char* name, ScriptingClassPtr type)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    CollectMatchingAssets(FindAssetRange(name), type, found, true);
    return found.empty() ? nullptr : found[0];
}

Object* AssetBundle::LoadAssetOfClass(const char* name, int32_t classID)
{
    dynamic_array<Object*> found(kMemTempAlloc);
    auto match = [](Object& object, const void* context)
    { return Object::IsDerivedFrom(object.GetClassID(), *(const int32_t*)context); };
    // Passing the address of the parameter works because context is used only during this call.
    // The test compares native class IDs, so it creates no script wrapper.
    CollectMatching(FindAssetRange(name), match, &classID, found, true);
    return found.empty() ? nullptr : found[0];
}

void AssetBundle::GetSceneNames(std::vector<std::string>& out) const
{
    // An ordinary bundle adds nothing. In a scene bundle the container keys are scene paths, so
    // "scenes/level1.scene" adds "level1".
    if (!m_IsStreamedSceneAssetBundle)
        return;
    for (const auto& entry : m_Container)
        out.push_back(AssetBundleFileNameOfKey(entry.first));
}

void RegisterAssetBundleClassCallbacks()
{
    RegisterClassCallbacks(AssetBundle::kClassID, &AssetBundle::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
