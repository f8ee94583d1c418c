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
bool IsLiveButtonObject(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

bool IsEmptyButtonText(rt::String* text)
{
    return text == nullptr || rt::StringLength(text) == 0;
}

void SetRendererShown(TE::GameObject* object, bool shown)
{
    if (!IsLiveButtonObject(object))
        return;
    if (auto* renderer = object->GetComponent<TE::Renderer>(); IsLiveButtonObject(renderer))
        renderer->set_enabled(shown);
}
} // namespace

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

void MethodCallButton::set_Argument(rt::Object* value)
{
    m_argument = value;
    Resolve();
}

void MethodCallButton::Resolve()
{
    m_method = nullptr;
    if (!IsLiveButtonObject(m_targetObject) || IsEmptyButtonText(m_componentName) || IsEmptyButtonText(m_methodName))
        return;
    // The component by its type's name (namespace-qualified, or a class of the game's namespace).
    rt::Class* componentClass = MethodReference::ComponentClass(m_componentName);
    m_component = componentClass != nullptr ? m_targetObject->GetComponent(rt::ClassGetTypeObject(componentClass))
                                            : nullptr;
    rt::Method* method = nullptr;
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
    SetRendererShown(m_pressedChild, false);
}

void MethodCallButton::CreatePressedObject()
{
    if (!IsLiveButtonObject(m_pressedPrefab))
        return;
    m_pressedObject = rt::As<TE::GameObject>(TE::Object::Instantiate(m_pressedPrefab));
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
        if (m_listener != nullptr)
            m_listener->OnPressStarted(this, m_buttonValue);
        ShowPressed();
        if (m_listener != nullptr)
            m_listener->OnPressed(this, m_buttonValue);
        break;
    case 1:
    {
        m_highlighted = false;
        UIElement::RefreshHierarchy(this);
        InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance();
        AudioManager* audio = AudioManager::get_Instance();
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
    if (m_takesArgument)
        rt::RuntimeInvokeWithArguments(method, m_component, reinterpret_cast<void**>(m_argumentArray->Data()), 1,
                                       nullptr, true);
    else
        rt::RuntimeInvokeWithArguments(method, m_component, nullptr, 0, nullptr, true);
}

void MethodCallButton::ShowPressed()
{
    SetRendererShown(TE::Deref(m_pressedChild), true);
    SetRendererShown(get_gameObject(), false);
}

void MethodCallButton::ShowReleased()
{
    ReleaseVisual();
    SetRendererShown(m_pressedChild, false);
    SetRendererShown(get_gameObject(), true);
}

void MethodCallButton::ReleaseVisual()
{
    if (!m_pressed)
        return;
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
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<B, HudElement>(image, game::kGameNamespace, "MethodCallButton",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_listener", &B::m_listener, H)
        .field("m_userObject", &B::m_userObject, H)
        .field("m_buttonValue", &B::m_buttonValue, F)
        .field("m_pressedPrefab", &B::m_pressedPrefab, F)
        .field("m_pressedScale", &B::m_pressedScale, F)
        .field("m_targetObject", &B::m_targetObject, F)
        .field("m_componentName", &B::m_componentName, F)
        .field("m_methodName", &B::m_methodName, F)
        .field("m_argument", &B::m_argument, H)
        .field("m_enabledFlag", &B::m_enabledFlag, F)
        .field("m_component", &B::m_component, H)
        .field("m_method", &B::m_method, H)
        .field("m_takesArgument", &B::m_takesArgument, H)
        .field("m_argumentArray", &B::m_argumentArray, H)
        .field("m_highlighted", &B::m_highlighted, P)
        .field("m_pressedObject", &B::m_pressedObject, H)
        .field("m_pressed", &B::m_pressed, P)
        .field("m_pressedChild", &B::m_pressedChild, H)
        .field("m_reportedUnresolved", &B::m_reportedUnresolved, H)
        .constructor<&B::Ctor>()
        .method<&B::get_TargetObject>("get_TargetObject")
        .method<&B::set_TargetObject>("set_TargetObject")
        .method<&B::get_ComponentName>("get_ComponentName")
        .method<&B::set_ComponentName>("set_ComponentName")
        .method<&B::get_MethodName>("get_MethodName")
        .method<&B::set_MethodName>("set_MethodName")
        .method<&B::get_Argument>("get_Argument")
        .method<&B::set_Argument>("set_Argument")
        .method<&B::set_Listener>("set_Listener")
        .method<&B::get_ButtonValue>("get_ButtonValue")
        .method<&B::set_ButtonValue>("set_ButtonValue")
        .method<&B::Awake>("Awake")
        .method<&B::Resolve>("Resolve")
        .method<&B::CreatePressedObject>("CreatePressedObject")
        .method<&B::OnInputBody>("OnInput", V)
        .method<&B::OnRefreshBody>("OnRefresh", V)
        .method<&B::Invoke>("Invoke")
        .method<&B::ShowPressed>("ShowPressed")
        .method<&B::ShowReleased>("ShowReleased")
        .method<&B::ReleaseVisual>("ReleaseVisual");
}
