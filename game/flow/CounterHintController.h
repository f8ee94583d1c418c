// Teaches the stored counter: an animated pointer slides to a first target, presses and releases,
// over and over, later to a second target; the step reached is kept in the progress store, so the
// hint resumes after a restart and never shows again once complete.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/ui/TutorialPointer.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Delegate.h"

struct HintCondition : rt::TypedDelegate<bool()>
{
};

struct CounterHintController : GameBehaviour
{
    TorvoEngine::GameObject* m_pointerPrefab;
    TorvoEngine::GameObject* m_markPrefab;
    TutorialPointer* m_pointer;
    ActionSequence* m_sequenceA;
    ActionSequence* m_sequenceB;
    ActionSequence* m_current;
    int32_t m_phase; // 2 first hint, 3 second hint, 4 finished (0 before any)
    bool m_running;
    bool m_started;
    bool m_firstStepDone;
    bool m_counterUsed;

    void Ctor() { GameBehaviour::Ctor(); }
    void Start();
    void OnDestroy();
    void Update();
    void Begin();
    void OnCounterChanged(StoredCounterChangedEvent event);
    void SetPhase(int32_t phase);
    void MarkFirstStepDone();
    bool get_IsReady() { return m_counterUsed && m_firstStepDone; }
    bool IsCounterUsed() { return m_counterUsed; }
    void ShowFirstHint() { SetPhase(2); }
    void ShowSecondHint() { SetPhase(3); }
    ActionSequence* BuildSequenceA();
    ActionSequence* BuildSequenceB();
    ActionSequence* BuildSequence(const char* targetName, float rise);
    // Each frame: once the condition holds, runs the action and ends. A member, not a static: the
    // function-type check of the sanitized builds cannot place its prologue on a static coroutine.
    rt::Iterator WaitUntil(HintCondition* condition, GameAction* action);

    static void RegisterClass(rt::Image* image);
};
