/*
 * Binds a button to a method found by name and calls it by reflection, and keeps the button's
 * pressed look and its listener in step with input. Resolve turns the target, component name and
 * method name into m_component and m_method; Awake and each setter of these inputs run it again,
 * and Invoke uses the result. A press switches to the pressed look and notifies the listener,
 * while going back is a separate step through ShowReleased. A null m_method means unresolved,
 * whatever the other cached fields still hold.
 */
#include "game/ui/screens/MethodCallButton.h"

#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/level/MethodReference.h"
#include "game/services/InputLockRegistry.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// False for null and also for an engine object that has been destroyed, which a plain pointer test
// would miss.
bool IsLiveButtonObject(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

bool IsEmptyButtonText(rt::String* text)
{
    return text == nullptr || rt::StringLength(text) == 0;
}

// Switches the renderer alone and leaves the object active. A missing object or one without a
// renderer is passed over, so optional parts need no test at the call.
void SetRendererShown(TE::GameObject* object, bool shown)
{
    if (!IsLiveButtonObject(object))
        return;
    if (auto* renderer = object->GetComponent<TE::Renderer>(); IsLiveButtonObject(renderer))
        renderer->set_enabled(shown);
}
} // namespace

// Goes through the method slot that RegisterClass fills, so the class has to be registered before
// a listener is called; the other two notifications work the same way.
void ButtonListener::OnPressed(rt::Object* button, int32_t value)
{
    rt::Dispatch<void(rt::Object*, int32_t)>(this, s_onPressed, button, value);
}

void ButtonListener::OnPressStarted(rt::Object* button, int32_t value)
{
    rt::Dispatch<void(rt::Object*, int32_t)>(this, s_onPressStarted, button, value);
}

void ButtonListener::OnReleased(rt::Object* button, int32_t value)
{
    rt::Dispatch<void(rt::Object*, int32_t)>(this, s_onReleased, button, value);
}

void MethodCallButton::Ctor()
{
    HudElement::Ctor();
    m_pressedScale = 1.0f;
    m_enabledFlag = true;
}

void MethodCallButton::set_TargetObject(TE::GameObject* value)
{
    m_targetObject = value;
    Resolve();
}

// Looks the new component up with the method name currently set. When both names change, the first
// setter can therefore meet a mismatched pair and use up the single warning.
void MethodCallButton::set_ComponentName(rt::String* value)
{
    m_componentName = value;
    Resolve();
}

void MethodCallButton::set_MethodName(rt::String* value)
{
    m_methodName = value;
    Resolve();
}

// Has to resolve again because the argument array is filled there; without it Invoke would pass
// the former argument.
void MethodCallButton::set_Argument(rt::Object* value)
{
    m_argument = value;
    Resolve();
}

void MethodCallButton::Resolve()
{
    // Cleared first so that each early return below leaves the button unresolved instead of
    // calling the method of a former setup. Inputs that are still missing return without a
    // warning, which lets the setters run in any order.
    m_method = nullptr;
    if (!IsLiveButtonObject(m_targetObject) || IsEmptyButtonText(m_componentName) || IsEmptyButtonText(m_methodName))
        return;
    // The component by its type's name (namespace-qualified, or a class of the game's namespace).
    rt::Class* componentClass = MethodReference::ComponentClass(m_componentName);
    m_component = componentClass != nullptr ? m_targetObject->GetComponent(rt::ClassGetTypeObject(componentClass))
                                            : nullptr;
    rt::Method* method = nullptr;
    // Searches the class of the component actually found, which may derive from the named one. The
    // -1 sets no parameter count; the count is read from the method afterwards.
    if (IsLiveButtonObject(m_component))
        method = rt::ClassGetMethodFromName(rt::ObjectGetClass(m_component), rt::StringToUtf8(m_methodName).c_str(), -1);
    if (method == nullptr)
    {
        // Scene data names the component and the method: a name that finds nothing is reported once.
        if (!m_reportedUnresolved)
        {
            m_reportedUnresolved = true;
            TE::Debug::LogWarning(rt::StringNew(("Method call button " + rt::StringToUtf8(get_gameObject()->get_name()) +
                                                 ": no method " + rt::StringToUtf8(m_methodName) +
                                                 " on a component " + rt::StringToUtf8(m_componentName))
                                                    .c_str()));
        }
        return;
    }
    m_method = method;
    if (rt::MethodGetParameterCount(method) >= 1)
    {
        // The one argument type the button passes: any object.
        m_takesArgument = rt::ClassFromType(rt::MethodGetParameterType(method, 0)) == rt::ClassOf<rt::Object>();
        // Held in a field because Invoke hands the array's storage to the runtime on every call
        // that takes the argument.
        m_argumentArray = rt::NewArray<rt::Object*>(1);
        (*m_argumentArray)[0] = m_argument;
    }
    else
    {
        m_takesArgument = false;
    }
}

void MethodCallButton::Awake()
{
    Resolve();
    ElementStart();
    TE::Transform* child = get_transform()->FindChild(rt::StringNew(kPressedChildName));
    m_pressedChild = IsLiveButtonObject(child) ? child->get_gameObject() : nullptr;
    // Hides the child's renderer so that the button starts with its released look.
    SetRendererShown(m_pressedChild, false);
}

void MethodCallButton::CreatePressedObject()
{
    if (!IsLiveButtonObject(m_pressedPrefab))
        return;
    m_pressedObject = rt::As<TE::GameObject>(TE::Object::Instantiate(m_pressedPrefab));
    // The parent is set before the scale and position because both are relative to it; the copy
    // then sits at the button's origin, inactive until a press.
    TE::Transform* t = TE::Deref(m_pressedObject)->get_transform();
    t->set_parent(get_transform());
    t->set_localScale(TE::Vector3{m_pressedScale, m_pressedScale, 1.0f});
    t->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    m_pressedObject->SetActive(false);
}

void MethodCallButton::OnInputBody(int32_t kind, rt::Object*)
{
    switch (kind)
    {
    case 0:
        m_highlighted = true;
        m_pressed = true;
        if (IsLiveButtonObject(m_pressedObject))
            m_pressedObject->SetActive(true);
        // The listener hears OnPressStarted before the renderers are swapped and OnPressed after,
        // so a handler of the second already finds the pressed look in place.
        if (m_listener != nullptr)
            m_listener->OnPressStarted(this, m_buttonValue);
        ShowPressed();
        if (m_listener != nullptr)
            m_listener->OnPressed(this, m_buttonValue);
        break;
    // The braces are required: without them the later case labels would jump past the initialised
    // locals. Release drops the highlight but leaves m_pressed and the pressed look as they are;
    // ShowReleased takes those back.
    case 1:
    {
        m_highlighted = false;
        UIElement::RefreshHierarchy(this);
        InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance();
        GameAudioManager* audio = GameAudioManager::get_Instance();
        // A missing registry or audio manager makes the release silent, with the refresh above
        // already done.
        if (!TE::Object::RtIsNull(input) && IsLiveButtonObject(audio))
            audio->Play(rt::As<TE::AudioClip>(input->get_DefaultClickSound()));
        break;
    }
    case 2:
        m_highlighted = true;
        break;
    case 3:
        m_highlighted = false;
        break;
    default:
        break;
    }
}

void MethodCallButton::Invoke()
{
    // A target destroyed since the press cancels the call.
    if (!IsLiveButtonObject(m_targetObject) || m_method == nullptr || !IsLiveButtonObject(m_component))
        return;
    auto* method = static_cast<rt::Method*>(m_method);
    // Set by the same Resolve pass that built the array, so once m_method has been checked a true
    // value means the array is there.
    if (m_takesArgument)
        rt::RuntimeInvokeWithArguments(method, m_component, reinterpret_cast<void**>(m_argumentArray->Data()), 1,
                                       nullptr, true);
    else
        rt::RuntimeInvokeWithArguments(method, m_component, nullptr, 0, nullptr, true);
}

void MethodCallButton::ShowPressed()
{
    // Needs the child that Awake looked up, whereas ShowReleased also copes with its absence.
    SetRendererShown(TE::Deref(m_pressedChild), true);
    SetRendererShown(get_gameObject(), false);
}

void MethodCallButton::ShowReleased()
{
    // Runs before the renderers swap back, so the listener gets OnReleased while the pressed child
    // is still showing. The swap itself happens even when no press was pending.
    ReleaseVisual();
    SetRendererShown(m_pressedChild, false);
    SetRendererShown(get_gameObject(), true);
}

void MethodCallButton::ReleaseVisual()
{
    // Lets OnReleased through at most once per press; a second release finds the flag cleared and
    // does nothing.
    if (!m_pressed)
        return;
    // Cleared before the listener is called, so a handler that releases the button again returns
    // at once.
    m_pressed = false;
    if (IsLiveButtonObject(m_pressedObject))
    {
        m_pressedObject->SetActive(false);
        m_pressedObject->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    }
    if (m_listener != nullptr)
        m_listener->OnReleased(this, m_buttonValue);
}

void MethodCallButton::RegisterClass(rt::Image* image)
{
    using L = ButtonListener;
    rt::ClassBuilder<L>(image, game::kGameNamespace, "ButtonListener", rt::TypeAttr::Public | rt::TypeAttr::Interface)
        .abstractMethod<void(rt::Object*, int32_t)>("OnPressed", &L::s_onPressed)
        .abstractMethod<void(rt::Object*, int32_t)>("OnPressStarted", &L::s_onPressStarted)
        .abstractMethod<void(rt::Object*, int32_t)>("OnReleased", &L::s_onReleased);
    using B = MethodCallButton;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // Marks state that is not saved with the scene, such as the resolved method and the argument.
    // That is why Awake has to resolve from the saved target and names.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<B, HudElement>(image, game::kGameNamespace, "MethodCallButton",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_listener, H)
        .TORVO_RT_FIELD(B, m_userObject, H)
        .TORVO_RT_FIELD(B, m_buttonValue, F)
        .TORVO_RT_FIELD(B, m_pressedPrefab, F)
        .TORVO_RT_FIELD(B, m_pressedScale, F)
        .TORVO_RT_FIELD(B, m_targetObject, F)
        .TORVO_RT_FIELD(B, m_componentName, F)
        .TORVO_RT_FIELD(B, m_methodName, F)
        .TORVO_RT_FIELD(B, m_argument, H)
        .TORVO_RT_FIELD(B, m_enabledFlag, F)
        .TORVO_RT_FIELD(B, m_component, H)
        .TORVO_RT_FIELD(B, m_method, H)
        .TORVO_RT_FIELD(B, m_takesArgument, H)
        .TORVO_RT_FIELD(B, m_argumentArray, H)
        .TORVO_RT_FIELD(B, m_highlighted, P)
        .TORVO_RT_FIELD(B, m_pressedObject, H)
        .TORVO_RT_FIELD(B, m_pressed, P)
        .TORVO_RT_FIELD(B, m_pressedChild, H)
        .TORVO_RT_FIELD(B, m_reportedUnresolved, H)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, get_TargetObject)
        .TORVO_RT_METHOD(B, set_TargetObject)
        .TORVO_RT_METHOD(B, get_ComponentName)
        .TORVO_RT_METHOD(B, set_ComponentName)
        .TORVO_RT_METHOD(B, get_MethodName)
        .TORVO_RT_METHOD(B, set_MethodName)
        .TORVO_RT_METHOD(B, get_Argument)
        .TORVO_RT_METHOD(B, set_Argument)
        .TORVO_RT_METHOD(B, set_Listener)
        .TORVO_RT_METHOD(B, get_ButtonValue)
        .TORVO_RT_METHOD(B, set_ButtonValue)
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, Resolve)
        .TORVO_RT_METHOD(B, CreatePressedObject)
        .method<&B::OnInputBody>("OnInput", V)
        .method<&B::OnRefreshBody>("OnRefresh", V)
        .TORVO_RT_METHOD(B, Invoke)
        .TORVO_RT_METHOD(B, ShowPressed)
        .TORVO_RT_METHOD(B, ShowReleased)
        .TORVO_RT_METHOD(B, ReleaseVisual);
}
