// Script code using TorvoEngine.iOS.LocalNotification, RemoteNotification and NotificationServices over
// the shell's bodies, registered by the player's start-up (the runtime start of this group's start-up).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes/DeviceState.h"
#include "Classes/NativeMessageQueue.h"
#include "Classes/NotificationBindings.h"
#include "Classes/NotificationUserInfo.h"
#include "Classes/Notifications.h"
#include "Classes/Torvo/AdViews.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/Notifications.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/Notifications.h"
#include "platform/appkit/PayloadJson.h"
#include "platform/appkit/UIKit.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Time.h"

namespace
{
using TorvoEngine::iOS::LocalNotification;
using TorvoEngine::iOS::NotificationServices;
using TorvoEngine::iOS::RemoteNotification;
namespace icall = TorvoEngine::icall;

// A null string becomes a visible marker, so a missing text shows up as a failed comparison
// instead of being dereferenced.
std::string BodyText(rt::String* s)
{
    return s == nullptr ? std::string("<null>") : rt::StringToUtf8(s);
}

// Schedules and received lists are reached through free functions and static methods, so they
// outlive a single test. Both the platform side and the script services are reset before and
// after, which lets the tests expect exact counts and use index 0 for their own first entry.
class NotificationScript : public testing::Test
{
protected:
    void SetUp() override
    {
        ak::ResetNotificationsForTests();
        ResetNotificationServicesForTests();
    }
    void TearDown() override
    {
        ak::ResetNotificationsForTests();
        ResetNotificationServicesForTests();
    }
};

TEST(NotificationScriptStartup, ThePlayersStartUpRegistersEveryNotificationBody)
{
    using icall::Id;
    // The list holds the names that have no body yet. Each name below must be absent from it, and
    // the comparison is by text because both sides are character pointers.
    const std::vector<const char*> unregistered = icall::ListUnregistered();
    for (Id id :
         {Id::LocalNotification_InitWrapper, Id::LocalNotification_Destroy, Id::LocalNotification_GetFireDate,
          Id::LocalNotification_SetFireDate, Id::LocalNotification_get_alertBody,
          Id::LocalNotification_set_alertBody, Id::LocalNotification_get_applicationIconBadgeNumber,
          Id::LocalNotification_set_applicationIconBadgeNumber, Id::RemoteNotification_Destroy,
          Id::RemoteNotification_get_alertBody, Id::NotificationServices_get_localNotificationCount,
          Id::NotificationServices_GetLocalNotification, Id::NotificationServices_get_remoteNotificationCount,
          Id::NotificationServices_GetRemoteNotification, Id::NotificationServices_ScheduleLocalNotification,
          Id::NotificationServices_CancelAllLocalNotifications})
        for (const char* name : unregistered)
            EXPECT_STRNE(name, icall::Name(id));
}

TEST_F(NotificationScript, AScriptNotificationIsScheduledWithItsFieldsAndCancelled)
{
    auto* notification = rt::NewObject<LocalNotification>();
    // Creating the script object also creates its native notification. The getters and setters
    // that follow work through this handle, so the test stops here if it is null.
    ASSERT_NE(notification->m_NativeHandle, nullptr);
    EXPECT_EQ(notification->GetFireDate(), 0.0);
    EXPECT_EQ(notification->get_alertBody(), nullptr);
    notification->SetFireDate(700000000.5);
    notification->set_alertBody(rt::StringNew("Your car is built"));
    notification->set_applicationIconBadgeNumber(2);
    NotificationServices::ScheduleLocalNotification(notification);
    const std::vector<ak::LocalNotification> scheduled = ak::ScheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 1u);
    // The half second is exact in a double but would be lost in a float at this size, so this also
    // shows that the date keeps double precision on its way to the platform.
    EXPECT_EQ(scheduled[0].fireDate, 700000000.5);
    // The platform text is optional, which keeps an unset text apart from one that is set but has
    // no characters.
    EXPECT_EQ(scheduled[0].alertBody, std::optional<std::string>("Your car is built"));
    EXPECT_EQ(scheduled[0].applicationIconBadgeNumber, 2);
    // A null body clears the text.
    notification->set_alertBody(nullptr);
    EXPECT_EQ(notification->get_alertBody(), nullptr);
    NotificationServices::CancelAllLocalNotifications();
    EXPECT_TRUE(ak::ScheduledLocalNotifications().empty());

    // The body refuses a null notification with its own message (the script side checks first too).
    EXPECT_EQ(apitest::Raised(
                  [] { icall::Call<icall::Id::NotificationServices_ScheduleLocalNotification>(nullptr); }),
              "NullReferenceException: (null)");
    // Destroy sets the handle to null, and that null is what makes the second call harmless. The
    // script object itself stays usable afterwards.
    notification->Destroy();
    EXPECT_EQ(notification->m_NativeHandle, nullptr);
    notification->Destroy(); // frees once
    // Handle 0 answers the neutral values and changes nothing.
    EXPECT_EQ(notification->GetFireDate(), 0.0);
    EXPECT_EQ(notification->get_alertBody(), nullptr);
    EXPECT_EQ(notification->get_applicationIconBadgeNumber(), 0);
    notification->set_applicationIconBadgeNumber(9);
    // A destroyed notification is not a null reference: scheduling it raises nothing and adds
    // nothing, unlike the null argument above.
    NotificationServices::ScheduleLocalNotification(notification);
    EXPECT_TRUE(ak::ScheduledLocalNotifications().empty());
}

TEST_F(NotificationScript, ReceivedListsAreReadByIndexWithinTheirCounts)
{
    // Both lists are still empty here, so even index 0 is outside them.
    const std::string outOfBounds = "TorvoException: Index out of bounds.";
    for (int32_t index : {-1, 0, 1})
    {
        EXPECT_EQ(apitest::Raised([index] { NotificationServices::GetLocalNotification(index); }),
                  outOfBounds);
        EXPECT_EQ(apitest::Raised([index] { NotificationServices::GetRemoteNotification(index); }),
                  outOfBounds);
    }
    ak::LocalNotification first;
    first.alertBody = "first";
    first.fireDate = 10;
    ak::LocalNotification second;
    second.alertBody = "second";
    // Entries are stored as platform values in the order they are added, which makes "first" index
    // 0 and "second" index 1.
    AddReceivedLocalNotification(first.ToValue());
    AddReceivedLocalNotification(second.ToValue());
    ak::Value aps = ak::Value::Dictionary();
    aps.Set("alert", ak::Value("Race ready"));
    ak::Value payload = ak::Value::Dictionary();
    // The alert text sits one level down, inside "aps", and get_alertBody on the remote
    // notification has to find it there.
    payload.Set("aps", aps);
    AddReceivedRemoteNotification(payload);

    EXPECT_EQ(NotificationServices::get_localNotificationCount(), 2);
    EXPECT_EQ(NotificationServices::get_remoteNotificationCount(), 1);
    struct Case
    {
        int32_t index;
        const char* outcome;
    };
    // With two entries the valid indexes are 0 and 1, so the table tries both of them and the
    // nearest wrong index on either side.
    const Case cases[] = {{-1, "TorvoException: Index out of bounds."},
                          {0, "first"},
                          {1, "second"},
                          {2, "TorvoException: Index out of bounds."}};
    for (const Case& c : cases)
    {
        std::string body;
        // The body is assigned only if no step raises, so one string can stand for either result.
        // For index 1 the helper reports "no exception" and "second" is compared; for index 2 the
        // body stays unset and the error text is compared.
        const std::string raised = apitest::Raised(
            [&] { body = BodyText(NotificationServices::GetLocalNotification(c.index)->get_alertBody()); });
        EXPECT_EQ(raised == "no exception" ? body : raised, c.outcome) << "index " << c.index;
    }
    // Each read is a copy: changing it leaves the received entry as it was.
    LocalNotification* copy = NotificationServices::GetLocalNotification(0);
    // The fire date survives the conversion into a platform value and back into a notification.
    EXPECT_EQ(copy->GetFireDate(), 10.0);
    copy->set_alertBody(rt::StringNew("changed"));
    // A fresh read by the same index shows the stored entry, since the copy changed above is a
    // separate object.
    EXPECT_EQ(BodyText(NotificationServices::GetLocalNotification(0)->get_alertBody()), "first");
    copy->Destroy();

    RemoteNotification* remote = NotificationServices::GetRemoteNotification(0);
    EXPECT_EQ(BodyText(remote->get_alertBody()), "Race ready");
    remote->Destroy();
    EXPECT_EQ(remote->m_NativeHandle, nullptr);
    EXPECT_EQ(remote->get_alertBody(), nullptr);
    // The two lists have separate counts: index 1 is valid for the two local notifications but
    // lies past the single remote one.
    EXPECT_EQ(apitest::Raised([] { NotificationServices::GetRemoteNotification(1); }), outOfBounds);
}
} // namespace

namespace
{
// Lets a nested payload be written as one expression, with each pair stored through a Set call.
ak::Value MakeDict(std::vector<std::pair<const char*, ak::Value>> entries)
{
    ak::Value v = ak::Value::Dictionary();
    for (auto& [key, value] : entries)
        v.Set(key, value);
    return v;
}

// A native message's argument as script code receives it.
TEST(NativeMessageScriptValue, KindsBecomeBoxesStringsObjectArraysOrNull)
{
    // The scripting manager's core classes give the boxes' classes.
    MonoManager* manager = CreateObjectOfClass<MonoManager>();
    ASSERT_NE(manager, nullptr);
    // The conversions below find the classes for their boxes through this context entry, so the
    // manager must be installed and its core classes filled before the first value is converted.
    SetManagerPtrInContext(kMonoManager, manager);
    manager->FillCoreScriptingClasses();
    MessageValue integer;
    integer.kind = MessageValue::kInteger;
    integer.integer = 42;
    MessageValue real;
    real.kind = MessageValue::kReal;
    real.real = 2.5f;
    const MessageValue text = MessageValue::Text("garage");
    MessageValue other;
    // Kind 7 is expected to convert to null without an error. Inside the array the null still
    // takes up its slot, so three items give a length of 3 with null at index 2.
    other.kind = 7;
    MessageValue array;
    array.kind = MessageValue::kArray;
    array.items = {integer, text, other};

    ScriptingObjectPtr boxed = MessageValueToScripting(integer);
    ASSERT_NE(boxed, nullptr);
    EXPECT_STREQ(Scripting::ClassGetName(Scripting::ObjectGetClass(boxed)), "Int32");
    // Unbox gives a pointer to the raw value inside the box, so the cast has to match the class
    // checked just before. The same pairing of Single and float applies to the real value.
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::Unbox(boxed)), 42);
    boxed = MessageValueToScripting(real);
    ASSERT_NE(boxed, nullptr);
    EXPECT_STREQ(Scripting::ClassGetName(Scripting::ObjectGetClass(boxed)), "Single");
    EXPECT_EQ(*static_cast<float*>(Scripting::Unbox(boxed)), 2.5f);
    EXPECT_EQ(BodyText(reinterpret_cast<rt::String*>(MessageValueToScripting(text))), "garage");
    EXPECT_EQ(MessageValueToScripting(other), nullptr);

    // The converter returns a general object pointer for every kind, so the caller must know from
    // the message kind that this one is an array before casting it.
    ScriptingArrayPtr items = reinterpret_cast<ScriptingArrayPtr>(MessageValueToScripting(array));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(Scripting::ArrayGetLength(items), 3);
    // Elements are object references, not raw integers, so a number inside an array is boxed and
    // has to be unboxed like a single value.
    EXPECT_EQ(*static_cast<int32_t*>(Scripting::Unbox(Scripting::ArrayGetPointer(items, 0))), 42);
    EXPECT_EQ(BodyText(reinterpret_cast<rt::String*>(Scripting::ArrayGetPointer(items, 1))), "garage");
    EXPECT_EQ(Scripting::ArrayGetPointer(items, 2), nullptr);
    // The context entry is cleared before the manager is deleted, so that later lookups cannot
    // reach a dead object.
    SetManagerPtrInContext(kMonoManager, nullptr);
    Object::DeleteInstance(manager);
}

TEST(NotificationScriptStartup, TheRestOfTheIosServiceBodiesAreRegisteredToo)
{
    using icall::Id;
    // The first start-up test checks single bodies by their identifiers. This one works by class
    // prefix, so it also catches a body of these classes that is missing from that list.
    const std::vector<const char*> unregistered = icall::ListUnregistered();
    for (const char* name : unregistered)
    {
        const std::string n(name);
        // Searching backwards from position 0 can match only at the start of the name, so the
        // result is 0 exactly when the name has this prefix. The closing "::" keeps a class whose
        // name merely begins the same way from matching.
        for (const char* prefix :
             {"TorvoEngine.iOS.LocalNotification::", "TorvoEngine.iOS.RemoteNotification::",
              "TorvoEngine.iOS.NotificationServices::", "TorvoEngine.iOS.ADBannerView::",
              "TorvoEngine.iOS.ADInterstitialAd::", "TorvoEngine.iOS.Device::",
              "TorvoEngine.AndroidJNIHelper::"})
            EXPECT_NE(n.rfind(prefix, 0), 0u) << n;
    }
}

TEST_F(NotificationScript, EveryFieldOfALocalNotificationReachesTheScheduleAndComesBackInTheList)
{
    auto* n = rt::NewObject<LocalNotification>();
    // Unset texts read null; the action is shown by default.
    EXPECT_EQ(n->get_timeZone(), nullptr);
    EXPECT_EQ(n->get_soundName(), nullptr);
    EXPECT_TRUE(n->get_hasAction());
    EXPECT_EQ(n->get_repeatCalendar(), TorvoEngine::iOS::CalendarIdentifier::GregorianCalendar);
    // Unset user information reads as an empty table while the native notification exists. It
    // reads as null only after Destroy, as the end of this test shows.
    EXPECT_EQ(reinterpret_cast<rt::Hashtable*>(n->get_userInfo())->get_Count(), 0);
    n->set_alertBody(rt::StringNew("Garage open"));
    n->set_timeZone(rt::StringNew("Europe/Vienna"));
    n->set_repeatInterval(TorvoEngine::iOS::CalendarUnit::Day);
    n->set_repeatCalendar(TorvoEngine::iOS::CalendarIdentifier::JapaneseCalendar);
    // The Japanese calendar set on the line before must still be there when the schedule is read
    // back.
    n->set_repeatCalendar(static_cast<TorvoEngine::iOS::CalendarIdentifier>(11)); // changes nothing
    n->set_alertAction(rt::StringNew("Drive"));
    // The default is true, so only a false value can show that this setter reached the platform.
    // The action text set before it must be kept all the same.
    n->set_hasAction(false);
    n->set_alertLaunchImage(rt::StringNew("garage.png"));
    n->set_soundName(LocalNotification::get_defaultSoundName());
    auto* info = rt::NewObject<rt::Hashtable>();
    info->Add(rt::StringNew("car"), rt::StringNew("buggy"));
    // The setter takes the dictionary interface, so the table is passed through a cast, and the
    // getters are cast back to Hashtable in the same way.
    n->set_userInfo(reinterpret_cast<rt::IDictionary*>(info));
    n->SetFireDate(3600);
    NotificationServices::ScheduleLocalNotification(n);

    const std::vector<ak::LocalNotification> scheduled = ak::ScheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].timeZone, std::optional<std::string>("Europe/Vienna"));
    // The script's Day unit reaches the platform as 16 and is turned back into Day when the list
    // is read.
    EXPECT_EQ(scheduled[0].repeatInterval, 16);
    EXPECT_EQ(scheduled[0].alertAction, std::optional<std::string>("Drive"));
    EXPECT_FALSE(scheduled[0].hasAction);
    EXPECT_EQ(scheduled[0].soundName, std::optional<std::string>(ak::kLocalNotificationDefaultSoundName));
    EXPECT_EQ(scheduled[0].userInfo, MakeDict({{"car", ak::Value("buggy")}}));

    // The list is built from the platform's schedule and not from the script objects that were
    // passed in, so reading it tests the way back for each field.
    rt::Array<LocalNotification*>* list = NotificationServices::get_scheduledLocalNotifications();
    ASSERT_EQ(list->Length(), 1);
    LocalNotification* read = (*list)[0];
    EXPECT_NE(read, n); // a new object holding a copy
    EXPECT_EQ(BodyText(read->get_alertBody()), "Garage open");
    EXPECT_EQ(BodyText(read->get_alertLaunchImage()), "garage.png");
    EXPECT_EQ(read->get_repeatCalendar(), TorvoEngine::iOS::CalendarIdentifier::JapaneseCalendar);
    EXPECT_EQ(read->get_repeatInterval(), TorvoEngine::iOS::CalendarUnit::Day);
    EXPECT_EQ(BodyText(static_cast<rt::String*>(
                  reinterpret_cast<rt::Hashtable*>(read->get_userInfo())->get_Item(rt::StringNew("car")))),
              "buggy");
    // The original object is used to cancel, not the copy read from the list. The platform's
    // schedule and the script's list must both be empty afterwards.
    NotificationServices::CancelLocalNotification(n);
    EXPECT_TRUE(ak::ScheduledLocalNotifications().empty());
    EXPECT_EQ(NotificationServices::get_scheduledLocalNotifications()->Length(), 0);
    // A null text clears it.
    n->set_timeZone(nullptr);
    EXPECT_EQ(n->get_timeZone(), nullptr);
    // These script methods check for null themselves and raise the usual null reference text. The
    // direct call to the body further down skips that check and gets the body's own message, so
    // the two texts tell which check fired.
    for (auto call :
         {&NotificationServices::PresentLocalNotificationNow, &NotificationServices::CancelLocalNotification})
        EXPECT_EQ(apitest::Raised([call] { call(nullptr); }),
                  "NullReferenceException: Object reference not set to an instance of an object");
    EXPECT_EQ(apitest::Raised(
                  [] { icall::Call<icall::Id::NotificationServices_PresentLocalNotificationNow>(nullptr); }),
              "NullReferenceException: (null)");
    // The copy has a native notification of its own, so both objects have to be destroyed.
    read->Destroy();
    n->Destroy();
    // After Destroy every field answers its neutral value.
    EXPECT_EQ(n->get_alertAction(), nullptr);
    // This is the opposite of the default for a live notification: without a handle the neutral
    // value is false.
    EXPECT_FALSE(n->get_hasAction());
    EXPECT_EQ(n->get_userInfo(), nullptr);
}

TEST_F(NotificationScript, PresentedNowIsNotScheduledAndTheReceivedListsClear)
{
    auto* n = rt::NewObject<LocalNotification>();
    n->set_alertBody(rt::StringNew("Now"));
    NotificationServices::PresentLocalNotificationNow(n);
    // Presenting bypasses the schedule, so there would be nothing left to cancel.
    EXPECT_TRUE(ak::ScheduledLocalNotifications().empty());
    // What the application delegate keeps when the platform shows it.
    ak::LocalNotification shown;
    shown.alertBody = "Now";
    AddReceivedLocalNotification(shown.ToValue());
    // Exactly one entry shows that presenting did not add a received notification itself; the only
    // one comes from the explicit call above.
    ASSERT_EQ(NotificationServices::get_localNotificationCount(), 1);
    EXPECT_EQ(BodyText(NotificationServices::GetLocalNotification(0)->get_alertBody()), "Now");
    NotificationServices::ClearLocalNotifications();
    // A cleared list is returned as an array of length 0, not as null, so script code can loop
    // over it without a check.
    EXPECT_EQ(NotificationServices::get_receivedLocalNotifications()->Length(), 0);

    ak::Value aps =
        MakeDict({{"alert", ak::Value("Race ready")}, {"badge", ak::Value(3)}, {"sound", ak::Value("horn")}});
    AddReceivedRemoteNotification(MakeDict({{"aps", aps}, {"race", ak::Value("desert")}}));
    RemoteNotification* remote = NotificationServices::GetRemoteNotification(0);
    // The badge and the sound are read from inside "aps", while the user information holds only
    // what stands next to it.
    EXPECT_EQ(remote->get_applicationIconBadgeNumber(), 3);
    EXPECT_EQ(BodyText(remote->get_soundName()), "horn");
    // The payload says nothing about an action, and the answer is still true.
    EXPECT_TRUE(remote->get_hasAction());
    auto* info = reinterpret_cast<rt::Hashtable*>(remote->get_userInfo());
    EXPECT_EQ(info->get_Count(), 1); // the payload without "aps"
    EXPECT_EQ(BodyText(static_cast<rt::String*>(info->get_Item(rt::StringNew("race")))), "desert");
    NotificationServices::ClearRemoteNotifications();
    EXPECT_EQ(NotificationServices::get_remoteNotificationCount(), 0);
    n->Destroy();
    // Clearing the received list does not free objects already handed to the script, so the caller
    // still destroys its own copy.
    remote->Destroy();
}

TEST_F(NotificationScript, TheDeviceTokenIsNullBeforeRegistrationAndTheErrorNullAfterUnregistering)
{
    EXPECT_EQ(NotificationServices::get_deviceToken(), nullptr);
    EXPECT_EQ(NotificationServices::get_registrationError(), nullptr);
    NotificationServices::RegisterForNotifications(TorvoEngine::iOS::NotificationType::Alert);
    // The script's Alert type arrives at the platform as the bit value 4.
    EXPECT_EQ(ak::RegisteredUserNotificationTypes(), 4u);
    // What the application delegate stores when the service answers.
    SetDeviceToken(std::string("\x01\xfe\x00\x7f", 4));
    rt::Array<uint8_t>* token = NotificationServices::get_deviceToken();
    ASSERT_NE(token, nullptr);
    // The token has a zero byte at index 2. The full length of 4 shows that it is treated as raw
    // bytes and not as text that ends at the first zero.
    ASSERT_EQ(token->Length(), 4);
    EXPECT_EQ((*token)[1], 0xfe);
    EXPECT_EQ((*token)[2], 0x00);
    SetRegistrationError("");
    EXPECT_EQ(BodyText(NotificationServices::get_registrationError()), "unknown error");
    // Unregistering drops both stored answers, so the two getters return to the null they gave
    // before registration.
    NotificationServices::UnregisterForRemoteNotifications();
    EXPECT_EQ(NotificationServices::get_registrationError(), nullptr);
    EXPECT_EQ(NotificationServices::get_deviceToken(), nullptr);
    EXPECT_FALSE(ak::IsRegisteredForRemoteNotifications());
}

// The delegates are made from plain functions given as template arguments and cannot capture
// anything, so their counts live in globals that the test sets to zero first.
int g_Clicks = 0;
int g_Loads = 0;
void CountClick()
{
    ++g_Clicks;
}
// Changes the list it is being called from, to test that a firing works on the callbacks that were
// present when it began.
void CountLoad()
{
    ++g_Loads;
    // Added while the list fires: not called in this firing.
    TorvoEngine::iOS::ADBannerView::add_onBannerWasLoaded(
        rt::NewDelegate<TorvoEngine::iOS::AdCallback, &CountClick>());
}

TEST_F(NotificationScript, AdListsFireInOrderAndTheHandleIsGivenBackOnTheMainThread)
{
    using TorvoEngine::iOS::ADBannerView;
    using TorvoEngine::iOS::AdCallback;
    g_Clicks = g_Loads = 0;
    ADBannerView::FireBannerWasClicked(); // an empty list: nothing
    // The pointer is kept because the same delegate is needed later to remove it from the list.
    auto* click = rt::NewDelegate<AdCallback, &CountClick>();
    ADBannerView::add_onBannerWasClicked(click);
    ADBannerView::add_onBannerWasLoaded(rt::NewDelegate<AdCallback, &CountLoad>());
    ADBannerView::FireBannerWasClicked();
    ADBannerView::FireBannerWasLoaded();
    // The single click comes from the clicked list. Had the callback added by CountLoad run in the
    // same firing of the loaded list, this would be 2.
    EXPECT_EQ(g_Clicks, 1);
    EXPECT_EQ(g_Loads, 1);
    ADBannerView::remove_onBannerWasClicked(click);
    ADBannerView::FireBannerWasClicked();
    EXPECT_EQ(g_Clicks, 1);
    // The list is static and by now holds CountLoad and the callback it added, so it is emptied to
    // keep them from firing later.
    ADBannerView::onBannerWasLoaded = nullptr;

    // Given back from another thread: released on the next turn of the main run loop.
    ak::MarkCurrentThreadAsMain();
    // The banner gets only a raw pointer to its parent, so this view has to stay alive at least as
    // long as the banner.
    auto parent = std::make_shared<ak::View>(ak::Rect{ak::Point{}, ak::Size{320, 480}});
    auto banner = std::make_shared<TorvoADBanner>(parent.get(), 0);
    // Watches the banner without keeping it alive, so that the moment of its release can be seen.
    std::weak_ptr<TorvoADBanner> watch = banner;
    // The test gives up its own reference with the move. From here on the banner lives only
    // through the handle.
    void* handle = RetainBannerForScript(std::move(banner));
    // Joining makes sure that the request from the other thread has finished. The banner still
    // being alive on the next line therefore shows a postponed release, not a thread that has not
    // run yet.
    std::thread([handle] { icall::Call<icall::Id::ADBannerView_Native_DestroyBanner>(handle); }).join();
    EXPECT_FALSE(watch.expired());
    // One turn of the main loop is enough to run the postponed release.
    ak::RunLoop::Main().RunOnce();
    EXPECT_TRUE(watch.expired());
    icall::Call<icall::Id::ADBannerView_Native_DestroyBanner>(nullptr); // nothing

    EXPECT_EQ(TorvoEngine::iOS::Device::get_generation(), GetDeviceGenerationForScripts());
    TorvoEngine::AndroidJNIHelper::set_debug(true);
}
} // namespace

namespace
{
using rt::ArrayList;
using rt::Hashtable;

ak::Value Dict(std::vector<std::pair<const char*, ak::Value>> entries)
{
    ak::Value v = ak::Value::Dictionary();
    for (auto& [key, value] : entries)
        v.Set(key, value);
    return v;
}

TEST_F(NotificationScript, UserInformationBecomesScriptCollectionsAndBack)
{
    // The empty value stands in the middle to show that later items move up. The last number,
    // 1099511627776, is too large for 32 bits.
    ak::Value nested = ak::Value::Array({ak::Value("a"), ak::Value(), ak::Value(int64_t(1) << 40)});
    const ak::Value info = Dict({{"level", ak::Value(12)},
                                 {"name", ak::Value("Rusty")},
                                 {"ratio", ak::Value(0.5)},
                                 {"gold", ak::Value(true)},
                                 {"skipped", ak::Value()},
                                 {"parts", nested},
                                 {"inner", Dict({{"k", ak::Value("v")}})}});
    Hashtable* table = UserInfoToScript(info);
    EXPECT_EQ(table->get_Count(), 6); // the None entry is skipped
    // A small number comes out as a 32-bit box, while the large one in the list comes out as a
    // 64-bit box, so script code must unbox by the actual type.
    EXPECT_EQ(rt::UnboxValue<int32_t>(table->get_Item(rt::StringNew("level"))), 12);
    EXPECT_EQ(rt::StringToUtf8(rt::As<rt::String>(table->get_Item(rt::StringNew("name")))), "Rusty");
    EXPECT_EQ(rt::UnboxValue<double>(table->get_Item(rt::StringNew("ratio"))), 0.5);
    EXPECT_TRUE(rt::UnboxValue<bool>(table->get_Item(rt::StringNew("gold"))));
    auto* parts = rt::As<ArrayList>(table->get_Item(rt::StringNew("parts")));
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->get_Count(), 2); // null results are skipped
    // This was the third item on the platform side and moves to index 1 because the empty value
    // before it is dropped.
    EXPECT_EQ(rt::UnboxValue<int64_t>(parts->get_Item(1)), int64_t(1) << 40);
    // And back: the same values without the skipped ones.
    ak::Value expected = info;
    expected.Remove("skipped");
    ak::Value shortened = ak::Value::Array({ak::Value("a"), ak::Value(int64_t(1) << 40)});
    // The round trip is not an exact copy when the input has empty values, so the expectation is
    // built without them, both in the table and in the nested list.
    expected.Set("parts", shortened);
    EXPECT_EQ(ScriptValueToPlatform(table), expected);
    // No user information reads as an empty table.
    EXPECT_EQ(UserInfoToScript(ak::Value())->get_Count(), 0);
}

// Values are refused in both directions. A date can fail too: minus 7e10 seconds is about 2218
// years before 2001, which is earlier than year 1, where DateTime begins.
TEST_F(NotificationScript, ScriptValuesOfOtherTypesAreRefused)
{
    const std::string invalid = "TorvoException: Invalid key/value type.";
    struct Case
    {
        const char* name;
        std::function<rt::Object*()> make;
        std::string outcome; // the platform value's kind and size, or the error
    };
    // Builds a list of boxed bytes and can add one boxed int at the end, which is enough to stop
    // the list from counting as pure bytes.
    auto bytes = [](std::vector<uint8_t> values, bool spoil)
    {
        auto* list = rt::NewObject<ArrayList>();
        for (uint8_t b : values)
            list->Add(rt::BoxValue<uint8_t>(b));
        if (spoil)
            list->Add(rt::BoxValue<int32_t>(7));
        return static_cast<rt::Object*>(list);
    };
    const Case cases[] = {
        {"number key",
         []
         {
             auto* t = rt::NewObject<Hashtable>();
             // The value is an ordinary string, so the refusal can only come from the key, which
             // is not text.
             t->Add(rt::BoxValue<int32_t>(1), rt::StringNew("x"));
             return static_cast<rt::Object*>(t);
         },
         invalid},
        {"three bytes",
         [&] {
             // A list made up only of bytes becomes one data value, here of size 3. The
             // neighbouring cases mark the limits: no elements give an array of size 0, and a byte
             // followed by an int is refused instead of becoming a mixed array.
             return bytes({1, 2, 3}, false);
         },
         "data 3"},
        {"empty list", [&] { return bytes({}, false); }, "array 0"},
        {"bytes then an int", [&] { return bytes({1}, true); }, invalid},
        {"a script object",
         [] { return static_cast<rt::Object*>(rt::NewObject<ArrayList>()->GetEnumerator()); }, invalid},
    };
    for (const Case& c : cases)
    {
        std::string outcome;
        const std::string raised = apitest::Raised(
            [&]
            {
                const ak::Value v = ScriptValueToPlatform(c.make());
                // Data keeps its content as bytes and not as items, so its size has to be read
                // through a different accessor.
                if (v.GetKind() == ak::Value::Kind::Data)
                    outcome = "data " + std::to_string(v.AsBytes().size());
                else
                    outcome = (v.GetKind() == ak::Value::Kind::Array ? "array " : "other ") +
                              std::to_string(v.Items().size());
            });
        EXPECT_EQ(raised == "no exception" ? outcome : raised, c.outcome) << c.name;
    }
    // A date becomes seconds since 2001-01-01 UTC.
    const rt::DateTime date =
        rt::DateTime::FromTicks(631139040000000000ll + 25ll * 10000000, rt::DateTimeKind::Utc);
    // A tick is 100 nanoseconds, so a second has 10,000,000 of them. The date above lies 25 times
    // that many ticks after the reference and becomes 25.0.
    EXPECT_EQ(ScriptValueToPlatform(rt::BoxValue<rt::DateTime>(date)), ak::Value::Date(25.0));
    // A platform date that no DateTime can hold fits no script value.
    for (double seconds : {1e300, -7e10, std::nan("")})
        EXPECT_EQ(apitest::Raised([seconds] { PlatformValueToScript(ak::Value::Date(seconds)); }), invalid)
            << seconds;
}

// A script value as text: its type and contents, so that a value read back can be compared with the one
// set.
std::string Describe(rt::Object* v)
{
    if (v == nullptr)
        return "null";
    if (rt::String* text = rt::As<rt::String>(v))
        return "string " + rt::StringToUtf8(text);
    // The class is compared exactly before each unboxing, since a box can only be read as the type
    // it holds. The type name goes into the text so that a byte 7 and an int 7 differ.
    if (rt::ObjectGetClass(v) == rt::ClassOf<uint8_t>())
        return "byte " + std::to_string(rt::UnboxValue<uint8_t>(v));
    if (rt::ObjectGetClass(v) == rt::ClassOf<int32_t>())
        return "int " + std::to_string(rt::UnboxValue<int32_t>(v));
    if (rt::ObjectGetClass(v) == rt::ClassOf<double>())
        return "double " + std::to_string(rt::UnboxValue<double>(v));
    if (rt::ObjectGetClass(v) == rt::ClassOf<rt::DateTime>())
    {
        const rt::DateTime d = rt::UnboxValue<rt::DateTime>(v);
        // The kind is written next to the ticks because two dates can have the same ticks and
        // still differ in kind.
        return "date " + std::to_string(d.get_Ticks()) +
               (d.get_Kind() == rt::DateTimeKind::Utc ? " utc" : " other");
    }
    if (rt::ArrayList* list = rt::As<ArrayList>(v))
    {
        // Items are described by the same function, so nested lists come out as nested brackets,
        // such as a byte list inside a list with a date.
        std::string out = "[";
        for (int32_t i = 0; i < list->get_Count(); ++i)
            out += (i > 0 ? ", " : "") + Describe(list->get_Item(i));
        return out + "]";
    }
    // Types without a branch above, such as bool or a 64-bit integer, all end here, so a new test
    // case with such a value needs its own branch to be compared properly.
    return "other";
}

TEST_F(NotificationScript, UserInformationOfEveryKindRoundTripsThroughAScriptNotification)
{
    // At 10,000,000 ticks a second, a day and a half second later adds 864,000,000,000 and
    // 5,000,000 ticks and is stored as 86400.5. An hour before the reference gives minus 3600.0,
    // so negative seconds are valid.
    constexpr int64_t kReference = 631139040000000000ll; // the ticks of 2001-01-01
    // Returns the list with its own type, so it can be cast for a single case or added directly to
    // another list.
    auto byteList = [](std::vector<uint8_t> values)
    {
        auto* list = rt::NewObject<ArrayList>();
        for (uint8_t b : values)
            list->Add(rt::BoxValue<uint8_t>(b));
        return list;
    };
    auto date = [](int64_t ticks, rt::DateTimeKind kind)
    { return static_cast<rt::Object*>(rt::BoxValue(rt::DateTime::FromTicks(ticks, kind))); };
    // Each case follows one value through three forms: the script object, the platform value in
    // the schedule and the text of what the script reads back.
    struct Case
    {
        const char* name;
        std::function<rt::Object*()> make;
        ak::Value stored;     // what the platform notification holds
        std::string readBack; // the script value the scheduled copy gives
    };
    const Case cases[] = {
        {"text", [] { return static_cast<rt::Object*>(rt::StringNew("buggy")); }, ak::Value("buggy"),
         "string buggy"},
        {"int", [] { return static_cast<rt::Object*>(rt::BoxValue<int32_t>(-7)); }, ak::Value(-7), "int -7"},
        {"bytes",
         [&] {
             return static_cast<rt::Object*>(byteList({0, 127, 255}));
         },
         ak::Value::Data({0, 127, 255}), "[byte 0, byte 127, byte 255]"},
        {"one byte", [&] { return static_cast<rt::Object*>(byteList({9})); }, ak::Value::Data({9}),
         "[byte 9]"},
        {"reference date", [&] { return date(kReference, rt::DateTimeKind::Utc); }, ak::Value::Date(0.0),
         "date 631139040000000000 utc"},
        {"a day and a half second later",
         [&] { return date(kReference + 86400ll * 10000000 + 5000000, rt::DateTimeKind::Utc); },
         ak::Value::Date(86400.5),
         "date " + std::to_string(kReference + 86400ll * 10000000 + 5000000) + " utc"},
        {"before the reference date",
         [&] { return date(kReference - 10000000ll * 3600, rt::DateTimeKind::Utc); },
         ak::Value::Date(-3600.0), "date " + std::to_string(kReference - 10000000ll * 3600) + " utc"},
        {"bytes and a date in a list",
         [&]
         {
             // The inner list is all bytes and becomes data, while the outer one also holds a date
             // and becomes an array. The choice is made for each list separately.
             auto* list = rt::NewObject<ArrayList>();
             list->Add(byteList({1, 2}));
             list->Add(date(kReference + 20000000, rt::DateTimeKind::Utc));
             return static_cast<rt::Object*>(list);
         },
         ak::Value::Array({ak::Value::Data({1, 2}), ak::Value::Date(2.0)}),
         "[[byte 1, byte 2], date " + std::to_string(kReference + 20000000) + " utc]"},
    };
    for (const Case& c : cases)
    {
        // The fixture resets only once per test, so each case has to clear the schedule itself.
        // Otherwise the second case would find two notifications where one is expected.
        ak::ResetNotificationsForTests();
        auto* n = rt::NewObject<LocalNotification>();
        auto* info = rt::NewObject<Hashtable>();
        info->Add(rt::StringNew("v"), c.make());
        n->set_userInfo(reinterpret_cast<rt::IDictionary*>(info));
        n->SetFireDate(60);
        NotificationServices::ScheduleLocalNotification(n);
        const std::vector<ak::LocalNotification> scheduled = ak::ScheduledLocalNotifications();
        ASSERT_EQ(scheduled.size(), 1u) << c.name;
        // The platform form is checked before the value is read back, because two conversion
        // errors that cancel each other out would pass the final comparison.
        EXPECT_EQ(scheduled[0].userInfo, Dict({{"v", c.stored}})) << c.name;
        rt::Array<LocalNotification*>* list = NotificationServices::get_scheduledLocalNotifications();
        ASSERT_EQ(list->Length(), 1) << c.name;
        auto* read = reinterpret_cast<Hashtable*>((*list)[0]->get_userInfo());
        // The value is compared as text because the notification in the list is a new object with
        // a table of its own, not the one that was filled above.
        EXPECT_EQ(Describe(read->get_Item(rt::StringNew("v"))), c.readBack) << c.name;
    }
    // A received remote notification's data and date reach its script record alike.
    AddReceivedRemoteNotification(Dict({{"blob", ak::Value::Data({4, 5})}, {"when", ak::Value::Date(1.0)}}));
    ASSERT_EQ(NotificationServices::get_remoteNotificationCount(), 1);
    // This payload has no "aps" entry at all, and its other entries still reach the user
    // information.
    auto* remote =
        reinterpret_cast<Hashtable*>(NotificationServices::GetRemoteNotification(0)->get_userInfo());
    EXPECT_EQ(Describe(remote->get_Item(rt::StringNew("blob"))), "[byte 4, byte 5]");
    // One second after the reference adds 10,000,000 ticks, and the date comes back as UTC.
    EXPECT_EQ(Describe(remote->get_Item(rt::StringNew("when"))),
              "date " + std::to_string(kReference + 10000000) + " utc");
}
} // namespace

namespace
{
TEST(PayloadJson, PayloadTextsReadIntoValuesAndWriteBack)
{
    struct Case
    {
        const char* text;
        bool reads;
        // Used only for texts that are accepted; refused ones never reach the writer.
        const char* written; // what the writer gives for the value read
    };
    // Spaces are dropped and escapes are written back as plain UTF-8: the pair d83d and de97 joins
    // to 1F697, which is the four bytes f0 9f 9a 97. The "big" number exceeds the largest 64-bit
    // integer, 9223372036854775807, so it is kept as a floating-point value. Half of a surrogate
    // pair is refused, whether it is escaped or given as raw bytes.
    const Case cases[] = {
        {R"({"aps":{"alert":"Race ready","badge":3},"level":12})", true,
         R"({"aps":{"alert":"Race ready","badge":3},"level":12})"},
        {R"( { "a" : [ 1 , 2.5 , null , true ] } )", true, R"({"a":[1,2.5,null,true]})"},
        {R"({"t":"caf\u00e9 \ud83d\ude97"})", true, "{\"t\":\"caf\xc3\xa9 \xf0\x9f\x9a\x97\"}"},
        {R"({"big":92233720368547758070})", true, R"({"big":9.2233720368547758e+19})"},
        {R"({"a":1,})", false, ""},
        {R"({"a":01})", false, ""},
        {R"({"a":"\ud800"})", false, ""},
        {R"({"a":1} x)", false, ""},
        {"\"unterminated", false, ""},
        {"{\"s\":\"\x93orn\"}", false, ""},      // not UTF-8
        {"{\"s\":\"\xc0\xaf\"}", false, ""},     // an overlong form
        {"{\"s\":\"\xed\xa0\x80\"}", false, ""}, // a surrogate
        {"{\"s\":\"\xc3\xa9\"}", true, "{\"s\":\"\xc3\xa9\"}"},
        {"", false, ""},
    };
    for (const Case& c : cases)
    {
        // A new value for each text keeps the result of one read from being taken for that of the
        // next.
        ak::Value value;
        EXPECT_EQ(ak::ReadPayloadJson(c.text, &value), c.reads) << c.text;
        if (c.reads)
        {
            EXPECT_EQ(ak::WritePayloadJson(value), c.written) << c.text;
        }
    }
    // Nesting deeper than 64 is refused.
    std::string deep(65, '[');
    // The brackets match, so the text is well formed and only its depth of 65 can be the reason
    // for the refusal.
    deep += std::string(65, ']');
    ak::Value value;
    EXPECT_FALSE(ak::ReadPayloadJson(deep, &value));
    // The limit is inclusive: 64 levels are still read. It also shows that the outermost value may
    // be an array and need not be an object.
    EXPECT_TRUE(ak::ReadPayloadJson(std::string(64, '[') + std::string(64, ']'), &value));
}
} // namespace
