/*
 * Plays a looping tap animation over a screen target. Start builds the actor from two prefabs, a
 * Show method builds and starts an action sequence for its target, and Update advances that
 * sequence and restarts it while the hint is showing. Flags in the local progress store decide
 * which hints may still play. Start has to run before a hint is asked for, because without an
 * actor a request does nothing.
 */
#include "game/level/cakerace/HintPointer.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/cakerace/CakeRaceHub.h"
#include "game/ui/LayerUtil.h"
#include "game/ui/TransformUtil.h"
#include "game/ui/TutorialPointer.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
constexpr float kStartWait = 0.1f;
constexpr float kGlideSeconds = 2.5f;
constexpr float kPressSeconds = 0.5f;
constexpr float kAfterReleaseSeconds = 0.75f;

TE::GameObject* InstanceOf(TE::GameObject* prefab)
{
    // An unassigned or destroyed prefab gives null, and the caller tests each instance before it
    // touches it.
    if (!TE::Object::op_Implicit(prefab))
        return nullptr;
    return rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
}
} // namespace

void HintPointer::Ctor()
{
    GameBehaviour::Ctor();
    m_pointerPrefab = nullptr;
    m_tapEffectPrefab = nullptr;
    m_firstTarget = nullptr;
    m_secondHintRoot = nullptr;
    m_actor = nullptr;
    m_showing = false;
    m_sequence = nullptr;
}

bool HintPointer::IsDone(const char* key)
{
    return GameProgress::GetBool(rt::StringNew(key), false, GameProgress::kLocal, nullptr);
}

void HintPointer::SetDone(const char* key)
{
    GameProgress::SetBool(rt::StringNew(key), true, GameProgress::kLocal);
}

void HintPointer::Start()
{
    // With all three hints done the object removes itself before any actor exists, so a late
    // request still ends quietly in Show.
    if (IsDone(kFirstDoneKey) && IsDone(kSecondDoneKey) && IsDone(kThirdDoneKey))
    {
        TE::Object::Destroy(get_gameObject());
        return;
    }
    TE::GameObject* hand = InstanceOf(m_pointerPrefab);
    TE::GameObject* effect = InstanceOf(m_tapEffectPrefab);
    for (TE::GameObject* instance : {hand, effect})
        if (TE::Object::op_Implicit(instance))
        {
            LayerUtil::SetSortingLayerRecursive(instance, rt::StringNew(kSortingLayer), true);
            LayerUtil::SetSortingOrderRecursive(instance, 0, true);
        }
    if (TE::Object::op_Implicit(effect))
        effect->SetActive(false);
    m_actor = rt::NewObject<TutorialPointer>(hand, effect);
    // This follows the creation of the actor because SetShowing passes the visibility on only to
    // an existing one.
    SetShowing(false);
}

void HintPointer::SetShowing(bool visible)
{
    m_showing = visible;
    if (m_actor != nullptr)
        m_actor->SetVisible(visible);
}

void HintPointer::ShowNextHint()
{
    // One call plays at most one hint. The flag is written after the Show call because
    // ShowFirstHint and ShowSecondHint test the same flag and would return early if it were
    // already set. With one race won, the first call handles hint one and the next call hint two.
    if (!IsDone(kFirstDoneKey))
    {
        ShowFirstHint();
        SetDone(kFirstDoneKey);
    }
    else if (!IsDone(kSecondDoneKey) && CakeRaceHub::s_winCount > 0)
    {
        ShowSecondHint();
        SetDone(kSecondDoneKey);
    }
}

void HintPointer::ShowFirstHint()
{
    if (!IsDone(kFirstDoneKey))
        Show(m_firstTarget, kFirstRise);
}

void HintPointer::ShowSecondHint()
{
    if (IsDone(kSecondDoneKey))
        return;
    TE::Transform* target =
        TE::Object::op_Implicit(m_secondHintRoot)
            ? TransformUtil::FindChildRecursive(m_secondHintRoot, rt::StringNew(kSecondTargetName))
            : nullptr;
    Show(target, kSecondRise);
}

void HintPointer::ShowThirdHint(TE::Transform* target)
{
    // This only reads the flag and does not set it, so the hint plays on every call until the key
    // is recorded as done.
    if (!IsDone(kThirdDoneKey))
        Show(target, kThirdRise);
}

void HintPointer::Show(TE::Transform* target, float rise)
{
    // A target that is not there (a screen without the button) shows no hint.
    if (!TE::Object::op_Implicit(target) || m_actor == nullptr)
        return;
    // A new request replaces the running sequence, so the latest target wins.
    m_sequence = BuildTapSequence(target, rise);
    m_sequence->Start();
    SetShowing(true);
}

ActionSequence* HintPointer::BuildTapSequence(TE::Transform* target, float rise)
{
    // The position is read once, so the hand does not follow a target that moves later. For a
    // target at (2, 5, 0) and a rise of 10 the path runs from (2, -5, -1) to (2, 5, -1).
    const TE::Vector3 at = target->get_position();
    const TE::Vector3 back = TE::Vector3::get_back();
    auto* path = rt::NewObject<rt::List<TE::Vector3>>();
    path->Add(at + TE::Vector3::get_down() * rise + back);
    path->Add(at + back);
    auto* sequence = rt::NewObject<ActionSequence>(m_actor);
    // The actions are added in playing order; the waits and the glide add up to 0.1 + 2.5 + 0.5 +
    // 0.75 = 3.85 seconds a round.
    sequence->Add(rt::NewObject<WaitAction>(kStartWait));
    sequence->Add(rt::NewObject<MoveAction>(path, kGlideSeconds));
    sequence->Add(rt::NewObject<PressAction>());
    sequence->Add(rt::NewObject<WaitAction>(kPressSeconds));
    sequence->Add(rt::NewObject<ReleaseAction>());
    sequence->Add(rt::NewObject<WaitAction>(kAfterReleaseSeconds));
    sequence->Add(rt::NewObject<HideAction>());
    return sequence;
}

void HintPointer::Update()
{
    // The sequence is tested as well because SetShowing(true) can be called before any hint has
    // been built.
    if (!m_showing || m_sequence == nullptr)
        return;
    m_sequence->Update();
    // The same sequence object is started again, which repeats the tap until SetShowing(false)
    // stops the updates.
    if (m_sequence->get_IsFinished())
        m_sequence->Start();
}

void HintPointer::RegisterClass(rt::Image* image)
{
    using H = HintPointer;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<H, GameBehaviour>(image, game::kGameNamespace, "HintPointer", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(H, m_pointerPrefab, Pub)
        .TORVO_RT_FIELD(H, m_tapEffectPrefab, Pub)
        .TORVO_RT_FIELD(H, m_firstTarget, Pub)
        .TORVO_RT_FIELD(H, m_secondHintRoot, Pub)
        .TORVO_RT_FIELD(H, m_actor, P)
        .TORVO_RT_FIELD(H, m_showing, P)
        .TORVO_RT_FIELD(H, m_sequence, P)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, Start)
        .TORVO_RT_METHOD(H, Update)
        .TORVO_RT_METHOD(H, SetShowing)
        .TORVO_RT_METHOD(H, ShowNextHint)
        .TORVO_RT_METHOD(H, ShowFirstHint)
        .TORVO_RT_METHOD(H, ShowSecondHint)
        .TORVO_RT_METHOD(H, ShowThirdHint);
}
