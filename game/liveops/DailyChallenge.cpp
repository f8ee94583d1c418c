/*
 * Draws a set of challenge levels for the day, keeps it in local progress and runs it through
 * play. Awake starts a coroutine that waits for the services it needs, then Initialize either
 * loads the stored set, when the day timer still exists, or draws a new one and starts that timer.
 * When the timer runs out, the set is drawn again and listeners are told. During play, a started
 * level that matches an open slot gets a collectable piece, whose callbacks mark the slot complete
 * and grant the reward. The slot records in m_challenges are the shared state, and the methods
 * that complete or reveal a slot write it back to storage at once.
 */
#include "game/liveops/DailyChallenge.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/audio/ExperienceSystem.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/GameBehaviour.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/ConfigData.h"
#include "game/level/GameReadyState.h"
#include "game/level/LevelManager.h"
#include "game/liveops/ChallengeSchedule.h"
#include "game/liveops/DailyChallengeBox.h"
#include "game/liveops/RewardBox.h"
#include "game/render/level/LevelUnlocks.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/screens/TopBar.h"
#include "game/ui/LocalizationManager.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace
{
// Gives the starting value of the revealed flag, both for fresh records and for stored slots that
// lack the key. Without a BuildConfig instance the answer is false.
bool StartsRevealed()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return config != nullptr && config->IsText3Matching();
}

// Falls back to the key itself when there is no localization manager or no entry, so a caller gets
// some text to show either way.
rt::String* Localized(const char* key)
{
    rt::String* text = rt::StringNew(key);
    if (LocalizationManager* localization = LocalizationManager::get_Instance())
        if (LocalizationEntry* entry = localization->GetEntry(text, nullptr); entry != nullptr)
            return entry->m_text;
    return text;
}

// The configuration names of the seven lists; each key is the name and the column digit.
constexpr const char* kConfigNames[7] = {"unlockedLevelChance",      "nearLockedLevelChance",
                                         "farLockedLevelChance",     "unlockedFifthLevelChance",
                                         "lockedFifthLevelChance",   "nearLockedCount",
                                         "lockedScanLimit"};
} // namespace

// Starts a record at variant 0, not completed and not revealed by an ad. SelectLevel replaces the
// variant later, once it knows how many positions the level has.
ChallengeInfo ChallengeInfo::Make(rt::String* name, int32_t episode, int32_t level)
{
    return ChallengeInfo{name, episode, level, 0, false, StartsRevealed(), false};
}

// This text is compared with ChallengeVariants::GetKey in FindVariants, so both must spell the
// same episode and level alike. If one format changes alone, the levels lose their piece
// positions.
rt::String* ChallengeInfo::GetKey() const
{
    char key[32];
    std::snprintf(key, sizeof key, kKeyFormat, episodeIndex, levelIndex);
    return rt::StringNew(key);
}

// Each fifth level carries a label instead of a number, and the numbers close up over it: index 3
// gives 3 - 0 + 1 = 4, index 4 is a fifth level with label 0, and index 5 gives 5 - 1 + 1 = 5. A
// fifth level beyond the nine labels gets the plain number instead of an error.
rt::String* ChallengeInfo::GetLevelNumberText() const
{
    if (LevelUnlocks::IsFifthLevel(levelIndex) && levelIndex / 5 >= 0 && levelIndex / 5 < 9)
        return rt::StringNew(kFifthLevelLabels[levelIndex / 5]);
    return rt::Int32ToString(levelIndex - levelIndex / 5 + 1);
}

// An episode index outside 0 to 5 shows as episode 0 rather than raising, unlike GetAssetKey.
rt::String* ChallengeInfo::GetDisplayName() const
{
    const int32_t episode = episodeIndex >= 0 && episodeIndex < 6 ? kEpisodeNumbers[episodeIndex] : 0;
    return rt::StringNew((std::to_string(episode) + "-" + rt::StringToUtf8(GetLevelNumberText())).c_str());
}

// Same numbering as GetLevelNumberText, but strict: a fifth level past the ninth label raises an
// exception. Index 44 gives 44 / 5 = 8, the last label; index 49 gives 9 and raises.
rt::String* ChallengeInfo::GetLevelLabel(int32_t levelIndex)
{
    if ((levelIndex + 1) % 5 != 0)
        return rt::Int32ToString(levelIndex - levelIndex / 5 + 1, nullptr, true);
    const int32_t label = levelIndex / 5;
    if (label < 0 || label >= 9)
        rt::RaiseIndexOutOfRangeException();
    return rt::StringNew(kFifthLevelLabels[label]);
}

// Combines the episode's number, the level label and the variant. It raises for an episode index
// outside 0 to 5 or a level without a label, so a record with index -1, as LoadChallenge returns
// for an unset slot, must not come here.
rt::String* ChallengeInfo::GetAssetKey() const
{
    if (episodeIndex < 0 || episodeIndex >= 6)
        rt::RaiseIndexOutOfRangeException();
    const std::string label = rt::StringToUtf8(GetLevelLabel(levelIndex));
    char key[96];
    std::snprintf(key, sizeof key, kAssetKeyFormat, kEpisodeNumbers[episodeIndex], label.c_str(), variantIndex);
    return rt::StringNew(key);
}

// Text for logs; a null name prints as empty, and snprintf cuts a long name off at the buffer
// size.
rt::String* ChallengeInfo::ToString() const
{
    const std::string name = levelName != nullptr ? rt::StringToUtf8(levelName) : std::string();
    char text[160];
    std::snprintf(text, sizeof text, "%s (episode %d, level %d, variant %d)", name.c_str(), episodeIndex, levelIndex,
                  variantIndex);
    return rt::StringNew(text);
}

ChallengeLevelRecord* ChallengeLevelRecord::New(int32_t episode, int32_t level, int32_t variants)
{
    auto* record = rt::NewObject<ChallengeLevelRecord>();
    record->m_episodeIndex = episode;
    record->m_levelIndex = level;
    record->m_variantCount = variants;
    return record;
}

// Uses the same format as ChallengeInfo::GetKey, so a table record can be looked up with the key
// of a drawn challenge.
rt::String* ChallengeLevelRecord::GetKey()
{
    char key[32];
    std::snprintf(key, sizeof key, ChallengeInfo::kKeyFormat, m_episodeIndex, m_levelIndex);
    return rt::StringNew(key);
}

// Creates the list when there is none and leaves an existing one alone, so calling it repeatedly
// loses no records. AddIfMissing depends on that.
void ChallengeLevelTable::OnEnable()
{
    if (m_records == nullptr)
        m_records = rt::NewObject<rt::List<ChallengeLevelRecord*>>();
}

// Linear search that builds a key string for each record it passes, so it is better not called in
// a tight loop. Null entries are skipped.
ChallengeLevelRecord* ChallengeLevelTable::FindRecord(rt::String* key)
{
    if (m_records == nullptr)
        return nullptr;
    for (int32_t i = 0; i < m_records->get_Count(); ++i)
    {
        ChallengeLevelRecord* record = m_records->get_Item(i);
        if (record != nullptr && rt::StringEquals(record->GetKey(), key))
            return record;
    }
    return nullptr;
}

// Episode and level decide what counts as a duplicate. A record that differs in m_variantCount
// alone is not added, and the one already in the table stays as it is.
void ChallengeLevelTable::AddIfMissing(ChallengeLevelRecord* record)
{
    // Makes sure the list exists before Add, also when the table was not enabled yet.
    OnEnable();
    if (FindRecord(TE::Deref(record)->GetKey()) == nullptr)
        m_records->Add(record);
}

rt::String* ChallengeVariants::GetKey()
{
    return rt::StringNew((std::to_string(episode) + kSeparator + std::to_string(level)).c_str());
}

// The output is zeroed first, so a caller that ignores the false result still reads a defined
// position.
bool ChallengeVariants::TryGetPosition(int32_t index, TE::Vector3* position)
{
    *position = TE::Vector3{0.0f, 0.0f, 0.0f};
    if (index < 0 || index >= Count())
        return false;
    *position = positions->get_Item(index);
    return true;
}

// A negative index is ignored, an index in range overwrites, and one past the end appends. With 3
// positions, index 7 therefore writes entry 3 and leaves no gap.
void ChallengeVariants::SetPosition(int32_t index, TE::Vector3 position)
{
    if (index < 0)
        return;
    if (positions == nullptr)
        positions = rt::NewObject<rt::List<TE::Vector3>>();
    if (index < Count())
        positions->set_Item(index, position);
    else
        positions->Add(position);
}

// Removing an entry moves the later ones down by one. A stored variantIndex is a position in this
// list, so it can point at a different place afterwards.
void ChallengeVariants::RemovePosition(int32_t index)
{
    if (index >= 0 && index < Count())
        positions->RemoveAt(index);
}

// Takes the GameData of the running game and otherwise searches the loaded objects for one. No
// data, a null key or no matching entry gives null.
ChallengeVariants* ChallengeVariants::FindVariants(rt::String* key)
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    if (data == nullptr)
        data = TE::Object::FindObjectOfType<GameData>();
    rt::List<ChallengeVariants*>* lists = TE::Object::op_Implicit(data) ? data->m_challengeVariants : nullptr;
    for (int32_t i = 0; lists != nullptr && key != nullptr && i < lists->get_Count(); ++i)
        if (ChallengeVariants* v = lists->get_Item(i); v != nullptr && rt::StringEquals(v->GetKey(), key))
            return v;
    return nullptr;
}

// Tells two cases apart that SelectLevel treats differently: -1 when the level has no position
// list, 0 when the list exists but is empty.
int32_t ChallengeVariants::GetPositionCount(rt::String* key)
{
    ChallengeVariants* variants = FindVariants(key);
    return variants != nullptr && variants->positions != nullptr ? variants->Count() : -1;
}

namespace daily_challenge_pieces
{
// The piece's completion closure and its burst-count provider.
struct ChallengePieceHooks : rt::Object
{
    // The callbacks need both the manager and the slot the piece was placed for, so each piece
    // gets its own hooks object.
    DailyChallenge* m_daily;
    int32_t m_slot;
    void Ctor() {}
    // Marks the slot and saves it. The slot index is the one at placement time, so it refers to
    // whatever set is current when the piece is collected.
    void Complete() { m_daily->CompleteChallenge(m_slot); }
    // The experience awarded for the piece doubles as its burst count.
    int32_t Burst() { return m_daily->GrantCollectReward(); }
};
} // namespace daily_challenge_pieces
using daily_challenge_pieces::ChallengePieceHooks;

// Places the challenge piece when the started level belongs to the set. The checks run from cheap
// to costly, and each one that fails leaves the level as it is: game mode, open slot, stored
// position, prefab of the slot's type, pickup component.
void DailyChallenge::OnLevelStarted(LevelIndexEvent* event)
{
    if (event == nullptr)
        return;
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    // Pieces go into the episode levels' own mode (and the modes made from it) only.
    if (!TE::Object::op_Implicit(level) || rt::As<DefaultLevelMode>(level->get_GameModeData()) == nullptr)
        return;
    int32_t slot = -1;
    // The match is by episode and level. A slot already completed gets no second piece.
    if (!FindByLevel(event->episodeIndex, event->levelIndex, &slot) || Slot(slot).completed)
        return;
    ChallengeVariants* variants = ChallengeVariants::FindVariants(Slot(slot).GetKey());
    TE::Vector3 position{};
    // TryGetPosition fails for a variant index outside the list, so a stored index that no longer
    // fits places nothing.
    if (variants == nullptr || !variants->TryGetPosition(Slot(slot).variantIndex, &position))
        return;
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    if (data == nullptr)
        data = TE::Object::FindObjectOfType<GameData>();
    const int32_t type = GetChallengeType(slot);
    rt::List<TE::GameObject*>* pieces = TE::Object::op_Implicit(data) ? data->m_challengePieces : nullptr;
    if (pieces == nullptr || type < 0 || type >= pieces->get_Count())
    {
        // A challenge type outside the piece list places nothing.
        TE::Debug::LogError(rt::StringNew(("DailyChallenge: no piece for challenge type " + std::to_string(type)).c_str()));
        return;
    }
    auto* piece = rt::As<TE::GameObject>(
        TE::Object::Instantiate(pieces->get_Item(type), position, TE::Quaternion::get_identity()));
    DailyChallengeBox* box = TE::Object::op_Implicit(piece) ? piece->GetComponent<DailyChallengeBox>() : nullptr;
    // The clone already exists at this point and stays in the scene; it just gets no callbacks.
    if (!TE::Object::op_Implicit(box))
    {
        TE::Debug::LogError(RT_STR("DailyChallenge: the challenge piece has no box pickup"));
        return;
    }
    // Both callbacks are attached before Init, so the box is fully wired when it is set up.
    auto* hooks = rt::NewObject<ChallengePieceHooks>();
    hooks->m_daily = this;
    hooks->m_slot = slot;
    box->add_Collected(rt::NewDelegate<GameAction, &ChallengePieceHooks::Complete>(hooks));
    box->set_BurstCountProvider(rt::NewDelegate<BurstCountProvider, &ChallengePieceHooks::Burst>(hooks));
    box->Init(slot, Slot(slot).revealedByAd);
    // Marks the challenge as revealed once its piece stands in the level. This line changes the
    // record in memory; the flag reaches storage with the next SaveChallenge of the slot, for
    // example on completion.
    Slot(slot).revealed = true;
    char where[96];
    std::snprintf(where, sizeof where, " at (%.2f, %.2f, %.2f)", position.x, position.y, position.z);
    TE::Debug::LogWarning(rt::StringNew(("DailyChallenge: placed piece " + rt::StringToUtf8(pieces->get_Item(type)->get_name()) +
                                         where).c_str()));
}

// Awards experience by how many challenges of the day are done and returns the amount, which the
// piece uses as its burst count. Without an ExperienceSystem it returns 0.
int32_t DailyChallenge::GrantCollectReward()
{
    if (game::ObjectRegistry::HasInstance())
        game::ObjectRegistry::get_Instance()->ActivateEntry(2, true, true);
    // Counts 1 for the piece at hand plus one per completed slot. With no slot marked yet n is 1
    // and the first reward applies; with one marked n is 2 and the second applies; with two it is
    // 3 and the third. The result thus depends on whether the piece's own slot is already marked
    // when this runs. Values above 3 take the first reward.
    int32_t n = 1;
    for (int32_t i = 0; i < SetCount(); ++i)
        n += m_challenges->Data()[i].completed ? 1 : 0;
    const int32_t reason = n == 2   ? ExperienceAction::DailyPieceSecond
                           : n == 3 ? ExperienceAction::DailyPieceThird
                                    : ExperienceAction::DailyPieceFirst;
    ExperienceSystem* experience = Singleton<ExperienceSystem>::get_Instance();
    return TE::Object::op_Implicit(experience) ? experience->Award(reason) : 0;
}

// Maps the seven challenge types to three columns of weights: types 3 and 4 use column 0, types 0
// and 5 column 1, types 1, 2 and 6 column 2. A type outside 0 to 6 uses column 0, so the lookup
// stays inside the arrays.
int32_t ChallengeConfigs::Column(int32_t type)
{
    constexpr int32_t kColumns[7] = {1, 2, 2, 0, 0, 1, 2};
    return type >= 0 && type < 7 ? kColumns[type] : 0;
}

// Reads the seven lists of three values. A key is the list name followed by the column, so list 0
// and column 2 give "unlockedLevelChance2". A value that does not parse raises an exception, which
// Initialize catches.
ChallengeConfigs ChallengeConfigs::FromSection(ConfigData* section)
{
    ChallengeConfigs configs{};
    // These pointers have to follow the order of kConfigNames: the first five names are float
    // chances and the last two are integer limits. Reordering one side alone would load values
    // into the wrong list.
    rt::Array<float>** floats[5] = {&configs.unlockedLevelChance, &configs.nearLockedLevelChance,
                                    &configs.farLockedLevelChance, &configs.unlockedFifthLevelChance,
                                    &configs.lockedFifthLevelChance};
    rt::Array<int32_t>** ints[2] = {&configs.nearLockedCount, &configs.lockedScanLimit};
    for (auto* list : floats)
        *list = rt::NewArray<float>(3);
    for (auto* list : ints)
        *list = rt::NewArray<int32_t>(3);
    for (int32_t list = 0; list < 7; ++list)
        for (int32_t column = 0; column < 3; ++column)
        {
            rt::String* key = rt::StringNew((std::string(kConfigNames[list]) + std::to_string(column)).c_str());
            // A missing key is no error; the entry keeps the value it had in the new array.
            if (!section->HasKey(key))
                continue;
            // The invariant number form, so that a device's culture does not change the weights.
            rt::String* text = section->GetValue(key);
            // Lists 0 to 4 are floats. Lists 5 and 6 are integers, so 5 is subtracted to index the
            // second pointer array.
            if (list < 5)
                (*floats[list])->Data()[column] = rt::SingleParse(text, true);
            else
                (*ints[list - 5])->Data()[column] = rt::Int32Parse(text, true);
        }
    return configs;
}

void DailyChallenge::Ctor()
{
    Singleton<DailyChallenge>::Ctor();
}

// The schedule must exist before the coroutine starts, because IsReady reports false while it is
// null.
void DailyChallenge::Awake()
{
    SetAsPersistentInstance();
    m_schedule = rt::NewObject<ChallengeSchedule>();
    StartCoroutine(WaitThenInitialize());
    EventManager::AddListener<PlayerProfileChangedEvent>(
        EventManager::Handler<PlayerProfileChangedEvent, &DailyChallenge::Reinitialize>(this));
    EventManager::AddListener<LevelIndexEvent>(EventManager::Handler<LevelIndexEvent, &DailyChallenge::OnLevelStarted>(this));
}

// Names the same events and methods as Awake, so that the event manager can find the handlers to
// remove.
void DailyChallenge::OnDestroy()
{
    EventManager::RemoveListener<PlayerProfileChangedEvent>(
        EventManager::Handler<PlayerProfileChangedEvent, &DailyChallenge::Reinitialize>(this));
    EventManager::RemoveListener<LevelIndexEvent>(
        EventManager::Handler<LevelIndexEvent, &DailyChallenge::OnLevelStarted>(this));
}

// Tests again each time the coroutine is resumed, and initializes as soon as all the services are
// up.
rt::Iterator DailyChallenge::WaitThenInitialize()
{
    while (!IsReady())
        co_yield nullptr;
    Initialize();
}

// All of these must hold before Initialize may run. The timers matter most: before they are loaded
// the day timer would seem absent, and a new set would be drawn over the stored one.
bool DailyChallenge::IsReady()
{
    if (!RewardBox::IsLoaded())
        return false;
    SessionTimerManager* timers = SessionTimerManager::get_Instance();
    if (timers == nullptr || !timers->get_TimersLoaded())
        return false;
    if (!GameConfiguration::get_IsReady())
        return false;
    if (m_schedule == nullptr || !m_schedule->IsLoaded())
        return false;
    // Comes last, after the data sources, and gives the final word on whether the game itself is
    // ready.
    return GameReadyState::IsGameReady();
}

// Does nothing when already initialized. If the configuration cannot be parsed or the draw fails,
// it returns with m_initialized still false and without calling the listeners.
void DailyChallenge::Initialize()
{
    if (m_initialized)
        return;
    // The section is needed for drawing, not for loading. Without it a stored set still loads,
    // while GenerateDailySet refuses to draw if no configuration was read earlier.
    if (ConfigData* section = GameConfiguration::GetSection(RT_STR(kSection)))
    {
        try
        {
            m_configs = ChallengeConfigs::FromSection(section);
        }
        catch (const rt::ManagedException& e)
        {
            TE::Debug::LogError(rt::StringNew(("DailyChallenge: the configuration is not read: " + e.Message()).c_str()));
            return;
        }
    }
    SessionTimerManager* timers = SessionTimerManager::get_Instance();
    rt::String* dayTimer = RT_STR(kDayTimer);
    // A day timer that still exists means the stored set is the current one. The timer gets its
    // callback attached here, and the set is read back instead of drawn.
    if (timers != nullptr && timers->HasTimer(dayTimer))
    {
        timers->AddTimerListener(dayTimer, rt::NewDelegate<TimerSecondsCallback, &DailyChallenge::OnDayElapsed>(this));
        m_challenges = LoadStoredSet();
    }
    else if (!GenerateDailySet())
        return;
    m_initialized = true;
    // The field is cleared before the call, so these callbacks run for one initialization, and
    // clearing cannot wipe out what a callback puts into the field.
    if (GameAction* initialized = m_onInitialized)
    {
        m_onInitialized = nullptr;
        initialized->Invoke();
    }
    StartCoroutine(AwaitTimersForNotifications());
}

// After a profile change the set has to be read again from the new profile's progress. If
// initialization is still pending, the waiting coroutine will do that anyway, so a second one is
// not started.
void DailyChallenge::Reinitialize(PlayerProfileChangedEvent*)
{
    if (!m_initialized)
        return;
    m_initialized = false;
    StartCoroutine(WaitThenInitialize());
}

// Listeners are called after the draw, so they read the new set when they rebuild.
void DailyChallenge::OnDayElapsed(int32_t)
{
    GenerateDailySet();
    if (GameAction* changed = m_onSetChanged)
        changed->Invoke();
}

// Zero before initialization or without timers. The seconds left are rounded to whole ones first:
// 90.6 seconds become 91, then 91 times the ticks per second.
rt::TimeSpan DailyChallenge::GetTimeUntilNextSet()
{
    SessionTimerManager* timers = SessionTimerManager::get_Instance();
    if (!m_initialized || timers == nullptr)
        return rt::TimeSpan::FromTicks(0);
    const float left = timers->GetTimeLeft(RT_STR(kDayTimer));
    return rt::TimeSpan::FromTicks(static_cast<int64_t>(TE::Mathf::RoundToInt(left)) * rt::kTicksPerSecond);
}

// Draws a set from scratch, saves it and starts the timer for the next one. Returns false when
// there is no configuration or the draw raised an exception; in both cases nothing is saved and
// the day timer is not renewed.
bool DailyChallenge::GenerateDailySet()
{
    if (!m_configs.IsPresent())
    {
        TE::Debug::LogError(rt::StringNew("DailyChallenge: no configuration section to draw the set with."));
        return false;
    }
    // A new array replaces the old set before drawing, so yesterday's levels do not count as
    // repeats. The empty records give IsInSet something defined to compare with for slots not
    // drawn yet.
    m_challenges = rt::NewArray<ChallengeInfo>(kSlotCount);
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        m_challenges->Data()[slot] = ChallengeInfo::Empty();
    try
    {
        // Each result goes into the set before the next draw starts, because SelectLevel looks
        // there for levels already taken.
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
            m_challenges->Data()[slot] = SelectLevel(GetChallengeType(slot), 0);
    }
    catch (const rt::ManagedException& e)
    {
        // An episode without level data: the draw stops, the set stays unsaved.
        TE::Debug::LogError(rt::StringNew(("DailyChallenge: the set was not drawn: " + e.Message()).c_str()));
        return false;
    }
    // Saved before the timer is created: on a later start the timer alone makes Initialize load
    // the stored set, so the set has to be there first.
    SaveSet(m_challenges);
    ScheduleNextReset();
    return true;
}

// Sets the day timer to the coming midnight: at 18:30 today it ends at 00:00 tomorrow. Without a
// timer manager nothing is scheduled.
void DailyChallenge::ScheduleNextReset()
{
    SessionTimerManager* timers = SessionTimerManager::get_Instance();
    if (timers == nullptr)
        return;
    // Midnight of the server's date on the player's calendar (the base of ServerNow), one day on.
    const rt::DateTime next = timers->ServerNow().get_Date().AddDays(1);
    rt::String* dayTimer = RT_STR(kDayTimer);
    // An earlier timer of that name is removed first, so that one reset is pending rather than
    // two.
    if (timers->HasTimer(dayTimer))
        timers->RemoveTimer(dayTimer);
    timers->CreateTimer(dayTimer, next, rt::NewDelegate<TimerSecondsCallback, &DailyChallenge::OnDayElapsed>(this));
}

// The day that decides the types, taken from the server clock; the device's date serves when there
// is no timer manager.
rt::DateTime DailyChallenge::ChallengeDate()
{
    if (SessionTimerManager* timers = SessionTimerManager::get_Instance())
        return timers->ServerNow().get_Date();
    return rt::DateTime::get_Today();
}

// An override applies to all slots alike and wins over the schedule. Without a schedule the type
// is 0.
int32_t DailyChallenge::GetChallengeType(int32_t slot)
{
    const rt::DateTime date = ChallengeDate();
    if (m_typeOverrideSet)
        return m_typeOverride;
    return m_schedule != nullptr ? m_schedule->GetType(date, slot) : 0;
}

// Ignores the override, so while one is set, today's type and tomorrow's come from different
// sources.
int32_t DailyChallenge::GetTomorrowChallengeType(int32_t slot)
{
    const rt::DateTime date = ChallengeDate().AddDays(1);
    return m_schedule != nullptr ? m_schedule->GetType(date, slot) : 0;
}

// Returns a reference into the set, so writing through it changes the set itself. It needs a
// loaded set and a valid slot index.
ChallengeInfo& DailyChallenge::Slot(int32_t slot)
{
    return (*rt::NullCheck(m_challenges))[slot];
}

int32_t DailyChallenge::RemainingCount()
{
    int32_t count = 0;
    for (int32_t i = 0; i < SetCount(); ++i)
        count += m_challenges->Data()[i].completed ? 0 : 1;
    return count;
}

// Stops at the first hidden challenge. A set with no slots counts as fully revealed.
bool DailyChallenge::AreAllRevealed()
{
    for (int32_t i = 0; i < SetCount(); ++i)
        if (!m_challenges->Data()[i].revealed)
            return false;
    return true;
}

// Returns the first slot with that episode and level, whatever its variant. On failure the slot is
// -1, which must not be used as an index.
bool DailyChallenge::FindByLevel(int32_t episode, int32_t level, int32_t* slot)
{
    for (int32_t i = 0; i < SetCount(); ++i)
        if (m_challenges->Data()[i].episodeIndex == episode && m_challenges->Data()[i].levelIndex == level)
        {
            *slot = i;
            return true;
        }
    *slot = -1;
    return false;
}

bool DailyChallenge::FindByLevelName(rt::String* name, int32_t* slot)
{
    for (int32_t i = 0; i < SetCount(); ++i)
        if (rt::StringEquals(m_challenges->Data()[i].levelName, name))
        {
            *slot = i;
            return true;
        }
    *slot = -1;
    return false;
}

// Wraps the three indexes in a record without name or flags. What counts as the same level is
// decided by ChallengeInfo::Equals, the test the draw uses as well.
bool DailyChallenge::ContainsLevel(int32_t episode, int32_t level, int32_t variant)
{
    return IsInSet(ChallengeInfo{nullptr, episode, level, variant, false, false, false});
}

bool DailyChallenge::IsInSet(const ChallengeInfo& record)
{
    for (int32_t i = 0; i < SetCount(); ++i)
        if (m_challenges->Data()[i].Equals(record))
            return true;
    return false;
}

// Marks the slot and stores it at once. A slot outside the set is ignored, so a late callback from
// a piece does no harm when there is no matching slot.
void DailyChallenge::CompleteChallenge(int32_t slot)
{
    if (slot < 0 || slot >= SetCount())
        return;
    // Completing slot 0 for the first time sets a stored flag, which ends the opening phase in
    // which BuildPools offers just the first level.
    if (slot == 0 && !GetFirstCompletionFlag())
        SetFirstCompletionFlag(true);
    Slot(slot).completed = true;
    SaveChallenge(Slot(slot), slot);
}

// The slot is not checked against the set here, unlike in CompleteChallenge; the caller must pass
// a valid one.
void DailyChallenge::RevealChallenge(int32_t slot)
{
    Slot(slot).revealed = true;
    SaveChallenge(Slot(slot), slot);
}

void DailyChallenge::RevealAllChallenges()
{
    for (int32_t i = 0; i < SetCount(); ++i)
        RevealChallenge(i);
}

// Records the ad separately and leaves the revealed flag alone. OnLevelStarted hands this value to
// the piece's Init.
void DailyChallenge::RevealChallengeByAd(int32_t slot)
{
    Slot(slot).revealedByAd = true;
    SaveChallenge(Slot(slot), slot);
}

// Sorts the candidate levels into five pools: 0 unlocked, 1 near locked, 2 far locked, 3 unlocked
// fifth levels, 4 locked fifth levels. The indexes follow the order of the five chances, which
// SelectLevel relies on.
void DailyChallenge::BuildPools(int32_t type, ChallengePools& pools)
{
    const int32_t near = m_configs.GetNearLockedCount(type);
    const int32_t scan = m_configs.GetLockedScanLimit(type);
    for (auto& pool : pools)
        pool.clear();
    // Once the first level is in the set, the remaining slots draw from the full pools even though
    // the flag is still unset.
    if (!GetFirstCompletionFlag() && !ContainsLevel(0, 0, 0))
    {
        // The first daily challenges stay on the first level until slot 0 was once completed.
        rt::List<rt::String*>* names = LevelUnlocks::GetLevelNames(0);
        pools[0].push_back(ChallengeInfo::Make(names->get_Count() > 0 ? names->get_Item(0) : nullptr, 0, 0));
        return;
    }
    for (int32_t e = 0; e < kEpisodeCount; ++e)
    {
        // The names straight from the episode's level entries (no list of them made per pool build).
        const int32_t count = LevelUnlocks::GetLevelCount(e);
        // Counts locked levels per episode, fifth levels included, so each episode has its own
        // near and far range.
        int32_t lockedSeen = 0;
        for (int32_t k = 0; k < count; ++k)
        {
            const ChallengeInfo record = ChallengeInfo::Make(LevelUnlocks::GetLevelName(e, k), e, k);
            const bool fifth = LevelUnlocks::IsFifthLevel(k);
            const bool unlocked = LevelUnlocks::IsLevelUnlocked(e, k);
            if (fifth && unlocked)
                pools[3].push_back(record);
            else if (fifth)
            {
                pools[4].push_back(record);
                ++lockedSeen;
            }
            else if (unlocked)
                pools[0].push_back(record);
            else
            {
                // With near 2 and scan 4 and no fifth level among them, the first two locked
                // levels go to pool 1, the next two to pool 2, and the scan stops after the
                // fourth.
                pools[lockedSeen < near ? 1 : 2].push_back(record);
                ++lockedSeen;
            }
            // Both limits must be reached, so the larger one decides how far an episode is
            // scanned. The test also runs after unlocked levels: with both limits at 0 the scan
            // ends after the episode's first level.
            if (lockedSeen >= near && lockedSeen >= scan)
                break;
        }
    }
}

// Draws a level in three steps: a roll picks a pool by weight, a second roll picks a level from
// it, and a third picks one of the level's positions. A roll that hits no usable pool, or a
// repeated level, starts over one level deeper.
ChallengeInfo DailyChallenge::SelectLevel(int32_t type, int32_t depth)
{
    // Past the limit the result is the first level of the first episode without a name. The repeat
    // check below looks at levels that have a name, so this record is accepted as it is.
    if (depth > kMaxDepth)
        return ChallengeInfo{nullptr, 0, 0, 0, false, false, false};
    // The chances are laid end to end on a scale of 0 to 100. With 50, 20, 10, 15 and 5, a roll of
    // 65 lies between 50 and 70 and picks pool 1. If pool 1 is empty, the roll falls through to
    // the next test, 65 < 80, and takes the first filled pool of 2, 1 and 0.
    const float roll = FloatRange(0.0f, 100.0f);
    const float w0 = m_configs.GetUnlockedLevelChance(type);
    const float w1 = m_configs.GetNearLockedLevelChance(type);
    const float w2 = m_configs.GetFarLockedLevelChance(type);
    const float w3 = m_configs.GetUnlockedFifthLevelChance(type);
    const float w4 = m_configs.GetLockedFifthLevelChance(type);
    ChallengePools pools;
    BuildPools(type, pools);
    const std::vector<ChallengeInfo>* chosen = nullptr;
    // Returns the first pool in the given order that has levels, or null. The far locked and
    // locked fifth cases use it to fall back to easier pools.
    auto first = [&](std::initializer_list<int> order) -> const std::vector<ChallengeInfo>*
    {
        for (int i : order)
            if (!pools[i].empty())
                return &pools[i];
        return nullptr;
    };
    if (roll < w0 && !pools[0].empty())
        chosen = &pools[0];
    else if (roll < w0 + w1 && !pools[1].empty())
        chosen = &pools[1];
    else if (roll < w0 + w1 + w2 && (chosen = first({2, 1, 0})) != nullptr)
    {
    }
    else if (roll < w0 + w1 + w2 + w3 && !pools[3].empty())
        chosen = &pools[3];
    else if (roll <= w0 + w1 + w2 + w3 + w4)
        chosen = first({4, 3});
    ChallengeInfo record;
    // The upper bound is exclusive, so a pool of 3 yields index 0 to 2. A chosen pool is known to
    // hold at least one level.
    if (chosen != nullptr)
        record = (*chosen)[static_cast<size_t>(IntRange(0, static_cast<int32_t>(chosen->size())))];
    else
        record = SelectLevel(type, depth + 1);
    // A level already in the set is drawn again; the new draw counts as one level deeper, so that a set
    // holding every candidate ends at the depth limit rather than never.
    if (IsInSet(record) && rt::StringLength(record.levelName) > 0)
        record = SelectLevel(type, depth + 1);
    // Asked after the level is final, since the count belongs to that level. With -1, meaning no
    // position list, the record keeps its variant.
    const int32_t positions = ChallengeVariants::GetPositionCount(record.GetKey());
    if (positions > 0)
    {
        int32_t variant = -1;
        // Rolls again until the index fits, which matters when the number source is replaced and
        // returns something outside the range.
        while (variant < 0 || variant >= positions)
            variant = IntRange(0, positions);
        record.variantIndex = variant;
    }
    else if (positions == 0)
        record.variantIndex = 0; // an empty position list: the first position
    return record;
}

// The field number picks the key format: 0 name, 1 episode, 2 level, 3 variant, 4 completed, 5
// revealed, 6 revealed by ad. Saving, loading and clearing share this order, so changing it would
// misread sets already stored.
rt::String* DailyChallenge::SlotKey(int32_t field, int32_t slot)
{
    char key[64];
    std::snprintf(key, sizeof key, kSlotKeyFormats[field], slot);
    return rt::StringNew(key);
}

// Writes the whole record, not just what changed. A null name is stored as an empty string, so it
// comes back as empty rather than null.
void DailyChallenge::SaveChallenge(const ChallengeInfo& info, int32_t slot)
{
    GameProgress::SetString(SlotKey(0, slot), info.levelName != nullptr ? info.levelName : rt::StringEmpty(), GameProgress::kLocal);
    GameProgress::SetInt(SlotKey(1, slot), info.episodeIndex, GameProgress::kLocal);
    GameProgress::SetInt(SlotKey(2, slot), info.levelIndex, GameProgress::kLocal);
    GameProgress::SetInt(SlotKey(3, slot), info.variantIndex, GameProgress::kLocal);
    GameProgress::SetBool(SlotKey(4, slot), info.completed, GameProgress::kLocal);
    GameProgress::SetBool(SlotKey(5, slot), info.revealed, GameProgress::kLocal);
    GameProgress::SetBool(SlotKey(6, slot), info.revealedByAd, GameProgress::kLocal);
}

void DailyChallenge::SaveSet(rt::Array<ChallengeInfo>* set)
{
    if (set == nullptr)
        return;
    for (int32_t i = 0; i < set->Length(); ++i)
        SaveChallenge(set->Data()[i], i);
}

// Missing keys give an empty name and indexes of -1, which match no real level, so an unset slot
// finds no piece to place.
ChallengeInfo DailyChallenge::LoadChallenge(int32_t slot)
{
    ChallengeInfo info;
    info.levelName = GameProgress::GetString(SlotKey(0, slot), rt::StringEmpty(), GameProgress::kLocal, nullptr);
    info.episodeIndex = GameProgress::GetInt(SlotKey(1, slot), -1, GameProgress::kLocal, nullptr);
    info.levelIndex = GameProgress::GetInt(SlotKey(2, slot), -1, GameProgress::kLocal, nullptr);
    info.variantIndex = GameProgress::GetInt(SlotKey(3, slot), -1, GameProgress::kLocal, nullptr);
    info.completed = GameProgress::GetBool(SlotKey(4, slot), false, GameProgress::kLocal, nullptr);
    info.revealed = GameProgress::GetBool(SlotKey(5, slot), StartsRevealed(), GameProgress::kLocal, nullptr);
    info.revealedByAd = GameProgress::GetBool(SlotKey(6, slot), false, GameProgress::kLocal, nullptr);
    return info;
}

// Always returns kSlotCount records, whether or not the slots were stored before. It does not
// assign the current set itself.
rt::Array<ChallengeInfo>* DailyChallenge::LoadStoredSet()
{
    auto* set = rt::NewArray<ChallengeInfo>(kSlotCount);
    for (int32_t i = 0; i < kSlotCount; ++i)
        set->Data()[i] = LoadChallenge(i);
    return set;
}

// Deletes all seven fields of the slot; the loop bound has to grow with any new field in SlotKey.
// The set in memory is untouched.
void DailyChallenge::ClearStoredChallenge(int32_t slot)
{
    for (int32_t field = 0; field < 7; ++field)
        GameProgress::DeleteKey(SlotKey(field, slot), GameProgress::kLocal);
}

// Clears the slots but neither the first-completion flag nor the day timer.
void DailyChallenge::ClearStoredSet()
{
    for (int32_t i = 0; i < kSlotCount; ++i)
        ClearStoredChallenge(i);
}

// Kept under its own key apart from the slots, so it outlasts the daily redraw.
bool DailyChallenge::GetFirstCompletionFlag()
{
    return GameProgress::GetBool(RT_STR(kFirstCompletionKey), false, GameProgress::kLocal, nullptr);
}

void DailyChallenge::SetFirstCompletionFlag(bool value)
{
    GameProgress::SetBool(RT_STR(kFirstCompletionKey), value, GameProgress::kLocal);
}

// Waits for the timer manager to exist, then for its timers: if they are loaded already the next
// step runs directly, otherwise the load event calls it.
rt::Iterator DailyChallenge::AwaitTimersForNotifications()
{
    while (SessionTimerManager::get_Instance() == nullptr)
        co_yield nullptr;
    SessionTimerManager* timers = SessionTimerManager::get_Instance();
    if (timers->get_TimersLoaded())
        OnTimersLoaded();
    else
        timers->add_TimersLoadedEvent(rt::NewDelegate<GameAction, &DailyChallenge::OnTimersLoaded>(this));
}

void DailyChallenge::OnTimersLoaded()
{
    // Unsubscribes first, so that a later load event does not schedule the notifications again. On
    // the direct path there was no subscription to remove.
    if (SessionTimerManager* timers = SessionTimerManager::get_Instance())
        timers->remove_TimersLoadedEvent(rt::NewDelegate<GameAction, &DailyChallenge::OnTimersLoaded>(this));
    NotificationScheduler* scheduler = NotificationScheduler::get_Instance();
    if (scheduler == nullptr)
        return;
    // With permission already given the notifications are scheduled now; otherwise the player's
    // answer arrives later as the argument of the same method.
    if (scheduler->get_IsPermitted())
        ScheduleNotifications(true);
    else
        scheduler->add_PermissionAnswered(
            rt::NewDelegate<PermissionAnswerCallback, &DailyChallenge::ScheduleNotifications>(this));
}

// Also serves as the permission callback, so a refusal simply ends here.
void DailyChallenge::ScheduleNotifications(bool granted)
{
    SessionTimerManager* timers = SessionTimerManager::get_Instance();
    if (!granted || timers == nullptr)
        return;
    // 11 hours after the next reset, and a day later; the server line is the player's local calendar.
    const rt::DateTime base = timers->ServerNow();
    // Just the whole hours of the remaining time are added. At 18:30 with 5 h 30 min left, that is
    // 5 + 11 = 16 hours, so the first notification comes at 10:30 the next day. SpecifyKind
    // changes the label to local time, not the clock value.
    const rt::DateTime t1 = rt::DateTime::SpecifyKind(
        base.AddHours(static_cast<double>(GetTimeUntilNextSet().get_Hours() + 11)), rt::DateTimeKind::Local);
    const rt::DateTime t2 = t1.AddDays(1);
    // The texts are looked up now, so they stay in the language that was active when scheduling.
    NotificationScheduler::Schedule(Localized(kNotificationKeys[0]), Localized(kNotificationKeys[1]), t1, 0, 0);
    NotificationScheduler::Schedule(Localized(kNotificationKeys[2]), Localized(kNotificationKeys[3]), t2, 1, 0);
}

// Lets the random source be replaced, for instance to get a repeatable draw. SelectLevel takes its
// numbers through this method and IntRange.
float DailyChallenge::FloatRange(float min, float max)
{
    return s_floatRange != nullptr ? s_floatRange(min, max) : TE::Random::Range(min, max);
}

// The maximum is exclusive, as with the engine's integer range; a replacement source should keep
// to that.
int32_t DailyChallenge::IntRange(int32_t min, int32_t max)
{
    return s_intRange != nullptr ? s_intRange(min, max) : TE::Random::Range(min, max);
}

// Makes the types known to the runtime by name, from the helper and data types to the manager
// whose fields hold them.
void DailyChallenge::RegisterClass(rt::Image* image)
{
    {
        using V = ChallengeVariants;
        rt::ClassBuilder<V>(image, game::kGameNamespace, "ChallengeVariants",
                            rt::TypeAttr::Public | rt::TypeAttr::Serializable)
            .TORVO_RT_FIELD(V, episode, rt::FieldAttr::Public)
            .TORVO_RT_FIELD(V, level, rt::FieldAttr::Public)
            .TORVO_RT_FIELD(V, positions, rt::FieldAttr::Public)
            .constructor<&V::Ctor>()
            .TORVO_RT_METHOD(V, GetKey)
            .TORVO_RT_METHOD(V, Count)
            .TORVO_RT_METHOD(V, TryGetPosition)
            .TORVO_RT_METHOD(V, IsValidIndex)
            .TORVO_RT_METHOD(V, SetPosition)
            .TORVO_RT_METHOD(V, AddPosition)
            .TORVO_RT_METHOD(V, RemovePosition)
            .TORVO_RT_METHOD(V, FindVariants, rt::MethodAttr::Public | rt::MethodAttr::Static);
        using H = ChallengePieceHooks;
        rt::ClassBuilder<H>(image, game::kGameNamespace, "ChallengePieceHooks", 0)
            .TORVO_RT_FIELD(H, m_daily, rt::FieldAttr::Public)
            .TORVO_RT_FIELD(H, m_slot, rt::FieldAttr::Public)
            .constructor<&H::Ctor>()
            .TORVO_RT_METHOD(H, Complete)
            .TORVO_RT_METHOD(H, Burst);
    }
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Private fields are marked as not serialized: their values come from initialization and local
    // progress, not from a saved scene.
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<ChallengeInfo>(image, game::kGameNamespace, "ChallengeInfo", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ChallengeInfo, levelName, Pub)
        .TORVO_RT_FIELD(ChallengeInfo, episodeIndex, Pub)
        .TORVO_RT_FIELD(ChallengeInfo, levelIndex, Pub)
        .TORVO_RT_FIELD(ChallengeInfo, variantIndex, Pub)
        .TORVO_RT_FIELD(ChallengeInfo, completed, Pub)
        .TORVO_RT_FIELD(ChallengeInfo, revealed, Pub)
        .TORVO_RT_FIELD(ChallengeInfo, revealedByAd, Pub);
    using R = ChallengeLevelRecord;
    rt::ClassBuilder<R, rt::Object>(image, game::kGameNamespace, "ChallengeLevelRecord",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_episodeIndex, Pub)
        .TORVO_RT_FIELD(R, m_levelIndex, Pub)
        .TORVO_RT_FIELD(R, m_variantCount, Pub)
        .TORVO_RT_METHOD(R, GetKey);
    using L = ChallengeLevelTable;
    rt::ClassBuilder<L, TE::ScriptableObject>(image, game::kGameNamespace, "ChallengeLevelTable",
                                              rt::TypeAttr::Public)
        .TORVO_RT_FIELD(L, m_records, Pub)
        .TORVO_RT_METHOD(L, OnEnable)
        .TORVO_RT_METHOD(L, get_Count)
        .TORVO_RT_METHOD(L, FindRecord)
        .TORVO_RT_METHOD(L, AddIfMissing);
    using C = ChallengeConfigs;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "ChallengeConfigs", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, unlockedLevelChance, Pub)
        .TORVO_RT_FIELD(C, nearLockedLevelChance, Pub)
        .TORVO_RT_FIELD(C, farLockedLevelChance, Pub)
        .TORVO_RT_FIELD(C, unlockedFifthLevelChance, Pub)
        .TORVO_RT_FIELD(C, lockedFifthLevelChance, Pub)
        .TORVO_RT_FIELD(C, nearLockedCount, Pub)
        .TORVO_RT_FIELD(C, lockedScanLimit, Pub);
    using D = DailyChallenge;
    // Resolves the singleton base class before the builder below names it as the parent.
    rt::ClassOf<Singleton<D>>();
    // IsInitialized is registered under a second name, get_IsReady. A caller using that name
    // learns whether a set is in place, not what IsReady tests about the services.
    rt::ClassBuilder<D, Singleton<D>>(image, game::kGameNamespace, "DailyChallenge", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(D, m_onInitialized, Priv)
        .TORVO_RT_FIELD(D, m_onSetChanged, Priv)
        .TORVO_RT_FIELD(D, m_initialized, Priv)
        .TORVO_RT_FIELD(D, m_challenges, Priv)
        .TORVO_RT_FIELD(D, m_schedule, Priv)
        .TORVO_RT_FIELD(D, m_configs, Priv)
        .TORVO_RT_FIELD(D, m_typeOverrideSet, Priv)
        .TORVO_RT_FIELD(D, m_typeOverride, Priv)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, OnDestroy)
        .TORVO_RT_METHOD(D, IsReady)
        .TORVO_RT_METHOD(D, Initialize)
        .TORVO_RT_METHOD(D, Reinitialize)
        .TORVO_RT_METHOD(D, OnDayElapsed)
        .TORVO_RT_METHOD(D, GetTimeUntilNextSet)
        .TORVO_RT_METHOD(D, IsInitialized)
        .method<&D::IsInitialized>("get_IsReady")
        .TORVO_RT_METHOD(D, add_OnInitialized)
        .TORVO_RT_METHOD(D, remove_OnInitialized)
        .TORVO_RT_METHOD(D, add_OnSetChanged)
        .TORVO_RT_METHOD(D, remove_OnSetChanged)
        .TORVO_RT_METHOD(D, GenerateDailySet)
        .TORVO_RT_METHOD(D, ScheduleNextReset)
        .TORVO_RT_METHOD(D, GetChallengeType)
        .TORVO_RT_METHOD(D, GetTomorrowChallengeType)
        .TORVO_RT_METHOD(D, get_Challenges)
        .TORVO_RT_METHOD(D, SetCount)
        .TORVO_RT_METHOD(D, HasSet)
        .TORVO_RT_METHOD(D, RemainingCount)
        .TORVO_RT_METHOD(D, IsCompleted)
        .TORVO_RT_METHOD(D, IsRevealed)
        .TORVO_RT_METHOD(D, AreAllRevealed)
        .TORVO_RT_METHOD(D, FindByLevel)
        .TORVO_RT_METHOD(D, FindByLevelName)
        .TORVO_RT_METHOD(D, ContainsLevel)
        .TORVO_RT_METHOD(D, CompleteChallenge)
        .TORVO_RT_METHOD(D, RevealChallenge)
        .TORVO_RT_METHOD(D, RevealAllChallenges)
        .TORVO_RT_METHOD(D, RevealChallengeByAd)
        .TORVO_RT_METHOD(D, OnTimersLoaded)
        .TORVO_RT_METHOD(D, ScheduleNotifications)
        .TORVO_RT_METHOD(D, LoadStoredSet, St)
        .TORVO_RT_METHOD(D, ClearStoredSet, St)
        .TORVO_RT_METHOD(D, GetFirstCompletionFlag, St)
        .TORVO_RT_METHOD(D, SetFirstCompletionFlag, St);
}
