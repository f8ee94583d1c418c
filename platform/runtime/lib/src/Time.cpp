#include "platform/runtime/lib/Time.h"
#include "platform/runtime/lib/WallClock.h"

#include "platform/runtime/lib/src/LibInternal.h"

#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <string>

namespace rt
{

namespace
{
constexpr int32_t kDaysToMonth365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int32_t kDaysToMonth366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
constexpr int64_t kMaxMillis = kMaxDateTicks / kTicksPerMillisecond;

int64_t DateToTicks(int32_t year, int32_t month, int32_t day)
{
    if (year < 1 || year > 9999)
        RaiseArgumentOutOfRangeException("year",
                                         "Year, Month, and Day parameters describe an un-representable "
                                         "DateTime.");
    if (month < 1 || month > 12)
        RaiseArgumentOutOfRangeException("month",
                                         "Year, Month, and Day parameters describe an un-representable "
                                         "DateTime.");
    const int32_t* days = DateTime::IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    if (day < 1 || day > days[month] - days[month - 1])
        RaiseArgumentOutOfRangeException("day",
                                         "Year, Month, and Day parameters describe an un-representable "
                                         "DateTime.");
    const int64_t y = year - 1;
    const int64_t n = y * 365 + y / 4 - y / 100 + y / 400 + days[month - 1] + day - 1;
    return n * kTicksPerDay;
}

// Year, month and day of a tick count.
void SplitDate(int64_t ticks, int32_t* year, int32_t* month, int32_t* day, int32_t* dayOfYear)
{
    int64_t n = ticks / kTicksPerDay;
    const int64_t y400 = n / 146097;
    n -= y400 * 146097;
    int64_t y100 = n / 36524;
    if (y100 == 4)
        y100 = 3;
    n -= y100 * 36524;
    const int64_t y4 = n / 1461;
    n -= y4 * 1461;
    int64_t y1 = n / 365;
    if (y1 == 4)
        y1 = 3;
    n -= y1 * 365;
    const int32_t y = static_cast<int32_t>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    const bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
    const int32_t* days = leap ? kDaysToMonth366 : kDaysToMonth365;
    int32_t m = static_cast<int32_t>(n >> 5) + 1;
    while (n >= days[m])
        ++m;
    if (year)
        *year = y;
    if (month)
        *month = m;
    if (day)
        *day = static_cast<int32_t>(n - days[m - 1] + 1);
    if (dayOfYear)
        *dayOfYear = static_cast<int32_t>(n + 1);
}

DateTime Make(int64_t ticks, DateTimeKind kind)
{
    if (ticks < 0 || ticks > kMaxDateTicks)
        RaiseArgumentOutOfRangeException("ticks", "Ticks must be between DateTime.MinValue.Ticks and "
                                                  "DateTime.MaxValue.Ticks.");
    return DateTime{static_cast<uint64_t>(ticks) | (static_cast<uint64_t>(kind) << 62)};
}

int64_t DoubleToMillis(double value, double scale)
{
    if (std::isnan(value))
        RaiseArgumentException("value", "TimeSpan does not accept floating point Not-a-Number values.");
    const double millis = value * scale + (value >= 0 ? 0.5 : -0.5);
    if (millis > 922337203685477.0 || millis < -922337203685477.0)
        RaiseOverflowException("TimeSpan overflowed because the duration is too long.");
    return static_cast<int64_t>(millis);
}

std::mutex g_tzLock; // localtime_r and mktime read the process time zone

// Offset of local time from UTC in seconds at the UTC instant `utcSeconds`.
int64_t LocalOffsetAtUtc(int64_t utcSeconds)
{
    std::lock_guard<std::mutex> lock(g_tzLock);
    tzset();
    const time_t t = static_cast<time_t>(utcSeconds);
    struct tm local;
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// UTC seconds of the local wall-clock time given as seconds since 1970 "in local time".
int64_t LocalWallToUtc(int64_t wallSeconds)
{
    std::lock_guard<std::mutex> lock(g_tzLock);
    tzset();
    const time_t w = static_cast<time_t>(wallSeconds);
    struct tm parts;
    gmtime_r(&w, &parts);
    parts.tm_isdst = -1;
    const time_t utc = mktime(&parts);
    return static_cast<int64_t>(utc);
}
} // namespace

// --- TimeSpan -------------------------------------------------------------------------------

TimeSpan TimeSpan::FromDays(double value)
{
    return TimeSpan{DoubleToMillis(value, 86400000.0) * kTicksPerMillisecond};
}
TimeSpan TimeSpan::FromHours(double value)
{
    return TimeSpan{DoubleToMillis(value, 3600000.0) * kTicksPerMillisecond};
}
TimeSpan TimeSpan::FromMinutes(double value)
{
    return TimeSpan{DoubleToMillis(value, 60000.0) * kTicksPerMillisecond};
}
TimeSpan TimeSpan::FromSeconds(double value)
{
    return TimeSpan{DoubleToMillis(value, 1000.0) * kTicksPerMillisecond};
}
TimeSpan TimeSpan::FromMilliseconds(double value)
{
    return TimeSpan{DoubleToMillis(value, 1.0) * kTicksPerMillisecond};
}
TimeSpan TimeSpan::Create(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds)
{
    const int64_t ms = (static_cast<int64_t>(days) * 86400 + static_cast<int64_t>(hours) * 3600 +
                        static_cast<int64_t>(minutes) * 60 + seconds) *
                           1000 +
                       milliseconds;
    return TimeSpan{ms * kTicksPerMillisecond};
}
double TimeSpan::get_TotalMilliseconds() const
{
    return static_cast<double>(m_ticks) / kTicksPerMillisecond;
}
TimeSpan TimeSpan::Add(TimeSpan other) const
{
    int64_t r;
    if (__builtin_add_overflow(m_ticks, other.m_ticks, &r))
        RaiseOverflowException("TimeSpan overflowed because the duration is too long.");
    return TimeSpan{r};
}
TimeSpan TimeSpan::Subtract(TimeSpan other) const
{
    int64_t r;
    if (__builtin_sub_overflow(m_ticks, other.m_ticks, &r))
        RaiseOverflowException("TimeSpan overflowed because the duration is too long.");
    return TimeSpan{r};
}
TimeSpan TimeSpan::Negate() const
{
    if (m_ticks == INT64_MIN)
        RaiseOverflowException("Negating the minimum value of a twos complement number is invalid.");
    return TimeSpan{-m_ticks};
}
TimeSpan TimeSpan::Duration() const
{
    return m_ticks < 0 ? Negate() : *this;
}
String* TimeSpan::ToString() const
{
    char buf[64];
    const uint64_t t = m_ticks < 0 ? 0 - static_cast<uint64_t>(m_ticks) : static_cast<uint64_t>(m_ticks);
    const uint64_t days = t / kTicksPerDay, frac = t % kTicksPerSecond;
    int n = std::snprintf(buf, sizeof buf, "%s", m_ticks < 0 ? "-" : "");
    if (days)
        n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%llu.",
                           static_cast<unsigned long long>(days));
    n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%02d:%02d:%02d",
                       static_cast<int>(t / kTicksPerHour % 24), static_cast<int>(t / kTicksPerMinute % 60),
                       static_cast<int>(t / kTicksPerSecond % 60));
    if (frac)
        std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), ".%07llu",
                      static_cast<unsigned long long>(frac));
    return StringNew(buf);
}

// --- DateTime -------------------------------------------------------------------------------

DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind)
{
    return Make(ticks, kind);
}
DateTime DateTime::Create(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                          int32_t second, int32_t millisecond, DateTimeKind kind)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        RaiseArgumentOutOfRangeException(nullptr, "Hour, Minute, and Second parameters describe an "
                                                  "un-representable DateTime.");
    if (millisecond < 0 || millisecond > 999)
        RaiseArgumentOutOfRangeException("millisecond", "Valid values are between 0 and 999, inclusive.");
    const int64_t ticks = DateToTicks(year, month, day) + hour * kTicksPerHour + minute * kTicksPerMinute +
                          second * kTicksPerSecond + millisecond * kTicksPerMillisecond;
    return Make(ticks, kind);
}
namespace
{
// A fixed wall clock in ticks since 1970, or -1 for the system clock.
std::atomic<int64_t> g_wallClockTicks{-1};
} // namespace

void SetWallClockSeconds(int64_t seconds)
{
    g_wallClockTicks.store(seconds * kTicksPerSecond);
}

void ClearWallClock()
{
    g_wallClockTicks.store(-1);
}

DateTime DateTime::get_UtcNow()
{
    const int64_t fixed = g_wallClockTicks.load();
    if (fixed >= 0)
        return Make(kUnixEpochTicks + fixed, DateTimeKind::Utc);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const int64_t ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    return Make(kUnixEpochTicks + ticks, DateTimeKind::Utc);
}
DateTime DateTime::get_Now()
{
    return get_UtcNow().ToLocalTime();
}
DateTime DateTime::get_Today()
{
    const DateTime now = get_Now();
    return Make(now.get_Ticks() - now.get_Ticks() % kTicksPerDay, DateTimeKind::Local);
}
bool DateTime::IsLeapYear(int32_t year)
{
    if (year < 1 || year > 9999)
        RaiseArgumentOutOfRangeException("year", "Year must be between 1 and 9999.");
    return (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
}
int32_t DateTime::DaysInMonth(int32_t year, int32_t month)
{
    if (month < 1 || month > 12)
        RaiseArgumentOutOfRangeException("month", "Month must be between one and twelve.");
    const int32_t* days = IsLeapYear(year) ? kDaysToMonth366 : kDaysToMonth365;
    return days[month] - days[month - 1];
}
DateTime DateTime::FromUnixSeconds(int64_t seconds)
{
    return Make(kUnixEpochTicks + seconds * kTicksPerSecond, DateTimeKind::Utc);
}
int32_t DateTime::get_Year() const
{
    int32_t y;
    SplitDate(get_Ticks(), &y, nullptr, nullptr, nullptr);
    return y;
}
int32_t DateTime::get_Month() const
{
    int32_t m;
    SplitDate(get_Ticks(), nullptr, &m, nullptr, nullptr);
    return m;
}
int32_t DateTime::get_Day() const
{
    int32_t d;
    SplitDate(get_Ticks(), nullptr, nullptr, &d, nullptr);
    return d;
}
int32_t DateTime::get_DayOfYear() const
{
    int32_t d;
    SplitDate(get_Ticks(), nullptr, nullptr, nullptr, &d);
    return d;
}
DayOfWeek DateTime::get_DayOfWeek() const
{
    return static_cast<DayOfWeek>((get_Ticks() / kTicksPerDay + 1) % 7);
}
DateTime DateTime::get_Date() const
{
    return Make(get_Ticks() - get_Ticks() % kTicksPerDay, get_Kind());
}
DateTime DateTime::AddTicks(int64_t ticks) const
{
    const int64_t t = get_Ticks();
    if (ticks > kMaxDateTicks - t || ticks < -t)
        RaiseArgumentOutOfRangeException("value",
                                         "The added or subtracted value results in an un-representable "
                                         "DateTime.");
    return Make(t + ticks, get_Kind());
}
static DateTime AddScaled(const DateTime& d, double value, double scale)
{
    if (std::isnan(value))
        RaiseArgumentOutOfRangeException("value", "Value to add was out of range.");
    const double millis = value * scale + (value >= 0 ? 0.5 : -0.5);
    if (millis <= -static_cast<double>(kMaxMillis) || millis >= static_cast<double>(kMaxMillis))
        RaiseArgumentOutOfRangeException("value", "Value to add was out of range.");
    return d.AddTicks(static_cast<int64_t>(millis) * kTicksPerMillisecond);
}
DateTime DateTime::AddMilliseconds(double value) const
{
    return AddScaled(*this, value, 1.0);
}
DateTime DateTime::AddSeconds(double value) const
{
    return AddScaled(*this, value, 1000.0);
}
DateTime DateTime::AddMinutes(double value) const
{
    return AddScaled(*this, value, 60000.0);
}
DateTime DateTime::AddHours(double value) const
{
    return AddScaled(*this, value, 3600000.0);
}
DateTime DateTime::AddDays(double value) const
{
    return AddScaled(*this, value, 86400000.0);
}
DateTime DateTime::AddMonths(int32_t months) const
{
    if (months < -120000 || months > 120000)
        RaiseArgumentOutOfRangeException("months", "Months value must be between +/-120000.");
    int32_t y, m, d;
    SplitDate(get_Ticks(), &y, &m, &d, nullptr);
    int32_t i = m - 1 + months;
    if (i >= 0)
    {
        m = i % 12 + 1;
        y += i / 12;
    }
    else
    {
        m = 12 + (i + 1) % 12;
        y += (i - 11) / 12;
    }
    if (y < 1 || y > 9999)
        RaiseArgumentOutOfRangeException("months",
                                         "The added or subtracted value results in an un-representable "
                                         "DateTime.");
    const int32_t dim = DaysInMonth(y, m);
    if (d > dim)
        d = dim;
    return Make(DateToTicks(y, m, d) + get_Ticks() % kTicksPerDay, get_Kind());
}
DateTime DateTime::AddYears(int32_t years) const
{
    if (years < -10000 || years > 10000)
        RaiseArgumentOutOfRangeException("years", "Years value must be between +/-10000.");
    return AddMonths(years * 12);
}
DateTime DateTime::ToUniversalTime() const
{
    if (get_Kind() == DateTimeKind::Utc)
        return *this;
    const int64_t wall = (get_Ticks() - kUnixEpochTicks) / kTicksPerSecond -
                         ((get_Ticks() - kUnixEpochTicks) % kTicksPerSecond < 0 ? 1 : 0);
    const int64_t utc = LocalWallToUtc(wall);
    int64_t ticks = get_Ticks() + (utc - wall) * kTicksPerSecond;
    if (ticks < 0)
        ticks = 0;
    if (ticks > kMaxDateTicks)
        ticks = kMaxDateTicks;
    return Make(ticks, DateTimeKind::Utc);
}
DateTime DateTime::ToLocalTime() const
{
    if (get_Kind() == DateTimeKind::Local)
        return *this;
    const int64_t rel = get_Ticks() - kUnixEpochTicks;
    const int64_t utcSeconds = rel / kTicksPerSecond - (rel % kTicksPerSecond < 0 ? 1 : 0);
    int64_t ticks = get_Ticks() + LocalOffsetAtUtc(utcSeconds) * kTicksPerSecond;
    if (ticks < 0)
        ticks = 0;
    if (ticks > kMaxDateTicks)
        ticks = kMaxDateTicks;
    return Make(ticks, DateTimeKind::Local);
}
DateTime DateTime::SpecifyKind(DateTime value, DateTimeKind kind)
{
    return Make(value.get_Ticks(), kind);
}
int64_t DateTime::ToUnixSeconds() const
{
    const int64_t rel = ToUniversalTime().get_Ticks() - kUnixEpochTicks;
    return rel / kTicksPerSecond - (rel % kTicksPerSecond < 0 ? 1 : 0);
}

String* DateTime::ToString(String* format) const
{
    std::u16string f(StringView(format));
    if (f.empty())
        f = u"MM/dd/yyyy HH:mm:ss";
    else if (f == u"o" || f == u"O")
        f = get_Kind() == DateTimeKind::Unspecified ? u"yyyy-MM-dd'T'HH:mm:ss.fffffff"
                                                    : u"yyyy-MM-dd'T'HH:mm:ss.fffffffK";
    else if (f == u"s")
        f = u"yyyy-MM-dd'T'HH:mm:ss";
    else if (f == u"u")
        f = u"yyyy-MM-dd HH:mm:ss'Z'";
    else if (f.size() == 1)
        RaiseFormatException("Input string was not in a correct format.");
    int32_t y, mo, d;
    SplitDate(get_Ticks(), &y, &mo, &d, nullptr);
    const int64_t t = get_Ticks();
    std::string out;
    auto num = [&](int64_t v, size_t width)
    {
        std::string s = std::to_string(v);
        while (s.size() < width)
            s.insert(s.begin(), '0');
        out += s;
    };
    for (size_t i = 0; i < f.size();)
    {
        const char16_t c = f[i];
        size_t n = 1;
        while (i + n < f.size() && f[i + n] == c)
            ++n;
        switch (c)
        {
        case u'y':
            if (n <= 2)
                num(y % 100, n);
            else
                num(y, n);
            break;
        case u'M':
            num(mo, n);
            break;
        case u'd':
            num(d, n);
            break;
        case u'H':
            num(get_Hour(), n);
            break;
        case u'h':
            num(get_Hour() % 12 == 0 ? 12 : get_Hour() % 12, n);
            break;
        case u'm':
            num(get_Minute(), n);
            break;
        case u's':
            num(get_Second(), n);
            break;
        case u'f':
        {
            if (n > 7)
                RaiseFormatException("Input string was not in a correct format.");
            int64_t frac = t % kTicksPerSecond;
            for (size_t k = n; k < 7; ++k)
                frac /= 10;
            num(frac, n);
            break;
        }
        case u't':
            out += get_Hour() < 12 ? (n == 1 ? "A" : "AM") : (n == 1 ? "P" : "PM");
            break;
        case u'K':
            if (get_Kind() == DateTimeKind::Utc)
                out += "Z";
            else if (get_Kind() == DateTimeKind::Local)
            {
                const int64_t off = LocalOffsetAtUtc(ToUnixSeconds());
                const int64_t a = off < 0 ? -off : off;
                out += off < 0 ? "-" : "+";
                num(a / 3600, 2);
                out += ":";
                num(a / 60 % 60, 2);
            }
            n = 1;
            break;
        case u'\'':
        case u'"':
        {
            const size_t end = f.find(c, i + 1);
            const size_t stop = end == std::u16string::npos ? f.size() : end;
            out += StringToUtf8(StringFromUtf16(std::u16string_view(f).substr(i + 1, stop - i - 1)));
            n = stop - i + 1;
            break;
        }
        case u'\\':
            if (i + 1 < f.size())
                out += StringToUtf8(StringFromUtf16(std::u16string_view(f).substr(i + 1, 1)));
            n = 2;
            break;
        default:
            out += StringToUtf8(StringFromUtf16(std::u16string_view(f).substr(i, n)));
            break;
        }
        i += n;
    }
    return StringNew(out.c_str());
}

// --- Stopwatch ------------------------------------------------------------------------------

int64_t Stopwatch::GetTimestamp()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}
Stopwatch* Stopwatch::StartNew()
{
    Stopwatch* s = New<Stopwatch>();
    s->Start();
    return s;
}
void Stopwatch::Start()
{
    if (!m_isRunning)
    {
        m_startTime = GetTimestamp();
        m_isRunning = true;
    }
}
void Stopwatch::Stop()
{
    if (m_isRunning)
    {
        m_elapsed += GetTimestamp() - m_startTime;
        m_isRunning = false;
        if (m_elapsed < 0)
            m_elapsed = 0;
    }
}
void Stopwatch::Reset()
{
    m_elapsed = 0;
    m_isRunning = false;
    m_startTime = 0;
}
void Stopwatch::Restart()
{
    m_elapsed = 0;
    m_startTime = GetTimestamp();
    m_isRunning = true;
}
int64_t Stopwatch::get_ElapsedTicks()
{
    return m_elapsed + (m_isRunning ? GetTimestamp() - m_startTime : 0);
}

// --- parsing --------------------------------------------------------------------------------

namespace
{
// A cursor over the UTF-16 text; every reader returns false on a mismatch.
struct DateText
{
    const char16_t* p;
    const char16_t* end;

    bool Digits(int32_t minCount, int32_t maxCount, int32_t* value)
    {
        int32_t n = 0, v = 0;
        while (p < end && n < maxCount && *p >= u'0' && *p <= u'9')
        {
            v = v * 10 + (*p++ - u'0');
            ++n;
        }
        *value = v;
        return n >= minCount;
    }
    bool Char(char16_t c)
    {
        if (p < end && *p == c)
        {
            ++p;
            return true;
        }
        return false;
    }
    bool AtEnd() const { return p == end; }
};

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// "HH:mm[:ss[.fffffff]]" into ticks of the day.
bool ReadTime(DateText& t, bool fraction, int64_t* ticks)
{
    int32_t hour = 0, minute = 0, second = 0;
    if (!t.Digits(2, 2, &hour) || !t.Char(u':') || !t.Digits(2, 2, &minute))
        return false;
    if (t.Char(u':') && !t.Digits(2, 2, &second))
        return false;
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    int64_t frac = 0;
    if (fraction && t.Char(u'.'))
    {
        int32_t n = 0;
        for (; !t.AtEnd() && *t.p >= u'0' && *t.p <= u'9'; ++t.p, ++n)
            if (n < 7)
                frac = frac * 10 + (*t.p - u'0');
        if (n == 0)
            return false;
        for (; n < 7; ++n)
            frac *= 10;
    }
    *ticks = hour * kTicksPerHour + minute * kTicksPerMinute + second * kTicksPerSecond + frac;
    return true;
}

bool ValidDate(int32_t year, int32_t month, int32_t day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DateTime::DaysInMonth(year, month);
}

bool ParseDateTime(String* s, DateTime* result)
{
    *result = DateTime{0};
    if (!s)
        return false;
    DateText t{s->Chars(), s->Chars() + s->m_length};
    while (t.p < t.end && IsSpace(*t.p))
        ++t.p;
    while (t.end > t.p && IsSpace(t.end[-1]))
        --t.end;
    int32_t a = 0, year = 0, month = 0, day = 0;
    int64_t timeTicks = 0;
    bool iso = false;
    const char16_t* start = t.p;
    if (t.Digits(4, 4, &a) && t.Char(u'-'))
    {
        iso = true;
        year = a;
        if (!t.Digits(2, 2, &month) || !t.Char(u'-') || !t.Digits(2, 2, &day))
            return false;
    }
    else
    {
        t.p = start;
        if (!t.Digits(1, 2, &month) || !t.Char(u'/') || !t.Digits(1, 2, &day) || !t.Char(u'/') ||
            !t.Digits(4, 4, &year))
            return false;
    }
    if (!ValidDate(year, month, day))
        return false;
    if (!t.AtEnd())
    {
        if (!(t.Char(u' ') || (iso && t.Char(u'T'))))
            return false;
        if (!ReadTime(t, iso, &timeTicks))
            return false;
    }
    const int64_t ticks = DateToTicks(year, month, day) + timeTicks;
    if (t.AtEnd())
    {
        *result = DateTime::FromTicks(ticks, DateTimeKind::Unspecified);
        return true;
    }
    if (!iso)
        return false;
    if (t.Char(u'Z'))
    {
        if (!t.AtEnd())
            return false;
        *result = DateTime::FromTicks(ticks, DateTimeKind::Utc);
        return true;
    }
    const bool negative = *t.p == u'-';
    if (!t.Char(u'+') && !t.Char(u'-'))
        return false;
    int32_t offHours = 0, offMinutes = 0;
    if (!t.Digits(2, 2, &offHours))
        return false;
    t.Char(u':');
    if (!t.Digits(2, 2, &offMinutes) || !t.AtEnd() || offHours > 14 || offMinutes > 59)
        return false;
    const int64_t offset = (offHours * kTicksPerHour + offMinutes * kTicksPerMinute) * (negative ? -1 : 1);
    const int64_t utc = ticks - offset;
    if (utc < 0 || utc > kMaxDateTicks)
        return false;
    *result = DateTime::FromTicks(utc, DateTimeKind::Utc).ToLocalTime();
    return true;
}
} // namespace

DateTime DateTime::Parse(String* s)
{
    if (!s)
        RaiseArgumentNullException("s");
    DateTime result;
    if (!ParseDateTime(s, &result))
        RaiseFormatException("String was not recognized as a valid DateTime.");
    return result;
}

bool DateTime::TryParse(String* s, DateTime* result)
{
    return ParseDateTime(s, result);
}

// --- registration ---------------------------------------------------------------------------

Class* TimeSpan::RtInstantiate()
{
    static Class* const s_class =
        ClassBuilder<TimeSpan>(GetCorlib(), "System", "TimeSpan", TypeAttr::Public | TypeAttr::Serializable)
            .field("_ticks", &TimeSpan::m_ticks, FieldAttr::Private)
            .TORVO_RT_METHOD(TimeSpan, get_Ticks)
            .TORVO_RT_METHOD(TimeSpan, get_TotalSeconds)
            .TORVO_RT_METHOD(TimeSpan, get_TotalMilliseconds)
            .TORVO_RT_METHOD(TimeSpan, FromSeconds)
            .TORVO_RT_METHOD(TimeSpan, FromMilliseconds)
            .Commit();
    return s_class;
}

Class* DateTime::RtInstantiate()
{
    static Class* const s_class =
        ClassBuilder<DateTime>(GetCorlib(), "System", "DateTime", TypeAttr::Public | TypeAttr::Serializable)
            .field("dateData", &DateTime::m_dateData, FieldAttr::Private)
            .TORVO_RT_METHOD(DateTime, get_Ticks)
            .TORVO_RT_METHOD(DateTime, get_Now)
            .TORVO_RT_METHOD(DateTime, get_UtcNow)
            .TORVO_RT_METHOD(DateTime, ToUniversalTime)
            .TORVO_RT_METHOD(DateTime, ToLocalTime)
            .TORVO_RT_METHOD(DateTime, Parse)
            .TORVO_RT_METHOD(DateTime, TryParse)
            .Commit();
    return s_class;
}

Class* Stopwatch::RtInstantiate()
{
    static Class* const s_class =
        ClassBuilder<Stopwatch>(GetCorlib(), "System.Diagnostics", "Stopwatch", TypeAttr::Public)
            .field("elapsed", &Stopwatch::m_elapsed, FieldAttr::Private)
            .field("started", &Stopwatch::m_startTime, FieldAttr::Private)
            .field("is_running", &Stopwatch::m_isRunning, FieldAttr::Private)
            .constructor<&Stopwatch::Ctor>()
            .TORVO_RT_METHOD(Stopwatch, StartNew)
            .TORVO_RT_METHOD(Stopwatch, Start)
            .TORVO_RT_METHOD(Stopwatch, Stop)
            .TORVO_RT_METHOD(Stopwatch, Reset)
            .TORVO_RT_METHOD(Stopwatch, Restart)
            .TORVO_RT_METHOD(Stopwatch, get_IsRunning)
            .TORVO_RT_METHOD(Stopwatch, get_ElapsedTicks)
            .TORVO_RT_METHOD(Stopwatch, get_ElapsedMilliseconds)
            .TORVO_RT_METHOD(Stopwatch, get_Elapsed)
            .Commit();
    return s_class;
}

void RegisterTimeClasses()
{
    ClassOf<TimeSpan>();
    ClassOf<DateTime>();
    ClassOf<Stopwatch>();
    ClassBuilder<DateTimeKind>(GetCorlib(), "System", "DateTimeKind",
                               TypeAttr::Public | TypeAttr::Serializable)
        .value("Unspecified", DateTimeKind::Unspecified)
        .value("Utc", DateTimeKind::Utc)
        .value("Local", DateTimeKind::Local)
        .Commit();
    ClassBuilder<DayOfWeek>(GetCorlib(), "System", "DayOfWeek", TypeAttr::Public | TypeAttr::Serializable)
        .value("Sunday", DayOfWeek::Sunday)
        .value("Monday", DayOfWeek::Monday)
        .value("Tuesday", DayOfWeek::Tuesday)
        .value("Wednesday", DayOfWeek::Wednesday)
        .value("Thursday", DayOfWeek::Thursday)
        .value("Friday", DayOfWeek::Friday)
        .value("Saturday", DayOfWeek::Saturday)
        .Commit();
}

} // namespace rt
