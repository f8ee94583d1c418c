/*
 * Runs the cake race hub: it shows wins, days left and league, follows the season, pays out the
 * last season's result and starts the day's race. OnEnable loads the track lists and asks for
 * connectivity; the answer leads through Refresh to RequestSeason, and OnSeasonIdReceived picks
 * the season's list and handles a change of season. StartDailyRace chooses a track, obtains an
 * opponent run and hands both to the race mode through StartRace. Backend answers can arrive after
 * the hub has gone, so their handlers test s_hubActive before they touch the screen. Lasting
 * values are kept in the local progress store.
 */
#include "game/level/cakerace/CakeRaceHub.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/ExperienceSystem.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/ConfigData.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/level/LevelManager.h"
#include "game/level/cakerace/BonusPartSelector.h"
#include "game/level/cakerace/CakeRaceInfo.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/cakerace/CakeRaceRecord.h"
#include "game/level/cakerace/CakeRaceTable.h"
#include "game/level/cakerace/FeatureUnlock.h"
#include "game/level/cakerace/SeasonRewardDialog.h"
#include "game/level/shop/ShopGoods.h"
#include "game/services/AnalyticsReporter.h"
#include "game/services/BackendIntegration.h"
#include "game/services/FacebookIntegration.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/TextMeshHelper.h"
#include "game/ui/menus/League.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace cake_race_hub
{
constexpr int32_t kHubStore = GameProgress::kLocal;

rt::String* HubText(const char* text)
{
    return rt::StringNew(text);
}

// Null counts as unreadable, so callers can pass a config value straight in and skip the entry on
// false.
bool HubParseInt(rt::String* text, int32_t* value)
{
    return text != nullptr && rt::Int32TryParse(text, value, true);
}

void HubLog(const std::string& line)
{
    TE::Debug::Log(rt::StringNew(("CakeRaceHub: " + line).c_str()));
}

// Begins with one empty piece, so empty text gives one empty entry and "a,,b" gives three. Spaces
// around a comma stay part of the piece.
std::vector<std::string> HubSplit(const std::string& text)
{
    std::vector<std::string> pieces(1);
    for (char c : text)
    {
        if (c == ',')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}
} // namespace cake_race_hub

using namespace cake_race_hub;

// With neither a configuration object nor loaded sections there is nothing to ask, and the race
// counts as not suspended.
bool CakeRaceHub::IsRaceSuspended()
{
    if (!Singleton<GameConfiguration>::IsInstantiated() && GameConfiguration::s_sections == nullptr)
        return false;
    return GameConfiguration::GetValue<bool>(HubText(kRaceSection), HubText(kSuspendedKey));
}

// Judged by the wins stored on this device, not by the backend's statistic.
bool CakeRaceHub::IsIntroPhase()
{
    return GameProgress::GetInt(HubText(kWinsKey), 0, kHubStore, nullptr) < kIntroWins;
}

// Sets the season index back to 0, so the season has to be chosen again afterwards through
// UseStoredSeason or a backend answer.
void CakeRaceHub::LoadSeasonTracks()
{
    s_seasonIndex = 0;
    s_seasonTracks = rt::NewObject<rt::Dictionary<int32_t, rt::List<rt::String*>*>>();
    ConfigData* section = GameConfiguration::GetSection(HubText(kSeasonSection));
    if (section == nullptr)
        return;
    const int32_t count = section->get_Count();
    // The number of entries is also the upper bound of the keys, so the lists must be numbered
    // from 0 without gaps: with keys 0, 1 and 3 the loop ends at 2 and does not reach the last
    // list.
    for (int32_t i = 0; i < count; ++i)
    {
        rt::String* key = rt::StringNew(std::to_string(i).c_str());
        if (!section->HasKey(key))
            continue;
        auto* list = rt::NewObject<rt::List<rt::String*>>();
        for (const std::string& piece : HubSplit(rt::StringToUtf8(section->GetValue(key))))
            list->Add(rt::StringNew(piece.c_str()));
        s_seasonTracks->set_Item(i, list);
    }
}

// Returns a new list, so a caller can change it without altering the season's own. Null means the
// current index has no list.
rt::List<rt::String*>* CakeRaceHub::CurrentSeasonTracks()
{
    rt::List<rt::String*>* tracks = nullptr;
    if (s_seasonTracks == nullptr || !s_seasonTracks->TryGetValue(s_seasonIndex, &tracks) || tracks == nullptr)
        return nullptr;
    auto* copy = rt::NewObject<rt::List<rt::String*>>();
    for (int32_t i = 0; i < tracks->get_Count(); ++i)
        copy->Add(tracks->get_Item(i));
    return copy;
}

// Seven tracks are needed because StartDailyRace picks an index from 0 to 6.
bool CakeRaceHub::HasFullWeek()
{
    rt::List<rt::String*>* tracks = CurrentSeasonTracks();
    return tracks != nullptr && tracks->get_Count() > 6;
}

// Both modes search the same season; reread looks in the stored list itself, the other in a copy.
// A track listed twice is found at its first place, and a missing one gives -1.
int32_t CakeRaceHub::IndexOfTrack(rt::String* identifier, bool reread)
{
    rt::List<rt::String*>* tracks = nullptr;
    if (reread)
    {
        if (s_seasonTracks != nullptr)
            s_seasonTracks->TryGetValue(s_seasonIndex, &tracks);
    }
    else
        tracks = CurrentSeasonTracks();
    if (tracks == nullptr || identifier == nullptr)
        return -1;
    for (int32_t i = 0; i < tracks->get_Count(); ++i)
        if (rt::StringEquals(tracks->get_Item(i), identifier))
            return i;
    return -1;
}

// Meant for an index of 0 or more, since -1 would equal the result for a track that is not listed.
bool CakeRaceHub::IsTrackAtIndex(int32_t index, rt::String* identifier, bool reread)
{
    return IndexOfTrack(identifier, reread) == index;
}

// A player without a stored league counts as league 1; callers that need to tell the two apart
// test the key itself.
int32_t CakeRaceHub::CurrentLeague()
{
    return GameProgress::GetInt(HubText(kLeagueKey), 1, kHubStore, nullptr);
}

int32_t CakeRaceHub::StoredSeasonId()
{
    return GameProgress::GetInt(HubText(kSeasonIdKey), 0, kHubStore, nullptr);
}

// Searches from the highest league down, so the first threshold reached is the best one. With
// lowest levels of 10 for league 2 and 20 for league 3, level 15 gives league 2. If no threshold
// is met or readable, the result is 1.
int32_t CakeRaceHub::LeagueForPlayerLevel(int32_t playerLevel)
{
    ConfigData* section = GameConfiguration::GetSection(HubText(kLeagueSection));
    for (int32_t league = 6; league >= 1 && section != nullptr; --league)
    {
        rt::String* key = rt::StringNew(std::to_string(league).c_str());
        int32_t lowest = 0;
        if (section->HasKey(key) && HubParseInt(section->GetValue(key), &lowest) && playerLevel >= lowest)
            return league;
    }
    return 1;
}

// The place reward is raised by the league's percentage. With rewards for limits 1, 3 and 10,
// place 2 falls under limit 3; if that pays 200 and the league adds 10 percent, the result is 220.
// A missing bonus entry means no addition.
int32_t CakeRaceHub::RewardAmount(int32_t league, int32_t place)
{
    if (place <= 0)
        return 0;
    float bonus = 0.0f;
    if (ConfigData* bonuses = GameConfiguration::GetSection(HubText(kLeagueBonusSection)); bonuses != nullptr)
    {
        rt::String* key = rt::StringNew(std::to_string(league).c_str());
        int32_t percent = 0;
        if (bonuses->HasKey(key) && HubParseInt(bonuses->GetValue(key), &percent))
            bonus = static_cast<float>(percent) * 0.01f;
    }
    ConfigData* rewards = GameConfiguration::GetSection(HubText(kPlaceRewardSection));
    if (rewards == nullptr || rewards->get_Count() == 0)
        return 0;
    // Keys and values are read as parallel arrays: the index found among the keys picks the
    // amount.
    rt::Array<rt::String*>* keys = rewards->GetKeys();
    rt::Array<rt::String*>* values = rewards->GetValues();
    int32_t best = -1;
    int32_t bestLimit = 0;
    for (int32_t i = 0; i < keys->Length(); ++i)
    {
        int32_t limit = 0;
        // Looks for the smallest limit that still covers the place. The entries need no order, and
        // a key that is no positive number is passed over.
        if (HubParseInt((*keys)[i], &limit) && limit > 0 && limit >= place && (best < 0 || limit < bestLimit))
        {
            best = i;
            bestLimit = limit;
        }
    }
    int32_t value = 0;
    // A place beyond the largest limit, or an amount that does not read, pays nothing.
    if (best < 0 || !HubParseInt((*values)[best], &value))
        return 0;
    // Round half to even, as the engine's RoundToInt.
    return value + static_cast<int32_t>(std::nearbyint(bonus * static_cast<float>(value)));
}

// The item depends on the league alone; the place just has to be among the first five. -1 stands
// for no item, which OnRewardDialogClosed tests for.
int32_t CakeRaceHub::RewardItem(int32_t league, int32_t place)
{
    if (place < 1 || place > 5)
        return -1;
    ConfigData* items = GameConfiguration::GetSection(HubText(kLeagueItemSection));
    rt::String* key = rt::StringNew(std::to_string(league).c_str());
    int32_t item = -1;
    if (items == nullptr || !items->HasKey(key) || !HubParseInt(items->GetValue(key), &item))
        return -1;
    return item;
}

int32_t CakeRaceHub::DaysLeftInWeek()
{
    const int32_t day = ServerClock::DayOfWeek(ServerClock::GetServerTime());
    // The outer remainder turns the 7 of day 0 into 0: day 0 gives 0, day 1 gives 6 and day 6
    // gives 1.
    return (7 - day) % 7;
}

// Wraps the shifted season number into the track lists: id 9 with offset 3 is 12, and with seven
// tracks 12 % 7 = 5. If there is no list 5, the result is 0.
int32_t CakeRaceHub::SeasonIndexFor(int32_t seasonId, int32_t offset)
{
    // Added in 64 bits and then clamped, so an extreme id or offset cannot overflow, and the
    // remainder below cannot turn negative.
    int64_t sum = static_cast<int64_t>(offset) + static_cast<int64_t>(seasonId);
    if (sum < 0)
        sum = 0;
    if (sum > std::numeric_limits<int32_t>::max())
        sum = std::numeric_limits<int32_t>::max();
    const int32_t m = static_cast<int32_t>(sum);
    // The current list's length decides the wrap (the season lists are as long as one another).
    rt::List<rt::String*>* tracks = CurrentSeasonTracks();
    const int32_t n = tracks == nullptr ? 0 : tracks->get_Count();
    // Without a current list there is no length to divide by, and the sum is looked up as it
    // stands.
    const int32_t index = n == 0 ? m : m % n;
    if (s_seasonTracks == nullptr || !s_seasonTracks->ContainsKey(index))
        return 0;
    return index;
}

// Board positions count from 0 and places from 1, hence the added one. A score of 0 or less pays
// nothing whatever the position.
int32_t CakeRaceHub::SeasonRewardForPosition(int32_t league, int32_t position, int32_t value)
{
    if (value <= 0 || position < 0 || position > kLastPayingPosition)
        return 0;
    return RewardAmount(league, position + 1);
}

// --- the hub ----------------------------------------------------------------------------------------

namespace cake_race_hub
{
// Falls back to the key itself when there is no localization or no entry, so the caller gets a
// text in either case.
rt::String* Localized(const char* key)
{
    rt::String* name = rt::StringNew(key);
    if (LocalizationManager* localization = LocalizationManager::get_Instance())
        if (LocalizationEntry* entry = localization->GetEntry(name, nullptr); entry != nullptr)
            return entry->m_text;
    return name;
}
} // namespace cake_race_hub

void CakeRaceHub::OnEnable()
{
    // Added once however often the hub is enabled (a removal first).
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &CakeRaceHub::OnKey>(this));
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &CakeRaceHub::OnKey>(this));
    TextMeshHelper::SetTextOnAll(m_daysLeftTexts, nullptr, false);
    TextMeshHelper::SetTextOnAll(m_winsTexts, nullptr, false);
    if (TE::Camera* camera = GameBehaviour::get_MainCamera(); TE::Object::op_Implicit(camera))
        camera->set_backgroundColor(m_backgroundColor);
    // The wins show at once from what is known here (offline too); the backend's count may follow.
    if (s_winCount >= 0)
        ShowWinCount(s_winCount);
    else if (const int32_t known = ReadWinCount(); known >= 0)
        ShowWinsText(known);
    else
        ShowWinsText(LocalWinCount());
    ScheduleWeekNotification();
    // Must come before the season is chosen or a race started, since both look into the lists
    // loaded here.
    LoadSeasonTracks();
    ShowOpeningPanels();
    // A suspended race ends the opening here: no connection check is made, so no season request
    // follows from it and the button keeps its suspended text.
    if (IsRaceSuspended())
    {
        SetPlayButton(true, m_suspendedText, false);
        HubLog("the race is suspended");
        return;
    }
    // The null text keeps the button's label while the wait indicator runs.
    SetPlayButton(true, nullptr, true);
    // A hub set to start as it opens asks for the season and starts the day's race at once.
    if (m_startOnEnable)
    {
        // The stored season is set first so that StartDailyRace, called before the backend can be
        // relied on to have answered, has that season's tracks to work with.
        UseStoredSeason();
        RequestSeason();
        StartDailyRace();
    }
    // The delegate is kept while an answer is pending, so enabling the hub again reuses it and
    // OnDestroy can cancel that same one.
    if (m_connectionAnswer == nullptr)
        m_connectionAnswer = rt::NewDelegate<ConnectivityCallback, &CakeRaceHub::OnConnectionChecked>(this);
    InternetReachability::CheckConnection(m_connectionAnswer);
}

void CakeRaceHub::OnConnectionChecked(bool online)
{
    // Released before the early returns, so the next OnEnable makes a new delegate for its own
    // check.
    m_connectionAnswer = nullptr;
    // A hub that started as it opened has nothing left to decide.
    if (!s_hubActive || m_startOnEnable)
        return;
    if (!online || OnlineServicesManager::get_IsUnavailable())
    {
        SetPlayButton(true, m_offlineText, false);
        HubLog(std::string(online ? "the online services are unavailable" : "offline") +
               ": the play button reads \"" +
               (m_offlineText != nullptr ? rt::StringToUtf8(m_offlineText) : "") + "\", no race starts");
        return;
    }
    Refresh();
}

// A requested automatic start goes straight to the race and skips the display. While asset bundles
// are busy the hub is shown normally and the request stays set.
void CakeRaceHub::Refresh()
{
    if (s_autoStartRace && !GameAssetBundleManager::get_IsBusy())
    {
        StartDailyRace();
        return;
    }
    RequestWinCount();
    ShowDaysLeft();
    RequestSeason();
}

// Entry 0 of the statistic names is the win count; entries 1 to 6 are used as the leagues' names.
rt::String* CakeRaceHub::CachedWinsKey()
{
    return rt::StringNew((std::string(kCachedStatisticPrefix) + kStatisticNames[0]).c_str());
}

// A negative stored count is treated as 0, because -1 means unknown elsewhere in this class.
int32_t CakeRaceHub::LocalWinCount()
{
    return std::max(0, GameProgress::GetInt(HubText(kWinsKey), 0, kHubStore, nullptr));
}

// Looks at the count of this session, then the cached statistic, then, logged out, the device's
// own count. -1 is left for a logged-in player without a cached value and makes RequestWinCount
// ask the backend. A cached 3 beside 5 local wins gives 5.
int32_t CakeRaceHub::ReadWinCount()
{
    if (s_winCount >= 0)
        return s_winCount;
    // The races this device saw won count however the backend's statistic stands: a win while logged
    // out never reached it, and the statistic of a new account starts below this device's record.
    rt::String* cached = CachedWinsKey();
    if (GameProgress::HasKey(cached, kHubStore, nullptr))
        return std::max(GameProgress::GetInt(cached, 0, kHubStore, nullptr), LocalWinCount());
    if (!BackendIntegration::get_IsLoggedIn())
        return LocalWinCount();
    return -1;
}

void CakeRaceHub::RequestWinCount()
{
    const int32_t wins = ReadWinCount();
    if (wins >= 0)
    {
        ShowWinCount(wins);
        return;
    }
    BackendIntegration::GetPlayerStatistics(
        rt::StringNew(kStatisticNames[0]),
        rt::NewDelegate<StatisticAnswer, &CakeRaceHub::OnWinStatistic>(this),
        rt::NewDelegate<BackendError, &CakeRaceHub::OnWinStatisticFailed>(this));
}

// The backend's number is cached unchanged and even when the hub has closed; the larger of it and
// the local count is used for display alone.
void CakeRaceHub::OnWinStatistic(int32_t wins)
{
    GameProgress::SetInt(CachedWinsKey(), wins, kHubStore);
    if (s_hubActive)
        ShowWinCount(std::max(wins, LocalWinCount()));
}

// Nothing is cached here, so a later session can ask again.
void CakeRaceHub::OnWinStatisticFailed(int32_t)
{
    if (s_hubActive)
        ShowWinCount(LocalWinCount());
}

void CakeRaceHub::Awake()
{
    s_hubActive = true;
    m_resultLeague = 1;
    // The popup is for players not logged in to Facebook, and the stored flag limits it to one
    // showing across runs.
    if (!get_UnlockPopupShown() && !FacebookIntegration::get_IsLoggedIn())
    {
        ShowUnlockPopup();
        set_UnlockPopupShown(true);
    }
}

bool CakeRaceHub::get_UnlockPopupShown()
{
    return GameProgress::GetBool(HubText(kUnlockPopupShownKey), false, kHubStore, nullptr);
}

void CakeRaceHub::set_UnlockPopupShown(bool shown)
{
    GameProgress::SetBool(HubText(kUnlockPopupShownKey), shown, kHubStore);
}

void CakeRaceHub::ShowUnlockPopup()
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    if (data == nullptr || !TE::Object::op_Implicit(data->m_cakeRaceUnlockPopupPrefab) ||
        !TE::Object::op_Implicit(camera))
        return;
    // The popup is placed along the camera's view direction, so it appears in front of the camera
    // wherever that stands.
    TE::Transform* view = camera->get_transform();
    auto* popup = rt::As<TE::GameObject>(TE::Object::Instantiate(
        data->m_cakeRaceUnlockPopupPrefab, view->get_position() + view->get_forward() * kUnlockPopupDistance,
        TE::Quaternion{0, 0, 0, 1}));
    if (popup == nullptr)
        return;
    if (auto* dialog = popup->GetComponent<DialogWindow>(); TE::Object::op_Implicit(dialog))
        dialog->Open();
}

// Clearing the flag first turns late backend answers away, and the pending connection check is
// cancelled so that it does not call into a destroyed hub.
void CakeRaceHub::OnDestroy()
{
    s_hubActive = false;
    if (m_connectionAnswer != nullptr && InternetReachability::Exists())
        InternetReachability::CancelCallback(m_connectionAnswer);
    m_connectionAnswer = nullptr;
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &CakeRaceHub::OnKey>(this));
}

// Pairs with the add in OnEnable, so a disabled hub does not react to the back key.
void CakeRaceHub::OnDisable()
{
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &CakeRaceHub::OnKey>(this));
}

void CakeRaceHub::Update()
{
    if (!TE::Object::op_Implicit(m_scrollRenderer))
        return;
    // Uses real time, so the background keeps moving when game time is slowed or stopped.
    m_scrollOffset += GameTime::get_RealDeltaTime() * m_scrollSpeed;
    // Whole units are taken off to keep the offset small: 1.02 becomes 0.02, which looks the same
    // on a repeating texture.
    if (m_scrollOffset > 1.0f)
        m_scrollOffset -= 1.0f;
    else if (m_scrollOffset < -1.0f)
        m_scrollOffset += 1.0f;
    if (TE::Material* material = m_scrollRenderer->get_material(); TE::Object::op_Implicit(material))
        material->SetTextureOffset(rt::StringNew(kScrollTextureProperty), TE::Vector2{m_scrollOffset, 0.0f});
}

// A null or empty text leaves the label alone. The wait indicator is set even if there is no
// button.
void CakeRaceHub::SetPlayButton(bool active, rt::String* text, bool waitIndicator)
{
    if (TE::Object::op_Implicit(m_playButton))
    {
        m_playButton->SetActive(active);
        if (rt::StringLength(text) > 0)
            TextMeshHelper::SetTextOnAll(m_playButton->GetComponentsInChildren<TE::TextMesh>(true), text, true);
    }
    if (TE::Object::op_Implicit(m_waitIndicator))
        m_waitIndicator->SetActive(waitIndicator);
}

// The race counts as open unless the configuration explicitly holds the closed text; a missing
// configuration, section or value leaves the button visible.
void CakeRaceHub::UpdatePlayButton()
{
    bool open = true;
    rt::String* section = HubText(kRaceSection);
    rt::String* key = HubText(kAvailabilityKey);
    if ((Singleton<GameConfiguration>::IsInstantiated() || GameConfiguration::s_sections != nullptr) &&
        GameConfiguration::HasSection(section) && GameConfiguration::HasValue(section, key))
    {
        rt::String* availability = GameConfiguration::GetValue<rt::String*>(section, key);
        open = !(rt::StringLength(availability) > 0 && rt::StringToUtf8(availability) == kClosedText);
    }
    SetPlayButton(open, m_playText, false);
}

void CakeRaceHub::ShowOpeningPanels()
{
    if (!GameProgress::GetBool(HubText(kFirstVisitKey), false, kHubStore, nullptr))
        GameProgress::SetBool(HubText(kFirstVisitKey), true, kHubStore);
    for (int32_t i = 0; m_hiddenOnEnable != nullptr && i < m_hiddenOnEnable->Length(); ++i)
        if (TE::GameObject* hidden = (*m_hiddenOnEnable)[i]; TE::Object::op_Implicit(hidden))
            hidden->SetActive(false);
    // The panels split by phase: during the intro the hint is shown, afterwards the league news
    // until it has been seen once.
    const bool intro = IsIntroPhase();
    if (TE::Object::op_Implicit(m_infoPanel))
    {
        TE::Transform* panel = m_infoPanel->get_transform();
        if (TE::Transform* hint = panel->Find(HubText(kIntroHintChild)); TE::Object::op_Implicit(hint))
            hint->get_gameObject()->SetActive(intro);
        if (TE::Transform* news = panel->Find(HubText(kLeagueNewsChild)); TE::Object::op_Implicit(news))
            news->get_gameObject()->SetActive(
                !intro && !GameProgress::GetBool(HubText(kLeagueNewsSeenKey), false, kHubStore, nullptr));
    }
    const int32_t league = CurrentLeague();
    // Leagues count from 1 and icons from 0, so league 3 lights icon 2. During the intro every
    // icon present is switched off.
    for (int32_t i = 0; m_leagueIcons != nullptr && i < m_leagueIcons->Length(); ++i)
        if (TE::GameObject* icon = (*m_leagueIcons)[i]; TE::Object::op_Implicit(icon))
            icon->SetActive(!intro && i == league - 1);
}

// The common end of a presented result: the league goes back to its start value and the play
// button returns.
void CakeRaceHub::OnSeasonResultDone()
{
    if (!s_hubActive)
        return;
    m_resultLeague = 1;
    m_showingSeasonResult = false;
    UpdatePlayButton();
}

// The key counts only while the input lock registry is enabled. StartRace disables it, so Escape
// does not leave the hub once a level is loading.
void CakeRaceHub::OnKey(int32_t key)
{
    if (key != kEscapeKey || !InputLockRegistry::IsInstantiated() ||
        !InputLockRegistry::get_Instance()->get_enabled())
        return;
    Back();
}

void CakeRaceHub::Back()
{
    // Takes back the hub-start mark that StartRace sets, so a level started later from elsewhere
    // is not played as a race.
    LevelManager::set_StartedFromHub(0);
    // The main menu through the loading screen (the loader saves the progress first).
    if (GameSession* session = GameSession::get_Instance(); session != nullptr)
        session->LoadFixedScene(true);
}

// Without an experience system the player's level is unknown and the race counts as locked.
bool CakeRaceHub::IsRaceUnlocked()
{
    ExperienceSystem* experience = ExperienceSystem::get_Instance();
    if (!TE::Object::op_Implicit(experience))
        return false;
    return experience->get_Level() >= FeatureUnlock::GetRequiredLevel(HubText(FeatureUnlock::kCakeRaceKey));
}

void CakeRaceHub::OpenRaceOrMenu()
{
    GameSession* session = GameSession::get_Instance();
    if (session == nullptr)
        return;
    if (IsRaceUnlocked())
        session->LoadCakeRaceHub(false);
    else
        session->LoadFixedScene(false);
}

void CakeRaceHub::ScheduleWeekNotification()
{
    namespace ch = cake_race_hub;
    // The half day keeps the time in the future on the last day: 0 days left gives 12 hours from
    // now, 3 days give 84 hours. The day count follows the server clock, the start point the
    // device's.
    const rt::DateTime when = rt::DateTime::get_Now().AddDays(static_cast<double>(DaysLeftInWeek()) + 0.5);
    NotificationScheduler::Schedule(ch::Localized(kWeekTitleKey), ch::Localized(kWeekTextKey), when,
                                    kWeekNotificationId, 0);
}

void CakeRaceHub::RequestSeason()
{
    // One request at a time; OnSeasonIdReceived clears the flag, so a later Refresh can ask again.
    if (m_seasonRequested)
        return;
    if (!BackendIntegration::get_IsLoggedIn())
    {
        // Logged out (offline, or the services unreachable) the season stays the one last stored; the
        // race's own records are kept here all the same.
        UseStoredSeason();
        HubLog("logged out: the stored season " + std::to_string(StoredSeasonId()) + " stands");
        return;
    }
    m_seasonRequested = true;
    BackendIntegration::GetSeasonId(
        rt::NewDelegate<ScriptTextAnswer, &CakeRaceHub::OnSeasonIdReceived>(this));
}

// Stores the new id, deals with a change of season and then sets the track list for the id. Text
// that is no number leaves the id at 0, skips the change of season and takes the index from the
// offset alone.
void CakeRaceHub::OnSeasonIdReceived(rt::String* text)
{
    if (!s_hubActive)
        return;
    m_seasonRequested = false;
    int32_t id = 0;
    if (HubParseInt(text, &id))
    {
        // The old id has to be read before the new one overwrites it, as the comparison is what
        // reveals a new season. During the intro the id is stored without resetting anything.
        const int32_t stored = StoredSeasonId();
        GameProgress::SetInt(HubText(kSeasonIdKey), id, kHubStore);
        if (!IsIntroPhase() && stored != id)
        {
            // The old season's bonus part is dropped at once, so it does not count while the new
            // seed is being fetched.
            BonusPartSelector::set_SelectedPart(nullptr);
            if (BonusPartSelector* selector = BonusPartSelector::get_Instance(); TE::Object::op_Implicit(selector))
                selector->FetchSeed();
            CakeRaceMode::ClearDayRecords();
            auto* empty = rt::NewDictionary<rt::String*, rt::String*>();
            // The seven uploaded day records are emptied too, to match the local ones just
            // cleared.
            for (int32_t day = 0; day < 7; ++day)
                empty->set_Item(CakeRaceMode::DayUploadKey(day), rt::StringNew(""));
            BackendIntegration::UpdateUserData(empty, CakeRaceMode::kPublicUserData);
            // Read before the league is replaced, because the result to present belongs to the
            // league the player was in last season.
            const int32_t previous = CurrentLeague();
            // The key test separates a stored league 1 from the default of 1. A player with
            // neither a stored league nor a change has no past result and goes straight to the
            // league screen.
            const bool hadLeague = GameProgress::HasKey(HubText(kLeagueKey), kHubStore, nullptr);
            const int32_t league = LeagueForPlayerLevel(CakeRaceMode::PlayerLevel());
            if (league != previous)
            {
                GameProgress::SetInt(HubText(kLeagueKey), league, kHubStore);
                GameProgress::SetBool(HubText(kLeagueChangedKey), true, kHubStore);
            }
            if (hadLeague || league != previous)
                ShowSeasonResult(previous);
            else
            {
                GameProgress::SetInt(HubText(kLeagueKey), league, kHubStore);
                StartCoroutine(ShowLeagueWhenIdle());
            }
        }
    }
    HubLog(std::string("league ") + kStatisticNames[std::clamp(CurrentLeague(), 1, 6)]);
    // A total the race kept while logged out goes to the board now (unless the new season cleared it).
    CakeRaceMode::SubmitOwedWeeklyTotal(CurrentLeague());
    const int32_t offset = GameConfiguration::GetValue<int32_t>(HubText(kRaceSection), HubText(kSeasonOffsetKey));
    // Set after a possible change of season; the index decides which tracks StartDailyRace and the
    // opponent check use.
    s_seasonIndex = SeasonIndexFor(id, offset);
    HubLog("season " + std::to_string(id) + " with offset " + std::to_string(offset) + ": season index " +
        std::to_string(s_seasonIndex) + ", full week: " + (HasFullWeek() ? "yes" : "no"));
    ShowDaysLeft();
    // While a season result is pending its own handlers bring the play button back, so it is left
    // alone here.
    if (!m_showingSeasonResult)
        UpdatePlayButton();
}

// Without a stored id the season index is left as it is, which after LoadSeasonTracks is 0.
void CakeRaceHub::UseStoredSeason()
{
    if (!GameProgress::HasKey(HubText(kSeasonIdKey), kHubStore, nullptr))
        return;
    const int32_t offset =
        GameConfiguration::GetValue<int32_t>(HubText(kRaceSection), HubText(kSeasonOffsetKey));
    s_seasonIndex = SeasonIndexFor(StoredSeasonId(), offset);
}

bool CakeRaceHub::RewardSlotsBusy()
{
    return GameAssetBundleManager::get_IsBusy();
}

// The league is remembered in a field because the board answer carries only position and score,
// and the payout needs the league as well.
void CakeRaceHub::ShowSeasonResult(int32_t league)
{
    m_resultLeague = league;
    m_showingSeasonResult = true;
    BackendIntegration::GetLeagueBoardAroundPlayer(
        league, rt::NewDelegate<EntriesAnswer, &CakeRaceHub::OnSeasonBoardEntries>(this),
        rt::NewDelegate<BackendError, &CakeRaceHub::OnSeasonBoardFailed>(this), true, 1);
}

// An empty board is handled like a failed request. Otherwise the first entry is taken as the
// player's own.
void CakeRaceHub::OnSeasonBoardEntries(rt::List<BackendEntry*>* entries)
{
    if (entries == nullptr || entries->get_Count() == 0)
    {
        OnSeasonBoardFailed(0);
        return;
    }
    BackendEntry* first = entries->get_Item(0);
    OnSeasonBoard(first->m_position, first->m_value);
}

// Ends the result without a payout. The league screen still opens if a change of league is waiting
// to be shown.
void CakeRaceHub::OnSeasonBoardFailed(int32_t)
{
    if (!s_hubActive)
        return;
    HubLog("no board of last season's league " + std::to_string(m_resultLeague));
    m_showingSeasonResult = false;
    ShowLeague(false);
    UpdatePlayButton();
}

// Position and score travel as arguments, so the retry needs no new request. OnSeasonBoard may
// start another wait until the bundles are idle.
rt::Iterator CakeRaceHub::RetrySeasonBoard(int32_t position, int32_t value)
{
    co_yield rt::NewObject<TE::WaitForSeconds>(kBusyRetrySeconds);
    OnSeasonBoard(position, value);
}

// Nothing is paid or stored before the busy test, so repeated attempts cannot credit a reward
// twice.
void CakeRaceHub::OnSeasonBoard(int32_t position, int32_t value)
{
    if (!s_hubActive)
        return;
    if (RewardSlotsBusy())
    {
        StartCoroutine(RetrySeasonBoard(position, value));
        return;
    }
    if (value <= 0 || position < 0 || position > kLastPayingPosition)
    {
        // Nothing to present: the result is over and the play button comes back.
        HubLog("last season's place pays nothing");
        m_showingSeasonResult = false;
        ShowLeague(false);
        UpdatePlayButton();
        return;
    }
    // Clamped because the league later indexes the statistic names.
    const int32_t league = std::clamp(m_resultLeague, 1, 6);
    const int32_t place = position + 1;
    // A stored 0 means no best place yet; otherwise a smaller place is better.
    const int32_t best = GameProgress::GetInt(HubText(kBestPlaceKey), 0, kHubStore, nullptr);
    if (best <= 0 || place < best)
        GameProgress::SetInt(HubText(kBestPlaceKey), place, kHubStore);
    // The three counters belong to places 1 to 3, so place 2 raises the counter at index 1.
    if (place <= 3)
    {
        rt::String* key = HubText(kPlaceCountKeys[place - 1]);
        GameProgress::SetInt(key, GameProgress::GetInt(key, 0, kHubStore, nullptr) + 1, kHubStore);
    }
    const int32_t amount = RewardAmount(league, place);
    if (amount > 0)
    {
        // Coins are credited right away, while the item waits in m_rewardItem until the dialog
        // closes.
        GameProgress::AddToStoredCount(amount);
        AnalyticsReporter::ReportCoinGain(HubText(kCoinGainItem), amount);
        rt::String* total = HubText(kRewardTotalKey);
        GameProgress::SetInt(total, GameProgress::GetInt(total, 0, kHubStore, nullptr) + amount, kHubStore);
    }
    m_rewardItem = RewardItem(league, place);
    HubLog("last season's place " + std::to_string(place) + " in league " + std::to_string(league) + ": " +
           std::to_string(amount) + " coins, item " + std::to_string(m_rewardItem));
    // Cleared first, so a missing prefab, a failed instance or a missing component all end in the
    // direct grant below.
    m_rewardDialog = nullptr;
    if (TE::Object::op_Implicit(m_rewardDialogPrefab))
        if (auto* made = rt::As<TE::GameObject>(
                TE::Object::Instantiate(m_rewardDialogPrefab, TE::Vector3{}, TE::Quaternion::get_identity()));
            TE::Object::op_Implicit(made))
        {
            made->get_transform()->set_position(TE::Vector3{0.0f, 0.0f, kRewardDialogDepth});
            if (auto* dialog = made->GetComponent<SeasonRewardDialog>(); TE::Object::op_Implicit(dialog))
                m_rewardDialog = dialog;
        }
    if (m_rewardDialog == nullptr)
    {
        // No dialog to present it: the item is granted at once.
        OnRewardDialogClosed();
        return;
    }
    m_rewardDialog->Prepare(true);
    m_rewardDialog->add_Closed(rt::NewDelegate<DialogNotification, &CakeRaceHub::OnRewardDialogClosed>(this));
    m_rewardDialog->Show(m_rewardItem, place, amount);
    m_showingSeasonResult = false;
}

// Grants the pending item and removes the dialog; it also serves as the direct path when no dialog
// could be made, which is why the dialog may be null here.
void CakeRaceHub::OnRewardDialogClosed()
{
    if (m_rewardItem != -1)
    {
        const int32_t league = std::clamp(m_resultLeague, 1, 6);
        std::string reason = kGrantReasonFormat;
        // The format must contain "{0}": without it find returns npos and replace throws.
        reason.replace(reason.find("{0}"), 3, kStatisticNames[league]);
        ShopGoods::AddRewardCount(m_rewardItem, 1);
        HubLog("granted item " + std::to_string(m_rewardItem) + " for " + reason);
        // Reset after the grant, so a second close notice cannot hand out the item again.
        m_rewardItem = -1;
    }
    if (m_rewardDialog != nullptr)
    {
        TE::Object::Destroy(m_rewardDialog->get_gameObject());
        m_rewardDialog = nullptr;
    }
    OnSeasonResultDone();
}

// Forces the screen open, because this path is taken when no change of league was recorded.
rt::Iterator CakeRaceHub::ShowLeagueWhenIdle()
{
    while (RewardSlotsBusy())
        co_yield rt::NewObject<TE::WaitForSeconds>(kBusyRetrySeconds);
    ShowLeague(true);
}

// Unless forced, opens just for a recorded change of league. The mark is cleared before the prefab
// is tested, so one change leads to one attempt.
void CakeRaceHub::ShowLeague(bool force)
{
    rt::String* changed = HubText(kLeagueChangedKey);
    if (!force && !GameProgress::GetBool(changed, false, kHubStore, nullptr))
        return;
    GameProgress::SetBool(changed, false, kHubStore);
    if (!TE::Object::op_Implicit(m_leagueScreenPrefab))
        return;
    // The screen is made once and reused. The engine's test also catches a destroyed screen whose
    // pointer is still set, and the field is cleared before a new one is made.
    if (!TE::Object::op_Implicit(m_leagueScreen))
    {
        m_leagueScreen = nullptr;
        if (auto* made = rt::As<TE::GameObject>(TE::Object::Instantiate(
                m_leagueScreenPrefab, TE::Vector3{0.0f, kLeagueScreenY, kLeagueScreenZ},
                TE::Quaternion::get_identity()));
            TE::Object::op_Implicit(made))
            if (auto* screen = made->GetComponent<RankedListScreen>(); TE::Object::op_Implicit(screen))
                m_leagueScreen = screen;
    }
    if (m_leagueScreen == nullptr)
        return;
    m_leagueScreen->Open();
    // Opening the screen for the first time counts as having seen the league news, so the note on
    // the info panel is hidden for good.
    if (!GameProgress::GetBool(HubText(kLeagueNewsSeenKey), false, kHubStore, nullptr))
    {
        GameProgress::SetBool(HubText(kLeagueNewsSeenKey), true, kHubStore);
        if (TE::Object::op_Implicit(m_infoPanel))
            if (TE::Transform* news = m_infoPanel->get_transform()->Find(HubText(kLeagueNewsChild));
                TE::Object::op_Implicit(news))
                news->get_gameObject()->SetActive(false);
    }
    m_leagueScreen->ShowLeague(CurrentLeague());
    HubLog("the league screen shows league " + std::to_string(CurrentLeague()));
}

// Without a key the plain number is shown. Zero takes the second form, like the other numbers
// besides 1.
rt::String* CakeRaceHub::FormatCount(rt::String* key, int32_t value)
{
    std::string format = key != nullptr ? rt::StringToUtf8(cake_race_hub::Localized(rt::StringToUtf8(key).c_str()))
                                        : std::string("{0}");
    // "one|other": a format with two forms gives the first to the number 1 ("1 win", "2 wins").
    if (const size_t bar = format.find('|'); bar != std::string::npos)
        format = value == 1 ? format.substr(0, bar) : format.substr(bar + 1);
    const std::string number = std::to_string(value);
    // The search goes on behind the inserted number, so several placeholders are filled and
    // inserted text is not scanned again.
    for (size_t at = format.find("{0}"); at != std::string::npos; at = format.find("{0}", at + number.size()))
        format.replace(at, 3, number);
    return rt::StringNew(format.c_str());
}

void CakeRaceHub::ShowDaysLeft()
{
    if (m_daysLeftTexts == nullptr)
        return;
    TextMeshHelper::SetTextOnAll(m_daysLeftTexts, FormatCount(m_daysLeftKey, DaysLeftInWeek()), false);
    TextLocalization::WrapTextOnAll(m_daysLeftTexts, 5);
}

// Also remembers the count for the session, which stops further backend requests. OnEnable uses
// ShowWinsText for a provisional number so that RequestWinCount can still ask for the real one.
void CakeRaceHub::ShowWinCount(int32_t wins)
{
    s_winCount = wins;
    ShowWinsText(wins);
}

void CakeRaceHub::ShowWinsText(int32_t wins)
{
    if (m_winsTexts == nullptr)
        return;
    // The count is part of the intro; after it the texts are emptied.
    if (!IsIntroPhase())
    {
        TextMeshHelper::SetTextOnAll(m_winsTexts, nullptr, false);
        return;
    }
    TextMeshHelper::SetTextOnAll(m_winsTexts, FormatCount(m_winsKey, wins), false);
    TextLocalization::WrapTextOnAll(m_winsTexts, TextLocalization::IsCurrentLanguageSpecial() ? 6 : 1);
}

// Counts a visit as a new one when more than the set gap has passed since the last. The last visit
// is rewritten on each call, so short returns keep pushing the gap forward. The first visit
// compares now with itself and returns false, and the first one counted stores 2, as the default
// is 1.
bool CakeRaceHub::CountVisit(int64_t now)
{
    rt::String* first = HubText(kFirstSeenKey);
    rt::String* last = HubText(kLastVisitKey);
    if (!GameProgress::HasKey(first, kHubStore, nullptr))
        GameProgress::SetString(first, rt::StringNew(std::to_string(now).c_str()), kHubStore);
    int64_t previous = now;
    if (GameProgress::HasKey(last, kHubStore, nullptr))
        rt::Int64TryParse(GameProgress::GetString(last, nullptr, kHubStore, nullptr), &previous, true);
    GameProgress::SetString(last, rt::StringNew(std::to_string(now).c_str()), kHubStore);
    if (now - previous <= kVisitGapSeconds)
        return false;
    const int32_t days = GameProgress::GetInt(HubText(kVisitDaysKey), 1, kHubStore, nullptr);
    GameProgress::SetInt(HubText(kVisitDaysKey), days + 1, kHubStore);
    return true;
}

void CakeRaceHub::StartDailyRace()
{
    // An unknown count is filled from the local store, since the choice of track below needs a
    // number of 0 or more.
    if (s_winCount < 0)
        s_winCount = GameProgress::GetInt(HubText(kWinsKey), 0, kHubStore, nullptr);
    // Without seven tracks no race can be picked; the season is requested instead and the start is
    // given up for now.
    if (!HasFullWeek())
    {
        RequestSeason();
        return;
    }
    // Cleared once the start goes ahead, so the next Refresh shows the hub instead of starting
    // another race.
    s_autoStartRace = false;
    s_opponentLookupFailed = false;
    CountVisit(ServerClock::GetServerTime());
    // The first 14 wins lead through the week's tracks in order, twice: 9 wins give track 2. From
    // 14 on the track is drawn at random from the seven.
    m_dailyTrack = s_winCount < 14 ? s_winCount % 7 : TE::Random::Range(0, 7);
    HubLog("day's track " + std::to_string(m_dailyTrack) + " of the week (" + std::to_string(s_winCount) + " wins)");
    // Intro races do not ask the backend; the failed-lookup mark sends OnOpponentReceived to the
    // track's own run.
    if (IsIntroPhase())
    {
        s_opponentLookupFailed = true;
        OnOpponentReceived(nullptr);
        return;
    }
    const std::string season = rt::StringToUtf8(CakeRaceMode::SeasonKey());
    char winsKey[128];
    char lossesKey[128];
    std::snprintf(winsKey, sizeof winsKey, CakeRaceMode::kSeasonWinsFormat, season.c_str());
    std::snprintf(lossesKey, sizeof lossesKey, CakeRaceMode::kSeasonLossesFormat, season.c_str());
    // The season's wins minus its losses go to the backend with the opponent request: 5 wins and 3
    // losses give 2.
    const int32_t balance = GameProgress::GetInt(rt::StringNew(winsKey), 0, kHubStore, nullptr) -
                            GameProgress::GetInt(rt::StringNew(lossesKey), 0, kHubStore, nullptr);
    // Logged out the backend is not asked: the lookup has failed and the track's own run stands in.
    if (!BackendIntegration::get_IsLoggedIn())
    {
        s_opponentLookupFailed = true;
        OnOpponentReceived(nullptr);
        return;
    }
    BackendIntegration::GetOpponentRecord(
        m_dailyTrack, CakeRaceMode::PlayerLevel(), balance,
        rt::NewDelegate<ScriptTextAnswer, &CakeRaceHub::OnOpponentReceived>(this));
}

void CakeRaceHub::OnOpponentReceived(rt::String* json)
{
    if (!s_hubActive)
        return;
    if (!s_opponentLookupFailed && json != nullptr && !rt::StringToUtf8(json).empty())
    {
        CakeRaceRecord* record = CakeRaceRecord::FromJson(json);
        CakeRaceTable* table = CakeRaceMode::GetRaceTable();
        CakeRaceInfo* info = nullptr;
        // A received run is used only if it is valid, belongs to the day's track and its race is
        // in the table. Otherwise the race falls back to the reference run, so a bad answer does
        // not stop the start.
        if (record->m_isValid && IsTrackAtIndex(m_dailyTrack, record->m_raceIdentifier, false) && table != nullptr &&
            table->FindByIdentifier(record->m_raceIdentifier, &info))
        {
            // Set before StartRace, so the run is in place when the level loads.
            CakeRaceMode::s_referenceRecord = record;
            HubLog("opponent run " + rt::StringToUtf8(record->ToJson()));
            StartRace(info);
            return;
        }
    }
    StartDefaultRace();
}

// Uses the run stored with the track as opponent. With no season list, an index outside it or no
// race table, it returns without starting anything.
void CakeRaceHub::StartDefaultRace()
{
    s_opponentLookupFailed = false;
    rt::List<rt::String*>* tracks = CurrentSeasonTracks();
    CakeRaceTable* table = CakeRaceMode::GetRaceTable();
    if (tracks == nullptr || m_dailyTrack < 0 || m_dailyTrack >= tracks->get_Count() || table == nullptr)
        return;
    CakeRaceInfo* info = nullptr;
    if (!table->FindByIdentifier(tracks->get_Item(m_dailyTrack), &info))
    {
        HubLog("the race table has no track " + rt::StringToUtf8(tracks->get_Item(m_dailyTrack)));
        return;
    }
    CakeRaceRecord* reference = CakeRaceRecord::FromJson(info->m_referenceRecord);
    // The stored run takes on the player's own level and a fixed name, replacing what its JSON
    // held.
    reference->m_playerLevel = CakeRaceMode::PlayerLevel();
    reference->m_playerName = rt::StringNew(kOpponentName);
    CakeRaceMode::s_referenceRecord = reference;
    HubLog("the track's own reference run " + rt::StringToUtf8(reference->ToJson()));
    StartRace(info);
}

// The track and the hub-start mark are set before a level is loaded, as the level reads them when
// it is set up. False is returned just for a null track; true does not promise that a level was
// started.
bool CakeRaceHub::StartRace(CakeRaceInfo* info)
{
    if (info == nullptr)
        return false;
    CakeRaceMode::SetTrackInfo(info);
    // The level set up next plays the race (the hub-start value of the level manager).
    LevelManager::set_StartedFromHub(1);
    HubLog("starting track " + rt::StringToUtf8(info->get_Identifier()));
    const std::string level =
        info->m_levelName != nullptr ? rt::StringToUtf8(info->m_levelName) : std::string();
    GameSession* session = GameSession::get_Instance();
    if (level.empty() || session == nullptr)
        return true;
    // rfind with position 0 tests the start of the name alone. The prefix decides which loader is
    // used, and a name with neither prefix starts no level.
    if (level.rfind(kEpisodeLevelPrefix, 0) == 0)
        session->StartLevelByName(info->m_levelName);
    else if (level.rfind(kSpecialLevelPrefix, 0) == 0)
        session->StartSetALevel(info->m_levelName);
    // Switches the input lock registry off, which makes OnKey ignore Escape from here on.
    if (InputLockRegistry::IsInstantiated())
        InputLockRegistry::get_Instance()->set_enabled(false);
    return true;
}

// The pending connection delegate and the pending reward item are marked as not serialized, since
// they matter only while this hub is running.
void CakeRaceHub::RegisterClass(rt::Image* image)
{
    using H = CakeRaceHub;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<H, GameBehaviour>(image, game::kGameNamespace, "CakeRaceHub", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(H, m_backgroundColor)
        .TORVO_RT_FIELD(H, m_dailyTrack, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_seasonRequested, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_startOnEnable)
        .TORVO_RT_FIELD(H, m_scrollRenderer)
        .TORVO_RT_FIELD(H, m_scrollSpeed)
        .TORVO_RT_FIELD(H, m_scrollOffset, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_playButton)
        .TORVO_RT_FIELD(H, m_waitIndicator)
        .TORVO_RT_FIELD(H, m_playText)
        .TORVO_RT_FIELD(H, m_suspendedText)
        .TORVO_RT_FIELD(H, m_offlineText)
        .TORVO_RT_FIELD(H, m_connectionAnswer,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(H, m_showingSeasonResult, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_hiddenOnEnable)
        .TORVO_RT_FIELD(H, m_infoPanel)
        .TORVO_RT_FIELD(H, m_leagueIcons)
        .TORVO_RT_FIELD(H, m_resultLeague, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_daysLeftTexts)
        .TORVO_RT_FIELD(H, m_daysLeftKey)
        .TORVO_RT_FIELD(H, m_winsTexts)
        .TORVO_RT_FIELD(H, m_winsKey)
        .TORVO_RT_FIELD(H, m_leagueScreenPrefab)
        .TORVO_RT_FIELD(H, m_rewardDialogPrefab)
        .TORVO_RT_FIELD(H, m_leagueScreen, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_rewardDialog, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(H, m_rewardItem, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, Awake)
        .TORVO_RT_METHOD(H, OnEnable)
        .TORVO_RT_METHOD(H, OnConnectionChecked)
        .TORVO_RT_METHOD(H, Refresh)
        .TORVO_RT_METHOD(H, ReadWinCount, St)
        .TORVO_RT_METHOD(H, get_UnlockPopupShown, St)
        .TORVO_RT_METHOD(H, set_UnlockPopupShown, St)
        .TORVO_RT_METHOD(H, ShowUnlockPopup, St)
        .TORVO_RT_METHOD(H, OnKey)
        .TORVO_RT_METHOD(H, OnDisable)
        .TORVO_RT_METHOD(H, Update)
        .TORVO_RT_METHOD(H, SetPlayButton)
        .TORVO_RT_METHOD(H, UpdatePlayButton)
        .TORVO_RT_METHOD(H, ShowOpeningPanels)
        .TORVO_RT_METHOD(H, OnSeasonResultDone)
        .TORVO_RT_METHOD(H, ShowSeasonResult)
        .TORVO_RT_METHOD(H, OnSeasonBoard)
        .TORVO_RT_METHOD(H, OnSeasonBoardEntries)
        .TORVO_RT_METHOD(H, OnSeasonBoardFailed)
        .TORVO_RT_METHOD(H, RequestWinCount)
        .TORVO_RT_METHOD(H, OnWinStatistic)
        .TORVO_RT_METHOD(H, OnWinStatisticFailed)
        .TORVO_RT_METHOD(H, OnRewardDialogClosed)
        .TORVO_RT_METHOD(H, ShowLeague)
        .TORVO_RT_METHOD(H, ShowDaysLeft)
        .TORVO_RT_METHOD(H, ShowWinCount)
        .TORVO_RT_METHOD(H, FormatCount, St)
        .TORVO_RT_METHOD(H, Back)
        .TORVO_RT_METHOD(H, OpenRaceOrMenu)
        .TORVO_RT_METHOD(H, IsRaceUnlocked, St)
        .TORVO_RT_METHOD(H, ScheduleWeekNotification, St)
        .TORVO_RT_METHOD(H, OnDestroy)
        .TORVO_RT_METHOD(H, StartDailyRace)
        .TORVO_RT_METHOD(H, IsIntroPhase, St)
        .TORVO_RT_METHOD(H, HasFullWeek, St)
        .TORVO_RT_METHOD(H, DaysLeftInWeek, St);
}
