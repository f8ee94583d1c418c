/*
 * Gives UI classes their overridable operations. Each public method hands the call to rt::Virtual,
 * which runs the override of the object's class or else the base body from the header.
 * RegisterClass ties those bodies to the operation names, so a body, its forwarding method and its
 * registered name have to be kept in step.
 */
#include "engine/ui/guisystem/events/UIComponent.h"

#include "engine/ui/guisystem/GuiSystem.h"
#include "platform/runtime/ClassBuilder.h"

namespace guisystem
{
void UIComponent::Awake()
{
    rt::Virtual<&UIComponent::AwakeBody>(this);
}

// An override that wants the base behaviour calls OnEnableBody directly, as CanvasScaler does.
// Calling OnEnable from inside the override would dispatch to that same override again and never
// end.
void UIComponent::OnEnable()
{
    rt::Virtual<&UIComponent::OnEnableBody>(this);
}

void UIComponent::Start()
{
    rt::Virtual<&UIComponent::StartBody>(this);
}

void UIComponent::OnDisable()
{
    rt::Virtual<&UIComponent::OnDisableBody>(this);
}

void UIComponent::OnDestroy()
{
    rt::Virtual<&UIComponent::OnDestroyBody>(this);
}

// Without an override the answer is whether the component is active and enabled. A subclass can
// replace the test, so callers should use this method and not the body.
bool UIComponent::IsOperational()
{
    return rt::Virtual<&UIComponent::IsOperationalBody>(this);
}

void UIComponent::OnRectTransformDimensionsChange()
{
    rt::Virtual<&UIComponent::OnRectTransformDimensionsChangeBody>(this);
}

void UIComponent::OnBeforeTransformParentChanged()
{
    rt::Virtual<&UIComponent::OnBeforeTransformParentChangedBody>(this);
}

void UIComponent::OnTransformParentChanged()
{
    rt::Virtual<&UIComponent::OnTransformParentChangedBody>(this);
}

void UIComponent::OnDidApplyAnimationProperties()
{
    rt::Virtual<&UIComponent::OnDidApplyAnimationPropertiesBody>(this);
}

void UIComponent::OnCanvasGroupChanged()
{
    rt::Virtual<&UIComponent::OnCanvasGroupChangedBody>(this);
}

void UIComponent::OnCanvasHierarchyChanged()
{
    rt::Virtual<&UIComponent::OnCanvasHierarchyChangedBody>(this);
}

// The engine's equality operator is needed here because a plain comparison of this with null would
// be false for an object that is still held.
bool UIComponent::WasDestroyed()
{
    return TorvoEngine::Object::op_Equality(this, nullptr);
}

void UIComponent::RegisterClass(rt::Image* image)
{
    using rt::MethodAttr::Public;
    using rt::MethodAttr::Virtual;
    // The attributes let subclasses override the operations. WasDestroyed is registered without
    // them, as its answer is the same for every class.
    constexpr uint32_t V = Public | Virtual;
    using C = UIComponent;
    // The message operations in slot order; the engine sends the first eleven by name.
    rt::ClassBuilder<C, TorvoEngine::MonoBehaviour>(image, kNamespace, "UIComponent",
                                                   rt::TypeAttr::Public | rt::TypeAttr::Abstract)
        .constructor<&C::Ctor>(rt::MethodAttr::Family)
        .method<&C::AwakeBody>("Awake", V)
        .method<&C::OnEnableBody>("OnEnable", V)
        .method<&C::StartBody>("Start", V)
        .method<&C::OnDisableBody>("OnDisable", V)
        .method<&C::OnDestroyBody>("OnDestroy", V)
        .method<&C::IsOperationalBody>("IsOperational", V)
        .method<&C::OnRectTransformDimensionsChangeBody>("OnRectTransformDimensionsChange", V)
        .method<&C::OnBeforeTransformParentChangedBody>("OnBeforeTransformParentChanged", V)
        .method<&C::OnTransformParentChangedBody>("OnTransformParentChanged", V)
        .method<&C::OnDidApplyAnimationPropertiesBody>("OnDidApplyAnimationProperties", V)
        .method<&C::OnCanvasGroupChangedBody>("OnCanvasGroupChanged", V)
        .method<&C::OnCanvasHierarchyChangedBody>("OnCanvasHierarchyChanged", V)
        .TORVO_RT_METHOD(C, WasDestroyed);
}
} // namespace guisystem
