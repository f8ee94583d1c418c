// The challenge schedule: the per-date table before the per-weekday one, short entries falling back,
// both files fetched through the asset service and deciphered, and damaged files that leave their table
// unloaded with one log line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/core/SaveCipher.h"
#include "game/core/tests/GameTestNative.h"
#include "game/liveops/ChallengeSchedule.h"
#include "game/services/LocalAssetService.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/RemoteContentLoader.h"
#include "platform/runtime/lib/Encoding.h"

namespace
{
namespace fs = std::filesystem;

// 2024-03-13 is a Wednesday.
const rt::DateTime kWednesday = rt::DateTime::Create(2024, 3, 13);

// The dates table is keyed by the decimal tick count, so an entry is found only for exactly the
// same instant, time of day included.
std::string Ticks(rt::DateTime date)
{
    return std::to_string(date.get_Ticks());
}

// The enciphered data-file form of a text: the SHA-1 of the ciphertext, then the ciphertext.
std::string Encipher(const std::string& text, const char* keyText)
{
    auto* cipher = rt::NewObject<SaveCipher>(rt::StringNew(keyText));
    rt::Array<uint8_t>* plain = rt::Encoding::get_UTF8()->GetBytes(rt::StringNew(text.c_str()));
    rt::Array<uint8_t>* sealed = cipher->Encrypt(plain);
    rt::Array<uint8_t>* digest = SaveCipher::ComputeHash(sealed);
    // A SHA-1 digest is 20 bytes long, so the ciphertext starts at offset 20. Both parts are
    // copied by length because binary data may contain zero bytes.
    std::string bytes(reinterpret_cast<const char*>(digest->Data()), 20);
    bytes.append(reinterpret_cast<const char*>(sealed->Data()), static_cast<size_t>(sealed->Length()));
    return bytes;
}

class ChallengeScheduleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The service manager's fields are static and outlive a test, so they are reset before and
        // after each one: a handler still waiting, or a pointer to a test's local service, must
        // not reach the next test.
        gametest::ResetEngine();
        OnlineServicesManager::s_isStarted = false;
        OnlineServicesManager::s_servicesReady = nullptr;
        OnlineServicesManager::s_assets = nullptr;
        gametest::LogLines().clear();
    }
    void TearDown() override
    {
        OnlineServicesManager::s_isStarted = false;
        OnlineServicesManager::s_servicesReady = nullptr;
        OnlineServicesManager::s_assets = nullptr;
        gametest::ResetEngine();
    }
    // Hands plain JSON straight to the two load callbacks, so parsing and lookup run without
    // services, files or cipher.
    static ChallengeSchedule* Schedule(const char* dates, const char* weekdays)
    {
        auto* schedule = rt::NewObject<ChallengeSchedule>();
        schedule->OnDatesLoaded(rt::StringNew(dates));
        schedule->OnWeekdaysLoaded(rt::StringNew(weekdays));
        return schedule;
    }
};

TEST_F(ChallengeScheduleTest, DatesComeBeforeWeekdaysAndShortEntriesFallBack)
{
    // Weekday keys count from Sunday as 0, so Wednesday is 3. Slot 2 on Wednesday is past the end
    // of [4] and then of [5], which leaves 0. Friday's date entry is keyed at 03:00, so midnight
    // misses it and slot 1 comes from weekday 5, giving 3. Eight days on is a Thursday without a
    // date entry, so weekday 4 gives 4. Key 9 names no weekday, yet the file still loads.
    const std::string dates = "{\"" + Ticks(kWednesday) + "\": [4], \"" + Ticks(kWednesday.AddDays(1)) +
                              "\": [6, 6, 6], \"" + Ticks(kWednesday.AddDays(2).AddHours(3)) + "\": [1, 1, 1]}";
    ChallengeSchedule* s = Schedule(dates.c_str(), R"({"3": [5], "4": [0, 4, 2], "5": [2, 3, 1], "9": [1]})");
    ASSERT_TRUE(s->IsLoaded());
    struct Case
    {
        const char* name;
        rt::DateTime date;
        int32_t slot, type;
    } cases[] = {
        {"a date entry", kWednesday, 0, 4},
        {"a short date entry falls to a short weekday entry", kWednesday, 2, 0},
        {"a full date entry", kWednesday.AddDays(1), 2, 6},
        {"a date entry at 03:00 never matches midnight", kWednesday.AddDays(2), 1, 3},
        {"the weekday table", kWednesday.AddDays(8), 1, 4},
        {"no entry for the weekday", kWednesday.AddDays(4), 0, 0},
        {"a negative slot", kWednesday, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s->GetType(c.date, c.slot), c.type) << c.name;
}

TEST_F(ChallengeScheduleTest, AnEmptyDatesFileCountsAsLoaded)
{
    ChallengeSchedule* s = Schedule("", R"({"0": [1, 2, 3]})");
    EXPECT_TRUE(s->IsLoaded());
    EXPECT_EQ(s->GetType(rt::DateTime::Create(2024, 3, 10), 2), 3) << "a Sunday";
    // The two files are treated differently when empty: dates may be missing altogether, but the
    // weekday table is required for IsLoaded.
    EXPECT_FALSE(Schedule("{}", "")->IsLoaded()) << "an empty weekday file does not load";
}

TEST_F(ChallengeScheduleTest, DamagedFilesLeaveTheirTableUnloadedWithOneLogLine)
{
    const std::string day = Ticks(kWednesday);
    // Each row damages at most one file, which shows that the two flags are independent. The dates
    // key "1" is valid because it is a count of one tick. "1" and "01" are different JSON names
    // but the same integer, so they collide in the table, while two members both named "1" are
    // accepted.
    struct Case
    {
        std::string dates, weekdays;
        bool datesLoaded, weekdaysLoaded;
    } cases[] = {
        {"{\"" + day + "\": [1]}", "[[1, 2, 3]]", true, false}, // an array at the top
        {"not json", "{\"1\": [1]}", false, true},
        {"{\"" + day + "\": 3}", "{\"1\": [1]}", false, true},           // not an array
        {"{\"" + day + "\": [1e300]}", "{\"1\": [1]}", false, true},     // no int32
        {"{\"" + day + "\": [\"NaN\"]}", "{\"1\": [1]}", false, true},   // no number
        {"{\"tomorrow\": [1]}", "{\"1\": [1]}", false, true},            // no integer key
        {"{\"-5\": [1]}", "{\"1\": [1]}", false, true},                  // outside the date range
        {"{\"99999999999999999999\": [1]}", "{\"1\": [1]}", false, true}, // outside 64 bits
        {"{\"1\": [1]}", "{\"1\": [1], \"01\": [2]}", true, false},       // the same key twice
        {"{\"1\": [1]}", "{\"1\": [1], \"1\": [2]}", true, true},         // JSON's duplicate: the last one counts
    };
    for (const Case& c : cases)
    {
        gametest::LogLines().clear();
        ChallengeSchedule* s = Schedule(c.dates.c_str(), c.weekdays.c_str());
        EXPECT_EQ(s->m_datesLoaded, c.datesLoaded) << c.dates;
        EXPECT_EQ(s->m_weekdaysLoaded, c.weekdaysLoaded) << c.weekdays;
        // One line is expected for each table that failed, so a row with both tables loaded must
        // log nothing.
        EXPECT_EQ(gametest::LogLines().size(), (c.datesLoaded ? 0u : 1u) + (c.weekdaysLoaded ? 0u : 1u))
            << c.dates << " / " << c.weekdays;
    }
    ChallengeSchedule* partial = Schedule("", R"({"1": [3], "2": "x", "3": [4]})");
    // Two days before the Wednesday is a Monday, key 1, read before the bad member 2. GetType
    // answers from what was stored even though IsLoaded is false, so callers that need the whole
    // table must check the flag.
    EXPECT_EQ(partial->GetType(kWednesday.AddDays(-2), 0), 3) << "members before the damage stay";
    EXPECT_FALSE(partial->IsLoaded());
}

TEST_F(ChallengeScheduleTest, BothFilesComeThroughTheAssetServiceOnceTheServicesAreUp)
{
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a literal pointer.
    char pattern[] = "/tmp/game-schedule-XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    fs::create_directories(dir / "server");
    {
        // Each stream is a temporary that closes at the end of its statement, so the bytes are on
        // disk before the service reads them. The two files use different keys, and binary mode
        // keeps the ciphertext unchanged.
        std::ofstream(dir / "server" / ChallengeSchedule::kDatesFile, std::ios::binary)
            << Encipher("{\"" + Ticks(kWednesday) + "\": [6]}", ChallengeSchedule::kDatesKeyText);
        std::ofstream(dir / "server" / ChallengeSchedule::kWeekdaysFile, std::ios::binary)
            << Encipher(R"({"3": [1, 2, 3]})", ChallengeSchedule::kWeekdaysKeyText);
    }
    LocalAssetService service((dir / "server").string(), (dir / "downloads").string());
    // The manager holds only a plain pointer to this local service, so it must be cleared before
    // the service goes out of scope; TearDown clears it too when an assertion ends the test early.
    OnlineServicesManager::s_assets = &service;
    auto* schedule = rt::NewObject<ChallengeSchedule>();
    // Pumping before NotifyReady must load nothing. After it, the requests are out, but their
    // answers are delivered only by the next pump.
    OnlineServicesManager::PumpServices();
    EXPECT_FALSE(schedule->IsLoaded()) << "waits for the services";
    OnlineServicesManager::NotifyReady();
    EXPECT_FALSE(schedule->IsLoaded()) << "answers come in the pump";
    OnlineServicesManager::PumpServices();
    ASSERT_TRUE(schedule->IsLoaded());
    EXPECT_EQ(schedule->GetType(kWednesday, 0), 6);
    // The date entry has one slot, so slot 2 falls back to the third value of weekday 3, which
    // proves that both files were deciphered.
    EXPECT_EQ(schedule->GetType(kWednesday, 2), 3);

    // A file enciphered under another key, and one the server does not have, fail their load.
    std::ofstream(dir / "server" / ChallengeSchedule::kDatesFile, std::ios::binary)
        << Encipher("{}", "another key");
    // The digest covers the ciphertext, so it matches under the wrong key as well and cannot by
    // itself reveal the mismatch. The weekday file was fetched earlier in this test, yet its
    // removal from the server still makes the new load fail.
    fs::remove(dir / "server" / ChallengeSchedule::kWeekdaysFile);
    // The services are already up, so this schedule needs only a pump and no second NotifyReady.
    auto* failing = rt::NewObject<ChallengeSchedule>();
    OnlineServicesManager::PumpServices();
    EXPECT_FALSE(failing->m_datesLoaded);
    EXPECT_FALSE(failing->m_weekdaysLoaded);
    EXPECT_EQ(failing->m_datesLoader->m_onSuccess, nullptr) << "the callbacks are cleared after the answer";
    OnlineServicesManager::s_assets = nullptr;
    // With an error code, remove_all reports a failed cleanup there instead of throwing, so it
    // cannot fail the test.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}
} // namespace
