#pragma once
// The compatibility checks a loaded bundle passes before scripts see it: type hashes of its serialized
// files against the running player's, the bundle object's runtime-compatibility word, and recorded class
// versions against the registered oldest versions.
#include <bitset>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <google/dense_hash_map>

#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/objects/SerializedFile.h"

// Where the expected type hashes come from: the player's build settings for engine classes, the script
// side for script identities. Without an installed source the built-in one reads the build settings (hash 0
// when they are absent).
class IAssetBundleTypeHashSource
{
public:
    virtual ~IAssetBundleTypeHashSource() = default;
    virtual void GetRuntimeClassHash(int32_t classID, uint32_t hash[4]) = 0;
    virtual void GetScriptHash(const uint32_t scriptIdentity[4], uint32_t hash[4]) = 0;
};

// Installs a source (null restores the built-in one); the caller keeps ownership.
void SetAssetBundleTypeHashSource(IAssetBundleTypeHashSource* source);
IAssetBundleTypeHashSource& GetAssetBundleTypeHashSource();

typedef google::dense_hash_map<int32_t, uint32_t, JenkinsIntHash> RuntimeClassVersionRegistry;

// Stores (second << 16) | (first & 0xFFFF) under the class ID.
void RegisterRuntimeClassVersion(int32_t classID, uint32_t first, uint32_t second);
RuntimeClassVersionRegistry& GetRuntimeClassVersionRegistry();

// Each check clears message and fills it only when it fails.
bool CheckAssetBundleTypeHashes(const std::string& serializedFilePath, const std::string& bundlePath,
                                std::string& message);
bool CheckAssetBundleTypeHashes(const SerializedFile& file, const std::string& bundlePath,
                                std::string& message);
bool CheckAssetBundleRuntimeCompatibility(const AssetBundle& bundle, const std::string& bundlePath,
                                          std::string& message);
bool CheckAssetBundleClassVersions(const AssetBundle& bundle,
                                   const std::bitset<kSerializedFileClassIDSetSize>& classIDs,
                                   const std::string& bundlePath, std::string& message);
std::vector<std::pair<int32_t, int32_t>>::const_iterator
FindClassVersion(const std::vector<std::pair<int32_t, int32_t>>& map, int32_t classID);
