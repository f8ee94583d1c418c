// The hub of the game's key input, as far as the level uses it: the key event (a handler of the
// engine key code, called for every key pressed) and the per-frame pump that raises it from the
// keys that went down this frame.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Delegate.h"

struct KeyCodeHandler : rt::TypedDelegate<void(int32_t)>
{
};

struct InputListenerHub : TorvoEngine::MonoBehaviour
{
    static inline KeyCodeHandler* s_event2 = nullptr;

    static void add_Event2(KeyCodeHandler* handler) { rt::EventAdd(s_event2, handler); }
    static void remove_Event2(KeyCodeHandler* handler) { rt::EventRemove(s_event2, handler); }
    // Calls the key handlers with the key code.
    static void RaiseEvent2(int32_t key);
    // Raises the key event for the keys the level reacts to that went down this frame.
    void Update();

    static void RegisterClass(rt::Image* image);
};
