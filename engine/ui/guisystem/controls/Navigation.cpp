#include "engine/ui/guisystem/controls/Navigation.h"

#include "engine/scripting/api/core/Attributes.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/controls/Selectable.h"

namespace guisystem
{
namespace TE = TorvoEngine;

Navigation Navigation::DefaultNavigation()
{
    Navigation n{};
    n.m_Mode = NavigationMode::Automatic;
    return n;
}

bool Navigation::Equals(const Navigation& other) const
{
    return m_Mode == other.m_Mode && TE::Object::op_Equality(m_SelectOnUp, other.m_SelectOnUp) &&
           TE::Object::op_Equality(m_SelectOnDown, other.m_SelectOnDown) &&
           TE::Object::op_Equality(m_SelectOnLeft, other.m_SelectOnLeft) &&
           TE::Object::op_Equality(m_SelectOnRight, other.m_SelectOnRight);
}

void RegisterNavigationClasses(rt::Image* image)
{
    using namespace rt;
    ClassBuilder<NavigationMode>(image, kNamespace, "NavigationMode")
        .value("None", NavigationMode::None)
        .value("Horizontal", NavigationMode::Horizontal)
        .value("Vertical", NavigationMode::Vertical)
        .value("Automatic", NavigationMode::Automatic)
        .value("Explicit", NavigationMode::Explicit);
    using N = Navigation;
    constexpr uint32_t Stored = FieldAttr::Private;
    ClassBuilder<N>(image, kNamespace, "Navigation", TypeAttr::Public | TypeAttr::Serializable)
        .field("m_Mode", &N::m_Mode, Stored, {Attr<TE::SerializeField>()})
        .field("m_SelectOnUp", &N::m_SelectOnUp, Stored, {Attr<TE::SerializeField>()})
        .field("m_SelectOnDown", &N::m_SelectOnDown, Stored, {Attr<TE::SerializeField>()})
        .field("m_SelectOnLeft", &N::m_SelectOnLeft, Stored, {Attr<TE::SerializeField>()})
        .field("m_SelectOnRight", &N::m_SelectOnRight, Stored, {Attr<TE::SerializeField>()})
        .method<&N::get_mode>("get_mode")
        .method<&N::set_mode>("set_mode")
        .method<&N::get_selectOnUp>("get_selectOnUp")
        .method<&N::set_selectOnUp>("set_selectOnUp")
        .method<&N::get_selectOnDown>("get_selectOnDown")
        .method<&N::set_selectOnDown>("set_selectOnDown")
        .method<&N::get_selectOnLeft>("get_selectOnLeft")
        .method<&N::set_selectOnLeft>("set_selectOnLeft")
        .method<&N::get_selectOnRight>("get_selectOnRight")
        .method<&N::set_selectOnRight>("set_selectOnRight")
        .method<&N::DefaultNavigation>("get_defaultNavigation", MethodAttr::Public | MethodAttr::Static)
        .method<&N::EqualsNavigation>("Equals", MethodAttr::Public | MethodAttr::Virtual);
}
} // namespace guisystem
