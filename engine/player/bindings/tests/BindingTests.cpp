// The core bodies on the real engine: registration against the one list, a game component driven
// by the engine, null semantics, the error messages of the bodies, logging and its delivery to the
// scripts across threads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "engine/core/application/ApplicationInfo.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/network/NetworkManager.h"
#include "engine/objects/ApplicationPause.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/bindings/CoreBindings.h"
#include "engine/player/bindings/tests/BindingsTestClasses.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/Networking.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/RuntimeCommandLine.h"

namespace
{
using namespace TorvoEngine;
using bindtest::Raised;
using bindtest::RunFrame;
using testing::HasSubstr;
using TorvoEngine::LogType;
using TorvoEngine::Transform;

// Shortens the many calls below that need a script string made from a literal.
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

::Object* Native(const void* wrapper)
{
    // Gives null once the engine object is destroyed, even though the wrapper pointer itself stays
    // valid. Several tests use this as their check for liveness.
    return Scripting::GetCachedPtrFromScriptingWrapper(
        reinterpret_cast<ScriptingObjectPtr>(const_cast<void*>(wrapper)));
}

// Script-side game objects made by a test, destroyed at its end.
class BindingTest : public testing::Test
{
protected:
    // Objects made in other ways, such as clones, must be added to m_Made by the test itself or
    // they outlive it.
    TorvoEngine::GameObject* Make(const char* name)
    {
        TorvoEngine::GameObject* go = rt::NewObject<TorvoEngine::GameObject>(S(name));
        // The instance ID is kept and not the pointer, because a test may destroy the object
        // itself and the pointer would then dangle.
        m_Made.push_back(Native(go)->GetInstanceID());
        return go;
    }
    void TearDown() override
    {
        // Goes from the newest object to the oldest. An ID whose object is already gone, destroyed
        // by the test or along with its parent, resolves to null and is skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (::Object* object = ::Object::IDToPointer(*it))
                DestroyObject(object);
        m_Made.clear();
    }
    // Instance IDs of the objects to destroy, in the order they were made.
    std::vector<int32_t> m_Made;
};

// --- registration -----------------------------------------------------------------------------------

TEST(CoreBindingsRegistration, EveryCallOfTheCoreClassesHasABodyAndOnlyTheOthersAreLeft)
{
    using icall::Id;
    // The calls whose bodies the shell registers at the player's start-up (unhandled exceptions, player
    // preferences, system information, the on-screen keyboard, notifications), then the groups
    // with the work they wait for.
    const Id others[] = {
        Id::UnhandledExceptionHandler_NativeUnhandledExceptionHandler,
        Id::PlayerPrefs_TrySetInt,
        Id::PlayerPrefs_TrySetSetString,
        Id::PlayerPrefs_GetInt,
        Id::PlayerPrefs_GetString,
        Id::PlayerPrefs_DeleteAll,
        Id::SystemInfo_get_operatingSystem,
        Id::SystemInfo_get_processorType,
        Id::SystemInfo_get_processorCount,
        Id::SystemInfo_get_systemMemorySize,
        Id::SystemInfo_get_graphicsMemorySize,
        Id::SystemInfo_get_graphicsDeviceName,
        Id::SystemInfo_get_graphicsDeviceID,
        Id::SystemInfo_get_graphicsDeviceType,
        Id::SystemInfo_get_graphicsDeviceVersion,
        Id::SystemInfo_get_graphicsShaderLevel,
        Id::SystemInfo_get_graphicsMultiThreaded,
        Id::SystemInfo_get_supportsRenderTextures,
        Id::SystemInfo_get_supportsImageEffects,
        Id::SystemInfo_get_supportsComputeShaders,
        Id::SystemInfo_SupportsRenderTextureFormat,
        Id::SystemInfo_get_npotSupport,
        Id::SystemInfo_get_deviceUniqueIdentifier,
        Id::SystemInfo_get_deviceName,
        Id::SystemInfo_get_deviceModel,
        Id::SystemInfo_get_supportsAccelerometer,
        Id::SystemInfo_get_supportsGyroscope,
        Id::SystemInfo_get_supportsLocationService,
        Id::SystemInfo_get_deviceType,
        Id::TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper,
        Id::TouchScreenKeyboard_Destroy,
        Id::TouchScreenKeyboard_get_text,
        Id::TouchScreenKeyboard_set_text,
        Id::TouchScreenKeyboard_set_hideInput,
        Id::TouchScreenKeyboard_get_active,
        Id::TouchScreenKeyboard_set_active,
        Id::TouchScreenKeyboard_get_done,
        Id::TouchScreenKeyboard_get_wasCanceled,
        Id::LocalNotification_InitWrapper,
        Id::LocalNotification_Destroy,
        Id::LocalNotification_GetFireDate,
        Id::LocalNotification_SetFireDate,
        Id::LocalNotification_get_alertBody,
        Id::LocalNotification_set_alertBody,
        Id::LocalNotification_get_applicationIconBadgeNumber,
        Id::LocalNotification_set_applicationIconBadgeNumber,
        Id::RemoteNotification_Destroy,
        Id::RemoteNotification_get_alertBody,
        Id::NotificationServices_get_localNotificationCount,
        Id::NotificationServices_GetLocalNotification,
        Id::NotificationServices_get_remoteNotificationCount,
        Id::NotificationServices_GetRemoteNotification,
        Id::NotificationServices_ScheduleLocalNotification,
        Id::NotificationServices_CancelAllLocalNotifications,
        // The game centre calls the shell registers at the player's start-up.
        Id::GameCenterPlatform_Internal_Authenticate,
        Id::GameCenterPlatform_Internal_Authenticated,
        Id::GameCenterPlatform_Internal_UserName,
        Id::GameCenterPlatform_Internal_UserID,
        Id::GameCenterPlatform_Internal_Underage,
        Id::GameCenterPlatform_Internal_UserImage,
        Id::GameCenterPlatform_Internal_LoadAchievements,
        Id::GameCenterPlatform_Internal_ReportProgress,
        Id::GameCenterPlatform_Internal_ReportScore,
        Id::GameCenterPlatform_Internal_LoadScores,
        Id::GameCenterPlatform_Internal_ShowAchievementsUI,
        Id::GameCenterPlatform_Internal_ShowLeaderboardUI,
        Id::GameCenterPlatform_Internal_ResetAllAchievements,
        Id::GameCenterPlatform_Internal_ShowDefaultAchievementBanner,
        Id::GameCenterPlatform_Internal_ShowSpecificLeaderboardUI,
        Id::GcLeaderboard_Internal_LoadScores,
        Id::GcLeaderboard_Internal_LoadScoresWithUsers,
        Id::GcLeaderboard_Loading,
        Id::GcLeaderboard_Dispose,
        // The rest of the notifications, the ad views' release, the device generation and the Java bridge's
        // switch, registered by the shell at the player's start-up.
        Id::LocalNotification_get_timeZone,
        Id::LocalNotification_set_timeZone,
        Id::LocalNotification_get_repeatInterval,
        Id::LocalNotification_set_repeatInterval,
        Id::LocalNotification_get_repeatCalendar,
        Id::LocalNotification_set_repeatCalendar,
        Id::LocalNotification_get_alertAction,
        Id::LocalNotification_set_alertAction,
        Id::LocalNotification_get_hasAction,
        Id::LocalNotification_set_hasAction,
        Id::LocalNotification_get_alertLaunchImage,
        Id::LocalNotification_set_alertLaunchImage,
        Id::LocalNotification_get_soundName,
        Id::LocalNotification_set_soundName,
        Id::LocalNotification_get_defaultSoundName,
        Id::LocalNotification_get_userInfo,
        Id::LocalNotification_set_userInfo,
        Id::RemoteNotification_get_hasAction,
        Id::RemoteNotification_get_applicationIconBadgeNumber,
        Id::RemoteNotification_get_soundName,
        Id::RemoteNotification_get_userInfo,
        Id::NotificationServices_PresentLocalNotificationNow,
        Id::NotificationServices_CancelLocalNotification,
        Id::NotificationServices_get_scheduledLocalNotifications,
        Id::NotificationServices_ClearLocalNotifications,
        Id::NotificationServices_ClearRemoteNotifications,
        Id::NotificationServices_RegisterForNotifications,
        Id::NotificationServices_UnregisterForRemoteNotifications,
        Id::NotificationServices_get_deviceToken,
        Id::NotificationServices_get_registrationError,
        Id::ADBannerView_Native_DestroyBanner,
        Id::ADInterstitialAd_Native_DestroyInterstitial,
        Id::Device_get_generation,
        Id::AndroidJNIHelper_set_debug,
        Id::GameCenterPlatform_Internal_LoadFriends,
        Id::GameCenterPlatform_Internal_LoadAchievementDescriptions,
        Id::GameCenterPlatform_Internal_LoadUsers,
    };
    // Both sides become sets of names, so the order of either list does not matter and a failure
    // can print the calls by name.
    std::set<std::string> expected;
    for (Id id : others)
        expected.insert(icall::Name(id));
    std::set<std::string> missing;
    for (const char* name : icall::ListUnregistered())
        missing.insert(name);
    // Named one per line both ways, so a change of the lists shows exactly which calls moved.
    std::string unexpected, registered;
    // A call without a body that is not in the list above: a body went missing, or a new call was
    // added without one.
    for (const std::string& name : missing)
        if (expected.count(name) == 0)
            unexpected += "\n  " + name;
    // The other direction: a listed call that now has a body, so the list is out of date.
    for (const std::string& name : expected)
        if (missing.count(name) == 0)
            registered += "\n  " + name;
    // The match must be exact, so adding or removing a body means changing the list in the same
    // step.
    EXPECT_TRUE(unexpected.empty()) << "calls without a body that the list does not name:" << unexpected;
    EXPECT_TRUE(registered.empty()) << "calls the list names that now have a body:" << registered;
}

// The player's runtime start hands the runtime one empty argument as its command line.
TEST(CoreBindingsRegistration, TheRuntimeStartsWithOneEmptyArgument)
{
    // One empty string is not the same as no arguments: an empty vector would fail here.
    EXPECT_EQ(rt::RuntimeGetCommandLine(), std::vector<std::string>{""});
}

// The call used here is one of those listed above as having no body. Giving it one in this test
// program would fail this test as well as the list.
TEST(CoreBindingsRegistration, AnUnregisteredCallRaisesMissingMethodOnEveryCall)
{
    // Repeated because a call that fails once must not be remembered as resolved and behave
    // differently the next time.
    for (int i = 0; i < 3; ++i)
    {
        const std::string raised = Raised([] { icall::Call<icall::Id::SystemInfo_get_processorCount>(); });
        EXPECT_THAT(raised, HasSubstr("MissingMethodException"));
        EXPECT_THAT(raised, HasSubstr("TorvoEngine.SystemInfo::get_processorCount"));
    }
    // Three failed attempts still leave the call unresolved.
    EXPECT_FALSE(icall::IsResolved(icall::Id::SystemInfo_get_processorCount));
}

// --- a game component on the engine -------------------------------------------------------------------

TEST_F(BindingTest, GameComponentIsBoundAndItsAwakeUpdateAndCoroutineMoveTheTransform)
{
    TorvoEngine::GameObject* go = Make("Hero");
    // Awake and the coroutine's start both happen inside this call, so the counters below are
    // checked before any frame has run.
    auto* walker = go->AddComponent<bindtest::Walker>();
    ASSERT_NE(walker, nullptr);
    // Null for a missing native object as well as for one of another class, so the check below
    // covers both.
    auto* native = dynamic_cast<::MonoBehaviour*>(Native(walker));
    ASSERT_NE(native, nullptr);
    // The way back from the engine to the script must lead to the very object that AddComponent
    // returned.
    EXPECT_EQ(native->GetInstance(), reinterpret_cast<ScriptingObjectPtr>(walker));
    EXPECT_EQ(walker->awakes, 1);
    EXPECT_EQ(walker->steps, 1); // the coroutine's first step runs when it starts
    ASSERT_NE(walker->routine, nullptr);

    // Update runs once a frame, giving 5. The coroutine goes from 1 step to 3, so it does not
    // advance in every frame.
    for (int i = 0; i < 5; ++i)
        RunFrame();
    EXPECT_EQ(walker->steps, 3);
    EXPECT_EQ(walker->updates, 5);

    Transform* scriptTransform = go->get_transform();
    const Vector3 p = scriptTransform->get_position();
    // Small whole numbers are exact in float, so the coordinates can be compared without a
    // tolerance.
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 5.0f);
    EXPECT_EQ(p.z, 3.0f);
    ::Transform* nativeTransform = static_cast<::Transform*>(Native(scriptTransform));
    // Read again through the engine's own object: script and engine must share one pose, not keep
    // two copies.
    EXPECT_EQ(nativeTransform->GetPosition(), Vector3f(1.0f, 5.0f, 3.0f));
    // The script's transform and the game object's native transform must be the same object.
    EXPECT_EQ(static_cast<::GameObject*>(Native(go))->GetTransform(), nativeTransform);
    EXPECT_STREQ(Native(go)->GetName(), "Hero");
}

TEST_F(BindingTest, DestroyedWrapperEqualsNullFromBothSidesAndCallsRaiseEmptyNullReference)
{
    TorvoEngine::GameObject* go = Make("Doomed");
    Transform* transform = go->get_transform();
    // The comparison through rt::Ref asks whether the engine object is alive. The same raw pointer
    // is non-null before and after the destruction.
    EXPECT_FALSE(rt::Ref<Transform>(transform) == nullptr);
    // Takes effect before it returns, and the transform goes together with its game object.
    TorvoEngine::Object::DestroyImmediate(go);
    EXPECT_TRUE(rt::Ref<Transform>(transform) == nullptr);
    EXPECT_TRUE(rt::Ref<TorvoEngine::GameObject>(go) == nullptr);
    // The script's own equality operator has to agree with the runtime's reference comparison.
    EXPECT_TRUE(TorvoEngine::Object::op_Equality(go, nullptr));
    EXPECT_EQ(Native(go), nullptr);
    EXPECT_EQ(Native(transform), nullptr);
    // The message after the colon is empty, unlike the "GetRef" or "(null)" that other failures
    // carry.
    EXPECT_EQ(Raised([&] { transform->get_position(); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { go->get_name(); }), "NullReferenceException: ");
    EXPECT_EQ(Raised([&] { go->SetActive(true); }), "NullReferenceException: ");
    // ToString is the exception among these calls: it answers with a text and does not raise.
    EXPECT_EQ(rt::StringToUtf8(go->ToString()), "null");
}

// --- objects and game objects -------------------------------------------------------------------------

TEST_F(BindingTest, ClonesAreNamedAfterTheirSource)
{
    TorvoEngine::GameObject* crate = Make("Crate");
    // Instantiate returns the general object type, so the result is cast before the game object's
    // calls can be used.
    auto* clone = rt::Cast<TorvoEngine::GameObject>(TorvoEngine::Object::Instantiate(crate));
    // The clone was not made through Make, so it is recorded by hand for the teardown.
    m_Made.push_back(Native(clone)->GetInstanceID());
    auto* again = rt::Cast<TorvoEngine::GameObject>(TorvoEngine::Object::Instantiate(clone));
    m_Made.push_back(Native(again)->GetInstanceID());
    EXPECT_EQ(rt::StringToUtf8(clone->get_name()), "Crate(Clone)");
    // The suffix is added to whatever name the source has, so cloning a clone doubles it.
    EXPECT_EQ(rt::StringToUtf8(again->get_name()), "Crate(Clone)(Clone)");
}

TEST_F(BindingTest, LayerOutOfRangeIsLoggedAndChangesNothing)
{
    TorvoEngine::GameObject* go = Make("Layered");
    // 31 is the highest layer accepted and 32 the first refused, so both sides of the limit are
    // checked.
    go->set_layer(31);
    EXPECT_EQ(go->get_layer(), 31);
    objects_test::LogCapture log;
    // The refusal is a log line and not an exception, and the old layer stays.
    go->set_layer(32);
    EXPECT_EQ(go->get_layer(), 31);
    EXPECT_EQ(
        log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"), 1u);
}

TEST_F(BindingTest, TagLookupRaisesForNullAndUndefinedNames)
{
    TorvoEngine::GameObject* go = Make("Tagged");
    // A null name and an undefined one raise different exception types with different texts.
    EXPECT_EQ(Raised([&] { go->CompareTag(nullptr); }), "NullReferenceException: Tag: tag name is null.");
    EXPECT_EQ(Raised([&] { go->CompareTag(S("Nope")); }), "TorvoException: Tag: Nope is not defined.");
    // No tag has been set so far: a new game object starts out with this one.
    EXPECT_TRUE(go->CompareTag(S("Untagged")));
    go->set_tag(S("Player"));
    EXPECT_EQ(rt::StringToUtf8(go->get_tag()), "Player");
    // Finding the object by its tag depends on no other live object carrying it, as the count of
    // one on the next line shows.
    EXPECT_TRUE(TorvoEngine::GameObject::FindGameObjectWithTag(S("Player")) == go);
    EXPECT_EQ(TorvoEngine::GameObject::FindGameObjectsWithTag(S("Player"))->Length(), 1);
    // When nothing is found the plural call gives an empty array and the singular one gives null.
    EXPECT_EQ(TorvoEngine::GameObject::FindGameObjectsWithTag(S("Untagged"))->Length(), 0);
    EXPECT_EQ(TorvoEngine::GameObject::FindGameObjectWithTag(S("Untagged")), nullptr);
}

TEST_F(BindingTest, FindByPathAndStaticFlagStub)
{
    TorvoEngine::GameObject* root = Make("Root");
    TorvoEngine::GameObject* child = Make("Kid");
    // The slash path below follows parents, so the link has to exist before the search.
    child->get_transform()->SetParent(root->get_transform());
    EXPECT_TRUE(TorvoEngine::GameObject::Find(S("Root/Kid")) == child);
    // An empty path finds nothing here, while an empty path on a transform finds the transform
    // itself.
    EXPECT_EQ(TorvoEngine::GameObject::Find(S("")), nullptr);
    // The setter accepts the value and drops it: the flag still reads false.
    child->set_isStatic(true);
    EXPECT_FALSE(child->get_isStatic());
}

TEST_F(BindingTest, GetComponentFastPathOnADestroyedObjectClearsTheSlotThenRaises)
{
    TorvoEngine::GameObject* go = Make("Fast");
    TorvoEngine::Object::DestroyImmediate(go);
    // The call is given only the address of next and finds the result slot one pointer before it,
    // so the two fields must stay adjacent and in this order.
    struct
    {
        // Starts out non-null, so that the clearing can be seen.
        rt::Object* slot;
        void* next;
    } cell{reinterpret_cast<rt::Object*>(go), nullptr};
    EXPECT_EQ(Raised(
                  [&] {
                      icall::Call<icall::Id::GameObject_GetComponentFastPath>(go, TypeOf<Transform>(),
                                                                              &cell.next);
                  }),
              "NullReferenceException: ");
    // The exception leaves the call early, so the slot must have been cleared before it was
    // raised.
    EXPECT_EQ(cell.slot, nullptr);
}

TEST_F(BindingTest, ComponentQueriesMessagesAndFindByType)
{
    TorvoEngine::GameObject* root = Make("QueryRoot");
    TorvoEngine::GameObject* child = Make("QueryChild");
    child->get_transform()->SetParent(root->get_transform());
    auto* walker = child->AddComponent<bindtest::Walker>();
    // The coroutine's first step has already been counted, so the messages below are measured from
    // here and not from zero.
    const int32_t stepsBefore = walker->steps;

    EXPECT_TRUE(child->GetComponent<bindtest::Walker>() == walker);
    // The plain query looks at the object's own components only, while the one after it also looks
    // at children.
    EXPECT_EQ(root->GetComponent<bindtest::Walker>(), nullptr);
    EXPECT_TRUE(root->GetComponentInChildren<bindtest::Walker>() == walker);
    // The search upwards starts at the object itself, so it finds the child's own transform before
    // the parent's.
    EXPECT_TRUE(child->GetComponentInParent(TypeOf<Transform>()) == child->get_transform());
    // Looked up by the class name alone, without a namespace.
    EXPECT_TRUE(child->GetComponent(S("Walker")) == walker);
    EXPECT_TRUE(walker->get_gameObject() == child);
    EXPECT_TRUE(walker->get_transform() == child->get_transform());
    EXPECT_EQ(root->GetComponentsInChildren(TypeOf<bindtest::Walker>())->Length(), 1);

    // The boxed amount arrives as the message's argument and is added to steps: one delivery adds
    // 5.
    int32_t amount = 5;
    // Sent to the root, which has no walker, and delivered further down. A second delivery would
    // show as 10 instead of 5.
    root->BroadcastMessage(S("Ping"), rt::BoxValue(amount), SendMessageOptions::RequireReceiver);
    EXPECT_EQ(walker->steps, stepsBefore + 5);
    // Goes the other way and starts at the walker's own object, which brings the total to 10.
    walker->SendMessageUpwards(S("Ping"), rt::BoxValue(amount), SendMessageOptions::RequireReceiver);
    EXPECT_EQ(walker->steps, stepsBefore + 10);

    rt::Array<TorvoEngine::Object*>* found =
        TorvoEngine::Object::FindObjectsOfType(TypeOf<bindtest::Walker>());
    ASSERT_NE(found, nullptr);
    // The search covers the whole world, so this count also depends on other tests having
    // destroyed their walkers.
    ASSERT_EQ(found->Length(), 1);
    EXPECT_TRUE((*found)[0] == walker);
    EXPECT_TRUE(TorvoEngine::Object::DoesObjectWithInstanceIDExist(Native(walker)->GetInstanceID()));
    // Zero is the ID that stands for no object.
    EXPECT_FALSE(TorvoEngine::Object::DoesObjectWithInstanceIDExist(0));
}

// --- transforms ---------------------------------------------------------------------------------------

TEST_F(BindingTest, TransformHierarchyCalls)
{
    TorvoEngine::GameObject* parentGo = Make("Parent");
    TorvoEngine::GameObject* aGo = Make("A");
    TorvoEngine::GameObject* bGo = Make("B");
    Transform* parent = parentGo->get_transform();
    Transform* a = aGo->get_transform();
    Transform* b = bGo->get_transform();
    a->SetParent(parent);
    b->SetParent(parent, false);
    EXPECT_EQ(parent->get_childCount(), 2);
    // Children are numbered in the order they were attached: a is 0 and b is 1.
    EXPECT_TRUE(parent->GetChild(1) == b);
    // With two children, 2 is the first index past the end. It raises like a negative index and
    // does not give null.
    EXPECT_EQ(Raised([&] { parent->GetChild(2); }), "TorvoException: Transform child out of bounds");
    EXPECT_EQ(Raised([&] { parent->GetChild(-1); }), "TorvoException: Transform child out of bounds");
    {
        // An entry of a damaged stored hierarchy that names no transform reads as null.
        auto& children = static_cast<::Transform*>(Native(parent))->GetChildrenInternal();
        // With this entry index 2 is inside the range, so the answer changes from an exception to
        // null.
        children.push_back(DirectRef<::Transform>(nullptr));
        EXPECT_EQ(parent->GetChild(2), nullptr);
        // Taken out again at once, so that no later walk over the children meets the null entry.
        children.pop_back();
    }
    EXPECT_TRUE(a->get_root() == parent);
    // The root of a transform without a parent is the transform itself, never null.
    EXPECT_TRUE(parent->get_root() == parent);
    // Two dots lead to the parent and an empty path stays where it is.
    EXPECT_TRUE(a->Find(S("..")) == parent);
    EXPECT_TRUE(a->Find(S("")) == a);
    EXPECT_TRUE(parent->Find(S("B")) == b);
    EXPECT_EQ(parent->Find(S("C")), nullptr);
    // A transform counts as a child of itself.
    EXPECT_TRUE(a->IsChildOf(a));
    EXPECT_TRUE(a->IsChildOf(parent));
    EXPECT_FALSE(parent->IsChildOf(a));
    EXPECT_EQ(Raised([&] { a->IsChildOf(nullptr); }), "NullReferenceException: ");

    // Moves b from index 1 to 0, and the next call moves it back behind a.
    b->SetAsFirstSibling();
    EXPECT_TRUE(parent->GetChild(0) == b);
    b->SetAsLastSibling();
    EXPECT_TRUE(parent->GetChild(1) == b);

    // Reparenting under a descendant changes nothing.
    parent->SetParent(a);
    // Accepting the new parent would have closed a loop, parent under a and a under parent, so
    // both links must be as before.
    EXPECT_EQ(parent->get_parentInternal(), nullptr);
    EXPECT_TRUE(a->get_parentInternal() == parent);
}

// A cache of found hierarchy parts is sound only if every change of parents, children, components or
// liveness moves the structure version, and cheap only if nothing else does.
TEST_F(BindingTest, TheStructureVersionMovesWithEveryHierarchyChangeAndOnlyThen)
{
    using Obj = TorvoEngine::Object;
    // A small scene built anew for each case, because most cases change it.
    struct World
    {
        Transform* root;
        Transform* a; // root's first child, with a walker
        Transform* b; // root's second child
        // A second root with no link to the others, used as a target and a source for changes
        // between hierarchies.
        Transform* loose;
        // The component on a, kept so that one case can destroy it without its game object.
        bindtest::Walker* walker;
    };
    // One change to the scene and whether the structure version must move because of it.
    struct Case
    {
        const char* what;
        // The change; it answers an object it made (destroyed with the test's own), else null.
        TorvoEngine::Object* (*change)(World&);
        // True if the version must differ after the change, false if it must be the same.
        bool moves;
    };
    // The cases that must move the version come first and the ones that must leave it alone last.
    // The table holds plain function pointers, so the lambdas cannot capture and get everything
    // through the World.
    const Case cases[] = {
        {"a child re-parented",
         [](World& w) -> TorvoEngine::Object*
         {
             w.a->SetParent(w.loose);
             return nullptr;
         },
         true},
        {"a child made a root",
         [](World& w) -> TorvoEngine::Object*
         {
             // Here a loses its parent and gets no new one.
             w.a->SetParent(nullptr);
             return nullptr;
         },
         true},
        {"a root given a parent",
         [](World& w) -> TorvoEngine::Object*
         {
             // Unlike a in the first case, loose had no parent before, so only one child list
             // gains an entry and none loses one.
             w.loose->SetParent(w.b, false);
             return nullptr;
         },
         true},
        {"a sibling moved first",
         [](World& w) -> TorvoEngine::Object*
         {
             // b is the second child, so this really changes the order, unlike the later case that
             // moves a to the place it has.
             w.b->SetAsFirstSibling();
             return nullptr;
         },
         true},
        {"a clone made under a parent",
         [](World& w) -> TorvoEngine::Object*
         { return Obj::Instantiate(w.loose->get_gameObject(), w.root, false); },
         true},
        {"a clone made as a root",
         [](World& w) -> TorvoEngine::Object* { return Obj::Instantiate(w.a->get_gameObject()); }, true},
        {"a child destroyed",
         [](World& w) -> TorvoEngine::Object*
         {
             // The destroyed object's ID stays in m_Made, where the teardown finds nothing for it.
             Obj::DestroyImmediate(w.b->get_gameObject());
             return nullptr;
         },
         true},
        {"a root destroyed",
         [](World& w) -> TorvoEngine::Object*
         {
             // This one has no parent whose child list could show the loss, yet the version must
             // still move.
             Obj::DestroyImmediate(w.loose->get_gameObject());
             return nullptr;
         },
         true},
        {"a component added",
         [](World& w) -> TorvoEngine::Object*
         {
             // Parents and children stay as they are: a new component must move the version by
             // itself.
             w.loose->get_gameObject()->AddComponent<bindtest::Walker>();
             return nullptr;
         },
         true},
        {"a component destroyed",
         [](World& w) -> TorvoEngine::Object*
         {
             // Only the component goes and its game object stays, so a stored result of a
             // component search would be out of date.
             Obj::DestroyImmediate(w.walker);
             return nullptr;
         },
         true},
        {"a position and a name set",
         [](World& w) -> TorvoEngine::Object*
         {
             // Neither a pose nor a name is part of the structure, although both calls write to
             // the object.
             w.a->set_position(TorvoEngine::Vector3{1.0f, 2.0f, 3.0f});
             w.a->get_gameObject()->set_name(S("Renamed"));
             return nullptr;
         },
         false},
        {"a game object deactivated and activated",
         [](World& w) -> TorvoEngine::Object*
         {
             // Switched off and on again within one case, so a version that moved on either step
             // would fail it.
             w.a->get_gameObject()->SetActive(false);
             w.a->get_gameObject()->SetActive(true);
             return nullptr;
         },
         false},
        {"a parent set to the one it has",
         [](World& w) -> TorvoEngine::Object*
         {
             // The parent is already the root, so the call has nothing to change and must not
             // count as a change.
             w.a->SetParent(w.root);
             return nullptr;
         },
         false},
        {"a sibling moved to where it is",
         [](World& w) -> TorvoEngine::Object*
         {
             // a was attached first and already stands at index 0.
             w.a->SetAsFirstSibling();
             return nullptr;
         },
         false},
        {"lookups",
         [](World& w) -> TorvoEngine::Object*
         {
             (void)w.root->Find(S("B"));
             (void)w.root->GetChild(1);
             (void)w.b->IsChildOf(w.root);
             (void)w.root->get_childCount();
             (void)w.a->get_gameObject()->GetComponent<bindtest::Walker>();
             // Reading must never move the version, or a cache would throw away its entries by
             // being used.
             return nullptr;
         },
         false},
    };
    for (const Case& c : cases)
    {
        // Scenes of earlier cases stay alive until the teardown. The cases work through these
        // transforms, so the repeated names do not clash.
        World w{};
        w.root = Make("Root")->get_transform();
        w.a = Make("A")->get_transform();
        w.b = Make("B")->get_transform();
        w.loose = Make("Loose")->get_transform();
        w.a->SetParent(w.root);
        w.b->SetParent(w.root);
        // The walker is added before the version is read, because adding a component moves it as
        // well.
        w.walker = w.a->get_gameObject()->AddComponent<bindtest::Walker>();
        // Read last, after the whole scene is set up, so that only the case's own change can show.
        const int64_t before = Obj::GetStructureVersion();
        // Only the two clone cases return an object. The others give null and record nothing.
        if (TorvoEngine::Object* made = c.change(w))
            m_Made.push_back(Native(made)->GetInstanceID());
        // Only whether the version differs is checked, not by how much, so a change may move it
        // more than once.
        EXPECT_EQ(Obj::GetStructureVersion() != before, c.moves) << c.what;
    }
}

TEST_F(BindingTest, ReparentingWhileTheParentDeactivatesIsLoggedAndRefused)
{
    TorvoEngine::GameObject* parentGo = Make("Activating");
    TorvoEngine::GameObject* childGo = Make("Child");
    TorvoEngine::GameObject* elsewhere = Make("Elsewhere");
    childGo->get_transform()->SetParent(parentGo->get_transform());
    // The component finds its target in a static, so the target is set before the component is
    // added.
    bindtest::Reparenter::s_target = elsewhere->get_transform();
    childGo->AddComponent<bindtest::Reparenter>();
    // The capture starts after the setup, so the count covers only the attempt made during the
    // deactivation.
    objects_test::LogCapture log;
    parentGo->SetActive(false); // the child's OnDisable runs while the parent deactivates
    // Cleared before the teardown destroys the object it points to, so no stale pointer is left in
    // the static.
    bindtest::Reparenter::s_target = nullptr;
    EXPECT_EQ(log.Count("Cannot change GameObject hierarchy while activating or deactivating the parent."),
              1u);
    // The child is still under its old parent, so the refusal left nothing half done.
    EXPECT_TRUE(childGo->get_transform()->get_parentInternal() == parentGo->get_transform());
}

TEST_F(BindingTest, TransformPoseCrossesByAddress)
{
    Transform* t = Make("Posed")->get_transform();
    t->set_position(Vector3{1.0f, 2.0f, 3.0f});
    t->set_localScale(Vector3{2.0f, 2.0f, 2.0f});
    // Scale first, then position: x is 1 * 2 + 1 = 3 and y is 0 * 2 + 2 = 2.
    const Vector3 world = t->TransformPoint(Vector3{1.0f, 0.0f, 0.0f});
    EXPECT_EQ(world.x, 3.0f);
    EXPECT_EQ(world.y, 2.0f);
    // The way back is (3 - 1) / 2 = 1. Inverting may round, so this comparison allows a small
    // tolerance.
    const Vector3 local = t->InverseTransformPoint(world);
    EXPECT_FLOAT_EQ(local.x, 1.0f);
    const Matrix4x4 m = t->get_localToWorldMatrix();
    // The position stands in the last column, so the digits of a field name are the row and then
    // the column. e00 holds the scale along x.
    EXPECT_EQ(m.e03, 1.0f);
    EXPECT_EQ(m.e13, 2.0f);
    EXPECT_EQ(m.e00, 2.0f);
    // The identity rotation. The object has no parent, so the local rotation and the world
    // rotation are the same.
    t->set_localRotation(Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(t->get_rotation().w, 1.0f);
}

// --- behaviours ---------------------------------------------------------------------------------------

TEST_F(BindingTest, BehaviourEnabledAndCoroutineChecks)
{
    TorvoEngine::GameObject* go = Make("Behave");
    auto* walker = go->AddComponent<bindtest::Walker>();
    EXPECT_TRUE(walker->get_enabled());
    EXPECT_TRUE(walker->get_isActiveAndEnabled());
    // Switching off the component alone is enough to make both answers false: the game object
    // stays active.
    walker->set_enabled(false);
    EXPECT_FALSE(walker->get_enabled());
    EXPECT_FALSE(walker->get_isActiveAndEnabled());

    // A null argument raises with the text "(null)", which tells it apart from the empty message
    // of a destroyed receiver.
    EXPECT_EQ(Raised([&] { walker->StartCoroutine_Auto(nullptr); }), "NullReferenceException: (null)");
    // The cast chooses the overload that takes a method name.
    EXPECT_EQ(Raised([&] { walker->StartCoroutine(static_cast<rt::String*>(nullptr), nullptr); }),
              "NullReferenceException: (null)");
    EXPECT_EQ(Raised([&] { walker->StopCoroutine_Auto(nullptr); }), "NullReferenceException: (null)");

    // The limit itself is refused, since the rate must be larger than it. The accepted 0.0001
    // below is ten times as large.
    EXPECT_EQ(Raised([&] { walker->InvokeRepeating(S("Update"), 1.0f, 0.00001f); }),
              "TorvoException: Invoke repeat rate has to be larger than 0.00001F)");
    EXPECT_EQ(Raised([&] { walker->InvokeRepeating(S("Update"), 1.0f, -1.0f); }),
              "TorvoException: Invoke repeat rate has to be larger than 0.00001F)");
    walker->InvokeRepeating(S("Update"), 1.0f, 0.0001f);
    EXPECT_TRUE(walker->IsInvoking(S("Update")));
    // Cancelling a name that was never scheduled leaves the other invocations running.
    walker->CancelInvoke(S("Missing"));
    // Without a name the question covers all scheduled invocations, and the cancel without a name
    // removes them all.
    EXPECT_TRUE(walker->IsInvoking());
    walker->CancelInvoke();
    EXPECT_FALSE(walker->IsInvoking());

    TorvoEngine::Object::DestroyImmediate(walker);
    // A destroyed receiver raises with an empty message, which is the contrast for the next check.
    EXPECT_EQ(Raised([&] { walker->get_enabled(); }), "NullReferenceException: ");
    // The argument check comes before the receiver check.
    EXPECT_EQ(Raised([&] { walker->StartCoroutine_Auto(nullptr); }), "NullReferenceException: (null)");
}

// --- logging ------------------------------------------------------------------------------------------

TEST(CoreBindingsLogging, InternalLogModesAndContext)
{
    struct Case
    {
        // Kept as a number and cast at the call, so that the table can hold 7 beside 0 to 4.
        int32_t type;
        uint32_t mode;
    };
    // Types 1 and 7 share one mode; the other types each have their own.
    const Case cases[] = {{0, 0x4100}, {1, 0x204000}, {2, 0x4200}, {3, 0x4400}, {4, 0x24000}, {7, 0x204000}};
    for (const Case& c : cases)
    {
        objects_test::LogCapture log;
        // The type is part of the text, so each lookup finds the entry of its own case.
        const std::string text = "mode case " + std::to_string(c.type);
        icall::Call<icall::Id::DebugLogHandler_Internal_Log>(static_cast<LogType>(c.type), S(text.c_str()),
                                                             static_cast<TorvoEngine::Object*>(nullptr));
        const objects_test::LogCapture::Entry* entry = log.Find(text);
        ASSERT_NE(entry, nullptr) << c.type;
        EXPECT_EQ(entry->mode, c.mode) << c.type;
        // No context object was passed, and that is stored as ID zero.
        EXPECT_EQ(entry->instanceID, 0);
    }
}

TEST(CoreBindingsLogging, ContextOfADestroyedObjectGivesInstanceIDZero)
{
    // This test has no fixture, so it destroys the object itself further down.
    TorvoEngine::GameObject* go = rt::NewObject<TorvoEngine::GameObject>(S("Context"));
    // Read while the object lives: after the destruction Native gives null and there is nothing
    // left to ask.
    const int32_t id = Native(go)->GetInstanceID();
    {
        // The inner scope ends this capture before the object is destroyed and the second one
        // starts.
        objects_test::LogCapture log;
        Debug::Log(S("with context"), go);
        ASSERT_NE(log.Find("with context"), nullptr);
        EXPECT_EQ(log.Find("with context")->instanceID, id);
    }
    TorvoEngine::Object::DestroyImmediate(go);
    objects_test::LogCapture log;
    // A destroyed context does not raise: the message still gets through and only its ID is lost.
    Debug::Log(S("gone context"), go);
    ASSERT_NE(log.Find("gone context"), nullptr);
    EXPECT_EQ(log.Find("gone context")->instanceID, 0);
}

TEST(CoreBindingsLogging, ExceptionIsLoggedWithInnerChainFileAndLine)
{
    // The text is taken from the console because the test checks how the whole exception chain is
    // printed.
    bindtest::ConsoleCapture console;
    try
    {
        bindtest::Failing::Throw();
        // Reached only if nothing was thrown, so the test cannot pass without an exception.
        FAIL() << "no exception";
    }
    catch (const rt::ManagedException& e)
    {
        Debug::LogException(static_cast<rt::Exception*>(e.Get()));
    }
    const std::string text = console.Text();
    // The outer exception and its inner cause must both appear. The patterns below then check
    // where each one stands.
    EXPECT_THAT(text, HasSubstr("InvalidOperationException: outer failure"));
    EXPECT_THAT(text, HasSubstr("ArgumentException: inner cause"));
    // Each exception of the chain with its script frame, file and line.
    EXPECT_THAT(text, testing::ContainsRegex("inner cause[^\\n]*\n(.*\n)?  at bindtest\\.Failing\\.Throw "
                                             "\\(\\) .* in [^ ]*BindingsTestClasses\\.cpp:[1-9][0-9]*"));
    EXPECT_THAT(text,
                testing::ContainsRegex(
                    "Rethrow as InvalidOperationException: outer failure\n  at bindtest\\.Failing\\.Throw "
                    "\\(\\) .* in [^ ]*BindingsTestClasses\\.cpp:[1-9][0-9]*"));
}

// Subscribes both kinds of log handler for the lifetime of one test and takes them off again even
// when an ASSERT ends the test early.
struct ScriptLogHandlers
{
    // Both delegates are kept so that the destructor removes the same objects that the constructor
    // added.
    LogCallback* main;
    LogCallback* threaded;
    ScriptLogHandlers()
    {
        main = rt::NewDelegate<LogCallback, &bindtest::LogListener::OnLog>();
        threaded = rt::NewDelegate<LogCallback, &bindtest::LogListener::OnLogThreaded>();
        Application::add_logMessageReceived(main);
        Application::add_logMessageReceivedThreaded(threaded);
        // The list of seen logs is shared between tests, so it is emptied before and after use.
        bindtest::SeenLogs().clear();
    }
    ~ScriptLogHandlers()
    {
        Application::remove_logMessageReceived(main);
        Application::remove_logMessageReceivedThreaded(threaded);
        // Takes the engine's own log callback entry away too, so that later tests start without
        // it.
        Application::SetLogCallbackDefined(false);
        bindtest::SeenLogs().clear();
    }
};

TEST(CoreBindingsLogging, SetLogCallbackDefinedKeepsOneEntry)
{
    // Counted relative to the start, because other code may have callbacks registered already.
    const uint32_t before = GetGlobalCallbacks().logMessage.GetNumRegistered();
    Application::SetLogCallbackDefined(true);
    // The second call must not add another entry, or each log would reach the scripts twice.
    Application::SetLogCallbackDefined(true);
    EXPECT_EQ(GetGlobalCallbacks().logMessage.GetNumRegistered(), before + 1);
    EXPECT_TRUE(IsScriptLogCallbackRegistered());
    // One call with false undoes both calls with true: it is a switch and not a counter.
    Application::SetLogCallbackDefined(false);
    EXPECT_EQ(GetGlobalCallbacks().logMessage.GetNumRegistered(), before);
    EXPECT_FALSE(IsScriptLogCallbackRegistered());
}

TEST(CoreBindingsLogging, MainThreadLogReachesBothHandlersAtOnce)
{
    ScriptLogHandlers handlers;
    bindtest::ConsoleCapture quiet;
    Debug::Log(S("from main"));
    // Two entries, one for each handler, are there as soon as Log returns. No drain of the queue
    // is needed on the main thread.
    ASSERT_EQ(bindtest::SeenLogs().size(), 2u);
    for (const bindtest::SeenLog& seen : bindtest::SeenLogs())
    {
        EXPECT_EQ(seen.message, "from main");
        EXPECT_TRUE(seen.onMainThread);
    }
}

TEST(CoreBindingsLogging, WorkerThreadLogIsDeliveredOnTheMainThreadByTheDrain)
{
    ScriptLogHandlers handlers;
    bindtest::ConsoleCapture quiet;
    std::thread worker(
        []
        {
            // The thread is attached to the runtime before it makes a script string, and detached
            // before it ends.
            rt::Thread* attached = rt::ThreadAttach(rt::DomainGet());
            Debug::Log(rt::StringNew("from worker"));
            rt::ThreadDetach(attached);
        });
    // After the join the message has certainly been logged, so an empty list means that it is
    // waiting and not that the thread is slow.
    worker.join();
    EXPECT_TRUE(bindtest::SeenLogs().empty());
    // One message is waiting, the drain reports that it delivered one, and then none is left.
    EXPECT_EQ(GetPendingScriptLogCount(), 1);
    EXPECT_EQ(DrainScriptLogQueue(), 1);
    EXPECT_EQ(GetPendingScriptLogCount(), 0);
    // Logged off the main thread: only the threaded handler hears it, and on the main thread.
    ASSERT_EQ(bindtest::SeenLogs().size(), 1u);
    EXPECT_EQ(bindtest::SeenLogs()[0].handler, "threaded");
    EXPECT_EQ(bindtest::SeenLogs()[0].message, "from worker");
    // The flag tells where the handler ran, not where the message was logged.
    EXPECT_TRUE(bindtest::SeenLogs()[0].onMainThread);
}

namespace advertising
{
// The starting values are the opposite of what the test expects, so a callback that never ran
// cannot pass for one that delivered empty values.
std::string s_Identifier = "unset";
bool s_Tracking = true;
// Counts the calls over the whole test, which tells one delivery from two.
int s_Calls = 0;
// A free function that records into the variables above. It ignores the third argument.
void Record(rt::String* identifier, bool tracking, rt::String*)
{
    s_Identifier = rt::StringToUtf8(identifier);
    s_Tracking = tracking;
    ++s_Calls;
}
} // namespace advertising

TEST(CoreBindingsApplication, AdvertisingIdentifierWithoutFrameworkCallsBackEmpty)
{
    auto* callback = rt::NewDelegate<AdvertisingIdentifierCallback, &advertising::Record>();
    EXPECT_TRUE(Application::RequestAdvertisingIdentifierAsync(callback));
    // The callback has already run when the request returns, so nothing has to be waited for.
    EXPECT_EQ(advertising::s_Calls, 1);
    EXPECT_EQ(advertising::s_Identifier, "");
    EXPECT_FALSE(advertising::s_Tracking);

    // The request list's state 1 answers false to the script, after the callback still ran.
    AdvertisingIdentifierRequests& requests = GetAdvertisingIdentifierRequests();
    // The state belongs to a shared request list, so it is put back to 0 before the last check.
    requests.m_State = 1;
    EXPECT_FALSE(Application::RequestAdvertisingIdentifierAsync(callback));
    requests.m_State = 0;
    // The second request returned false but still called back, so the count goes from 1 to 2.
    EXPECT_EQ(advertising::s_Calls, 2);
}

// --- application --------------------------------------------------------------------------------------

TEST(CoreBindingsApplication, ConstantsPathsAndFrameRate)
{
    EXPECT_FALSE(Application::get_isEditor());
    EXPECT_EQ(static_cast<int32_t>(Application::get_platform()), 8);
    const std::string data = rt::StringToUtf8(Application::get_dataPath());
    EXPECT_THAT(data, testing::EndsWith("Data"));
    // Built from the data path just read, so the check does not depend on where the tests run.
    EXPECT_EQ(rt::StringToUtf8(Application::get_streamingAssetsPath()), data + "/Raw");
    EXPECT_FALSE(rt::StringToUtf8(Application::get_torvoVersion()).empty());
    // The value set by the script must be seen by the script's getter and by the engine's own
    // function.
    Application::set_targetFrameRate(30);
    EXPECT_EQ(Application::get_targetFrameRate(), 30);
    EXPECT_EQ(GetScriptTargetFrameRate(), 30);
    objects_test::LogCapture log;
    // The check looks only for the one log line that carries the script text.
    Application::Internal_ExternalCall(S("alert(1)"));
    EXPECT_EQ(log.Count("External Call: alert(1)"), 1u);
}

namespace
{
// Pause services whose run-in-background switch the test owns.
class RunInBackgroundServices : public ApplicationLifecycleServices
{
public:
    // Both settings always count as loaded, so the switch below is the only thing the test varies.
    bool IsBuildSettingsLoaded() override { return true; }
    bool IsPlayerSettingsLoaded() override { return true; }
    bool GetRunInBackground() override { return m_RunInBackground; }
    void SetRunInBackground(bool value) override { m_RunInBackground = value; }
    // Starts as false, so the first write of false in the test is a write of the value already
    // there.
    bool m_RunInBackground = false;
};
} // namespace

// The script's switch goes through the application's pause rules: turning it on resumes a player paused in
// the background; writing the value it already has does nothing.
TEST(CoreBindingsApplication, RunInBackgroundResumesAPausedPlayer)
{
    // The address is kept because a local object takes the place of the services until the end of
    // the test.
    ApplicationLifecycleServices* previous = &GetApplicationLifecycleServices();
    const int32_t previousPause = GetPlayerPause();
    RunInBackgroundServices services;
    SetApplicationLifecycleServices(&services);
    // The player is put into the pause that the switch is able to end, and the next line makes
    // sure that it took effect.
    SetPlayerPause(kPlayerPausedInBackground, false);
    ASSERT_EQ(GetPlayerPause(), kPlayerPausedInBackground);
    // False over false is no change, so the pause stays.
    Application::set_runInBackground(false);
    EXPECT_EQ(GetPlayerPause(), kPlayerPausedInBackground);
    // The change from false to true is what resumes the player. The value also reaches the
    // services and reads back through the script's getter.
    Application::set_runInBackground(true);
    EXPECT_TRUE(services.m_RunInBackground);
    EXPECT_TRUE(Application::get_runInBackground());
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    // Paused again while the switch is already true, to set up the case of an unchanged value.
    SetPlayerPause(kPlayerPausedInBackground, false);
    Application::set_runInBackground(true); // unchanged: the player stays paused
    EXPECT_EQ(GetPlayerPause(), kPlayerPausedInBackground);
    SetPlayerPause(previousPause, false);
    // Must happen before the local services go out of scope, or the application would keep a
    // pointer to a dead object.
    SetApplicationLifecycleServices(previous);
}

TEST(CoreBindingsNetwork, ViewIDsTextAndComparisonAndTheLocalAddress)
{
    // The script words are the level prefix, the number and the type.
    const TorvoEngine::NetworkViewID scene{1, 7, 1};
    // With type 0 the text is "AllocatedID" and the prefix 3 does not appear in it. With type 1 it
    // is "SceneID" and includes the prefix.
    const TorvoEngine::NetworkViewID allocated{3, 7, 0};
    EXPECT_EQ(rt::StringToUtf8(scene.ToString()), "SceneID: 7 Level Prefix: 1");
    EXPECT_EQ(rt::StringToUtf8(allocated.ToString()), "AllocatedID: 7");
    // Equality goes by value: a separate object with the same three words is equal, while the same
    // number 7 with another prefix and type is not.
    EXPECT_TRUE(TorvoEngine::NetworkViewID::op_Equality(scene, TorvoEngine::NetworkViewID{1, 7, 1}));
    EXPECT_FALSE(TorvoEngine::NetworkViewID::op_Equality(scene, allocated));
    const TorvoEngine::NetworkViewID unassigned = TorvoEngine::NetworkViewID::get_unassigned();
    // Joined with OR, the three words give zero only if each of them is zero.
    EXPECT_EQ(unassigned.word0 | unassigned.word1 | unassigned.word2, 0);
    in_addr parsed{};
    // The machine's address is not known beforehand, so the test asks only for a well-formed IPv4
    // address, for which inet_pton returns 1.
    EXPECT_EQ(inet_pton(AF_INET, rt::StringToUtf8(icall::Call<icall::Id::NetworkPlayer_Internal_GetLocalIP>()).c_str(), &parsed), 1);
}

TEST(CoreBindingsNetwork, MessageInfoWithoutAViewLogsOnceAndGivesNull)
{
    EXPECT_EQ(icall::Call<icall::Id::NetworkMessageInfo_NullNetworkView>(), nullptr);
    objects_test::LogCapture log;
    // All words are zero, which is the unassigned ID, so the getter logs instead of searching.
    TorvoEngine::NetworkMessageInfo info{};
    EXPECT_EQ(info.get_networkView(), nullptr);
    EXPECT_EQ(log.Count("No network view is assigned to this message information."), 1u);
    // An assigned ID is looked up; without a manager no view has it, and nothing more is logged.
    info.viewId = TorvoEngine::NetworkViewID{0, 7, 1};
    EXPECT_EQ(info.get_networkView(), nullptr);
    // Still one: the capture covers both calls and the second added no message.
    EXPECT_EQ(log.Count("No network view is assigned to this message information."), 1u);
}

TEST(CoreBindingsNetwork, PlayersAndOwnersAsTheNetworkManagerKnowsThem)
{
    using icall::Call;
    using icall::Id;
    // No manager: an unknown player.
    EXPECT_EQ(Call<Id::NetworkPlayer_Internal_GetPlayerIndex>(), -1);
    // An unknown player has the text "0" as its GUID, not an empty string.
    EXPECT_EQ(rt::StringToUtf8(Call<Id::NetworkPlayer_Internal_GetGUID>(3)), "0");

    NetworkManager* manager = CreateObjectOfClass<NetworkManager>();
    // The calls below find the manager through this context slot, so the answers change from here
    // on.
    SetManagerPtrInContext(kNetworkManager, manager);
    NetworkPlayerRecord player;
    // Player 4 is recorded and 5 is not, so the checks below cover a known and an unknown number.
    player.playerID = 4;
    player.address = RakNet::SystemAddress("10.1.2.3", 6001);
    player.guid = "1234";
    manager->AddPlayer(player);
    EXPECT_EQ(rt::StringToUtf8(Call<Id::NetworkPlayer_Internal_GetIPAddress>(4)), "10.1.2.3");
    EXPECT_EQ(Call<Id::NetworkPlayer_Internal_GetPort>(4), 6001);
    EXPECT_EQ(rt::StringToUtf8(Call<Id::NetworkPlayer_Internal_GetGUID>(4)), "1234");
    EXPECT_EQ(rt::StringToUtf8(Call<Id::NetworkPlayer_Internal_GetGUID>(5)), "0");
    // For an unknown player the address is empty, while the GUID is "0".
    EXPECT_EQ(rt::StringToUtf8(Call<Id::NetworkPlayer_Internal_GetIPAddress>(5)), "");
    EXPECT_EQ(Call<Id::NetworkPlayer_Internal_GetLocalPort>(), 0); // the peer is not running
    EXPECT_EQ(rt::StringToUtf8(Call<Id::NetworkPlayer_Internal_GetLocalGUID>()), manager->GetLocalGUID());

    // Scene views belong to the server (player 0); the disconnected manager is player -1.
    const TorvoEngine::NetworkViewID scene{0, 7, 1};
    // The owner is worked out from the view's type, without a view object having to exist.
    EXPECT_EQ(scene.get_owner().index, 0);
    // Owner 0 against local player -1. Starting the server below makes the local player 0, and the
    // same ID then counts as its own.
    EXPECT_FALSE(scene.get_isMine());
    ASSERT_TRUE(manager->StartServer(2, 0));
    EXPECT_TRUE(scene.get_isMine());
    EXPECT_EQ(Call<Id::NetworkPlayer_Internal_GetPlayerIndex>(), 0);
    // Any positive port will do, so the test does not rely on a certain one being free.
    EXPECT_GT(Call<Id::NetworkPlayer_Internal_GetLocalPort>(), 0);

    // Taken out of the context first, so that nothing can reach the manager there while it is
    // cleaned up and deleted.
    SetManagerPtrInContext(kNetworkManager, nullptr);
    manager->CleanupBeforeDestroy();
    ::Object::DeleteInstance(manager);
}

TEST(CoreBindingsNetwork, ScriptPingsRunOnTheManagersThreadAndOutliveTheirScriptObject)
{
    using TorvoEngine::Ping;
    // No manager: the ping is made, nothing runs it, and it is never done.
    Ping* idle = rt::NewObject<Ping>(S("127.0.0.1"));
    // The native record is made even when no manager is there to run it.
    ASSERT_NE(idle->nativeHandle, nullptr);
    EXPECT_FALSE(idle->get_isDone());
    // A ping without an answer reports -1, which cannot be mistaken for a measured time.
    EXPECT_EQ(idle->get_time(), -1);
    idle->DestroyPing();
    // The handle is cleared, which lets the second destroy below find nothing to do.
    EXPECT_EQ(idle->nativeHandle, nullptr);
    EXPECT_FALSE(idle->get_isDone());
    // After the destroy the two getters differ: isDone answers false, while time raises.
    EXPECT_EQ(Raised([&] { idle->get_time(); }), "NullReferenceException: GetRef");
    idle->DestroyPing(); // the second destroy has nothing left to release

    // With a manager its ping thread runs the ping. The script lets go at once: the thread's own reference
    // keeps the record until the routine has reported the empty address.
    NetworkManager* manager = CreateObjectOfClass<NetworkManager>();
    SetManagerPtrInContext(kNetworkManager, manager);
    {
        // The capture has to live through the whole wait, because the line is logged by the ping's
        // thread.
        objects_test::LogCapture log;
        Ping* ping = rt::NewObject<Ping>(S(""));
        ping->DestroyPing();
        // Both conditions are needed: a ping may be queued before the thread runs, and the thread
        // may still be at work when the queue is empty.
        while (manager->GetPingQueue().IsThreadRunning() || manager->GetPingQueue().QueuedCount() > 0)
        {
            // The queue moves on only when it is updated, so the test does that itself between
            // short sleeps.
            manager->GetPingQueue().Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Counted after the thread has finished, so the message can no longer be on its way.
        EXPECT_EQ(log.Count("No IP present in PingTime structure."), 1u);
    }
    SetManagerPtrInContext(kNetworkManager, nullptr);
    manager->CleanupBeforeDestroy();
    ::Object::DeleteInstance(manager);
}

TEST(CoreBindingsApplication, InternetReachabilityFromTheFlagsOfTheZeroAddress)
{
    // The flags that decide the result. Cellular gives 1 only with reachable set, even if a
    // connection is required. Reachable alone gives 2, and reachable with a required connection
    // gives 0.
    constexpr uint32_t kReachable = 2, kConnectionRequired = 4, kCellular = 0x40000;
    const std::pair<std::optional<uint32_t>, int32_t> cases[] = {
        {std::nullopt, 0},
        {0u, 0},
        {kConnectionRequired, 0},
        {kCellular, 0},
        {kReachable | kConnectionRequired, 0},
        {kReachable | kConnectionRequired | kCellular, 1},
        {kReachable | kCellular, 1},
        {kReachable, 2},
        {kReachable | 1u | 0x20000u, 2},
    };
    // A missing flags value is printed as all ones, which tells it apart from the row with flags
    // 0.
    for (const auto& [flags, value] : cases)
        EXPECT_EQ(InternetReachabilityFromFlags(flags), value) << (flags ? *flags : 0xffffffffu);

    // The script call asks the network layer on every call; its setting stands in for the machine.
    const char* before = std::getenv("TORVO_NET_REACHABILITY");
    // Copied at once, because the pointer from getenv may stop being valid when setenv changes the
    // variable.
    const std::string kept = before != nullptr ? before : "";
    // A setting that is not recognised counts as no connection, like "none".
    for (auto [setting, value] : {std::pair{"carrier", 1}, {"none", 0}, {"local", 2}, {"unknown", 0}})
    {
        // The last argument makes setenv replace the value left by the round before.
        setenv("TORVO_NET_REACHABILITY", setting, 1);
        EXPECT_EQ(static_cast<int32_t>(Application::get_internetReachability()), value) << setting;
    }
    // A variable that was not set before is removed again, not left behind as an empty one.
    if (before != nullptr)
        setenv("TORVO_NET_REACHABILITY", kept.c_str(), 1);
    else
        unsetenv("TORVO_NET_REACHABILITY");
}
} // namespace
