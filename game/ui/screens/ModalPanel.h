// A popup panel that is open exactly while its game object is active: opening and closing switch the
// object and raise Opened and Closed; while active it holds an input lock, sits on the input-listener
// stack and closes on the back key. Also the scene's small behaviours beside it: one that deactivates
// a target when an animation clip ends, and one that deactivates its own object.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
struct GameObject;
}

struct ModalPanel : TorvoEngine::MonoBehaviour
{
    struct ClosedHandler : rt::TypedDelegate<void()>
    {
    };
    struct OpenedHandler : rt::TypedDelegate<void()>
    {
    };

    ClosedHandler* m_closed;
    OpenedHandler* m_opened;

    // The back key.
    static constexpr int32_t kBackKey = game::kEscapeKey;

    void Ctor() { MonoBehaviour::Ctor(); }
    void add_Closed(ClosedHandler* handler) { rt::EventAdd(m_closed, handler); }
    void remove_Closed(ClosedHandler* handler) { rt::EventRemove(m_closed, handler); }
    void add_Opened(OpenedHandler* handler) { rt::EventAdd(m_opened, handler); }
    void remove_Opened(OpenedHandler* handler) { rt::EventRemove(m_opened, handler); }
    // Activates the object, then raises Opened; Close deactivates it, then raises Closed (the handlers
    // stay subscribed).
    void Open();
    void Close();
    void OnEnable();
    void OnDisable();
    void OnKey(int32_t key);

    static void RegisterClass(rt::Image* image);
};

struct DeactivateAfterAnimation : TorvoEngine::MonoBehaviour
{
    TorvoEngine::GameObject* m_target;
    rt::String* m_clipName;

    static constexpr const char* kEndFunction = "OnAnimationEnd";

    void Ctor() { MonoBehaviour::Ctor(); }
    // Adds an event at the clip's end (the named clip, or the default one for an empty name) that calls
    // OnAnimationEnd; every start adds one more.
    void Start();
    void OnAnimationEnd();

    static void RegisterClass(rt::Image* image);
};

struct SelfDeactivator : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    void Deactivate();

    static void RegisterClass(rt::Image* image);
};
