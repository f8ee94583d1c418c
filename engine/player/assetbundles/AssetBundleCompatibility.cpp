/*
 * Decides whether a loaded bundle fits the running player, by three separate checks that return
 * true on a pass and leave a formatted reason in message on a failure. Type hashes stored in a
 * serialized file are compared with hashes from the installed source, or from the build settings
 * when none is installed. The bundle object's own data is then judged by its runtime word and by
 * the class versions it recorded, which are held against a registry filled through
 * RegisterRuntimeClassVersion. The source pointer and the registry are shared by the whole process
 * and take no lock here.
 */
#include "engine/player/assetbundles/AssetBundleCompatibility.h"

#include <algorithm>
#include <cstring>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/Object.h"
#include "engine/objects/PersistentManager.h"
#include "engine/interfaces/BuildSettings.h"

namespace
{
// From file version 17 on, an object of this class with a nonzero script identity marks its type
// as a script type.
constexpr int32_t kScriptBehaviourClass = 114;
constexpr int32_t kShaderClass = 48;

// Each of these texts takes one argument, the bundle path.
const char kIncompatibleClassesText[] =
    "The AssetBundle '%s' could not be loaded because it contains run-time "
    "classes of incompatible version. Rebuild the AssetBundle to fix this error.";
const char kIncompatibleScriptsText[] =
    "The AssetBundle '%s' could not be loaded because it references scripts that are not compatible with the "
    "currently loaded ones. Rebuild the AssetBundle to fix this error.";
const char kRuntimeText[] = "The AssetBundle '%s' could not be loaded because it is not compatible with this "
                            "newer version of the Torvo runtime. Rebuild the AssetBundle to fix this error.";

class BuildSettingsHashSource : public IAssetBundleTypeHashSource
{
public:
    void GetRuntimeClassHash(int32_t classID, uint32_t hash[4]) override
    {
        // Without build settings the default-constructed value is what gets copied out, so the
        // caller's array is filled either way.
        Hash128 value;
        if (BuildSettings* settings = GetBuildSettingsPtr())
            value = settings->GetRuntimeClassHash(classID);
        std::memcpy(hash, value.bytes, 16);
    }
    void GetScriptHash(const uint32_t scriptIdentity[4], uint32_t hash[4]) override
    {
        Hash128 identity, value;
        std::memcpy(identity.bytes, scriptIdentity, 16);
        if (BuildSettings* settings = GetBuildSettingsPtr())
            value = settings->GetScriptHash(identity);
        std::memcpy(hash, value.bytes, 16);
    }
};

BuildSettingsHashSource s_BuiltinSource;
// Null selects s_BuiltinSource; the pointer is not owned, so an installed source must outlive its
// use here.
IAssetBundleTypeHashSource* s_Source = nullptr;

// A dense_hash_map needs its empty key before the first insertion and its deleted key before an
// erase. The two reserved values, -1 and -2, can therefore never be registered as class IDs.
struct RegistryHolder
{
    RegistryHolder()
    {
        registry.set_empty_key(-1);
        registry.set_deleted_key(-2);
    }
    RuntimeClassVersionRegistry registry;
};
RegisteredStatic<RegistryHolder> s_Registry(kMemPermanent, 16, "RuntimeClassVersionRegistry", "AssetBundle",
                                            kRegisteredStaticCreateNow, 0);

// Shaders read from a bundle need the class version the bundle recorded for them to be 1 or more: older
// bundles hold shader data this player cannot read.
void RegisterBuiltinClassVersions(void*)
{
    RegisterRuntimeClassVersion(kShaderClass, 1, 1);
}
const int s_ClassVersionsRegistered =
    GetStaticCallbackList().Register(0, &RegisterBuiltinClassVersions, nullptr, 0, nullptr);

// An all-zero script identity counts as no script.
bool IsZero(const uint32_t hash[4])
{
    return hash[0] == 0 && hash[1] == 0 && hash[2] == 0 && hash[3] == 0;
}
} // namespace

void SetAssetBundleTypeHashSource(IAssetBundleTypeHashSource* source)
{
    s_Source = source;
}

IAssetBundleTypeHashSource& GetAssetBundleTypeHashSource()
{
    return s_Source != nullptr ? *s_Source : s_BuiltinSource;
}

RuntimeClassVersionRegistry& GetRuntimeClassVersionRegistry()
{
    return s_Registry.Get()->registry;
}

void RegisterRuntimeClassVersion(int32_t classID, uint32_t first, uint32_t second)
{
    // The required version sits in the upper half: (1, 1) is stored as 0x00010001. Registering a
    // class again replaces its entry, and bits of second above the low 16 are lost in the shift.
    GetRuntimeClassVersionRegistry()[classID] = (second << 16) | (first & 0xFFFF);
}

// Looks the file up by path and passes it to the overload below. A missing manager or an unknown
// path counts as a pass, so the file has to be opened before this check means anything.
bool CheckAssetBundleTypeHashes(const std::string& serializedFilePath, const std::string& bundlePath,
                                std::string& message)
{
    message.clear();
    PersistentManager* manager = GetPersistentManagerPtr();
    SerializedFile* file =
        manager != nullptr ? manager->GetSerializedFileByPath(serializedFilePath) : nullptr;
    if (file == nullptr)
        return true;
    return CheckAssetBundleTypeHashes(*file, bundlePath, message);
}

bool CheckAssetBundleTypeHashes(const SerializedFile& file, const std::string& bundlePath,
                                std::string& message)
{
    message.clear();
    // A file that carries type trees describes its own data layout, so its hashes are not
    // compared.
    if (file.HasTypeTrees())
        return true;
    IAssetBundleTypeHashSource& source = GetAssetBundleTypeHashSource();
    for (const auto& entry : file.GetTypes())
    {
        // Below version 17 the key is the class ID (negative for script types); from 17 on it is the type's
        // position and the class comes from an object of that type.
        int32_t classID = entry.first;
        if (file.GetVersion() >= 17)
        {
            // Stays -1 when no object uses the type; the source is then asked for the hash of
            // class -1.
            classID = -1;
            for (const SerializedObjectInfo& info : file.GetObjects())
                if (info.typeID == entry.first)
                {
                    classID = info.classID;
                    break;
                }
        }
        const SerializedType& type = entry.second;
        // The first test catches the negative keys of older files, the second the script types of
        // files whose key is a position.
        const bool script = entry.first < 0 || (classID == kScriptBehaviourClass && !IsZero(type.scriptID));
        uint32_t expected[4] = {0, 0, 0, 0};
        if (script)
            source.GetScriptHash(type.scriptID, expected);
        else
            source.GetRuntimeClassHash(classID, expected);
        // All 16 bytes must agree. The first type that differs ends the check, so message
        // describes one failure even if several types are stale.
        if (std::memcmp(expected, type.oldTypeHash, sizeof(expected)) != 0)
        {
            message =
                Format(script ? kIncompatibleScriptsText : kIncompatibleClassesText, bundlePath.c_str());
            return false;
        }
    }
    return true;
}

// Any nonzero word passes. MakeBundleObject stores 0 in a bundle object it had to create itself,
// which makes such a bundle fail here.
bool CheckAssetBundleRuntimeCompatibility(const AssetBundle& bundle, const std::string& bundlePath,
                                          std::string& message)
{
    message.clear();
    if (bundle.m_RuntimeCompatibility != 0)
        return true;
    message = Format(kRuntimeText, bundlePath.c_str());
    return false;
}

// Binary search, so map must be sorted by class ID. With entries (28, 2) and (48, 1), looking for
// 48 gives the second entry, while looking for 30 lands on 48, fails the equality test and gives
// end().
std::vector<std::pair<int32_t, int32_t>>::const_iterator
FindClassVersion(const std::vector<std::pair<int32_t, int32_t>>& map, int32_t classID)
{
    auto it = std::lower_bound(map.begin(), map.end(), classID,
                               [](const std::pair<int32_t, int32_t>& p, int32_t id) { return p.first < id; });
    return it != map.end() && it->first == classID ? it : map.end();
}

bool CheckAssetBundleClassVersions(const AssetBundle& bundle,
                                   const std::bitset<kSerializedFileClassIDSetSize>& classIDs,
                                   const std::string& bundlePath, std::string& message)
{
    message.clear();
    for (const auto& entry : GetRuntimeClassVersionRegistry())
    {
        const int32_t classID = entry.first;
        // The sign is tested before the cast, as a negative ID would turn into a huge index.
        // Classes that do not occur in the file are skipped, whatever the bundle recorded for
        // them.
        if (classID < 0 || (size_t)classID >= classIDs.size() || !classIDs.test((size_t)classID))
            continue;
        auto found = FindClassVersion(bundle.m_ClassVersionMap, classID);
        // A class the bundle did not record counts as version 0 and so fails any requirement of 1
        // or more.
        const int32_t recorded = found != bundle.m_ClassVersionMap.end() ? found->second : 0;
        // Only the upper half is compared. For the shader entry 0x00010001 it is 1: a bundle that
        // recorded 1 passes, one without a record has 0 and is rejected.
        if (recorded < (int32_t)(entry.second >> 16))
        {
            const char* name = Object::ClassIdToName(classID);
            message = Format(kIncompatibleClassesText, bundlePath.c_str()) + " " +
                      Format("Incompatible class: %s", name != nullptr ? name : "");
            return false;
        }
    }
    return true;
}
