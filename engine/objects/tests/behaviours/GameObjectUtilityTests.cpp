/*
 * Checks lookups over a small Root/Child/Leaf hierarchy, by path, tag, component class and script
 * class, and then the application-wide operations: pause, running in the background, focus, quit
 * and sending a message to the active objects. The lookup tests need just the hierarchy. The
 * lifecycle tests build on it with fake global services, whose calls land in the same Calls list
 * as the listeners' entries, so one comparison covers the order across both. Whatever is installed
 * globally has to be taken out again in TearDown, or it would point to a fixture that is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/ApplicationPause.h"
#include "engine/objects/GameObjectUtility.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/behaviours/BehavioursTestSupport.h"
#include "engine/objects/transform/Transform.h"

using namespace behaviours_test;

namespace
{
typedef std::vector<std::string> Names;

class UtilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Calls().clear();
        m_Root = MakeGameObject("Root");
        m_Child = MakeGameObject("Child");
        m_Child->GetTransform()->SetParent(m_Root->GetTransform());
        m_Grandchild = MakeGameObject("Leaf");
        m_Grandchild->GetTransform()->SetParent(m_Child->GetTransform());
    }
    void TearDown() override
    {
        // Destroying the root is enough, since the children are reached through its transform.
        DestroyHierarchy(m_Root);
        Calls().clear();
    }
    GameObject* m_Root = nullptr;
    GameObject* m_Child = nullptr;
    GameObject* m_Grandchild = nullptr;
};

TEST_F(UtilityTest, SceneHierarchyPaths)
{
    EXPECT_EQ(GetSceneHierarchyPath(m_Root), "Root");
    EXPECT_EQ(GetSceneHierarchyPath(m_Grandchild), "Root/Child/Leaf");
    // A component has the path of its game object.
    EXPECT_EQ(GetSceneHierarchyPath(m_Grandchild->GetTransformComponent()), "Root/Child/Leaf");
    EXPECT_EQ(GetSceneHierarchyPathText(m_Child), "Scene hierarchy path \"Root/Child\"");
    TagManager* asset = CreateObjectOfClass<TagManager>();
    // A TagManager is neither a game object nor a component, so it has no place in a scene and
    // gets an empty path, as null does.
    EXPECT_EQ(GetSceneHierarchyPath(asset), "");
    EXPECT_EQ(GetSceneHierarchyPathText(asset), "");
    EXPECT_EQ(GetSceneHierarchyPath(nullptr), "");
    // An object without a name of its own is described by its class name; a component further down
    // by the name of its game object.
    EXPECT_EQ(DescribeObject(asset), "TagManager (TorvoEngine.TagManager)");
    Object::DeleteInstance(asset);
    EXPECT_EQ(DescribeObject(nullptr), "null");
    EXPECT_EQ(DescribeObject(m_Child), "Child (TorvoEngine.GameObject)");
    EXPECT_EQ(DescribeObject(m_Child->GetTransformComponent()), "Child (TorvoEngine.Transform)");
}

TEST_F(UtilityTest, TransformOfObject)
{
    EXPECT_EQ(GetTransformOfObject(m_Child), m_Child->GetTransform());
    RecordingBehaviour* b = AddBehaviour(*m_Child, "b", 0);
    EXPECT_EQ(GetTransformOfObject(b), m_Child->GetTransform());
    EXPECT_EQ(GetTransformOfObject(nullptr), nullptr);
    TagManager* asset = CreateObjectOfClass<TagManager>();
    // Neither a game object nor a component, so there is no transform to find.
    EXPECT_EQ(GetTransformOfObject(asset), nullptr);
    Object::DeleteInstance(asset);
}

// The main-camera search runs against the real camera class in the scene and culling tests
// (CameraAndRendererClasses), whose library lies above this layer.
TEST_F(UtilityTest, FindByTag)
{
    EXPECT_EQ(FindGameObjectWithTag(kPlayerTag), nullptr);
    m_Child->SetTag(kPlayerTag);
    EXPECT_EQ(FindGameObjectWithTag(kPlayerTag), m_Child);
    m_Root->SetActive(false); // inactive objects are not in the active lists
    EXPECT_EQ(FindGameObjectWithTag(kPlayerTag), nullptr);
    m_Root->SetActive(true);
    // The tag itself is untouched by deactivation, so the object is found again without setting it
    // anew.
    EXPECT_EQ(FindGameObjectWithTag(kPlayerTag), m_Child);
}

TEST_F(UtilityTest, ComponentsInChildrenAndParent)
{
    RecordingBehaviour* rootB = AddBehaviour(*m_Root, "root", 0);
    RecordingBehaviour* childB = AddBehaviour(*m_Child, "child", 0);
    RecordingBehaviour* leafB = AddBehaviour(*m_Grandchild, "leaf", 0);

    dynamic_array<Torvo::Component*> found;
    // The second argument says whether inactive objects are searched as well.
    GetComponentsInChildren(*m_Root, false, kClassBehaviour, found);
    EXPECT_EQ(std::vector<Torvo::Component*>(found.begin(), found.end()),
              (std::vector<Torvo::Component*>{rootB, childB, leafB}));

    // Transforms too: depth first, own components before the children's.
    found.clear();
    GetComponentsInChildren(*m_Root, false, kClassComponent, found);
    // Three objects with a Transform and a behaviour each, so the leaf's behaviour comes last, at
    // index 5.
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found[0], m_Root->GetTransformComponent());
    EXPECT_EQ(found[1], rootB);
    EXPECT_EQ(found[5], leafB);

    // Leaf is left out along with its inactive parent, so only Root's behaviour remains. With
    // true, all three come back.
    m_Child->SetActive(false);
    found.clear();
    GetComponentsInChildren(*m_Root, false, kClassBehaviour, found);
    EXPECT_EQ(std::vector<Torvo::Component*>(found.begin(), found.end()),
              (std::vector<Torvo::Component*>{rootB}));
    found.clear();
    GetComponentsInChildren(*m_Root, true, kClassBehaviour, found);
    EXPECT_EQ(found.size(), 3u);
    m_Child->SetActive(true);

    // Exact class going up; the base class does not match.
    EXPECT_EQ(GetComponentInParent(*m_Grandchild, RecordingBehaviour::kClassID), leafB);
    EXPECT_EQ(GetComponentInParent(*m_Grandchild, kClassBehaviour), nullptr);
    // With these two gone, the search passes through Leaf and Child and ends at Root.
    DestroyComponent(leafB);
    DestroyComponent(childB);
    EXPECT_EQ(GetComponentInParent(*m_Grandchild, RecordingBehaviour::kClassID), rootB);
    // Here a derived class does match the base class, unlike in GetComponentInParent above.
    EXPECT_EQ(GetComponentOfType(*m_Root, kClassBehaviour, nullptr), rootB);
    EXPECT_EQ(GetComponentOfType(*m_Root, kClassMonoBehaviour, nullptr), nullptr);
}

// Script classes as tokens: "Derived" derives from "Base".
class FakeBridge : public ScriptingBridge
{
public:
    // Installed for the lifetime of the object, so a local bridge is removed when its test ends.
    FakeBridge() { SetScriptingBridge(this); }
    ~FakeBridge() override { SetScriptingBridge(nullptr); }
    ScriptingClassPtr GetBehaviourScriptClass(Object* behaviour) override
    {
        // Uses find because operator[] would add an entry for each behaviour asked about. No entry
        // means no script class.
        auto it = m_Classes.find(behaviour);
        return it != m_Classes.end() ? it->second : nullptr;
    }
    std::string GetBehaviourScriptClassName(Object* behaviour) override
    {
        ScriptingClassPtr klass = GetBehaviourScriptClass(behaviour);
        return klass == Base() ? "Base" : klass == Derived() ? "Derived" : "";
    }
    bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        // A class counts as its own subclass, so a search for Base accepts Base and Derived, while
        // one for Derived accepts only Derived.
        return klass == base || (klass == Derived() && base == Base());
    }
    // The values serve as tokens to compare and point to nothing; they have to differ from each
    // other and from null.
    static ScriptingClassPtr Base() { return reinterpret_cast<ScriptingClassPtr>(0x10); }
    static ScriptingClassPtr Derived() { return reinterpret_cast<ScriptingClassPtr>(0x20); }
    std::map<Object*, ScriptingClassPtr> m_Classes;
};

TEST_F(UtilityTest, ScriptComponentsByScriptClass)
{
    FakeBridge bridge;
    TestScriptComponent* noScript = AddComponent<TestScriptComponent>(*m_Root);
    TestScriptComponent* derived = AddComponent<TestScriptComponent>(*m_Root);
    TestScriptComponent* base = AddComponent<TestScriptComponent>(*m_Root);
    bridge.m_Classes[derived] = FakeBridge::Derived();
    bridge.m_Classes[base] = FakeBridge::Base();
    // The first match in component order wins: the component without a script is passed over, and
    // "derived" stands before "base".
    EXPECT_EQ(GetComponentOfType(*m_Root, kClassMonoBehaviour, FakeBridge::Base()), derived);
    EXPECT_EQ(GetComponentOfType(*m_Root, kClassMonoBehaviour, FakeBridge::Derived()), derived);
    // Three components of this class are attached, yet without a script class to look for none is
    // returned. Asking for the native base class in the next check does not consult scripts and
    // finds the first one.
    EXPECT_EQ(GetComponentOfType(*m_Root, kClassMonoBehaviour, nullptr), nullptr);
    EXPECT_EQ(GetComponentOfType(*m_Root, kClassBehaviour, nullptr), noScript);
    EXPECT_EQ(DescribeObject(base), "Root (Base)");
}

// Pause and quit services with a record of what was asked.
class RecordingLifecycle : public ApplicationLifecycleServices
{
public:
    bool IsBuildSettingsLoaded() override { return m_BuildSettings; }
    bool IsPlayerSettingsLoaded() override { return m_PlayerSettings; }
    bool GetRunInBackground() override { return m_RunInBackground; }
    // Only stores the value, so a resume seen after the setting changes comes from the code under
    // test.
    void SetRunInBackground(bool value) override { m_RunInBackground = value; }
    void PauseAudio(bool paused) override { Calls().push_back(paused ? "audio.pause" : "audio.resume"); }
    void ShutdownAudioPlayback() override { Calls().push_back("audio.shutdown"); }
    void SetFirstFrameAfterPause() override { Calls().push_back("time.firstFrame"); }
    void ScreenLostApplication() override { Calls().push_back("screen.lost"); }
    void ScreenLeaveFullscreenAndLock() override { Calls().push_back("screen.leave"); }
    void NetworkManagersOnApplicationQuit() override { Calls().push_back("network.quit"); }
    void StopPreloadManager() override { Calls().push_back("preload.stop"); }

    // Tests clear these two flags to act as if the settings were not loaded yet.
    bool m_BuildSettings = true;
    bool m_PlayerSettings = true;
    bool m_RunInBackground = false;
};

// Holds the quit request that a handler may withdraw while the quit message is being sent.
class QuitFlag : public PlayerServices
{
public:
    void SetQuitRequested(bool requested) override { m_Quit = requested; }
    bool IsQuitRequested() override { return m_Quit; }
    bool m_Quit = false;
};

void RecordPause(bool background)
{
    Calls().push_back(background ? "callback.background" : "callback.resume");
}

class UtilityLifecycleTest : public UtilityTest
{
protected:
    void SetUp() override
    {
        UtilityTest::SetUp();
        SetApplicationLifecycleServices(&m_Services);
        SetPlayerServices(&m_Player);
        // The pause state outlives a single test, so it is reset here and again in TearDown.
        ResetPlayerPauseForTests();
        GetGlobalCallbacks().pauseStateChanged.Register(&RecordPause);
        m_Listener = AddComponent<MessageListener>(*m_Child);
        m_InactiveObject = MakeGameObject("Sleeping", false);
        // This listener is a control: its object is inactive, so an entry starting with "Sleeping"
        // would make the expected lists fail.
        AddComponent<MessageListener>(*m_InactiveObject);
        // Cleared last, so nothing logged during set-up reaches a test.
        Calls().clear();
    }
    void TearDown() override
    {
        GetGlobalCallbacks().pauseStateChanged.Unregister(&RecordPause);
        // Not a child of Root, so it has to be destroyed separately.
        DestroyHierarchy(m_InactiveObject);
        ResetPlayerPauseForTests();
        SetPlayerServices(nullptr);
        SetApplicationLifecycleServices(nullptr);
        UtilityTest::TearDown();
    }
    Names TakeCalls()
    {
        Names result = Calls();
        Calls().clear();
        return result;
    }
    RecordingLifecycle m_Services;
    QuitFlag m_Player;
    MessageListener* m_Listener = nullptr;
    GameObject* m_InactiveObject = nullptr;
};

TEST_F(UtilityLifecycleTest, PauseStatesAndNotifications)
{
    SetPlayerPause(kPlayerPausedInBackground, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerPausedInBackground);
    EXPECT_EQ(TakeCalls(), (Names{"audio.pause", "time.firstFrame", "screen.lost", "callback.background"}));
    SetPlayerPause(kPlayerPaused, true); // ignored while paused in the background
    EXPECT_EQ(GetPlayerPause(), kPlayerPausedInBackground);
    SetPlayerPause(kPlayerPausedInBackground, true); // same state
    EXPECT_EQ(TakeCalls(), Names{});
    SetPlayerPause(kPlayerRunning, true);
    EXPECT_EQ(TakeCalls(), (Names{"audio.resume", "time.firstFrame", "callback.resume"}));
    SetPlayerPause(kPlayerPaused, true); // state 1 notifies nobody
    EXPECT_EQ(TakeCalls(), (Names{"audio.pause", "time.firstFrame"}));
    // With false as the second argument, audio and time still hear of the change, but no callback
    // entry follows.
    SetPlayerPause(kPlayerRunning, false);
    EXPECT_EQ(TakeCalls(), (Names{"audio.resume", "time.firstFrame"}));

    m_Services.m_BuildSettings = false; // not initialised yet
    // While the build settings are not loaded the request is dropped: the state stays running and
    // no service is called.
    SetPlayerPause(kPlayerPaused, true);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_EQ(TakeCalls(), Names{});
}

TEST_F(UtilityLifecycleTest, RunInBackgroundResumesPlayer)
{
    SetPlayerPause(kPlayerPausedInBackground, false);
    // Discards the entries of the pause, so the last check sees those of the resume alone.
    TakeCalls();
    SetRunInBackground(false); // unchanged
    EXPECT_EQ(GetPlayerPause(), kPlayerPausedInBackground);
    // The value really changes here, and that alone brings a player paused in the background back
    // to running, with notification.
    SetRunInBackground(true);
    EXPECT_TRUE(GetRunInBackground());
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_EQ(TakeCalls(), (Names{"audio.resume", "time.firstFrame", "callback.resume"}));
}

TEST_F(UtilityLifecycleTest, FocusGoesToActiveGameObjectsOnceLoaded)
{
    SetApplicationFocus(false);
    // "Sleeping" has a listener too, but its object is inactive.
    EXPECT_EQ(TakeCalls(), (Names{"Child.Focus=0"}));
    m_Services.m_BuildSettings = false;
    SetApplicationFocus(true);
    EXPECT_EQ(TakeCalls(), Names{});
}

TEST_F(UtilityLifecycleTest, QuitCanBeCancelledByAHandlerUnlessForced)
{
    m_Listener->m_OnQuit = [&](MessageListener&) { m_Player.SetQuitRequested(false); };
    // The handler clears the request during the message, so the quit is refused and no shutdown
    // service is called. This works only because the request is set before the message goes out.
    EXPECT_FALSE(RequestQuit(false));
    EXPECT_EQ(TakeCalls(), (Names{"Child.Quit"}));
    // The handler still clears the request, but a forced quit goes on. The listener is told first,
    // then the services shut down in the order listed.
    EXPECT_TRUE(RequestQuit(true));
    EXPECT_EQ(TakeCalls(),
              (Names{"Child.Quit", "audio.shutdown", "network.quit", "screen.leave", "preload.stop"}));

    m_Listener->m_OnQuit = nullptr;
    EXPECT_TRUE(RequestQuit(false));
    EXPECT_TRUE(m_Player.IsQuitRequested());
    TakeCalls();

    m_Services.m_PlayerSettings = false;
    // Without player settings the quit is granted at once, with neither a message nor any shutdown
    // call.
    EXPECT_TRUE(RequestQuit(false));
    EXPECT_EQ(TakeCalls(), Names{});
}

TEST_F(UtilityLifecycleTest, SendToAllActiveSkipsObjectsDestroyedDuringTheSends)
{
    GameObject* a = MakeGameObject("A");
    GameObject* b = MakeGameObject("B");
    MessageListener* listenerA = AddComponent<MessageListener>(*a);
    MessageListener* listenerB = AddComponent<MessageListener>(*b);
    GameObject* spawned = nullptr;
    // Whichever of A and B runs first destroys the other and spawns a new listener.
    auto act = [&](MessageListener& self)
    {
        // Spawns once only, whichever handler comes first and however many run.
        if (spawned == nullptr)
        {
            spawned = MakeGameObject("Spawned");
            AddComponent<MessageListener>(*spawned);
        }
        // A reference to the local pointer itself, so setting it to null below is seen by the
        // other handler and by the final clean-up.
        GameObject*& victim = (&self == listenerA) ? b : a;
        if (victim != nullptr)
        {
            DestroyHierarchy(victim);
            victim = nullptr;
        }
    };
    listenerA->m_OnQuit = act;
    listenerB->m_OnQuit = act;
    MessageData data;
    SendMessageToAllActive(kOnApplicationQuit, data);
    Names calls = TakeCalls();
    // The test does not rely on the order in which active objects are visited. Sorting puts the
    // "A" or "B" entry before "Child.Quit".
    std::sort(calls.begin(), calls.end());
    // One entry from the survivor of the pair and one from Child. A third would mean that the
    // destroyed object or the spawned one was still reached.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0] == "A.Quit" || calls[0] == "B.Quit") << calls[0];
    EXPECT_EQ(calls[1], "Child.Quit");
    // One of these two is null by now, which DestroyHierarchy accepts.
    DestroyHierarchy(a);
    DestroyHierarchy(b);
    DestroyHierarchy(spawned);
}
} // namespace
