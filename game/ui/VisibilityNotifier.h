// A component that tells its subscribers when its object's renderers become visible or invisible to a
// camera, and when it is enabled or disabled; it does nothing else.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Delegate.h"

struct VisibilityEvent : rt::TypedDelegate<void(bool)>
{
};

struct VisibilityNotifier : TorvoEngine::MonoBehaviour
{
    VisibilityEvent* VisibilityChanged;
    VisibilityEvent* EnabledChanged;

    void Ctor() { MonoBehaviour::Ctor(); }
    void add_VisibilityChanged(VisibilityEvent* h) { VisibilityChanged = rt::Combine(VisibilityChanged, h); }
    void add_EnabledChanged(VisibilityEvent* h) { EnabledChanged = rt::Combine(EnabledChanged, h); }
    void OnBecameVisible() { Raise(VisibilityChanged, true); }
    void OnBecameInvisible() { Raise(VisibilityChanged, false); }
    void OnEnable() { Raise(EnabledChanged, true); }
    void OnDisable() { Raise(EnabledChanged, false); }
    static void Raise(VisibilityEvent* event, bool value)
    {
        if (event != nullptr)
            event->Invoke(value);
    }

    static void RegisterClass(rt::Image* image);
};
