#pragma once
// The asset bundle object (class 142): what a loaded bundle offers (its container of asset paths, the
// shared preload table, the main asset, names, dependencies, recorded class versions), the lookups derived
// from the container, and loading one asset by name and type.
#include <google/dense_hash_map>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/SharedConstantStrings.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/serialize/SerializeTraits.h"

class ArchiveStorageReader;

// One entry of the container: the asset and its slice of the preload table.
struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    DECLARE_SERIALIZE(AssetInfo)
};

// Robert Jenkins' 32-bit integer hash, the hash of instance-ID keyed tables.
struct JenkinsIntHash
{
    size_t operator()(int32_t key) const
    {
        uint32_t a = (uint32_t)key;
        a = (a + 0x7ed55d16) + (a << 12);
        a = (a ^ 0xc761c23c) ^ (a >> 19);
        a = (a + 0x165667b1) + (a << 5);
        a = (a + 0xd3a2646c) ^ (a << 9);
        a = (a + 0xfd7046c5) + (a << 3);
        a = (a ^ 0xb55a4f09) ^ (a >> 16);
        return a;
    }
};

// Ordered multimap fields are stored as "map" nodes like std::map.
template <class K, class V, class C, class A> struct SerializeTraits<std::multimap<K, V, C, A>>
{
    typedef std::multimap<K, V, C, A> value_type;
    static const char* GetTypeString() { return "map"; }
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<K>::MightContainPPtr() || SerializeTraits<V>::MightContainPPtr();
    }
    static constexpr bool AllowTypeMismatch() { return false; }
    template <class TransferFunction> static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

class AssetBundle : public NamedObject
{
    TORVO_DECLARE_CLASS(AssetBundle, NamedObject, 142)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    typedef std::multimap<std::string, AssetInfo> AssetMap;
    typedef std::pair<AssetMap::const_iterator, AssetMap::const_iterator> Range;
    typedef google::dense_hash_map<int32_t, const AssetInfo*, JenkinsIntHash> AssetIndex;

    AssetBundle(MemoryLabel label, CreationRegistration mode);
    ~AssetBundle() override;

    bool HasClassFlag() const override { return true; }

    // The entries a name denotes (see the name rules in the source); an empty range when none.
    Range FindAssetRange(const char* name) const;
    // Appends the instance IDs of the asset's preload slice; false (array unchanged) when the asset is
    // not indexed or its slice is invalid.
    bool AppendPreloadSliceForAsset(int32_t instanceID, dynamic_array<int32_t>& out) const;
    void RebuildLookups();

    // The first asset the name denotes whose script-side class is `type` or derives from it.
    Object* LoadAsset(const char* name, ScriptingClassPtr type);
    // The same for engine code: the asset's engine class is classID or derives from it.
    Object* LoadAssetOfClass(const char* name, int32_t classID);
    void CollectMatchingAssets(const Range& range, ScriptingClassPtr type, dynamic_array<Object*>& out,
                               bool firstOnly);
    // Loads the objects of the asset's preload slice, in the bundle manager's load order.
    void LoadPreloadSlice(const AssetInfo& info, bool scriptsOnly);
    void GetSceneNames(std::vector<std::string>& out) const;

    // The slice [first, end) of m_PreloadTable that info names, clamped to the table; false for a
    // negative index or count.
    bool GetPreloadSlice(const AssetInfo& info, size_t* first, size_t* end) const;

    uint32_t m_RuntimeCompatibility;
    AssetInfo m_MainAsset;
    dynamic_array<PPtr<Object>> m_PreloadTable;
    AssetMap m_Container;
    AssetMap m_FileNameIndex;
    AssetIndex m_AssetIndex;
    ArchiveStorageReader* m_ArchiveReader;
    std::string m_DataFolder;
    bool m_DataFolderInCache;
    RefCountedString m_AssetBundleName;
    std::vector<RefCountedString> m_Dependencies;
    std::vector<std::pair<int32_t, int32_t>> m_ClassVersionMap;
    bool m_IsStreamedSceneAssetBundle;
    // Paths of the bundle's serialized files in the persistent manager (set by the load).
    std::vector<std::string> m_SerializedFilePaths;

private:
    typedef bool (*MatchFunction)(Object& object, const void* context);
    void CollectMatching(const Range& range, MatchFunction match, const void* context,
                         dynamic_array<Object*>& out, bool firstOnly);
};

// The last path component of a key without its extension.
std::string AssetBundleFileNameOfKey(const std::string& key);

void RegisterAssetBundleClassCallbacks();
