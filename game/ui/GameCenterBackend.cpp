/*
 * Signs the player in and carries achievement progress and scores to the platform's social
 * service. A game mode event starts the sign-in coroutine, which in turn starts the pump that
 * sends queued reports one at a time. ReportProgress writes progress to the KeyedDataTable and
 * queues it; OnProgressReported takes the answered entry off the queue and frees the pump for the
 * next. GameCenterManager sits between the pump and the service and matches native answers to
 * waiting callbacks by achievement id. A successful sign-in queues the stored progress again.
 */
#include "game/ui/GameCenterBackend.h"

#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/platform/GameCenter.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameTime.h"
#include "game/level/KeyedDataTable.h"
#include "game/services/NativeAchievementReporter.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;
namespace SP = TorvoEngine::SocialPlatforms;

namespace
{
void LogLine(const std::string& text)
{
    TE::Debug::Log(rt::StringNew(text.c_str()));
}

// Folds a missing or destroyed table into a plain null, so callers can test the result directly in
// an if.
KeyedDataTable* Table()
{
    KeyedDataTable* table = Singleton<KeyedDataTable>::get_Instance();
    return TE::Object::RtIsNull(table) ? nullptr : table;
}
} // namespace

void AchievementState::RegisterClass(rt::Image* image)
{
    using S = AchievementState;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "AchievementState", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_title, Pub)
        .TORVO_RT_FIELD(S, m_description, Pub)
        .TORVO_RT_FIELD(S, m_percentCompleted, Pub)
        .TORVO_RT_FIELD(S, m_completed, Pub)
        .TORVO_RT_FIELD(S, m_hidden, Pub);
}

// One entry of the report queue. The percent is narrowed to float only when the pump sends it, so
// the test for 100 in OnProgressReported uses the queued value.
void PendingAchievementReport::RegisterClass(rt::Image* image)
{
    using S = PendingAchievementReport;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "PendingAchievementReport", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_id, Pub)
        .TORVO_RT_FIELD(S, m_percent, Pub);
}

// A rank and score of 0 stand for a board on which the local player has no score.
void LeaderboardEntryState::RegisterClass(rt::Image* image)
{
    using S = LeaderboardEntryState;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "LeaderboardEntryState", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_title, Pub)
        .TORVO_RT_FIELD(S, m_rank, Pub)
        .TORVO_RT_FIELD(S, m_score, Pub);
}

// Created on first use and shared by every caller, because reports are static calls while the
// answers arrive at a component.
rt::Dictionary<rt::String*, SP::BoolCallback*>* GameCenterManager::Pending()
{
    if (s_pending == nullptr)
        s_pending = rt::NewObject<rt::Dictionary<rt::String*, SP::BoolCallback*>>();
    return s_pending;
}

// Chooses between two routes. The social facade takes the callback itself; the native reporter
// takes only id and percent, so the callback waits in Pending until GKReportAchievementCallback
// finds it. A null id is dropped without calling back.
void GameCenterManager::ReportProgress(rt::String* id, SP::BoolCallback* callback, float percent)
{
    if (id == nullptr)
        return;
    if (game::IsNativeAchievementReporterActive())
    {
        // Stored before the native call, so even an immediate answer finds it. While an id is
        // waiting, a second report of it is still sent, but its callback is not stored.
        if (!Pending()->ContainsKey(id))
            Pending()->Add(id, callback);
        game::ReportAchievementNatively(rt::StringToUtf8(id), percent);
        return;
    }
    TE::SocialFacade::ReportProgress(id, static_cast<double>(percent), callback);
}

// Leaves no callback behind, so its answer is logged as ignored unless another report of the same
// id is waiting.
void GameCenterManager::ReportAchievementNative(rt::String* id, float percent)
{
    if (id != nullptr)
        game::ReportAchievementNatively(rt::StringToUtf8(id), percent);
}

// Takes an answer of the form id, separator, error. "ach1|no network|x" gives id "ach1" and error
// "no network"; "ach1" and "ach1|" both have an empty error, which means success.
void GameCenterManager::GKReportAchievementCallback(rt::String* message)
{
    const std::string text = message != nullptr ? rt::StringToUtf8(message) : std::string();
    const size_t bar = text.find('|');
    // Without a separator, bar is npos and substr takes the whole text as the id.
    const std::string id = text.substr(0, bar);
    // The error is the text between the first separator and the next one.
    const std::string error = bar == std::string::npos ? std::string() : text.substr(bar + 1, text.find('|', bar + 1) - bar - 1);
    rt::String* key = rt::StringNew(id.c_str());
    SP::BoolCallback* callback = nullptr;
    if (id.empty() || !Pending()->TryGetValue(key, &callback))
    {
        LogLine("GameCenterManager: ignored an achievement answer for no waiting report: \"" + text + "\"");
        return;
    }
    // Removed before the call, so a callback that reports the same id again can store its new
    // callback.
    Pending()->Remove(key);
    if (callback != nullptr)
        callback->Invoke(error.empty());
}

// The answer method is registered as an instance method, so a GameCenterManager component has to
// exist to receive it; GameCenterBackend::Awake adds one where it is absent.
void GameCenterManager::RegisterClass(rt::Image* image)
{
    using R = GameCenterManager;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "GameCenterManager",
                                           rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(R, s_pending, rt::FieldAttr::Private)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, ReportProgress, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(R, ReportAchievementNative,
                                             rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(R, GKReportAchievementCallback);
}

// The collections are created here because the methods below use them without null checks. The
// leaderboard id list starts empty, and LoadLeaderboardScores requests nothing until it is filled.
void GameCenterBackend::Ctor()
{
    MonoBehaviour::Ctor();
    m_achievementPopup = nullptr;
    m_achievements = rt::NewObject<rt::Dictionary<rt::String*, AchievementState*>>();
    m_leaderboardScores = rt::NewObject<rt::Dictionary<rt::String*, LeaderboardEntryState*>>();
    m_pendingReports = rt::NewObject<rt::List<PendingAchievementReport*>>();
    m_reportInFlight = false;
    m_authStarted = false;
    m_reportingId = nullptr;
    m_leaderboardIds = rt::NewObject<rt::List<rt::String*>>();
}

// A missing local user counts as not signed in.
bool GameCenterBackend::get_IsAuthenticated()
{
    SP::SocialLocalUser* user = TE::SocialFacade::get_localUser();
    return user != nullptr && user->authenticated;
}

// The event is static, so handlers stay attached when a backend goes away and must be removed by
// their owners.
void GameCenterBackend::add_AuthenticationFinished(SP::BoolCallback* handler)
{
    rt::EventAdd(s_authenticationFinished, handler);
}

void GameCenterBackend::remove_AuthenticationFinished(SP::BoolCallback* handler)
{
    rt::EventRemove(s_authenticationFinished, handler);
}

// In the editor the loading and reporting calls are refused. Authenticate does not ask this, so
// sign-in can still be requested there.
bool GameCenterBackend::Blocked()
{
    return TE::Application::get_isEditor();
}

// The answer comes to OnAuthenticated. Without a local user nothing is requested and
// AuthenticationFinished is not raised.
void GameCenterBackend::Authenticate()
{
    SP::SocialLocalUser* user = TE::SocialFacade::get_localUser();
    if (user != nullptr)
        user->Authenticate(rt::NewDelegate<SP::BoolCallback, &GameCenterBackend::OnAuthenticated>(this));
}

// When the player is not signed in, this only starts the sign-in; the achievements screen does not
// follow by itself and has to be asked for again.
void GameCenterBackend::ShowAchievements()
{
    if (!get_IsAuthenticated() || Blocked())
        Authenticate();
    else
        TE::SocialFacade::ShowAchievementsUI();
}

void GameCenterBackend::ShowLeaderboards()
{
    if (!get_IsAuthenticated() || Blocked())
        Authenticate();
    else
        TE::SocialFacade::ShowLeaderboardUI();
}

// First step of a chain: the answer fills the state map and then requests the descriptions.
void GameCenterBackend::LoadAchievements()
{
    if (!get_IsAuthenticated() || Blocked())
        return;
    TE::SocialFacade::LoadAchievements(
        rt::NewDelegate<SP::AchievementsCallback, &GameCenterBackend::OnAchievementsLoaded>(this));
}

// A null array adds no states but still goes on to the descriptions request.
void GameCenterBackend::OnAchievementsLoaded(rt::Array<SP::SocialAchievement*>* achievements)
{
    if (achievements != nullptr)
    {
        for (int32_t i = 0; i < achievements->Length(); ++i)
        {
            SP::SocialAchievement* a = (*achievements)[i];
            if (a == nullptr || a->id == nullptr)
                continue;
            // The map only grows: a second load stops at the first achievement it already has.
            if (m_achievements->ContainsKey(a->id))
                break;
            auto* state = rt::NewObject<AchievementState>();
            state->m_title = rt::StringNew("");
            state->m_description = rt::StringNew("");
            state->m_percentCompleted = a->percentCompleted;
            state->m_completed = a->completed;
            state->m_hidden = a->hidden;
            m_achievements->Add(a->id, state);
        }
    }
    TE::SocialFacade::LoadAchievementDescriptions(
        rt::NewDelegate<SP::AchievementDescriptionsCallback, &GameCenterBackend::OnDescriptionsLoaded>(this));
}

void GameCenterBackend::OnDescriptionsLoaded(rt::Array<SP::SocialAchievementDescription*>* descriptions)
{
    // Each description is looked up; nothing of the loaded states changes.
    if (descriptions == nullptr)
        return;
    for (int32_t i = 0; i < descriptions->Length(); ++i)
    {
        SP::SocialAchievementDescription* d = (*descriptions)[i];
        AchievementState* state = nullptr;
        if (d != nullptr && d->id != nullptr)
            m_achievements->TryGetValue(d->id, &state);
    }
}

void GameCenterBackend::LoadLeaderboardScores()
{
    if (!get_IsAuthenticated() || Blocked())
        return;
    for (int32_t i = 0; i < m_leaderboardIds->get_Count(); ++i)
    {
        SP::SocialLeaderboard* board = TE::SocialFacade::CreateLeaderboard();
        // A board that could not be created is skipped; the remaining ids are still loaded.
        if (board == nullptr)
            continue;
        board->id = m_leaderboardIds->get_Item(i);
        // The service's callback carries only a success flag, so each request gets its own holder
        // that remembers which board it belongs to.
        auto* load = rt::NewObject<LeaderboardLoad>();
        load->m_backend = this;
        load->m_board = board;
        board->LoadScores(rt::NewDelegate<SP::BoolCallback, &LeaderboardLoad::OnLoaded>(load));
    }
}

// The first result for a board is kept: once its id is in the map, later loads change neither rank
// nor score.
void GameCenterBackend::OnLeaderboardLoaded(SP::SocialLeaderboard* board)
{
    if (board == nullptr || board->id == nullptr || m_leaderboardScores->ContainsKey(board->id))
        return;
    auto* entry = rt::NewObject<LeaderboardEntryState>();
    entry->m_title = board->title;
    entry->m_rank = 0;
    entry->m_score = 0;
    // The entry is added even when the player has no score on the board, with both numbers left at
    // 0.
    if (SP::SocialScore* own = board->localUserScore; own != nullptr)
    {
        entry->m_rank = own->rank;
        int64_t score = 0;
        // The score is read from the formatted text; text that does not parse leaves it at 0.
        if (own->formattedValue != nullptr && rt::Int64TryParse(own->formattedValue, &score, true))
            entry->m_score = score;
    }
    m_leaderboardScores->Add(board->id, entry);
}

// Scores are neither stored nor queued. When the player is not signed in, the score is dropped and
// done is not called.
void GameCenterBackend::ReportScore(rt::String* leaderboardId, int64_t score, SP::BoolCallback* done)
{
    if (!get_IsAuthenticated() || Blocked())
        return;
    TE::SocialFacade::ReportScore(score, leaderboardId, done);
}

// Asks the service alone to reset; the stored records and the queue are not touched by this call.
void GameCenterBackend::ResetAchievements()
{
    if (!get_IsAuthenticated() || Blocked())
        return;
    SP::GameCenter::GameCenterPlatform::ResetAllAchievements(
        rt::NewDelegate<SP::BoolCallback, &GameCenterBackend::OnResetFinished>(this));
}

// Updates the local record first, then queues the report for the pump. When the check at the top
// refuses, nothing is stored or queued. Null ids must stop here: GameCenterManager would never
// answer one, and the pump would wait on it for good.
void GameCenterBackend::ReportProgress(rt::String* achievementId, double percent)
{
    if (achievementId == nullptr || !get_IsAuthenticated() || Blocked())
        return;
    if (KeyedDataTable* table = Table())
    {
        AchievementRecord* record = table->GetOrDefault(achievementId);
        // The stored percent never falls: a report of 40 over a stored 60 keeps 60, while the
        // queue entry still carries 40.
        const double stored = record->m_percent > percent ? record->m_percent : percent;
        // The completed flag follows this report, not the stored maximum (a report of 80 over a stored 100
        // stores 100, not completed).
        table->SetRecord(achievementId, stored, percent >= 100.0, record->m_announced);
    }
    auto* report = rt::NewObject<PendingAchievementReport>();
    report->m_id = achievementId;
    report->m_percent = percent;
    // Entries are sent in the order they came, and two reports of one achievement stay two
    // entries.
    m_pendingReports->Add(report);
}

// Makes this object the one AchievementManager talks to, and gives it the component that receives
// native answers.
void GameCenterBackend::Awake()
{
    AchievementManager::SetBackend(AsBackend());
    TE::GameObject* go = get_gameObject();
    if (TE::Object::RtIsNull(go->GetComponent<GameCenterManager>()))
        go->AddComponent<GameCenterManager>();
}

void GameCenterBackend::Start()
{
    // The field first holds a template. It is replaced by the popup of a fresh copy, so later Show
    // calls act on the copy; if copying fails it becomes null and completions go without a popup.
    if (TE::Object::op_Implicit(m_achievementPopup))
    {
        auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(m_achievementPopup->get_gameObject()));
        m_achievementPopup = TE::Object::op_Implicit(copy) ? copy->GetComponent<AchievementPopup>() : nullptr;
    }
}

// OnDisable has to name the same event, method and object as here, or the listener would stay
// registered.
void GameCenterBackend::OnEnable()
{
    EventManager::AddListener<CurrentModeEvent>(
        EventManager::Handler<CurrentModeEvent, &GameCenterBackend::OnGameModeEvent>(this));
}

void GameCenterBackend::OnDisable()
{
    EventManager::RemoveListener<CurrentModeEvent>(
        EventManager::Handler<CurrentModeEvent, &GameCenterBackend::OnGameModeEvent>(this));
}

void GameCenterBackend::OnGameModeEvent(CurrentModeEvent event)
{
    // Only mode 1 starts the sign-in, and only the first time. The flag also keeps a second pump
    // from running over the same queue.
    if (event.mode != 1 || m_authStarted)
        return;
    m_authStarted = true;
    StartCoroutine(AuthenticateWhenReady());
}

rt::Iterator GameCenterBackend::AuthenticateWhenReady()
{
    BuildConfig* config = BuildConfig::get_Instance();
    // With Option02 on, sign-in waits for kSignInDelay and then for the game to be unpaused;
    // otherwise it is requested straight away.
    if (!TE::Object::RtIsNull(config) && config->get_Option02())
    {
        co_yield rt::NewObject<TE::WaitForSeconds>(kSignInDelay);
        while (GameTime::get_IsPaused())
            co_yield nullptr;
    }
    Authenticate();
    // The pump does not wait for the sign-in answer. It idles at first, since ReportProgress
    // queues nothing before the player is signed in.
    StartCoroutine(PumpReports());
}

// Runs for as long as the coroutine lives and keeps one report in flight. The entry stays at index
// 0 until its answer comes, because OnProgressReported identifies and removes it there.
rt::Iterator GameCenterBackend::PumpReports()
{
    for (;;)
    {
        // Normally the flag set below ends this loop after one send. If the answer arrives during
        // the call, the state is already cleared again and the next entry goes out without waiting
        // for kPumpInterval.
        while (m_pendingReports->get_Count() > 0 && !m_reportInFlight &&
               rt::StringIsNullOrEmpty(m_reportingId))
        {
            PendingAchievementReport* report = m_pendingReports->get_Item(0);
            // Both markers are set before the send, because an answer may come from within it and
            // OnProgressReported checks the id.
            m_reportingId = report->m_id;
            m_reportInFlight = true;
            auto* done = rt::NewDelegate<SP::BoolCallback, &GameCenterBackend::OnProgressReported>(this);
            GameCenterManager::ReportProgress(report->m_id, done, static_cast<float>(report->m_percent));
        }
        co_yield rt::NewObject<TE::WaitForSeconds>(kPumpInterval);
    }
}

// Queues the stored progress on success, then tells the listeners the result, success or not.
void GameCenterBackend::OnAuthenticated(bool success)
{
    if (success)
    {
        if (KeyedDataTable* table = Table())
        {
            // Everything the player earned, offline too, in the table's order.
            rt::List<rt::String*>* keys = table->m_recordOrder;
            // ReportProgress writes to this same table during the walk, so the loop goes by index
            // and reads the count anew each time.
            for (int32_t i = 0; i < keys->get_Count(); ++i)
            {
                rt::String* key = keys->get_Item(i);
                AchievementRecord* record = table->GetOrDefault(key);
                // Achievements without progress are not sent.
                if (record->m_percent > 0.0)
                    ReportProgress(key, record->m_percent);
            }
        }
    }
    if (s_authenticationFinished != nullptr)
        s_authenticationFinished->Invoke(success);
}

// Finishes the report at the head of the queue. An answer is ignored when the queue is empty or
// the head is not the report being sent; after a finished report m_reportingId is null, so a
// repeated answer matches nothing.
void GameCenterBackend::OnProgressReported(bool success)
{
    if (m_pendingReports->get_Count() == 0)
        return;
    PendingAchievementReport* first = m_pendingReports->get_Item(0);
    if (!rt::StringEquals(first->m_id, m_reportingId))
        return;
    // Only an accepted report of 100 or more announces the achievement.
    if (success && first->m_percent >= 100.0)
    {
        if (KeyedDataTable* table = Table())
        {
            AchievementRecord* record = table->GetOrDefault(first->m_id);
            // The announced flag lives in the stored record, so the popup is not repeated when a
            // later sign-in sends the same completion again.
            if (!record->m_announced)
            {
                if (TE::Object::op_Implicit(m_achievementPopup))
                    m_achievementPopup->Show(first->m_id);
                // Percent and completed are written back unchanged. The flag is set even when
                // there was no popup to show.
                table->SetRecord(first->m_id, record->m_percent, record->m_completed, true);
            }
        }
    }
    // A failed report is dropped: the next sign-in re-sends the stored progress.
    m_reportingId = nullptr;
    // The pump needs this flag and the id cleared together; either one left set would hold back
    // the rest of the queue.
    m_reportInFlight = false;
    m_pendingReports->RemoveAt(0);
}

// The methods marked V are the virtual ones of a class registered as an AchievementBackend.
// Running state is kept out of serialization, while the popup and the leaderboard ids are public
// fields without that mark.
void GameCenterBackend::RegisterClass(rt::Image* image)
{
    using B = GameCenterBackend;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual | rt::MethodAttr::Final;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "GameCenterBackend",
                                           rt::TypeAttr::Public)
        .implements<AchievementBackend>()
        .TORVO_RT_FIELD(B, m_achievementPopup, Pub)
        .TORVO_RT_FIELD(B, m_achievements, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(B, m_leaderboardScores, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(B, m_pendingReports, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(B, m_reportInFlight, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(B, m_authStarted, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(B, m_reportingId, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(B, m_leaderboardIds, Pub)
        .TORVO_RT_STATIC_FIELD(B, s_authenticationFinished, P)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, get_IsAuthenticated, S)
        .TORVO_RT_METHOD(B, add_AuthenticationFinished, S)
        .TORVO_RT_METHOD(B, remove_AuthenticationFinished, S)
        .TORVO_RT_METHOD(B, get_IsAvailable, V)
        .TORVO_RT_METHOD(B, Authenticate, V)
        .TORVO_RT_METHOD(B, ShowAchievements, V)
        .TORVO_RT_METHOD(B, ShowLeaderboards, V)
        .TORVO_RT_METHOD(B, LoadAchievements, V)
        .TORVO_RT_METHOD(B, LoadLeaderboardScores, V)
        .TORVO_RT_METHOD(B, OnResetFinished, V)
        .TORVO_RT_METHOD(B, ReportProgress, V)
        .TORVO_RT_METHOD(B, ReportScore, V)
        .TORVO_RT_METHOD(B, ResetAchievements, V)
        .TORVO_RT_METHOD(B, ShowSignInPrompt, V)
        .TORVO_RT_METHOD(B, Shutdown, V)
        .TORVO_RT_METHOD(B, get_Achievements, V)
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, OnEnable)
        .TORVO_RT_METHOD(B, OnDisable)
        .TORVO_RT_METHOD(B, OnGameModeEvent)
        .TORVO_RT_METHOD(B, AuthenticateWhenReady)
        .TORVO_RT_METHOD(B, PumpReports)
        .TORVO_RT_METHOD(B, OnAuthenticated)
        .TORVO_RT_METHOD(B, OnProgressReported)
        .TORVO_RT_METHOD(B, OnAchievementsLoaded)
        .TORVO_RT_METHOD(B, OnDescriptionsLoaded)
        .TORVO_RT_METHOD(B, get_PendingCount);
}

// Holds the backend and the board of one score request, and its OnLoaded is the target of that
// request's callback.
void LeaderboardLoad::RegisterClass(rt::Image* image)
{
    using L = LeaderboardLoad;
    rt::ClassBuilder<L>(image, game::kGameNamespace, "LeaderboardLoad", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(L, m_backend, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_board, rt::FieldAttr::Public)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, OnLoaded);
}

// Registers the whole group in one call, including the popup and the small data classes the
// backend creates at run time.
void RegisterGameCenterBackendClasses(rt::Image* image)
{
    AchievementState::RegisterClass(image);
    PendingAchievementReport::RegisterClass(image);
    LeaderboardEntryState::RegisterClass(image);
    AchievementPopup::RegisterClass(image);
    GameCenterManager::RegisterClass(image);
    GameCenterBackend::RegisterClass(image);
    LeaderboardLoad::RegisterClass(image);
}
