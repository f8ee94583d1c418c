// Resource paths through the resource manager's index: case-blind, backslashes as slashes, folder
// boundaries, the type filter with a game object standing in for its component, and the refusals.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "engine/meshes/Mesh.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/ResourceManager.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/player/preload/LoadOperation.h"
#include "engine/player/preload/PreloadManager.h"
#include "engine/interfaces/BuiltinResourceManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Texture.h"

namespace resource_binding_tests
{
namespace TE = TorvoEngine;
using TE::icall::Call;
using TE::icall::Id;
using testing::HasSubstr;

::Object* Native(const void* wrapper)
{
    // The tests also pass the null wrapper of an unsuccessful load through here and count on
    // getting null back.
    return Scripting::GetCachedPtrFromScriptingWrapper(
        reinterpret_cast<ScriptingObjectPtr>(const_cast<void*>(wrapper)));
}

// Turns a script class into the type object that the internal calls take as their filter.
template <class T> rt::Object* TypeOf()
{
    return reinterpret_cast<rt::Object*>(
        Scripting::ClassGetTypeObject(reinterpret_cast<ScriptingClassPtr>(rt::ClassOf<T>())));
}

// Text assets stored under mixed-case folder paths and a game object with its transform, in a fresh
// resource index; everything is removed again at the end.
class ResourceBindingTest : public testing::Test
{
protected:
    // Fills the index that is already installed. The paths cover mixed case, and "uix/thing"
    // shares its first letters with the folder "ui" without lying in it.
    void SetUp() override
    {
        m_Manager = GetResourceManagerPtr();
        ASSERT_NE(m_Manager, nullptr);
        const char* const paths[] = {"ui/button", "UI/panel", "uix/thing", "data/notes"};
        for (const char* path : paths)
        {
            TextAsset* asset = CreateObjectOfClass<TextAsset>();
            // The object is named after its path, so a test can tell from the name alone which
            // entry was answered.
            asset->SetName(path);
            asset->SetScript(path);
            m_Manager->AddResource(path, PPtr<Object>(asset));
            // The order matters: tests refer to m_Made[0] as ui/button and m_Made[3] as
            // data/notes.
            m_Made.push_back(asset->GetInstanceID());
        }
        rt::Frame frame;
        auto* prefab = rt::NewObject<TE::GameObject>(rt::StringNew("Prefab"));
        // The native pointer is kept because the frame, and the local wrapper variable with it,
        // ends with SetUp.
        m_Prefab = static_cast<GameObject*>(Native(prefab));
        m_Manager->AddResource("prefabs/hero", PPtr<Object>(m_Prefab));
        m_Made.push_back(m_Prefab->GetInstanceID());
    }
    void TearDown() override
    {
        // The objects go before the index that may remember them. IDs that a test has already
        // destroyed no longer resolve and are skipped.
        for (int32_t id : m_Made)
            if (::Object* object = ::Object::IDToPointer(id))
                DestroyObject(object);
        // A fresh, empty index for the other tests.
        SetManagerPtrInContext(kResourceManager, nullptr);
        ::Object::DeleteInstance(m_Manager);
        // The installed pointer was set to null before the old index was deleted, so no lookup can
        // reach a deleted manager in between.
        SetManagerPtrInContext(kResourceManager, CreateObjectOfClass<ResourceManager>());
    }
    // Gives a missing object a printable name, so found and refused loads can share one table of
    // expected strings.
    static std::string NameOf(TE::Object* wrapper)
    {
        ::Object* native = Native(wrapper);
        return native != nullptr ? native->GetName() : std::string("(none)");
    }

    // Must point to the index currently installed, because TearDown deletes it. A test that
    // installs another one has to update this member.
    ResourceManager* m_Manager = nullptr;
    GameObject* m_Prefab = nullptr;
    std::vector<int32_t> m_Made;
};

TEST_F(ResourceBindingTest, LoadFindsTheStoredPathCaseBlindWithBackslashesAndFiltersByType)
{
    rt::Frame frame;
    // "data" names a folder and not a stored path, so Load answers nothing for it, just as for the
    // empty path.
    const struct
    {
        const char* path;
        const char* found;
    } cases[] = {{"data/notes", "data/notes"}, {"Data\\Notes", "data/notes"},
                 {"DATA/NOTES", "data/notes"}, {"UI/Button", "ui/button"},
                 {"data", "(none)"},           {"", "(none)"}};
    for (const auto& c : cases)
        EXPECT_EQ(NameOf(Call<Id::Resources_Load>(rt::StringNew(c.path), TypeOf<TE::TextAsset>())), c.found)
            << c.path;
    // A null path counts as empty.
    EXPECT_EQ(Call<Id::Resources_Load>(nullptr, TypeOf<TE::TextAsset>()), nullptr);
    // Of another type: nothing; a prefab asked for one of its components answers that component.
    EXPECT_EQ(Call<Id::Resources_Load>(rt::StringNew("data/notes"), TypeOf<TE::GameObject>()), nullptr);
    // The entry stores a game object, so asking for Transform has to look among its components.
    // The transform is the first one, hence index 0 below.
    TE::Object* transform = Call<Id::Resources_Load>(rt::StringNew("Prefabs/Hero"), TypeOf<TE::Transform>());
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(Native(transform), m_Prefab->GetComponentPtrAtIndex(0));
    EXPECT_EQ(Native(Call<Id::Resources_Load>(rt::StringNew("prefabs/hero"), TypeOf<TE::GameObject>())),
              m_Prefab);

    // The type is required even when the path exists.
    EXPECT_EQ(bindtest::Raised([] { Call<Id::Resources_Load>(rt::StringNew("data/notes"), nullptr); }),
              "NullReferenceException: (null)");
}

// Paths the body cannot convert in place (non-ASCII characters, more than its inline buffer holds)
// match as the others do, and a path stored for several objects is walked past the first that is not
// of the type.
TEST_F(ResourceBindingTest, LoadOfLongAndNonAsciiPathsAndOfAPathStoredTwice)
{
    // Covers the paths that leave the quick conversion, then the choice among several objects
    // under one path.
    rt::Frame frame;
    // 5 + 300 + 5 = 310 characters, long enough to outgrow the inline buffer.
    const std::string longPath = "deep/" + std::string(300, 'q') + "/leaf";
    // The escapes are UTF-8 byte pairs, so one accented letter takes two bytes in the stored path.
    const char* const stored[] = {"sounds/\xC3\x84rger", "deep/\xC3\xA9t\xC3\xA9", longPath.c_str()};
    for (const char* path : stored)
    {
        TextAsset* asset = CreateObjectOfClass<TextAsset>();
        asset->SetName(path);
        m_Manager->AddResource(path, PPtr<Object>(asset));
        m_Made.push_back(asset->GetInstanceID());
    }
    // Under the prefab's path, a text asset stored before it.
    TextAsset* first = CreateObjectOfClass<TextAsset>();
    first->SetName("before the hero");
    m_Made.push_back(first->GetInstanceID());
    // SetUp has already stored the prefab, and this test needs a text asset ahead of it under the
    // same path. A second index is therefore built in the wanted order.
    SetManagerPtrInContext(kResourceManager, nullptr);
    ResourceManager* twice = CreateObjectOfClass<ResourceManager>();
    twice->AddResource("prefabs/hero", PPtr<Object>(first));
    twice->AddResource("prefabs/hero", PPtr<Object>(m_Prefab));
    // Copies the entries from the old index, which must stay alive until this loop is done.
    for (const char* path : stored)
        twice->AddResource(path, m_Manager->FindPath(path).object);
    ::Object::DeleteInstance(m_Manager);
    // Hands the new index to the fixture, so TearDown deletes this one and not the one already
    // gone.
    m_Manager = twice;
    SetManagerPtrInContext(kResourceManager, twice);

    std::string longAsked = longPath;
    // Raises letters at every third position, such as the 'd' at index 0 and the 'p' at index 3,
    // so the long path no longer equals its stored form byte for byte.
    for (size_t i = 0; i < longAsked.size(); i += 3)
        longAsked[i] = longAsked[i] == '/' ? '\\' : static_cast<char>(std::toupper(longAsked[i]));
    // The accented letter must match exactly: its capital is found when the ASCII letters around
    // it change case, but its small form is another path. One extra 'x' after 310 matching
    // characters must also fail, so the comparison has to reach the end.
    const struct
    {
        std::string path;
        const char* found;
    } cases[] = {{"Sounds\\\xC3\x84rger", "sounds/\xC3\x84rger"},
                 {"SOUNDS/\xC3\x84RGER", "sounds/\xC3\x84rger"},
                 {"sounds/\xC3\xA4rger", "(none)"}, // only ASCII capitals fold
                 {"Deep\\\xC3\xA9t\xC3\xA9", "deep/\xC3\xA9t\xC3\xA9"},
                 {longAsked, longPath.c_str()},
                 {longAsked + "x", "(none)"}};
    for (const auto& c : cases)
        EXPECT_EQ(NameOf(Call<Id::Resources_Load>(rt::StringNew(c.path.c_str()), TypeOf<TE::TextAsset>())),
                  c.found)
            << c.path;

    // Four types are asked for under one path. The text asset is the first entry; GameObject and
    // Transform are met by the second, directly and through its component; Mesh is met by neither.
    EXPECT_EQ(NameOf(Call<Id::Resources_Load>(rt::StringNew("Prefabs\\Hero"), TypeOf<TE::TextAsset>())),
              "before the hero");
    EXPECT_EQ(Native(Call<Id::Resources_Load>(rt::StringNew("Prefabs\\Hero"), TypeOf<TE::GameObject>())),
              m_Prefab);
    EXPECT_EQ(Native(Call<Id::Resources_Load>(rt::StringNew("prefabs/hero"), TypeOf<TE::Transform>())),
              m_Prefab->GetComponentPtrAtIndex(0));
    EXPECT_EQ(Call<Id::Resources_Load>(rt::StringNew("prefabs/hero"), TypeOf<TE::Mesh>()), nullptr);
}

// LoadAll takes a path as a whole folder or a whole entry, never as a mere prefix of a name.
TEST_F(ResourceBindingTest, LoadAllMatchesWholeFoldersOfTheType)
{
    rt::Frame frame;
    // Collected into a set, so the checks do not depend on the order of the answers.
    auto names = [&](const char* path)
    {
        std::set<std::string> out;
        rt::Array<TE::Object*>* all =
            Call<Id::Resources_LoadAll>(rt::StringNew(path), TypeOf<TE::TextAsset>());
        for (int32_t i = 0; i < all->Length(); ++i)
            out.insert(NameOf(all->Data()[i]));
        return out;
    };
    using Names = std::set<std::string>;
    // uix/thing must be absent: the match has to end at a slash or at the end of the path.
    EXPECT_EQ(names("ui"), (Names{"ui/button", "UI/panel"}));
    EXPECT_EQ(names("UI/"), (Names{"ui/button", "UI/panel"}));
    // A full path counts as its own folder and answers that one entry.
    EXPECT_EQ(names("ui\\button"), (Names{"ui/button"}));
    // The empty path covers the whole index. The prefab is still left out, because it is not a
    // text asset.
    EXPECT_EQ(names(""), (Names{"ui/button", "UI/panel", "uix/thing", "data/notes"}));
    EXPECT_EQ(names("u"), Names{});
    EXPECT_EQ(names("nowhere"), Names{});
    // The component rule of Load applies here too: the prefab is answered as its transform.
    rt::Array<TE::Object*>* components =
        Call<Id::Resources_LoadAll>(rt::StringNew("prefabs"), TypeOf<TE::Transform>());
    ASSERT_EQ(components->Length(), 1);

    // Both arguments are null and the path error is raised, so the path is checked before the
    // type.
    EXPECT_EQ(bindtest::Raised([] { Call<Id::Resources_LoadAll>(nullptr, nullptr); }),
              "ArgumentException: Input path is null.");
    EXPECT_EQ(bindtest::Raised([] { Call<Id::Resources_LoadAll>(rt::StringNew("ui"), nullptr); }),
              "NullReferenceException: (null)");
}

// The index remembers the objects it answered: one destroyed since is not answered again, and an index
// deleted before an object it remembered leaves nothing in that object to reach it.
TEST_F(ResourceBindingTest, LoadAfterTheAnsweredObjectOrTheIndexWentAway)
{
    rt::Frame frame;
    // This first load makes the index remember the object, which the next step relies on.
    ASSERT_EQ(NameOf(Call<Id::Resources_Load>(rt::StringNew("data/notes"), TypeOf<TE::TextAsset>())),
              "data/notes");
    // Entry 3 is data/notes. The second load must notice that the remembered object is gone and
    // answer null instead of a stale pointer.
    DestroyObject(::Object::IDToPointer(m_Made[3]));
    EXPECT_EQ(Call<Id::Resources_Load>(rt::StringNew("Data/Notes"), TypeOf<TE::TextAsset>()), nullptr);

    ASSERT_EQ(NameOf(Call<Id::Resources_Load>(rt::StringNew("ui/button"), TypeOf<TE::TextAsset>())),
              "ui/button");
    // Uninstalled before it is deleted, so the context does not hold a pointer to a deleted
    // manager.
    SetManagerPtrInContext(kResourceManager, nullptr);
    ::Object::DeleteInstance(m_Manager);
    m_Manager = CreateObjectOfClass<ResourceManager>();
    SetManagerPtrInContext(kResourceManager, m_Manager);
    // Entry 0 is ui/button, which the deleted index had answered. Destroying it now would touch
    // freed memory if the object still held a link back to that index.
    DestroyObject(::Object::IDToPointer(m_Made[0]));
    EXPECT_EQ(::Object::IDToPointer(m_Made[0]), nullptr);
}

TEST_F(ResourceBindingTest, UnloadAssetRefusesAGameObjectAndIgnoresNull)
{
    rt::Frame frame;
    // Called before the log capture starts; the check here is simply that null is accepted.
    Call<Id::Resources_UnloadAsset>(nullptr);
    objects_test::LogCapture log;
    Call<Id::Resources_UnloadAsset>(
        reinterpret_cast<TE::Object*>(Scripting::GetOrCreateScriptingObject(m_Prefab)));
    // Matches the start of the message. The prefab must also still be alive, since the refusal may
    // not destroy anything.
    EXPECT_EQ(log.Count("UnloadAsset can only be used on assets;"), 1u);
    EXPECT_NE(::Object::IDToPointer(m_Prefab->GetInstanceID()), nullptr);
}
TEST(BuiltinResourceBindings, AResourceOfTheTypesClassUnderExactlyItsNameAndTheRefusals)
{
    rt::Frame frame;
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    // Fills the table of built-in resources, which the ID lookup below depends on.
    builtins.InitializeResources();
    // The table's cube, live under the instance ID the table gave it.
    const int32_t cubeID = builtins.GetResourceInstanceID(kBuiltinMeshClassID, "Cube.fbx");
    // 0 would mean that the table has no such entry, and the object could not be created under a
    // usable ID.
    ASSERT_NE(cubeID, 0);
    ::Object* cube = ::Object::CreateByClassId(kBuiltinMeshClassID, cubeID, kMemBaseObject, kRegisterNow);
    ASSERT_NE(cube, nullptr);

    const char kNotLoaded[] = " could not be loaded from the resource file!";
    // The found case logs nothing. The others fail for one reason apiece: wrong class, wrong case,
    // unknown name.
    const struct
    {
        rt::Object* type;
        const char* path;
        bool found;
        const char* logged; // the resource named in the error, or null for none
    } cases[] = {{TypeOf<TE::Mesh>(), "Cube.fbx", true, nullptr},
                 {TypeOf<TE::Texture2D>(), "Cube.fbx", false, "Cube.fbx"}, // filed under another class
                 {TypeOf<TE::Mesh>(), "cube.fbx", false, "cube.fbx"},      // names compare byte for byte
                 {TypeOf<TE::Mesh>(), "Nowhere.fbx", false, "Nowhere.fbx"}};
    for (const auto& c : cases)
    {
        // A new capture for each case, so that one error is counted once and the silent case
        // starts from an empty log.
        objects_test::LogCapture log;
        TE::Object* found = Call<Id::Resources_GetBuiltinResource>(c.type, rt::StringNew(c.path));
        EXPECT_EQ(Native(found), c.found ? cube : nullptr) << c.path;
        if (c.logged != nullptr)
            EXPECT_EQ(log.CountExact(std::string("The resource ") + c.logged + kNotLoaded), 1u) << c.path;
        else
            EXPECT_TRUE(log.Entries().empty()) << c.path;
    }
    // The typed script method has to reach the same object as the internal call.
    EXPECT_EQ(Native(TE::Resources::GetBuiltinResource<TE::Mesh>(rt::StringNew("Cube.fbx"))), cube);

    // An empty and a null path raise the same argument error, unlike an unknown name, which is
    // just logged. A null type with a good path is a null reference.
    EXPECT_EQ(bindtest::Raised(
                  [] { Call<Id::Resources_GetBuiltinResource>(TypeOf<TE::Mesh>(), rt::StringNew("")); }),
              "ArgumentException: Invalid path");
    EXPECT_EQ(bindtest::Raised([] { Call<Id::Resources_GetBuiltinResource>(TypeOf<TE::Mesh>(), nullptr); }),
              "ArgumentException: Invalid path");
    EXPECT_EQ(
        bindtest::Raised([] { Call<Id::Resources_GetBuiltinResource>(nullptr, rt::StringNew("Cube.fbx")); }),
        "NullReferenceException: (null)");

    builtins.DestroyAllResources(); // deletes the cube
    EXPECT_EQ(::Object::IDToPointer(cubeID), nullptr);
}

TEST(UnloadUnusedAssetsBinding, AnswersAScriptOperationOverTheQueuedUnloadThatCompletesThere)
{
    rt::Frame frame;
    TE::AsyncOperation* operation = Call<Id::Resources_UnloadUnusedAssets>();
    ASSERT_NE(operation, nullptr);
    // m_NativePtr is untyped, so it is cast to the operation base class first; the dynamic cast
    // then checks which operation was really queued.
    auto* unload =
        dynamic_cast<UnloadUnusedAssetsOperation*>(static_cast<::AsyncOperation*>(operation->m_NativePtr));
    ASSERT_NE(unload, nullptr);
    // Runs the queue to its end here, so the checks below need no frames to pass.
    GetPreloadManager().CompleteAllOperations();
    EXPECT_TRUE(operation->get_isDone());
    EXPECT_EQ(operation->get_progress(), 1.0f);
    operation->InternalDestroy(); // the script side's reference: the last one
    // The script object outlives the release, and its cleared pointer shows that it no longer
    // refers to the operation.
    EXPECT_EQ(operation->m_NativePtr, nullptr);
}
} // namespace resource_binding_tests
