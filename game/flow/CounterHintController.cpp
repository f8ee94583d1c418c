/*
 * Leads a player through two pointer hints, driven by counter events and by a step number that
 * survives restarts. Start creates the pointer, subscribes to the events and calls Begin, which
 * reads the stored step and starts a coroutine that waits for the moment to show a hint. From then
 * on OnCounterChanged moves between the hints, while Update plays the current sequence in a loop.
 * Two numberings run side by side: stored 1, 2 and 3 go with m_phase 2, 3 and 4, and m_phase
 * itself is not saved.
 */
#include "game/flow/CounterHintController.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/ScreenConstants.h"
#include "game/services/StoredCounter.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace counter_hint
{
constexpr int32_t kLocal = 1;
rt::String* Key(const char* key)
{
    return rt::StringNew(key);
}
void StorePhase(int32_t stored)
{
    GameProgress::SetInt(Key(game::kCounterHintPhaseKey), stored, kLocal);
}
} // namespace counter_hint

void CounterHintController::Start()
{
    auto* pointer = rt::Cast<TE::GameObject>(TE::Object::Instantiate(m_pointerPrefab));
    auto* mark = rt::Cast<TE::GameObject>(TE::Object::Instantiate(m_markPrefab));
    TE::Deref(mark)->SetActive(false);
    EventManager::AddListener<StoredCounterChangedEvent>(
        EventManager::Handler<StoredCounterChangedEvent, &CounterHintController::OnCounterChanged>(this));
    StoredCounter::add_Changed(rt::NewDelegate<GameAction, &CounterHintController::MarkFirstStepDone>(this));
    // The pointer has to exist before Begin: the sequences built there take it as an argument, and
    // Begin hides it at once.
    m_pointer = rt::NewObject<TutorialPointer>(pointer, mark);
    Begin();
}

// Undoes both subscriptions with delegates built anew from the same object and methods as in
// Start, so a handler changed there has to change here too.
void CounterHintController::OnDestroy()
{
    StoredCounter::remove_Changed(
        rt::NewDelegate<GameAction, &CounterHintController::MarkFirstStepDone>(this));
    EventManager::RemoveListener<StoredCounterChangedEvent>(
        EventManager::Handler<StoredCounterChangedEvent, &CounterHintController::OnCounterChanged>(this));
}

void CounterHintController::Begin()
{
    if (m_started)
        return;
    // Stored 0 to 2 still has hints to show, 3 means the hint is complete and the object is
    // destroyed, and another value leaves the object idle with its pointer hidden by Update.
    const int32_t stored =
        GameProgress::GetInt(counter_hint::Key(game::kCounterHintPhaseKey), 0, counter_hint::kLocal, nullptr);
    if (stored >= 0 && stored <= 2)
    {
        // Both are built even when resuming at the second hint, because counter reason 2 can send
        // the player back to the first.
        m_sequenceA = BuildSequenceA();
        m_sequenceB = BuildSequenceB();
        m_pointer->SetVisible(false);
        if (stored == 0)
        {
            // The first step may be on record while the stored phase is still 0; MarkFirstStepDone
            // then raises the phase to 1 and sets the flag that get_IsReady tests. Without the
            // record the intro appears, and the flag waits for the counter's Changed callback.
            if (GameProgress::GetBool(counter_hint::Key(game::kCounterHintFirstStepKey), false,
                                      counter_hint::kLocal, nullptr))
                MarkFirstStepDone();
            else
            {
                auto* data = rt::Cast<GameData>(get_GameData());
                auto* intro = rt::Cast<TE::GameObject>(
                    TE::Object::Instantiate(TE::Deref(data)->m_counterHintIntroPrefab));
                TE::Deref(intro)->get_transform()->set_position(TE::Vector3{0.0f, 0.0f, -5.0f});
            }
            StartCoroutine(
                WaitUntil(rt::NewDelegate<HintCondition, &CounterHintController::get_IsReady>(this),
                          rt::NewDelegate<GameAction, &CounterHintController::ShowFirstHint>(this)));
        }
        else
        {
            // Resumed runs wait only for the counter to be used: m_firstStepDone is not restored
            // on this path, so get_IsReady could hold the hint back.
            StartCoroutine(WaitUntil(
                rt::NewDelegate<HintCondition, &CounterHintController::IsCounterUsed>(this),
                stored == 1 ? rt::NewDelegate<GameAction, &CounterHintController::ShowFirstHint>(this)
                            : rt::NewDelegate<GameAction, &CounterHintController::ShowSecondHint>(this)));
        }
    }
    else if (stored == 3)
        TE::Object::Destroy(get_gameObject());
    m_started = true;
}

rt::Iterator CounterHintController::WaitUntil(HintCondition* condition, GameAction* action)
{
    // Tested before the first yield, so a condition that already holds runs the action without
    // waiting a frame.
    while (!condition->Invoke())
        co_yield nullptr;
    action->Invoke();
}

void CounterHintController::SetPhase(int32_t phase)
{
    // Repeating the current phase must not restart its sequence from the beginning.
    if (phase == m_phase)
        return;
    m_phase = phase;
    if (phase == 4)
        m_running = false;
    else if (phase == 2 || phase == 3)
    {
        m_current = phase == 2 ? m_sequenceA : m_sequenceB;
        m_current->Start();
        m_running = true;
    }
}

void CounterHintController::MarkFirstStepDone()
{
    GameProgress::SetBool(counter_hint::Key(game::kCounterHintFirstStepKey), true, counter_hint::kLocal);
    // The counter's owner notifies on every addition: a later step already reached is kept.
    if (GameProgress::GetInt(counter_hint::Key(game::kCounterHintPhaseKey), 0, counter_hint::kLocal,
                             nullptr) < 1)
        counter_hint::StorePhase(1);
    // Set in memory as well, because the waiting coroutine polls this flag and not the store.
    m_firstStepDone = true;
}

void CounterHintController::OnCounterChanged(StoredCounterChangedEvent event)
{
    switch (event.reason)
    {
    case 1:
        m_counterUsed = true;
        break;
    case 2:
        if (m_phase == 3)
        {
            // Takes the player back: stored 2 becomes 1, so a restart also resumes at the first
            // hint.
            counter_hint::StorePhase(1);
            SetPhase(2);
        }
        break;
    case 3:
        if (m_phase == 2)
        {
            counter_hint::StorePhase(2);
            SetPhase(3);
        }
        break;
    case 5:
        if (m_phase == 3)
        {
            // With 3 stored, the next run's Begin destroys the object; in this run phase 4 only
            // stops the sequence, and Update then hides the pointer.
            counter_hint::StorePhase(3);
            SetPhase(4);
        }
        break;
    default:
        break;
    }
}

void CounterHintController::Update()
{
    if (m_running)
    {
        m_current->Update();
        if (m_current->get_IsFinished())
            m_current->Start();
    }
    else
        m_pointer->SetVisible(false);
}

ActionSequence* CounterHintController::BuildSequenceA()
{
    return BuildSequence(game::kCounterHintTargetA, game::kCounterHintRiseA);
}

ActionSequence* CounterHintController::BuildSequenceB()
{
    return BuildSequence(game::kCounterHintTargetB, game::kCounterHintRiseB);
}

ActionSequence* CounterHintController::BuildSequence(const char* targetName, float rise)
{
    // The target is looked up by name and its position read once, so it has to be in the scene
    // when Begin runs, and a later move is not followed. With a target at y 2 and a rise of 0.5
    // the pointer slides from y 1.5 up to 2.
    TE::GameObject* target = TE::GameObject::Find(rt::StringNew(targetName));
    const TE::Vector3 at = TE::Deref(target)->get_transform()->get_position();
    auto* path = rt::NewObject<rt::List<TE::Vector3>>();
    path->Add(at - TE::Vector3{0.0f, rise, 0.0f});
    path->Add(at);
    auto* sequence = rt::NewObject<ActionSequence>(m_pointer);
    sequence->Add(rt::NewObject<WaitAction>(0.1f));
    sequence->Add(rt::NewObject<MoveAction>(path, 2.5f));
    sequence->Add(rt::NewObject<PressAction>());
    sequence->Add(rt::NewObject<WaitAction>(0.5f));
    sequence->Add(rt::NewObject<ReleaseAction>());
    sequence->Add(rt::NewObject<WaitAction>(0.75f));
    sequence->Add(rt::NewObject<HideAction>());
    return sequence;
}

void CounterHintController::RegisterClass(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::RegisterDelegate<HintCondition>(image, ns, "HintCondition");
    using C = CounterHintController;
    rt::ClassBuilder<C, GameBehaviour>(image, ns, "CounterHintController",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_pointerPrefab, P)
        .TORVO_RT_FIELD(C, m_markPrefab, P)
        .TORVO_RT_FIELD(C, m_pointer, P)
        .TORVO_RT_FIELD(C, m_sequenceA, P)
        .TORVO_RT_FIELD(C, m_sequenceB, P)
        .TORVO_RT_FIELD(C, m_current, P)
        .TORVO_RT_FIELD(C, m_phase, P)
        .TORVO_RT_FIELD(C, m_running, P)
        .TORVO_RT_FIELD(C, m_started, P)
        .TORVO_RT_FIELD(C, m_firstStepDone, P)
        .TORVO_RT_FIELD(C, m_counterUsed, P)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, OnDestroy)
        .TORVO_RT_METHOD(C, Update)
        .TORVO_RT_METHOD(C, OnCounterChanged)
        .TORVO_RT_METHOD(C, SetPhase)
        .TORVO_RT_METHOD(C, MarkFirstStepDone)
        .TORVO_RT_METHOD(C, get_IsReady)
        .TORVO_RT_METHOD(C, IsCounterUsed)
        .TORVO_RT_METHOD(C, ShowFirstHint)
        .TORVO_RT_METHOD(C, ShowSecondHint);
}
