/*
 * Checks which messages a behaviour receives, in which order and in which frame, from Awake to
 * OnDestroy, including coroutines, thrown exceptions and changes made in the middle of a pass. A
 * test builds objects with the support helpers, steps the World by hand and reads the shared call
 * log, where script methods and "frame N" markers stand in call order. Static fields of the script
 * classes choose who throws or who is stopped, and the fixture clears those that steer failures.
 * Many expectations are counts over a log that was cleared just before, so the place of ClearCalls
 * matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameObject.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/Coroutine.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoScriptCache.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/tests/behaviour/BehaviourTestClasses.h"
#include "engine/scripting/tests/behaviour/BehaviourTestSupport.h"
#include "platform/runtime/Runtime.h"

using namespace bhtest;
using testing::ElementsAre;

namespace
{
// The frame in which a call was recorded (0: before the first frame), -1 when absent.
int FrameOf(const std::string& call)
{
    // Frame markers in the log set the current frame, and the first match ends the walk. With
    // "Recorder.Awake", "frame 1", "Recorder.Start" in the log, Awake gives 0 and Start gives 1.
    int frame = 0;
    for (const std::string& c : Calls())
    {
        if (c.rfind("frame ", 0) == 0)
            frame = std::stoi(c.substr(6));
        else if (c == call)
            return frame;
    }
    return -1;
}

// Clears the steering statics before and after a test. They outlive a test, so one that ends early
// at a failed ASSERT could otherwise leave a thrower, or a pointer to a destroyed object, to the
// next.
class LifecycleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Recorder::s_throwInAwake = false;
        Recorder::s_destroyInOnDisable = false;
        Recorder::s_throwingUpdate = nullptr;
        Recorder::s_throwingFixedUpdate = nullptr;
        Recorder::s_throwingLateUpdate = nullptr;
        Saboteur::s_victim = nullptr;
        Saboteur::s_newTag = 0;
    }
    void TearDown() override
    {
        Recorder::s_throwInAwake = false;
        Recorder::s_destroyInOnDisable = false;
        Recorder::s_throwingUpdate = nullptr;
        Recorder::s_throwingFixedUpdate = nullptr;
        Recorder::s_throwingLateUpdate = nullptr;
        Saboteur::s_victim = nullptr;
    }
    // A member of the fixture, which gtest makes anew for each test, so a test starts with an
    // empty call log at frame 0. It is destroyed after TearDown, so the clock and the delayed
    // calls are still there during it.
    World m_World;
};
} // namespace

TEST_F(LifecycleTest, EnabledBehaviourRunsAwakeEnableStartThenUpdates)
{
    GameObject* go = NewGameObject("Enabled");
    MonoBehaviour* mb = AddScript(*go, "Recorder");
    ASSERT_NE(mb->GetInstance(), nullptr);
    // Kind 0 is a MonoBehaviour script; further down, a scriptable object gives 1 and an
    // unsuitable class gives -2.
    EXPECT_EQ(mb->GetScriptKind(), 0);
    // Both messages run inside AddScript, before a frame has passed. Start waits for the start-up
    // pass of the next frame, so it follows "frame 1" and still precedes the first FixedUpdate.
    EXPECT_THAT(Calls(), ElementsAre("Recorder.Awake", "Recorder.OnEnable"));
    m_World.Frame();
    m_World.Frame();
    EXPECT_THAT(Calls(),
                ElementsAre("Recorder.Awake", "Recorder.OnEnable", "frame 1", "Recorder.Start",
                            "Recorder.FixedUpdate", "Recorder.Update", "Recorder.LateUpdate", "frame 2",
                            "Recorder.FixedUpdate", "Recorder.Update", "Recorder.LateUpdate"));
    ClearCalls();
    DestroyGameObject(go);
    // Destroying an enabled behaviour disables it first, so the two disable messages come ahead of
    // OnDestroy.
    EXPECT_THAT(Calls(),
                ElementsAre("Recorder.OnDisable", "Recorder.OnDisableINTERNAL", "Recorder.OnDestroy"));
}

TEST_F(LifecycleTest, DisabledBehaviourGetsAwakeOnlyUntilEnabled)
{
    GameObject* go = NewGameObject("Disabled");
    MonoBehaviour* mb = AddScript(*go, "Recorder", false);
    // Awake depends on the game object being active and not on the enabled flag, so it runs even
    // here.
    EXPECT_THAT(Calls(), ElementsAre("Recorder.Awake"));
    m_World.Frame();
    EXPECT_THAT(Calls(), ElementsAre("Recorder.Awake", "frame 1"));

    ClearCalls();
    mb->SetEnabled(true);
    m_World.Frame();
    // OnEnable stands before "frame 2" because SetEnabled calls it at once; Start still waits for
    // the frame.
    EXPECT_THAT(Calls(), ElementsAre("Recorder.OnEnable", "frame 2", "Recorder.Start", "Recorder.FixedUpdate",
                                     "Recorder.Update", "Recorder.LateUpdate"));

    // Off and on again: OnEnable twice in all, OnDisable once, Awake and Start once.
    ClearCalls();
    mb->SetEnabled(false);
    mb->SetEnabled(true);
    m_World.Frame();
    EXPECT_THAT(Calls(),
                ElementsAre("Recorder.OnDisable", "Recorder.OnDisableINTERNAL", "Recorder.OnEnable",
                            "frame 3", "Recorder.FixedUpdate", "Recorder.Update", "Recorder.LateUpdate"));
    DestroyGameObject(go);
}

TEST_F(LifecycleTest, InactiveGameObjectDefersAwake)
{
    GameObject* go = NewGameObject("Inactive", false);
    MonoBehaviour* mb = AddScript(*go, "Recorder");
    EXPECT_TRUE(Calls().empty());
    // Nothing runs while the object is inactive, not even Awake. Activate then delivers Awake and
    // OnEnable in the same order as for an object that was active from the beginning.
    EXPECT_FALSE(mb->IsAwakeCalled());
    go->Activate();
    EXPECT_THAT(Calls(), ElementsAre("Recorder.Awake", "Recorder.OnEnable"));
    DestroyGameObject(go);
}

TEST_F(LifecycleTest, ThrowingAwakeDisablesAndIsLoggedWhileTheFrameGoesOn)
{
    // The sink has to exist before AddScript, because Awake throws inside that call.
    LogSink sink;
    GameObject* go = NewGameObject("Thrower");
    Recorder::s_throwInAwake = true;
    MonoBehaviour* bad = AddScript(*go, "Recorder");
    // The flag applies to the whole class, so it is cleared before the second Recorder is added;
    // otherwise both would fail.
    Recorder::s_throwInAwake = false;
    GameObject* other = NewGameObject("Other");
    AddScript(*other, "Recorder");

    EXPECT_FALSE(bad->GetEnabled());
    // The failed behaviour stays on its game object but is in no update list, which is why later
    // frames pass it by.
    EXPECT_FALSE(bad->IsAddedToManager());
    ASSERT_EQ(sink.m_Exceptions.size(), 1u);
    const LogSink::Entry& e = sink.m_Exceptions[0];
    EXPECT_NE(e.message.find("awake failed on purpose"), std::string::npos) << e.message;
    EXPECT_NE(e.stackTrace.find("Awake"), std::string::npos) << e.stackTrace;
    EXPECT_EQ(e.mode, 0x20104u);
    EXPECT_EQ(e.instanceID, bad->GetInstanceID());

    ClearCalls();
    m_World.Frame();
    // Only the healthy behaviour runs; the failed one never gets OnEnable or Start.
    EXPECT_EQ(CallsWith("Recorder.Update").size(), 1u);
    EXPECT_EQ(CallsWith("Recorder.Start").size(), 1u);
    DestroyGameObject(go);
    DestroyGameObject(other);
}

// Update goes through the class's prepared call; an exception thrown there is logged with the
// behaviour's instance ID every frame it happens, and neither stops the other behaviours nor the
// thrower's later frames.
TEST_F(LifecycleTest, ThrowingUpdateIsLoggedEveryFrameWhileTheFrameGoesOn)
{
    GameObject* go = NewGameObject("Thrower");
    MonoBehaviour* bad = AddScript(*go, "Recorder");
    GameObject* other = NewGameObject("Other");
    MonoBehaviour* good = AddScript(*other, "Recorder");
    ASSERT_NE(bad->GetScriptCache(), nullptr);
    // Makes sure that the class has a prepared call, so that the frames below test that path.
    ASSERT_NE(bad->GetScriptCache()->GetPreparedUpdate(kScriptMessageUpdate), nullptr);
    Recorder* thrower = reinterpret_cast<Recorder*>(bad->GetInstance());
    Recorder* healthy = reinterpret_cast<Recorder*>(good->GetInstance());
    // Selects one instance: both behaviours share class and cache, yet only this one throws.
    Recorder::s_throwingUpdate = thrower;

    LogSink sink;
    m_World.Frame();
    m_World.Frame();
    Recorder::s_throwingUpdate = nullptr;

    // The count of the thrower reaches 2 as well, so its Update was entered in both frames and was
    // not dropped after the first exception.
    EXPECT_EQ(thrower->updates, 2);
    EXPECT_EQ(healthy->updates, 2);
    // Unlike a throw in Awake, a throw in Update leaves the behaviour enabled.
    EXPECT_TRUE(bad->GetEnabled());
    ASSERT_EQ(sink.m_Exceptions.size(), 2u);
    for (const LogSink::Entry& e : sink.m_Exceptions)
    {
        EXPECT_NE(e.message.find("update failed on purpose"), std::string::npos) << e.message;
        EXPECT_NE(e.stackTrace.find("Update"), std::string::npos) << e.stackTrace;
        EXPECT_EQ(e.mode, 0x20104u);
        EXPECT_EQ(e.line, -1);
        EXPECT_EQ(e.instanceID, bad->GetInstanceID());
    }
    // The frame the exception left is gone: the next one is the caller's, as after RuntimeInvoke.
    EXPECT_EQ(rt::ScriptFrameDepth(), 0);
    DestroyGameObject(go);
    DestroyGameObject(other);
}

// FixedUpdate and LateUpdate take the same prepared call as Update: each thrown exception is logged
// once against the thrower, with its method in the trace, and the other behaviour still runs.
TEST_F(LifecycleTest, ThrowingFixedAndLateUpdatesAreLoggedAgainstTheBehaviour)
{
    // Holds the address of the static that arms a thrower, so one loop can steer either method
    // without a branch.
    struct Case
    {
        Recorder** thrower;
        const char* message;
        const char* method;
    };
    const Case cases[] = {
        {&Recorder::s_throwingFixedUpdate, "fixed update failed on purpose", "FixedUpdate"},
        {&Recorder::s_throwingLateUpdate, "late update failed on purpose", "LateUpdate"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        GameObject* go = NewGameObject("Thrower");
        MonoBehaviour* bad = AddScript(*go, "Recorder");
        GameObject* other = NewGameObject("Other");
        AddScript(*other, "Recorder");
        // Runs before the thrower is armed, so Start is done and the sink made below sees exactly
        // one frame with a failure.
        m_World.Frame();
        *c.thrower = reinterpret_cast<Recorder*>(bad->GetInstance());

        LogSink sink;
        ClearCalls();
        m_World.Frame();
        *c.thrower = nullptr;

        // Both counts are 2 because the thrower records its call too. The Update count shows that
        // a failed FixedUpdate does not cost the behaviour its Update later in the same frame.
        EXPECT_EQ(CallsWith(std::string("Recorder.") + c.method).size(), 2u);
        EXPECT_EQ(CallsWith("Recorder.Update").size(), 2u);
        ASSERT_EQ(sink.m_Exceptions.size(), 1u);
        const LogSink::Entry& e = sink.m_Exceptions[0];
        EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
        EXPECT_NE(e.stackTrace.find(c.method), std::string::npos) << e.stackTrace;
        EXPECT_EQ(e.mode, 0x20104u);
        EXPECT_EQ(e.instanceID, bad->GetInstanceID());
        EXPECT_EQ(rt::ScriptFrameDepth(), 0);
        DestroyGameObject(go);
        DestroyGameObject(other);
    }
}

// The per-frame calls follow a change of the script, of its class's instance or of the instance
// between two passes: the next pass calls the new instance's Update (the old one's no more), or none
// when the instance is gone, and nothing is logged.
TEST_F(LifecycleTest, UpdatesFollowTheScriptAndInstanceChangedBetweenPasses)
{
    // The three kinds of change: a script of another class, a fresh instance of the same class,
    // and no instance at all.
    enum Change
    {
        kOtherClass,
        kNewInstance,
        kInstanceDropped,
    };
    for (Change change : {kOtherClass, kNewInstance, kInstanceDropped})
    {
        SCOPED_TRACE(static_cast<int>(change));
        GameObject* go = NewGameObject("Changing");
        MonoBehaviour* changing = AddScript(*go, "Recorder");
        GameObject* other = NewGameObject("Bystander");
        AddScript(*other, "Recorder");
        m_World.Frame();
        ASSERT_TRUE(changing->IsStartCalled());
        // Fixes the starting point: one pass seen by the old instance, so a new instance can be
        // told apart by its own count.
        ASSERT_EQ(reinterpret_cast<Recorder*>(changing->GetInstance())->updates, 1);

        Recorder* after = nullptr;
        if (change == kOtherClass)
            changing->SetScriptByClass(Scripting::ClassFromName("Tests", "Receiver"));
        else if (change == kNewInstance)
        {
            ScriptingClassPtr recorder = Scripting::ClassFromName("Tests", "Recorder");
            after = reinterpret_cast<Recorder*>(Scripting::ObjectNew(recorder));
            ASSERT_NE(after, nullptr);
            // The instance is made first and handed over, so the behaviour must use this very
            // object, which the next check confirms.
            changing->SetScriptByClass(recorder, reinterpret_cast<ScriptingObjectPtr>(after));
            ASSERT_EQ(changing->GetInstance(), reinterpret_cast<ScriptingObjectPtr>(after));
        }
        else
            changing->SetCachedScriptObject(nullptr);

        LogSink sink;
        ClearCalls();
        m_World.Frame();
        EXPECT_TRUE(sink.m_Exceptions.empty());
        EXPECT_EQ(CallsWith("Receiver.Update").size(), change == kOtherClass ? 1u : 0u);
        // The bystander always adds one Recorder.Update. A second one is expected only when the
        // changed behaviour is still a Recorder with an instance; with another class its call is
        // logged as Receiver.Update.
        EXPECT_EQ(CallsWith("Recorder.Update").size(), change == kNewInstance ? 2u : 1u);
        EXPECT_EQ(CallsWith("Recorder.LateUpdate").size(), change == kNewInstance ? 2u : 1u);
        if (after != nullptr)
        {
            // The new instance got the one pass after the change and took nothing over from the
            // old count of 1.
            EXPECT_EQ(after->updates, 1);
        }
        DestroyGameObject(go);
        DestroyGameObject(other);
    }
}

// A behaviour that an earlier one disables, destroys or deactivates during the update pass gets
// neither that Update nor that frame's LateUpdate; the behaviours after it still run.
TEST_F(LifecycleTest, UpdatePassSkipsABehaviourThatAnEarlierOneStops)
{
    const Saboteur::Action actions[] = {Saboteur::kDisable, Saboteur::kDestroy,
                                        Saboteur::kDeactivateGameObject};
    for (Saboteur::Action action : actions)
    {
        SCOPED_TRACE(static_cast<int>(action));
        ClearCalls();
        // The order of creation matters: behaviours are called in the order they joined, so the
        // saboteur acts before the victim's turn in the same pass, and the bystander comes after
        // both.
        GameObject* first = NewGameObject("Saboteur");
        AddScript(*first, "Saboteur");
        GameObject* second = NewGameObject("Victim");
        MonoBehaviour* victim = AddScript(*second, "Recorder");
        GameObject* third = NewGameObject("Bystander");
        AddScript(*third, "Recorder");
        // With no victim set the saboteur does nothing, so this frame shows that both Recorders
        // run normally.
        m_World.Frame();
        EXPECT_EQ(CallsWith("Recorder.Update").size(), 2u);

        Saboteur::s_victim = victim;
        Saboteur::s_action = action;
        ClearCalls();
        m_World.Frame();
        // The saboteur clears the victim once it has acted, so null proves that the action took
        // place.
        EXPECT_EQ(Saboteur::s_victim, nullptr);
        EXPECT_EQ(CallsWith("Saboteur.Update").size(), 1u);
        // One call is left, the bystander's: the victim was due later in this same pass and is
        // skipped.
        EXPECT_EQ(CallsWith("Recorder.Update").size(), 1u);
        EXPECT_EQ(CallsWith("Recorder.LateUpdate").size(), 1u);

        ClearCalls();
        m_World.Frame();
        EXPECT_EQ(CallsWith("Recorder.Update").size(), 1u);
        DestroyGameObject(first);
        // Works for kDestroy too, because that action destroys the behaviour and leaves its game
        // object.
        DestroyGameObject(second);
        DestroyGameObject(third);
    }
}

namespace
{
MonoBehaviour* AddTagged(GameObject*& gameObject, int32_t tag)
{
    gameObject = NewGameObject("Tagged");
    MonoBehaviour* mb = AddScript(*gameObject, "Tagged");
    // The tag is written after Awake and OnEnable but before the first frame, so the first Update
    // already logs the right number.
    reinterpret_cast<Tagged*>(mb->GetInstance())->tag = tag;
    return mb;
}

std::vector<std::string> TaggedUpdates(std::initializer_list<int> tags)
{
    // Builds the log lines expected for the tags in the given order: {1, 3} gives "Tagged.Update
    // 1", "Tagged.Update 3".
    std::vector<std::string> out;
    for (int tag : tags)
        out.push_back("Tagged.Update " + std::to_string(tag));
    return out;
}
} // namespace

// What a behaviour does to another (or to itself) during the update pass shows in that pass and in the
// next: a behaviour that leaves is not called, one that leaves and joins again (a new instance is set
// that way too) is called from the next pass on at the end, one that loses its instance in place is
// not called.
TEST_F(LifecycleTest, UpdatePassOrderFollowsLeavingRejoiningAndNewInstances)
{
    // Lies outside the indices 1 to 3, so it cannot be mistaken for a tagged behaviour.
    constexpr int kSelf = -1;
    struct Case
    {
        Saboteur::Action action;
        int victim; // index of the tagged behaviour 1..3, or kSelf for the saboteur
        std::vector<std::string> during;
        std::vector<std::string> after;
    };
    const std::vector<std::string> all = TaggedUpdates({1, 2, 3});
    // Two lists per case: the pass in which the saboteur acts, and the one after. Re-enabling 2
    // removes it from its place and appends it, so the running pass logs 1, 3 and the next 1, 3,
    // 2. Re-enabling 3, already last, restores the old order but still costs it the running pass.
    // In the two kSelf cases the tagged behaviours are untouched, so both lists are complete.
    const Case cases[] = {
        {Saboteur::kDisable, 2, TaggedUpdates({1, 3}), TaggedUpdates({1, 3})},
        {Saboteur::kDestroy, 2, TaggedUpdates({1, 3}), TaggedUpdates({1, 3})},
        {Saboteur::kReEnable, 2, TaggedUpdates({1, 3}), TaggedUpdates({1, 3, 2})},
        {Saboteur::kReEnable, 3, TaggedUpdates({1, 2}), TaggedUpdates({1, 2, 3})},
        {Saboteur::kNewInstance, 2, TaggedUpdates({1, 3}), TaggedUpdates({1, 3, 20})},
        {Saboteur::kDropInstance, 2, TaggedUpdates({1, 3}), TaggedUpdates({1, 3})},
        {Saboteur::kReEnable, kSelf, all, all},
        {Saboteur::kDisable, kSelf, all, all},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "action " << c.action << " victim " << c.victim);
        // Index 0 is the saboteur, created first so that it runs first; 1 to 3 match the tags.
        GameObject* objects[4];
        objects[0] = NewGameObject("Saboteur");
        MonoBehaviour* saboteur = AddScript(*objects[0], "Saboteur");
        MonoBehaviour* tagged[4] = {};
        for (int i = 1; i <= 3; ++i)
            tagged[i] = AddTagged(objects[i], i);
        m_World.Frame();
        ClearCalls();
        // A second frame after the one with the Start calls gives the undisturbed order to compare
        // with.
        m_World.Frame();
        ASSERT_EQ(CallsWith("Tagged.Update"), all);

        Saboteur::s_victim = c.victim == kSelf ? saboteur : tagged[c.victim];
        Saboteur::s_action = c.action;
        // Used by kNewInstance only. The new object logs 20 where the old one logged 2, so the
        // list shows which instance was called.
        Saboteur::s_newTag = 20;
        LogSink sink;
        ClearCalls();
        m_World.Frame();
        EXPECT_EQ(Saboteur::s_victim, nullptr);
        EXPECT_EQ(CallsWith("Tagged.Update"), c.during);
        ClearCalls();
        m_World.Frame();
        EXPECT_EQ(CallsWith("Tagged.Update"), c.after);
        // The saboteur left for good only when it disabled itself; re-enabled, it runs last.
        const bool saboteurRuns = !(c.victim == kSelf && c.action == Saboteur::kDisable);
        // A saboteur that re-enables itself is still called once per pass, now behind the tagged
        // behaviours.
        EXPECT_EQ(CallsWith("Saboteur.Update").size(), saboteurRuns ? 1u : 0u);
        if (c.victim == kSelf && c.action == Saboteur::kReEnable)
        {
            EXPECT_EQ(Calls().back(), "Saboteur.Update");
        }
        // Leaving, rejoining or losing the instance in the middle of a pass must not cause a
        // script exception.
        EXPECT_TRUE(sink.m_Exceptions.empty());
        for (GameObject* go : objects)
            DestroyGameObject(go);
    }
}

// Behaviours that leave between passes, many at once, then one joining again and one more leaving:
// each pass calls exactly the members left, in the order they joined.
TEST_F(LifecycleTest, UpdatePassOrderAfterManyLeaveBetweenPasses)
{
    constexpr int kCount = 8;
    GameObject* objects[kCount];
    MonoBehaviour* tagged[kCount];
    for (int i = 0; i < kCount; ++i)
        tagged[i] = AddTagged(objects[i], i);
    m_World.Frame();
    // The three leave while no pass is running, and they are not neighbours, so the list has
    // several gaps to close without changing the order of the rest.
    for (int i : {1, 3, 5})
        tagged[i]->SetEnabled(false);
    ClearCalls();
    m_World.Frame();
    EXPECT_EQ(CallsWith("Tagged.Update"), TaggedUpdates({0, 2, 4, 6, 7}));

    // Behaviour 3 rejoins behind 7 and does not get its old place back, while 6 leaves: 0, 2, 4,
    // 6, 7 becomes 0, 2, 4, 7, 3.
    tagged[3]->SetEnabled(true);
    tagged[6]->SetEnabled(false);
    ClearCalls();
    m_World.Frame();
    EXPECT_EQ(CallsWith("Tagged.Update"), TaggedUpdates({0, 2, 4, 7, 3}));

    // Leaving by destruction counts like leaving by disabling: without 7 and 0 the list is 2, 4,
    // 3.
    DestroyGameObject(objects[7]);
    tagged[0]->SetEnabled(false);
    ClearCalls();
    m_World.Frame();
    EXPECT_EQ(CallsWith("Tagged.Update"), TaggedUpdates({2, 4, 3}));
    // Object 7 is already destroyed and its pointer must not be used again.
    for (int i = 0; i < kCount; ++i)
        if (i != 7)
            DestroyGameObject(objects[i]);
}

TEST_F(LifecycleTest, DestroyedInOnDisableStopsTheRemoval)
{
    GameObject* go = NewGameObject("SelfDestroy");
    MonoBehaviour* mb = AddScript(*go, "Recorder");
    // Taken beforehand, because the behaviour is destroyed inside SetEnabled and `mb` must not be
    // touched afterwards. The ID then shows that the object is gone.
    const int32_t id = mb->GetInstanceID();
    ClearCalls();
    Recorder::s_destroyInOnDisable = true;
    mb->SetEnabled(false);
    Recorder::s_destroyInOnDisable = false;
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    // The prefix also matches "Recorder.OnDisableINTERNAL", so a single entry here means that the
    // removal stopped right after OnDisable.
    EXPECT_THAT(CallsWith("Recorder.OnDisable"), ElementsAre("Recorder.OnDisable"));
    EXPECT_TRUE(CallsWith("Recorder.OnDisableINTERNAL").empty());
    m_World.Frame();
    EXPECT_TRUE(CallsWith("Recorder.Update").empty());
    DestroyGameObject(go);
}

TEST_F(LifecycleTest, SecondDestroyNotificationIsRefused)
{
    LogSink sink;
    GameObject* go = NewGameObject("Twice");
    MonoBehaviour* mb = AddScript(*go, "Recorder");
    ClearCalls();
    // Called directly and twice on a live object: the first call delivers OnDestroy, the second
    // only logs the message checked below.
    mb->WillDestroy();
    mb->WillDestroy();
    EXPECT_THAT(Calls(), ElementsAre("Recorder.OnDestroy"));
    EXPECT_EQ(sink.Count("DestroyImmediate should not be called on the same game object when destroying a "
                         "MonoBehaviour"),
              1);
    DestroyGameObject(go);
}

TEST_F(LifecycleTest, MainBeforeStartAndEveryWaitInItsFrame)
{
    GameObject* go = NewGameObject("Waiter");
    MonoBehaviour* mb = AddScript(*go, "Waiter");
    // Start returns an iterator here, so it is found under the coroutine message, and the steps
    // below run as a coroutine.
    ASSERT_NE(mb->GetMethod(kScriptMessageCoroutineStart).method, nullptr);
    // Another coroutine of the behaviour that ends at 0.85 s; Start waits for it last.
    Waiter::s_other = reinterpret_cast<ScriptCoroutine*>(mb->StartCoroutineManaged("Other", nullptr));
    ASSERT_NE(Waiter::s_other, nullptr);

    // Ten frames of 0.1 s reach 1.0 s, beyond the last step expected in frame 8.
    for (int i = 0; i < 10; ++i)
        m_World.Frame(0.1f);

    EXPECT_LT(FrameOf("Waiter.Main"), 2);
    const std::vector<std::string> start = CallsWith("Waiter.");
    // Gives the position of the first match, or the size of the list when there is none. A missing
    // entry on the left side of the comparisons therefore fails them.
    const auto at = [&](const char* s) { return std::find(start.begin(), start.end(), s) - start.begin(); };
    EXPECT_LT(at("Waiter.Main"), at("Waiter.Start step 0"));
    EXPECT_LT(at("Waiter.Start step 0"), at("Waiter.Update"));
    EXPECT_EQ(FrameOf("Waiter.Start step 0"), 1);
    // A null yield lasts until the next frame, so the step that follows frame 1 falls in frame 2,
    // at 0.2 s.
    EXPECT_EQ(FrameOf("Waiter.Start after null"), 2);
    // 0.25 s from 0.2 s: due at 0.45, the first frame at or after it is frame 5.
    EXPECT_EQ(FrameOf("Waiter.Start after seconds"), 5);
    // The wait begins in frame 5 after that frame's fixed step has passed, so it ends in the fixed
    // step of frame 6. The end-of-frame wait starts there and still ends in frame 6.
    EXPECT_EQ(FrameOf("Waiter.Start after fixed"), 6);
    EXPECT_EQ(FrameOf("Waiter.Start after end of frame"), 6);
    // The end-of-frame step comes after that frame's updates.
    {
        // FrameOf cannot order two calls of the same frame, so this walk keeps the positions in
        // the log: the first Update of frame 6 and the end-of-frame step.
        int frame6Update = -1, endOfFrame = -1, i = 0, frame = 0;
        for (const std::string& c : Calls())
        {
            if (c.rfind("frame ", 0) == 0)
                frame = std::stoi(c.substr(6));
            if (frame == 6 && c == "Waiter.Update" && frame6Update < 0)
                frame6Update = i;
            if (c == "Waiter.Start after end of frame")
                endOfFrame = i;
            ++i;
        }
        EXPECT_LT(frame6Update, endOfFrame);
    }
    // Other started at 0.0 s: due at 0.75, reached in frame 8; Start resumes in the same pass.
    EXPECT_EQ(FrameOf("Waiter.Other end"), 8);
    EXPECT_EQ(FrameOf("Waiter.Start after other"), 8);
    // Both coroutines have run to their end, so the behaviour has none left in its list.
    EXPECT_FALSE(mb->m_ActiveCoroutines.IsInList());
    // The script-side Coroutine object's finalisation gives the record back.
    Coroutine::ReleaseFromScript(static_cast<Coroutine*>(Waiter::s_other->m_Ptr));
    Waiter::s_other = nullptr;
    DestroyGameObject(go);
}

// Deactivating the game object stops its behaviours' coroutines at once; disabling the behaviour leaves
// them running to their end.
TEST_F(LifecycleTest, DeactivationStopsCoroutinesAndDisablingDoesNot)
{
    // The same steps run for both cases, and only the way of stopping differs, so the different
    // results come from that alone.
    for (const bool deactivate : {false, true})
    {
        SCOPED_TRACE(deactivate ? "game object deactivated" : "behaviour disabled");
        GameObject* go = NewGameObject("Waiter");
        MonoBehaviour* mb = AddScript(*go, "Waiter");
        auto* other = reinterpret_cast<ScriptCoroutine*>(mb->StartCoroutineManaged("Other", nullptr));
        ASSERT_NE(other, nullptr);
        // One frame lets Start begin as well; at 0.1 s Other is still waiting when the behaviour
        // is stopped.
        m_World.Frame(0.1f);
        ClearCalls();
        if (deactivate)
            go->SetActive(false);
        else
            mb->SetEnabled(false);
        // Read before another frame runs: deactivation must have emptied the list already, while
        // disabling leaves it filled.
        EXPECT_EQ(mb->m_ActiveCoroutines.IsInList(), !deactivate);
        for (int i = 0; i < 10; ++i)
            m_World.Frame(0.1f);
        // Ten more frames reach 1.1 s, past the 0.75 s at which Other is due, so 0 means stopped
        // and not merely late.
        EXPECT_EQ(CallsWith("Waiter.Other end").size(), deactivate ? 0u : 1u);
        EXPECT_FALSE(mb->m_ActiveCoroutines.IsInList());
        // The script-side object holds the record in both cases, so it is given back for the
        // stopped coroutine too.
        Coroutine::ReleaseFromScript(static_cast<Coroutine*>(other->m_Ptr));
        DestroyGameObject(go);
    }
}

TEST_F(LifecycleTest, ScriptableObjectKindAwakesAndEnablesWithoutGameObject)
{
    // Built by hand instead of with AddScript, because this kind of object belongs to no game
    // object.
    MonoBehaviour* data = CreateObjectOfClass<MonoBehaviour>();
    data->Reset();
    data->SetScriptByClass(Scripting::ClassFromName("Tests", "DataScript"));
    ASSERT_NE(data->GetInstance(), nullptr);
    EXPECT_EQ(data->GetScriptKind(), 1);
    EXPECT_TRUE(data->IsScriptableObjectKind());
    data->AfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // Both messages come from AfterLoad alone, without an activation or a frame.
    EXPECT_THAT(Calls(), ElementsAre("Data.Awake", "Data.OnEnable"));
    data->SetName("Asset");
    EXPECT_STREQ(data->GetName(), "Asset");
    ClearCalls();
    data->WillDestroy();
    // OnDisable comes before OnDestroy, as for a component, though no update list or game object
    // is involved.
    EXPECT_THAT(Calls(), ElementsAre("Data.OnDisable", "Data.OnDestroy"));
    // No game object owns it, so the test deletes the object itself once the notification is done.
    Object::DeleteInstance(data);
}

TEST_F(LifecycleTest, InvalidScriptClassWarnsAndMakesNoInstance)
{
    LogSink sink;
    GameObject* go = NewGameObject("Invalid");
    MonoBehaviour* mb = AddScript(*go, "NotAScript");
    EXPECT_EQ(mb->GetInstance(), nullptr);
    // The component stays on the game object without an instance and with kind -2; the frame below
    // has to pass over it.
    EXPECT_EQ(mb->GetScriptKind(), -2);
    EXPECT_EQ(
        sink.Count(
            "The class named 'Tests.NotAScript' is not derived from MonoBehaviour or ScriptableObject!"),
        1);
    m_World.Frame();
    DestroyGameObject(go);
}

// Without the immediate-mode GUI module an OnGUI method is announced on the console at every add to the
// managers, and never called.
TEST_F(LifecycleTest, OnGUIWithoutTheGUIModulePrintsTheStrippedLineAtEveryAdd)
{
    // The console hook is a plain function pointer and cannot capture, so the lines are collected
    // in a static reached through a local struct.
    struct Console
    {
        static std::vector<std::string>& Lines()
        {
            static std::vector<std::string> s_Lines;
            return s_Lines;
        }
        static bool Hook(LogType, const char* format, va_list args)
        {
            char buffer[512];
            // Cuts a line at 511 characters and always ends it with a zero; the expected line is
            // much shorter, so the comparison sees all of it.
            std::vsnprintf(buffer, sizeof(buffer), format, args);
            Lines().push_back(buffer);
            return false;
        }
    };
    const std::string stripped =
        "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n";
    // The module and the hook are shared by the whole process. Both are saved here and put back
    // before the expectations, so a failed check cannot leave them changed for later tests.
    IScriptIMGUIModule* module = GetScriptIMGUIModule();
    SetScriptIMGUIModule(nullptr);
    Console::Lines().clear();
    const ConsoleHook previous = GetConsoleHook();
    SetConsoleHook(&Console::Hook);

    GameObject* go = NewGameObject("Gui");
    MonoBehaviour* gui = AddScript(*go, "GuiOnly");
    gui->SetEnabled(false);
    gui->SetEnabled(true);
    m_World.Frame();
    SetConsoleHook(previous);
    SetScriptIMGUIModule(module);

    // Two adds make two lines: one when AddScript loads the enabled behaviour, one when it is
    // enabled again. Neither the removal between them nor the frame prints another.
    EXPECT_EQ(std::count(Console::Lines().begin(), Console::Lines().end(), stripped), 2);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "GuiOnly.OnGUI"), 0);
    DestroyGameObject(go);
}

TEST_F(LifecycleTest, AnimatedEnabledFlagAndReset)
{
    GameObject* go = NewGameObject("Animated");
    MonoBehaviour* mb = AddScript(*go, "Receiver");
    EXPECT_EQ(MonoBehaviour::GetEnabledAsFloat(*mb), 1.0f);
    // An animated value need not be exactly 0 to switch off: 0.0005 already counts as zero. The
    // sign does not matter, as -1 below switches on.
    MonoBehaviour::SetEnabledFromFloat(*mb, 0.0005f);
    EXPECT_FALSE(mb->GetEnabled());
    EXPECT_EQ(MonoBehaviour::GetEnabledAsFloat(*mb), 0.0f);
    MonoBehaviour::SetEnabledFromFloat(*mb, -1.0f);
    EXPECT_TRUE(mb->GetEnabled());
    // Reset runs only while the world is not playing.
    ClearCalls();
    // Without a query installed the world counts as playing, so this call must not reach the
    // script.
    mb->CompleteReset();
    EXPECT_TRUE(CallsWith("Receiver.Reset").empty());
    SetWorldPlayingQuery([] { return false; });
    mb->CompleteReset();
    // Taken out right after the one call that needs it, because the query is global and would make
    // later tests run in a world that is not playing.
    SetWorldPlayingQuery(nullptr);
    EXPECT_EQ(CallsWith("Receiver.Reset").size(), 1u);
    DestroyGameObject(go);
}

TEST_F(LifecycleTest, StartIsADelayedCallCancelledByRemoval)
{
    GameObject* go = NewGameObject("Delayed");
    MonoBehaviour* mb = AddScript(*go, "Recorder");
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    ASSERT_NE(manager, nullptr);
    // Start is queued while the behaviour is added, under its instance ID and this callback, and
    // waits for the start-up pass.
    EXPECT_TRUE(manager->HasDelayedCall(mb->GetInstanceID(), &MonoBehaviour::CallDelayedStartCallback,
                                        nullptr, nullptr));
    // Disabling has to remove the queued call; otherwise Start would run in the next frame on a
    // behaviour that is switched off.
    mb->SetEnabled(false);
    EXPECT_FALSE(manager->HasDelayedCall(mb->GetInstanceID(), &MonoBehaviour::CallDelayedStartCallback,
                                         nullptr, nullptr));
    // Enabled again before any frame: Start is scheduled anew and runs once.
    mb->SetEnabled(true);
    // The second frame shows that the new Start call is used up by the first and does not repeat.
    m_World.Frame();
    m_World.Frame();
    EXPECT_EQ(CallsWith("Recorder.Start").size(), 1u);
    DestroyGameObject(go);
}
