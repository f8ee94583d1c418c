/*
 * Checks the byte format of pending notifications and the conversions around them, then the
 * settings store and the platform bridge's events. The format tests write the records of Sample,
 * read them back whole, and read copies damaged at fixed offsets, so changing the sample can move
 * the damage to another place. The settings and bridge tests work on static fields, which they
 * clear at both ends so that neither depends on what ran before.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "game/core/tests/GameTestNative.h"
#include "game/services/LocalNotifications.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/services/PendingNotifications.h"
#include "game/ui/UserSettings.h"

namespace
{
using notify::PendingRecord;

std::vector<PendingRecord> Sample()
{
    PendingRecord a;
    a.action = "Play";
    a.body = "Play\nYour cake is ready";
    a.fireDate = notify::DateToBinary(638000000000000000, 1, 0);
    a.repeatInterval = 16;
    a.sound = "bell.caf";
    a.userInfo = {{"_UT_ID", "3"}, {"kind", "reminder"}};
    PendingRecord b;
    // 300 is 2 * 128 + 44, stored as 0xAC 0x02, so a reader that took only one length byte would
    // fail on this record.
    b.body = std::string(300, 'x'); // a length of two 7-bit groups
    return {a, b};
}

TEST(PendingNotifications, RecordsRoundTripThroughTheFile)
{
    const std::vector<PendingRecord> records = Sample();
    const std::vector<uint8_t> bytes = notify::WritePending(records);
    std::vector<PendingRecord> back;
    std::string error;
    // Both checks are fatal because the lines below index back[0] and back[1].
    ASSERT_TRUE(notify::ReadPending(bytes.data(), bytes.size(), back, &error)) << error;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].body, records[0].body);
    EXPECT_EQ(back[0].fireDate, records[0].fireDate);
    EXPECT_EQ(back[0].repeatInterval, 16);
    EXPECT_EQ(back[0].userInfo, records[0].userInfo);
    EXPECT_EQ(back[1].body.size(), 300u);
    EXPECT_EQ(back[1].fireDate, 0);
}

TEST(PendingNotifications, DamagedFilesKeepWhatWasReadAndNeverTrustACount)
{
    const std::vector<uint8_t> good = notify::WritePending(Sample());
    // The count is the first four bytes, low byte first: 2000000000 (0x77359400) becomes 00 94 35
    // 77. The unsigned cast turns -1 into four 0xFF bytes.
    auto withCount = [&](int32_t count)
    {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[size_t(i)] = uint8_t(uint32_t(count) >> (8 * i));
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t kept;
    };
    std::vector<uint8_t> longText = good;
    // FF FF 7F reads as 2^21 - 1 = 2097151 bytes, whereas the longest text in the sample has 300.
    longText[4] = 0xFF; // the first text's length runs past the file
    longText[5] = 0xFF;
    longText[6] = 0x7F;
    // The huge count is refused before any record is kept, though two intact ones follow; a count
    // of 3 keeps both and fails on the third. The second record holds 300 bytes of text, so
    // cutting 100 does not reach the first.
    const Case cases[] = {
        {"empty", {}, 0},
        {"a count of two thousand million", withCount(2000000000), 0},
        {"a negative count", withCount(-1), 0},
        {"cut inside the second record", std::vector<uint8_t>(good.begin(), good.end() - 100), 1},
        {"a text past the end", longText, 0},
        {"one record more than written", withCount(3), 2},
    };
    for (const Case& c : cases)
    {
        std::vector<PendingRecord> back;
        std::string error;
        // False does not mean an empty result: records completed before the damage stay in the
        // list.
        EXPECT_FALSE(notify::ReadPending(c.bytes.data(), c.bytes.size(), back, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(back.size(), c.kept) << c.name;
    }
}

TEST(PendingNotifications, RepeatIntervalsPickTheirCalendarUnit)
{
    struct Case
    {
        int32_t seconds;
        int32_t unit;
        bool tooLong;
    };
    // Several rows sit on both sides of a step: 179 still gives 64 and 180 gives 32; 94607999
    // gives 4 and one second more gives 2 with the flag set. The unit codes do not grow with the
    // span (16, then 256, then 8), so they cannot be compared by size.
    const Case cases[] = {
        {2, 128, false},          {3, 64, false},           {60, 64, false},        {179, 64, false},
        {180, 32, false},         {3600, 32, false},        {10800, 16, false},     {86400, 16, false},
        {259200, 256, false},     {604800, 256, false},     {1814400, 8, false},    {2592000, 8, false},
        {5356800, 2048, false},   {7862400, 2048, false},   {15811200, 4, false},   {31536000, 4, false},
        {94607999, 4, false},     {94608000, 2, true},      {INT32_MAX, 2, true},
    };
    for (const Case& c : cases)
    {
        bool tooLong = false;
        EXPECT_EQ(notify::RepeatUnitFor(c.seconds, &tooLong), c.unit) << c.seconds;
        EXPECT_EQ(tooLong, c.tooLong) << c.seconds;
    }
}

TEST(PendingNotifications, LocalDatesKeepTheirUniversalTicks)
{
    int64_t ticks = 0;
    int32_t kind = 0;
    // Kind 2 keeps the third argument, so 900 comes back and 500 is dropped; kind 1 below keeps
    // the first.
    notify::DateFromBinary(notify::DateToBinary(500, 2, 900), &ticks, &kind);
    EXPECT_EQ(ticks, 900);
    EXPECT_EQ(kind, 2);
    notify::DateFromBinary(notify::DateToBinary(500, 1, 0), &ticks, &kind);
    EXPECT_EQ(ticks, 500);
    EXPECT_EQ(kind, 1);
}

TEST(ScriptUtilConversions, SecondsAndUnits)
{
    const rt::DateTime now = rt::DateTime::FromTicks(638000000000000000, rt::DateTimeKind::Utc);
    struct Case
    {
        double secondsAhead;
        int32_t seconds;
    };
    // Fractions are cut toward zero: -0.5 gives 0 and -1.5 gives -1, where rounding down would
    // give -1 and -2. A day gives 86400, the whole span and not its seconds part.
    const Case cases[] = {{90.9, 90}, {-0.5, 0}, {-1.5, -1}, {0.0, 0}, {86400.0, 86400}};
    for (const Case& c : cases)
        EXPECT_EQ(ScriptUtil::SecondsBetween(now.AddSeconds(c.secondsAhead), now), c.seconds) << c.secondsAhead;
    EXPECT_EQ(ScriptUtil::MinutesToSeconds(3), 180);
    EXPECT_EQ(ScriptUtil::HoursToSeconds(2), 7200);
    EXPECT_EQ(ScriptUtil::DaysToSeconds(3), 259200);
    EXPECT_EQ(ScriptUtil::WeeksToSeconds(1), 604800);
}

TEST(ScriptUtilConversions, TokensTitlesAndSoundNames)
{
    // The service writes lower-case hex (the native plug-in's own text is upper-case).
    EXPECT_EQ(LocalNotifications::FormatDeviceToken(std::string("\x0A\x1B\xFF", 3), 1), "0a1bff");
    // Flag 0 gives Base64: the bytes 0A 1B FF split into the 6-bit values 2, 33, 47 and 63, which
    // are C, h, v and /.
    EXPECT_EQ(LocalNotifications::FormatDeviceToken(std::string("\x0A\x1B\xFF", 3), 0), "Chv/");
    std::string title, body;
    LocalNotifications::SplitTitle("Cake\nIt is ready\nnow", &title, &body);
    EXPECT_EQ(title, "Cake");
    EXPECT_EQ(body, "It is ready\nnow");
    // Without a line break the whole text is the body, and the title left from the call above must
    // be emptied.
    LocalNotifications::SplitTitle("Only a body", &title, &body);
    EXPECT_EQ(title, "");
    EXPECT_EQ(body, "Only a body");
    // The default sound name comes from the engine, so it is fixed here; a sound equal to it turns
    // into an empty name.
    gametest::ReplaceBody<TorvoEngine::icall::Id::LocalNotification_get_defaultSoundName>(
        []() -> rt::String* { return rt::StringNew("default"); });
    EXPECT_EQ(LocalNotifications::StripSoundSuffix("bell.caf"), "bell");
    EXPECT_EQ(LocalNotifications::StripSoundSuffix("default"), "");
    EXPECT_EQ(LocalNotifications::StripSoundSuffix(""), "");
}

// The fuzz target's starting corpus (fuzz/corpus/game_pending_notifications came from here, with
// TORVO_WRITE_PENDING_CORPUS naming the folder): the writer's own files and damaged copies.
TEST(PendingNotifications, Corpus)
{
    const std::vector<uint8_t> good = notify::WritePending(Sample());
    const std::vector<std::vector<uint8_t>> seeds = {
        good, notify::WritePending({Sample()[0]}), std::vector<uint8_t>(good.begin(), good.begin() + 30),
        std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F}};
    const char* folder = std::getenv("TORVO_WRITE_PENDING_CORPUS");
    int n = 0;
    for (const auto& seed : seeds)
    {
        std::vector<PendingRecord> back;
        notify::ReadPending(seed.data(), seed.size(), back, nullptr);
        // Without the variable each seed is only read, to show that the reader returns from it;
        // the outcome is ignored, as damaged seeds are expected to fail.
        if (folder == nullptr)
            continue;
        const std::string path = std::string(folder) + "/seed-" + std::to_string(n++);
        if (FILE* file = std::fopen(path.c_str(), "wb"))
        {
            std::fwrite(seed.data(), 1, seed.size(), file);
            std::fclose(file);
        }
    }
    std::vector<PendingRecord> back;
    EXPECT_TRUE(notify::ReadPending(good.data(), good.size(), back, nullptr));
}
} // namespace

namespace
{
TEST(UserSettingsAccess, DeletionsReachTheFileOnlyWithSaveAndReloadReadsTheFileAgain)
{
    gametest::FreshProgressFolder();
    UserSettings::s_store = nullptr;
    rt::String* mute = rt::StringNew("audioMuted");
    rt::String* other = rt::StringNew("other");
    EXPECT_FALSE(UserSettings::GetBool(mute, false));
    EXPECT_TRUE(UserSettings::GetBool(mute, true)); // never written: the default
    // The setters reach the file without Save: after the unsaved deletion below, Reload finds true
    // again.
    UserSettings::SetBool(mute, true);
    UserSettings::SetInt(other, 4);
    UserSettings::DeleteKey(mute);
    EXPECT_FALSE(UserSettings::HasKey(mute));
    // Not saved: reloading brings the file's value back.
    UserSettings::Reload();
    EXPECT_TRUE(UserSettings::GetBool(mute, false));
    UserSettings::DeleteAll();
    UserSettings::Save();
    UserSettings::Reload();
    EXPECT_FALSE(UserSettings::HasKey(mute));
    EXPECT_FALSE(UserSettings::HasKey(other));
    UserSettings::s_store = nullptr;
}
} // namespace

namespace
{
// The handler is a plain function with no captures, so it finds its list through this pointer,
// which refers to a local of the test.
std::vector<std::string>* g_heard = nullptr;
void OnBridgeText(rt::String* text)
{
    g_heard->push_back(rt::StringToUtf8(text));
}

// The bridge's events: a callback with no subscriber does nothing; a handler added twice runs twice and
// removing it once leaves one; without the native plug-in (the unit tests link none) no token is known.
TEST(PlatformServicesBridge, CallbacksReachTheSubscribersInOrder)
{
    std::vector<std::string> heard;
    g_heard = &heard;
    PlatformServices::s_deviceTokenReceived = nullptr;
    PlatformServices::s_remoteNotificationReceived = nullptr;
    PlatformServices::OnDeviceToken(rt::StringNew("0AFF"));
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(PlatformServices::GetDeviceToken(), nullptr);
    TextHandler* handler = rt::NewDelegate<TextHandler, &OnBridgeText>(nullptr);
    PlatformServices::add_DeviceTokenReceived(handler);
    PlatformServices::add_DeviceTokenReceived(handler);
    PlatformServices::OnDeviceToken(rt::StringNew("0AFF"));
    EXPECT_EQ(heard, (std::vector<std::string>{"0AFF", "0AFF"}));
    PlatformServices::remove_DeviceTokenReceived(handler);
    heard.clear();
    PlatformServices::OnDeviceToken(rt::StringNew("1B"));
    EXPECT_EQ(heard, (std::vector<std::string>{"1B"}));
    PlatformServices::add_RemoteNotificationReceived(handler);
    heard.clear();
    PlatformServices::OnRemoteNotification(rt::StringNew(R"({"body":"Hi","clicked":true})"));
    EXPECT_EQ(heard, (std::vector<std::string>{R"({"body":"Hi","clicked":true})"}));
    // The subscribers must go before `heard` does, or a later callback would write through g_heard
    // into a dead vector.
    PlatformServices::s_deviceTokenReceived = nullptr;
    PlatformServices::s_remoteNotificationReceived = nullptr;
}
} // namespace
