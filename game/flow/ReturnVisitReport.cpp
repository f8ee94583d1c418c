// The analytics component's report of how long the player stayed away: whole days since a fixed
// epoch, the day of the last report kept in the user settings, at most one report in 24 days, and
// milestone period counts reported once.
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/ScreenConstants.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/UserSettings.h"

namespace return_visit
{
rt::String* Text(const char* text)
{
    return rt::StringNew(text);
}
rt::String* Decimal(int32_t value)
{
    return rt::StringNew(std::to_string(value).c_str());
}
} // namespace return_visit
using return_visit::Decimal;
using return_visit::Text;

// Whole days by integer division: any time on 7 May 2012 gives 0, and 23:00 on the next day gives
// 1.
int32_t AnalyticsEvents::DayNumber(rt::DateTime moment)
{
    const rt::DateTime epoch = rt::DateTime::Create(2012, 5, 7);
    return static_cast<int32_t>((moment.get_Ticks() - epoch.get_Ticks()) / rt::kTicksPerDay);
}

void AnalyticsEvents::ReportReturnVisit()
{
    ReportReturnVisitOn(DayNumber(rt::DateTime::get_Now()));
}

// The gap runs from the last report, not the last launch, because a short gap returns before the
// day is stored. With a 24-day period and a last report on day 50, day 60 returns early, while day
// 100 has a gap of 50 and reports 2 periods.
void AnalyticsEvents::ReportReturnVisitOn(int32_t today)
{
    m_lastReportDay = UserSettings::GetInt(Text(game::kReturnVisitDayKey), -1);
    int32_t gap = -1;
    if (m_lastReportDay != -1)
    {
        gap = today - m_lastReportDay;
        // A gap of -1 (the clock went back one day) reports like a first visit.
        if (gap < game::kReturnVisitPeriodDays && gap != -1)
            return;
    }
    // Stored ahead of the editor test, so an editor run moves the day forward but sends nothing.
    UserSettings::SetInt(Text(game::kReturnVisitDayKey), today);
    if (TorvoEngine::Application::get_isEditor())
        return;
    // On a first visit -1 divided by the period truncates to 0, so 0 periods are reported.
    const int32_t periods = gap / game::kReturnVisitPeriodDays;
    rt::String* build = TorvoEngine::Deref(Singleton<BuildConfig>::get_Instance())->get_Text3();
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(Text(game::kPeriodsParameter), Decimal(periods));
    parameters->set_Item(Text(game::kBuildParameter), build);
    parameters->set_Item(Text(game::kCounterParameter), Decimal(GameProgress::GetCounterA()));
    LogEvent(Text(game::kReturnVisitEvent), parameters);
    // The same dictionary is refilled for each event; without clearing it, this event would also
    // carry the periods and the counter.
    parameters->Clear();
    parameters->set_Item(Text(game::kBuildParameter), build);
    LogEvent(Text(game::kReturnVisitBuildEvent), parameters);
    if (gap == -1)
    {
        parameters->Clear();
        parameters->set_Item(Text(game::kBuildParameter), build);
        LogEvent(Text(game::kFirstVisitEvent), parameters);
    }
    // Only an exact match counts: an absence that jumps past a milestone does not report it. The
    // key is both the event's name and the seen mark that stops a repeat.
    for (int32_t milestone : game::kReturnVisitMilestones)
    {
        if (milestone != periods)
            continue;
        rt::String* key = rt::StringNew(
            (std::string(game::kMilestonePrefix) + std::to_string(periods) + game::kMilestoneSuffix).c_str());
        if (GameProgress::IsSeen(key))
            continue;
        SendNativeEvent(key);
        GameProgress::MarkSeen(key);
    }
}

void AnalyticsEvents::Start()
{
    StartCoroutine(AwaitAnalyticsService());
}

// Checks again on each resume until the analytics service exists, so the start event and the first
// report wait for it.
rt::Iterator AnalyticsEvents::AwaitAnalyticsService()
{
    while (OnlineServicesManager::get_Analytics() == nullptr)
        co_yield nullptr;
    SendNativeEvent(rt::StringNew(game::kAnalyticsStartedEvent));
    ReportReturnVisit();
}

// Coming back from a pause may be a return visit too; on the day of a report the gap is 0 and
// nothing is sent.
void AnalyticsEvents::OnApplicationPause(bool paused)
{
    if (!paused)
        ReportReturnVisit();
}
