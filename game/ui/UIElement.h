// The base of the game's screen elements (widgets): the input hook through which the input manager
// hands an element its pointer events, whether the element takes pointers other than the primary
// one, a press notification and a release notification that each element may override, overridable
// start and per-frame steps, and the hierarchy deliveries that run the same hook on the enclosing
// elements first (outermost first). HudElement is the base of the HUD's buttons. RealtimeCountdown
// tells whether a span of real time is still running.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/ClassBuilder.h"

struct UIElement : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    // Default false: only the primary pointer reaches the element.
    bool get_AcceptsSecondaryPointers()
    {
        return rt::Virtual<&UIElement::AcceptsSecondaryPointersBody>(this);
    }
    bool AcceptsSecondaryPointersBody() { return false; }
    // One pointer event: its kind (the input manager's event kinds) and the event record.
    void OnInput(int32_t type, rt::Object* data) { rt::Virtual<&UIElement::OnInputBody>(this, type, data); }
    void OnInputBody(int32_t, rt::Object*) {}
    // The press notification (a button runs its action here) and the release notification.
    void OnRefresh() { rt::Virtual<&UIElement::OnRefreshBody>(this); }
    void OnRefreshBody() {}
    void OnRelease() { rt::Virtual<&UIElement::OnReleaseBody>(this); }
    void OnReleaseBody() {}
    void ElementStart() { rt::Virtual<&UIElement::ElementStartBody>(this); }
    void ElementStartBody() {}
    void ElementUpdate() { rt::Virtual<&UIElement::ElementUpdateBody>(this); }
    void ElementUpdateBody() {}

    // The element of the parent object, or null: an object without an element cuts the chain, so the
    // elements above it are not reached.
    UIElement* EnclosingElement();
    // The pointer event to every enclosing element, outermost first, then to the element's own input.
    static void InputHierarchy(UIElement* element, int32_t type, rt::Object* data);
    // The press notification of every enclosing element, outermost first, then the element's own.
    static void RefreshHierarchy(UIElement* element);
    // The same with the release notification.
    static void ReleaseHierarchy(UIElement* element);
};

struct HudElement : UIElement
{
    void Ctor() { UIElement::Ctor(); }
};

// Whether a span of real (unscaled) time that began when the countdown was made still runs: a paused
// game (time scale 0) still counts down. A span of 0 or less is over at once.
struct RealtimeCountdown : rt::Object
{
    float m_endTime; // real time since start-up at which the span ends

    void Ctor(float seconds);
    bool IsRunning();
};

void RegisterUIElementClasses(rt::Image* image);
