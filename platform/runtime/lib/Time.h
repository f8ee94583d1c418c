// System.DateTime, System.TimeSpan, System.DateTimeKind and System.Diagnostics.Stopwatch.
// Ticks are 100 ns since 0001-01-01 00:00; local time comes from the system time-zone data
// (the TZ environment variable).
#pragma once

#include "platform/runtime/Runtime.h"

namespace rt
{

inline constexpr int64_t kTicksPerMillisecond = 10000;
inline constexpr int64_t kTicksPerSecond = 10000000;
inline constexpr int64_t kTicksPerMinute = 600000000;
inline constexpr int64_t kTicksPerHour = 36000000000;
inline constexpr int64_t kTicksPerDay = 864000000000;
inline constexpr int64_t kUnixEpochTicks = 621355968000000000; // 1970-01-01
inline constexpr int64_t kMaxDateTicks = 3155378975999999999;  // 9999-12-31 23:59:59.9999999

// System.TimeSpan
struct TimeSpan
{
    int64_t m_ticks; // "_ticks"

    static TimeSpan FromTicks(int64_t ticks) { return TimeSpan{ticks}; }
    // The double forms round to whole milliseconds; NaN raises ArgumentException, values out of
    // range OverflowException.
    static TimeSpan FromDays(double value);
    static TimeSpan FromHours(double value);
    static TimeSpan FromMinutes(double value);
    static TimeSpan FromSeconds(double value);
    static TimeSpan FromMilliseconds(double value);
    static TimeSpan Create(int32_t days, int32_t hours, int32_t minutes, int32_t seconds,
                           int32_t milliseconds = 0);

    int64_t get_Ticks() const { return m_ticks; }
    int32_t get_Days() const { return static_cast<int32_t>(m_ticks / kTicksPerDay); }
    int32_t get_Hours() const { return static_cast<int32_t>(m_ticks / kTicksPerHour % 24); }
    int32_t get_Minutes() const { return static_cast<int32_t>(m_ticks / kTicksPerMinute % 60); }
    int32_t get_Seconds() const { return static_cast<int32_t>(m_ticks / kTicksPerSecond % 60); }
    int32_t get_Milliseconds() const { return static_cast<int32_t>(m_ticks / kTicksPerMillisecond % 1000); }
    double get_TotalDays() const { return static_cast<double>(m_ticks) / kTicksPerDay; }
    double get_TotalHours() const { return static_cast<double>(m_ticks) / kTicksPerHour; }
    double get_TotalMinutes() const { return static_cast<double>(m_ticks) / kTicksPerMinute; }
    double get_TotalSeconds() const { return static_cast<double>(m_ticks) / kTicksPerSecond; }
    double get_TotalMilliseconds() const;
    TimeSpan Add(TimeSpan other) const; // OverflowException on overflow
    TimeSpan Subtract(TimeSpan other) const;
    TimeSpan Negate() const;
    TimeSpan Duration() const;
    int32_t CompareTo(TimeSpan other) const
    {
        return m_ticks < other.m_ticks ? -1 : (m_ticks > other.m_ticks);
    }
    bool operator==(const TimeSpan&) const = default;
    // "[-][d.]hh:mm:ss[.fffffff]"
    String* ToString() const;
    static Class* RtInstantiate();
};

// System.DateTimeKind
enum class DateTimeKind : int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

// System.DayOfWeek
enum class DayOfWeek : int32_t
{
    Sunday = 0,
    Monday,
    Tuesday,
    Wednesday,
    Thursday,
    Friday,
    Saturday,
};

// System.DateTime: ticks in the low 62 bits, the kind in the top two.
struct DateTime
{
    uint64_t m_dateData; // "dateData"

    // Out-of-range ticks or components raise ArgumentOutOfRangeException.
    static DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    static DateTime Create(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
                           int32_t second = 0, int32_t millisecond = 0,
                           DateTimeKind kind = DateTimeKind::Unspecified);
    static DateTime get_Now();
    static DateTime get_UtcNow();
    static DateTime get_Today();
    static DateTime get_MinValue() { return DateTime{0}; }
    static DateTime get_MaxValue() { return DateTime{static_cast<uint64_t>(kMaxDateTicks)}; }
    static bool IsLeapYear(int32_t year);
    static int32_t DaysInMonth(int32_t year, int32_t month);
    // From seconds since 1970 (UTC).
    static DateTime FromUnixSeconds(int64_t seconds);

    int64_t get_Ticks() const { return static_cast<int64_t>(m_dateData & 0x3FFFFFFFFFFFFFFFull); }
    DateTimeKind get_Kind() const { return static_cast<DateTimeKind>(m_dateData >> 62); }
    int32_t get_Year() const;
    int32_t get_Month() const;
    int32_t get_Day() const;
    int32_t get_DayOfYear() const;
    DayOfWeek get_DayOfWeek() const;
    int32_t get_Hour() const { return static_cast<int32_t>(get_Ticks() / kTicksPerHour % 24); }
    int32_t get_Minute() const { return static_cast<int32_t>(get_Ticks() / kTicksPerMinute % 60); }
    int32_t get_Second() const { return static_cast<int32_t>(get_Ticks() / kTicksPerSecond % 60); }
    int32_t get_Millisecond() const
    {
        return static_cast<int32_t>(get_Ticks() / kTicksPerMillisecond % 1000);
    }
    DateTime get_Date() const;
    TimeSpan get_TimeOfDay() const { return TimeSpan{get_Ticks() % kTicksPerDay}; }

    DateTime AddTicks(int64_t ticks) const;
    DateTime Add(TimeSpan span) const { return AddTicks(span.m_ticks); }
    DateTime AddMilliseconds(double value) const;
    DateTime AddSeconds(double value) const;
    DateTime AddMinutes(double value) const;
    DateTime AddHours(double value) const;
    DateTime AddDays(double value) const;
    // Month arithmetic keeps the day when the target month has it, else its last day
    // (Feb 29 plus one year is Feb 28).
    DateTime AddMonths(int32_t months) const;
    DateTime AddYears(int32_t years) const;
    TimeSpan Subtract(DateTime other) const { return TimeSpan{get_Ticks() - other.get_Ticks()}; }
    DateTime Subtract(TimeSpan span) const { return AddTicks(-span.m_ticks); }

    // Unspecified counts as local for ToUniversalTime and as UTC for ToLocalTime.
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;
    static DateTime SpecifyKind(DateTime value, DateTimeKind kind);
    int64_t ToUnixSeconds() const; // of the UTC form

    int32_t CompareTo(DateTime other) const
    {
        return get_Ticks() < other.get_Ticks() ? -1 : (get_Ticks() > other.get_Ticks());
    }
    bool Equals(DateTime other) const { return get_Ticks() == other.get_Ticks(); } // the kind is ignored
    // Custom patterns: yyyy yy MM M dd d HH H hh h mm m ss s f..fffffff tt K, quoted literals,
    // and "o"/"O" (round trip), "s" (sortable), "u" (universal sortable). Null or "" gives the
    // invariant "MM/dd/yyyy HH:mm:ss".
    String* ToString(String* format = nullptr) const;
    // The invariant forms: ISO 8601 / "o" ("yyyy-MM-dd", then 'T' or a space and
    // "HH:mm[:ss[.fffffff]]", optionally 'Z' or "+HH:mm"/"-HH:mm"/"+HHmm"), and
    // "MM/dd/yyyy[ HH:mm[:ss]]" (month and day of one or two digits). Surrounding white space is
    // allowed. 'Z' gives a Utc value; an offset gives the Local time of that instant (kind
    // Local); neither gives Unspecified. Bad text raises FormatException; null raises
    // ArgumentNullException.
    static DateTime Parse(String* s);
    static bool TryParse(String* s, DateTime* result); // false (and MinValue) on bad text or null
    static Class* RtInstantiate();
};

// System.Diagnostics.Stopwatch (ticks of 100 ns; Frequency = 10,000,000).
struct Stopwatch : Object
{
    int64_t m_elapsed;   // "elapsed"
    int64_t m_startTime; // "started"
    bool m_isRunning;    // "is_running"

    static constexpr int64_t Frequency = kTicksPerSecond;
    static int64_t GetTimestamp();
    static Stopwatch* StartNew();
    void Ctor() {}
    void Start();
    void Stop();
    void Reset();
    void Restart();
    bool get_IsRunning() { return m_isRunning; }
    int64_t get_ElapsedTicks();
    int64_t get_ElapsedMilliseconds() { return get_ElapsedTicks() / kTicksPerMillisecond; }
    TimeSpan get_Elapsed() { return TimeSpan{get_ElapsedTicks()}; }
    static Class* RtInstantiate();
};

// Registers the time classes and enums (part of RegisterClassLibrary).
void RegisterTimeClasses();

} // namespace rt
