#pragma once
// BuildSettings: the description of the built player (scenes, feature switches, engine version, type
// hashes for asset-bundle checks, graphics APIs), global manager slot 10, read-only after loading.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/GameManager.h"

// A 128-bit hash, stored as 16 unsigned bytes "bytes[0]".."bytes[15]".
struct Hash128
{
    uint8_t bytes[16] = {};

    static const char* GetTypeString() { return "Hash128"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"bytes[0]",  "bytes[1]",  "bytes[2]",  "bytes[3]",
                                               "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
                                               "bytes[8]",  "bytes[9]",  "bytes[10]", "bytes[11]",
                                               "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(bytes[i], kNames[i]);
    }

    uint64_t Word(int i) const;
    bool IsZero() const;
    friend bool operator==(const Hash128& a, const Hash128& b);
    // Ordered as a pair of two 64-bit words, first word first.
    friend bool operator<(const Hash128& a, const Hash128& b);
};

class BuildSettings : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(BuildSettings, GlobalGameManager, 141)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    BuildSettings(MemoryLabel label, CreationRegistration mode);
    ~BuildSettings() override {}

    void AfterLoad(int32_t awakeMode) override;

    std::string GetLevelPathName(int32_t index) const;
    int32_t GetSceneIndex(const std::string& name) const;
    Hash128 GetRuntimeClassHash(int32_t classID) const;
    Hash128 GetScriptHash(const Hash128& scriptHash) const;

    // Sorted by key after every read.
    typedef std::vector<std::pair<int32_t, Hash128>> ClassHashes;
    typedef std::vector<std::pair<Hash128, Hash128>> ScriptHashes;

    std::vector<std::string> scenes;
    std::vector<std::string> levels; // derived: "level%d" per scene
    std::vector<std::string> preloadedPlugins;
    std::vector<std::string> enabledVRDevices;
    ClassHashes runtimeClassHashes;
    ScriptHashes scriptHashes;
    bool isEmbedded = false;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    std::string m_AuthToken;
    std::string m_Version = "1.6.0";
    std::vector<int32_t> m_GraphicsAPIs;
};

BuildSettings* GetBuildSettingsPtr();

void RegisterBuildSettingsClassCallbacks();
