/*
 * Runs the end of a completed level: it reports achievements for the finished vehicle, stores
 * progress, works out milestone rewards and prepares the panels that offer the next step. A
 * Completed state event, or enabling the screen while the level is already completed, calls
 * StartSequence; a return to Building ends the presentation. Saving leaves its outcome in members
 * such as m_lastRecordKey and m_unlockKeyWritten, which SetupUnlockOffer and Show read to decide
 * what to present, so saving has to come first. Timed parts are queued in m_scheduledSteps or
 * started as coroutines, placed by a running time cursor. CoreRunStatistics gathers its measures
 * during the run, and the achievement report reads them at the end.
 */
#include "game/level/results/LevelCompleteScreen.h"

#include <algorithm>
#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/SoundEffectPlayer.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/GameSession.h"
#include "game/flow/PressButton.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/level/LevelStates.h"
#include "game/level/MethodReference.h"
#include "game/level/results/StarSlot.h"
#include "game/render/level/LevelReference.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/ui/LevelResult.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
constexpr int32_t kLocal = GameProgress::kLocal;
// Progress is reported as wholly done or not at all: the condition objects and the surrounding
// tests decide whether a report goes out, not this number.
constexpr float kComplete = 100.0f;

rt::String* Str(const char* text)
{
    return rt::StringNew(text);
}

// Reads the counter, adds one, writes it back and answers the new value.
int32_t IncrementCounter(const char* key)
{
    // A key that was never stored reads as the default 0, so the first call stores and returns 1.
    const int32_t value = GameProgress::GetInt(Str(key), 0, kLocal, nullptr) + 1;
    GameProgress::SetInt(Str(key), value, kLocal);
    return value;
}

// Reports the keys in order under the condition, stopping at the first accepted report.
void ReportFirstTracked(AchievementManager* achievements, const char* const* keys, int32_t count,
                        AchievementCondition* condition)
{
    // All keys share one condition object, so the order of the array sets the priority: once one
    // is accepted, the later ones are not even asked in this call.
    for (int32_t i = 0; i < count; ++i)
        if (achievements->ReportProgressIfTracked(Str(keys[i]), condition, kComplete))
            return;
}

// The level's text of the progress keys: the level name of the session (empty without one).
rt::String* ModeText()
{
    if (!GameSession::IsInstantiated())
        return rt::StringEmpty();
    // A session whose level name is null also ends as the empty string, so StarsKey can convert
    // the result without a null test.
    rt::String* name = GameSession::get_Instance()->GetCurrentLevelName();
    return name != nullptr ? name : rt::StringEmpty();
}

// Joins the level name and the suffix through UTF-8. Without a session the key is the suffix
// alone, so a read still works but belongs to no level.
rt::String* StarsKey()
{
    return rt::StringNew((rt::StringToUtf8(ModeText()) + game::kStarsSuffix).c_str());
}

// Events are still logged without a session; they then carry an empty identifier.
rt::String* ModeIdentifier()
{
    return GameSession::IsInstantiated() ? GameSession::get_Instance()->GetModeIdentifier()
                                         : rt::StringEmpty();
}

// One analytics event with a fresh parameter dictionary: the first parameter, the mode identifier
// when `withMode`, and the third when given.
void LogResultEvent(const char* event, rt::String* first, bool withMode, rt::String* third = nullptr)
{
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(Str(LevelCompleteScreen::kFirstParameter), first);
    if (withMode)
        parameters->set_Item(Str(LevelCompleteScreen::kModeParameter), ModeIdentifier());
    // Null means that there is no third parameter. An empty string is not null and would be added
    // as an empty value.
    if (third != nullptr)
        parameters->set_Item(Str(LevelCompleteScreen::kRewardParameter), third);
    AnalyticsEvents::LogEvent(Str(event), parameters);
}
} // namespace

// A tier pairs the total at which it is reached with the reward that EvaluateMilestoneReward
// returns for it.
MilestoneTier* MilestoneTier::Make(int32_t threshold, int32_t reward)
{
    auto* tier = rt::New<MilestoneTier>();
    tier->m_threshold = threshold;
    tier->m_reward = reward;
    return tier;
}

// EvaluateMilestoneReward loops over the tiers without a null test, so an entry needs its list
// from the start, even an empty one.
void MilestoneEntry::Ctor()
{
    m_tiers = rt::NewObject<rt::List<MilestoneTier*>>();
}

// The key selects the indexed counter and the amount is what SaveLevelProgress adds to it. The
// screen reads a last key of 0 as no record at all.
ResultRecord* ResultRecord::Make(int32_t key, int32_t amount)
{
    auto* record = rt::New<ResultRecord>();
    record->m_key = key;
    record->m_amount = amount;
    return record;
}

// The three lists are used without null tests by Show, EvaluateMilestoneReward and ScheduleStep,
// so they must exist as soon as the object does.
void LevelCompleteScreen::Ctor()
{
    GameBehaviour::Ctor();
    m_starItems = rt::NewObject<rt::List<StarItem*>>();
    m_milestones = rt::NewObject<rt::List<MilestoneEntry*>>();
    m_scheduledSteps = rt::NewObject<rt::List<ScheduledScreenStep*>>();
    m_sequenceStart = -1.0f;
}

// Only queues the step; nothing is started here. What the value means depends on the kind: the
// star count for the star step, the reward or record key for the milestone and record steps, and 0
// for the bonus and unlock steps.
void LevelCompleteScreen::ScheduleStep(int32_t kind, float delay, int32_t value)
{
    auto* step = rt::New<ScheduledScreenStep>();
    step->m_kind = kind;
    step->m_delay = delay;
    step->m_value = value;
    m_scheduledSteps->Add(step);
}

// Picks at most one offer, in fixed priority: bonus level, milestone or record, next level, next
// set, unlock key. The cursor comes in as the time at which the offer may begin and goes out moved
// on only by the milestone, record and next-level branches. The result tells the caller whether
// anything was offered.
bool LevelCompleteScreen::SetupUnlockOffer(float* cursor)
{
    if (m_bonusUnlocked)
    {
        // Without a session the level is the first of its set: the bonus level of the first row.
        GameSession* session = GameSession::IsInstantiated() ? GameSession::get_Instance() : nullptr;
        // The fallback index 4 gives n = 5 in FormatLevelLabel and so the first bonus label, entry
        // 0.
        m_bonusLabel = FormatLevelLabel(session != nullptr ? session->GetPageBonusLevelIndex() : 4);
        if (TE::Transform* panel = FindBonusPanel(); TE::Object::op_Implicit(panel))
        {
            // The panel's button plays the bonus level: bound to the screen with the level's name.
            LevelReference* record = session != nullptr ? session->GetPageBonusLevel() : nullptr;
            rt::Array<PressButton*>* buttons =
                panel->get_gameObject()->GetComponentsInChildren<PressButton>(true);
            // Only the first button and the first text below the panel are touched, so putting
            // another one ahead of them changes which is bound or labelled. Without a session the
            // record is null and the button keeps its own binding, while the label is still
            // written.
            if (record != nullptr && buttons != nullptr && buttons->Length() > 0)
                LabelWidget::SetTextAndStyle(TE::Deref((*buttons)[0]->get_Target()), this,
                                             Str(kBonusLevelMember), record->get_LevelName());
            if (rt::Array<TE::TextMesh*>* texts =
                    panel->get_gameObject()->GetComponentsInChildren<TE::TextMesh>(true);
                texts != nullptr && texts->Length() > 0)
                (*texts)[0]->set_text(m_bonusLabel);
        }
        rt::String* set = session != nullptr ? session->GetEpisodeIdentifier() : rt::StringEmpty();
        LogResultEvent(kBonusShownEvent,
                       rt::StringNew((rt::StringToUtf8(set) + " " + rt::StringToUtf8(m_bonusLabel)).c_str()),
                       true);
        ScheduleStep(kBonusStep, *cursor, 0);
        // The level map opens the bonus level's button of the session's level set.
        const int32_t sub = session != nullptr ? session->get_SubIndex() : -1;
        // Sub index 4 takes name 0, 5 takes name 1, and everything else takes name 2, including
        // the -1 that stands for no session. FindBonusPanel maps the same way, so both name tables
        // must keep the same order.
        StartCoroutine(ShowBonusUnlock(Str(kBonusButtonNames[sub == 4 ? 0 : sub == 5 ? 1 : 2]), *cursor));
        return true;
    }
    // When both are set, the milestone wins and the record key is not queued. A record alone gets
    // a scheduled step but no coroutine.
    if (m_milestoneReward != 0 || m_lastRecordKey != 0)
    {
        *cursor += 0.5f;
        // With a cursor of 2.0 on entry it is now 2.5, so the step is set for 3.5; the milestone
        // coroutine gets the same 3.5, and the cursor leaves at 3.0.
        ScheduleStep(m_milestoneReward != 0 ? kMilestoneStep : kRecordStep, *cursor + 1.0f,
                     m_milestoneReward != 0 ? m_milestoneReward : m_lastRecordKey);
        if (m_milestoneReward != 0)
            StartCoroutine(ShowMilestoneUnlock(*cursor + 1.0f));
        *cursor += 0.5f;
        return true;
    }
    if (m_unlockedLevelNumber != 0)
    {
        // No step is queued here, the coroutine does the whole presentation. A cursor of 2.0
        // starts it at 3.5 and leaves as 3.0.
        StartCoroutine(ShowNextLevelUnlock(*cursor + 1.5f));
        *cursor += 1.0f;
        return true;
    }
    if (m_nextSetUnlocked)
    {
        StartCoroutine(ShowSetUnlock(*cursor + 1.0f));
        return true;
    }
    if (m_unlockKeyWritten)
    {
        // Binding the button is optional: with no panel or no button below it, the unlock step is
        // queued all the same and the offer still counts as made.
        if (TE::Transform* panel = get_transform()->Find(Str(kUnlockPanelName));
            TE::Object::op_Implicit(panel))
            if (rt::Array<PressButton*>* buttons =
                    panel->get_gameObject()->GetComponentsInChildren<PressButton>(true);
                buttons != nullptr && buttons->Length() > 0)
                TE::Deref((*buttons)[0]->get_Target())->Bind(this, Str(kUnlockPanelMember));
        ScheduleStep(kUnlockStep, *cursor + 1.0f, 0);
        return true;
    }
    // None of the six members tested above is set. Show makes the same test before it queues the
    // plain star step.
    return false;
}

TE::Transform* LevelCompleteScreen::FindBonusPanel()
{
    const int32_t sub = GameSession::IsInstantiated() ? GameSession::get_Instance()->get_SubIndex() : -1;
    return get_transform()->Find(Str(kBonusPanelNames[sub == 4 ? 0 : sub == 5 ? 1 : 2]));
}

// The home position has to be read before the move, since it is the only record of where the
// widget belongs. Only the height changes; x and z stay as they were.
void LevelCompleteScreen::Awake()
{
    if (!TE::Object::op_Implicit(m_parkedWidget))
        return;
    TE::Transform* t = m_parkedWidget->get_transform();
    m_parkedHome = t->get_localPosition();
    t->set_localPosition(TE::Vector3{m_parkedHome.x, m_parkedHome.y + kParkRise, m_parkedHome.z});
}

void LevelCompleteScreen::OnEnable()
{
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &LevelCompleteScreen::OnStateEvent>(this));
    // A screen that the completion itself shows (the level's screen set enables it while the completed
    // state's event goes out, whose listeners were taken before this one) starts its sequence here.
    if (LevelManager* level = Level(); TE::Object::op_Implicit(level) && level->get_GameState() == LevelState::Completed)
        StartSequence();
}

// The handler must name the same method and object as the one added in OnEnable, or the screen
// would go on receiving state events while disabled. If m_waiting is still set, m_presented is
// kept, so a Building event received after the screen is enabled again can still finish the
// pending part.
void LevelCompleteScreen::OnDisable()
{
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &LevelCompleteScreen::OnStateEvent>(this));
    // Hidden after its results were stored: the next completion presents anew.
    if (m_presented && !m_waiting)
        m_presented = false;
}

void LevelCompleteScreen::OnStateEvent(GameStateChangedEvent event)
{
    if (event.state == LevelState::Completed)
        StartSequence();
    else if (event.state == LevelState::Building && m_presented)
    {
        // Building again: the results of the run go away, stored first when the wait had not ended.
        m_presented = false;
        // This has to run before StopAllCoroutines, which would otherwise end the wait with the
        // results not stored. Stopping last also ends any coroutine of this screen that the call
        // itself starts.
        if (m_waiting)
            SequenceAfterWait();
        StopAllCoroutines();
    }
}

// The search runs on first use and its result is kept; while nothing is found, each call searches
// again and returns null. Callers that can do without a level test the result, the others pass it
// through Deref and fail at once.
LevelManager* LevelCompleteScreen::Level()
{
    if (TE::Object::RtIsNull(m_levelManager))
        m_levelManager = TE::Object::FindObjectOfType<LevelManager>();
    return m_levelManager;
}

// True when the part found for the type is attached to the core, or when it merely lies close to
// the core's group of parts. The second way covers a part that rests on the vehicle without a
// joint to it.
bool LevelCompleteScreen::IsPartTypeWithCore(Contraption* running, int32_t partType)
{
    running = TE::Deref(running);
    BasePart* part = running->FindPartByType(partType);
    if (part == nullptr)
        return false;
    if (running->IsAttachedToCore(part, nullptr))
        return true;
    if (!TE::Object::op_Implicit(part))
        return false;
    BasePart* core = running->FindPartOfType10();
    if (!TE::Object::op_Implicit(core))
        return false;
    // The distance is taken to every live part that shares the core's assigned index, not to the
    // core alone, so a part lying at the far end of a long vehicle still counts. If the part
    // itself carries that index and is in the list, its own distance of 0 is enough.
    const int32_t group = core->get_AssignedIndex();
    const TE::Vector3 position = part->get_Position();
    rt::List<BasePart*>* parts = running->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* other = parts->get_Item(i);
        if (TE::Object::op_Implicit(other) && other->get_AssignedIndex() == group &&
            TE::Vector3::Distance(position, other->get_Position()) < kCarryDistance)
            return true;
    }
    return false;
}

// Reports for the level sets whose name equals the session's return scene. The loop does not stop
// at a match, so several sets of the same name are all reported. Missing game data leaves the list
// null and the loop does not run.
void LevelCompleteScreen::ReportLevelSetAchievements(AchievementManager* achievements)
{
    if (!GameSession::IsInstantiated())
        return;
    GameSession* session = GameSession::get_Instance();
    GameData* data = session->get_GameData();
    rt::List<EpisodeRecord*>* sets = TE::Object::RtIsNull(data) ? nullptr : data->get_Episodes();
    for (int32_t i = 0; sets != nullptr && i < sets->get_Count(); ++i)
    {
        EpisodeRecord* set = sets->get_Item(i);
        if (set == nullptr || !rt::StringEquals(set->get_Name(), session->get_ReturnScene()))
            continue;
        // An empty identifier means that the set has no such achievement; it is tested first, so
        // the session is not asked for nothing.
        if (rt::StringLength(set->m_lastLevelAchievement) > 0 && session->IsLastLevel())
            achievements->ReportProgress(set->m_lastLevelAchievement, kComplete);
        if (rt::StringLength(set->m_allStarsAchievement) > 0 && session->IsEpisodeCompleteThreeStarred())
            achievements->ReportProgress(set->m_allStarsAchievement, kComplete);
        if (rt::StringLength(set->m_bonusStarsAchievement) > 0 && session->AreAllBonusLevelsThreeStarred())
            achievements->ReportProgress(set->m_bonusStarsAchievement, kComplete);
    }
}

// Judges two vehicles: the running one for what happened in the run, and the built one for how it
// was put together. A missing level, running vehicle or achievement manager raises the
// null-reference error before anything is reported or counted. Each call raises the stored
// counters, so it belongs to one completion only.
void LevelCompleteScreen::ReportCompletionAchievements()
{
    LevelManager* level = TE::Deref(Level());
    Contraption* running = TE::Deref(level->get_ContraptionRunning());
    AchievementManager* achievements = TE::Deref(AchievementManager::get_Instance());
    ReportLevelSetAchievements(achievements);

    if (IsPartTypeWithCore(running, 32))
    {
        const char* keys[] = {kCarried32First, kCarried32Second};
        // The counter goes up once, before either key is tried, and both keys are tested against
        // that same new count. It is stored even if neither report is accepted.
        ReportFirstTracked(achievements, keys, 2, AchievementCount::Make(IncrementCounter(kCarried32Counter))->AtLeast());
    }
    if (IsPartTypeWithCore(running, 42))
    {
        // The count is only kept for the record here; the report below does not depend on it and
        // goes out on every such completion.
        IncrementCounter(kCarried42Counter);
        achievements->ReportProgress(Str(kCarried42), kComplete);
    }
    // No joint of the running vehicle broke during the run.
    if (!running->get_PartsDetached())
        achievements->ReportProgressIfTracked(
            Str(kIntact), AchievementCount::Make(IncrementCounter(kIntactCounter))->AtLeast(), kComplete);

    Contraption* built = TE::Deref(level->get_ContraptionProto());
    const int32_t frames = built->CountPartsOfType(24);
    const int32_t drivers = built->CountPartsOfType(10);
    const int32_t carried = built->CountPartsOfType(32);
    const int32_t all = built->get_Parts()->get_Count();
    // The build qualifies when types 24, 10 and 32 account for every part and at least one is of
    // type 24. Six frames, one driver and one carried part make 8 of 8 and pass; one part of
    // another type makes it 8 of 9 and fails.
    if (frames > 0 && frames + drivers + carried >= all)
        achievements->ReportProgress(Str(kFramesOnly), kComplete);

    // Without a core in the build, the linked-core test and the run statistics below are both
    // skipped.
    BasePart* builtCore = built->FindPartOfType10();
    if (!TE::Object::op_Implicit(builtCore))
        return;
    if (builtCore->get_LinkedBy() == nullptr)
        achievements->ReportProgress(Str(kLoneDriver), kComplete);
    BasePart* runningCore = running->FindPartOfType10();
    CoreRunStatistics* stats =
        TE::Object::op_Implicit(runningCore) ? runningCore->GetComponent<CoreRunStatistics>() : nullptr;
    if (!TE::Object::op_Implicit(stats))
        return;
    // The letters run against the field order: a is the highest speed (m_second) and b the
    // distance travelled (m_first), as CoreRunStatistics::FixedUpdate fills them.
    const float a = stats->m_second;
    const float b = stats->m_first;
    // These hold the latest run, not the best one: each completion with statistics overwrites the
    // values before it.
    GameProgress::SetFloat(Str(kCoreStatAKey), a, kLocal);
    GameProgress::SetFloat(Str(kCoreStatBKey), b, kLocal);
    ReportFirstTracked(achievements, kCoreStatA, 3, AchievementMeasure::Make(a)->Above());
    ReportFirstTracked(achievements, kCoreStatB, 3, AchievementMeasure::Make(b)->Above());
}

// Adds the level's result records to the stored counters and sets the flags that the level earned.
// Since the counters are added to, not replaced, a second call for the same completion would count
// the records twice. The completed event is logged once on either path, even without a level.
void LevelCompleteScreen::SaveLevelProgress()
{
    LevelManager* level = Level();
    if (!TE::Object::op_Implicit(level))
    {
        LogResultEvent(kCompletedEvent, ModeIdentifier(), false);
        return;
    }
    rt::List<ResultRecord*>* records = level->m_resultRecords;
    for (int32_t i = 0; records != nullptr && i < records->get_Count(); ++i)
    {
        ResultRecord* record = TE::Deref(records->get_Item(i));
        GameProgress::AddToIndexedCounter(record->m_key, record->m_amount, kLocal);
        // Only the last record is presented later: records with keys 3 and 7 both reach their
        // counters, but 7 stays here.
        m_lastRecordKey = record->m_key;
    }
    if (GameSession::IsInstantiated())
    {
        GameSession* session = GameSession::get_Instance();
        // An empty key means that this level unlocks nothing. Otherwise the member set below makes
        // SetupUnlockOffer show the unlock panel, if no offer of higher priority takes its place.
        if (rt::String* unlock = session->GetUnlockKeyForMode(); rt::StringLength(unlock) > 0)
        {
            GameProgress::SetPrefixedFlag(unlock, true);
            GameProgress::MarkKeyIfUnset(Str(kUnlockMarkKey));
            m_unlockKeyWritten = true;
        }
        // Only for level kind 3 does saving also set the flag of the next level, and only when the
        // session can name one.
        if (session->get_LevelKind() == 3 && session->HasNextLevel())
            if (rt::String* next = session->GetNextSetALevelName(); rt::StringLength(next) > 0)
                GameProgress::SetLevelFlag(next, true);
    }
    LogResultEvent(kCompletedEvent, ModeIdentifier(), false);
}

// Finds the highest tier crossed by this gain and returns its reward, or 0 when none was. The
// total must already contain the increment: the sum before the gain is found by subtracting it, so
// the stars have to be stored first. An increment of 0 crosses nothing.
int32_t LevelCompleteScreen::EvaluateMilestoneReward(int32_t increment)
{
    const int32_t total =
        GameProgress::GetTotalStars() + GameProgress::GetInt(Str(kStoredTotalKey), 0, kLocal, nullptr);
    int32_t best = 0;
    int32_t reward = 0;
    for (int32_t i = 0; i < m_milestones->get_Count(); ++i)
    {
        MilestoneEntry* entry = TE::Deref(m_milestones->get_Item(i));
        // Entries whose flag is not set take no part, even if the total has passed their tiers.
        if (!GameProgress::IsLevelFlagSet(entry->m_key))
            continue;
        for (int32_t t = 0; t < entry->m_tiers->get_Count(); ++t)
        {
            MilestoneTier* tier = TE::Deref(entry->m_tiers->get_Item(t));
            // With a total of 52 and an increment of 3 the earlier sum was 49, so a threshold of
            // 50 is crossed, while 49 was reached before and 53 is still ahead. Of several crossed
            // at once only the highest pays; on equal thresholds the strict comparison keeps the
            // first found.
            if (total - increment < tier->m_threshold && tier->m_threshold <= total &&
                tier->m_threshold > best)
            {
                reward = tier->m_reward;
                best = tier->m_threshold;
                m_rewardEntry = entry;
            }
        }
    }
    // m_rewardEntry is not cleared when nothing is crossed, so it belongs to this call only when
    // the reward is not 0.
    if (reward != 0)
        LogResultEvent(kMilestoneEvent, m_rewardEntry->m_key, true,
                       rt::StringNew(std::to_string(reward).c_str()));
    return reward;
}

// Gives null both for a missing panel root and for a missing panel, so callers need one test. The
// index is not checked and must lie within kNextStepPanelNames.
TE::Transform* LevelCompleteScreen::FindNextStepPanel(int32_t index)
{
    if (!TE::Object::op_Implicit(m_resultPanelRoot))
        return nullptr;
    const std::string name = std::string(kNextStepPanelPrefix) + kNextStepPanelNames[index];
    TE::Transform* panel = m_resultPanelRoot->get_transform()->Find(Str(name.c_str()));
    return TE::Object::op_Implicit(panel) ? panel : nullptr;
}

void LevelCompleteScreen::SetupNextStepPanel()
{
    if (!TE::Object::op_Implicit(m_resultPanelRoot))
        return;
    GameSession* session = TE::Deref(GameSession::get_Instance());
    // The end scene takes precedence over a next level, and the set-end panel is what remains when
    // there is neither.
    const int32_t chosen = session->HasEpisodeEndScene() ? kSceneOfferPanel
                           : session->HasNextLevel()     ? kNextLevelPanel
                                                         : kSetEndPanel;
    constexpr int32_t panelCount = static_cast<int32_t>(std::size(kNextStepPanelNames));
    // Every panel is switched, not just the chosen one, so one left active from an earlier result
    // is hidden. Panels that the screen lacks are passed over.
    for (int32_t j = 0; j < panelCount; ++j)
        if (TE::Transform* panel = FindNextStepPanel(j))
            panel->get_gameObject()->SetActive(j == chosen);
    TE::Transform* offer = FindNextStepPanel(kSceneOfferPanel);
    if (chosen != kSceneOfferPanel || panelCount < 2 || offer == nullptr)
        return;
    // In a set with too few levels the offer is hidden again, and no other panel takes its place.
    if (session->GetLevelCount() < kSceneOfferMinLevels)
    {
        offer->get_gameObject()->SetActive(false);
        return;
    }
    const char* member = nullptr;
    rt::String* scene = nullptr;
    // The last level offers scene B. Otherwise sub indices 4 and 5 offer scene C at level index
    // 13, which FormatLevelLabel shows as level 12 (14 - 14 / 5). Anywhere else member stays null
    // and the panel keeps its own button binding.
    if (session->IsLastLevel())
    {
        member = kEndSceneMember;
        scene = session->get_EpisodeSceneB();
    }
    else if ((session->get_SubIndex() == 4 || session->get_SubIndex() == 5) &&
             session->get_LevelIndex() == 13)
    {
        member = kSecondSceneMember;
        scene = session->get_EpisodeSceneC();
    }
    if (member != nullptr)
    {
        // The panel's button: a missing one is the null-reference error.
        rt::Array<PressButton*>* buttons =
            offer->get_gameObject()->GetComponentsInChildren<PressButton>(true);
        PressButton* button = buttons != nullptr && buttons->Length() > 0 ? (*buttons)[0] : nullptr;
        TE::Deref(TE::Deref(button)->get_Target())->Bind(this, Str(member));
        // With this option on, the offer needs three stored stars for the level, so the star count
        // must be saved before the panel is set up. The early return also leaves the scene
        // unmarked as offered.
        if (TE::Deref(Singleton<BuildConfig>::get_Instance())->get_Option08() &&
            GameProgress::GetInt(StarsKey(), 0, kLocal, nullptr) != 3)
        {
            offer->get_gameObject()->SetActive(false);
            return;
        }
        GameProgress::SetInt(rt::StringNew((rt::StringToUtf8(scene) + kSceneOfferedSuffix).c_str()), 1,
                             kLocal);
    }
    // Moves the offer against its own forward axis. The paths that hide it have returned before
    // this, so only a visible offer is moved.
    offer->set_position(offer->get_position() - kSceneOfferLift * offer->get_forward());
}

// Loads the scene that SetupNextStepPanel marks as offered on the last level. It is read from the
// session again at the press, so the session must still be on the same level set.
void LevelCompleteScreen::OnEndScenePressed()
{
    GameSession* session = TE::Deref(GameSession::get_Instance());
    session->LoadNamedScene(session->get_EpisodeSceneB(), true);
}

void LevelCompleteScreen::OnSecondScenePressed()
{
    GameSession* session = TE::Deref(GameSession::get_Instance());
    session->LoadNamedScene(session->get_EpisodeSceneC(), true);
}

void LevelCompleteScreen::OnBonusLevelPressed(rt::String* levelName)
{
    TE::Deref(GameSession::get_Instance())->StartLevelByName(levelName);
}

// Prepares the next-step panel, hides the visuals of uncollected star items and, when there is no
// offer to make, queues the star step. It reads the stored stars and the offer members, so both
// must be up to date before the call.
void LevelCompleteScreen::Show()
{
    SetupNextStepPanel();
    rt::String* mode = ModeText();
    const int32_t stars = GameProgress::GetInt(StarsKey(), 0, kLocal, nullptr);
    for (int32_t i = 0; i < m_starItems->get_Count(); ++i)
    {
        StarItem* item = TE::Deref(m_starItems->get_Item(i));
        // Skips items that are already counted for this level or have no visual. Renderers are
        // only switched off here; an item that is skipped keeps whatever state it has.
        if (GameProgress::IsIndexedCountAboveZero(mode, item->m_index) ||
            !TE::Object::op_Implicit(item->m_visual))
            continue;
        if (auto* renderer = item->m_visual->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
            renderer->set_enabled(false);
    }
    // These are the six members that SetupUnlockOffer tests. A new kind of offer has to be added
    // in both places, or the star step would be queued alongside it.
    if (!m_bonusUnlocked && m_lastRecordKey == 0 && m_milestoneReward == 0 && m_unlockedLevelNumber == 0 &&
        !m_nextSetUnlocked && !m_unlockKeyWritten)
        ScheduleStep(kStarStep, 0.0f, stars);
}

// Turns a zero-based index into the shown label, every fifth level being a bonus level with a
// label of its own. Ordinary levels skip those in the count: index 7 gives n = 8 and the label 7,
// since one bonus level came before it.
rt::String* LevelCompleteScreen::FormatLevelLabel(int32_t levelIndex)
{
    const int32_t n = levelIndex + 1;
    if (n % 5 != 0)
        return rt::StringNew(std::to_string(n - n / 5).c_str());
    // Index 49 (n = 50) and index -1 (n = 0) both divide by five but have no bonus label, so they
    // end here.
    if (levelIndex > 48 || n < 5)
        return Str(kNoBonusLabel);
    // Index 4 gives entry 0 and index 44, the highest that gets this far, entry 8. A table too
    // short for the entry raises the range error instead of reading past its end.
    const int32_t entry = n / 5 - 1;
    if (entry >= static_cast<int32_t>(std::size(s_bonusLabels)))
        rt::RaiseIndexOutOfRangeException();
    return Str(s_bonusLabels[entry]);
}

// Either text may be unassigned, but the level itself must exist.
void LevelCompleteScreen::ShowCollectedCount()
{
    rt::String* text = rt::StringNew(std::to_string(TE::Deref(Level())->m_collectedCount).c_str());
    for (TE::TextMesh* mesh : {m_collectedTextA, m_collectedTextB})
        if (TE::Object::op_Implicit(mesh))
            mesh->set_text(text);
}

// Needs an array of at least three items, as the third is used without a length test. The item is
// raised along its own up axis whether or not there is a marker to attach.
void LevelCompleteScreen::RaiseThirdItem(rt::Array<TE::Transform*>* items)
{
    TE::Transform* item = TE::Deref((*TE::Deref(items))[2]);
    item->set_position(item->get_position() + item->get_up() * 4.0f);
    if (!TE::Object::op_Implicit(m_markerPrefab))
        return;
    auto* marker = rt::Cast<TE::GameObject>(TE::Object::Instantiate(m_markerPrefab));
    TE::Transform* t = TE::Deref(marker)->get_transform();
    // The parent is set first because the local position below is measured from it; in the other
    // order the marker would be placed relative to the wrong origin.
    t->set_parent(item);
    t->set_localPosition(TE::Vector3::get_forward() * -2.0f);
}

void LevelCompleteScreen::RestartChildObjects(TE::GameObject* root)
{
    rt::Array<TE::ParticleSystem*>* systems =
        TE::Deref(root)->GetComponentsInChildren<TE::ParticleSystem>(true);
    for (TE::ParticleSystem* system : *systems)
    {
        // Switching the object off and on again restarts effects that play on being enabled. An
        // object that was inactive before ends up active too.
        system->get_gameObject()->SetActive(false);
        system->get_gameObject()->SetActive(true);
    }
}

void LevelCompleteScreen::PlayCounterSound(TE::GameObject* object, int32_t count, float delay)
{
    // Asked only of a live player: a counted line whose object lives must not fail for want of one.
    if (SoundEffectPlayer* player = SoundEffectPlayer::get_Instance(); player != nullptr)
        player->PlayCounterSound(object, count, delay);
}

// Answers false, without raising an error, whenever part of the data is missing: the session, its
// levels, the bonus level of the page or a star requirement for the row. The session is asked for
// the final answer only after all of these are known to exist.
bool LevelCompleteScreen::IsBonusLevelOpen()
{
    if (!GameSession::IsInstantiated())
        return false;
    GameSession* session = GameSession::get_Instance();
    if (session->get_LevelKind() != 1 || session->m_levels == nullptr ||
        session->GetPageBonusLevel() == nullptr)
        return false;
    rt::List<int32_t>* requirements = session->m_pageStarRequirements;
    // Five levels form a row, so index 7 belongs to row 1, and the list of requirements must have
    // an entry for it.
    const int32_t row = session->get_LevelIndex() / 5;
    if (requirements == nullptr || row < 0 || row >= requirements->get_Count())
        return false;
    return session->IsPageBonusOpen();
}

void MilestoneTier::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<MilestoneTier>(image, game::kGameNamespace, "MilestoneTier",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(MilestoneTier, m_threshold, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(MilestoneTier, m_reward, rt::FieldAttr::Public)
        .constructor<&MilestoneTier::Ctor>();
}

void MilestoneEntry::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<MilestoneEntry>(image, game::kGameNamespace, "MilestoneEntry",
                                     rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(MilestoneEntry, m_key, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(MilestoneEntry, m_tiers, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(MilestoneEntry, m_label, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(MilestoneEntry, m_buttonArgument, rt::FieldAttr::Public)
        .constructor<&MilestoneEntry::Ctor>();
}

void ResultRecord::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ResultRecord>(image, game::kGameNamespace, "ResultRecord",
                                   rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(ResultRecord, m_key, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ResultRecord, m_amount, rt::FieldAttr::Public)
        .constructor<&ResultRecord::Ctor>();
}

// Unlike the other small records here this one is not marked serializable; its objects are made at
// run time by ScheduleStep.
void ScheduledScreenStep::RegisterClass(rt::Image* image)
{
    using S = ScheduledScreenStep;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "ScheduledScreenStep", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_kind, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_delay, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_value, rt::FieldAttr::Public)
        .constructor<&S::Ctor>();
}

// The index is what Show looks up in the stored counts, and the visual is the object whose
// renderer it switches off.
void StarItem::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<StarItem>(image, game::kGameNamespace, "StarItem",
                               rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(StarItem, m_index, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(StarItem, m_visual, rt::FieldAttr::Public)
        .constructor<&StarItem::Ctor>();
}

// Lists the screen's fields and methods for the runtime under their C++ names, so a renamed or
// added member has to be changed here as well. Helpers such as ScheduleStep, Level and
// FindNextStepPanel are not listed and are reached by direct C++ calls.
void LevelCompleteScreen::RegisterClass(rt::Image* image)
{
    using L = LevelCompleteScreen;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Functions that work without a screen object, such as FormatLevelLabel, must be registered
    // with these static flags; the others use the macro's default.
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<L, GameBehaviour>(image, game::kGameNamespace, "LevelCompleteScreen",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_resultPanelRoot, Pub)
        .TORVO_RT_FIELD(L, m_starItems, P)
        .TORVO_RT_FIELD(L, m_starVisualA, P)
        .TORVO_RT_FIELD(L, m_starVisualB, P)
        .TORVO_RT_FIELD(L, m_lastRecordKey, P)
        .TORVO_RT_FIELD(L, m_milestoneReward, P)
        .TORVO_RT_FIELD(L, m_rewardEntry, P)
        .TORVO_RT_FIELD(L, m_unlockKeyWritten, P)
        .TORVO_RT_FIELD(L, m_bonusUnlocked, P)
        .TORVO_RT_FIELD(L, m_milestones, P)
        .TORVO_RT_FIELD(L, m_collectedTextA, P)
        .TORVO_RT_FIELD(L, m_collectedTextB, P)
        .TORVO_RT_FIELD(L, m_levelManager, P)
        .TORVO_RT_FIELD(L, m_markerPrefab, P)
        .TORVO_RT_FIELD(L, m_runStars, P)
        .TORVO_RT_FIELD(L, m_newStars, P)
        .TORVO_RT_FIELD(L, m_presented, P)
        .TORVO_RT_FIELD(L, m_scheduledSteps, P)
        .TORVO_RT_FIELD(L, m_bonusLabel, P)
        .TORVO_RT_FIELD(L, m_starOne, Pub)
        .TORVO_RT_FIELD(L, m_starTwo, Pub)
        .TORVO_RT_FIELD(L, m_starThree, Pub)
        .TORVO_RT_FIELD(L, m_slotOne, Pub)
        .TORVO_RT_FIELD(L, m_slotTwo, Pub)
        .TORVO_RT_FIELD(L, m_slotThree, Pub)
        .TORVO_RT_FIELD(L, m_goal, Pub)
        .TORVO_RT_FIELD(L, m_challenges, Pub)
        .TORVO_RT_FIELD(L, m_lowerPanel, Pub)
        .TORVO_RT_FIELD(L, m_upperPanel, Pub)
        .TORVO_RT_FIELD(L, m_titlePanel, Pub)
        .TORVO_RT_FIELD(L, m_lowerHome, P)
        .TORVO_RT_FIELD(L, m_lowerStart, P)
        .TORVO_RT_FIELD(L, m_upperHome, P)
        .TORVO_RT_FIELD(L, m_upperStart, P)
        .TORVO_RT_FIELD(L, m_titleHome, P)
        .TORVO_RT_FIELD(L, m_titleStart, P)
        .TORVO_RT_FIELD(L, m_boostActive, P)
        .TORVO_RT_FIELD(L, m_rewardFlags, P)
        .TORVO_RT_FIELD(L, m_milestoneValue, P)
        .TORVO_RT_FIELD(L, m_shaking, P)
        .TORVO_RT_FIELD(L, m_offerButton, Pub)
        .TORVO_RT_FIELD(L, m_offerShown, P)
        .TORVO_RT_FIELD(L, m_altButton, Pub)
        .TORVO_RT_FIELD(L, m_boostOffer, Pub)
        .TORVO_RT_FIELD(L, m_trophyHolder, Pub)
        .TORVO_RT_FIELD(L, m_trophyPrefabs, Pub)
        .TORVO_RT_FIELD(L, m_specialTrophyPrefab, Pub)
        .TORVO_RT_FIELD(L, m_parkedWidget, Pub)
        .TORVO_RT_FIELD(L, m_parkedHome, P)
        .TORVO_RT_FIELD(L, m_time, P)
        .TORVO_RT_FIELD(L, m_newRecord, P)
        .TORVO_RT_FIELD(L, m_score, P)
        .TORVO_RT_FIELD(L, m_coinTotal, P)
        .TORVO_RT_FIELD(L, m_heldText, P)
        .TORVO_RT_FIELD(L, m_newText, P)
        .TORVO_RT_FIELD(L, m_sequenceStart, P)
        .TORVO_RT_FIELD(L, m_lastDelay, P)
        .TORVO_RT_FIELD(L, m_pressable, P)
        .TORVO_RT_FIELD(L, m_actionsShown, P)
        .TORVO_RT_FIELD(L, m_revealed, P)
        .TORVO_RT_FIELD(L, m_waiting, P)
        .TORVO_RT_FIELD(L, m_metFirst, P)
        .TORVO_RT_FIELD(L, m_metSecond, P)
        .TORVO_RT_FIELD(L, m_unlockedLevelNumber, P)
        .TORVO_RT_FIELD(L, m_nextSetUnlocked, P)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, OnEnable)
        .TORVO_RT_METHOD(L, OnDisable)
        .TORVO_RT_METHOD(L, OnStateEvent)
        .TORVO_RT_METHOD(L, IsPartTypeWithCore, S)
        .TORVO_RT_METHOD(L, ReportCompletionAchievements)
        .TORVO_RT_METHOD(L, ReportLevelSetAchievements, S)
        .TORVO_RT_METHOD(L, SaveLevelProgress)
        .TORVO_RT_METHOD(L, EvaluateMilestoneReward)
        .TORVO_RT_METHOD(L, Show)
        .TORVO_RT_METHOD(L, SetupNextStepPanel)
        .TORVO_RT_METHOD(L, OnEndScenePressed)
        .TORVO_RT_METHOD(L, OnSecondScenePressed)
        .TORVO_RT_METHOD(L, OnBonusLevelPressed)
        .TORVO_RT_METHOD(L, SetupUnlockOffer)
        .TORVO_RT_METHOD(L, FindBonusPanel)
        .TORVO_RT_METHOD(L, IsBonusLevelOpen)
        .TORVO_RT_METHOD(L, FormatLevelLabel, S)
        .TORVO_RT_METHOD(L, ShowCollectedCount)
        .TORVO_RT_METHOD(L, PlayCounterSound, S)
        .TORVO_RT_METHOD(L, RaiseThirdItem)
        .TORVO_RT_METHOD(L, RestartChildObjects, S)
        .TORVO_RT_METHOD(L, StartSequence)
        .TORVO_RT_METHOD(L, LevelCompleteSequence)
        .TORVO_RT_METHOD(L, LevelKey, S)
        .TORVO_RT_METHOD(L, ShowStar)
        .TORVO_RT_METHOD(L, RevealNewStar)
        .TORVO_RT_METHOD(L, RevealStar)
        .TORVO_RT_METHOD(L, ShakeObject)
        .TORVO_RT_METHOD(L, PlayResultJingle)
        .TORVO_RT_METHOD(L, SlideInUpperPanel)
        .TORVO_RT_METHOD(L, SlideTitlePanel)
        .TORVO_RT_METHOD(L, SlideInLowerPanel)
        .TORVO_RT_METHOD(L, ShowRatingStamp)
        .TORVO_RT_METHOD(L, ShowEpisodeTrophy)
        .TORVO_RT_METHOD(L, ShowBonusUnlock)
        .TORVO_RT_METHOD(L, ShowNextLevelUnlock)
        .TORVO_RT_METHOD(L, ShowMilestoneUnlock)
        .TORVO_RT_METHOD(L, ShowSetUnlock)
        .TORVO_RT_METHOD(L, ShowActions)
        .TORVO_RT_METHOD(L, IsTimeShown)
        .TORVO_RT_METHOD(L, FlyRewardItems)
        .TORVO_RT_METHOD(L, OpenLevel)
        .TORVO_RT_METHOD(L, OpenLevelWhenReady)
        .TORVO_RT_METHOD(L, LoadLevelWhenReady)
        .TORVO_RT_METHOD(L, OpenPromoPanel)
        .TORVO_RT_METHOD(L, PlayLastRecording)
        .TORVO_RT_METHOD(L, OpenMainMenu)
        .TORVO_RT_METHOD(L, OpenNextLevel)
        .TORVO_RT_METHOD(L, OpenLevelList)
        .TORVO_RT_METHOD(L, ReportAction, S)
        .TORVO_RT_METHOD(L, ReportStars, S);
}

// Sums the path length in m_first and keeps the highest speed in m_second. On steps without a
// rigidbody nothing changes, not even the last position, so a later step with one adds the whole
// gap as a straight line.
void CoreRunStatistics::FixedUpdate()
{
    auto* body = GetComponent<TE::Rigidbody>();
    if (!TE::Object::op_Implicit(body))
        return;
    const TE::Vector3 at = get_transform()->get_position();
    // The first step has no earlier position and only records one; otherwise the distance from the
    // zero position would be added. Positions 10, 13 and 9 along one axis then add 3 and 4, making
    // 7, because movement back counts as well.
    if (m_tracking)
        m_first += TE::Vector3::Magnitude(at - m_lastPosition);
    m_lastPosition = at;
    m_tracking = true;
    m_second = std::max(m_second, body->get_velocity().get_magnitude());
}

// Registered as a behaviour, since ReportCompletionAchievements fetches it from the running core
// with GetComponent.
void CoreRunStatistics::RegisterClass(rt::Image* image)
{
    using C = CoreRunStatistics;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "CoreRunStatistics",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_first, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_second, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_lastPosition, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_tracking, rt::FieldAttr::Private)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, FixedUpdate);
}
