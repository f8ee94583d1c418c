// The game's input manager: one pointer record filled each frame from the first touch or the mouse,
// and the input locks. While any live holder holds a lock, target queries hand out a fresh empty
// record, so the level below a dialog never reacts to the pointer.
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "game/core/Singleton.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct GameObject;
}

// One pointer: the mouse or the first touch.
struct PointerRecord : rt::Object
{
    int32_t phase; // the touch phase, -1 when nothing is pressed
    bool wentDown;
    bool released;
    bool held;
    bool rightDown;
    bool rightReleased;
    bool rightHeld;
    bool doubleTap; // this release came within 0.4 s and 100 pixels of the previous one
    bool overObject;
    bool pressStartedOnObject;
    int32_t fingerId;
    TorvoEngine::GameObject* hitObject;
    TorvoEngine::Vector2 position; // screen pixels

    void Ctor()
    {
        phase = -1;
        fingerId = -1;
    }
};

struct InputLockRegistry : Singleton<InputLockRegistry>
{
    rt::List<rt::Object*>* m_lockHolders;
    rt::List<PointerRecord*>* m_targets;
    int32_t m_inputEnabled;
    float m_lastReleaseTime;
    TorvoEngine::Vector2 m_lastReleasePosition;
    TorvoEngine::Object* m_defaultClickSound; // an AudioClip: the click of buttons without their own

    static inline int32_t s_lockCount = 0;

    void Ctor();
    void Register(rt::Object* holder);
    void Unregister(rt::Object* holder);
    // The tracked record, or a new empty one while a lock is held (holders no longer alive are dropped
    // first).
    PointerRecord* GetActiveTarget() { return GetActiveTargetAt(0); }
    PointerRecord* GetActiveTargetAt(int32_t index);
    void set_InputEnabled(int32_t enabled) { m_inputEnabled = enabled; }
    TorvoEngine::Object* get_DefaultClickSound() { return m_defaultClickSound; }
    // Forgets every record's hit object and resets its over-object flag, phase and right-button flags.
    void CancelPointerTargets();

    // The scene's registry becomes the instance that IsInstantiated reports (a live one stays).
    void Awake();
    void Update();
    void OnDestroy();

    static void RegisterClass(rt::Image* image);

private:
    void DropDeadHolders();
};
