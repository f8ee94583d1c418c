#pragma once
// TagManager: the names of tags, layers and sorting layers, a global manager in context slot 2,
// loaded from "globalgamemanagers" with the others.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/objects/GameManager.h"

struct SortingLayerEntry
{
    std::string name;
    uint32_t uniqueID = 0;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    static constexpr bool MightContainPPtr() { return false; }
    // Defined here: every transfer kind, also the ones tests write files with, instantiates it.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

enum : int32_t
{
    kUntagged = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kLayerCount = 32,
    kFirstUserLayer = 8,
};

// Why a script lookup of a tag name failed.
enum TagLookupError : int32_t
{
    kTagLookupOk = 0,
    kTagLookupNullName = 1,  // the caller raises the null-reference exception with the message
    kTagLookupUndefined = 2, // the caller raises the script exception with the message
};

class TagManager : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(TagManager, GlobalGameManager, 78)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    TagManager(MemoryLabel label, CreationRegistration mode);
    ~TagManager() override {}

    void Reset() override;
    bool HasClassFlag() const override { return true; }
    // The manager's own operation; nothing to do at run time.
    virtual void TagsChanged() {}

    // Tags.
    int32_t StringToTag(std::string_view name) const; // -1 when not registered
    std::string TagToString(int32_t tag) const;       // empty when not registered
    void RegisterTag(int32_t tag, const std::string& name);

    // Layers.
    int32_t StringToLayer(std::string_view name) const;   // -1 when not registered
    std::string LayerToString(int32_t layer) const;       // error and empty text out of range
    void RegisterLayer(int32_t layer, const std::string& name);

    // Sorting layers.
    std::string GetSortingLayerNameFromUniqueID(uint32_t id) const;
    uint32_t GetSortingLayerUniqueIDFromName(const std::string& name) const;
    int32_t GetSortingLayerValueFromUniqueID(uint32_t id) const;
    bool IsSortingLayerUniqueIDValid(uint32_t id) const;
    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int32_t GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }
    // Replaces the list (as a read would) and ensures the default entry.
    void SetSortingLayers(const std::vector<SortingLayerEntry>& layers);

private:
    void ResetToBuiltin();
    void EnsureDefaultSortingLayer();

    // Looked up by any string form without building a std::string.
    std::map<std::string, int32_t, std::less<>> m_StringToTag;
    std::map<int32_t, std::string> m_TagToString;
    std::map<std::string, int32_t, std::less<>> m_StringToLayer;
    std::string m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex = 0;
};

// The manager in context slot 2, or null.
TagManager* GetTagManagerPtr();

// The script-side lookup by tag name: the tag number, or -1 with the error kind and its message
// ("Tag: tag name is null." or "Tag: <name> is not defined.") for the binding to raise.
int32_t StringToTagForScript(const char* name, TagLookupError& error, std::string& message);

void RegisterTagManagerClassCallbacks();
