// A relay of one engine message of its object: whoever subscribed to its callback hears it, with the
// relay as the argument (earlier subscribers first).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Delegate.h"

struct EventRelay : TorvoEngine::MonoBehaviour
{
    struct Handler : rt::TypedDelegate<void(EventRelay*)>
    {
    };

    Handler* m_callback;

    // The relayed message: tells the callback when one is set.
    void Raise();
    void add_Callback(Handler* handler);
    void remove_Callback(Handler* handler);

    static void RegisterClass(rt::Image* image);
};
