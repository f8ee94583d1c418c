/*
 * Keeps two-way lookups between names and numbers for tags and layers, and an ordered list of
 * sorting layers keyed by ID. The constructor, Reset and a reading Transfer all go through
 * ResetToBuiltin, so built-in names are registered first and win over equal names from a file.
 * Registering does not overwrite an existing entry; it logs the clash instead. The sorting list
 * must hold an entry with ID 0 whose index is cached, because sorting values are counted from that
 * entry.
 */
#include "engine/objects/TagManager.h"

#include <algorithm>
#include <cstring>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/ObjectTransfer.h"

TORVO_IMPLEMENT_CLASS(TagManager, "TagManager")

namespace
{
struct BuiltinName
{
    int32_t number;
    const char* name;
};

// Each entry carries its own number, so the order here does not matter and gaps are allowed: no
// built-in tag has number 4.
const BuiltinName kBuiltinTags[] = {{0, "Untagged"},   {1, "Respawn"},    {2, "Finish"},
                                    {3, "EditorOnly"}, {5, "MainCamera"}, {7, "GameController"},
                                    {6, "Player"}};
// Layers 3, 6 and 7 get no name here, and Transfer does not take them from a file either, since it
// starts at kFirstUserLayer (8).
const BuiltinName kBuiltinLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
} // namespace

template <class TransferFunction> void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);

    std::vector<std::string> tags;
    std::vector<std::string> layers(m_LayerNames, m_LayerNames + kLayerCount);
    std::vector<SortingLayerEntry> sortingLayers = m_SortingLayers;
    if constexpr (!TransferFunction::IsReading())
    {
        // The map is ordered by number, so user names go out in ascending order. The numbers
        // themselves are not written; reading derives them from the position.
        for (const auto& entry : m_TagToString)
            if (entry.first >= kFirstUserTag && entry.first <= kLastUserTag)
                tags.push_back(entry.second);
    }
    else
    {
        ResetToBuiltin();
        // Taken again after the reset, so that data without the sorting layer field ends up with
        // the plain default list and not with the one held before the read.
        sortingLayers = m_SortingLayers;
    }

    transfer.Transfer(tags, "tags", kMetaFlagSetting);
    bool readTags = true;
    if constexpr (TransferFunction::IsReading())
    {
        if constexpr (requires { transfer.DidReadLastProperty(); })
            readTags = transfer.DidReadLastProperty();
        if (readTags)
        {
            // Numbers are handed out consecutively and an empty name uses none up: "A", "", "B"
            // become 20000 for "A" and 20001 for "B".
            int32_t number = kFirstUserTag;
            for (const std::string& name : tags)
                if (!name.empty())
                    RegisterTag(number++, name);
        }
    }

    transfer.Transfer(layers, "layers", kMetaFlagSetting);
    if constexpr (TransferFunction::IsReading())
    {
        bool readLayers = true;
        if constexpr (requires { transfer.DidReadLastProperty(); })
            readLayers = transfer.DidReadLastProperty();
        if (readLayers)
        {
            // Extra names beyond the 32 slots are ignored, and a shorter list leaves the remaining
            // layers unnamed. Starting at 8 keeps the built-in names whatever the file says for
            // the first eight.
            const int32_t end = std::min<int32_t>(static_cast<int32_t>(layers.size()), kLayerCount);
            for (int32_t i = kFirstUserLayer; i < end; ++i)
                RegisterLayer(i, layers[i]);
        }
        // Version 1 kept the layers in separate fields.
        if constexpr (requires { transfer.IsVersion(1); })
        {
            if (transfer.IsVersion(1))
            {
                // Asks for "User Layer 8" up to "User Layer 31" one by one; a field that is absent
                // registers nothing.
                for (int32_t i = kFirstUserLayer; i < kLayerCount; ++i)
                {
                    std::string name;
                    const std::string field = Format("User Layer %d", i);
                    transfer.Transfer(name, field.c_str());
                    if (transfer.DidReadLastProperty())
                        RegisterLayer(i, name);
                }
            }
        }
    }

    transfer.Transfer(sortingLayers, "m_SortingLayers");
    if constexpr (TransferFunction::IsReading())
    {
        m_SortingLayers = sortingLayers;
        // The list just read may lack the default entry or hold it at another position, so the
        // cached index has to be worked out again.
        EnsureDefaultSortingLayer();
    }
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(TagManager)

TagManager::TagManager(MemoryLabel label, CreationRegistration mode) : GlobalGameManager(label, mode)
{
    ResetToBuiltin();
}

void TagManager::Reset()
{
    Super::Reset();
    ResetToBuiltin();
}

void TagManager::ResetToBuiltin()
{
    // Everything is emptied before registering, because the Register methods keep what is already
    // there: leftover entries would survive and each built-in name would be logged as a duplicate.
    m_StringToTag.clear();
    m_TagToString.clear();
    m_StringToLayer.clear();
    for (std::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.assign(1, SortingLayerEntry{"Default", 0});
    m_DefaultSortingLayerIndex = 0;
    for (const BuiltinName& tag : kBuiltinTags)
        RegisterTag(tag.number, tag.name);
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterLayer(layer.number, layer.name);
}

void TagManager::RegisterTag(int32_t tag, const std::string& name)
{
    // The two maps are filled independently and the first entry wins in each. Registering 20001 as
    // "Player" logs a message and leaves StringToTag("Player") at 6, yet TagToString(20001) then
    // returns "Player".
    if (!m_StringToTag.emplace(name, tag).second && !name.empty())
        ReportLogEntry("Default GameObject Tag: " + name + " already registered", __FILE__, __LINE__,
                       kLogModeLog, GetInstanceID());
    if (!m_TagToString.emplace(tag, name).second)
        ReportLogEntry("Default GameObject Tag for name: " + name + " already registered", __FILE__, __LINE__,
                       kLogModeLog, GetInstanceID());
}

void TagManager::RegisterLayer(int32_t layer, const std::string& name)
{
    if (layer < 0 || layer >= kLayerCount)
        return;
    if (!m_StringToLayer.emplace(name, layer).second && !name.empty())
    {
        // The name belongs to its first layer; this one stays unnamed.
        ReportLogEntry("Default GameObject BitMask: " + name + " already registered", __FILE__, __LINE__,
                       kLogModeLog, GetInstanceID());
        return;
    }
    // A layer that already has a name keeps it, although the new name now also leads to this
    // layer: after RegisterLayer(4, "Lava"), StringToLayer("Lava") gives 4 and LayerToString(4)
    // still gives "Water".
    if (!m_LayerNames[layer].empty())
        ReportLogEntry("Default GameObject BitMask for name: " + name + " already registered", __FILE__,
                       __LINE__, kLogModeLog, GetInstanceID());
    else
        m_LayerNames[layer] = name;
}

int32_t TagManager::StringToTag(std::string_view name) const
{
    auto it = m_StringToTag.find(name);
    return it != m_StringToTag.end() ? it->second : -1;
}

std::string TagManager::TagToString(int32_t tag) const
{
    auto it = m_TagToString.find(tag);
    return it != m_TagToString.end() ? it->second : std::string();
}

int32_t TagManager::StringToLayer(std::string_view name) const
{
    auto it = m_StringToLayer.find(name);
    return it != m_StringToLayer.end() ? it->second : -1;
}

std::string TagManager::LayerToString(int32_t layer) const
{
    if (layer < 0 || layer >= kLayerCount)
    {
        ReportLogEntry("Layer index out of bounds", __FILE__, __LINE__, kLogModeError);
        return std::string();
    }
    return m_LayerNames[layer];
}

std::string TagManager::GetSortingLayerNameFromUniqueID(uint32_t id) const
{
    // ID 0 is answered without searching, so the default layer reads "Default" here even if its
    // list entry carries another name.
    if (id == 0)
        return "Default";
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == id)
            return entry.name;
    return "<unknown layer>";
}

// An unknown name gives 0, the same answer as the default layer, so callers cannot tell the two
// apart from the result.
uint32_t TagManager::GetSortingLayerUniqueIDFromName(const std::string& name) const
{
    if (name.empty())
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.name.size() == name.size() && std::memcmp(entry.name.data(), name.data(), name.size()) == 0)
            return entry.uniqueID;
    return 0;
}

// The value is the distance from the default entry, so layers listed before it are negative. With
// IDs 5, 0, 9 in that order the default index is 1, and ID 5 gives -1, ID 9 gives 1. An unknown ID
// sorts like the default layer.
int32_t TagManager::GetSortingLayerValueFromUniqueID(uint32_t id) const
{
    if (id == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == id)
            return static_cast<int32_t>(i) - m_DefaultSortingLayerIndex;
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t id) const
{
    if (id == 0)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == id)
            return true;
    return false;
}

void TagManager::SetSortingLayers(const std::vector<SortingLayerEntry>& layers)
{
    m_SortingLayers = layers;
    EnsureDefaultSortingLayer();
}

void TagManager::EnsureDefaultSortingLayer()
{
    auto isDefault = [](const SortingLayerEntry& e) { return e.uniqueID == 0; };
    auto it = std::find_if(m_SortingLayers.begin(), m_SortingLayers.end(), isDefault);
    if (it == m_SortingLayers.end())
    {
        // Inserting at the front shifts the other entries: a list with just ID 4 becomes 0, 4, and
        // ID 4 then has the value 1. The iterator is fetched again because insert invalidates it.
        m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry{"Default", 0});
        it = m_SortingLayers.begin();
    }
    m_DefaultSortingLayerIndex = static_cast<int32_t>(it - m_SortingLayers.begin());
}

TagManager* GetTagManagerPtr()
{
    return dynamic_instanceID_cast<TagManager>(GetManagerFromContext(kTagManager));
}

int32_t StringToTagForScript(const char* name, TagLookupError& error, std::string& message)
{
    // Must come before the lookup, since a std::string_view cannot be built from a null pointer.
    if (name == nullptr)
    {
        error = kTagLookupNullName;
        message = "Tag: tag name is null.";
        return -1;
    }
    const TagManager* manager = GetTagManagerPtr();
    // A missing manager is reported the same way as an unknown tag.
    const int32_t tag = manager != nullptr ? manager->StringToTag(name) : -1;
    if (tag == -1)
    {
        error = kTagLookupUndefined;
        message = Format("Tag: %s is not defined.", name);
        return -1;
    }
    error = kTagLookupOk;
    message.clear();
    return tag;
}

void RegisterTagManagerClassCallbacks()
{
    RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
