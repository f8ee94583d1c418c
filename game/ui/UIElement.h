// The base of the game's screen elements: a press look and a release look that each element may
// override, overridable start and per-frame steps, and the hierarchy refresh that runs the look on
// every enclosing element first (outermost first). HudElement is the base of the HUD's buttons.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct UIElement : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    void OnPressLook() { rt::Virtual<&UIElement::OnPressLookBody>(this); }
    void OnPressLookBody() {}
    void OnReleaseLook() { rt::Virtual<&UIElement::OnReleaseLookBody>(this); }
    void OnReleaseLookBody() {}
    void ElementStart() { rt::Virtual<&UIElement::ElementStartBody>(this); }
    void ElementStartBody() {}
    void ElementUpdate() { rt::Virtual<&UIElement::ElementUpdateBody>(this); }
    void ElementUpdateBody() {}

    // The nearest element on an enclosing object (the parent chain), or null.
    UIElement* EnclosingElement();
    // The press look of every enclosing element, outermost first, then the element's own.
    static void RefreshHierarchy(UIElement* element);
    // The same with the release look.
    static void ReleaseHierarchy(UIElement* element);
};

struct HudElement : UIElement
{
    void Ctor() { UIElement::Ctor(); }
};

void RegisterUIElementClasses(rt::Image* image);
