/*
 * Keeps one daily-challenge dialog alive across scene changes, shows the time left until the next
 * set, and takes the player to a chosen challenge. GetOrCreate instantiates the prefab and Awake
 * records the instance; enabling and disabling the object then registers and releases input and
 * starts the countdown. SelectChallenge starts a scene load and leaves a SelectionContinuation in
 * one of two pending actions, which OnSceneLoaded runs once the scene is there. Hiding the object
 * is not the same as Close: only Close runs the closed handlers.
 */
#include "game/map/DailyChallengeDialog.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/flow/PagedSelectionView.h"
#include "game/level/LevelManager.h"
#include "game/level/shop/ShopManager.h"
#include "game/liveops/DailyChallenge.h"
#include "game/map/FormattedText.h"
#include "game/map/MapCarousel.h"
#include "game/render/level/LevelUnlocks.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/GameData.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;
namespace SM = TorvoEngine::SceneManagement;

namespace challenge_dialog
{
using SceneLoadedAction = TE::EngineActionOf<SM::Scene, SM::LoadSceneMode>;
// The run's game session (the scene's touch-camera controller is no session).
GameSession* Session()
{
    return Singleton<GameSession>::get_Instance();
}
// Runs a pending action once. The reference is cleared before the call, so an action that queues a
// new one during the call does not have it wiped afterwards.
void Run(GameAction*& action)
{
    GameAction* run = action;
    action = nullptr;
    if (run != nullptr)
        run->Invoke();
}
} // namespace challenge_dialog

// Runs from m_challengeRun when the challenge's level is up. It hides the dialog without Close, so
// closed handlers stay registered.
void SelectionContinuation::OnLevelLoaded()
{
    if (!TE::Object::RtIsNull(m_dialog))
        m_dialog->get_gameObject()->SetActive(false);
}

// Runs from m_afterLoad for a locked level: the dialog gives way to the episode's level selection,
// turned to the page that holds the level.
void SelectionContinuation::OnSceneLoaded()
{
    if (!TE::Object::RtIsNull(m_dialog))
        m_dialog->get_gameObject()->SetActive(false);
    TurnTo(TE::Object::FindObjectOfType<PagedSelectionView>(), m_page);
}

// Moves page by page with the pager's own methods. The page is read again on each pass and the
// calls are also counted, so a pager that refuses to move cannot keep the loop running. From page
// 0 to target 2, NextPage is called at most twice; when the pages are equal nothing happens.
void SelectionContinuation::TurnTo(TE::MonoBehaviour* pagerBehaviour, int32_t target)
{
    // The cast gives null for another type, so a scene without a pager and a wrong object end the
    // same way.
    auto* pager = rt::As<PagedSelectionView>(pagerBehaviour);
    if (TE::Object::RtIsNull(pager))
        return;
    const int32_t current = pager->m_currentPage;
    if (target < current)
        for (int32_t calls = 0; calls < current - target && pager->m_currentPage > target; ++calls)
            pager->PreviousPage();
    else if (target > current)
        for (int32_t calls = 0; calls < target - current && pager->m_currentPage < target; ++calls)
            pager->NextPage();
}

// With -1 in both fields the first HasTimeChanged reports a change even when 0 hours and 0 minutes
// are left, so the text is drawn at least once.
void DailyChallengeDialog::Ctor()
{
    m_lastHours = -1;
    m_lastMinutes = -1;
    MonoBehaviour::Ctor();
}

// Takes the camera's x and y and adds 10 along the world's z axis, whatever way the camera is
// turned: a camera at z = -10 gives z = 0. Without a main camera it gives the origin.
TE::Vector3 DailyChallengeDialog::PositionInFrontOfCamera()
{
    TE::Camera* camera = TE::Camera::get_main();
    if (TE::Object::RtIsNull(camera))
        return TE::Vector3{0.0f, 0.0f, 0.0f};
    TE::Vector3 position = camera->get_transform()->get_position();
    position.z += 10.0f;
    return position;
}

// Returns null when the game data or the prefab is missing, so callers must test the result.
DailyChallengeDialog* DailyChallengeDialog::GetOrCreate()
{
    if (!TE::Object::RtIsNull(s_instance))
        return s_instance;
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    if (TE::Object::RtIsNull(data) || TE::Object::RtIsNull(data->m_dailyChallengeDialogPrefab))
        return nullptr;
    auto* made = rt::As<TE::GameObject>(TE::Object::Instantiate(data->m_dailyChallengeDialogPrefab));
    if (TE::Object::RtIsNull(made))
        return nullptr;
    made->get_transform()->set_position(PositionInFrontOfCamera());
    // The result is not taken from the made object: Awake, which runs during the instantiation of
    // an active prefab, has stored it in s_instance.
    return s_instance;
}

// Valid indices are 0 to 5. Any other, such as 6 from the challenge data, logs a warning and
// returns null, on which SelectChallenge stops before loading anything.
rt::String* DailyChallengeDialog::EpisodeSceneName(int32_t episode)
{
    if (episode < 0 || episode >= 6)
    {
        TE::Debug::LogWarning(rt::StringNew(
            ("Daily challenge: no episode scene for episode index " + std::to_string(episode)).c_str()));
        return nullptr;
    }
    return rt::StringNew(kEpisodeScenes[episode]);
}

// Text source for the countdown label, called through s_resetText. Without challenge data it
// formats a time of zero.
rt::String* DailyChallengeDialog::GetTimeUntilResetText()
{
    DailyChallenge* daily = DailyChallenge::get_Instance();
    const rt::TimeSpan left = TE::Object::RtIsNull(daily) ? rt::TimeSpan::FromTicks(0) : daily->GetTimeUntilNextSet();
    // Hours come from the full tick count, not from the hours part of the time span, which starts
    // again after each day. With 1 day, 2 hours and 5 minutes left this gives 26 and 5, not 2 and
    // 5.
    const int64_t hours = left.get_Ticks() / rt::kTicksPerHour;
    return rt::StringFormat(rt::StringNew(kCountdownFormat),
                            {rt::BoxValue(static_cast<int32_t>(hours)), rt::BoxValue(left.get_Minutes())}, true);
}

// The countdown child is optional: without it m_countdown stays null and RefreshCountdown does
// nothing.
void DailyChallengeDialog::Awake()
{
    s_instance = this;
    if (TE::Transform* child = get_transform()->Find(rt::StringNew(kCountdownChild)); !TE::Object::RtIsNull(child))
    {
        m_countdownText = child->get_gameObject()->GetComponent<TE::TextMesh>();
        if (!TE::Object::RtIsNull(m_countdownText))
        {
            m_countdown = rt::NewObject<FormattedText>(m_countdownText);
            // The provider is a static method with no object behind it, so one delegate is made
            // and kept in a static field for later dialogs.
            if (s_resetText == nullptr)
                s_resetText = rt::NewDelegate<TextProvider, &DailyChallengeDialog::GetTimeUntilResetText>();
            m_countdown->set_Provider(s_resetText);
        }
    }
    TE::Object::DontDestroyOnLoad(get_gameObject());
    // Subscribed here and not in OnEnable, so a hidden dialog also follows scene loads and keeps
    // its position and pending actions up to date.
    SM::SceneManager::add_sceneLoaded(
        rt::NewDelegate<challenge_dialog::SceneLoadedAction, &DailyChallengeDialog::OnSceneLoaded>(this));
}

void DailyChallengeDialog::OnDestroy()
{
    if (m_countdown != nullptr)
        m_countdown->Dispose();
    SM::SceneManager::remove_sceneLoaded(
        rt::NewDelegate<challenge_dialog::SceneLoadedAction, &DailyChallengeDialog::OnSceneLoaded>(this));
    // Clears the instance only if it is this dialog, so a newer one stays reachable.
    if (s_instance == this)
        s_instance = nullptr;
}

// Runs at each showing, whichever method made the object active. What it registers, OnDisable
// takes back, so the two must be changed together.
void DailyChallengeDialog::OnEnable()
{
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance(); !TE::Object::RtIsNull(input))
        input->Register(this);
    InputListenerHub::Push(this);
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &DailyChallengeDialog::OnKey>(this));
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{kOpenedCode, 0});
    // Started anew at each showing, since Countdown ends by itself once the object is inactive.
    StartCoroutine(Countdown());
    s_isOpen = true;
}

// May also run while the scene or the program is being taken down. The lock registry is therefore
// read through s_instance and tested, and the hub is used only if it exists or still has a
// listener list.
void DailyChallengeDialog::OnDisable()
{
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::s_instance; !TE::Object::RtIsNull(input))
        input->Unregister(this);
    if (Singleton<InputListenerHub>::IsInstantiated() || InputListenerHub::s_listeners != nullptr)
        InputListenerHub::Remove(this);
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{kClosedCode, 0});
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &DailyChallengeDialog::OnKey>(this));
    s_isOpen = false;
}

// The back key goes through Close and not a plain SetActive(false), so whoever opened the dialog
// is told.
void DailyChallengeDialog::OnKey(int32_t key)
{
    if (key == ModalPanel::kBackKey)
        Close();
}

// Called for every scene load. The dialog outlives scenes, so it is placed again before the new
// scene's camera.
void DailyChallengeDialog::OnSceneLoaded(SM::Scene, SM::LoadSceneMode)
{
    get_transform()->set_position(PositionInFrontOfCamera());
    challenge_dialog::Run(m_afterLoad);
    // The challenge action waits for a load that finds the session in this mode. An earlier load,
    // such as the episode scene on the way to the level, leaves it queued for the next one.
    if (GameSession* session = challenge_dialog::Session(); !TE::Object::RtIsNull(session) && session->get_IsMode4())
        challenge_dialog::Run(m_challengeRun);
}

void DailyChallengeDialog::Show()
{
    get_gameObject()->SetActive(true);
    // Showing the challenges counts towards the notification prompt, which opens at its own counts.
    if (Singleton<NotificationScheduler>::IsInstantiated())
        NotificationScheduler::get_Instance()->ShowPermissionPrompt(rt::StringNew(kPromptSource), false);
}

// Handlers add up: opening twice before a Close calls both. Unlike Show, this does not touch the
// notification prompt.
void DailyChallengeDialog::Open(ModalPanel::ClosedHandler* handler)
{
    rt::EventAdd(m_closed, handler);
    get_gameObject()->SetActive(true);
}

// The object is hidden first, so OnDisable has released the input and s_isOpen is false when the
// handlers run. The list is emptied before the call, so a handler may open the dialog again with a
// new handler.
void DailyChallengeDialog::Close()
{
    get_gameObject()->SetActive(false);
    ModalPanel::ClosedHandler* closed = m_closed;
    m_closed = nullptr;
    if (closed != nullptr)
        closed->Invoke();
}

// Has three outcomes: resume the level if it is the one already being played, load the level if it
// is unlocked, or load its episode's level selection if it is locked. Missing data or a slot
// outside the set does nothing.
void DailyChallengeDialog::SelectChallenge(int32_t slot)
{
    auto* continuation = rt::NewObject<SelectionContinuation>(this);
    DailyChallenge* daily = DailyChallenge::get_Instance();
    if (TE::Object::RtIsNull(daily) || !daily->IsInitialized() || slot < 0 || slot >= daily->SetCount())
        return;
    const ChallengeInfo entry = daily->get_Challenges()->Data()[slot];
    const int32_t level = entry.levelIndex;
    const int32_t episode = entry.episodeIndex;
    GameSession* session = challenge_dialog::Session();
    // Level and episode must both match, because the same level index occurs in more than one
    // episode.
    if (!TE::Object::RtIsNull(session) && session->get_IsMode4() && session->get_LevelIndex() == level &&
        session->get_SubIndex() == episode)
    {
        Close();
        if (auto* manager = rt::As<LevelManager>(GameBehaviour::get_LevelController()); !TE::Object::RtIsNull(manager))
            manager->SetGameState(kResumeState);
        return;
    }
    rt::String* scene = EpisodeSceneName(episode);
    if (scene == nullptr || TE::Object::RtIsNull(session))
        return;
    // The page is carried in the continuation, as the pager that will be turned is looked up only
    // after the new scene has loaded.
    continuation->m_page = PageOfLevel(level);
    if (LevelUnlocks::IsLevelUnlocked(episode, level))
    {
        session->LoadNamedSceneThenLevel(scene, level);
        // Queued after the load has been asked for, which relies on the scene-loaded event coming
        // later than this call.
        rt::EventAdd(m_challengeRun, rt::NewDelegate<GameAction, &SelectionContinuation::OnLevelLoaded>(continuation));
    }
    else
    {
        session->LoadNamedScene(scene, true);
        // Goes into m_afterLoad, which runs at the very next scene load whatever the session's
        // mode.
        rt::EventAdd(m_afterLoad, rt::NewDelegate<GameAction, &SelectionContinuation::OnSceneLoaded>(continuation));
    }
}

// Also stores the new values, so a second call with the same time returns false. Countdown asks
// every frame, and this reduces the text updates to about one a minute.
bool DailyChallengeDialog::HasTimeChanged(int32_t hours, int32_t minutes)
{
    if (hours == m_lastHours && minutes == m_lastMinutes)
        return false;
    m_lastHours = hours;
    m_lastMinutes = minutes;
    return true;
}

void DailyChallengeDialog::RefreshCountdown()
{
    if (m_countdown != nullptr)
        m_countdown->Refresh();
}

// Works in two phases: wait with the label hidden until the challenge data is ready, then compare
// the time left once per frame and refresh the label on a change.
rt::Iterator DailyChallengeDialog::Countdown()
{
    TE::GameObject* text = TE::Object::RtIsNull(m_countdownText) ? nullptr : m_countdownText->get_gameObject();
    if (text != nullptr)
        text->SetActive(false);
    for (;;)
    {
        DailyChallenge* daily = DailyChallenge::get_Instance();
        if (!TE::Object::RtIsNull(daily) && daily->IsInitialized())
            break;
        // Leaves the wait when the dialog is hidden. The second loop tests the same condition and
        // ends the coroutine before any time is read.
        if (!get_gameObject()->get_activeInHierarchy())
            break;
        co_yield nullptr;
    }
    if (text != nullptr)
        text->SetActive(true);
    for (;;)
    {
        DailyChallenge* daily = DailyChallenge::get_Instance();
        // The challenge object is fetched and tested anew each frame, since it or its set can go
        // away between two frames.
        if (TE::Object::RtIsNull(daily) || !daily->HasSet() || !get_gameObject()->get_activeInHierarchy())
            co_return;
        const rt::TimeSpan left = daily->GetTimeUntilNextSet();
        if (HasTimeChanged(static_cast<int32_t>(left.get_Ticks() / rt::kTicksPerHour), left.get_Minutes()))
            RefreshCountdown();
        co_yield nullptr;
    }
}

void SelectionContinuation::RegisterClass(rt::Image* image)
{
    using C = SelectionContinuation;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "SelectionContinuation", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_dialog, P)
        .TORVO_RT_FIELD(C, m_page, P)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, OnLevelLoaded)
        .TORVO_RT_METHOD(C, OnSceneLoaded);
}

// Hides the dialog while the shop is open and hands the shop an action that brings it back. It
// does nothing unless the build option is on.
void DailyChallengeDialog::OpenShop()
{
    rt::Frame frame;
    if (!BuildConfig::IsInstantiated() || !BuildConfig::get_Instance()->get_Option07())
        return;
    GameAction* onClosed = rt::NewDelegate<GameAction, &DailyChallengeDialog::OnShopClosed>(this);
    const bool inLevel = !TE::Object::RtIsNull(GameBehaviour::get_LevelController());
    // Outside a level the map carousel is hidden as well, and the return action is swapped for the
    // one that shows it again. Inside a level only the dialog is hidden.
    if (MapCarousel* carousel = MapCarousel::get_Instance(); !inLevel && TE::Object::op_Implicit(carousel))
    {
        carousel->get_gameObject()->SetActive(false);
        onClosed = rt::NewDelegate<GameAction, &DailyChallengeDialog::OnShopClosedOnMap>(this);
    }
    // Hidden without Close, so the closed handlers are kept for when the player really closes the
    // dialog. It must come before the shop call, because the branch without a shop shows the
    // dialog again at once.
    get_gameObject()->SetActive(false);
    ShopManager* shop = Singleton<ShopManager>::get_Instance();
    if (!TE::Object::RtIsNull(shop))
        shop->ForwardToPanel(onClosed, rt::StringNew(kShopSection));
    else
        onClosed->Invoke(); // no shop in this scene: the dialog comes back at once
}

// The carousel is looked up again rather than remembered, as it may be gone by the time the shop
// closes.
void DailyChallengeDialog::OnShopClosedOnMap()
{
    if (MapCarousel* carousel = MapCarousel::get_Instance(); TE::Object::op_Implicit(carousel))
        carousel->get_gameObject()->SetActive(true);
    OnShopClosed();
}

// The shop may close after the dialog was destroyed, hence the test on this. SetActive is used
// instead of Show, so coming back from the shop does not count towards the notification prompt.
void DailyChallengeDialog::OnShopClosed()
{
    if (TE::Object::op_Implicit(this))
        get_gameObject()->SetActive(true);
}

// Registers the two helper classes first and then the dialog, which creates objects of both. Its
// listed instance fields are run state and marked as not serialized, and the methods flagged St
// are the static ones.
void DailyChallengeDialog::RegisterClass(rt::Image* image)
{
    FormattedText::RegisterClass(image);
    SelectionContinuation::RegisterClass(image);
    using D = DailyChallengeDialog;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<D, TE::MonoBehaviour>(image, game::kGameNamespace, "DailyChallengeDialog",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_lastHours, P)
        .TORVO_RT_FIELD(D, m_lastMinutes, P)
        .TORVO_RT_FIELD(D, m_countdownText, P)
        .TORVO_RT_FIELD(D, m_countdown, P)
        .TORVO_RT_FIELD(D, m_closed, P)
        .TORVO_RT_FIELD(D, m_afterLoad, P)
        .TORVO_RT_FIELD(D, m_challengeRun, P)
        .TORVO_RT_STATIC_FIELD(D, s_instance, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(D, s_resetText, rt::FieldAttr::Private)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, get_IsOpen, St)
        .TORVO_RT_METHOD(D, get_Instance, St)
        .TORVO_RT_METHOD(D, GetOrCreate, St)
        .TORVO_RT_METHOD(D, PageOfLevel, St)
        .TORVO_RT_METHOD(D, EpisodeSceneName, St)
        .TORVO_RT_METHOD(D, GetTimeUntilResetText, St)
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, OnEnable)
        .TORVO_RT_METHOD(D, OnDisable)
        .TORVO_RT_METHOD(D, OnDestroy)
        .TORVO_RT_METHOD(D, OnKey)
        .TORVO_RT_METHOD(D, OnSceneLoaded)
        .TORVO_RT_METHOD(D, Show)
        .TORVO_RT_METHOD(D, Open)
        .TORVO_RT_METHOD(D, Close)
        .TORVO_RT_METHOD(D, SelectChallenge)
        .TORVO_RT_METHOD(D, OpenShop)
        .TORVO_RT_METHOD(D, OnShopClosedOnMap)
        .TORVO_RT_METHOD(D, OnShopClosed)
        .TORVO_RT_METHOD(D, HasTimeChanged)
        .TORVO_RT_METHOD(D, RefreshCountdown)
        .TORVO_RT_METHOD(D, Countdown);
}
