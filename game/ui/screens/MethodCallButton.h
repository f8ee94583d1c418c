// A HUD button configured by data: it names a target object, the type name of a component on it, a
// method and an optional argument, and calls that method by reflection when activated. It shows a
// pressed look by swapping its renderer for a named child's, can show a pressed-state object made from
// a prefab, plays the common click on release and tells an optional listener about presses.
#pragma once

#include "game/ui/UIElement.h"

namespace TorvoEngine
{
struct GameObject;
struct Component;
} // namespace TorvoEngine

// The receiver of a button's press notifications: (button, value) on press (the second operation
// first) and on release of the pressed look.
struct ButtonListener : rt::Object
{
    static inline rt::Method* s_onPressed = nullptr;
    static inline rt::Method* s_onPressStarted = nullptr;
    static inline rt::Method* s_onReleased = nullptr;

    void OnPressed(rt::Object* button, int32_t value);
    void OnPressStarted(rt::Object* button, int32_t value);
    void OnReleased(rt::Object* button, int32_t value);
};

struct MethodCallButton : HudElement
{
    ButtonListener* m_listener;
    rt::Object* m_userObject;
    int32_t m_buttonValue;
    TorvoEngine::GameObject* m_pressedPrefab;
    float m_pressedScale;
    TorvoEngine::GameObject* m_targetObject;
    rt::String* m_componentName;
    rt::String* m_methodName;
    rt::Object* m_argument;
    bool m_enabledFlag;
    TorvoEngine::Component* m_component;
    void* m_method; // the runtime's method record; never stored
    bool m_takesArgument;
    rt::Array<rt::Object*>* m_argumentArray;
    bool m_highlighted;
    TorvoEngine::GameObject* m_pressedObject;
    bool m_pressed;
    TorvoEngine::GameObject* m_pressedChild;
    bool m_reportedUnresolved;

    static constexpr const char* kPressedChildName = "Pressed";

    void Ctor();
    TorvoEngine::GameObject* get_TargetObject() { return m_targetObject; }
    void set_TargetObject(TorvoEngine::GameObject* value);
    rt::String* get_ComponentName() { return m_componentName; }
    void set_ComponentName(rt::String* value);
    rt::String* get_MethodName() { return m_methodName; }
    void set_MethodName(rt::String* value);
    rt::Object* get_Argument() { return m_argument; }
    void set_Argument(rt::Object* value);
    void set_Listener(ButtonListener* value) { m_listener = value; }
    int32_t get_ButtonValue() { return m_buttonValue; }
    void set_ButtonValue(int32_t value) { m_buttonValue = value; }
    bool IsResolved() { return m_method != nullptr; }

    void Awake();
    // Looks the component and the method up by name; a name that finds nothing is logged once and
    // leaves the button without a method.
    void Resolve();
    void CreatePressedObject();
    void OnInputBody(int32_t kind, rt::Object* data);
    // The activation: calls the resolved method on its component while the target lives.
    void OnRefreshBody() { Invoke(); }
    void Invoke();
    void ShowPressed();
    void ShowReleased();
    void ReleaseVisual();

    static void RegisterClass(rt::Image* image);
};
