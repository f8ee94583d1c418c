// Script code using TorvoEngine.iOS.LocalNotification, RemoteNotification and NotificationServices over
// the shell's bodies, registered by the player's start-up (the runtime start of this group's start-up).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Classes/NotificationUserInfo.h"
#include "Classes/Notifications.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/platform/Notifications.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "platform/appkit/Notifications.h"
#include "platform/appkit/PayloadJson.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Time.h"

namespace
{
using TorvoEngine::iOS::LocalNotification;
using TorvoEngine::iOS::NotificationServices;
using TorvoEngine::iOS::RemoteNotification;
namespace icall = TorvoEngine::icall;

std::string BodyText(rt::String* s)
{
    return s == nullptr ? std::string("<null>") : rt::StringToUtf8(s);
}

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
    ASSERT_NE(notification->m_NativeHandle, nullptr);
    EXPECT_EQ(notification->GetFireDate(), 0.0);
    EXPECT_EQ(notification->get_alertBody(), nullptr);
    notification->SetFireDate(700000000.5);
    notification->set_alertBody(rt::StringNew("Your car is built"));
    notification->set_applicationIconBadgeNumber(2);
    NotificationServices::ScheduleLocalNotification(notification);
    const std::vector<ak::LocalNotification> scheduled = ak::ScheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 1u);
    EXPECT_EQ(scheduled[0].fireDate, 700000000.5);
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
    notification->Destroy();
    EXPECT_EQ(notification->m_NativeHandle, nullptr);
    notification->Destroy(); // frees once
    // Handle 0 answers the neutral values and changes nothing.
    EXPECT_EQ(notification->GetFireDate(), 0.0);
    EXPECT_EQ(notification->get_alertBody(), nullptr);
    EXPECT_EQ(notification->get_applicationIconBadgeNumber(), 0);
    notification->set_applicationIconBadgeNumber(9);
    NotificationServices::ScheduleLocalNotification(notification);
    EXPECT_TRUE(ak::ScheduledLocalNotifications().empty());
}

TEST_F(NotificationScript, ReceivedListsAreReadByIndexWithinTheirCounts)
{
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
    AddReceivedLocalNotification(first.ToValue());
    AddReceivedLocalNotification(second.ToValue());
    ak::Value aps = ak::Value::Dictionary();
    aps.Set("alert", ak::Value("Race ready"));
    ak::Value payload = ak::Value::Dictionary();
    payload.Set("aps", aps);
    AddReceivedRemoteNotification(payload);

    EXPECT_EQ(NotificationServices::get_localNotificationCount(), 2);
    EXPECT_EQ(NotificationServices::get_remoteNotificationCount(), 1);
    struct Case
    {
        int32_t index;
        const char* outcome;
    };
    const Case cases[] = {{-1, "TorvoException: Index out of bounds."},
                          {0, "first"},
                          {1, "second"},
                          {2, "TorvoException: Index out of bounds."}};
    for (const Case& c : cases)
    {
        std::string body;
        const std::string raised = apitest::Raised(
            [&] { body = BodyText(NotificationServices::GetLocalNotification(c.index)->get_alertBody()); });
        EXPECT_EQ(raised == "no exception" ? body : raised, c.outcome) << "index " << c.index;
    }
    // Each read is a copy: changing it leaves the received entry as it was.
    LocalNotification* copy = NotificationServices::GetLocalNotification(0);
    EXPECT_EQ(copy->GetFireDate(), 10.0);
    copy->set_alertBody(rt::StringNew("changed"));
    EXPECT_EQ(BodyText(NotificationServices::GetLocalNotification(0)->get_alertBody()), "first");
    copy->Destroy();

    RemoteNotification* remote = NotificationServices::GetRemoteNotification(0);
    EXPECT_EQ(BodyText(remote->get_alertBody()), "Race ready");
    remote->Destroy();
    EXPECT_EQ(remote->m_NativeHandle, nullptr);
    EXPECT_EQ(remote->get_alertBody(), nullptr);
    EXPECT_EQ(apitest::Raised([] { NotificationServices::GetRemoteNotification(1); }), outOfBounds);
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
    EXPECT_EQ(rt::UnboxValue<int32_t>(table->get_Item(rt::StringNew("level"))), 12);
    EXPECT_EQ(rt::StringToUtf8(rt::As<rt::String>(table->get_Item(rt::StringNew("name")))), "Rusty");
    EXPECT_EQ(rt::UnboxValue<double>(table->get_Item(rt::StringNew("ratio"))), 0.5);
    EXPECT_TRUE(rt::UnboxValue<bool>(table->get_Item(rt::StringNew("gold"))));
    auto* parts = rt::As<ArrayList>(table->get_Item(rt::StringNew("parts")));
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->get_Count(), 2); // null results are skipped
    EXPECT_EQ(rt::UnboxValue<int64_t>(parts->get_Item(1)), int64_t(1) << 40);
    // And back: the same values without the skipped ones.
    ak::Value expected = info;
    expected.Remove("skipped");
    ak::Value shortened = ak::Value::Array({ak::Value("a"), ak::Value(int64_t(1) << 40)});
    expected.Set("parts", shortened);
    EXPECT_EQ(ScriptValueToPlatform(table), expected);
    // No user information reads as an empty table.
    EXPECT_EQ(UserInfoToScript(ak::Value())->get_Count(), 0);
}

TEST_F(NotificationScript, ScriptValuesOfOtherTypesAreRefused)
{
    const std::string invalid = "TorvoException: Invalid key/value type.";
    struct Case
    {
        const char* name;
        std::function<rt::Object*()> make;
        std::string outcome; // the platform value's kind and size, or the error
    };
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
             t->Add(rt::BoxValue<int32_t>(1), rt::StringNew("x"));
             return static_cast<rt::Object*>(t);
         },
         invalid},
        {"three bytes",
         [&] {
             return bytes({1, 2, 3}, false);
         },
         "array 3"},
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
                outcome = (v.GetKind() == ak::Value::Kind::Array ? "array " : "other ") +
                          std::to_string(v.Items().size());
            });
        EXPECT_EQ(raised == "no exception" ? outcome : raised, c.outcome) << c.name;
    }
    // A date becomes seconds since 2001-01-01 UTC.
    const rt::DateTime date =
        rt::DateTime::FromTicks(631139040000000000ll + 25ll * 10000000, rt::DateTimeKind::Utc);
    EXPECT_EQ(ScriptValueToPlatform(rt::BoxValue<rt::DateTime>(date)), ak::Value(25.0));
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
        const char* written; // what the writer gives for the value read
    };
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
        ak::Value value;
        EXPECT_EQ(ak::ReadPayloadJson(c.text, &value), c.reads) << c.text;
        if (c.reads)
            EXPECT_EQ(ak::WritePayloadJson(value), c.written) << c.text;
    }
    // Nesting deeper than 64 is refused.
    std::string deep(65, '[');
    deep += std::string(65, ']');
    ak::Value value;
    EXPECT_FALSE(ak::ReadPayloadJson(deep, &value));
    EXPECT_TRUE(ak::ReadPayloadJson(std::string(64, '[') + std::string(64, ']'), &value));
}
} // namespace
