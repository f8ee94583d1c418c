/*
 * Runs the daily challenges' button from its first connection check to its icons and taps. Start
 * shows the loading dots and asks for the check; OnConnectionChecked takes the answer and either
 * draws the offline state or waits for the day's set, and OnDailySetReady then draws it and
 * listens for later changes. Refresh rebuilds what is shown from the current flags and set, so it
 * can be called repeatedly. m_offline and m_waiting are shared by these steps and by Press, which
 * uses them to choose between a new check, the dialog and a load of the map.
 */
#include "game/map/DailyChallengeMapButton.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/InternetReachability.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/LevelManager.h"
#include "game/liveops/DailyChallenge.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/SceneLoader.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace map_button
{
// The local progress store.
constexpr int32_t kLocal = 1;
// Engine objects are tested with the engine's own null check, while plain runtime objects such as
// arrays and delegates are compared with nullptr.
bool Alive(TE::Object* object)
{
    return !TE::Object::RtIsNull(object);
}
} // namespace map_button

bool DailyChallengeMapButton::get_WasIntroduced()
{
    return GameProgress::GetBool(rt::StringNew(kIntroducedKey), false, map_button::kLocal, nullptr);
}

void DailyChallengeMapButton::set_WasIntroduced(bool value)
{
    GameProgress::SetBool(rt::StringNew(kIntroducedKey), value, map_button::kLocal);
}

// Carries a request across a scene load: Press sets it before loading the map, and the map
// button's Start reads and clears it.
bool DailyChallengeMapButton::get_OpenOnStart()
{
    return GameProgress::GetBool(rt::StringNew(kOpenOnStartKey), false, map_button::kLocal, nullptr);
}

void DailyChallengeMapButton::set_OpenOnStart(bool value)
{
    GameProgress::SetBool(rt::StringNew(kOpenOnStartKey), value, map_button::kLocal);
}

void DailyChallengeMapButton::Awake()
{
    if (!get_WasIntroduced() && map_button::Alive(GameBehaviour::get_LevelController()))
    {
        // Inside a level the button exists only after the first introduction on the map.
        TE::Object::Destroy(get_gameObject());
        // Leaves m_container unset, a case Refresh tests for before it touches any child.
        return;
    }
    // Whatever Refresh creates goes under this one object, so it can delete all the children
    // without touching the rest of the button's hierarchy.
    m_container = rt::NewObject<TE::GameObject>(rt::StringNew("ChallengeIcons"));
    m_container->get_transform()->set_parent(get_transform());
    // Position and scale are relative to the parent, so they are set after the parenting.
    m_container->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    m_container->get_transform()->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
    if (map_button::Alive(m_offlineObject))
    {
        m_offlineAnimation = m_offlineObject->GetComponent<TE::Animation>();
        m_offlineObject->SetActive(false);
    }
    // Counts as offline until a check says otherwise: a tap before the answer takes the offline
    // branch of Press, and RefreshIfIdle does nothing.
    m_offline = true;
}

void DailyChallengeMapButton::Start()
{
    m_dialog = DailyChallengeDialog::GetOrCreate();
    if (map_button::Alive(m_dialog))
    {
        m_dialog->get_transform()->set_position(DailyChallengeDialog::PositionInFrontOfCamera());
        m_dialog->Close();
        // The request is used up here, so the next visit to the map doesn't open the dialog again.
        // The introduction is recorded only now that the dialog has been shown, not at the tap
        // that asked for it.
        if (get_OpenOnStart())
        {
            m_dialog->Show();
            set_OpenOnStart(false);
            set_WasIntroduced(true);
        }
    }
    PlayAnimation(kIdleAnimation);
    // Flags first, then the dots, then the check. OnConnectionChecked clears both flags and hides
    // the dots, so an answer arriving during the CheckConnection call would be undone if any of
    // these steps came after it.
    m_waiting = true;
    m_dotsRunning = true;
    StartCoroutine(LoadingDots());
    InternetReachability::CheckConnection(
        rt::NewDelegate<ConnectivityCallback, &DailyChallengeMapButton::OnConnectionChecked>(this));
}

void DailyChallengeMapButton::OnDestroy()
{
    if (Singleton<DailyChallenge>::IsInstantiated())
    {
        DailyChallenge* daily = Singleton<DailyChallenge>::s_instance;
        daily->remove_OnSetChanged(m_refreshHandler);
        daily->remove_OnInitialized(m_readyHandler);
    }
    // The delegate given to CheckConnection isn't stored, so a new one over the same object and
    // method stands for it here.
    if (InternetReachability::Exists())
        InternetReachability::RemoveCallback(
            rt::NewDelegate<ConnectivityCallback, &DailyChallengeMapButton::OnConnectionChecked>(this));
}

void DailyChallengeMapButton::PlayAnimation(const char* name)
{
    m_animation = rt::StringNew(name);
}

// Ends the waiting state whatever the answer is, which lets a later offline tap start another
// check.
void DailyChallengeMapButton::OnConnectionChecked(bool online)
{
    // Both conditions are needed: a working connection with the services flag off still gives the
    // offline state.
    m_offline = !(online && OnlineServicesManager::get_IsSecondaryFlag());
    m_waiting = false;
    m_dotsRunning = false;
    if (map_button::Alive(m_loadingDots))
        m_loadingDots->SetActive(false);
    if (m_offline)
    {
        Refresh();
        return;
    }
    DailyChallenge* daily = DailyChallenge::get_Instance();
    if (!map_button::Alive(daily))
        return;
    if (daily->IsInitialized())
    {
        OnDailySetReady();
        return;
    }
    if (m_readyHandler == nullptr)
        m_readyHandler = rt::NewDelegate<GameAction, &DailyChallengeMapButton::OnDailySetReady>(this);
    // Removing before adding keeps a single subscription when this method runs more than once; the
    // stored delegate makes both calls name the same handler.
    daily->remove_OnInitialized(m_readyHandler);
    daily->add_OnInitialized(m_readyHandler);
}

// Reached directly when the set is already there, or through the initialized event when it comes
// later. It draws first and then subscribes, again by remove and add, so that a changed set
// redraws the icons.
void DailyChallengeMapButton::OnDailySetReady()
{
    Refresh();
    DailyChallenge* daily = DailyChallenge::get_Instance();
    if (!map_button::Alive(daily))
        return;
    if (m_refreshHandler == nullptr)
        m_refreshHandler = rt::NewDelegate<GameAction, &DailyChallengeMapButton::Refresh>(this);
    daily->remove_OnSetChanged(m_refreshHandler);
    daily->add_OnSetChanged(m_refreshHandler);
}

// Leaves the picture alone while a check is pending or the button is offline; the check's own
// answer leads to the redraw.
void DailyChallengeMapButton::RefreshIfIdle()
{
    if (!m_waiting && !m_offline)
        Refresh();
}

void DailyChallengeMapButton::Refresh()
{
    if (!map_button::Alive(m_container))
        return;
    TE::Transform* container = m_container->get_transform();
    // Counts down so that the remaining indices stay valid even if a child leaves the list as it
    // is destroyed.
    for (int32_t i = container->get_childCount() - 1; i >= 0; --i)
        TE::Object::Destroy(container->GetChild(i)->get_gameObject());
    if (map_button::Alive(m_offlineObject))
        m_offlineObject->SetActive(m_offline);
    if (m_offline)
        return;
    DailyChallenge* daily = DailyChallenge::get_Instance();
    if (!map_button::Alive(daily) || !daily->HasSet() || m_anchors == nullptr)
        return;
    const int32_t layer = get_gameObject()->get_layer();
    int32_t open = 0;
    // Stops at the shorter of anchors and set: with 3 anchors and 5 challenges, slots 0 to 2 are
    // drawn and counted.
    for (int32_t slot = 0; slot < m_anchors->Length() && slot < daily->SetCount(); ++slot)
    {
        const int32_t type = daily->GetChallengeType(slot);
        const bool known = type >= 0 && type < kTypeCount;
        const bool completed = daily->IsCompleted(slot);
        // The length test covers the highest index used, 2 * 6 + 1 = 13. Type 3 takes icon 7 and
        // marker 6; a type outside 0 to 6 falls back to icon 1 and gets no marker.
        TE::GameObject* iconPrefab = m_prefabs != nullptr && m_prefabs->Length() >= 2 * kTypeCount
                                         ? (*m_prefabs)[2 * (known ? type : 0) + 1]
                                         : nullptr;
        TE::GameObject* anchor = (*m_anchors)[slot];
        if (map_button::Alive(iconPrefab) && map_button::Alive(anchor))
        {
            auto* icon = rt::Cast<TE::GameObject>(TE::Object::Instantiate(iconPrefab));
            icon->get_transform()->set_parent(container);
            // The icon is a child of the container, not of the anchor, so the anchor's place is
            // copied in world space.
            icon->get_transform()->set_position(anchor->get_transform()->get_position());
            icon->get_transform()->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
            icon->get_transform()->set_localRotation(TE::Quaternion::get_identity());
            icon->set_layer(layer);
            // Indexing m_prefabs needs no second test: a live iconPrefab means that the array
            // exists and is long enough.
            TE::GameObject* markerPrefab = known && !completed ? (*m_prefabs)[2 * type] : nullptr;
            if (map_button::Alive(markerPrefab))
            {
                auto* marker = rt::Cast<TE::GameObject>(TE::Object::Instantiate(markerPrefab));
                marker->get_transform()->set_parent(container);
                // Icon and marker share the container as parent, so the local position can be
                // copied; the shift in z keeps the two off the same depth.
                TE::Vector3 at = icon->get_transform()->get_localPosition();
                at.z -= 0.1f;
                marker->get_transform()->set_localPosition(at);
                marker->get_transform()->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
                marker->get_transform()->set_localRotation(TE::Quaternion::get_identity());
                marker->set_layer(layer);
            }
        }
        // Counted outside the drawing branch, so an open slot with a missing prefab or anchor
        // still asks for the attention animation.
        if (!completed)
            ++open;
    }
    if (open > 0)
        PlayAnimation(kAttentionAnimation);
}

// Takes one of four ways: offline plays the hint and checks again; introduced on the map shows the
// dialog; introduced inside a level opens it with the level's camera object off; not yet
// introduced loads the map, where Start opens the dialog.
void DailyChallengeMapButton::Press()
{
    if (m_offline)
    {
        if (map_button::Alive(m_offlineAnimation))
            m_offlineAnimation->Play();
        // Repeated taps replay the hint but start no second check while one is pending.
        if (!m_waiting)
        {
            m_waiting = true;
            InternetReachability::CheckConnection(
                rt::NewDelegate<ConnectivityCallback, &DailyChallengeMapButton::OnConnectionChecked>(this));
        }
        return;
    }
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    if (get_WasIntroduced() && !map_button::Alive(level))
    {
        if (map_button::Alive(m_dialog))
            m_dialog->Show();
        return;
    }
    if (get_WasIntroduced())
    {
        if (TE::MonoBehaviour* camera = level->get_CameraController(); map_button::Alive(camera))
            camera->get_gameObject()->SetActive(false);
        // Made once and shared by all buttons. It can be, because RestoreLevelHud is static and
        // the delegate holds no particular button.
        if (s_restoreHandler == nullptr)
            s_restoreHandler = rt::NewDelegate<ModalPanel::ClosedHandler, &DailyChallengeMapButton::RestoreLevelHud>();
        if (map_button::Alive(m_dialog))
            m_dialog->Open(s_restoreHandler);
        return;
    }
    // Must be stored before the load begins, since the new scene's button reads it in Start.
    set_OpenOnStart(true);
    if (SceneLoader* loader = SceneLoader::get_Instance(); map_button::Alive(loader))
        StartCoroutine(loader->LoadScene(rt::StringNew(kMapScene), kMapMode, true, true));
}

// Undoes the camera switch-off in Press once the dialog closes. It looks the level up again
// instead of remembering it, and does nothing when no level is running.
void DailyChallengeMapButton::RestoreLevelHud()
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    if (!map_button::Alive(level))
        return;
    if (TE::MonoBehaviour* camera = level->get_CameraController(); map_button::Alive(camera))
        camera->get_gameObject()->SetActive(true);
}

rt::Iterator DailyChallengeMapButton::LoadingDots()
{
    if (!map_button::Alive(m_loadingDots))
        co_return;
    // Fetched while the object may still be inactive, hence the argument that includes inactive
    // children.
    rt::Array<TE::TextMesh*>* texts = m_loadingDots->GetComponentsInChildren<TE::TextMesh>(true);
    m_loadingDots->SetActive(true);
    for (TE::TextMesh* text : *texts)
        text->set_text(rt::StringNew(""));
    // Steps run 0, 1, 2, 0 and so on. The texts start blank and the first dot appears after 0.6
    // seconds.
    for (int32_t step = 0;; step = (step + 1) % 3)
    {
        // Real seconds: the dots keep moving while the game is paused.
        const float until = TE::Time::get_realtimeSinceStartup() + kDotSeconds;
        while (TE::Time::get_realtimeSinceStartup() < until)
            co_yield nullptr;
        // Tested after the wait and before the write, so the loop ends within one step of the flag
        // being cleared, or when something else hides the dots.
        if (!m_dotsRunning || !m_loadingDots->get_activeInHierarchy())
            break;
        for (TE::TextMesh* text : *texts)
            text->set_text(rt::StringNew(kLoadingTexts[step]));
    }
    m_loadingDots->SetActive(false);
}

void DailyChallengeMapButton::RegisterClass(rt::Image* image)
{
    using B = DailyChallengeMapButton;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    // Marks state that is built at run time, in contrast to the Stored fields, which hold the
    // prefabs, anchors and scene objects.
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "DailyChallengeMapButton",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_prefabs, Stored)
        .TORVO_RT_FIELD(B, m_anchors, Stored)
        .TORVO_RT_FIELD(B, m_skeleton, Stored)
        .TORVO_RT_FIELD(B, m_offlineObject, Stored)
        .TORVO_RT_FIELD(B, m_loadingDots, Stored)
        .TORVO_RT_FIELD(B, m_container, P)
        .TORVO_RT_FIELD(B, m_offlineAnimation, P)
        .TORVO_RT_FIELD(B, m_dialog, P)
        .TORVO_RT_FIELD(B, m_offline, P)
        .TORVO_RT_FIELD(B, m_waiting, P)
        .TORVO_RT_FIELD(B, m_dotsRunning, P)
        .TORVO_RT_FIELD(B, m_animation, P)
        .TORVO_RT_FIELD(B, m_refreshHandler, P)
        .TORVO_RT_FIELD(B, m_readyHandler, P)
        .TORVO_RT_STATIC_FIELD(B, s_restoreHandler, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, OnDestroy)
        .TORVO_RT_METHOD(B, Press)
        .TORVO_RT_METHOD(B, Refresh)
        .TORVO_RT_METHOD(B, RefreshIfIdle)
        .TORVO_RT_METHOD(B, OnConnectionChecked)
        .TORVO_RT_METHOD(B, OnDailySetReady)
        .TORVO_RT_METHOD(B, DoNothing)
        .TORVO_RT_METHOD(B, LoadingDots)
        .TORVO_RT_METHOD(B, RestoreLevelHud, St)
        .TORVO_RT_METHOD(B, get_WasIntroduced, St)
        .TORVO_RT_METHOD(B, set_WasIntroduced, St)
        .TORVO_RT_METHOD(B, get_OpenOnStart, St)
        .TORVO_RT_METHOD(B, set_OpenOnStart, St);
}
