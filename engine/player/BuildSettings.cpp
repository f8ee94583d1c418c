/*
 * Loads the player's build settings and answers lookups on them: scene index by name, level name
 * by index, and hashes by class or script. Transfer fills the serialized fields and sorts both
 * hash tables, which the binary searches depend on. AfterLoad then derives the level names from
 * the scene list, so it has to run before GetLevelPathName can find anything. Misses are reported
 * through an empty string, -1 or a default Hash128.
 */
#include "engine/interfaces/BuildSettings.h"

#include <algorithm>
#include <cstring>

#include "engine/core/utilities/Format.h"
#include "engine/objects/ObjectTransfer.h"

TORVO_IMPLEMENT_CLASS(BuildSettings, "BuildSettings")

uint64_t Hash128::Word(int i) const
{
    // Copying avoids an aliasing or misaligned read of the byte array. The value follows the CPU's
    // byte order, and i may only be 0 or 1.
    uint64_t word;
    std::memcpy(&word, bytes + 8 * i, 8);
    return word;
}

bool Hash128::IsZero() const
{
    return Word(0) == 0 && Word(1) == 0;
}

bool operator==(const Hash128& a, const Hash128& b)
{
    return std::memcmp(a.bytes, b.bytes, 16) == 0;
}

bool operator<(const Hash128& a, const Hash128& b)
{
    // Orders by machine words, not by bytes. With all other bytes zero, 02 00 sorts before 01 01
    // on a little-endian CPU (2 < 257), the reverse of memcmp order, so sorting and searching must
    // both use this operator.
    if (a.Word(0) != b.Word(0))
        return a.Word(0) < b.Word(0);
    return a.Word(1) < b.Word(1);
}

BuildSettings::BuildSettings(MemoryLabel label, CreationRegistration mode) : GlobalGameManager(label, mode) {}

// The sequence of calls is the serialized field order, for reading and writing alike; moving or
// dropping one shifts the fields after it.
template <class TransferFunction> void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);

    transfer.Transfer(scenes, "scenes");
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    transfer.Transfer(enabledVRDevices, "enabledVRDevices");

    // Fourteen flag bytes; the reserved ones are read and dropped, written as 0.
    bool reserved = false;
    transfer.Transfer(reserved, "reserved0");
    reserved = false;
    transfer.Transfer(reserved, "reserved1");
    reserved = false;
    transfer.Transfer(reserved, "reserved2");
    reserved = false;
    transfer.Transfer(reserved, "reserved3");
    transfer.Transfer(isEmbedded, "isEmbedded");
    reserved = false;
    transfer.Transfer(reserved, "reserved4");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    reserved = false;
    transfer.Transfer(reserved, "reserved5");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    transfer.Align();

    transfer.Transfer(m_Version, "m_Version");
    transfer.Align();
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    transfer.Align();

    // Declared as "map" but held in a random-access sequence, so neither key order nor uniqueness
    // is enforced by the container.
    transfer.TransferWithTypeString(runtimeClassHashes, "runtimeClassHashes", "map");
    transfer.TransferWithTypeString(scriptHashes, "scriptHashes", "map");
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");

    if constexpr (TransferFunction::IsReading())
    {
        // Lookups halve over sorted entries; keep the first of equal keys.
        std::stable_sort(runtimeClassHashes.begin(), runtimeClassHashes.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Must use the same Hash128 ordering as the search in GetScriptHash.
        std::stable_sort(scriptHashes.begin(), scriptHashes.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

void BuildSettings::AfterLoad(int32_t awakeMode)
{
    // Level names come from position alone: three scenes give level0, level1 and level2, whatever
    // their paths are.
    Super::AfterLoad(awakeMode);
    levels.resize(scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i)
        levels[i] = Format("level%d", static_cast<int>(i));
}

std::string BuildSettings::GetLevelPathName(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= levels.size())
        return std::string();
    return levels[index];
}

// Accepts two spellings per scene. "Assets/Levels/Intro.scene" answers to "Intro" and to
// "Levels/Intro", but not to the full path. The lowest index wins, so a later scene with the same
// short name is reachable only by its relative name.
int32_t BuildSettings::GetSceneIndex(const std::string& name) const
{
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        const std::string& path = scenes[i];
        const size_t slash = path.rfind('/');
        std::string shortName = slash == std::string::npos ? path : path.substr(slash + 1);
        // Cuts at the last dot only: "Intro.v2.scene" becomes "Intro.v2".
        const size_t shortDot = shortName.rfind('.');
        if (shortDot != std::string::npos)
            shortName.erase(shortDot);

        std::string relative;
        const size_t firstSlash = path.find('/');
        if (firstSlash != std::string::npos)
        {
            // The extension is the part from the last "." of the last component on.
            std::string withoutExtension = path;
            // A dot inside a directory name is no extension: in "Assets/v1.2/Intro" the last dot
            // precedes the last slash, so nothing is cut.
            const size_t lastDot = path.rfind('.');
            if (lastDot != std::string::npos && (slash == std::string::npos || lastDot > slash))
                withoutExtension.erase(lastDot);
            relative = withoutExtension.substr(firstSlash + 1);
        }

        // A path without "/" has no relative name; an empty name must not match it.
        if (StrICmp(name.c_str(), shortName.c_str()) == 0 ||
            (!relative.empty() && StrICmp(name.c_str(), relative.c_str()) == 0))
            return static_cast<int32_t>(i);
    }
    return -1;
}

Hash128 BuildSettings::GetRuntimeClassHash(int32_t classID) const
{
    // Finds the first key not below classID, which may be a larger key or the end, hence both
    // checks. With keys 1, 4 and 9, asking for 5 lands on 9 and counts as a miss.
    auto it = std::lower_bound(runtimeClassHashes.begin(), runtimeClassHashes.end(), classID,
                               [](const auto& entry, int32_t id) { return entry.first < id; });
    if (it != runtimeClassHashes.end() && it->first == classID)
        return it->second;
    return Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& scriptHash) const
{
    auto it = std::lower_bound(scriptHashes.begin(), scriptHashes.end(), scriptHash,
                               [](const auto& entry, const Hash128& h) { return entry.first < h; });
    if (it != scriptHashes.end() && it->first == scriptHash)
        return it->second;
    // A miss looks the same to the caller as a stored hash equal to the default one.
    return Hash128();
}

BuildSettings* GetBuildSettingsPtr()
{
    return dynamic_instanceID_cast<BuildSettings>(GetManagerFromContext(kBuildSettings));
}

void RegisterBuildSettingsClassCallbacks()
{
    RegisterClassCallbacks(BuildSettings::kClassID, &BuildSettings::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
