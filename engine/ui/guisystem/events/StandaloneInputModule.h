// guisystem.StandaloneInputModule: mouse, touches and keyboard or joystick navigation at once. Each
// frame while active it sends the selection update, turns the navigation axes and the submit and
// cancel buttons into move, submit and cancel events for the selection, processes every touch and,
// when there was none, the mouse's three buttons and wheel. It applies the initial selection.
#pragma once

#include "engine/ui/guisystem/events/PointerInputBase.h"

namespace guisystem
{
struct StandaloneInputModule : PointerInputBase
{
    float lastMoveTime;
    TorvoEngine::Vector2 lastMoveVector;
    int32_t moveRepeatCount;
    TorvoEngine::Vector2 previousMousePosition;
    TorvoEngine::Vector2 currentMousePosition;
    rt::String* horizontalAxisName;
    rt::String* verticalAxisName;
    rt::String* submitButtonName;
    rt::String* cancelButtonName;
    float actionsPerSecond;
    float repeatDelay;
    bool forceModuleActive;

    // The axes and buttons of the input manager's defaults: a name it does not know reads as nothing.
    static constexpr const char* kDefaultHorizontalAxis = "Horizontal";
    static constexpr const char* kDefaultVerticalAxis = "Vertical";
    static constexpr const char* kDefaultSubmitButton = "Submit";
    static constexpr const char* kDefaultCancelButton = "Cancel";
    static constexpr float kDefaultActionsPerSecond = 10.0f;
    static constexpr float kDefaultRepeatDelay = 0.5f;
    // The obsolete accessors and their messages.
    static constexpr const char* kInputModeObsolete =
        "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.";
    static constexpr const char* kMobileActivationObsolete =
        "allowActivationOnMobileDevice has been deprecated. Use forceModuleActive instead";

    void Ctor();

    rt::String* get_horizontalAxis() { return horizontalAxisName; }
    void set_horizontalAxis(rt::String* value) { horizontalAxisName = value; }
    rt::String* get_verticalAxis() { return verticalAxisName; }
    void set_verticalAxis(rt::String* value) { verticalAxisName = value; }
    rt::String* get_submitButton() { return submitButtonName; }
    void set_submitButton(rt::String* value) { submitButtonName = value; }
    rt::String* get_cancelButton() { return cancelButtonName; }
    void set_cancelButton(rt::String* value) { cancelButtonName = value; }
    float get_inputActionsPerSecond() { return actionsPerSecond; }
    void set_inputActionsPerSecond(float value) { actionsPerSecond = value; }
    float get_repeatDelay() { return repeatDelay; }
    void set_repeatDelay(float value) { repeatDelay = value; }
    bool get_forceModuleActive() { return forceModuleActive; }
    void set_forceModuleActive(bool value) { forceModuleActive = value; }
    int32_t get_inputMode() { return 0; }
    bool get_allowActivationOnMobileDevice() { return forceModuleActive; }
    void set_allowActivationOnMobileDevice(bool value) { forceModuleActive = value; }

    void TickOverride();
    bool IsSupportedOverride();
    bool WantsActivationOverride();
    void ActivateOverride();
    void DeactivateOverride() { ClearPointers(); }
    void ProcessFrame();

    bool SendSelectionUpdate();
    TorvoEngine::Vector2 RawMoveVector();
    bool SendMove();
    bool SendSubmitCancel();
    bool ProcessTouches() { return ProcessTouchSteps(); }
    void TouchPress(PointerEventRecord* record, bool pressed, bool released)
    {
        TouchPressSteps(record, pressed, released);
    }
    void ProcessMouse(int32_t id);
    void MousePress(ButtonFrameRecord* frame);
};

void RegisterStandaloneInputModuleClasses(rt::Image* image);
} // namespace guisystem
