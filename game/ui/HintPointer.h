// The hint pointer and the action-sequence player that drives it: a pointer object and a press mark;
// sequences of steps (wait, move along a path, press, release, hide) played one frame at a time in
// real (unscaled) time, so hints also run while the game is paused.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "platform/runtime/List.h"

struct HintPointer : rt::Object
{
    static constexpr float kPressScale = 0.85f;
    static constexpr float kReleaseScale = 1.05f;
    // The press mark hides itself this long (real time) after a press.
    static constexpr float kMarkSeconds = 0.5f;

    TorvoEngine::GameObject* m_pointer;
    TorvoEngine::GameObject* m_mark;
    float m_markTimeLeft; // real seconds until the mark hides (0: not shown by a press)

    // The pointer starts at scale zero.
    void Ctor(TorvoEngine::GameObject* pointer, TorvoEngine::GameObject* mark);
    void Show();
    // Deactivates the pointer and the mark.
    void Hide();
    void SetPosition(TorvoEngine::Vector3 position);
    TorvoEngine::Vector3 GetPosition();
    // Scale 0.85 and the mark shown at the pointer.
    void PressPose();
    void ReleasePose();
    // Counts the mark's time down and hides it when it ran out.
    void UpdateMark(float realDelta);
};

// One step of a sequence: kind, its seconds, and the path of a move.
struct HintStep : rt::Object
{
    enum Kind : int32_t
    {
        kWait = 0,
        kMovePath = 1,
        kPress = 2,
        kRelease = 3,
        kHide = 4,
    };
    int32_t m_kind;
    float m_seconds;
    rt::List<TorvoEngine::Vector3>* m_points;
    float m_elapsed;
    HintPointer* m_owner;

    static HintStep* Make(int32_t kind, float seconds);
    static HintStep* MovePath(rt::List<TorvoEngine::Vector3>* points, float seconds);
    void Start();
    // Advances the step by the real time of the frame; true once it is done.
    bool Update(float realDelta);
    // The point of the path at fraction t (0 to 1) along a smooth curve through the points.
    TorvoEngine::Vector3 PathPoint(float t);
};

struct ActionSequence : rt::Object
{
    HintPointer* m_owner;
    rt::List<HintStep*>* m_steps;
    int32_t m_index;
    bool m_finished;

    void Ctor(HintPointer* owner);
    void Add(HintStep* step);
    // The release pose, then step 0 starts (an empty sequence is finished at once).
    void Start();
    void Update();
    bool get_IsFinished() { return m_finished; }
};

void RegisterHintPointerClasses(rt::Image* image);
