// Script wrappers and the object operations of the scripting API.
#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "engine/objects/BatchDelete.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectOperations.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/tests/wrappers/WrappersTestClasses.h"
#include "engine/scripting/tests/wrappers/WrappersTestSupport.h"

namespace
{
using objects_test::LogCapture;
using namespace wrtest;

ScriptingClassPtr ClassOfWrapper(ScriptingObjectPtr wrapper)
{
    return Scripting::ObjectGetClass(wrapper);
}

// Calls() is shared by the tests, so it is emptied before each one. The scene belongs to the
// fixture and is new for each test.
struct WrapperTest : testing::Test
{
    SceneBuilder scene;
    void SetUp() override { Calls().clear(); }
};

TEST_F(WrapperTest, WrapperOfTheNearestScriptClassMadeOnce)
{
    GameObject& go = scene.Make("go");
    // The first request creates the wrapper and the later ones return the same pointer. The link
    // is then followed both ways: from wrapper to object, and from instance ID back to wrapper.
    ScriptingObjectPtr wrapper = Scripting::GetOrCreateScriptingObject(&go);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ClassOfWrapper(wrapper), Klass("TorvoEngine", "GameObject"));
    EXPECT_EQ(Scripting::GetOrCreateScriptingObject(&go), wrapper);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(wrapper), &go);
    EXPECT_EQ(Scripting::GetInstanceIdFromScriptingObject(wrapper), go.GetInstanceID());
    EXPECT_EQ(Scripting::GetScriptingObjectForInstanceId(go.GetInstanceID()), wrapper);
    // Instance ID 0 and a null object both stand for no object and give null, not an empty
    // wrapper.
    EXPECT_EQ(Scripting::GetScriptingObjectForInstanceId(0), nullptr);
    EXPECT_EQ(Scripting::GetOrCreateScriptingObject(nullptr), nullptr);

    // A class without a script class of its own takes its nearest base's.
    TextAsset* asset = CreateObjectOfClass<TextAsset>();
    // MonoScript has no script class of its own, so its wrapper is a TextAsset, exactly like the
    // wrapper of the plain asset beside it.
    MonoScript* script = MonoScript::CreateForClass(Klass("Game", "Helper"));
    EXPECT_EQ(ClassOfWrapper(Scripting::GetOrCreateScriptingObject(asset)),
              Klass("TorvoEngine", "TextAsset"));
    EXPECT_EQ(ClassOfWrapper(Scripting::GetOrCreateScriptingObject(script)),
              Klass("TorvoEngine", "TextAsset"));
    // Both were created outside the scene and have to be deleted by hand.
    Object::DeleteInstance(script);
    Object::DeleteInstance(asset);
}

TEST_F(WrapperTest, ScriptComponentWrapperIsItsScriptInstanceOnly)
{
    GameObject& go = scene.Make("go");
    LogCapture log;
    // Without a script class there is no script instance, and no wrapper of a base class is made
    // up in its place: the result is null.
    MonoBehaviour& bare = scene.AddScript(go, nullptr);
    EXPECT_EQ(Scripting::GetOrCreateScriptingObject(&bare), nullptr);
    MonoBehaviour& enemy = scene.AddScript(go, Klass("Game", "Enemy"));
    ASSERT_NE(enemy.GetInstance(), nullptr);
    // A behaviour's script instance is its wrapper, so no second managed object is created for it.
    EXPECT_EQ(Scripting::GetOrCreateScriptingObject(&enemy), enemy.GetInstance());
}

TEST_F(WrapperTest, WrapperOfADestroyedObjectGivesInstanceIdZero)
{
    GameObject& go = scene.Make("go");
    ScriptingObjectPtr wrapper = Scripting::GetOrCreateScriptingObject(&go);
    // The managed wrapper outlives the engine object. Destruction cuts the link, and the wrapper
    // then reports ID 0, the same answer as for null.
    DestroyObject(&go);
    EXPECT_EQ(Scripting::GetInstanceIdFromScriptingObject(wrapper), 0);
    EXPECT_EQ(Scripting::GetInstanceIdFromScriptingObject(nullptr), 0);
}

TEST_F(WrapperTest, ConnectingASecondWrapperKeepsTheFirst)
{
    GameObject& go = scene.Make("go");
    ScriptingObjectPtr first = Scripting::GetOrCreateScriptingObject(&go);
    // ObjectNew only allocates and runs no constructor, so this wrapper starts without an engine
    // object.
    ScriptingObjectPtr second = Scripting::ObjectNew(Klass("TorvoEngine", "GameObject"));
    // The return value is the wrapper that holds the connection, which need not be the one passed
    // in. A caller has to go on with the result: second stays unconnected here.
    EXPECT_EQ(Scripting::ConnectWrapper(second, &go), first);
    EXPECT_EQ(Scripting::GetCachedPtrFromScriptingWrapper(second), nullptr);
    EXPECT_EQ(go.GetCachedScriptObject(), first);
}

TEST_F(WrapperTest, TwoThreadsAskingAtOnceReceiveTheSameWrapper)
{
    // A race may not show in a single try, so it is repeated. Each round needs a new game object,
    // because once a wrapper is cached there is nothing left to race for.
    for (int round = 0; round < 20; ++round)
    {
        GameObject& go = scene.Make("shared");
        ScriptingObjectPtr results[2] = {};
        // Holds both threads until each is attached to the runtime, so the two requests fall as
        // close together as possible and attaching does not spread them out.
        std::latch start(2);
        auto ask = [&](int slot)
        {
            // A native thread has to be attached before it touches managed objects, and it
            // detaches itself before it ends.
            ScriptingThreadPtr thread = Scripting::ThreadAttach(Scripting::DomainGet());
            start.arrive_and_wait();
            results[slot] = Scripting::GetOrCreateScriptingObject(&go);
            Scripting::ThreadDetach(thread);
        };
        std::thread a(ask, 0), b(ask, 1);
        // Joining makes both results visible to this thread and keeps the locals captured by
        // reference alive until the threads are done with them.
        a.join();
        b.join();
        ASSERT_NE(results[0], nullptr);
        EXPECT_EQ(results[0], results[1]) << round;
        EXPECT_EQ(go.GetCachedScriptObject(), results[0]);
    }
}

TEST_F(WrapperTest, DelayedDestroyDisablesBehavioursOneLevelDownAtOnce)
{
    GameObject& root = scene.Make("root");
    GameObject& child = scene.Make("child", &root);
    GameObject& grandchild = scene.Make("grandchild", &child);
    MonoBehaviour& a = scene.AddScript(root, Klass("Game", "Enemy"));
    MonoBehaviour& b = scene.AddScript(child, Klass("Game", "Enemy"));
    MonoBehaviour& c = scene.AddScript(grandchild, Klass("Game", "Enemy"));
    // Noted now, because the reference must not be used once the object has been destroyed.
    const int32_t rootID = root.GetInstanceID();

    // A delay of zero still does not destroy at once: the object can be found by its ID
    // afterwards. What happens immediately is the disabling of behaviours on root and on its
    // direct child. The grandchild, two levels down, keeps its behaviour enabled until the
    // destruction itself.
    DestroyObjectDelayed(rootID, 0.0f);
    EXPECT_FALSE(a.GetEnabled());
    EXPECT_FALSE(b.GetEnabled());
    EXPECT_TRUE(c.GetEnabled());
    EXPECT_NE(Object::IDToPointer(rootID), nullptr);

    // The pending destruction is carried out by the delayed call manager's updates. The ID is
    // looked up only after the batch delete has come to rest.
    GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
    GetDelayedCallManagerPtr()->Update(kRunDynamicFrameRate);
    WaitForBatchDeleteIdle();
    EXPECT_EQ(Object::IDToPointer(rootID), nullptr);
}

TEST_F(WrapperTest, DelayedDestroyOutsidePlayModeIsRefused)
{
    GameObject& go = scene.Make("go");
    MonoBehaviour& behaviour = scene.AddScript(go, Klass("Game", "Enemy"));
    // Replaces the global query for play mode, which has to be put back below, or the tests after
    // this one would count as edit mode too.
    SetWorldPlayingQuery([] { return false; });
    {
        LogCapture log;
        DestroyObjectDelayed(go.GetInstanceID(), 0.0f);
        EXPECT_EQ(
            log.Count("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think "
                      "twice if you really want to destroy something in edit mode. Since this will destroy "
                      "objects permanently."),
            1u);
    }
    SetWorldPlayingQuery(nullptr);
    // The refusal comes before any side effect: the behaviour is still enabled and no delayed call
    // was queued.
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_EQ(GetDelayedCallManagerPtr()->GetCallCount(), 0u);
}

TEST_F(WrapperTest, UnloadAssetOnlyForSingleLoadedAssets)
{
    TextAsset* loaded = CreateObjectOfClass<TextAsset>();
    // The persistent flag is what makes the object count as a loaded asset here; runtime below
    // goes without it and is refused for that reason.
    Object::SetIsPersistent(loaded, true);
    TextAsset* runtime = CreateObjectOfClass<TextAsset>();
    GameObject& go = scene.Make("go");
    // The game object and its transform are marked persistent so that they get past the asset
    // check and are turned down for their type instead.
    Object::SetIsPersistent(&go, true);
    Object::SetIsPersistent(go.GetTransform(), true);

    LogCapture log;
    // Null is ignored without a message, unlike an object that may not be unloaded.
    UnloadAssetFromScript(nullptr);
    EXPECT_TRUE(log.Entries().empty());
    UnloadAssetFromScript(runtime);
    EXPECT_EQ(log.CountExact("UnloadAsset can only be used on assets;"), 1u);
    const char* refused =
        "UnloadAsset may only be used on individual assets and can not be used on GameObject's / "
        "Components or AssetBundles";
    UnloadAssetFromScript(&go);
    UnloadAssetFromScript(go.GetTransform());
    EXPECT_EQ(log.CountExact(refused), 2u);
    // Each refusal names the object it concerns, so the log entry leads back to it.
    for (const auto& entry : log.Entries())
        EXPECT_NE(entry.instanceID, 0);

    // The ID is taken first, because the pointer is no longer valid after the unload. The lookup
    // by ID then shows that the object is gone, while the refused one still exists.
    const int32_t loadedID = loaded->GetInstanceID();
    UnloadAssetFromScript(loaded);
    WaitForBatchDeleteIdle();
    EXPECT_EQ(Object::IDToPointer(loadedID), nullptr);
    EXPECT_NE(Object::IDToPointer(runtime->GetInstanceID()), nullptr);

    // Undoes the flags set above, so go leaves the test as the non-persistent scene object it
    // began as.
    Object::SetIsPersistent(go.GetTransform(), false);
    Object::SetIsPersistent(&go, false);
    Object::DeleteInstance(runtime);
}

TEST_F(WrapperTest, ScriptableObjectsFromTypeNameAndNew)
{
    // A scriptable object is backed by a MonoBehaviour without a game object. That is why the
    // wrapper's cached pointer can be cast to one, and why GetGameObjectPtr gives null.
    ScriptingObjectPtr made = CreateScriptableObjectFromType(TypeOf("Game", "Settings"), true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ClassOfWrapper(made), Klass("Game", "Settings"));
    auto* behaviour =
        dynamic_instanceID_cast<MonoBehaviour>(Scripting::GetCachedPtrFromScriptingWrapper(made));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetGameObjectPtr(), nullptr);
    // Objects made at run time have negative instance IDs.
    EXPECT_LT(behaviour->GetInstanceID(), 0);
    EXPECT_EQ(behaviour->GetScriptKind(), 1);
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr, true), nullptr);

    // A wrapper made with `new` gets its engine object, with a warning.
    LogCapture log;
    // Allocating and constructing are separate steps. The engine object and the warning belong to
    // the constructor run, which is why the log is checked only after it.
    ScriptingObjectPtr fresh = Scripting::ObjectNew(Klass("Game", "Settings"));
    Scripting::ObjectRunConstructor(fresh);
    EXPECT_EQ(
        log.CountExact("Game.Settings must be instantiated using the ScriptableObject.CreateInstance method "
                       "instead of new Settings."),
        1u);
    auto* created =
        dynamic_instanceID_cast<MonoBehaviour>(Scripting::GetCachedPtrFromScriptingWrapper(fresh));
    ASSERT_NE(created, nullptr);
    // The link has to hold in both directions: the new engine object uses this very wrapper as its
    // instance and does not create another.
    EXPECT_EQ(created->GetInstance(), fresh);

    // By script asset name.
    MonoScript* settingsScript = MonoScript::CreateForClass(Klass("Game", "Settings"));
    MonoScript* enemyScript = MonoScript::CreateForClass(Klass("Game", "Enemy"));
    ScriptingObjectPtr named = CreateScriptableObjectByName("Settings");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(ClassOfWrapper(named), Klass("Game", "Settings"));
    auto* namedBehaviour = static_cast<MonoBehaviour*>(Scripting::GetCachedPtrFromScriptingWrapper(named));
    EXPECT_EQ(namedBehaviour->GetScript().GetInstanceID(), settingsScript->GetInstanceID());
    // Two different failures with a message each: for "Nope" there is no script asset, while
    // "Enemy" has one whose class is a behaviour and not a scriptable object.
    EXPECT_EQ(CreateScriptableObjectByName("Nope"), nullptr);
    EXPECT_EQ(
        log.CountExact("Instance of Nope couldn't be created because there is no script with that name."),
        1u);
    EXPECT_EQ(CreateScriptableObjectByName("Enemy"), nullptr);
    EXPECT_EQ(
        log.CountExact("Instance of Enemy couldn't be created. The the script class needs to derive from "
                       "ScriptableObject."),
        1u);

    // None of these belongs to a game object in the scene, so they are destroyed by hand. They go
    // before the script assets, as the named one refers to settingsScript.
    for (Object* o : {static_cast<Object*>(behaviour), static_cast<Object*>(created),
                      static_cast<Object*>(namedBehaviour)})
        DestroyObject(o);
    Object::DeleteInstance(enemyScript);
    Object::DeleteInstance(settingsScript);
}

// Compares wrappers by pointer and ignores the position, since the tests make no claim about the
// order of the found objects.
bool Holds(ScriptingArrayPtr array, ScriptingObjectPtr wrapper)
{
    for (int32_t i = 0; i < Scripting::ArrayGetLength(array); ++i)
        if (Scripting::ArrayGetPointer(array, i) == wrapper)
            return true;
    return false;
}

TEST_F(WrapperTest, FindAllObjectsOfTypeByMode)
{
    GameObject& active = scene.Make("active");
    GameObject& inactive = scene.Make("inactive");
    // Three objects match Enemy, each differing in one respect: shown is an active Boss and
    // matches as a derived class, off sits on an inactive game object, and hidden carries a hide
    // flag.
    MonoBehaviour& shown = scene.AddScript(active, Klass("Game", "Boss"));
    MonoBehaviour& off = scene.AddScript(inactive, Klass("Game", "Enemy"));
    MonoBehaviour& hidden = scene.AddScript(active, Klass("Game", "Enemy"));
    hidden.SetHideFlags(0x4);
    inactive.Deactivate(0);
    ScriptingObjectPtr data = CreateScriptableObjectFromType(TypeOf("Game", "Settings"), true);

    // Mode 0 leaves out the hidden one and returns 2. Mode 1 also leaves out the one on the
    // inactive game object and returns 1. Mode 2 takes all 3.
    ScriptingArrayPtr all = FindAllObjectsOfType(TypeOf("Game", "Enemy"), 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(Scripting::ArrayGetLength(all), 2);
    EXPECT_TRUE(Holds(all, shown.GetInstance()));
    EXPECT_TRUE(Holds(all, off.GetInstance()));
    ScriptingArrayPtr inUse = FindAllObjectsOfType(TypeOf("Game", "Enemy"), 1);
    EXPECT_EQ(Scripting::ArrayGetLength(inUse), 1);
    EXPECT_TRUE(Holds(inUse, shown.GetInstance()));
    EXPECT_EQ(Scripting::ArrayGetLength(FindAllObjectsOfType(TypeOf("Game", "Enemy"), 2)), 3);
    // Script-data objects count as in use; the array has the requested class.
    ScriptingArrayPtr settings = FindAllObjectsOfType(TypeOf("Game", "Settings"), 1);
    EXPECT_TRUE(Holds(settings, data));
    EXPECT_EQ(Scripting::ClassGetElementType(
                  Scripting::ObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(settings))),
              Klass("Game", "Settings"));

    LogCapture log;
    // An unsuitable type gives null together with an error, not an empty array, so a caller can
    // tell it apart from a search without matches.
    EXPECT_EQ(FindAllObjectsOfType(TypeOf("System", "String"), 0), nullptr);
    EXPECT_EQ(
        log.CountExact("FindAllObjectsOfType: The type has to be derived from TorvoEngine.Object. Type is "
                       "String."),
        1u);
    EXPECT_EQ(FindAllObjectsOfType(nullptr, 0), nullptr);
    EXPECT_EQ(log.CountExact("FindAllObjectsOfType: Invalid Type"), 1u);
    // The settings object has no game object, so the scene does not hold it and it is destroyed
    // here.
    DestroyObject(Scripting::GetCachedPtrFromScriptingWrapper(data));
}

TEST_F(WrapperTest, MessagesUpwardsAndBroadcast)
{
    GameObject& root = scene.Make("root");
    GameObject& child = scene.Make("child", &root);
    GameObject& grandchild = scene.Make("grandchild", &child);
    GameObject& inactive = scene.Make("inactive", &root);
    scene.AddScript(root, Klass("Game", "Enemy"));
    scene.AddScript(child, Klass("Game", "Helper"));
    scene.AddScript(grandchild, Klass("Game", "Boss"));
    scene.AddScript(inactive, Klass("Game", "Enemy"));
    inactive.Deactivate(0);
    // Box needs an address, so the literal is bound to a temporary. That temporary lives until the
    // end of this statement, which is long enough because the box takes its value during the call.
    ScriptingObjectPtr two = Scripting::Box(Klass("System", "Int32"), &(const int32_t&)2);

    // Parents come before children: root's Enemy, the child's Helper, then the grandchild's Boss,
    // which reports as Enemy because it uses the inherited method. The Enemy on the inactive
    // object is not called.
    EXPECT_TRUE(Scripting::BroadcastScriptingMessage(root, "OnHit", two));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Enemy.OnHit 2", "Helper.OnHit 2", "Enemy.OnHit 2"}));
    Calls().clear();
    // The same three receivers in reverse, starting with the Boss on grandchild. The expected list
    // reads the same as before only because Boss and Enemy leave the same text.
    EXPECT_TRUE(Scripting::SendScriptingMessageUpwards(grandchild, EngineString("OnHit"), two));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Enemy.OnHit 2", "Helper.OnHit 2", "Enemy.OnHit 2"}));
    Calls().clear();
    // The return value tells whether a receiver was found. It is false for an inactive game object
    // and for a method that no behaviour has.
    EXPECT_FALSE(Scripting::SendScriptingMessage(inactive, EngineString("OnHit"), two));
    EXPECT_FALSE(Scripting::BroadcastScriptingMessage(root, "NoSuchMethod", nullptr));
    EXPECT_TRUE(Calls().empty());
}

TEST_F(WrapperTest, MessageStopsWhenTheGameObjectIsDestroyed)
{
    GameObject& go = scene.Make("go");
    scene.AddScript(go, Klass("Game", "Helper"));
    scene.AddScript(go, Klass("Game", "Helper"));
    // The first Helper to receive the message destroys the game object that is still being served,
    // which takes the second Helper with it.
    Helper::s_onHit = [](Helper* self)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(
            Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(self)));
        DestroyObject(behaviour->GetGameObjectPtr());
    };
    ScriptingObjectPtr one = Scripting::Box(Klass("System", "Int32"), &(const int32_t&)1);
    // True, since one receiver was reached before the destruction. The single entry in Calls()
    // shows that the loop stopped and did not go on to the second, destroyed behaviour.
    EXPECT_TRUE(Scripting::SendScriptingMessage(go, EngineString("OnHit"), one));
    // The hook is static and would otherwise destroy the game objects of later tests that send
    // OnHit to a Helper.
    Helper::s_onHit = nullptr;
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Helper.OnHit 1"}));
}

TEST_F(WrapperTest, ComponentByClassName)
{
    GameObject& go = scene.Make("go");
    MonoBehaviour& helper = scene.AddScript(go, Klass("Game", "Helper"));
    // The Boss is added before the plain Enemy, so the search for "Enemy" shows that the first
    // match in component order wins, even over an exact class match further on.
    MonoBehaviour& boss = scene.AddScript(go, Klass("Game", "Boss"));
    MonoBehaviour& enemy = scene.AddScript(go, Klass("Game", "Enemy"));
    EXPECT_EQ(GetComponentByClassName(go, "Transform"),
              Scripting::GetOrCreateScriptingObject(go.GetTransform()));
    // Names are matched without their namespace, so the qualified form finds nothing.
    EXPECT_EQ(GetComponentByClassName(go, "TorvoEngine.Transform"), nullptr);
    // No script asset named "Enemy": the behaviours' class names decide; a derived class matches too.
    EXPECT_EQ(GetComponentByClassName(go, "Enemy"), boss.GetInstance());
    EXPECT_EQ(GetComponentByClassName(go, "Helper"), helper.GetInstance());
    // An empty name matches no component and gives null, as does a name that no class on the
    // object has.
    EXPECT_EQ(GetComponentByClassName(go, ""), nullptr);
    EXPECT_EQ(GetComponentByClassName(go, "Missing"), nullptr);
    (void)enemy;
}
} // namespace
