// The challenge type of each daily slot on a given day, from two remote content files: a per-date table
// (member names are date tick counts) and a per-weekday table (0 Sunday to 6 Saturday), each member an
// array of types by slot.
#pragma once

#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Time.h"

struct RemoteContentLoader;

struct ChallengeSchedule : rt::Object
{
    RemoteContentLoader* m_datesLoader;
    RemoteContentLoader* m_weekdaysLoader;
    // Keyed by the date's tick count (equal date-time values have equal ticks).
    rt::Dictionary<int64_t, rt::Array<int32_t>*>* m_dateTable;
    rt::Dictionary<int32_t, rt::Array<int32_t>*>* m_weekdayTable;
    bool m_datesLoaded;
    bool m_weekdaysLoaded;

    static constexpr const char* kDatesFile = "challenge_dates.json";
    static constexpr const char* kDatesKeyText = "Torvo-Challenge-Dates";
    static constexpr const char* kWeekdaysFile = "challenge_weekdays.json";
    static constexpr const char* kWeekdaysKeyText = "Torvo-Challenge-Weekdays";

    // Creates both tables empty and starts both loads.
    void Ctor();
    bool IsLoaded() { return m_datesLoaded && m_weekdaysLoaded; }
    void OnDatesLoaded(rt::String* text);
    void OnDatesFailed();
    void OnWeekdaysLoaded(rt::String* text);
    void OnWeekdaysFailed();
    // Whether the table was read; a damaged text logs one line and keeps the members read before the
    // damage, unloaded.
    bool ParseDates(rt::String* text);
    bool ParseWeekdays(rt::String* text);
    static bool TryParseJson(rt::String* text, rt::Hashtable** dictionary);
    int32_t GetType(rt::DateTime date, int32_t slot);

    static void RegisterClass(rt::Image* image);
};
