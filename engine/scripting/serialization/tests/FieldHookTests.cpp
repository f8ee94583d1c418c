// Script components carry their script fields through the transfer hooks the serialization installs:
// written into an engine object file and loaded back through the persistent manager, listed in the
// behaviour's type tree after its engine fields, and visited by reference remapping.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/SerializedFile.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/ScriptFieldTransferHooks.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/serialization/FieldStepsInternal.h"
#include "engine/scripting/serialization/MonoBehaviourFieldTransfer.h"
#include "engine/scripting/serialization/tests/FieldTestSupport.h"
#include "engine/serialize/GenerateIDFunctor.h"
#include "engine/serialize/PPtrRemapper.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/TypeTree.h"

namespace
{
using ftest::MakeFieldTestClasses;
using ftest::NewTexture;
using ftest::Str;
using ftest::Texture;
using ftest::Utf8;
using scripting_detail::C;
using scripting_detail::O;

// The engine's script-side component base, as the script caches look it up.
struct EngineBehaviour : ftest::MonoBehaviour
{
};
struct Inventory : EngineBehaviour
{
    int32_t count;
    float weight;
    rt::String* label;
    Texture* icon;
    rt::List<int32_t>* slots;
};

// Records its serialization callbacks; the write callback changes the value that is written.
std::vector<std::string> g_Journal;
struct Journal : EngineBehaviour
{
    int32_t value;
    void OnBeforeSerialize()
    {
        g_Journal.push_back("before value=" + std::to_string(value));
        value = 9;
    }
    void OnAfterDeserialize() { g_Journal.push_back("after value=" + std::to_string(value)); }
};

// References to other script components: to a later one, to one of another class than the field's, and
// lists and arrays of them.
struct Link : EngineBehaviour
{
    int32_t tag;
    Link* next;
    Journal* journal;
    rt::List<Link*>* links;
    rt::Array<Link*>* chain;
};

const char* const kScriptFile = "fieldhook_scripts.assets";

void RegisterHookClasses()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    using namespace rt;
    constexpr uint32_t PS = TypeAttr::Public | TypeAttr::Serializable;
    Image* engine = ImageGetOrCreate("TorvoEngine.dll");
    ClassBuilder<EngineBehaviour, ftest::MonoBehaviour>(engine, "TorvoEngine", "MonoBehaviour");
    ImageSetupAll(engine);
    Image* game = ImageGetOrCreate("Assembly-FieldHook.dll");
    ClassBuilder<Inventory, EngineBehaviour>(game, "Tests", "Inventory", PS)
        .TORVO_RT_FIELD(Inventory, count)
        .TORVO_RT_FIELD(Inventory, weight)
        .TORVO_RT_FIELD(Inventory, label)
        .TORVO_RT_FIELD(Inventory, icon)
        .TORVO_RT_FIELD(Inventory, slots);
    ClassBuilder<Journal, EngineBehaviour>(game, "Tests", "Journal", PS)
        .implements<ftest::ISerializationCallbackReceiver>()
        .TORVO_RT_FIELD(Journal, value)
        .TORVO_RT_METHOD(Journal, OnBeforeSerialize, MethodAttr::Public | MethodAttr::Virtual)
        .TORVO_RT_METHOD(Journal, OnAfterDeserialize, MethodAttr::Public | MethodAttr::Virtual);
    ClassBuilder<Link, EngineBehaviour>(game, "Tests", "Link", PS)
        .TORVO_RT_FIELD(Link, tag)
        .TORVO_RT_FIELD(Link, next)
        .TORVO_RT_FIELD(Link, journal)
        .TORVO_RT_FIELD(Link, links)
        .TORVO_RT_FIELD(Link, chain);
    ImageSetupAll(game);
}

class FieldHookTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterHookClasses();
        std::string pattern = (std::filesystem::temp_directory_path() / "fieldhook_tests_XXXXXX").string();
        s_Folder = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        GetPersistentManager().SetDataFolder(s_Folder);
        // The full installation, then the test stand-ins of the recognised classes again (the lookup
        // by name finds the engine library's classes, which this process does not have).
        InstallScriptFieldSerialization();
        SetFieldSerializationClasses(MakeFieldTestClasses());
        s_Script = MakeObjectAt<MonoScript>(kScriptFile, 1);
        s_Script->Init("", "Inventory", "Tests", "Assembly-FieldHook.dll", false);
        s_Script->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    }
    static MonoScript* LinkScript()
    {
        static MonoScript* s_Link = nullptr;
        if (s_Link == nullptr)
        {
            s_Link = MakeObjectAt<MonoScript>(kScriptFile, 2);
            s_Link->Init("", "Link", "Tests", "Assembly-FieldHook.dll", false);
            s_Link->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        }
        return s_Link;
    }
    static void TearDownTestSuite()
    {
        // Everything in the folder goes, also files a failed test left unlisted.
        std::error_code error;
        if (!s_Folder.empty())
            std::filesystem::remove_all(s_Folder, error);
    }

    static PPtr<MonoScript> ScriptRef()
    {
        return PPtr<MonoScript>::FromInstanceID(s_Script->GetInstanceID());
    }

    // A behaviour of the Inventory script at (file, path ID).
    static ::MonoBehaviour* NewInventoryBehaviour(const std::string& file, int64_t pathID)
    {
        ::MonoBehaviour* behaviour = file.empty() ? CreateObjectOfClass<::MonoBehaviour>()
                                                  : MakeObjectAt<::MonoBehaviour>(file, pathID);
        if (file.empty())
            behaviour->Reset();
        behaviour->SetScript(ScriptRef());
        return behaviour;
    }
    static Inventory* InstanceOf(::MonoBehaviour* behaviour)
    {
        return reinterpret_cast<Inventory*>(behaviour->GetInstance());
    }
    static Texture* WrapperOf(Object* object)
    {
        return reinterpret_cast<Texture*>(GetScriptingBridge().GetOrCreateScriptingObject(object));
    }
    static void Fill(Inventory* inventory, Texture* icon)
    {
        inventory->count = 7;
        inventory->weight = 2.5f;
        inventory->label = Str("backpack");
        inventory->icon = icon;
        inventory->slots = rt::NewObject<rt::List<int32_t>>(4);
        inventory->slots->Add(3);
        inventory->slots->Add(-1);
        inventory->slots->Add(12);
    }

    static void WriteBytes(const std::string& name, const dynamic_array<uint8_t>& bytes)
    {
        FILE* file = std::fopen((s_Folder + "/" + name).c_str(), "wb");
        ASSERT_NE(nullptr, file);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        s_Written.push_back(name);
    }

    // The names of the tree's nodes right below the root, in order.
    static std::vector<std::string> TopLevelNames(const TypeTree& tree)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
        {
            TypeTreeIterator it(&tree, i);
            if (it->m_Depth == 1)
                names.push_back(it.Name());
        }
        return names;
    }

    static std::string s_Folder;
    static std::vector<std::string> s_Written;
    static MonoScript* s_Script;
};
std::string FieldHookTest::s_Folder;
std::vector<std::string> FieldHookTest::s_Written;
MonoScript* FieldHookTest::s_Script = nullptr;

TEST_F(FieldHookTest, ScriptFieldsSurviveAnObjectFileAndTheLoadThroughThePersistentManager)
{
    // Without type trees the plain stream reader reads the file; with them the type-tree-matching one.
    // The referenced texture lies in the same file, or in a file of its own (an external of the first).
    struct Case
    {
        const char* file;
        const char* textureFile;
        bool typeTrees;
    };
    for (const Case& c : {Case{"fieldhook_stream.assets", "fieldhook_stream.assets", false},
                          Case{"fieldhook_typetrees.assets", "fieldhook_textures.assets", true}})
    {
        SCOPED_TRACE(c.file);
        const bool sameFile = std::string(c.file) == c.textureFile;
        ::MonoBehaviour* behaviour = NewInventoryBehaviour(c.file, 1);
        ftest::TextureAsset* texture = MakeObjectAt<ftest::TextureAsset>(c.textureFile, 2);
        ASSERT_NE(nullptr, InstanceOf(behaviour));
        Fill(InstanceOf(behaviour), WrapperOf(texture));

        ObjectFileOptions options;
        options.typeTrees = c.typeTrees;
        std::vector<ObjectFileEntry> entries{{1, behaviour}};
        if (sameFile)
            entries.push_back({2, texture});
        const dynamic_array<uint8_t> bytes = WriteObjectFile(c.file, entries, options);
        if (!sameFile)
            WriteBytes(c.textureFile, WriteObjectFile(c.textureFile, {{2, texture}}));
        const int32_t behaviourID = behaviour->GetInstanceID();
        const int32_t textureID = texture->GetInstanceID();
        Object::DeleteInstance(behaviour);
        Object::DeleteInstance(texture);
        WriteBytes(c.file, bytes);
        ASSERT_EQ(nullptr, Object::IDToPointer(behaviourID));

        // The whole file is read (references between its objects resolve through the locked lookup).
        ASSERT_TRUE(GetPersistentManager().LoadFileCompletely(c.file))
            << GetPersistentManager().GetLoadErrorMessage(c.file);
        ::MonoBehaviour* loaded = dynamic_cast<::MonoBehaviour*>(Object::IDToPointer(behaviourID));
        ASSERT_NE(nullptr, loaded);
        EXPECT_TRUE(loaded->IsPersistent());
        EXPECT_EQ(s_Script->GetInstanceID(), loaded->GetScript().GetInstanceID());
        Inventory* inventory = InstanceOf(loaded);
        ASSERT_NE(nullptr, inventory);
        EXPECT_EQ(7, inventory->count);
        EXPECT_EQ(2.5f, inventory->weight);
        EXPECT_EQ("backpack", Utf8(inventory->label));
        ASSERT_NE(nullptr, inventory->slots);
        ASSERT_EQ(3, inventory->slots->get_Count());
        EXPECT_EQ(3, inventory->slots->get_Item(0));
        EXPECT_EQ(-1, inventory->slots->get_Item(1));
        EXPECT_EQ(12, inventory->slots->get_Item(2));
        // The reference comes back as the wrapper of the texture, loaded from its file.
        ASSERT_NE(nullptr, inventory->icon);
        Object* icon = Object::IDToPointer(textureID);
        ASSERT_NE(nullptr, icon);
        EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(inventory->icon),
                  GetScriptingBridge().GetOrCreateScriptingObject(icon));
    }
}

TEST_F(FieldHookTest, TypeTreeListsScriptFieldsAfterTheEngineFieldsOnlyWithAnInstance)
{
    ::MonoBehaviour* behaviour = NewInventoryBehaviour("", 0);
    TypeTree tree;
    SerializedFile::GenerateTypeTree(*behaviour, tree, 0);
    std::vector<std::string> names = TopLevelNames(tree);
    ASSERT_GE(names.size(), 7u);
    const std::vector<std::string> tail(names.end() - 7, names.end());
    EXPECT_EQ((std::vector<std::string>{"m_Script", "m_Name", "count", "weight", "label", "icon", "slots"}),
              tail);

    // Without an instance (no script) the tree ends with the engine fields.
    ::MonoBehaviour* bare = CreateObjectOfClass<::MonoBehaviour>();
    bare->Reset();
    TypeTree bareTree;
    SerializedFile::GenerateTypeTree(*bare, bareTree, 0);
    EXPECT_EQ("m_Name", TopLevelNames(bareTree).back());

    // Without installed hooks only the engine fields are transferred.
    const ScriptFieldTransferHooks installed = GetScriptFieldTransferHooks();
    SetScriptFieldTransferHooks(ScriptFieldTransferHooks());
    EXPECT_FALSE(HasScriptFieldTransferHooks());
    TypeTree unhooked;
    SerializedFile::GenerateTypeTree(*behaviour, unhooked, 0);
    EXPECT_EQ("m_Name", TopLevelNames(unhooked).back());
    SetScriptFieldTransferHooks(installed);

    Object::DeleteInstance(bare);
    Object::DeleteInstance(behaviour);
}

TEST_F(FieldHookTest, CallbacksRunBeforeTheWriteAndAfterTheReadOfTheScriptFields)
{
    MonoScript* script = MonoScript::CreateForClass(C(rt::ClassOf<Journal>()));
    ::MonoBehaviour* source = CreateObjectOfClass<::MonoBehaviour>();
    source->Reset();
    source->SetScript(PPtr<MonoScript>::FromInstanceID(script->GetInstanceID()));
    Journal* journal = reinterpret_cast<Journal*>(source->GetInstance());
    ASSERT_NE(nullptr, journal);
    journal->value = 4;
    g_Journal.clear();

    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(SerializeObjectToBytes(*source, bytes, 0));
    EXPECT_EQ((std::vector<std::string>{"before value=4"}), g_Journal);

    // The read sets the script (a new instance), then reads the fields, then runs the callback.
    ::MonoBehaviour* copy = CreateObjectOfClass<::MonoBehaviour>();
    copy->Reset();
    ASSERT_TRUE(DeserializeObjectFromBytes(*copy, bytes, 0));
    EXPECT_EQ((std::vector<std::string>{"before value=4", "after value=9"}), g_Journal);
    Journal* read = reinterpret_cast<Journal*>(copy->GetInstance());
    ASSERT_NE(nullptr, read);
    EXPECT_NE(journal, read);
    EXPECT_EQ(9, read->value);

    Object::DeleteInstance(copy);
    Object::DeleteInstance(source);
    Object::DeleteInstance(script);
}

TEST_F(FieldHookTest, CopyingSerializedStateCarriesScriptFieldsAndRefusesAnotherScript)
{
    ::MonoBehaviour* source = NewInventoryBehaviour("", 0);
    Fill(InstanceOf(source), nullptr);
    ::MonoBehaviour* destination = NewInventoryBehaviour("", 0);
    ASSERT_TRUE(CopySerializedState(*source, *destination));
    ASSERT_NE(nullptr, InstanceOf(destination));
    EXPECT_EQ(7, InstanceOf(destination)->count);
    EXPECT_EQ("backpack", Utf8(InstanceOf(destination)->label));
    ASSERT_NE(nullptr, InstanceOf(destination)->slots);
    EXPECT_EQ(3, InstanceOf(destination)->slots->get_Count());

    // A behaviour of another script has another layout.
    MonoScript* script = MonoScript::CreateForClass(C(rt::ClassOf<Journal>()));
    ::MonoBehaviour* other = CreateObjectOfClass<::MonoBehaviour>();
    other->Reset();
    other->SetScript(PPtr<MonoScript>::FromInstanceID(script->GetInstanceID()));
    objects_test::LogCapture log;
    EXPECT_FALSE(CopySerializedState(*source, *other));
    EXPECT_EQ(1u, log.Count("Source and Destination Types do not match"));

    Object::DeleteInstance(other);
    Object::DeleteInstance(script);
    Object::DeleteInstance(destination);
    Object::DeleteInstance(source);
}

class MapIDs : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        visited.push_back(instanceID);
        auto it = map.find(instanceID);
        return it != map.end() ? it->second : instanceID;
    }
    std::map<int32_t, int32_t> map;
    std::vector<int32_t> visited;
};

TEST_F(FieldHookTest, RemappingVisitsTheScriptThenTheScriptReferencesAndWritesThemBack)
{
    ::MonoBehaviour* behaviour = NewInventoryBehaviour("", 0);
    int32_t fromID = 0;
    int32_t toID = 0;
    Texture* from = NewTexture(&fromID);
    Texture* to = NewTexture(&toID);
    Fill(InstanceOf(behaviour), from);

    MapIDs collect;
    PPtrRemapper collector(0, false, &collect);
    behaviour->TransferRemapPPtrs(collector);
    // The game object reference (none), the script, then the script's reference.
    EXPECT_EQ((std::vector<int32_t>{0, s_Script->GetInstanceID(), fromID}), collect.visited);
    EXPECT_EQ(from, InstanceOf(behaviour)->icon);

    MapIDs remap;
    remap.map[fromID] = toID;
    PPtrRemapper writer(0, true, &remap);
    behaviour->TransferRemapPPtrs(writer);
    // The script is unchanged, so the instance (and its other fields) stays.
    Inventory* inventory = InstanceOf(behaviour);
    ASSERT_NE(nullptr, inventory);
    EXPECT_EQ(to, inventory->icon);
    EXPECT_EQ(7, inventory->count);
    EXPECT_EQ(s_Script->GetInstanceID(), behaviour->GetScript().GetInstanceID());

    Object::DeleteInstance(behaviour);
    Object::DeleteInstance(Object::IDToPointer(fromID));
    Object::DeleteInstance(Object::IDToPointer(toID));
}

TEST_F(FieldHookTest, FillingTheClassTablesLooksTheRecognisedClassesUpAgainKeepingTheStyleClass)
{
    const FieldSerializationClasses before = GetFieldSerializationClasses();
    RunScriptingClassCacheFillCallbacks();
    const FieldSerializationClasses& after = GetFieldSerializationClasses();
    EXPECT_EQ(C(rt::ClassOf<EngineBehaviour>()), after.monoBehaviour);
    EXPECT_EQ(before.guiStyle, after.guiStyle);
    EXPECT_NE(nullptr, after.isScriptImage);
    SetFieldSerializationClasses(MakeFieldTestClasses());
}
} // namespace

// A reference to a script component stored later in the file finds that component prepared but not read
// (so without its script instance) while the earlier one is read. It resolves to the instance once the
// load has read it, before the objects are integrated; the field's class is still checked, and list
// and array elements resolve the same way. The whole-file load (threaded, then integrated) and the
// read of one object by ID (which reads the objects it references after it) are both covered.
TEST_F(FieldHookTest, ReferencesToLaterScriptComponentsResolveOnceTheLoadHasReadThem)
{
    enum class Load
    {
        WholeFileThreaded,
        ById
    };
    for (Load load : {Load::WholeFileThreaded, Load::ById})
    {
        const std::string file =
            load == Load::ById ? "fieldhook_links_byid.assets" : "fieldhook_links.assets";
        SCOPED_TRACE(file);
        ::MonoBehaviour* first = MakeObjectAt<::MonoBehaviour>(file, 1);
        ::MonoBehaviour* second = MakeObjectAt<::MonoBehaviour>(file, 2);
        first->SetScript(PPtr<MonoScript>::FromInstanceID(LinkScript()->GetInstanceID()));
        second->SetScript(PPtr<MonoScript>::FromInstanceID(LinkScript()->GetInstanceID()));
        ::MonoBehaviour* inventory = NewInventoryBehaviour(file, 3);
        Link* a = reinterpret_cast<Link*>(first->GetInstance());
        Link* b = reinterpret_cast<Link*>(second->GetInstance());
        ASSERT_NE(nullptr, a);
        ASSERT_NE(nullptr, b);
        a->tag = 1;
        b->tag = 2;
        a->next = b;
        // An Inventory where the field wants a Journal.
        a->journal = reinterpret_cast<Journal*>(inventory->GetInstance());
        a->links = rt::NewObject<rt::List<Link*>>(3);
        a->links->Add(b);
        a->links->Add(a);
        a->links->Add(b);
        a->chain = rt::NewArray<Link*>(2);
        (*a->chain)[0] = nullptr;
        (*a->chain)[1] = b;
        b->next = a;

        const dynamic_array<uint8_t> bytes =
            WriteObjectFile(file, {{1, first}, {2, second}, {3, inventory}}, ObjectFileOptions());
        const int32_t firstID = first->GetInstanceID();
        const int32_t secondID = second->GetInstanceID();
        const int32_t inventoryID = inventory->GetInstanceID();
        Object::DeleteInstance(first);
        Object::DeleteInstance(second);
        Object::DeleteInstance(inventory);
        WriteBytes(file, bytes);

        PersistentManager& manager = GetPersistentManager();
        if (load == Load::WholeFileThreaded)
        {
            ASSERT_TRUE(manager.LoadFileCompletelyThreaded(file, false)) << manager.GetLoadErrorMessage(file);
            // Read, not integrated yet (nothing has awoken): the references are already in place.
            Object* readFirst = manager.FindObjectBeingLoaded(firstID);
            Object* readSecond = manager.FindObjectBeingLoaded(secondID);
            ASSERT_NE(nullptr, readFirst);
            ASSERT_NE(nullptr, readSecond);
            EXPECT_EQ(nullptr, Object::IDToPointer(firstID));
            EXPECT_EQ(reinterpret_cast<Link*>(readFirst->GetCachedScriptObject())->next,
                      reinterpret_cast<Link*>(readSecond->GetCachedScriptObject()));
            EXPECT_EQ(0u, GetPendingScriptReferenceCount());
            manager.IntegrateAllThreadedObjects();
        }
        else
        {
            ASSERT_NE(nullptr, manager.ReadObjectById(firstID));
        }
        EXPECT_EQ(0u, GetPendingScriptReferenceCount());

        ::MonoBehaviour* loadedFirst = dynamic_cast<::MonoBehaviour*>(Object::IDToPointer(firstID));
        ::MonoBehaviour* loadedSecond = dynamic_cast<::MonoBehaviour*>(Object::IDToPointer(secondID));
        ASSERT_NE(nullptr, loadedFirst);
        ASSERT_NE(nullptr, loadedSecond);
        Link* la = reinterpret_cast<Link*>(loadedFirst->GetInstance());
        Link* lb = reinterpret_cast<Link*>(loadedSecond->GetInstance());
        ASSERT_NE(nullptr, la);
        ASSERT_NE(nullptr, lb);
        EXPECT_EQ(1, la->tag);
        EXPECT_EQ(2, lb->tag);
        EXPECT_EQ(lb, la->next) << "the later component's instance";
        EXPECT_EQ(la, lb->next) << "the earlier component's instance";
        EXPECT_EQ(nullptr, la->journal) << "a component of another class than the field's stays null";
        ASSERT_NE(nullptr, la->links);
        ASSERT_EQ(3, la->links->get_Count());
        EXPECT_EQ(lb, la->links->get_Item(0));
        EXPECT_EQ(la, la->links->get_Item(1));
        EXPECT_EQ(lb, la->links->get_Item(2));
        ASSERT_NE(nullptr, la->chain);
        ASSERT_EQ(2, rt::ArrayGetLength(la->chain));
        EXPECT_EQ(nullptr, (*la->chain)[0]);
        EXPECT_EQ(lb, (*la->chain)[1]);
        for (int32_t id : {firstID, secondID, inventoryID})
            if (Object* object = Object::IDToPointer(id))
                Object::DeleteInstance(object);
    }
}

// A reference to a component that the load reads without a script instance (its script's class is gone)
// stays null, and nothing is kept for it past the load (no slot is written after the load).
TEST_F(FieldHookTest, AReferenceToAComponentThatGetsNoInstanceStaysNullAndIsNotKeptPastTheLoad)
{
    const std::string file = "fieldhook_links_ghost.assets";
    MonoScript* ghostScript = MakeObjectAt<MonoScript>(kScriptFile, 4);
    ghostScript->Init("", "Link", "Tests", "Assembly-FieldHook.dll", false);
    ghostScript->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    ::MonoBehaviour* first = MakeObjectAt<::MonoBehaviour>(file, 1);
    ::MonoBehaviour* ghost = MakeObjectAt<::MonoBehaviour>(file, 2);
    first->SetScript(PPtr<MonoScript>::FromInstanceID(LinkScript()->GetInstanceID()));
    ghost->SetScript(PPtr<MonoScript>::FromInstanceID(ghostScript->GetInstanceID()));
    ASSERT_NE(nullptr, ghost->GetInstance());
    reinterpret_cast<Link*>(first->GetInstance())->next = reinterpret_cast<Link*>(ghost->GetInstance());
    const dynamic_array<uint8_t> bytes = WriteObjectFile(file, {{1, first}, {2, ghost}}, ObjectFileOptions());
    const int32_t firstID = first->GetInstanceID();
    const int32_t ghostID = ghost->GetInstanceID();
    Object::DeleteInstance(first);
    Object::DeleteInstance(ghost);
    WriteBytes(file, bytes);

    ghostScript->Init("", "NoSuchLink", "Tests", "Assembly-FieldHook.dll", false);
    ghostScript->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    {
        objects_test::LogCapture quiet;
        ASSERT_TRUE(GetPersistentManager().LoadFileCompletely(file));
    }
    EXPECT_EQ(0u, GetPendingScriptReferenceCount());
    auto* loadedFirst = dynamic_cast<::MonoBehaviour*>(Object::IDToPointer(firstID));
    auto* loadedGhost = dynamic_cast<::MonoBehaviour*>(Object::IDToPointer(ghostID));
    ASSERT_NE(nullptr, loadedFirst);
    ASSERT_NE(nullptr, loadedGhost);
    ASSERT_NE(nullptr, loadedFirst->GetInstance());
    EXPECT_EQ(nullptr, loadedGhost->GetInstance());
    EXPECT_EQ(nullptr, reinterpret_cast<Link*>(loadedFirst->GetInstance())->next);
    Object::DeleteInstance(loadedFirst);
    Object::DeleteInstance(loadedGhost);

    // The script's class back for the tests after this one.
    ghostScript->Init("", "Link", "Tests", "Assembly-FieldHook.dll", false);
    ghostScript->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

// The load on a reading thread of its own (as the preload thread reads a scene) while the main thread
// collects garbage: the kept references and their owners stay valid, and the references are in place
// when the main thread integrates the objects.
TEST_F(FieldHookTest, ReferencesToLaterScriptComponentsResolveWhenAnotherThreadReads)
{
    const std::string file = "fieldhook_links_thread.assets";
    std::vector<ObjectFileEntry> entries;
    constexpr int kCount = 24;
    for (int i = 0; i < kCount; ++i)
    {
        ::MonoBehaviour* behaviour = MakeObjectAt<::MonoBehaviour>(file, i + 1);
        behaviour->SetScript(PPtr<MonoScript>::FromInstanceID(LinkScript()->GetInstanceID()));
        entries.push_back({i + 1, behaviour});
    }
    // Each component refers to the next one (the last to the first), the list to the two after it.
    std::vector<int32_t> ids;
    for (int i = 0; i < kCount; ++i)
    {
        auto* self = static_cast<::MonoBehaviour*>(entries[i].object);
        auto* next = static_cast<::MonoBehaviour*>(entries[(i + 1) % kCount].object);
        auto* after = static_cast<::MonoBehaviour*>(entries[(i + 2) % kCount].object);
        Link* link = reinterpret_cast<Link*>(self->GetInstance());
        link->tag = i;
        link->next = reinterpret_cast<Link*>(next->GetInstance());
        link->links = rt::NewObject<rt::List<Link*>>(2);
        link->links->Add(link->next);
        link->links->Add(reinterpret_cast<Link*>(after->GetInstance()));
        ids.push_back(self->GetInstanceID());
    }
    const dynamic_array<uint8_t> bytes = WriteObjectFile(file, entries, ObjectFileOptions());
    for (const ObjectFileEntry& entry : entries)
        Object::DeleteInstance(entry.object);
    WriteBytes(file, bytes);

    std::atomic<bool> done{false};
    bool loaded = false;
    std::thread reader(
        [&]
        {
            rt::Thread* self = rt::ThreadAttach(rt::DomainGet());
            loaded = GetPersistentManager().LoadFileCompletelyThreaded(file, false);
            rt::ThreadDetach(self);
            done = true;
        });
    while (!done)
        rt::CollectGarbage();
    reader.join();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(0u, GetPendingScriptReferenceCount());
    GetPersistentManager().IntegrateAllThreadedObjects();

    for (int i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE(i);
        auto* self = dynamic_cast<::MonoBehaviour*>(Object::IDToPointer(ids[i]));
        auto* next = dynamic_cast<::MonoBehaviour*>(Object::IDToPointer(ids[(i + 1) % kCount]));
        auto* after = dynamic_cast<::MonoBehaviour*>(Object::IDToPointer(ids[(i + 2) % kCount]));
        ASSERT_NE(nullptr, self);
        ASSERT_NE(nullptr, next);
        ASSERT_NE(nullptr, after);
        Link* link = reinterpret_cast<Link*>(self->GetInstance());
        ASSERT_NE(nullptr, link);
        EXPECT_EQ(i, link->tag);
        EXPECT_EQ(reinterpret_cast<Link*>(next->GetInstance()), link->next);
        ASSERT_NE(nullptr, link->links);
        ASSERT_EQ(2, link->links->get_Count());
        EXPECT_EQ(reinterpret_cast<Link*>(next->GetInstance()), link->links->get_Item(0));
        EXPECT_EQ(reinterpret_cast<Link*>(after->GetInstance()), link->links->get_Item(1));
    }
    for (int32_t id : ids)
        if (Object* object = Object::IDToPointer(id))
            Object::DeleteInstance(object);
}
