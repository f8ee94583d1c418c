// A HUD handle the player pulls to trigger an action: a lever turning about its local z axis or a
// cord sliding along its local up axis. Dragging it past its end stop, or tapping it (which pulls it
// there by itself in about a third of a second), fires it: an engine message to a configured object
// and a sound. Whenever nobody holds it, it eases back to its rest pose. Screens lock it and offset
// its pose to animate it.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/ui/UIElement.h"

namespace TorvoEngine
{
struct Camera;
struct GameObject;
struct Transform;
} // namespace TorvoEngine

struct PullHandle : HudElement
{
    int32_t m_motion;
    TorvoEngine::GameObject* m_messageReceiver;
    rt::String* m_messageName;
    TorvoEngine::Transform* m_handle;
    TorvoEngine::Vector3 m_restPose;
    TorvoEngine::Vector3 m_endPose;
    float m_tapTime;
    float m_dragFactor;
    // Sound prefabs played once at the handle (attached one-shots of the audio manager).
    TorvoEngine::GameObject* m_pullSound;
    TorvoEngine::GameObject* m_triggerSound;
    bool m_dragging;
    bool m_locked;
    TorvoEngine::Vector3 m_lastPointer;
    TorvoEngine::Camera* m_hudCamera;
    float m_pressTime;
    bool m_isPulling;

    static constexpr int32_t kSlide = 0;
    static constexpr int32_t kTurn = 1;
    // The easing's speed back to the rest pose, and the automatic pull's speed (poses per second).
    static constexpr float kEaseRate = 20.0f;
    static constexpr float kPullRate = 3.0f;
    static constexpr const char* kCameraObjectName = "HUDCamera";

    void Ctor();
    void Start();
    // The easing back to rest while nobody holds the handle and it is not locked.
    void Update();
    void OnInputBody(int32_t kind, rt::Object* data);
    // One pointer event with the pointer's screen position.
    void OnPointer(int32_t kind, TorvoEngine::Vector3 screenPoint);
    void SetLocked(bool locked) { m_locked = locked; }
    void SetPoseOffset(TorvoEngine::Vector3 offset);
    bool IsPulling() { return m_isPulling; }
    void Fire();
    // The lever's current angle about z in (-360, 0].
    float CurrentAngle();
    // The automatic pull a tap starts (a coroutine on the handle); null when the handle is locked.
    rt::IEnumerator* PullRoutine();
    // Places the handle at the pose (local position when sliding, local Euler angles when turning).
    void ApplyPose(TorvoEngine::Vector3 pose);
    // The pose between the end pose (t = 0) and the rest pose (t = 1).
    TorvoEngine::Vector3 PoseBetween(float t);

    static void RegisterClass(rt::Image* image);

    // Plays the sound prefab once at the handle (nothing without one or without the audio manager).
    void PlaySound(TorvoEngine::GameObject* prefab);

private:
    TorvoEngine::Vector3 PointerInWorld(TorvoEngine::Vector3 screenPoint);
};

// The automatic pull: the handle locked, one frame, then from the rest pose to the end stop, then fired
// and unlocked.
struct PullHandleRoutine : rt::Object
{
    PullHandle* m_handle;
    float m_t;
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset();
    void Dispose() { m_state = -1; }
};

void RegisterPullHandleClasses(rt::Image* image);
