/*
 * Supplies the starting navigation record of a control, compares two records and declares the mode
 * enum and the record to the script runtime. The comparison goes through the mode and then the
 * four targets, and registration lists the same five fields by name. A field added to the struct
 * therefore has to be added in both places, or it is left out of equality and of the stored data.
 */
#include "engine/ui/guisystem/controls/Navigation.h"

#include "engine/scripting/api/core/Attributes.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/controls/Selectable.h"

namespace guisystem
{
namespace TE = TorvoEngine;

Navigation Navigation::DefaultNavigation()
{
    // The braces zero the record first, which is what makes the four targets null.
    Navigation n{};
    n.m_Mode = NavigationMode::Automatic;
    return n;
}

bool Navigation::Equals(const Navigation& other) const
{
    // The targets count in every mode, even where a search picks the neighbour: two Automatic
    // records with different up targets are unequal.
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
    // The fields are private to scripts, so SerializeField is what marks them for storage.
    constexpr uint32_t Stored = FieldAttr::Private;
    ClassBuilder<N>(image, kNamespace, "Navigation", TypeAttr::Public | TypeAttr::Serializable)
        .TORVO_RT_FIELD(N, m_Mode, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(N, m_SelectOnUp, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(N, m_SelectOnDown, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(N, m_SelectOnLeft, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(N, m_SelectOnRight, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_METHOD(N, get_mode)
        .TORVO_RT_METHOD(N, set_mode)
        .TORVO_RT_METHOD(N, get_selectOnUp)
        .TORVO_RT_METHOD(N, set_selectOnUp)
        .TORVO_RT_METHOD(N, get_selectOnDown)
        .TORVO_RT_METHOD(N, set_selectOnDown)
        .TORVO_RT_METHOD(N, get_selectOnLeft)
        .TORVO_RT_METHOD(N, set_selectOnLeft)
        .TORVO_RT_METHOD(N, get_selectOnRight)
        .TORVO_RT_METHOD(N, set_selectOnRight)
        .method<&N::DefaultNavigation>("get_defaultNavigation", MethodAttr::Public | MethodAttr::Static)
        .method<&N::EqualsNavigation>("Equals", MethodAttr::Public | MethodAttr::Virtual);
}
} // namespace guisystem
