/*
 * Keeps the player's level state and moves it along one path: an action is priced from the
 * configuration, the amount is added, the state is saved and an event is sent. Award, Load,
 * RestoreState and a claimed level-up all end in AddExperience, which is the one place where a
 * level-up starts to wait. The stored state is read in Awake, while the threshold table may arrive
 * later through the configuration's ready event, so the code must work without a table for a
 * while. Until then experience just accumulates, and the refresh at the end of LoadThresholds
 * catches up.
 */
#include "game/audio/ExperienceSystem.h"

#include <string>

#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/ConfigData.h"
#include "game/liveops/TimedBoost.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

// The returned text is also the key looked up in the award section and the action name sent to
// analytics, so renaming a list entry changes both. Refresh and the gaps in the numbering, such as
// 8 or 13, give nullptr.
const char* ExperienceAction::Name(int32_t action)
{
    switch (action)
    {
#define TORVO_EXPERIENCE_ACTION_NAME(name, value)                                                            \
    case value:                                                                                              \
        return #name;
        TORVO_EXPERIENCE_ACTIONS(TORVO_EXPERIENCE_ACTION_NAME)
#undef TORVO_EXPERIENCE_ACTION_NAME
    default:
        return nullptr;
    }
}

namespace
{
rt::String* Text(const char* text)
{
    return rt::StringNew(text);
}

rt::String* Decimal(int32_t value)
{
    return rt::StringNew(std::to_string(value).c_str());
}
} // namespace

void ExperienceSystem::Ctor()
{
    Singleton<ExperienceSystem>::Ctor();
    m_level = 1;
    // Zero would already mean a waiting level-up with nothing left over, so the idle state needs a
    // negative value.
    m_pendingOverflow = -1;
}

void ExperienceSystem::Awake()
{
    SetAsPersistentInstance();
    // No table exists yet at this point, so the refresh inside Load saves and announces the state
    // but cannot start a level-up.
    Load();
    EventManager::AddListener<PlayerProfileChangedEvent>(
        EventManager::Handler<PlayerProfileChangedEvent, &ExperienceSystem::OnProgressOwnerChanged>(this));
}

void ExperienceSystem::Start()
{
    if (GameConfiguration::get_IsReady())
    {
        LoadThresholds();
        return;
    }
    // The delegate is kept in a field because the same object is needed again to unsubscribe,
    // either in LoadThresholds or in OnDestroy.
    m_loadThresholds = rt::NewDelegate<GameAction, &ExperienceSystem::LoadThresholds>(this);
    GameConfiguration::add_Ready(m_loadThresholds);
}

void ExperienceSystem::OnDestroy()
{
    EventManager::RemoveListener<PlayerProfileChangedEvent>(
        EventManager::Handler<PlayerProfileChangedEvent, &ExperienceSystem::OnProgressOwnerChanged>(this));
    if (m_loadThresholds != nullptr)
        GameConfiguration::remove_Ready(m_loadThresholds);
    m_loadThresholds = nullptr;
}

// The threshold table stays as it is, because it comes from the configuration and not from the
// player's progress. The newly loaded experience is checked against it at once.
void ExperienceSystem::OnProgressOwnerChanged(PlayerProfileChangedEvent*)
{
    Load();
}

int32_t ExperienceSystem::GetThreshold()
{
    int32_t value = 0;
    // At level 3 the entry for level 4 is asked for. Past the end of the table the entry of the
    // highest level is used again, so levelling can go on without limit.
    if (m_levelThresholds != nullptr && (m_levelThresholds->TryGetValue(m_level + 1, &value) ||
                                         m_levelThresholds->TryGetValue(m_maxTableLevel, &value)))
        return value;
    // Without a table the threshold equals the experience held, so a comparison with it would
    // succeed every time. AddExperience therefore also tests the table before it starts a
    // level-up.
    return m_experience;
}

// An unready configuration, an unlisted action, a missing key or an unparsable value all give 0
// and raise no error.
int32_t ExperienceSystem::GetActionExperience(int32_t action)
{
    if (action == ExperienceAction::Refresh)
        return 0;
    int32_t result = 0;
    const char* name = ExperienceAction::Name(action);
    if (GameConfiguration::get_IsReady() && name != nullptr)
        if (ConfigData* awards = GameConfiguration::GetSection(Text(kAwardSection)); awards != nullptr)
            if (rt::String* value = awards->HasKey(Text(name)) ? awards->GetValue(Text(name)) : nullptr;
                value == nullptr || !rt::Int32TryParse(value, &result, true))
                result = 0;
    if (TimedBoost::IsInstantiated() && TimedBoost::get_Instance()->get_Kind() == 1 &&
        TimedBoost::get_Instance()->get_IsRunning())
        result = static_cast<int32_t>(static_cast<uint32_t>(result) << 1);
    return result;
}

// With 90 points held, a threshold of 100 and an award of 25, the sum is 115: the overflow becomes
// 15 and the experience 0. A further award of 10 then raises the overflow to 25 and leaves the
// experience alone. An amount of 0 is valid and repeats the check, the save and the event.
void ExperienceSystem::AddExperience(int32_t amount)
{
    const int32_t threshold = GetThreshold();
    if (m_pendingOverflow >= 0)
        m_pendingOverflow += amount;
    else
    {
        m_experience += amount;
        if (m_experience >= threshold && m_levelThresholds != nullptr)
        {
            m_pendingOverflow = m_experience - threshold;
            m_experience = 0;
        }
    }
    Save();
    auto* event = rt::NewObject<RankProgressEvent>();
    event->rank = m_level;
    // While a level-up waits, m_experience is 0, so the threshold is sent in its place and a
    // display shows full progress.
    event->points = m_pendingOverflow >= 0 ? threshold : m_experience;
    event->pointsNeeded = threshold;
    event->overflow = m_pendingOverflow;
    EventManager::Send<RankProgressEvent>(event);
}

int32_t ExperienceSystem::Award(int32_t action)
{
    const int32_t amount = GetActionExperience(action);
    AddExperience(amount);
    ReportAward(action, amount);
    return amount;
}

// Each action is saved, announced and reported by itself, and duplicates count each time. A null
// array gives 0.
int32_t ExperienceSystem::AwardAll(rt::Array<int32_t>* actions)
{
    int32_t sum = 0;
    for (int32_t i = 0; actions != nullptr && i < actions->Length(); ++i)
        sum += Award((*actions)[i]);
    return sum;
}

void ExperienceSystem::ReportAward(int32_t action, int32_t amount)
{
    // Amounts below 1 are dropped, which keeps refreshes and unpriced actions out of the reports.
    if (amount < 1 || !BuildConfig::IsInstantiated() ||
        !BuildConfig::get_Instance()->get_IsAnalyticsEnabled())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(Text("level"), Decimal(m_level));
    const char* name = ExperienceAction::Name(action);
    parameters->set_Item(Text("action"), Text(name != nullptr ? name : ""));
    parameters->set_Item(Text("amount"), Decimal(amount));
    parameters->set_Item(Text("completed"),
                         Decimal(GameProgress::GetInt(Text(kReportExtraKey), 0, 1, nullptr)));
    AnalyticsEvents::LogEvent(Text(kAwardEvent), parameters);
}

void ExperienceSystem::ClaimLevelUp()
{
    if (m_pendingOverflow < 0)
        return;
    const int32_t overflow = m_pendingOverflow;
    // The marker must be cleared and the level raised before AddExperience runs. Otherwise the
    // amount would go back into the overflow, or be measured against the old level's threshold.
    m_pendingOverflow = -1;
    m_level += 1;
    auto* event = rt::NewObject<RankUpEvent>();
    event->rank = m_level;
    EventManager::Send<RankUpEvent>(event);
    // The overflow can fill the next level as well: 130 against a threshold of 120 leaves another
    // level-up waiting with 10. This call also saves the new level, and it skips Award so that the
    // same points are not reported twice.
    AddExperience(overflow);
    if (BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->get_IsAnalyticsEnabled())
    {
        auto* parameters = rt::NewObject<AnalyticsParameters>();
        parameters->set_Item(Text("level"), Decimal(m_level));
        AnalyticsEvents::LogEvent(Text(kLevelUpEvent), parameters);
    }
}

void ExperienceSystem::Save()
{
    GameProgress::SetInt(Text(kLevelKey), m_level, 1);
    GameProgress::SetInt(Text(kExperienceKey), m_experience, 1);
    GameProgress::SetInt(Text(kOverflowKey), m_pendingOverflow, 1);
}

// The defaults describe a new player: level 1, no experience and no waiting level-up. All three
// fields are read before the refresh, because the refresh writes them back to the store.
void ExperienceSystem::Load()
{
    m_pendingOverflow = GameProgress::GetInt(Text(kOverflowKey), -1, 1, nullptr);
    m_experience = GameProgress::GetInt(Text(kExperienceKey), 0, 1, nullptr);
    m_level = GameProgress::GetInt(Text(kLevelKey), 1, 1, nullptr);
    Award(ExperienceAction::Refresh);
}

void ExperienceSystem::LoadThresholds()
{
    // Unsubscribing first makes the ready event trigger this once. The cleared field tells
    // OnDestroy that nothing is left to remove.
    if (m_loadThresholds != nullptr)
        GameConfiguration::remove_Ready(m_loadThresholds);
    m_loadThresholds = nullptr;
    ConfigData* section = GameConfiguration::GetSection(Text(kThresholdSection));
    // An absent or empty section leaves an earlier table in use, and the queued actions are not
    // replayed.
    if (section == nullptr || section->get_Count() == 0)
        return;
    m_maxTableLevel = 0;
    m_levelThresholds = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
    rt::Array<rt::String*>* keys = section->GetKeys();
    rt::Array<rt::String*>* values = section->GetValues();
    // Keys and values are paired by index, and a pair in which either text is not a number is
    // skipped.
    for (int32_t i = 0; i < keys->Length() && i < values->Length(); ++i)
    {
        int32_t level = 0, needed = 0;
        if (!rt::Int32TryParse((*keys)[i], &level, true) || !rt::Int32TryParse((*values)[i], &needed, true))
            continue;
        // The first entry of a level wins.
        if (!m_levelThresholds->ContainsKey(level))
            m_levelThresholds->Add(level, needed);
        if (level > m_maxTableLevel)
            m_maxTableLevel = level;
    }
    // The replay follows the filling of the table, so that these awards can start a level-up. A
    // count of 3 makes three separate Award calls.
    if (s_queuedActions != nullptr)
    {
        rt::List<int32_t>* actions = s_queuedActions->KeysToList();
        for (int32_t i = 0; i < actions->get_Count(); ++i)
        {
            int32_t count = 0;
            s_queuedActions->TryGetValue(actions->get_Item(i), &count);
            for (int32_t n = 0; n < count; ++n)
                Award(actions->get_Item(i));
        }
    }
    // Experience loaded before the table existed is checked here: 120 points against a threshold
    // of 100 become a waiting level-up with 20 over.
    Award(ExperienceAction::Refresh);
}

// Nothing is awarded here. Being static, it can collect actions before the system exists, and
// repeated calls add up: 2 held and 3 new make 5. Counts of 0 or less are ignored.
void ExperienceSystem::QueueActions(rt::Dictionary<int32_t, int32_t>* counts)
{
    if (s_queuedActions == nullptr)
        s_queuedActions = rt::NewObject<rt::Dictionary<int32_t, int32_t>>();
    if (counts == nullptr)
        return;
    rt::List<int32_t>* actions = counts->KeysToList();
    for (int32_t i = 0; i < actions->get_Count(); ++i)
    {
        const int32_t action = actions->get_Item(i);
        int32_t count = 0, held = 0;
        counts->TryGetValue(action, &count);
        if (count <= 0)
            continue;
        s_queuedActions->TryGetValue(action, &held);
        s_queuedActions->set_Item(action, held + count);
    }
}

// The values are taken unchecked, so the caller must pass a negative overflow when no level-up
// waits. The closing refresh announces the state even if LoadThresholds returned early for lack of
// a section.
void ExperienceSystem::RestoreState(int32_t level, int32_t experience, int32_t pendingOverflow)
{
    m_level = level;
    m_experience = experience;
    m_pendingOverflow = pendingOverflow;
    Save();
    LoadThresholds();
    Award(ExperienceAction::Refresh);
}

// The table and the delegate are marked NotSerialized because LoadThresholds and Start build them
// at run time.
void ExperienceSystem::RegisterClass(rt::Image* image)
{
    using E = ExperienceSystem;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassOf<Singleton<ExperienceSystem>>();
    rt::ClassBuilder<E, Singleton<ExperienceSystem>>(image, game::kGameNamespace, "ExperienceSystem",
                                                     rt::TypeAttr::Public)
        .TORVO_RT_FIELD(E, m_levelThresholds, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(E, m_flag, P)
        .TORVO_RT_FIELD(E, m_level, P)
        .TORVO_RT_FIELD(E, m_experience, P)
        .TORVO_RT_FIELD(E, m_pendingOverflow, P)
        .TORVO_RT_FIELD(E, m_maxTableLevel, P)
        .TORVO_RT_FIELD(E, m_loadThresholds, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_STATIC_FIELD(E, s_queuedActions, P)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, Awake)
        .TORVO_RT_METHOD(E, Start)
        .TORVO_RT_METHOD(E, OnDestroy)
        .TORVO_RT_METHOD(E, OnProgressOwnerChanged)
        .TORVO_RT_METHOD(E, get_Level)
        .TORVO_RT_METHOD(E, set_Level)
        .TORVO_RT_METHOD(E, get_Experience)
        .TORVO_RT_METHOD(E, set_Experience)
        .TORVO_RT_METHOD(E, get_PendingOverflow)
        .TORVO_RT_METHOD(E, set_PendingOverflow)
        .TORVO_RT_METHOD(E, get_MaxTableLevel)
        .TORVO_RT_METHOD(E, set_MaxTableLevel)
        .TORVO_RT_METHOD(E, get_Flag)
        .TORVO_RT_METHOD(E, set_Flag)
        .TORVO_RT_METHOD(E, get_HasPendingLevelUp)
        .TORVO_RT_METHOD(E, Award)
        .TORVO_RT_METHOD(E, AwardAll)
        .TORVO_RT_METHOD(E, Refresh)
        .TORVO_RT_METHOD(E, ClaimLevelUp)
        .TORVO_RT_METHOD(E, RestoreState)
        .TORVO_RT_METHOD(E, QueueActions, S)
        .TORVO_RT_METHOD(E, GetThreshold)
        .TORVO_RT_METHOD(E, GetActionExperience, S)
        .TORVO_RT_METHOD(E, LoadThresholds)
        .TORVO_RT_METHOD(E, Load)
        .TORVO_RT_METHOD(E, Save);
}
