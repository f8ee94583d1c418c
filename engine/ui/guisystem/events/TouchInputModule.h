// guisystem.TouchInputModule: the older pointer module that handles touches only or, on a device without
// touch support, fakes one touch from the left mouse button. It sends no navigation, submit, cancel or
// selection-update events. Obsolete, still fully working.
#pragma once

#include "engine/ui/guisystem/events/PointerInputBase.h"

namespace guisystem
{
struct TouchInputModule : PointerInputBase
{
    TorvoEngine::Vector2 previousMousePosition;
    TorvoEngine::Vector2 currentMousePosition;
    bool forceModuleActive;

    static constexpr const char* kComponentMenu = "Event/Touch Input Module";
    static constexpr const char* kObsolete =
        "TouchInputModule is no longer required as Touch input is now handled in StandaloneInputModule.";
    static constexpr const char* kStandaloneObsolete = "allowActivationOnStandalone has been deprecated. Use forceModuleActive instead";
    static constexpr const char* kFakedLine = "Input: Faked";
    static constexpr const char* kTouchLine = "Input: Touch";

    void Ctor() { PointerInputBase::Ctor(); }

    bool get_forceModuleActive() { return forceModuleActive; }
    void set_forceModuleActive(bool value) { forceModuleActive = value; }
    bool get_allowActivationOnStandalone() { return forceModuleActive; }
    void set_allowActivationOnStandalone(bool value) { forceModuleActive = value; }

    static bool UsesFakeTouch();
    void TickOverride();
    bool IsSupportedOverride();
    bool WantsActivationOverride();
    void ProcessFrame();
    void DeactivateOverride() { ClearPointers(); }
    void FakeTouch();
    void ProcessTouches() { ProcessTouchSteps(); }
    void TouchPress(PointerEventRecord* record, bool pressed, bool released)
    {
        TouchPressSteps(record, pressed, released);
    }
    rt::String* ToString();
};

void RegisterTouchInputModuleClasses(rt::Image* image);
} // namespace guisystem
