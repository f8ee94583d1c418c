#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/objects/AwakeFromLoadQueue.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PersistentManagerInterface.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/ResourceManager.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/player/tests/settings/SettingsTestSupport.h"
#include "engine/serialize/PPtrRemapper.h"
#include "engine/serialize/SerializedFileFormat.h"

using namespace settings_test;
using objects_test::LogCapture;

namespace
{
PPtr<Object> Ref(int32_t id)
{
    return PPtr<Object>::FromInstanceID(id);
}

template <class T> struct Holder
{
    T* object = CreateObjectOfClass<T>();
    ~Holder() { Object::DeleteInstance(object); }
    T* operator->() { return object; }
};

// Answers each reference 1000 further on.
class RemapByOffset : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        return instanceID != 0 ? instanceID + 1000 : 0;
    }
};

std::vector<int32_t> IDs(ResourceManager::Range range)
{
    std::vector<int32_t> ids;
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second.GetInstanceID());
    return ids;
}

ResourceManager_Dependency Record(int32_t object, std::vector<int32_t> dependencies)
{
    ResourceManager_Dependency record;
    record.m_Object = Ref(object);
    for (int32_t id : dependencies)
        record.m_Dependencies.push_back(Ref(id));
    return record;
}

TEST(ResourceManagerTest, RoundTripAndLookupsByPath)
{
    Holder<ResourceManager> source;
    source->AddResource("prefabs/car", Ref(5));
    source->AddResource("prefabs/bike", Ref(3));
    source->AddResource("prefabs/car", Ref(2)); // same key: kept after the first
    source->AddResource("prefabs/car/wheel", Ref(7));
    source->AddResource("\xC3\x84pfel", Ref(9)); // a non-ASCII capital keeps its bytes
    source->SetDependentAssets({Record(5, {3, 7})});
    const dynamic_array<uint8_t> bytes = WriteObject(*source.object);
    // Count, then the keys in byte order: "prefabs/bike" (length 12) first.
    EXPECT_EQ(ReadAt<int32_t>(bytes, 0), 5);
    EXPECT_EQ(ReadAt<int32_t>(bytes, 4), 12);
    Holder<ResourceManager> copy;
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy.object, bytes, 0));

    for (ResourceManager* m : {source.object, copy.object})
    {
        EXPECT_EQ(IDs(m->GetPathRange("Prefabs/Car")), (std::vector<int32_t>{5, 2}));
        EXPECT_EQ(IDs(m->GetPathRange("prefabs/car")), (std::vector<int32_t>{5, 2}));
        EXPECT_EQ(IDs(m->GetPathRange("PREFABS/BIKE")), (std::vector<int32_t>{3}));
        EXPECT_TRUE(IDs(m->GetPathRange("prefabs")).empty());
        EXPECT_TRUE(IDs(m->GetPathRange("prefabs/car/")).empty());
        EXPECT_EQ(IDs(m->GetPathRange("\xC3\x84pfel")), (std::vector<int32_t>{9}));
        EXPECT_TRUE(IDs(m->GetPathRange("\xC3\xA4pfel")).empty());
        EXPECT_EQ(IDs(m->GetContainerRange()).size(), 5u);
    }
    ASSERT_EQ(copy->GetDependentAssets().size(), 1u);
    EXPECT_EQ(copy->GetDependentAssets()[0].m_Dependencies.size(), 2u);

    // The type-tree-matching read gives the same container.
    TypeTree tree;
    TypeTreeOf(*source.object, tree);
    TypeTreeIterator container = tree.Root().FirstChild();
    EXPECT_STREQ(container.Name(), "m_Container");
    EXPECT_STREQ(container.Type(), "map");
    EXPECT_STREQ(container.FirstChild().FirstChild().Next().Type(), "pair");
    EXPECT_STREQ(container.Next().Name(), "m_DependentAssets");
    EXPECT_STREQ(container.Next().FirstChild().FirstChild().Next().Type(), "ResourceManager_Dependency");
    Holder<ResourceManager> matched;
    SafeRead(*matched.object, tree, bytes);
    EXPECT_EQ(IDs(matched->GetPathRange("prefabs/car")), (std::vector<int32_t>{5, 2}));
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// What a lookup must answer: the stored entries whose key is the asked path with ASCII capitals
// lower-cased, in container order, found by walking the whole ordered container.
std::vector<int32_t> Walked(ResourceManager& m, const std::string& path)
{
    const std::string key = LowerAscii(path);
    std::vector<int32_t> ids;
    const ResourceManager::Range all = m.GetContainerRange();
    for (auto it = all.first; it != all.second; ++it)
        if (it->first == key)
            ids.push_back(it->second.GetInstanceID());
    return ids;
}

// Keys across the eight-byte steps of the folded compare and the bytes an index slot holds (40), keys
// that sort next to each other, stored capitals (never matched: asked paths are lower-cased), bytes
// 0xC1 and 0xDA whose low seven bits are "A" and "Z", and one empty key.
const std::vector<std::string>& TrickyKeys()
{
    static const std::vector<std::string> keys = {
        "",
        "a",
        "abcdefg",
        "abcdefgh",
        "abcdefghi",
        "abcdefghijklmnop",
        "abcdefghijklmnopq",
        std::string(40, 'k'),
        std::string(41, 'k'),
        std::string(40, 'k') + "/x",
        "levels/" + std::string(90, 'z') + "/end",
        "Caps/Stored",
        "caps/stored",
        "\xC1\xDA/high",
        "\xE1\xFA/high",
        "ui/button",
        "ui/button2",
        "ui/butto",
    };
    return keys;
}

// Asked forms of every key (as stored, all capitals, alternating) and near misses.
std::vector<std::string> Asked()
{
    std::vector<std::string> asked;
    for (const std::string& key : TrickyKeys())
    {
        asked.push_back(key);
        std::string upper = key, alternating = key;
        for (size_t i = 0; i < key.size(); ++i)
        {
            if (key[i] >= 'a' && key[i] <= 'z')
                upper[i] = static_cast<char>(key[i] - 'a' + 'A');
            if (i % 2 == 0)
                alternating[i] = upper[i];
        }
        asked.push_back(upper);
        asked.push_back(alternating);
        asked.push_back(key + "/");
        if (!key.empty())
            asked.push_back(key.substr(0, key.size() - 1));
    }
    asked.push_back("ABCDEFGHIJKLMNOPQ");
    asked.push_back("zzz/not-stored");
    return asked;
}

void ExpectLookupsAgreeWithTheWalk(ResourceManager& m, const char* stage)
{
    for (const std::string& path : Asked())
    {
        const std::vector<int32_t> expected = Walked(m, path);
        EXPECT_EQ(IDs(m.GetPathRange(path)), expected) << stage << ": " << path;
        const ResourceManager::PathMatch match = m.FindPath(path);
        EXPECT_EQ(match.found, !expected.empty()) << stage << ": " << path;
        if (!expected.empty())
        {
            EXPECT_EQ(match.object.GetInstanceID(), expected.front()) << stage << ": " << path;
            EXPECT_EQ(match.first, m.GetPathRange(path).first) << stage << ": " << path;
        }
        else
        {
            EXPECT_EQ(match.first, m.GetContainerRange().second) << stage << ": " << path;
        }
    }
}

// The hashed index answers what the ordered container holds: keys added out of order and several
// times (each key's entries in insertion order, ending where the next key starts), past the growth of
// the index, after a read of the stored form, and after a remap of the references.
TEST(ResourceManagerTest, TheHashedIndexAnswersWhatTheOrderedContainerHolds)
{
    Holder<ResourceManager> m;
    EXPECT_TRUE(IDs(m->GetPathRange("anything")).empty());
    EXPECT_FALSE(m->FindPath("").found);

    int32_t id = 2;
    const std::vector<std::string>& keys = TrickyKeys();
    // Reverse order first, then every other key again, so the second entries land after keys added
    // between them.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        m->AddResource(*key, Ref(id += 2));
    for (size_t i = 0; i < keys.size(); i += 2)
        m->AddResource(keys[i], Ref(id += 2));
    // Enough further keys to grow the index several times, each next to a tricky one in key order.
    for (int i = 0; i < 300; ++i)
        m->AddResource(keys[static_cast<size_t>(i) % keys.size()] + "/" + std::to_string(i), Ref(id += 2));
    ExpectLookupsAgreeWithTheWalk(*m.object, "added");
    // Spot checks of the walk itself: even-numbered keys were added twice.
    EXPECT_EQ(IDs(m->GetPathRange("ui/BUTTON")).size(), 1u);
    EXPECT_EQ(IDs(m->GetPathRange("")).size(), 2u);
    EXPECT_EQ(IDs(m->GetPathRange("Caps/Stored")).size(), 2u); // "caps/stored" only
    EXPECT_EQ(IDs(m->GetPathRange("\xE1\xFA/HIGH")).size(), 2u);
    EXPECT_EQ(IDs(m->GetPathRange("\xC1\xDA/HIGH")).size(), 1u); // its own bytes, not "\xE1\xFA"

    // A read refills the container from the stored form (keys in byte order, equal keys together).
    const dynamic_array<uint8_t> bytes = WriteObject(*m.object);
    Holder<ResourceManager> copy;
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy.object, bytes, 0));
    ExpectLookupsAgreeWithTheWalk(*copy.object, "read");
    EXPECT_EQ(IDs(copy->GetPathRange("ABCDEFGH")), IDs(m->GetPathRange("abcdefgh")));

    // A remap changes the stored references; the index hands out the new first ones.
    RemapByOffset offset;
    PPtrRemapper remapper(0, true, &offset);
    copy->TransferRemapPPtrs(remapper);
    ExpectLookupsAgreeWithTheWalk(*copy.object, "remapped");
    EXPECT_EQ(copy->FindPath("UI/Button").object.GetInstanceID(),
              m->FindPath("ui/button").object.GetInstanceID() + 1000);
}

// Records every load the dereferences ask of the persistent manager.
class RecordingProvider : public PersistentObjectProvider
{
public:
    Object* ReadObjectById(int32_t instanceID) override
    {
        m_Loads.push_back(instanceID);
        return nullptr;
    }
    std::vector<int32_t> m_Loads;
};

struct ProviderScope
{
    RecordingProvider provider;
    PersistentObjectProvider* previous = &GetPersistentObjectProvider();
    ProviderScope() { SetPersistentObjectProvider(&provider); }
    ~ProviderScope()
    {
        SetPersistentObjectProvider(previous);
        ResourceManager::SetStoredClassIDQuery(nullptr);
    }
};

// The stored form, written without the sort a live manager would apply.
struct StoredResourceManager
{
    std::vector<std::pair<std::string, PPtr<Object>>> container;
    std::vector<ResourceManager_Dependency> deps;
    template <class T> void Transfer(T& t)
    {
        t.TransferWithTypeString(container, "m_Container", "map");
        t.Transfer(deps, "m_DependentAssets");
    }
};

constexpr int32_t kA = 100, kB = 102, kS = 104, kC = 106;

TEST(ResourceManagerTest, PreloadLoadsScriptsFirstAndEndsOnCycles)
{
    Holder<ResourceManager> m;
    // Stored out of order: the read sorts the records, so every one is found.
    std::vector<ResourceManager_Dependency> records = {Record(kB, {kS, kA}), Record(kA, {kB, kC}),
                                                       Record(kS, {})};
    {
        StoredResourceManager stored{{}, records};
        const dynamic_array<uint8_t> bytes = WriteStruct(stored);
        ASSERT_TRUE(DeserializeObjectFromBytes(*m.object, bytes, 0));
    }
    const auto& sorted = m->GetDependentAssets();
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].m_Object.GetInstanceID(), kA);
    EXPECT_EQ(sorted[2].m_Object.GetInstanceID(), kS);

    ProviderScope scope;
    ResourceManager::SetStoredClassIDQuery([](int32_t id) { return id == kS ? 115 : 28; });
    m->PreloadDependencies(kA);
    // Pass one loads only S (reached through B); pass two loads B, then S and A from B's record, then C.
    EXPECT_EQ(scope.provider.m_Loads, (std::vector<int32_t>{kS, kB, kS, kA, kC}));

    scope.provider.m_Loads.clear();
    m->PreloadDependencies(kC); // no record: nothing to load
    EXPECT_TRUE(scope.provider.m_Loads.empty());
}

// Without a query of its own the first pass takes a stored object's class from its file's object table.
TEST(ResourceManagerTest, PreloadFindsStoredScriptAssetsThroughThePersistentManager)
{
    // This program's start-up makes no persistent manager: one lives for this test only.
    const bool hadReads = GetAsyncReadManagerPtr() != nullptr;
    PersistentObjectProvider* previousProvider = &GetPersistentObjectProvider();
    ASSERT_EQ(GetPersistentManagerPtr(), nullptr);
    CreateAsyncReadManager();
    InitPersistentManager();
    PersistentManager& manager = GetPersistentManager();
    const std::string previousFolder = manager.GetDataFolder();
    std::string pattern = (std::filesystem::temp_directory_path() / "resource_preload_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    manager.SetDataFolder(pattern);
    {
        // Path ID 1 a script asset (class 115), path ID 2 a material (class 21).
        SerializedFileWriter writer(17, false);
        const uint8_t bytes[4] = {};
        writer.AddObject(1, writer.AddType(115, nullptr), 115, bytes, sizeof(bytes));
        writer.AddObject(2, writer.AddType(21, nullptr), 21, bytes, sizeof(bytes));
        const dynamic_array<uint8_t> file = writer.Write();
        FILE* out = std::fopen((pattern + "/preload.assets").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
    const int32_t script = manager.PathAndPathIdToInstanceId("preload.assets", 1);
    const int32_t material = manager.PathAndPathIdToInstanceId("preload.assets", 2);

    Holder<ResourceManager> m;
    m->SetDependentAssets({Record(kA, {material, script})});
    {
        ProviderScope scope;
        m->PreloadDependencies(kA);
        EXPECT_EQ(scope.provider.m_Loads, (std::vector<int32_t>{script, material, script}));
    }
    manager.SetDataFolder(previousFolder);
    CleanupPersistentManager();
    if (hadReads)
        CreateAsyncReadManager();
    SetPersistentObjectProvider(previousProvider);
    std::error_code error;
    std::filesystem::remove_all(pattern, error);
}

// 6.141: the table of methods run when the first scene loads.
struct Invocation
{
    std::string assembly, nameSpace, className, method;
    bool operator==(const Invocation&) const = default;
};
std::vector<Invocation>& Invocations()
{
    static std::vector<Invocation> calls;
    return calls;
}

void FillTables(RuntimeInitializeOnLoadManager& m)
{
    m.m_AssemblyNames = {"Torvo.Core", "Game"};
    m.m_NamespaceNames = {"", "Game.Boot"};
    RuntimeInitializeClassInfo engineClass;
    engineClass.m_AssemblyNameIndex = 0;
    engineClass.m_NamespaceIndex = 0;
    engineClass.m_ClassName = "Setup";
    engineClass.m_IsTorvoClass = true;
    RuntimeInitializeClassInfo gameClass;
    gameClass.m_AssemblyNameIndex = 1;
    gameClass.m_NamespaceIndex = 1;
    gameClass.m_ClassName = "Loader";
    RuntimeInitializeClassInfo badClass;
    badClass.m_AssemblyNameIndex = 7;
    badClass.m_ClassName = "Broken";
    m.m_ClassInfos = {engineClass, gameClass, badClass};
    m.m_ClassMethodInfos = {
        {0, "Early", 0}, {1, "Boot", 5}, {1, "Late", -3}, {9, "NoClass", 0}, {2, "BadNames", 0}};
    m.m_BeforeTorvoMethodExecutionOrders = {0};
    m.m_BeforeMethodExecutionOrders = {1, 5, 1, -1, 3, 4};
    m.m_AfterTorvoMethodExecutionOrders = {};
    m.m_AfterMethodExecutionOrders = {2};
}

TEST(RuntimeInitializeOnLoadManagerTest, RoundTripAndTypeTree)
{
    Holder<RuntimeInitializeOnLoadManager> source;
    FillTables(*source.object);
    const dynamic_array<uint8_t> bytes = WriteObject(*source.object);
    Holder<RuntimeInitializeOnLoadManager> copy;
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy.object, bytes, 0));
    EXPECT_EQ(copy->m_AssemblyNames, source->m_AssemblyNames);
    EXPECT_EQ(copy->m_NamespaceNames, source->m_NamespaceNames);
    ASSERT_EQ(copy->m_ClassInfos.size(), 3u);
    EXPECT_EQ(copy->m_ClassInfos[1].m_ClassName, "Loader");
    EXPECT_TRUE(copy->m_ClassInfos[0].m_IsTorvoClass);
    ASSERT_EQ(copy->m_ClassMethodInfos.size(), 5u);
    EXPECT_EQ(copy->m_ClassMethodInfos[2].m_MethodName, "Late");
    EXPECT_EQ(copy->m_ClassMethodInfos[2].m_OrderNumber, -3);
    EXPECT_EQ(copy->m_BeforeMethodExecutionOrders, source->m_BeforeMethodExecutionOrders);
    EXPECT_EQ(copy->m_AfterMethodExecutionOrders, source->m_AfterMethodExecutionOrders);

    TypeTree tree;
    TypeTreeOf(*source.object, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.Next())
        names.push_back(it.Name());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "m_AssemblyNames", "m_NamespaceNames", "m_ClassInfos", "m_ClassMethodInfos",
                         "m_BeforeTorvoMethodExecutionOrders", "m_AfterTorvoMethodExecutionOrders",
                         "m_BeforeMethodExecutionOrders", "m_AfterMethodExecutionOrders"}));
    TypeTreeIterator classInfos = tree.Root().FirstChild().Next().Next();
    EXPECT_STREQ(classInfos.FirstChild().FirstChild().Next().Type(), "ClassInfo");
    EXPECT_STREQ(classInfos.Next().FirstChild().FirstChild().Next().Type(), "ClassMethodInfo");
}

TEST(RuntimeInitializeOnLoadManagerTest, OutOfRangeIndexesAreSkippedAndLogged)
{
    Holder<RuntimeInitializeOnLoadManager> m;
    FillTables(*m.object);
    Invocations().clear();
    RuntimeInitializeOnLoadManager::SetInvokeStaticMethodHook(
        [](const std::string& a, const std::string& n, const std::string& c, const std::string& method) {
            Invocations().push_back({a, n, c, method});
        });
    {
        LogCapture log;
        m->ExecuteInitializeOnLoad(true);
        // Engine list first, then the game list; the repeated index runs twice; bad entries skipped.
        const std::vector<Invocation> expected = {{"Torvo.Core", "", "Setup", "Early"},
                                                  {"Game", "Game.Boot", "Loader", "Boot"},
                                                  {"Game", "Game.Boot", "Loader", "Boot"}};
        EXPECT_EQ(Invocations(), expected);
        EXPECT_EQ(log.Count("Runtime initialize method index 5 is out of range"), 1u);
        EXPECT_EQ(log.Count("Runtime initialize method index -1 is out of range"), 1u);
        EXPECT_EQ(log.Count("class index 9 of method 3 is out of range"), 1u);
        EXPECT_EQ(log.Count("assembly or namespace out of range"), 1u);
        EXPECT_EQ(log.Entries().size(), 4u);
        for (const auto& entry : log.Entries())
            EXPECT_EQ(entry.instanceID, m->GetInstanceID());
    }

    // The scene-load callbacks act only for the first-scene load (mode 2) and mode 4.
    SetManagerPtrInContext(kRuntimeInitializeOnLoadManager, m.object);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (int32_t mode : {0, 1, 3})
    {
        Invocations().clear();
        GetGlobalCallbacks().beforeSceneAwake.Invoke(nullptr, queue, mode);
        GetGlobalCallbacks().afterSceneAwake.Invoke(nullptr, queue, mode);
        EXPECT_TRUE(Invocations().empty()) << mode;
    }
    Invocations().clear();
    {
        LogCapture log;
        GetGlobalCallbacks().afterSceneAwake.Invoke(nullptr, queue, 2);
    }
    EXPECT_EQ(Invocations(), (std::vector<Invocation>{{"Game", "Game.Boot", "Loader", "Late"}}));
    SetManagerPtrInContext(kRuntimeInitializeOnLoadManager, nullptr);
    RuntimeInitializeOnLoadManager::SetInvokeStaticMethodHook(nullptr);
}
} // namespace
