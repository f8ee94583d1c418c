/*
 * Checks calendar dates, durations, the stopwatch and the settable wall clock against fixed texts,
 * tick counts and exception class names. Dates come from Create, FromTicks or Parse, go through an
 * operation, and are compared as ticks or as the plain string that Text makes. Tests that depend
 * on a zone first open a TzScope, because local conversion follows the TZ variable of the whole
 * process; its destructor puts the earlier zone back for later tests. A wall clock that a test
 * sets likewise stays in force until it is cleared, so the test must clear it before it ends.
 */
#include "platform/runtime/lib/Time.h"
#include "platform/runtime/lib/WallClock.h"
#include "platform/runtime/lib/tests/TestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

namespace
{
using libtest::S;
using libtest::ThrownClass;
using libtest::U;
using rt::DateTime;
using rt::DateTimeKind;
using rt::TimeSpan;

// The default format stops at milliseconds, which would hide a wrong tick; the parsing test passes
// its own format with seven fraction digits.
std::string Text(DateTime d, const char* f = "yyyy-MM-dd HH:mm:ss.fff")
{
    return U(d.ToString(S(f)));
}

// Sets TZ for one test and restores it afterwards.
class TzScope
{
public:
    explicit TzScope(const char* tz)
    {
        // getenv returns a pointer into the environment, which setenv may invalidate, so the old
        // value is copied into m_old before TZ is replaced.
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", tz, 1);
        // The C library keeps the zone rules it has loaded; tzset makes it read the new TZ.
        tzset();
    }
    // An unset TZ and an empty one mean different things to the C library, so m_had decides
    // between writing the old text back and removing the variable. Scopes may nest: the inner one
    // is destroyed first and brings back the outer zone.
    ~TzScope()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST(DateTime, TicksComponentsAndKinds)
{
    EXPECT_EQ(DateTime::Create(1970, 1, 1).get_Ticks(), rt::kUnixEpochTicks);
    // Ticks count from midnight on 1 January of year 1, so that date is zero and a negative count
    // is out of range, as the last check of this test shows.
    EXPECT_EQ(DateTime::Create(1, 1, 1).get_Ticks(), 0);
    EXPECT_EQ(DateTime::get_MaxValue().get_Ticks(), rt::kMaxDateTicks);
    const DateTime d = DateTime::Create(2024, 2, 29, 13, 45, 30, 250, DateTimeKind::Utc);
    EXPECT_EQ(d.get_Year(), 2024);
    EXPECT_EQ(d.get_Month(), 2);
    EXPECT_EQ(d.get_Day(), 29);
    // 31 days of January plus 29 of February.
    EXPECT_EQ(d.get_DayOfYear(), 60);
    EXPECT_EQ(d.get_DayOfWeek(), rt::DayOfWeek::Thursday);
    EXPECT_EQ(d.get_Hour(), 13);
    EXPECT_EQ(d.get_Millisecond(), 250);
    EXPECT_EQ(d.get_Kind(), DateTimeKind::Utc);
    EXPECT_EQ(Text(d.get_Date()), "2024-02-29 00:00:00.000");
    EXPECT_EQ(DateTime::SpecifyKind(d, DateTimeKind::Local).get_Kind(), DateTimeKind::Local);
    // Equality compares the instant's ticks and ignores the kind, so a Utc and an Unspecified date
    // with the same ticks are equal.
    EXPECT_TRUE(d.Equals(DateTime::SpecifyKind(d, DateTimeKind::Unspecified)));
    EXPECT_EQ(Text(DateTime::Create(2000, 12, 31, 23, 59, 59)), "2000-12-31 23:59:59.000");
    EXPECT_EQ(Text(DateTime::Create(1900, 3, 1)), "1900-03-01 00:00:00.000");
    // "o" writes seven fraction digits, so 250 ms becomes .2500000, and the Utc kind adds the Z.
    EXPECT_EQ(U(d.ToString(S("o"))), "2024-02-29T13:45:30.2500000Z");
    // Single d, M and h are not padded, h runs on the 12-hour clock, and quoted text is copied as
    // it is: 13:45 becomes 1:45 PM.
    EXPECT_EQ(U(d.ToString(S("h:mm tt 'at' d/M/yy"))), "1:45 PM at 29/2/24");
    // A null format selects the month-first general form, which drops the fraction.
    EXPECT_EQ(U(d.ToString(nullptr)), "02/29/2024 13:45:30");

    // Out-of-range parts are refused, not carried over: 29 February 2023 does not become 1 March,
    // and hour 24 does not become the next day.
    EXPECT_EQ(ThrownClass([] { DateTime::Create(2023, 2, 29); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(ThrownClass([] { DateTime::Create(2023, 13, 1); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(ThrownClass([] { DateTime::Create(0, 1, 1); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(ThrownClass([] { DateTime::Create(2023, 1, 1, 24); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(ThrownClass([] { DateTime::FromTicks(-1); }), "ArgumentOutOfRangeException");
}

TEST(DateTime, CalendarArithmetic)
{
    struct Case
    {
        DateTime start;
        int32_t years;
        int32_t months;
        const char* expected;
    };
    // When the target month is too short, the day is clamped to its last day: 31 January plus one
    // month gives 29 February in 2024 and 28 February in 2023. The year is carried in both
    // directions: January 2024 minus 13 months is December 2022.
    const Case cases[] = {
        {DateTime::Create(2024, 2, 29), 1, 0, "2025-02-28"},
        {DateTime::Create(2024, 2, 29), 4, 0, "2028-02-29"},
        {DateTime::Create(2024, 2, 29), -1, 0, "2023-02-28"},
        {DateTime::Create(2024, 1, 31), 0, 1, "2024-02-29"},
        {DateTime::Create(2023, 1, 31), 0, 1, "2023-02-28"},
        {DateTime::Create(2024, 3, 31), 0, -1, "2024-02-29"},
        {DateTime::Create(2024, 1, 15), 0, -13, "2022-12-15"},
        {DateTime::Create(2024, 12, 15), 0, 1, "2025-01-15"},
        {DateTime::Create(2024, 5, 31), 0, -12, "2023-05-31"},
    };
    for (const Case& c : cases)
    {
        // A row uses either years or months: a nonzero years picks AddYears, and months is then
        // not read.
        const DateTime r = c.years ? c.start.AddYears(c.years) : c.start.AddMonths(c.months);
        EXPECT_EQ(Text(r, "yyyy-MM-dd"), c.expected);
    }
    const DateTime d = DateTime::Create(2024, 12, 31, 23, 0, 0);
    EXPECT_EQ(Text(d.AddHours(1.5)), "2025-01-01 00:30:00.000");
    // 2024 has 366 days, so going back that many lands on the same day of the year before.
    EXPECT_EQ(Text(d.AddDays(-366)), "2023-12-31 23:00:00.000");
    EXPECT_EQ(Text(d.AddMilliseconds(0.6)), "2024-12-31 23:00:00.001"); // rounded to the millisecond
    // Minus 0.4 ms rounds to zero, so the date does not slip back to 22:59:59.999.
    EXPECT_EQ(Text(d.AddSeconds(-0.0004)), "2024-12-31 23:00:00.000");
    // From midnight on the 30th to 23:00 on the 31st is 24 + 23 hours.
    EXPECT_EQ(d.Subtract(DateTime::Create(2024, 12, 30)).get_TotalHours(), 47.0);
    // Results past either end of the range throw instead of wrapping around or sticking at the
    // limit.
    EXPECT_EQ(ThrownClass([] { DateTime::get_MaxValue().AddTicks(1); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(ThrownClass([] { DateTime::Create(9999, 12, 1).AddMonths(1); }), "ArgumentOutOfRangeException");
    EXPECT_EQ(ThrownClass([] { DateTime::get_MinValue().AddDays(-1); }), "ArgumentOutOfRangeException");
}

TEST(DateTime, UtcConversionWithTimeZone)
{
    TzScope tz("Europe/Berlin");
    // Winter (UTC+1) and summer (UTC+2) offsets, and both directions.
    const DateTime winter = DateTime::Create(2024, 1, 15, 12, 0, 0, 0, DateTimeKind::Utc);
    const DateTime summer = DateTime::Create(2024, 7, 15, 12, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(Text(winter.ToLocalTime()), "2024-01-15 13:00:00.000");
    EXPECT_EQ(winter.ToLocalTime().get_Kind(), DateTimeKind::Local);
    EXPECT_EQ(Text(summer.ToLocalTime()), "2024-07-15 14:00:00.000");
    // The return trip works because ToLocalTime marks its result Local, which tells
    // ToUniversalTime to take the two hours off again.
    EXPECT_EQ(Text(summer.ToLocalTime().ToUniversalTime()), "2024-07-15 12:00:00.000");
    EXPECT_EQ(summer.ToLocalTime().ToUniversalTime().get_Kind(), DateTimeKind::Utc);
    // Unspecified is local for ToUniversalTime and UTC for ToLocalTime.
    const DateTime plain = DateTime::Create(2024, 1, 15, 12, 0, 0);
    EXPECT_EQ(Text(plain.ToUniversalTime()), "2024-01-15 11:00:00.000");
    EXPECT_EQ(Text(plain.ToLocalTime()), "2024-01-15 13:00:00.000");
    EXPECT_EQ(Text(winter.ToUniversalTime()), "2024-01-15 12:00:00.000"); // already UTC
    EXPECT_EQ(U(winter.ToLocalTime().ToString(S("o"))), "2024-01-15T13:00:00.0000000+01:00");
    EXPECT_EQ(DateTime::FromUnixSeconds(86400).get_Ticks(), rt::kUnixEpochTicks + rt::kTicksPerDay);
    // ToUnixSeconds takes the kind into account: 14:00 Local in Berlin and 12:00 Utc are the same
    // instant and give the same count.
    EXPECT_EQ(summer.ToLocalTime().ToUnixSeconds(), summer.ToUnixSeconds());

    // Now and UtcNow agree with the C library's clock.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const DateTime now = DateTime::get_UtcNow();
    const int64_t after = static_cast<int64_t>(std::time(nullptr));
    // time() reads the coarse clock, which may trail the precise one by a tick across a second boundary.
    EXPECT_GE(now.ToUnixSeconds(), before);
    EXPECT_LE(now.ToUnixSeconds(), after + 1);
    EXPECT_EQ(DateTime::get_Now().get_Kind(), DateTimeKind::Local);
    // The two clock reads happen at different moments, so a few seconds of difference are allowed;
    // a missed zone conversion would show as at least 3600.
    EXPECT_LE(std::llabs(DateTime::get_Now().ToUnixSeconds() - now.ToUnixSeconds()), 5);

    // Changing the zone within one test shows that offsets are not kept from the first one: 12:00
    // UTC plus nine hours is 21:00.
    TzScope tokyo("Asia/Tokyo");
    EXPECT_EQ(Text(winter.ToLocalTime()), "2024-01-15 21:00:00.000");
}

// A wall clock set to stand at an instant: UtcNow, Now (on the zone's calendar, the zone's offset of that
// instant) and Today read it until it is cleared, then the system clock again.
TEST(DateTime, AFixedWallClockIsWhatNowReads)
{
    TzScope tz("America/New_York");
    // New York is still on winter time here (UTC-5), as its clocks go forward later that same day.
    // The instant lies on different dates in UTC and in New York, so a Today taken from the UTC
    // date would fail.
    rt::SetWallClockSeconds(1710046790); // 2024-03-10 04:59:50 UTC, 23:59:50 of the 9th in New York
    EXPECT_EQ(Text(DateTime::get_UtcNow()), "2024-03-10 04:59:50.000");
    EXPECT_EQ(Text(DateTime::get_Now()), "2024-03-09 23:59:50.000");
    EXPECT_EQ(Text(DateTime::get_Today()), "2024-03-09 00:00:00.000");
    EXPECT_EQ(DateTime::get_UtcNow().ToUnixSeconds(), 1710046790);
    // EXPECT checks do not leave the test when they fail, so this line is still reached and later
    // tests get the system clock back.
    rt::ClearWallClock();
    EXPECT_GE(DateTime::get_UtcNow().ToUnixSeconds(), static_cast<int64_t>(std::time(nullptr)) - 1);
}

TEST(TimeSpan, FactoriesComponentsAndText)
{
    const TimeSpan t = TimeSpan::Create(1, 2, 3, 4, 5);
    EXPECT_EQ(t.get_Days(), 1);
    EXPECT_EQ(t.get_Hours(), 2);
    EXPECT_EQ(t.get_Minutes(), 3);
    EXPECT_EQ(t.get_Seconds(), 4);
    EXPECT_EQ(t.get_Milliseconds(), 5);
    // The text is days, a dot, then the time with seven fraction digits; a zero day part and a
    // zero fraction are left out, as with 01:30:00 below.
    EXPECT_EQ(U(t.ToString()), "1.02:03:04.0050000");
    EXPECT_EQ(U(t.Negate().ToString()), "-1.02:03:04.0050000");
    EXPECT_EQ(U(TimeSpan::FromMinutes(90).ToString()), "01:30:00");
    // 1.0005 s is 1000.5 ms, which rounds up to 1001 ms, at 10,000 ticks each.
    EXPECT_EQ(TimeSpan::FromSeconds(1.0005).get_Ticks(), 10010000); // rounded to whole milliseconds
    EXPECT_EQ(TimeSpan::FromSeconds(-1.5).get_TotalMilliseconds(), -1500.0);
    EXPECT_EQ(TimeSpan::FromDays(0.5).get_TotalHours(), 12.0);
    // NaN is a bad argument, while a number too large for the tick count is an overflow; the two
    // throw different classes.
    EXPECT_EQ(ThrownClass([] { TimeSpan::FromSeconds(NAN); }), "ArgumentException");
    EXPECT_EQ(ThrownClass([] { TimeSpan::FromDays(1e300); }), "OverflowException");
    EXPECT_EQ(ThrownClass([] { TimeSpan::FromTicks(INT64_MAX).Add(TimeSpan::FromTicks(1)); }),
              "OverflowException");
    EXPECT_EQ(TimeSpan::FromTicks(-5).Duration().get_Ticks(), 5);
}

TEST(Stopwatch, StartStopAccumulates)
{
    rt::Stopwatch* s = rt::Stopwatch::StartNew();
    EXPECT_TRUE(s->get_IsRunning());
    const int64_t a = s->get_ElapsedTicks();
    s->Stop();
    const int64_t b = s->get_ElapsedTicks();
    EXPECT_GE(b, a);
    EXPECT_EQ(s->get_ElapsedTicks(), b); // stopped: no more time accumulates
    // Start after Stop resumes from the time already gathered, so the reading cannot fall below b.
    // Only Reset goes back to zero, and it also stops a running watch.
    s->Start();
    EXPECT_GE(s->get_ElapsedTicks(), b);
    s->Reset();
    EXPECT_FALSE(s->get_IsRunning());
    EXPECT_EQ(s->get_ElapsedMilliseconds(), 0);
    // The classes are looked up by namespace and name, not by their C++ names.
    EXPECT_NE(rt::ClassFromName("System.Diagnostics", "Stopwatch"), nullptr);
    EXPECT_NE(rt::ClassFromName("System", "DateTimeKind"), nullptr);
}

} // namespace

// Parse is strict about form: dashed dates need two-digit months and days, while slashed dates are
// month first and may use single digits. This test stands after the unnamed namespace, whose
// helpers stay visible to the rest of the source file.
TEST(DateTime, ParsesTheInvariantRoundTripForms)
{
    TzScope tz("Europe/Berlin"); // offsets convert to this local time
    struct Case
    {
        const char* text;
        const char* expected; // "yyyy-MM-dd HH:mm:ss.fffffff"
        DateTimeKind kind;
    };
    // The suffix decides the kind: Z gives Utc with the time unchanged, an offset gives Local
    // after conversion to the Berlin zone, and no suffix gives Unspecified. Fraction digits past
    // the seventh are cut off, not rounded: .123456789 becomes .1234567, where rounding would give
    // .1234568.
    const Case cases[] = {
        {"2024-03-05T07:08:09.1234567", "2024-03-05 07:08:09.1234567", DateTimeKind::Unspecified},
        {"2024-03-05T07:08:09.1234567Z", "2024-03-05 07:08:09.1234567", DateTimeKind::Utc},
        {"2024-03-05T07:08:09.5+03:00", "2024-03-05 05:08:09.5000000", DateTimeKind::Local},  // 04:08 UTC
        {"2024-07-05T07:08:09-0130", "2024-07-05 10:38:09.0000000", DateTimeKind::Local},     // 08:38 UTC
        {"2024-03-05T07:08:09.123456789Z", "2024-03-05 07:08:09.1234567", DateTimeKind::Utc}, // past 7 digits
        {"2024-03-05 07:08:09", "2024-03-05 07:08:09.0000000", DateTimeKind::Unspecified},
        {"2024-03-05T07:08", "2024-03-05 07:08:00.0000000", DateTimeKind::Unspecified},
        {"  2024-02-29  ", "2024-02-29 00:00:00.0000000", DateTimeKind::Unspecified},
        {"03/05/2024 07:08:09", "2024-03-05 07:08:09.0000000", DateTimeKind::Unspecified},
        {"3/5/2024", "2024-03-05 00:00:00.0000000", DateTimeKind::Unspecified},
        {"0001-01-01T00:00:00Z", "0001-01-01 00:00:00.0000000", DateTimeKind::Utc},
        {"9999-12-31T23:59:59.9999999", "9999-12-31 23:59:59.9999999", DateTimeKind::Unspecified},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const DateTime d = DateTime::Parse(S(c.text));
        EXPECT_EQ(Text(d, "yyyy-MM-dd HH:mm:ss.fffffff"), c.expected);
        EXPECT_EQ(d.get_Kind(), c.kind);
        DateTime t;
        EXPECT_TRUE(DateTime::TryParse(S(c.text), &t));
        // The raw field is compared because Equals would accept two dates that differ in kind.
        EXPECT_EQ(t.m_dateData, d.m_dateData);
    }
    // What "o" writes reads back to the same value and kind.
    for (DateTimeKind kind : {DateTimeKind::Utc, DateTimeKind::Unspecified})
    {
        // The last seven digits of the tick count are the fraction, .1234567, so a lost digit in
        // the text would change the value.
        const DateTime d = DateTime::FromTicks(638450000001234567, kind);
        EXPECT_EQ(DateTime::Parse(d.ToString(S("o"))).m_dateData, d.m_dateData);
    }

    // These cover wrong shapes, such as a missing digit, trailing text or a T after a slashed
    // date, as well as well-formed values out of range, such as month 13 or an offset of 15 hours.
    // Digits outside ASCII are refused too.
    const char* bad[] = {
        "",
        "   ",
        "2024",
        "2024-13-01",
        "2023-02-29",
        "2024-00-10",
        "2024-01-32",
        "2024-3-05",
        "2024-03-05T24:00:00",
        "2024-03-05T07:60",
        "2024-03-05T07:08:61",
        "2024-03-05T7:08",
        "2024-03-05T07:08:09.",
        "2024-03-05T07:08:09Zx",
        "2024-03-05T07:08:09+3",
        "2024-03-05T07:08:09+15:00",
        "2024-03-05X07:08",
        "03/05/2024T07:08:09",
        "13/01/2024",
        "03/05/24",
        "03/05/2024 07:08:09Z",
        "0001-01-01T00:00:00+01:00", // before MinValue in UTC
        "2024-03-05 07:08:09 extra",
        "١٢/٠٥/2024",
    };
    for (const char* b : bad)
    {
        SCOPED_TRACE(b);
        EXPECT_EQ(ThrownClass([&] { DateTime::Parse(S(b)); }), "FormatException");
        // Starting from 5 ticks shows that a failed TryParse overwrites its output with zero
        // instead of leaving it alone.
        DateTime t = DateTime::FromTicks(5);
        EXPECT_FALSE(DateTime::TryParse(S(b), &t));
        EXPECT_EQ(t.get_Ticks(), 0);
    }
    // Null has its own exception class in Parse, while TryParse just returns false for it, as for
    // malformed text.
    EXPECT_EQ(ThrownClass([] { DateTime::Parse(nullptr); }), "ArgumentNullException");
    DateTime t;
    EXPECT_FALSE(DateTime::TryParse(nullptr, &t));
}
