/*
 * Plays the opening of one box and presents its rewards in numbered slots. Open prepares the
 * skeleton, AddRewardItem fills the slots, and PlayIntro leads to OnIntroComplete, which sets
 * m_ready and starts the hint. Each tap then plays a step animation until none is left; the next
 * one plays the open animation and signals the items. OnOpenEnd reports the reveal as finished and
 * starts RevealItems, which collects the waiting items one by one. Handlers for one-time moments
 * unsubscribe themselves when they run, so a new callback has to do the same.
 */
#include "game/liveops/RewardBoxReveal.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/GameTime.h"
#include "game/liveops/RewardHelpers.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/RenderUtil.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace reward_box_reveal
{
using namespace reward_helpers;

// A random entry of a sound list, played through the audio manager and moved to the main camera.
void PlayRandom(rt::List<TE::GameObject*>* sounds, bool toCamera)
{
    // An empty list has no index to draw, so it is turned away before the random call.
    if (sounds == nullptr || sounds->get_Count() == 0)
        return;
    TE::GameObject* prefab = sounds->get_Item(TE::Random::Range(0, sounds->get_Count()));
    GameAudioManager* audio = Singleton<GameAudioManager>::get_Instance();
    if (!Alive(audio) || !Alive(prefab))
        return;
    // With toCamera the sound is moved to the main camera's position; without a camera it stays
    // where it was spawned.
    TE::GameObject* sound = audio->SpawnOneShot(prefab);
    if (toCamera && Alive(sound))
        if (TE::Camera* camera = GameBehaviour::get_MainCamera(); Alive(camera))
            sound->get_transform()->set_position(camera->get_transform()->get_position());
}

// Some types share a list: 0 and 3 use A, 1 and 5 use B. Unknown types and missing game data give
// null, which PlayStepSound treats as silence.
rt::List<TE::GameObject*>* StepSounds(GameData* data, int32_t type)
{
    if (data == nullptr)
        return nullptr;
    switch (type)
    {
    case 0:
    case 3: return data->m_boxStepSoundsA;
    case 1:
    case 5: return data->m_boxStepSoundsB;
    case 2: return data->m_boxStepSoundsC;
    case 4: return data->m_boxStepSoundsD;
    case 6: return data->m_boxStepSoundsE;
    default: return nullptr;
    }
}

// Layer and order are set on the whole hierarchy, so the children of a model or hint sort together
// with it.
void SetSorting(TE::GameObject* object, const char* layer, int32_t order)
{
    if (!Alive(object))
        return;
    RenderUtil::SetSortingLayerRecursive(object, rt::StringNew(layer));
    RenderUtil::SetSortingOrderRecursive(object, order);
}
} // namespace reward_box_reveal

using namespace reward_box_reveal;
using namespace reward_helpers;

// ---------------------------------------------------------------------------------------------------------
// Reward items

void RewardBoxItem::Awake() { m_skeleton = reward_helpers::FirstInChildren<SkeletonAnimation>(get_gameObject(), false); }

// Subscribes the item to the start of the box's opening. An item enabled after this gives the
// subscription up again, since its ShowRoutine then calls OnSignal itself.
void RewardBoxItem::Init(RewardBoxReveal* owner)
{
    m_owner = owner;
    owner->add_OnOpenStarted(rt::NewDelegate<GameAction, &RewardBoxItem::OnSignal>(this));
}

void RewardBoxItem::add_OnShown(GameAction* handler) { m_onShown = rt::Combine(m_onShown, handler); }

// Removes the subscription before starting ShowRoutine, so that OnSignal is not also triggered by
// the opening. Without an owner there is nothing to remove.
void RewardBoxItem::OnEnable()
{
    if (Alive(m_owner))
        m_owner->remove_OnOpenStarted(rt::NewDelegate<GameAction, &RewardBoxItem::OnSignal>(this));
    StartCoroutine(ShowRoutine());
}

void RewardBoxItem::OnSignal()
{
    // Styles 2 and 3 map to entries 0 and 1 of kStyleAnimations. The animation is queued behind
    // the current one and does not cut it off.
    if (m_revealStyle == 2 || m_revealStyle == 3)
        if (Alive(m_skeleton))
            m_skeleton->AddAnimation(0, rt::StringNew(kStyleAnimations[m_revealStyle - 2]), false, 0.0f);
    if (m_revealStyle >= 2)
    {
        // Busy is set just for items that wait. RevealItems holds back their collection until
        // OnStyleEnd clears it. Styles below 2 never become busy here.
        m_busy = m_waitForIdle;
        // The style animation ends when it has run through (nothing may follow it on the track) or when
        // another animation replaces it, whichever comes first.
        if (Alive(m_skeleton))
        {
            m_skeleton->add_End(rt::NewDelegate<SkeletonTrackHandler, &RewardBoxItem::OnStyleEnd>(this));
            m_skeleton->add_Complete(rt::NewDelegate<SkeletonTrackHandler, &RewardBoxItem::OnStyleEnd>(this));
        }
        else
            m_busy = false;
    }
}

void RewardBoxItem::OnStyleEnd(int32_t, rt::String* animation)
{
    // The end of an animation the style replaced does not count.
    if ((m_revealStyle == 2 || m_revealStyle == 3) && animation != nullptr &&
        rt::StringToUtf8(animation) != kStyleAnimations[m_revealStyle - 2])
        return;
    // Releases RevealItems. Both handlers are then removed, so the second of the two events finds
    // no listener. Styles above 3 have no name to compare and accept the first end that comes.
    m_busy = false;
    if (Alive(m_skeleton))
    {
        m_skeleton->remove_End(rt::NewDelegate<SkeletonTrackHandler, &RewardBoxItem::OnStyleEnd>(this));
        m_skeleton->remove_Complete(rt::NewDelegate<SkeletonTrackHandler, &RewardBoxItem::OnStyleEnd>(this));
    }
}

// Finishes at once for an item that is not busy.
rt::Iterator RewardBoxItem::WaitUntilIdle()
{
    while (m_busy)
        co_yield nullptr;
}

// Shows a duplicate part turning into currency. The amount was already added in
// RewardBoxOpener::Open, so this must not grant it again.
void RewardBoxItem::Collect()
{
    m_collected = true;
    if (Alive(m_skeleton))
        m_skeleton->SetAnimation(0, rt::StringNew(kCollectAnimation), false);
    if (CurrencyCounter* counter = CurrencyCounter::get_Instance())
        counter->SpawnBurst(get_gameObject(), 10, 1.0f, 0.0f);
    StartCoroutine(CollectSound());
}

rt::Iterator RewardBoxItem::CollectSound()
{
    // Counts down by the value of get_TimeScaleSetting on each pass and stands still while that is
    // 0. At 0.25, for example, t goes 0.85, 0.60, 0.35, 0.10 and the sound plays after four waits.
    // The other countdowns on this value work alike.
    for (float t = 0.85f; t > 0.0f; t -= GameTime::get_TimeScaleSetting())
        co_yield nullptr;
    if (GameData* data = Data())
        PlayOneShot(rt::As<TE::GameObject>(data->m_purchaseSound));
}

// Brings an item in: a countdown, a wait for its parent to settle, the shown event, the optional
// effect, then OnSignal. The order matters, as OnSignal starts the style animation and the busy
// state that RevealItems watches.
rt::Iterator RewardBoxItem::ShowRoutine()
{
    for (float t = 1.0f; t > 0.0f; t -= GameTime::get_TimeScaleSetting())
        co_yield nullptr;
    for (;;)
    {
        TE::Transform* parent = get_transform()->get_parent();
        // Waits until the parent lies within 0.1 of its local origin. An item without a parent
        // goes on at once.
        if (!Alive(parent) || parent->get_localPosition().get_magnitude() <= 0.1f)
            break;
        co_yield nullptr;
    }
    if (m_onShown != nullptr)
        m_onShown->Invoke();
    if (Alive(m_effectPrefab))
    {
        for (float t = 0.5f; t > 0.0f; t -= GameTime::get_TimeScaleSetting())
            co_yield nullptr;
        auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(m_effectPrefab, get_transform()->get_position(),
                                                                    TE::Quaternion::get_identity()));
        // Kept so that OnEffectEnd can destroy the whole copy and not just the object that carries
        // the skeleton.
        m_effectInstance = copy;
        if (Alive(copy))
        {
            // The copy becomes a sibling of the item under the same parent, so animating or
            // scaling the item does not affect it.
            copy->get_transform()->SetParent(get_transform()->get_parent(), false);
            copy->get_transform()->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
            copy->get_transform()->set_localPosition(TE::Vector3{1.5f, 0.0f, -2.0f});
            m_effectSkeleton = reward_helpers::FirstInChildren<SkeletonAnimation>(copy, false);
            if (Alive(m_effectSkeleton))
            {
                // The handler is attached before the two animations are set. It ignores the end of
                // the first and cleans up at the end of the second.
                m_effectSkeleton->add_End(rt::NewDelegate<SkeletonTrackHandler, &RewardBoxItem::OnEffectEnd>(this));
                m_effectSkeleton->SetAnimation(0, rt::StringNew(kEffectAnimations[0]), false);
                m_effectSkeleton->AddAnimation(0, rt::StringNew(kEffectAnimations[1]), false, 0.0f);
            }
        }
    }
    OnSignal();
}

void RewardBoxItem::OnEffectEnd(int32_t, rt::String* animation)
{
    if (rt::StringToUtf8(animation) != kEffectAnimations[1] || !Alive(m_effectSkeleton))
        return;
    // Unsubscribes while the skeleton still exists, then destroys the copy and clears both
    // references.
    m_effectSkeleton->remove_End(rt::NewDelegate<SkeletonTrackHandler, &RewardBoxItem::OnEffectEnd>(this));
    // The spawned copy goes, whether its skeleton sits on the copy itself or on a child of it: the
    // skeleton's parent may be the item's own slot.
    TE::Object::Destroy(Alive(m_effectInstance) ? m_effectInstance : m_effectSkeleton->get_gameObject());
    m_effectSkeleton = nullptr;
    m_effectInstance = nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// The reveal

void RewardBoxReveal::Ctor()
{
    HudElement::Ctor();
    // Starting values. -1 means that no item has been laid in and no open animation has been
    // chosen yet; both fields are used as indexes, so readers test for it.
    m_slotCount = 8;
    m_hintDelay = 3.0f;
    m_lastItemIndex = -1;
    m_openedWith = -1;
}

// Has to run before Open, AddRewardItem or RevealItems, which use the lists, anchors and skeleton
// set up here.
void RewardBoxReveal::Awake()
{
    m_gameData = Data();
    m_rewardItems = rt::NewObject<rt::List<RewardBoxItem*>>();
    m_skeleton = reward_helpers::FirstInChildren<SkeletonAnimation>(get_gameObject(), false);
    m_tapCollider = get_gameObject()->GetComponent<TE::Collider>();
    // Both arrays have one entry per slot. An anchor that is not found leaves a null entry, which
    // later users test for.
    m_slotAnchors = rt::NewArray<TE::Transform*>(m_slotCount);
    m_slotSecondAnchors = rt::NewArray<TE::Transform*>(m_slotCount);
    for (int32_t i = 0; i < m_slotCount; ++i)
    {
        char name[32];
        // Child names count from 1 while slots count from 0, so slot 0 looks for the child with
        // number 1. The second name differs by a trailing argument of "2".
        std::snprintf(name, sizeof name, kSlotFormat, i + 1, "");
        (*m_slotAnchors)[i] = get_transform()->Find(rt::StringNew(name));
        std::snprintf(name, sizeof name, kSlotFormat, i + 1, "2");
        (*m_slotSecondAnchors)[i] = get_transform()->Find(rt::StringNew(name));
        if (Alive(m_slotDecorationPrefab) && Alive((*m_slotSecondAnchors)[i]))
        {
            auto* decoration = rt::As<TE::GameObject>(TE::Object::Instantiate(m_slotDecorationPrefab));
            decoration->get_transform()->SetParent((*m_slotSecondAnchors)[i], false);
            decoration->get_transform()->set_localPosition(TE::Vector3{});
            // Scale is copied from the prefab after the change of parent, so the decoration keeps
            // the size it was made with.
            decoration->get_transform()->set_localScale(m_slotDecorationPrefab->get_transform()->get_localScale());
        }
    }
    auto makeHint = [&](TE::GameObject* prefab) -> TE::GameObject*
    {
        if (!Alive(prefab))
            return nullptr;
        auto* hint = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
        // The hint takes over this object's layer, so it is drawn with whatever draws the reveal.
        hint->set_layer(get_gameObject()->get_layer());
        SetSorting(hint, kSortingLayer, kHintSortingOrder);
        return hint;
    };
    m_hintFirst = makeHint(m_hintPrefab);
    m_hintSecond = makeHint(m_hintSecondPrefab);
    ShowHint(false);
}

void RewardBoxReveal::add_OnRevealFinished(GameAction* h) { m_onRevealFinished = rt::Combine(m_onRevealFinished, h); }
void RewardBoxReveal::remove_OnRevealFinished(GameAction* h) { m_onRevealFinished = rt::Remove(m_onRevealFinished, h); }
void RewardBoxReveal::add_OnOpenStarted(GameAction* h) { m_onOpenStarted = rt::Combine(m_onOpenStarted, h); }
void RewardBoxReveal::remove_OnOpenStarted(GameAction* h) { m_onOpenStarted = rt::Remove(m_onOpenStarted, h); }

void RewardBoxReveal::Open(int32_t boxType)
{
    // Starts the count of taps and items afresh, which is why it has to be called before the
    // rewards are added.
    m_step = 0;
    m_lastItemIndex = -1;
    if (Alive(m_tapCollider))
        m_tapCollider->set_enabled(true);
    m_boxType = boxType;
    if (!Alive(m_skeleton))
        return;
    // The asset is changed before Initialize, so the skeleton is set up from the new type's data.
    // A type without an entry keeps the asset it has.
    if (m_skeletonAssets != nullptr && boxType >= 0 && boxType < m_skeletonAssets->Length())
        m_skeleton->skeletonDataAsset = (*m_skeletonAssets)[boxType];
    m_skeleton->Initialize(true);
    auto* handler = rt::NewDelegate<SkeletonEventHandler, &RewardBoxReveal::OnAnimationEvent>(this);
    // Removing before adding keeps a single subscription however often Open is called; two would
    // double each sound and burst.
    m_skeleton->remove_Event(handler);
    m_skeleton->add_Event(handler);
}

void RewardBoxReveal::OnDisable()
{
    // Disabling cuts off the animation events. They come back with the next Open, not by enabling
    // alone.
    if (Alive(m_skeleton))
        m_skeleton->remove_Event(rt::NewDelegate<SkeletonEventHandler, &RewardBoxReveal::OnAnimationEvent>(this));
}

void RewardBoxReveal::PlayIntro()
{
    // A reveal without its skeleton (or intro) goes straight to idling.
    if (!Alive(m_skeleton) || m_introAnimation == nullptr || !m_skeleton->HasAnimation(m_introAnimation))
    {
        OnIntroComplete(0, nullptr);
        return;
    }
    // Subscribes before the intro starts, so that its completion cannot be missed.
    m_skeleton->add_Complete(rt::NewDelegate<SkeletonTrackHandler, &RewardBoxReveal::OnIntroComplete>(this));
    m_skeleton->SetAnimation(0, m_introAnimation, false);
}

void RewardBoxReveal::OnIntroComplete(int32_t, rt::String*)
{
    if (Alive(m_skeleton))
    {
        // Has to go before the idle animation starts: that one loops, and each completed round
        // would otherwise call this method and start another hint.
        m_skeleton->remove_Complete(rt::NewDelegate<SkeletonTrackHandler, &RewardBoxReveal::OnIntroComplete>(this));
        if (m_idleAnimation != nullptr)
            m_skeleton->SetAnimation(0, m_idleAnimation, true);
    }
    // From here on Tap is accepted.
    m_ready = true;
    StartCoroutine(HintRoutine());
}

void RewardBoxReveal::ShowHint(bool shown)
{
    SetActive(m_hintFirst, shown);
    SetActive(m_hintSecond, shown);
}

// Waits m_hintDelay, then repeats the hint until Tap clears m_hintRunning. It uses unscaled time,
// so a changed game time scale does not slow it. Hiding the hint at the start also tidies up after
// a routine that Tap stopped halfway.
rt::Iterator RewardBoxReveal::HintRoutine()
{
    m_hintRunning = true;
    ShowHint(false);
    for (float waited = 0.0f; waited < m_hintDelay; waited += TE::Time::get_unscaledDeltaTime())
        co_yield nullptr;
    // The hint's sequence: a short pause, the hint moves up to the anchor in 2.5 s, presses, waits 0.5 s,
    // releases, waits 0.75 s and hides; then again, while the hint runs.
    const TE::Vector3 to = Alive(m_hintAnchor) ? m_hintAnchor->get_position() : get_transform()->get_position();
    // The path starts 21 units below the anchor and goes straight up.
    const TE::Vector3 from{to.x, to.y - 21.0f, to.z};
    while (m_hintRunning)
    {
        float t = 0.0f;
        // One round lasts 0.1 + 2.5 + 0.5 + 0.75 = 3.85 seconds. Testing m_hintRunning here too
        // ends the round at the next step and not after its full length.
        for (; m_hintRunning && t < 3.85f; t += TE::Time::get_unscaledDeltaTime())
        {
            ShowHint(t >= 0.1f);
            // Progress along the path, held between 0 and 1: t = 1.35 gives 0.5, which is 10.5
            // units below the anchor, and from t = 2.6 on the hint stays at the anchor.
            const float k = std::min(std::max((t - 0.1f) / 2.5f, 0.0f), 1.0f);
            if (Alive(m_hintFirst))
                m_hintFirst->get_transform()->set_position(
                    TE::Vector3{from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k, from.z});
            co_yield nullptr;
        }
        ShowHint(false);
        co_yield nullptr;
    }
    ShowHint(false);
}

// An index beyond the list is silent, so a type may have fewer sounds than steps.
void RewardBoxReveal::PlayStepSound(int32_t index)
{
    rt::List<TE::GameObject*>* sounds = StepSounds(m_gameData, m_boxType);
    if (sounds != nullptr && index >= 0 && index < sounds->get_Count())
        PlayOneShot(sounds->get_Item(index));
}

// Acts on release and ignores the press. With three step animations the first three releases play
// steps 0, 1 and 2, and the fourth opens the box.
void RewardBoxReveal::Tap(bool pressed)
{
    if (pressed || !m_ready)
        return;
    const int32_t steps = m_stepAnimations != nullptr ? m_stepAnimations->Length() : 0;
    if (m_stepAnimations == nullptr || m_step >= steps)
    {
        if (m_openAnimations != nullptr && m_openAnimations->Length() > 0)
        {
            // m_lastItemIndex is the number of counted items less one, so the open animation
            // follows the number of rewards: three items take entry 2. With no items, or more than
            // there are animations, entry 0 is used.
            int32_t index = m_lastItemIndex;
            if (index < 0 || index >= m_openAnimations->Length())
                m_lastItemIndex = index = 0;
            // Remembered for OnOpenEnd, which compares the ended animation with this entry.
            m_openedWith = index;
            // Blocks further taps during and after the opening.
            m_ready = false;
            const bool animated = Alive(m_skeleton) && m_skeleton->HasAnimation((*m_openAnimations)[index]);
            if (animated)
            {
                m_skeleton->SetAnimation(0, (*m_openAnimations)[index], false);
                m_skeleton->add_End(rt::NewDelegate<SkeletonTrackHandler, &RewardBoxReveal::OnOpenEnd>(this));
                // The open animation ends when the next one replaces it: idle is queued after it.
                if (m_idleAnimation != nullptr)
                    m_skeleton->AddAnimation(0, m_idleAnimation, true, 0.0f);
            }
            // m_step now equals the number of steps, so the sound after the last step sound
            // belongs to the opening: with three steps that is index 3.
            PlayStepSound(m_step);
            m_hintRunning = false;
            if (Alive(m_tapCollider))
                m_tapCollider->set_enabled(false);
            // The items receive their signal before OnOpenEnd can run, so those that have to wait
            // are already busy when RevealItems looks at them.
            if (m_onOpenStarted != nullptr)
                m_onOpenStarted->Invoke();
            // Without an animation no end event will come, so the end is called directly. Null as
            // the name passes its comparison.
            if (!animated)
                OnOpenEnd(0, nullptr);
        }
        else if (m_onRevealFinished != nullptr)
            m_onRevealFinished->Invoke();
        return;
    }
    // A tap starts the hint's delay over. Stopping all coroutines does not hit RevealItems, which
    // starts after the opening, when m_ready no longer lets a tap through.
    if (m_hintRunning)
        StopAllCoroutines();
    StartCoroutine(HintRoutine());
    if (Alive(m_skeleton))
        m_skeleton->SetAnimation(0, (*m_stepAnimations)[m_step], false);
    PlayStepSound(m_step);
    // Raised after use, since the animation and the sound both take the step's old number.
    ++m_step;
}

void RewardBoxReveal::OnOpenEnd(int32_t, rt::String* animation)
{
    // Only the end of the open animation that played counts.
    if (animation != nullptr && m_openAnimations != nullptr && m_openedWith >= 0 &&
        !rt::StringEquals(animation, (*m_openAnimations)[m_openedWith]))
        return;
    // Removed at the first matching end, so one opening is reported and collected once.
    if (Alive(m_skeleton))
        m_skeleton->remove_End(rt::NewDelegate<SkeletonTrackHandler, &RewardBoxReveal::OnOpenEnd>(this));
    // Reports before collecting, so the end controls can appear while duplicates are still being
    // turned into currency.
    if (m_onRevealFinished != nullptr)
        m_onRevealFinished->Invoke();
    StartCoroutine(RevealItems());
}

// Handles the waiting items strictly one after another: wait until idle, collect, count down from
// 2, stop the particles, uncover the slot. Items that do not wait are passed over, but slot still
// advances with i, so it keeps matching the item's place in the list.
rt::Iterator RewardBoxReveal::RevealItems()
{
    int32_t slot = 0;
    for (int32_t i = 0; i < m_rewardItems->get_Count(); ++i, ++slot)
    {
        RewardBoxItem* item = m_rewardItems->get_Item(i);
        if (!Alive(item) || !item->m_waitForIdle)
            continue;
        while (item->m_busy)
            co_yield nullptr;
        item->Collect();
        ++m_collectedItems;
        for (float t = 2.0f; t > 0.0f; t -= GameTime::get_TimeScaleSetting())
            co_yield nullptr;
        if (Alive(item->m_particles))
            item->m_particles->Stop(true);
        if (slot < m_slotCount)
            if (TE::Transform* anchor = (*m_slotAnchors)[slot]; Alive(anchor))
                for (int32_t c = anchor->get_childCount() - 1; c >= 0; --c)
                    anchor->GetChild(c)->get_gameObject()->SetActive(true);
    }
}

// Reacts to named events within the skeleton's animations, so sounds and particles follow the
// animation's own timing. Names not in kEventNames are ignored.
void RewardBoxReveal::OnAnimationEvent(int32_t, rt::String*, rt::String* eventName)
{
    const std::string name = rt::StringToUtf8(eventName);
    GameData* data = m_gameData;
    if (name == kEventNames[0])
        PlayRandom(data != nullptr ? data->m_boxEventSoundsA : nullptr, true);
    else if (name == kEventNames[1])
    {
        PlayRandom(data != nullptr ? data->m_boxEventSoundsB : nullptr, true);
        // The burst: that many pieces thrown from the box.
        for (int32_t i = 0; Alive(m_burstPrefab) && i < m_burstCount; ++i)
            TE::Object::Instantiate(m_burstPrefab, get_transform()->get_position(), TE::Quaternion::get_identity());
    }
    else if (name == kEventNames[2])
    {
        // Emits five particles and plays one random sound from this object's own array. The array
        // is copied into a list because PlayRandom takes one.
        if (Alive(m_eventParticlesA))
            m_eventParticlesA->Emit(5);
        if (m_eventSounds != nullptr)
        {
            auto* list = rt::NewObject<rt::List<TE::GameObject*>>();
            for (int32_t i = 0; i < m_eventSounds->Length(); ++i)
                list->Add((*m_eventSounds)[i]);
            PlayRandom(list, true);
        }
    }
    else if (name == kEventNames[3])
    {
        // Unlike the other events, this sound is not moved to the camera.
        PlayRandom(data != nullptr ? data->m_boxEventSoundsC : nullptr, false);
        if (Alive(m_eventParticlesB))
            m_eventParticlesB->Emit(1);
    }
}

// Builds a slot from a background, an optional text and the item's model, and returns the
// background object. Unusable arguments give null and change nothing. The background index is a
// part's rarity or 0 for other rewards, so m_slotBackgrounds needs entries 0 to 3 to show all
// rarities.
TE::GameObject* RewardBoxReveal::AddRewardItem(int32_t slot, TE::GameObject* itemPrefab, rt::String* text,
                                               int32_t background, bool waitForIdle, bool counted)
{
    if (slot < 0 || slot >= m_slotCount || !Alive(itemPrefab) || m_slotBackgrounds == nullptr || background < 0 ||
        background >= m_slotBackgrounds->Length() || !Alive((*m_slotBackgrounds)[background]))
        return nullptr;
    TE::GameObject* backgroundPrefab = (*m_slotBackgrounds)[background];
    auto* placed = rt::As<TE::GameObject>(TE::Object::Instantiate(backgroundPrefab));
    if (!Alive(placed))
        return nullptr;
    if (TE::Transform* anchor = (*m_slotAnchors)[slot]; Alive(anchor))
        placed->get_transform()->SetParent(anchor, false);
    placed->get_transform()->set_localPosition(TE::Vector3{});
    placed->get_transform()->set_localScale(backgroundPrefab->get_transform()->get_localScale());
    RewardBoxItem* item = placed->GetComponent<RewardBoxItem>();
    if (Alive(item) && counted)
    {
        // Set before the item joins the list, because OnSignal and RevealItems both act on it.
        item->m_waitForIdle = waitForIdle;
        item->Init(this);
        m_rewardItems->Add(item);
    }
    if (TE::GameObject* label = ChildObject(placed->get_transform(), kTextChild); Alive(label))
    {
        // An empty text hides the label, so rewards without an amount show no placeholder.
        if (text == nullptr || rt::StringToUtf8(text).empty())
            label->SetActive(false);
        else if (TE::TextMesh* mesh = label->GetComponent<TE::TextMesh>(); Alive(mesh))
            mesh->set_text(text);
    }
    auto* model = rt::As<TE::GameObject>(TE::Object::Instantiate(itemPrefab));
    if (Alive(model))
    {
        // The model goes under the item's reference point if there is one, else straight under the
        // background. Its z of -0.5 sets it apart from the background.
        TE::Transform* parent = Alive(item) && Alive(item->m_reference) ? item->m_reference : placed->get_transform();
        model->get_transform()->SetParent(parent, false);
        model->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, -0.5f});
        model->get_transform()->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
        SetSorting(model, kSortingLayer, 1);
    }
    // Uncounted items stay out of this number, so a hidden currency item does not change which
    // open animation Tap picks.
    if (counted)
        ++m_lastItemIndex;
    return placed;
}

// Lays a second, inactive item into a slot that already has a counted one. It is neither listed
// nor given an owner, so RevealItems does not collect it; it just appears when the slot is
// uncovered.
void RewardBoxReveal::AddHiddenItem(int32_t slot, TE::GameObject* itemPrefab, rt::String* text)
{
    if (slot < 0 || slot >= m_rewardItems->get_Count())
        return;
    if (TE::GameObject* placed = AddRewardItem(slot, itemPrefab, text, 0, false, false))
        placed->SetActive(false);
}

rt::Iterator RewardBoxReveal::PlayAnimationDelayed(SkeletonAnimation* skeleton, rt::String* name, float delay)
{
    // Waits in unscaled time. A delay of 0 or less plays at once, and the skeleton is tested after
    // the wait because it may be gone by then.
    for (float waited = 0.0f; waited < delay; waited += TE::Time::get_unscaledDeltaTime())
        co_yield nullptr;
    if (Alive(skeleton))
        skeleton->SetAnimation(0, name, false);
}

// ---------------------------------------------------------------------------------------------------------
// Registration

void RewardBoxItem::RegisterClass(rt::Image* image)
{
    using I = RewardBoxItem;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // State that belongs to one showing is kept out of serialization; the public fields describe
    // the prefab.
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<I, TE::MonoBehaviour>(image, game::kGameNamespace, "RewardBoxItem", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(I, m_reference, Pub)
        .TORVO_RT_FIELD(I, m_waitForIdle, Pub)
        .TORVO_RT_FIELD(I, m_effectPrefab, Pub)
        .TORVO_RT_FIELD(I, m_owner, Priv)
        .TORVO_RT_FIELD(I, m_particles, Pub)
        .TORVO_RT_FIELD(I, m_revealStyle, Pub)
        .TORVO_RT_FIELD(I, m_onShown, Priv)
        .TORVO_RT_FIELD(I, m_busy, Priv)
        .TORVO_RT_FIELD(I, m_skeleton, Priv)
        .TORVO_RT_FIELD(I, m_effectSkeleton, Priv)
        .TORVO_RT_FIELD(I, m_effectInstance, Priv)
        .TORVO_RT_FIELD(I, m_collected, Priv)
        .constructor<&I::Ctor>()
        .TORVO_RT_METHOD(I, Awake)
        .TORVO_RT_METHOD(I, OnEnable)
        .TORVO_RT_METHOD(I, Init)
        .TORVO_RT_METHOD(I, WaitUntilIdle)
        .TORVO_RT_METHOD(I, Collect)
        .TORVO_RT_METHOD(I, OnSignal)
        .TORVO_RT_METHOD(I, OnStyleEnd)
        .TORVO_RT_METHOD(I, OnEffectEnd)
        .TORVO_RT_METHOD(I, get_Reference)
        .TORVO_RT_METHOD(I, get_WaitForIdle)
        .TORVO_RT_METHOD(I, set_WaitForIdle)
        .TORVO_RT_METHOD(I, get_Particles)
        .TORVO_RT_METHOD(I, get_RevealStyle)
        .TORVO_RT_METHOD(I, add_OnShown);
}

// OnRefreshBody and OnReleaseBody are registered as virtual under the names OnRefresh and
// OnRelease, so the registered names differ from the C++ ones. Callbacks used through delegates,
// such as OnIntroComplete and OnOpenEnd, are listed as well.
void RewardBoxReveal::RegisterClass(rt::Image* image)
{
    using R = RewardBoxReveal;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<R, HudElement>(image, game::kGameNamespace, "RewardBoxReveal", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_skeletonAssets, Pub)
        .TORVO_RT_FIELD(R, m_hintPrefab, Pub)
        .TORVO_RT_FIELD(R, m_hintSecondPrefab, Pub)
        .TORVO_RT_FIELD(R, m_hintAnchor, Pub)
        .TORVO_RT_FIELD(R, m_burstPrefab, Pub)
        .TORVO_RT_FIELD(R, m_slotBackgrounds, Pub)
        .TORVO_RT_FIELD(R, m_slotDecorationPrefab, Pub)
        .TORVO_RT_FIELD(R, m_hintDelay, Pub)
        .TORVO_RT_FIELD(R, m_introAnimation, Pub)
        .TORVO_RT_FIELD(R, m_idleAnimation, Pub)
        .TORVO_RT_FIELD(R, m_stepAnimations, Pub)
        .TORVO_RT_FIELD(R, m_openAnimations, Pub)
        .TORVO_RT_FIELD(R, m_slotCount, Pub)
        .TORVO_RT_FIELD(R, m_eventParticlesA, Pub)
        .TORVO_RT_FIELD(R, m_eventParticlesB, Pub)
        .TORVO_RT_FIELD(R, m_eventSounds, Pub)
        .TORVO_RT_FIELD(R, m_skeleton, Priv)
        .TORVO_RT_FIELD(R, m_tapCollider, Priv)
        .TORVO_RT_FIELD(R, m_gameData, Priv)
        .TORVO_RT_FIELD(R, m_slotAnchors, Priv)
        .TORVO_RT_FIELD(R, m_slotSecondAnchors, Priv)
        .TORVO_RT_FIELD(R, m_rewardItems, Priv)
        .TORVO_RT_FIELD(R, m_hintFirst, Priv)
        .TORVO_RT_FIELD(R, m_hintSecond, Priv)
        .TORVO_RT_FIELD(R, m_hintRunning, Priv)
        .TORVO_RT_FIELD(R, m_ready, Priv)
        .TORVO_RT_FIELD(R, m_step, Priv)
        .TORVO_RT_FIELD(R, m_lastItemIndex, Priv)
        .TORVO_RT_FIELD(R, m_boxType, Priv)
        .TORVO_RT_FIELD(R, m_burstCount, Priv)
        .TORVO_RT_FIELD(R, m_onRevealFinished, Priv)
        .TORVO_RT_FIELD(R, m_onOpenStarted, Priv)
        .TORVO_RT_FIELD(R, m_openedWith, Priv)
        .TORVO_RT_FIELD(R, m_collectedItems, Priv)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Awake)
        .TORVO_RT_METHOD(R, OnDisable)
        .TORVO_RT_METHOD(R, Open)
        .TORVO_RT_METHOD(R, PlayIntro)
        .TORVO_RT_METHOD(R, AddRewardItem)
        .TORVO_RT_METHOD(R, AddHiddenItem)
        .TORVO_RT_METHOD(R, Tap)
        .method<&R::OnRefreshBody>("OnRefresh", V)
        .method<&R::OnReleaseBody>("OnRelease", V)
        .TORVO_RT_METHOD(R, ResetReady)
        .TORVO_RT_METHOD(R, OnIntroComplete)
        .TORVO_RT_METHOD(R, OnOpenEnd)
        .TORVO_RT_METHOD(R, OnAnimationEvent)
        .TORVO_RT_METHOD(R, get_IsReady)
        .TORVO_RT_METHOD(R, get_Step)
        .TORVO_RT_METHOD(R, get_BurstCount)
        .TORVO_RT_METHOD(R, set_BurstCount)
        .TORVO_RT_METHOD(R, add_OnRevealFinished)
        .TORVO_RT_METHOD(R, remove_OnRevealFinished)
        .TORVO_RT_METHOD(R, add_OnOpenStarted)
        .TORVO_RT_METHOD(R, remove_OnOpenStarted)
        .TORVO_RT_METHOD(R, PlayAnimationDelayed, S);
}
