/*
 * Plays a one-time reward scene in steps that hand over through callbacks. A counter change, a
 * gameplay event or a direct call starts a coroutine, which starts the appear animation and shows
 * the renderers one step later. The end of that animation runs the reveal, which schedules the
 * open step on CoroutineRunner after the first sound's length. The end of the open animation
 * stores the flag and reports the finish. Each animation callback removes itself before doing its
 * work, because both animations raise the same Complete event on the same skeleton.
 */
#include "game/level/results/CompletionRewardAnimation.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/results/TierCompletionDisplay.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/ui/GameData.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace completion_reward
{
bool Live(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

void SetActive(TE::GameObject* o, bool on)
{
    if (Live(o))
        o->SetActive(on);
}

rt::String* FlagKey()
{
    return rt::StringNew(CompletionRewardAnimation::kStoredFlagKey);
}
} // namespace completion_reward

using namespace completion_reward;
using C = CompletionRewardAnimation;

// The base constructor runs first, then each reference is nulled, so an unassigned field reads as
// missing in the checks below.
void CompletionRewardAnimation::Ctor()
{
    GameBehaviour::Ctor();
    m_onStarted = m_onFinished = m_onRevealed = nullptr;
    m_skeleton = m_skeletonRenderer = nullptr;
    m_appearAnimation = m_openAnimation = m_rewardSkin = nullptr;
    m_hideOnReveal = m_showOnReveal = m_revealObject = nullptr;
    m_revealHidden = nullptr;
    m_sparkles = nullptr;
    m_renderers = nullptr;
    m_busy = m_done = m_listeningToCounter = false;
}

// Does nothing when Awake found no skeleton, since m_renderers is then still null. Renderers that
// are no longer live are skipped one by one.
void CompletionRewardAnimation::SetRenderersVisible(bool visible)
{
    for (int32_t i = 0; m_renderers != nullptr && i < m_renderers->Length(); ++i)
        if (TE::Renderer* renderer = (*m_renderers)[i]; Live(renderer))
            renderer->set_enabled(visible);
}

void CompletionRewardAnimation::Awake()
{
    if (!Live(m_skeleton))
        return;
    // Passing true also collects renderers on inactive children, so a part switched on later is
    // hidden and shown with the rest.
    m_renderers = m_skeleton->get_gameObject()->GetComponentsInChildren<TE::Renderer>(true);
    SetRenderersVisible(false);
}

// The collection is checked here once for the counter listener. A collection completed after Start
// can still begin the scene through the gameplay event, whose listener is added regardless and
// whose handler checks again.
void CompletionRewardAnimation::Start()
{
    if (IsCollectionComplete() && !GetStoredFlag())
    {
        EventManager::AddListener<StoredCounterChangedEvent>(
            EventManager::Handler<StoredCounterChangedEvent, &C::OnCounterChanged>(this));
        m_listeningToCounter = true;
    }
    EventManager::AddListener<GameplayEvent>(EventManager::Handler<GameplayEvent, &C::OnGameplayEvent>(this));
}

// Takes back what Start added, so the event manager keeps no handler to a destroyed object. The
// counter listener may already be gone by then, which StopListeningToCounter allows for.
void CompletionRewardAnimation::OnDestroy()
{
    StopListeningToCounter();
    EventManager::RemoveListener<GameplayEvent>(
        EventManager::Handler<GameplayEvent, &C::OnGameplayEvent>(this));
}

// May be called repeatedly: m_listeningToCounter records whether the listener is really
// registered, so a second call, or one after a Start that never added it, returns at once.
void CompletionRewardAnimation::StopListeningToCounter()
{
    if (!m_listeningToCounter)
        return;
    m_listeningToCounter = false;
    EventManager::RemoveListener<StoredCounterChangedEvent>(
        EventManager::Handler<StoredCounterChangedEvent, &C::OnCounterChanged>(this));
}

// Other values leave the listener in place. The first matching value removes it before trying to
// start, so this route gets one attempt per object even if TryStart then declines.
void CompletionRewardAnimation::OnCounterChanged(StoredCounterChangedEvent event)
{
    if (event.value != kStartCounterValue)
        return;
    StopListeningToCounter();
    TryStart();
}

void CompletionRewardAnimation::OnGameplayEvent(GameplayEvent event)
{
    if (event.id == kStartGameplayId)
        TryStart();
}

// The stored flag is written when the open animation completes and not when the scene begins, so a
// scene cut short can be offered again.
void CompletionRewardAnimation::TryStart()
{
    if (IsCollectionComplete() && !GetStoredFlag())
        StartCoroutine(Sequence());
}

// Starts the scene without looking at the collection or the stored flag, unlike TryStart.
void CompletionRewardAnimation::Play()
{
    StartCoroutine(Sequence());
}

bool CompletionRewardAnimation::IsCollectionComplete()
{
    return TierCompletionDisplay::IsTier1Complete() && TierCompletionDisplay::IsTier2Complete() &&
           TierCompletionDisplay::IsTier3Complete();
}

// A flag that was never stored reads as false, which means the reward has not been shown yet.
bool CompletionRewardAnimation::GetStoredFlag()
{
    return GameProgress::GetBool(FlagKey(), false, kLocal, nullptr);
}

void CompletionRewardAnimation::SetStoredFlag(bool value)
{
    GameProgress::SetBool(FlagKey(), value, kLocal);
}

// Callers must pass an index of 0 or more, as only the upper end is checked; here it is 0 for the
// reveal and 1 for the open step. With a single sound in the list, index 0 returns it and index 1
// returns null, so the open step plays silently.
TE::GameObject* CompletionRewardAnimation::RewardSound(int32_t index)
{
    auto* data = rt::Cast<GameData>(get_GameData());
    if (!Live(data) || data->m_collectionRewardSounds == nullptr ||
        index >= data->m_collectionRewardSounds->get_Count())
        return nullptr;
    return data->m_collectionRewardSounds->get_Item(index);
}

// Marks the scene busy before m_onStarted is raised, so a listener that asks get_IsBusy already
// gets true.
rt::Iterator CompletionRewardAnimation::Sequence()
{
    m_busy = true;
    if (m_onStarted != nullptr)
        m_onStarted->Invoke();
    if (Live(m_skeleton))
    {
        // The handler is attached before the animation is set, so its completion cannot be missed.
        // The animation does not loop, so it completes once.
        m_skeleton->add_Complete(rt::NewDelegate<SkeletonTrackHandler, &C::OnAppearComplete>(this));
        m_skeleton->SetAnimation(0, m_appearAnimation, false);
    }
    else
        TE::Debug::Log(rt::StringNew("CompletionRewardAnimation: no skeleton, nothing to play"));
    // The renderers stay hidden for one more step, which lets the skeleton take up the appear
    // animation before it is first drawn.
    co_yield nullptr;
    SetRenderersVisible(true);
}

// Does the whole reveal in one call. Removing the handler first matters: if it stayed, the end of
// the open animation would run the reveal a second time.
void CompletionRewardAnimation::OnAppearComplete(int32_t, rt::String*)
{
    m_skeleton->remove_Complete(rt::NewDelegate<SkeletonTrackHandler, &C::OnAppearComplete>(this));
    TE::GameObject* sound = RewardSound(0);
    if (GameAudioManager* audio = GameAudioManager::get_Instance(); Live(audio) && Live(sound))
        audio->SpawnOneShot(sound);
    if (Live(m_sparkles))
        m_sparkles->Play();
    if (Live(m_skeletonRenderer))
    {
        m_skeletonRenderer->initialSkinName = m_rewardSkin;
        // A skeleton read from its data asset starts again from it with the new skin; one given as text
        // (no asset) keeps its state, the skin being a name of the same data.
        if (Live(m_skeletonRenderer->skeletonDataAsset))
            m_skeletonRenderer->Initialize(true);
    }
    SetActive(m_showOnReveal, true);
    SetActive(m_hideOnReveal, false);
    SetActive(m_revealObject, true);
    for (int32_t i = 0; m_revealHidden != nullptr && i < m_revealHidden->Length(); ++i)
        SetActive((*m_revealHidden)[i], false);
    // Raised after the objects have been switched, so listeners see the revealed state.
    if (m_onRevealed != nullptr)
        m_onRevealed->Invoke();
    // The open step follows the prefab's clip length, also when the pool refused the sound.
    float length = 0.0f;
    // If the prefab, its audio source or the clip is missing, length stays 0 and the open step is
    // scheduled without a delay. A 1.8 s clip puts it 1.8 s later.
    if (Live(sound))
        if (auto* source = sound->GetComponent<TE::AudioSource>(); Live(source))
            if (TE::AudioClip* clip = source->get_clip(); Live(clip))
                length = clip->get_length();
    // The delay runs on the shared runner and not on this object, so the call can arrive after
    // this object is gone. OpenStep checks for that first.
    CoroutineRunner::get_Instance()->StartDelayedCall(rt::NewDelegate<GameAction, &C::OpenStep>(this), false,
                                                      length);
}

void CompletionRewardAnimation::OpenStep()
{
    // The screen may have gone while the reveal's sound played.
    if (!Live(this))
        return;
    if (Live(m_sparkles))
        m_sparkles->Stop();
    if (Live(m_skeleton))
    {
        m_skeleton->add_Complete(rt::NewDelegate<SkeletonTrackHandler, &C::OnOpenComplete>(this));
        m_skeleton->SetAnimation(0, m_openAnimation, false);
    }
    TE::GameObject* sound = RewardSound(1);
    if (GameAudioManager* audio = GameAudioManager::get_Instance(); Live(audio) && Live(sound))
        audio->SpawnOneShot(sound);
}

// The flag is stored and m_busy cleared before m_onFinished is raised, so its listeners see a
// scene that has ended and is recorded.
void CompletionRewardAnimation::OnOpenComplete(int32_t, rt::String*)
{
    m_skeleton->remove_Complete(rt::NewDelegate<SkeletonTrackHandler, &C::OnOpenComplete>(this));
    m_done = true;
    SetStoredFlag(true);
    m_busy = false;
    if (m_onFinished != nullptr)
        m_onFinished->Invoke();
}

// Fields marked Pub hold the scene's setup, while those marked P are runtime state and are not
// serialized. The helpers StopListeningToCounter, SetRenderersVisible and RewardSound are left
// out, being called from C++ alone.
void CompletionRewardAnimation::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "CompletionRewardAnimation",
                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_onStarted, P)
        .TORVO_RT_FIELD(C, m_onFinished, P)
        .TORVO_RT_FIELD(C, m_onRevealed, P)
        .TORVO_RT_FIELD(C, m_skeleton, Pub)
        .TORVO_RT_FIELD(C, m_appearAnimation, Pub)
        .TORVO_RT_FIELD(C, m_openAnimation, Pub)
        .TORVO_RT_FIELD(C, m_skeletonRenderer, Pub)
        .TORVO_RT_FIELD(C, m_rewardSkin, Pub)
        .TORVO_RT_FIELD(C, m_hideOnReveal, Pub)
        .TORVO_RT_FIELD(C, m_showOnReveal, Pub)
        .TORVO_RT_FIELD(C, m_revealObject, Pub)
        .TORVO_RT_FIELD(C, m_revealHidden, Pub)
        .TORVO_RT_FIELD(C, m_sparkles, Pub)
        .TORVO_RT_FIELD(C, m_renderers, P)
        .TORVO_RT_FIELD(C, m_busy, P)
        .TORVO_RT_FIELD(C, m_done, P)
        .TORVO_RT_FIELD(C, m_listeningToCounter, P)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Awake)
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, OnDestroy)
        .TORVO_RT_METHOD(C, OnCounterChanged)
        .TORVO_RT_METHOD(C, OnGameplayEvent)
        .TORVO_RT_METHOD(C, Play)
        .TORVO_RT_METHOD(C, get_IsBusy)
        .TORVO_RT_METHOD(C, TryStart)
        .TORVO_RT_METHOD(C, IsCollectionComplete,
                                          rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(C, GetStoredFlag, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(C, SetStoredFlag, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(C, Sequence)
        .TORVO_RT_METHOD(C, OnAppearComplete)
        .TORVO_RT_METHOD(C, OpenStep)
        .TORVO_RT_METHOD(C, OnOpenComplete);
}
