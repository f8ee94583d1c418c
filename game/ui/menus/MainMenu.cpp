/*
 * Runs the title scene. MainMenu switches between its main page, a second page copied from a
 * prefab and the level selection lying beneath them, and passes button presses on to the session,
 * shop, link and recording services. Awake and Start prepare the pages and subscribe to events
 * that OnDestroy leaves again; the static s_returnPage carries the page to reopen from one load of
 * the scene to the next. A stored prompt state goes through StatePrompt, whose statics hold the
 * one prompt and its callbacks, and reaches StatePromptPanel as messages. OneShotReveal plays an
 * animation and reports its end by polling.
 */
#include "game/ui/menus/MainMenu.h"

#include <string>
#include <string_view>
#include <vector>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/platform/GameCenter.h"
#include "engine/scripting/api/platform/Notifications.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/flow/PressButton.h"
#include "game/ui/MainMenuScreen.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/level/shop/ShopManager.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/ReplayRecording.h"
#include "game/ui/ExternalLinks.h"
#include "game/ui/GameCenterBackend.h"
#include "game/ui/GameData.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/TextMeshHelper.h"
#include "game/ui/TransformUtil.h"
#include "game/ui/TutorialPointer.h"
#include "game/ui/menus/AnimatedUi.h"
#include "game/ui/menus/CrossAppReward.h"
#include "game/ui/menus/PackSelectScreen.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/screens/LevelSelectScreen.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

// Width 2 stands for a scale of 1, as SetWidth computes it. The transform is not touched here.
void BadgeBackground::Ctor()
{
    MonoBehaviour::Ctor();
    m_width = 2;
}

void BadgeBackground::SetWidth(int32_t width)
{
    m_width = width;
    TE::Transform* t = get_transform();
    TE::Vector3 scale = t->get_localScale();
    // Half the width becomes the x scale, so width 3 gives 1.5; y and z keep their values.
    scale.x = static_cast<float>(width) * 0.5f;
    t->set_localScale(scale);
}

void BadgeBackground::RegisterClass(rt::Image* image)
{
    using B = BadgeBackground;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "BadgeBackground",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_width, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, SetWidth)
        .TORVO_RT_METHOD(B, get_Width);
}

void MainMenu::Ctor()
{
    MonoBehaviour::Ctor();
}

// Sends an analytics event, or nothing when there is no build config or analytics is off. Without
// a key the event goes out with null parameters.
void MainMenu::Report(const char* name, const char* key, rt::String* value)
{
    BuildConfig* config = BuildConfig::get_Instance();
    if (TE::Object::RtIsNull(config) || !config->get_IsAnalyticsEnabled())
        return;
    AnalyticsParameters* parameters = nullptr;
    if (key != nullptr)
    {
        parameters = rt::NewObject<AnalyticsParameters>();
        // A null value is sent as an empty string, so callers such as OnNews may pass a text that
        // is missing.
        parameters->set_Item(rt::StringNew(key), value != nullptr ? value : rt::StringEmpty());
    }
    AnalyticsEvents::LogEvent(rt::StringNew(name), parameters);
}

// Looks at the whole hierarchy: an object that is switched on under a hidden parent counts as
// inactive, and a null one too.
bool MainMenu::IsActive(TE::GameObject* go)
{
    return TE::Object::op_Implicit(go) && go->get_activeInHierarchy();
}

// Returns null when there is no prefab or the copy fails, so each user of the result has to test
// it.
TE::GameObject* MainMenu::NewHiddenCopy(TE::GameObject* prefab)
{
    if (!TE::Object::op_Implicit(prefab))
        return nullptr;
    auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    if (TE::Object::op_Implicit(copy))
        copy->SetActive(false);
    return copy;
}

// Missing pages are only logged. The methods that use them test them again, so the rest of the
// menu goes on working.
void MainMenu::Awake()
{
    if (!TE::Object::op_Implicit(m_mainPage))
        TE::Debug::LogError(rt::StringNew("MainMenu: the main page is missing"));
    if (!TE::Object::op_Implicit(m_secondPagePrefab))
        TE::Debug::LogError(rt::StringNew("MainMenu: the second page's prefab is missing"));
    // Kept in a field so that RefreshButtons can switch it on or off without another search.
    m_buildOptionButton = TE::GameObject::Find(rt::StringNew(kBuildOptionButtonName));
    // The field holds the prefab up to here and the hidden copy from here on. OnNews and CloseNews
    // must only ever see the copy.
    m_newsPanel = NewHiddenCopy(m_newsPanel);
    // The quit prompt shows only when asked for.
    if (TE::Object::op_Implicit(m_quitPrompt))
        m_quitPrompt->SetActive(false);
    if (TE::Object::op_Implicit(m_startHiddenPanel))
        m_startHiddenPanel->SetActive(false);
    BuildConfig* config = BuildConfig::get_Instance();
    // A missing config counts as the option being off, which hides the badge.
    const bool option7 = !TE::Object::RtIsNull(config) && config->get_Option07();
    if (TE::Object::op_Implicit(m_conditionalBadge) && !option7)
        m_conditionalBadge->SetActive(false);
    // OnRevealFinished stores that the reveal was seen; without this subscription OnEnable would
    // start it again at each visit.
    if (TE::Object::op_Implicit(m_revealItem))
        m_revealItem->add_Finished(rt::NewDelegate<GameAction, &MainMenu::OnRevealFinished>(this));
    // The overlay covers the menu while the services change their session, and goes when they are ready
    // or have failed.
    OnlineServicesManager::add_ServicesReady(rt::NewDelegate<GameAction, &MainMenu::HideLoadingOverlay>(this));
    OnlineServicesManager::add_ServicesFailed(rt::NewDelegate<GameAction, &MainMenu::HideLoadingOverlay>(this));
    OnlineServicesManager::add_SessionStarting(
        rt::NewDelegate<ServicesNotification, &MainMenu::ShowLoadingOverlay>(this));
}

// Takes back every handler that Awake and Start added. A handler left behind in a static event
// could be called for a menu that no longer exists, so a new subscription needs its counterpart
// here.
void MainMenu::OnDestroy()
{
    OnlineServicesManager::remove_ServicesReady(
        rt::NewDelegate<GameAction, &MainMenu::HideLoadingOverlay>(this));
    OnlineServicesManager::remove_ServicesFailed(
        rt::NewDelegate<GameAction, &MainMenu::HideLoadingOverlay>(this));
    OnlineServicesManager::remove_SessionStarting(
        rt::NewDelegate<ServicesNotification, &MainMenu::ShowLoadingOverlay>(this));
    GameCenterBackend::remove_AuthenticationFinished(
        rt::NewDelegate<TE::SocialPlatforms::BoolCallback, &MainMenu::OnAccountStateChanged>(this));
    EventManager::RemoveListener<SkeletonAnimationEvent>(
        EventManager::Handler<SkeletonAnimationEvent, &MainMenu::OnSkeletonEvent>(this));
    // The item is tested again because it may have been destroyed before the menu.
    if (TE::Object::op_Implicit(m_revealItem))
        m_revealItem->remove_Finished(rt::NewDelegate<GameAction, &MainMenu::OnRevealFinished>(this));
}

// The order counts: the second page and the level selection must be in their fields before the
// return page is handled, because opening either one uses them.
void MainMenu::Start()
{
    m_accountButton = TE::GameObject::Find(rt::StringNew(kAccountButtonName));
    GameCenterBackend::add_AuthenticationFinished(
        rt::NewDelegate<TE::SocialPlatforms::BoolCallback, &MainMenu::OnAccountStateChanged>(this));
    EventManager::AddListener<SkeletonAnimationEvent>(
        EventManager::Handler<SkeletonAnimationEvent, &MainMenu::OnSkeletonEvent>(this));
    // Made hidden; OpenSecondPage only switches it on.
    m_secondPage = NewHiddenCopy(m_secondPagePrefab);
    // The scene's level selection lies under the title's pages: covered, its paging ignores the pointer.
    auto* levels = TE::Object::FindObjectOfType<LevelSelectScreen>();
    // Turns the engine's notion of a missing object into a plain null, which the checks below
    // compare with.
    m_levelSelection = TE::Object::op_Implicit(levels) ? levels : nullptr;
    m_levelsOpen = false;
    if (m_levelSelection != nullptr)
        m_levelSelection->SetCovered(true);
    // Read and reset at once, so that a remembered page is used for one visit only.
    // OpenLevelSelection sets it again when the levels are what is reopened.
    const int32_t returnPage = s_returnPage;
    s_returnPage = kReturnMain;
    if (returnPage == kReturnSecondPage)
        OpenSecondPage();
    else if (returnPage == kReturnLevels && m_levelSelection != nullptr)
        OpenLevelSelection();
    RefreshButtons();
    // Without the online services, or on platform 5, the buttons that need them are taken out of
    // the social row.
    if (!OnlineServicesManager::get_IsInitialized() || DeviceInfo::get_ActivePlatform() == 5)
        ArrangeOfflineSocialRow();
    ShowStoredStatePrompt();
    // The reward another app left reaches OnRewardMessage of this object.
    CrossAppReward::RequestReward(get_gameObject(), rt::StringNew(kRewardMethod));
}

// Brings the optional buttons in line with the build config and the device. It can be called again
// at any time, as it sets states and does not toggle them.
void MainMenu::RefreshButtons()
{
    BuildConfig* config = BuildConfig::get_Instance();
    const bool option7 = !TE::Object::RtIsNull(config) && config->get_Option07();
    if (TE::Object::op_Implicit(m_buildOptionButton))
        m_buildOptionButton->SetActive(option7);
    // Shown only when option 10 is on and the active platform is not 2; a missing config hides it.
    if (TE::GameObject* option10 = TE::GameObject::Find(rt::StringNew(kOption10ButtonName));
        TE::Object::op_Implicit(option10))
        option10->SetActive(!TE::Object::RtIsNull(config) && config->get_Option10() &&
                            DeviceInfo::get_ActivePlatform() != 2);
    const bool recording = ReplayRecording::get_IsSupported();
    if (TE::Object::op_Implicit(m_recordingButton))
        m_recordingButton->SetActive(recording);
    // One device generation records at a reduced frame rate and in low-memory mode. This is set up
    // here, before the player can press the recording button.
    if (recording && TE::iOS::Device::get_generation() == kSlowRecordingGeneration)
    {
        ReplayRecording::set_TargetFrameRate(kSlowRecordingFrameRate);
        ReplayRecording::set_LowMemoryMode(true);
    }
    // Without social services the account button keeps the state it has.
    if (SocialServices* social = SocialServices::get_Instance(); social != nullptr)
        RefreshAccountButton(social->IsActive());
}

// Switches the social services to the opposite of their present state. The button's look is not
// changed here; that is left to OnAccountStateChanged and RefreshButtons.
void MainMenu::OnAccount()
{
    SocialServices* social = SocialServices::get_Instance();
    if (social == nullptr)
        return;
    if (social->IsActive())
        social->Deactivate();
    else
        social->Activate();
}

void MainMenu::OnSkeletonEvent(SkeletonAnimationEvent* event)
{
    // Events without a name, or with any name but the one for the sound, are ignored.
    if (event == nullptr || event->m_name == nullptr ||
        rt::StringToUtf8(event->m_name) != std::string_view(kSkeletonSoundEvent))
        return;
    // The sound needs the game data, a sound set in it and an audio manager that already exists;
    // if one is missing, the event stays silent.
    auto* data = rt::As<GameData>(GameBehaviour::s_gameData);
    if (!TE::Object::op_Implicit(data) || !TE::Object::op_Implicit(data->m_menuSkeletonSound) ||
        !GameAudioManager::IsInstantiated())
        return;
    GameAudioManager::get_Instance()->SpawnOneShot(data->m_menuSkeletonSound);
}

void MainMenu::OnAccountStateChanged(bool signedIn)
{
    SocialServices* social = SocialServices::get_Instance();
    if (social == nullptr)
        return;
    // RefreshAccountButton asks the services itself, so the false passed for a signed-in player
    // does not turn the button off while they are active. It only skips switching the object on.
    RefreshAccountButton(signedIn ? false : social->IsActive());
}

// Shows or hides the button through its renderer and collider, so that an invisible button cannot
// be pressed either. The object itself is at most switched on here, never off.
void MainMenu::RefreshAccountButton(bool enabled)
{
    if (!TE::Object::op_Implicit(m_accountButton))
        return;
    auto* collider = m_accountButton->GetComponent<TE::Collider>();
    const bool hasCollider = TE::Object::op_Implicit(collider);
    // Read before the collider is changed below, because the animation depends on the difference.
    const bool wasEnabled = hasCollider && collider->get_enabled();
    if (enabled && DeviceInfo::get_ActivePlatform() == 0)
        m_accountButton->SetActive(true);
    SocialServices* social = SocialServices::get_Instance();
    // Active services win over a false argument.
    const bool on = enabled || (social != nullptr && social->IsActive());
    if (auto* renderer = m_accountButton->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
        renderer->set_enabled(on);
    // Without a collider the former state is unknown, so no animation follows.
    if (!hasCollider)
        return;
    collider->set_enabled(on);
    // The animation plays on a real change only, in either direction. A repeated refresh with the
    // same state leaves it alone.
    if (wasEnabled == on || !m_animateAccountButton)
        return;
    TE::GameObject* animated = TE::GameObject::Find(rt::StringNew(kAccountAnimationName));
    if (!TE::Object::op_Implicit(animated))
        return;
    if (auto* animation = animated->GetComponent<TE::Animation>(); TE::Object::op_Implicit(animation))
        animation->Play();
}

void MainMenu::ArrangeOfflineSocialRow()
{
    if (!TE::Object::op_Implicit(m_mainPage))
        return;
    TE::Transform* row = TransformUtil::FindChildRecursive(m_mainPage->get_transform(), rt::StringNew(kSocialRowName));
    if (!TE::Object::op_Implicit(row))
        return;
    // Hiding comes before Arrange, which gives places only to the children that are still switched
    // on. The other way round, the row would keep gaps.
    for (const char* name : kSocialOnlineButtons)
        if (TE::Transform* child = row->Find(rt::StringNew(name)); TE::Object::op_Implicit(child))
            child->get_gameObject()->SetActive(false);
    if (auto* arranged = row->GetComponent<SocialRow>(); TE::Object::op_Implicit(arranged))
        arranged->Arrange();
}

// Points the linked button at a named method of the given component and replaces the action it
// had.
void MainMenu::SetLinkedButtonTarget(TE::Component* component)
{
    if (!TE::Object::op_Implicit(m_linkedButton))
        return;
    auto* binding = rt::NewObject<MethodReference>();
    binding->Bind(component, rt::StringNew(kLinkedButtonMethod));
    m_linkedButton->m_action = binding;
}

void MainMenu::OpenUpdatePageAndQuit()
{
    // The page is opened first because nothing can be relied on to run after Quit.
    ExternalLinks::Open(kUpdateLink);
    TE::Application::Quit();
}

// The panel is not remembered, so each call puts another copy into the scene. If the prefab is
// missing, nothing happens.
void MainMenu::OpenResourcePanel()
{
    auto* prefab = rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(kResourcePanelPath)));
    if (TE::Object::op_Implicit(prefab))
        TE::Object::Instantiate(prefab);
}

// Plays two animations together, forwards on one press and backwards on the next, with
// m_togglePlayed holding which way is due.
void MainMenu::OnToggleAnimation()
{
    TE::Animation* animations[2] = {nullptr, nullptr};
    const char* names[2] = {kToggleFirstName, kToggleSecondName};
    // Both animations are collected before either is started. If one is missing, neither moves and
    // the direction stays as it was.
    for (int i = 0; i < 2; ++i)
    {
        TE::GameObject* object = TE::GameObject::Find(rt::StringNew(names[i]));
        animations[i] = TE::Object::op_Implicit(object) ? object->GetComponent<TE::Animation>() : nullptr;
        if (!TE::Object::op_Implicit(animations[i]))
            return;
    }
    // A press during the movement is ignored, so the direction cannot flip halfway. Only the first
    // animation is asked.
    if (animations[0]->get_isPlaying())
        return;
    const char* clips[2] = {kToggleFirstClip, kToggleSecondClip};
    for (int i = 0; i < 2; ++i)
    {
        rt::String* clip = rt::StringNew(clips[i]);
        if (TE::AnimationState* state = animations[i]->GetState(clip); !TE::TrackedNativeReference::RtIsNull(state))
        {
            // Backwards play has to begin at the clip's end: a clip of length 2 starts at time 2
            // with speed -1. Started at 0, it would have nothing left to play.
            state->set_speed(m_togglePlayed ? -1.0f : 1.0f);
            state->set_time(m_togglePlayed ? state->get_length() : 0.0f);
        }
        animations[i]->Play(clip);
    }
    // Flipped after the loop, so that both clips run in the same direction.
    m_togglePlayed = !m_togglePlayed;
}

// Puts the toggle back to its first position, so that the next press plays forwards whatever was
// shown before.
void MainMenu::ResetToggleAnimation()
{
    if (!TE::Object::op_Implicit(m_toggleRoot))
        return;
    TE::Transform* arm = m_toggleRoot->get_transform()->Find(rt::StringNew(kToggleChildName));
    if (TE::Object::op_Implicit(arm))
        if (TE::Transform* hand = arm->Find(rt::StringNew(kToggleInnerName)); TE::Object::op_Implicit(hand))
            hand->set_localRotation(TE::Quaternion::get_identity());
    m_togglePlayed = false;
    // The arm may be missing, which the loop skips; the root's animation is reset all the same.
    for (TE::Transform* owner : {m_toggleRoot->get_transform(), arm})
    {
        if (!TE::Object::op_Implicit(owner))
            continue;
        if (auto* animation = owner->GetComponent<TE::Animation>(); TE::Object::op_Implicit(animation))
        {
            // Both calls are needed: Stop ends the playing and Rewind takes the animation back to
            // its start.
            animation->Stop();
            animation->Rewind();
        }
    }
}

// Starts the reveal animation and, when the game data has a pointer prefab, a hand that keeps
// showing the player the gesture. Without that prefab the animation plays alone.
void MainMenu::PlayReveal()
{
    rt::Frame frame;
    if (!TE::Object::op_Implicit(m_revealItem))
        return;
    TE::Transform* item = m_revealItem->get_transform();
    if (TE::Object::op_Implicit(m_revealBackdrop))
    {
        m_revealBackdrop->SetActive(true);
        const TE::Vector3 at = item->get_position();
        // The item leaves its parent but keeps its place in the world. It then goes one unit below
        // the backdrop's z, so a backdrop at z -5 puts the item at -6.
        item->SetParent(nullptr, true);
        item->set_position(TE::Vector3{at.x, at.y, m_revealBackdrop->get_transform()->get_position().z - 1.0f});
    }
    // Forced, because the stored flag of the one-shot would otherwise block a second showing.
    // Whether a reveal is due was decided in OnEnable.
    m_revealItem->Play(true);
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    if (!TE::Object::op_Implicit(data) || !TE::Object::op_Implicit(data->m_revealPointerPrefab))
        return;
    auto* hand = rt::As<TE::GameObject>(TE::Object::Instantiate(data->m_revealPointerPrefab));
    TE::GameObject* puff = nullptr;
    // The puff is optional: without its prefab the pointer gets null. A copy is hidden until the
    // pointer uses it.
    if (TE::Object::op_Implicit(data->m_revealPuffPrefab))
    {
        puff = rt::As<TE::GameObject>(TE::Object::Instantiate(data->m_revealPuffPrefab));
        if (TE::Object::op_Implicit(puff))
            puff->SetActive(false);
    }
    m_revealActor = rt::NewObject<TutorialPointer>(hand, puff);
    // Read again, since the item may have been moved in front of the backdrop above.
    const TE::Vector3 at = item->get_position();
    auto* path = rt::NewObject<rt::List<TE::Vector3>>();
    // The hand travels upwards past the item: for an item at y 10 it goes from -11 to 15, one unit
    // lower in z than the item.
    path->Add(at + TE::Vector3{0.0f, -21.0f, -1.0f});
    path->Add(at + TE::Vector3{0.0f, 5.0f, -1.0f});
    // The steps run in the order they are added: wait, move up, press, hold, release, wait, hide.
    m_revealSequence = rt::NewObject<ActionSequence>(m_revealActor);
    m_revealSequence->Add(rt::NewObject<WaitAction>(0.1f));
    m_revealSequence->Add(rt::NewObject<MoveAction>(path, 2.5f));
    m_revealSequence->Add(rt::NewObject<PressAction>());
    m_revealSequence->Add(rt::NewObject<WaitAction>(0.5f));
    m_revealSequence->Add(rt::NewObject<ReleaseAction>());
    m_revealSequence->Add(rt::NewObject<WaitAction>(0.75f));
    m_revealSequence->Add(rt::NewObject<HideAction>());
    // Comes last because the first thing RunReveal does is to start the sequence, which must be
    // complete by then.
    StartCoroutine(RunReveal());
}

// Repeats the pointer's gesture without end. The loop has no exit of its own, so it lasts until
// the coroutine is stopped from outside.
rt::Iterator MainMenu::RunReveal()
{
    ActionSequence* sequence = m_revealSequence;
    sequence->Start();
    for (;;)
    {
        co_yield nullptr;
        // In each pass the pointer is updated before the sequence that steers it.
        if (m_revealActor != nullptr)
            m_revealActor->Update();
        sequence->Update();
        // A finished sequence is started over at once, and its first step is the short wait.
        if (sequence->get_IsFinished())
            sequence->Start();
    }
}

// Stores true under the key that OnEnable checks, so the reveal is not started at later visits.
void MainMenu::OnRevealFinished()
{
    GameProgress::SetBool(rt::StringNew(kRevealFlagKey), true, GameProgress::kLocal);
}

void OneShotReveal::add_Finished(GameAction* handler)
{
    m_finished = rt::Combine(m_finished, handler);
}

void OneShotReveal::remove_Finished(GameAction* handler)
{
    m_finished = rt::Remove(m_finished, handler);
}

// Plays the animation once per key, or again when forced. Returns true only if the animation was
// really started.
bool OneShotReveal::Play(bool force)
{
    // The key tells items apart. All items without one share the flag "one_shot_", so the first of
    // them to play uses it up for the rest.
    rt::String* flag = rt::StringConcat(rt::StringNew("one_shot_"), m_key != nullptr ? m_key : rt::StringEmpty());
    if (!force && GameProgress::GetBool(flag, false, GameProgress::kLocal, nullptr))
        return false;
    // Stored before the animation is tested, so an item without an animation counts as played
    // although Play returns false.
    GameProgress::SetBool(flag, true, GameProgress::kLocal);
    if (!TE::Object::op_Implicit(m_animation))
        return false;
    m_animation->Rewind();
    m_animation->Play();
    // From here on Update watches for the end of the animation.
    m_playing = true;
    return true;
}

void OneShotReveal::Update()
{
    // The end is noticed by asking each frame. A looping animation would never report one.
    if (!m_playing || !TE::Object::op_Implicit(m_animation) || m_animation->get_isPlaying())
        return;
    // Cleared before the handlers are called, so that a handler may call Play again and have the
    // new run watched too.
    m_playing = false;
    if (GameAction* finished = m_finished)
        finished->Invoke();
}

// The running state and the handlers are left out of serialization; only the animation and the key
// are saved with the object.
void OneShotReveal::RegisterClass(rt::Image* image)
{
    using R = OneShotReveal;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "OneShotReveal", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_animation, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_key, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_playing, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(R, m_finished, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Play)
        .TORVO_RT_METHOD(R, Update);
}

// Goes straight to the application and not through the numbered links of ExternalLinks.
void MainMenu::OpenFixedUrl()
{
    TE::Application::OpenURL(rt::StringNew(kFixedUrl));
}

void MainMenu::OnContinue()
{
    if (GameSession* session = GameSession::get_Instance(); !TE::Object::RtIsNull(session))
        session->Continue();
}

void MainMenu::OnInfo()
{
    if (!TE::Object::op_Implicit(m_infoPanel))
        return;
    if (auto* panel = m_infoPanel->GetComponent<InfoPanel>(); TE::Object::op_Implicit(panel))
        panel->Open(true);
}

// The panel is shown in any case, also when it has no animation to play.
void InfoPanel::Open(bool animate)
{
    get_gameObject()->SetActive(true);
    if (!animate)
        return;
    if (auto* animation = GetComponent<TE::Animation>(); TE::Object::op_Implicit(animation))
        animation->Play();
}

void InfoPanel::Close()
{
    get_gameObject()->SetActive(false);
}

void InfoPanel::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<InfoPanel, TE::MonoBehaviour>(image, game::kGameNamespace, "InfoPanel", rt::TypeAttr::Public)
        .constructor<&InfoPanel::Ctor>()
        .TORVO_RT_METHOD(InfoPanel, Open)
        .TORVO_RT_METHOD(InfoPanel, Close);
}

void SocialRow::Ctor()
{
    MonoBehaviour::Ctor();
    // The distance between neighbours, used until the scene sets another one.
    m_spacing = 1.5f;
}

// Centres the visible children around x 0 at equal distances. Three of them at spacing 1.5 land on
// -1.5, 0 and 1.5.
void SocialRow::Arrange()
{
    TE::Transform* own = get_transform();
    std::vector<TE::Transform*> shown;
    // Asks for the child's own switch and not for the hierarchy, so the row can also be arranged
    // while its page is hidden.
    for (int32_t i = 0; i < own->get_childCount(); ++i)
        if (TE::Transform* child = own->GetChild(i); child->get_gameObject()->get_activeSelf())
            shown.push_back(child);
    // The empty case is handled apart because size() is unsigned: 0 - 1 would wrap to a huge
    // number.
    const float start = -0.5f * m_spacing * static_cast<float>(shown.empty() ? 0 : shown.size() - 1);
    for (size_t i = 0; i < shown.size(); ++i)
    {
        TE::Vector3 p = shown[i]->get_localPosition();
        p.x = start + m_spacing * static_cast<float>(i);
        shown[i]->set_localPosition(p);
    }
}

void SocialRow::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<SocialRow, TE::MonoBehaviour>(image, game::kGameNamespace, "SocialRow", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(SocialRow, m_spacing, rt::FieldAttr::Public)
        .constructor<&SocialRow::Ctor>()
        .TORVO_RT_METHOD(SocialRow, Arrange);
}

// Shows the prompt for the state kept in the local store. A value below 1, or none (-1), means
// there is nothing to show.
void MainMenu::ShowStoredStatePrompt()
{
    rt::Frame frame;
    const int32_t state = GameProgress::GetInt(rt::StringNew(kPromptStateKey), -1, GameProgress::kLocal, nullptr);
    // State 1 also leaves a mark for the running app version. It is set before the network test,
    // so it is stored offline too.
    if (state == 1)
    {
        BuildConfig* config = BuildConfig::get_Instance();
        rt::String* version = !TE::Object::RtIsNull(config) ? config->get_AppVersion() : nullptr;
        rt::String* key = rt::StringConcat(rt::StringNew(kPromptVersionPrefix),
                                           version != nullptr ? version : rt::StringEmpty());
        // Written only if the key is missing, so a value already stored is left alone.
        if (!GameProgress::HasKey(key, GameProgress::kLocal, nullptr))
            GameProgress::SetBool(key, true, GameProgress::kLocal);
    }
    // Offline the prompt is skipped but the state stays stored, so it can still appear at a later
    // start.
    if (state < 1 || TE::Application::get_internetReachability() == TE::NetworkReachability::NotReachable)
        return;
    // States 2 and 3 have their own text; state 1 and any higher number use the common one.
    const char* text = state == 2 ? kPromptText2 : state == 3 ? kPromptText3 : kPromptText;
    StatePrompt::Show(state, rt::StringNew(kPromptObjectName), rt::StringNew(text),
                      rt::NewDelegate<GameAction, &MainMenu::OnPromptAccepted>(this),
                      rt::NewDelegate<GameAction, &MainMenu::OnPromptDeclined>(this));
}

// With the key gone, the next read yields -1 and no prompt is shown.
void MainMenu::ResetPromptState()
{
    GameProgress::DeleteKey(rt::StringNew(kPromptStateKey), GameProgress::kLocal);
}

void MainMenu::OnPromptAccepted()
{
    // The prompt has been answered: it does not come again.
    ResetPromptState();
}

// Shows the one shared prompt and creates it when needed. The kind decides about the extra part: 2
// shows it without its detail, 3 with it, others leave it out.
void StatePrompt::Show(int32_t kind, rt::String* objectName, rt::String* text, GameAction* accept,
                       GameAction* decline)
{
    TE::GameObject* prompt = TE::GameObject::Find(objectName);
    // Answer hides the prompt without destroying it, so one that the search by name does not
    // return can be taken from s_prompt. The name must match, or a different prompt would be
    // reused.
    if (!TE::Object::op_Implicit(prompt) && TE::Object::op_Implicit(s_prompt) &&
        rt::StringEquals(s_prompt->get_name(), objectName))
        prompt = s_prompt;
    if (!TE::Object::op_Implicit(prompt))
    {
        auto* prefab = rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(kPrefabPath)));
        // Leaving here keeps the statics as they were, so an earlier prompt's callbacks are not
        // lost.
        if (!TE::Object::op_Implicit(prefab))
        {
            TE::Debug::LogWarning(rt::StringNew("StatePrompt: no prompt prefab"));
            return;
        }
        // Before the HUD camera; in a scene without one (the title's), before the main camera.
        TE::Camera* camera = TaggedObjectLookup::FindHudCamera();
        if (!TE::Object::op_Implicit(camera))
            camera = GameBehaviour::get_MainCamera();
        // The prompt goes 1.5 units along the camera's view direction, so a turned camera is
        // respected. With no camera at all it stands 1.5 units before the origin.
        const TE::Vector3 at = TE::Object::op_Implicit(camera)
                                   ? camera->get_transform()->get_position() +
                                         camera->get_transform()->get_forward() * 1.5f
                                   : TE::Vector3{0.0f, 0.0f, 1.5f};
        prompt = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab, at, TE::Quaternion::get_identity()));
        if (!TE::Object::op_Implicit(prompt))
            return;
        // The given name lets the search above find this copy at the next call.
        prompt->set_name(objectName);
    }
    // The statics hold one prompt only: showing a new one replaces the callbacks of one that is
    // still unanswered.
    s_prompt = prompt;
    s_text = text;
    s_accept = accept;
    s_decline = decline;
    prompt->SetActive(true);
    constexpr auto quiet = TE::SendMessageOptions::DontRequireReceiver;
    // Must be the first message, because the panel's SetText hides the extra part and clears the
    // prepared mark.
    prompt->SendMessage(rt::StringNew("SetText"), text, quiet);
    // Sent before ShowExtra, which reads the mark to decide about the detail.
    if (kind == 3)
        prompt->SendMessage(rt::StringNew("PrepareExtra"), nullptr, quiet);
    if (kind == 2 || kind == 3)
        prompt->SendMessage(rt::StringNew("ShowExtra"), nullptr, quiet);
}

// Hides the prompt before calling back, so that a callback may show the next one without having it
// hidden again. A null callback just closes the prompt.
void StatePrompt::Answer(GameAction* callback)
{
    if (TE::Object::op_Implicit(s_prompt))
        s_prompt->SetActive(false);
    if (callback != nullptr)
        callback->Invoke();
}

// Answer is not registered; the runtime sees Accept and Decline only.
void StatePrompt::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<StatePrompt>(image, game::kGameNamespace, "StatePrompt", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(StatePrompt, s_accept, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(StatePrompt, s_decline, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(StatePrompt, s_prompt, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(StatePrompt, s_text, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(StatePrompt, Show, S)
        .TORVO_RT_METHOD(StatePrompt, Accept, S)
        .TORVO_RT_METHOD(StatePrompt, Decline, S);
}

// Also resets the panel for a new showing, as the same object is used again for prompts of other
// kinds.
void StatePromptPanel::SetText(rt::String* text)
{
    // The prompt is told a text key: its localised text when the texts have one, else the key itself.
    if (LocalizationManager* texts = Singleton<LocalizationManager>::get_Instance();
        text != nullptr && !TE::Object::RtIsNull(texts))
        if (LocalizationEntry* entry = texts->GetEntry(text, texts->get_CurrentLanguage());
            entry != nullptr && entry->m_text != nullptr)
            text = entry->m_text;
    if (TE::Object::op_Implicit(m_text))
        m_text->set_text(text);
    // Without this, a prompt of kind 2 that follows one of kind 3 would show the detail too.
    m_prepared = false;
    if (TE::Object::op_Implicit(m_extra))
        m_extra->SetActive(false);
}

void StatePromptPanel::PrepareExtra()
{
    m_prepared = true;
}

void StatePromptPanel::ShowExtra()
{
    // The detail is set before the extra part is shown, so it appears in its final form.
    if (TE::Object::op_Implicit(m_extraDetail))
        m_extraDetail->SetActive(m_prepared);
    if (TE::Object::op_Implicit(m_extra))
        m_extra->SetActive(true);
}

void StatePromptPanel::OnAccept()
{
    StatePrompt::Accept();
}

void StatePromptPanel::OnDecline()
{
    StatePrompt::Decline();
}

// StatePrompt sends its messages by name, so SetText, PrepareExtra and ShowExtra must stay
// registered under exactly these names. No receiver is required there, so a renamed method would
// fail without any notice.
void StatePromptPanel::RegisterClass(rt::Image* image)
{
    using P = StatePromptPanel;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "StatePromptPanel",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_text, F)
        .TORVO_RT_FIELD(P, m_extra, F)
        .TORVO_RT_FIELD(P, m_extraDetail, F)
        .TORVO_RT_FIELD(P, m_prepared, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, SetText)
        .TORVO_RT_METHOD(P, PrepareExtra)
        .TORVO_RT_METHOD(P, ShowExtra)
        .TORVO_RT_METHOD(P, OnAccept)
        .TORVO_RT_METHOD(P, OnDecline);
}

void LockedPopup::OpenBody()
{
    get_gameObject()->SetActive(true);
}

// Writes the needed count into two children, one with the whole sentence and one with the bare
// number. It can be called again with another count, as it always starts from the format.
void LockedPopup::SetRequirement(int32_t count)
{
    rt::Frame frame;
    const std::string number = std::to_string(count);
    // May be a text key or the sentence itself: a localised entry replaces it, and without one it
    // is used as it stands.
    rt::String* format = m_requirementFormat;
    if (LocalizationManager* texts = Singleton<LocalizationManager>::get_Instance();
        format != nullptr && !TE::Object::RtIsNull(texts))
        if (LocalizationEntry* entry = texts->GetEntry(format, texts->get_CurrentLanguage());
            entry != nullptr && entry->m_text != nullptr)
            format = entry->m_text;
    // With no format at all, the number alone is shown.
    std::string requirement = format != nullptr ? rt::StringToUtf8(format) : "{0}";
    // Each "{0}" is replaced: "{0} of {0}" with 12 becomes "12 of 12". Going on at + 1 is enough,
    // since a number is at least one character long and contains no brace.
    for (size_t at = requirement.find("{0}"); at != std::string::npos; at = requirement.find("{0}", at + 1))
        requirement.replace(at, 3, number);
    // Wrapped after the number is in, so that its digits count towards the line length.
    requirement = TextLocalization::Wrap(
        requirement, TextLocalization::IsCurrentLanguageSpecial() ? kLineLengthSpecial : kLineLength);
    for (const auto& [name, text] : {std::pair<const char*, std::string>{kRequirementChild, requirement},
                                     std::pair<const char*, std::string>{kCountChild, number}})
    {
        TE::Transform* child = get_transform()->Find(rt::StringNew(name));
        // A popup without one of the two children still gets the other text.
        if (!TE::Object::op_Implicit(child))
            continue;
        if (auto* mesh = child->get_gameObject()->GetComponent<TE::TextMesh>(); TE::Object::op_Implicit(mesh))
            mesh->set_text(rt::StringNew(text.c_str()));
    }
}

// OpenBody is known to the runtime as the virtual method "Open", so its C++ name does not match
// the registered one.
void LockedPopup::RegisterClass(rt::Image* image)
{
    using L = LockedPopup;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "LockedPopup", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(L, m_requirementFormat, rt::FieldAttr::Public)
        .constructor<&L::Ctor>()
        .method<&L::OpenBody>("Open", rt::MethodAttr::Public | rt::MethodAttr::Virtual)
        .TORVO_RT_METHOD(L, SetRequirement);
}

// Reads with the same store argument, 1, that SetIntroSeen writes with. If the two differed, the
// intro would be shown every time.
bool MainMenu::GetIntroSeen()
{
    return GameProgress::GetBool(rt::StringNew(kIntroSeenKey), false, 1, nullptr);
}

void MainMenu::SetIntroSeen(bool seen)
{
    GameProgress::SetBool(rt::StringNew(kIntroSeenKey), seen, 1);
}

// Takes one of three ways: the locked popup while the feature is locked, the intro scene on the
// first visit, or the second mode's scene.
void MainMenu::OnSecondMode()
{
    rt::Frame frame;
    if (TE::Object::op_Implicit(m_featureLock) && m_featureLock->get_IsLocked())
    {
        // The popup is created on first need and kept for later presses.
        if (!TE::Object::op_Implicit(m_lockedPopup))
        {
            auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
            TE::Camera* camera = GameBehaviour::get_MainCamera();
            if (!TE::Object::op_Implicit(data) || !TE::Object::op_Implicit(data->m_lockedPopupPrefab))
                return;
            // Placed two units further along z than the camera, or than the origin when there is
            // no camera.
            const TE::Vector3 at = TE::Object::op_Implicit(camera)
                                       ? camera->get_transform()->get_position() + TE::Vector3{0.0f, 0.0f, 2.0f}
                                       : TE::Vector3{0.0f, 0.0f, 2.0f};
            auto* copy = rt::As<TE::GameObject>(
                TE::Object::Instantiate(data->m_lockedPopupPrefab, at, TE::Quaternion::get_identity()));
            // A copy that lacks the LockedPopup component leaves the field null, and the press
            // ends without a popup.
            m_lockedPopup = TE::Object::op_Implicit(copy) ? copy->GetComponent<LockedPopup>() : nullptr;
            if (!TE::Object::op_Implicit(m_lockedPopup))
                return;
        }
        m_lockedPopup->Open();
        // Set on every opening, so a popup that is used again shows the current requirement.
        m_lockedPopup->SetRequirement(m_featureLock->get_RequiredCount());
        return;
    }
    if (!GetIntroSeen())
    {
        // Marked as seen when the intro is asked for, not when the player has watched it to the
        // end.
        SetIntroSeen(true);
        if (SceneLoader* loader = SceneLoader::get_Instance(); !TE::Object::RtIsNull(loader))
            loader->LoadScene(rt::StringNew(kSecondModeIntroScene), 5, true, true);
        return;
    }
    if (GameSession* session = GameSession::get_Instance(); !TE::Object::RtIsNull(session))
        session->LoadSecondModeScene(0);
}

void MainMenu::OnRecording()
{
    Report(kRecordingEvent);
    GameSession* session = GameSession::get_Instance();
    // Only a recording started by this session is played directly. In all other cases, also
    // without a session, the general video screen opens.
    if (!TE::Object::RtIsNull(session) && session->get_RecordingStarted())
        ReplayRecording::PlayLastRecording();
    else
        ReplayRecording::ShowVideoScreen();
}

void MainMenu::OnEnable()
{
    // The title is the front screen of its scene: while it is up, the screens under it get no keys.
    InputListenerHub::Push(this);
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &MainMenu::OnKey>(this));
    rt::String* flag = rt::StringNew(kRevealFlagKey);
    // The reveal is due only when the key exists and holds false. A missing key means that it was
    // never asked for, and true that it has been seen.
    if (GameProgress::HasKey(flag, GameProgress::kLocal, nullptr) &&
        !GameProgress::GetBool(flag, false, GameProgress::kLocal, nullptr))
        PlayReveal();
}

// Leaves the key stack and the event again, so that a hidden title does not answer keys meant for
// other screens.
void MainMenu::OnDisable()
{
    InputListenerHub::Remove(this);
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &MainMenu::OnKey>(this));
}

void MainMenu::OnPlay()
{
    // Reported before the session is looked up, so the press is counted even if no scene can be
    // loaded.
    Report(kPlayEvent);
    if (GameSession* session = GameSession::get_Instance(); !TE::Object::RtIsNull(session))
        session->LoadNamedScene(rt::StringNew(kPlayScene), true);
}

void MainMenu::OpenLevelSelection()
{
    // The field is null when Start found no selection; the second test covers a selection that has
    // gone since.
    if (m_levelSelection == nullptr || !TE::Object::op_Implicit(m_levelSelection))
        return;
    if (TE::Object::op_Implicit(m_mainPage))
        m_mainPage->SetActive(false);
    if (TE::Object::op_Implicit(m_secondPage))
        m_secondPage->SetActive(false);
    // OnKey goes by this flag to let Escape close the selection.
    m_levelsOpen = true;
    m_levelSelection->SetCovered(false);
    // The session plays the episode's levels again (the pack selection, opened meanwhile, had it
    // remember its own scene and kind of level).
    if (GameSession* session = GameSession::get_Instance(); !TE::Object::RtIsNull(session))
        session->CacheLevelSelection(m_levelSelection);
    // A level started from here comes back here.
    s_returnPage = kReturnLevels;
}

// Also forgets the return page, so the next load of the title starts on its main page.
void MainMenu::CloseLevelSelection()
{
    m_levelsOpen = false;
    s_returnPage = kReturnMain;
    ShowMainPage();
}

// Every page change runs through here, so the paging below cannot react to the pointer while a
// page lies over it.
void MainMenu::CoverLevelSelection()
{
    m_levelsOpen = false;
    if (m_levelSelection != nullptr && TE::Object::op_Implicit(m_levelSelection))
        m_levelSelection->SetCovered(true);
}

void MainMenu::QuitGame()
{
    TE::Application::Quit();
}

void MainMenu::OpenSecondPage()
{
    CoverLevelSelection();
    if (TE::Object::op_Implicit(m_startHiddenPanel))
        m_startHiddenPanel->SetActive(false);
    if (TE::Object::op_Implicit(m_mainPage))
        m_mainPage->SetActive(false);
    if (TE::Object::op_Implicit(m_secondPage))
        m_secondPage->SetActive(true);
}

// Swaps the second page for a fresh copy of its prefab. The new copy is hidden even if the old one
// was open, so it has to be opened again.
void MainMenu::RecreateSecondPage()
{
    if (TE::Object::op_Implicit(m_secondPage))
        TE::Object::Destroy(m_secondPage);
    m_secondPage = NewHiddenCopy(m_secondPagePrefab);
}

// Unlike ShowMainPage, this hides the second page as well.
void MainMenu::BackToMainPage()
{
    CoverLevelSelection();
    if (TE::Object::op_Implicit(m_mainPage))
        m_mainPage->SetActive(true);
    if (TE::Object::op_Implicit(m_secondPage))
        m_secondPage->SetActive(false);
    if (GameStateAccess* holder = GameStateAccess::get_Instance(); !TE::Object::RtIsNull(holder))
        holder->SetState(1);
}

// Also serves as the callback that OpenShop hands to the shop. It sets state 1 again after
// OpenShop has set 0.
void MainMenu::ShowMainPage()
{
    CoverLevelSelection();
    if (TE::Object::op_Implicit(m_mainPage))
        m_mainPage->SetActive(true);
    if (GameStateAccess* holder = GameStateAccess::get_Instance(); !TE::Object::RtIsNull(holder))
        holder->SetState(1);
}

void MainMenu::OpenShop()
{
    rt::Frame frame;
    BuildConfig* config = BuildConfig::get_Instance();
    // While this animation is playing the shop does not open.
    const bool blocked = TE::Object::op_Implicit(m_blockingAnimation) && m_blockingAnimation->get_isPlaying();
    ShopManager* shop = ShopManager::get_Instance();
    const bool option7 = !TE::Object::RtIsNull(config) && config->get_Option07();
    // Reported whenever the build has the option, even if the shop then stays closed.
    if (option7)
        Report(kShopEvent);
    if (option7 && !blocked && !TE::Object::RtIsNull(shop))
    {
        if (TE::Object::op_Implicit(m_mainPage))
            m_mainPage->SetActive(false);
        // The main page was hidden above, and this callback is what brings it back.
        shop->ForwardToPanel(rt::NewDelegate<GameAction, &MainMenu::ShowMainPage>(this), nullptr);
    }
    if (GameStateAccess* holder = GameStateAccess::get_Instance(); !TE::Object::RtIsNull(holder))
        holder->SetState(0);
}

void MainMenu::OnRestorePurchases()
{
    if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
        shop->Restore();
}

// Opens the panel over whatever is shown: no page is hidden, so no callback is needed to restore
// one.
void MainMenu::OnShopPanelButton()
{
    if (ShopManager* shop = ShopManager::get_Instance(); !TE::Object::RtIsNull(shop))
        shop->ForwardToPanel(nullptr, nullptr);
}

void MainMenu::OnFullScreenButton()
{
    TE::Screen::set_fullScreen(!TE::Screen::get_fullScreen());
}

void MainMenu::ShowQuitPrompt()
{
    if (TE::Object::op_Implicit(m_quitPrompt))
        m_quitPrompt->SetActive(true);
}

void MainMenu::HideQuitPrompt()
{
    if (TE::Object::op_Implicit(m_quitPrompt))
        m_quitPrompt->SetActive(false);
}

void MainMenu::OnNews()
{
    BuildConfig* config = BuildConfig::get_Instance();
    // The config's third text goes along as the channel; Report turns a missing one into an empty
    // string.
    Report(kNewsEvent, kNewsChannelKey, !TE::Object::RtIsNull(config) ? config->get_Text3() : nullptr);
    if (TE::Object::op_Implicit(m_newsPanel))
        m_newsPanel->SetActive(true);
}

void MainMenu::CloseNews()
{
    if (TE::Object::op_Implicit(m_newsPanel))
        m_newsPanel->SetActive(false);
}

// The number in these method names is not the link's index: OpenLink2 opens 3 and OpenLink4 opens
// 0. Go by the argument when a link is changed.
void MainMenu::OpenLink1()
{
    ExternalLinks::Open(1);
}
void MainMenu::OpenLink2()
{
    ExternalLinks::Open(3);
}
void MainMenu::OpenLink3()
{
    ExternalLinks::Open(4);
}
void MainMenu::OpenLink4()
{
    ExternalLinks::Open(0);
}
void MainMenu::OpenLink5()
{
    ExternalLinks::Open(5);
}
void MainMenu::OpenLink6()
{
    ExternalLinks::Open(2);
}

void MainMenu::ShowLoadingOverlay()
{
    if (TE::Object::op_Implicit(m_loadingOverlay))
        m_loadingOverlay->SetActive(true);
}

void MainMenu::HideLoadingOverlay()
{
    if (TE::Object::op_Implicit(m_loadingOverlay))
        m_loadingOverlay->SetActive(false);
}

void MainMenu::OnKey(int32_t key)
{
    // Return and Escape answer the quit prompt as its Quit and Stay buttons do.
    if (key == 13)
    {
        // Return does nothing unless the quit prompt is open.
        if (IsActive(m_quitPrompt))
            QuitGame();
        return;
    }
    // One press closes one thing: the first condition below that holds ends the chain. The order
    // therefore decides, and a new overlay has to be put before everything it can cover.
    if (key != 27)
        return;
    // The front-most of them closes; the main page alone asks whether to quit.
    if (IsActive(m_newsPanel))
        CloseNews();
    else if (IsActive(m_secondPage))
        BackToMainPage();
    else if (IsActive(m_quitPrompt))
        HideQuitPrompt();
    else if (SocialServices* social = SocialServices::get_Instance(); social != nullptr && social->IsOverlayShown())
        social->HideOverlay();
    else if (m_levelsOpen)
        CloseLevelSelection();
    else if (IsActive(m_infoPanel))
        CloseInfoPanel();
    else if (IsActive(m_mainPage))
        ShowQuitPrompt();
}

// OnKey calls this only while the panel is active, so the field is not tested again here.
void MainMenu::CloseInfoPanel()
{
    // As the panel's Back does: the main menu's screen shows its main page again and hides the panel.
    if (!MainMenuScreen::ShowNamedMenu())
        m_infoPanel->SetActive(false);
}

// Writes the number into every text directly under the badge and fits the background to its
// length.
void MainMenu::SetBadgeCount(int32_t count)
{
    if (!TE::Object::op_Implicit(m_mainPage))
        return;
    TE::Transform* badge =
        TransformUtil::FindChildRecursive(m_mainPage->get_transform(), rt::StringNew(kBadgeName));
    if (!TE::Object::op_Implicit(badge))
        return;
    const std::string text = std::to_string(count);
    rt::String* value = rt::StringNew(text.c_str());
    for (int32_t i = 0; i < badge->get_childCount(); ++i)
    {
        TE::Transform* child = badge->GetChild(i);
        if (TE::TextMesh* mesh = child->GetComponent<TE::TextMesh>(); TE::Object::op_Implicit(mesh))
            mesh->set_text(value);
        if (BadgeBackground* background = child->GetComponent<BadgeBackground>();
            TE::Object::op_Implicit(background))
        {
            const int32_t length = static_cast<int32_t>(text.size());
            // Up to two digits use width 2, then it grows by one for every two digits: three
            // digits give 3, four and five give 4.
            background->SetWidth(length <= 2 ? 2 : length / 2 + 2);
        }
    }
    // Zero or a negative count hides the whole badge, after its texts have been updated.
    badge->get_gameObject()->SetActive(count > 0);
}

// Tests by a ray whether the target can be seen from the controller. False when the main page is
// hidden or either object is missing.
bool MainMenu::IsTargetVisible()
{
    if (!IsActive(m_mainPage))
        return false;
    TE::MonoBehaviour* controller = TaggedObjectLookup::FindController();
    TE::GameObject* target = TE::GameObject::Find(rt::StringNew(kAdTargetName));
    if (!TE::Object::op_Implicit(controller) || !TE::Object::op_Implicit(target))
        return false;
    // Nothing may stand between the controller and the target: the first collider on the way is the
    // target's own.
    const TE::Vector3 origin = controller->get_transform()->get_position();
    const TE::Vector3 toward = target->get_transform()->get_position() - origin;
    TE::RaycastHit hit{};
    // The ray has no length limit. If it hits nothing, the target has no collider in its way and
    // counts as not visible.
    if (!TE::Physics::Raycast(origin, toward.get_normalized(), hit))
        return false;
    TE::Collider* collider = hit.get_collider();
    // The collider must sit on the target object itself; one on a child does not count.
    return TE::Object::op_Implicit(collider) && collider->get_gameObject() == target;
}

void MainMenu::OnRewardMessage(rt::String* text)
{
    // A message that is not accepted ends here without an effect.
    if (!CrossAppReward::StoreRewardMessage(text))
        return;
    // The effect appears only if a reward is really pending after the message was stored.
    if (CrossAppReward::HasPendingReward() && TE::Object::op_Implicit(m_rewardEffectPrefab))
        m_rewardEffect = rt::As<TE::GameObject>(TE::Object::Instantiate(
            m_rewardEffectPrefab, TE::Vector3{0.0f, 0.0f, -20.0f}, TE::Quaternion::get_identity()));
}

// Methods reached by name need their entry here, such as OnRewardMessage, whose name Start hands
// over for the reward. Public fields are the ones the scene fills in.
void MainMenu::RegisterClass(rt::Image* image)
{
    using M = MainMenu;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<M, TE::MonoBehaviour>(image, game::kGameNamespace, "MainMenu", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_mainPage, Pub)
        .TORVO_RT_FIELD(M, m_secondPagePrefab, Pub)
        .TORVO_RT_FIELD(M, m_secondPage, P)
        .TORVO_RT_FIELD(M, m_quitPrompt, Pub)
        .TORVO_RT_FIELD(M, m_startHiddenPanel, Pub)
        .TORVO_RT_FIELD(M, m_rewardEffectPrefab, Pub)
        .TORVO_RT_FIELD(M, m_newsPanel, Pub)
        .TORVO_RT_FIELD(M, m_loadingOverlay, Pub)
        .TORVO_RT_FIELD(M, m_buildOptionButton, P)
        .TORVO_RT_FIELD(M, m_conditionalBadge, Pub)
        .TORVO_RT_FIELD(M, m_rewardEffect, P)
        .TORVO_RT_FIELD(M, m_blockingAnimation, Pub)
        .TORVO_RT_FIELD(M, m_recordingButton, Pub)
        .TORVO_RT_FIELD(M, m_featureLock, Pub)
        .TORVO_RT_FIELD(M, m_lockedPopup, P)
        .TORVO_RT_FIELD(M, m_accountButton, P)
        .TORVO_RT_FIELD(M, m_animateAccountButton, Pub)
        .TORVO_RT_FIELD(M, m_linkedButton, Pub)
        .TORVO_RT_FIELD(M, m_infoPanel, Pub)
        .TORVO_RT_FIELD(M, m_togglePlayed, P)
        .TORVO_RT_FIELD(M, m_toggleRoot, Pub)
        .TORVO_RT_FIELD(M, m_revealBackdrop, Pub)
        .TORVO_RT_FIELD(M, m_revealItem, Pub)
        .TORVO_RT_FIELD(M, m_revealActor, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(M, m_revealSequence, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(M, m_levelSelection, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(M, m_levelsOpen, P | rt::FieldAttr::NotSerialized)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Awake)
        .TORVO_RT_METHOD(M, Start)
        .TORVO_RT_METHOD(M, OnEnable)
        .TORVO_RT_METHOD(M, OnDisable)
        .TORVO_RT_METHOD(M, OnDestroy)
        .TORVO_RT_METHOD(M, OnAccount)
        .TORVO_RT_METHOD(M, OnAccountStateChanged)
        .TORVO_RT_METHOD(M, OnSkeletonEvent)
        .TORVO_RT_METHOD(M, RefreshAccountButton)
        .TORVO_RT_METHOD(M, ShowStoredStatePrompt)
        .TORVO_RT_METHOD(M, ResetPromptState)
        .TORVO_RT_METHOD(M, OnPromptAccepted)
        .TORVO_RT_METHOD(M, OnPromptDeclined)
        .TORVO_RT_METHOD(M, ArrangeOfflineSocialRow)
        .TORVO_RT_METHOD(M, SetLinkedButtonTarget)
        .TORVO_RT_METHOD(M, OpenUpdatePageAndQuit)
        .TORVO_RT_METHOD(M, OpenResourcePanel)
        .TORVO_RT_METHOD(M, OpenFixedUrl)
        .TORVO_RT_METHOD(M, OnInfo)
        .TORVO_RT_METHOD(M, OnContinue)
        .TORVO_RT_METHOD(M, OnToggleAnimation)
        .TORVO_RT_METHOD(M, ResetToggleAnimation)
        .TORVO_RT_METHOD(M, PlayReveal)
        .TORVO_RT_METHOD(M, OnRevealFinished)
        .TORVO_RT_METHOD(M, OnPlay)
        .TORVO_RT_METHOD(M, OpenSecondPage)
        .TORVO_RT_METHOD(M, RecreateSecondPage)
        .TORVO_RT_METHOD(M, BackToMainPage)
        .TORVO_RT_METHOD(M, ShowMainPage)
        .TORVO_RT_METHOD(M, ShowQuitPrompt)
        .TORVO_RT_METHOD(M, HideQuitPrompt)
        .TORVO_RT_METHOD(M, QuitGame)
        .TORVO_RT_METHOD(M, OpenLevelSelection)
        .TORVO_RT_METHOD(M, CloseLevelSelection)
        .TORVO_RT_METHOD(M, OnNews)
        .TORVO_RT_METHOD(M, CloseNews)
        .TORVO_RT_METHOD(M, OpenLink1)
        .TORVO_RT_METHOD(M, OpenLink2)
        .TORVO_RT_METHOD(M, OpenLink3)
        .TORVO_RT_METHOD(M, OpenLink4)
        .TORVO_RT_METHOD(M, OpenLink5)
        .TORVO_RT_METHOD(M, OpenLink6)
        .TORVO_RT_METHOD(M, ShowLoadingOverlay)
        .TORVO_RT_METHOD(M, HideLoadingOverlay)
        .TORVO_RT_METHOD(M, OpenShop)
        .TORVO_RT_METHOD(M, OnRecording)
        .TORVO_RT_METHOD(M, OnSecondMode)
        .TORVO_RT_METHOD(M, GetIntroSeen, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(M, SetIntroSeen, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(M, OnRestorePurchases)
        .TORVO_RT_METHOD(M, OnShopPanelButton)
        .TORVO_RT_METHOD(M, OnFullScreenButton)
        .TORVO_RT_METHOD(M, OnKey)
        .TORVO_RT_METHOD(M, SetBadgeCount)
        .TORVO_RT_METHOD(M, OnRewardMessage)
        .TORVO_RT_METHOD(M, RefreshButtons)
        .TORVO_RT_METHOD(M, IsTargetVisible);
}

// Registers the title's helper classes and MainMenu itself, and also CrossAppReward, which Start
// uses to ask for a reward.
void RegisterMainMenuClasses(rt::Image* image)
{
    BadgeBackground::RegisterClass(image);
    LockedPopup::RegisterClass(image);
    StatePrompt::RegisterClass(image);
    StatePromptPanel::RegisterClass(image);
    SocialRow::RegisterClass(image);
    InfoPanel::RegisterClass(image);
    OneShotReveal::RegisterClass(image);
    MainMenu::RegisterClass(image);
    CrossAppReward::RegisterClass(image);
}
