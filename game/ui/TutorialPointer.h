// The tutorial pointer and the action sequences that drive it: an animated hand with a press effect,
// and small actions (wait, move along a curved path, press, release, hide) run one after the other, one
// step per frame, in real (unscaled) time so demonstrations also run while the game is paused.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

// Called on every press of a tutorial pointer (multicast, in the order of attachment).
struct PointerPressedHandler : rt::TypedDelegate<void()>
{
};

struct TutorialPointer : rt::Object
{
    using PressedHandler = PointerPressedHandler;

    static constexpr float kPressScale = 0.85f;
    static constexpr float kReleaseScale = 1.05f;
    // The press effect hides itself this long (real time) after a press.
    static constexpr float kPressEffectSeconds = 0.5f;

    TorvoEngine::GameObject* m_hand;
    TorvoEngine::GameObject* m_pressEffect; // may be null
    float m_pressTime;                      // real seconds since the last press
    bool m_pressShowing;                    // the press effect is shown and waits to be hidden
    PressedHandler* m_pressed;

    // Keeps both objects; the hand starts at scale zero, invisible until a sequence starts.
    void Ctor(TorvoEngine::GameObject* hand, TorvoEngine::GameObject* pressEffect);
    void set_Pressed(PressedHandler* handler) { m_pressed = handler; }
    void SetPosition(float x, float y, float z);
    void SetPositionV(TorvoEngine::Vector3 position) { SetPosition(position.x, position.y, position.z); }
    // Activates or deactivates the hand; hiding also hides the press effect.
    void SetVisible(bool visible);
    // Scale 0.85, the press effect shown at the hand, the pressed handler told.
    void Press();
    // Scale 1.05.
    void Release();
    // Counts the press time and hides the press effect once 0.5 s have passed.
    void Update();
};

// One step of a demonstration. Begin starts (or restarts) it, Update runs once per frame, and the
// sequence moves on when get_IsDone answers true.
struct PointerAction : rt::Object
{
    TutorialPointer* m_pointer;
    bool m_done;

    void Ctor() {}
    void Begin() { rt::Virtual<&PointerAction::BeginBody>(this); }
    void Update() { rt::Virtual<&PointerAction::UpdateBody>(this); }
    bool get_IsDone() { return rt::Virtual<&PointerAction::get_IsDoneBody>(this); }
    void BeginBody() {}
    void UpdateBody() {}
    bool get_IsDoneBody() { return m_done; }
};

struct HideAction : PointerAction
{
    void Ctor() {}
    void BeginBody();
};

struct PressAction : PointerAction
{
    void Ctor() {}
    void BeginBody();
};

struct ReleaseAction : PointerAction
{
    void Ctor() {}
    void BeginBody();
};

// Done on the first frame whose accumulated real time is strictly past the duration.
struct WaitAction : PointerAction
{
    float m_duration;
    float m_elapsed;

    void Ctor(float duration) { m_duration = duration; }
    void BeginBody();
    void UpdateBody();
};

// Glides the hand along a Catmull-Rom curve through the path's points with an eased speed; done on the
// first frame whose accumulated real time reaches the duration.
struct MoveAction : PointerAction
{
    float m_duration;
    float m_elapsed;
    rt::List<TorvoEngine::Vector3>* m_path;

    void Ctor(rt::List<TorvoEngine::Vector3>* path, float duration);
    void BeginBody();
    void UpdateBody();
    // The path parameter after `elapsed` of `duration`: half an ease-in-out, half linear; not clamped.
    static float PathParameter(float elapsed, float duration);
};

struct ActionSequence : rt::Object
{
    TutorialPointer* m_pointer;
    rt::List<PointerAction*>* m_actions;
    int32_t m_index;
    bool m_finished;

    void Ctor(TutorialPointer* pointer);
    void Add(PointerAction* action);
    // The release pose, then action 0 begins; an empty sequence never finishes.
    void Start();
    void Update();
    bool get_IsFinished() { return m_finished; }
};

// The point of a path at parameter t: uniform Catmull-Rom between the points around index floor(n t),
// the indexes clamped to the path (n = points - 1); the origin for an empty path.
TorvoEngine::Vector3 SplinePoint(rt::List<TorvoEngine::Vector3>* path, float t);

void RegisterTutorialPointerClasses(rt::Image* image);
