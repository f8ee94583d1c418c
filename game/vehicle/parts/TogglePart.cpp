/*
 * Stores a part's on/off flag and has its vehicle evaluate the part's group again.
 */
#include "game/vehicle/parts/TogglePart.h"

#include "game/core/GameConstants.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

void TogglePart::SetPoweredBody(bool on)
{
    m_enabled = on;
    // The flag is already stored at this point, so an IsActive query made during the evaluation
    // returns the new state. A part without a live vehicle just keeps the flag.
    if (IsLive(m_contraption))
        m_contraption->RefreshGroupState(m_assignedIndex);
}

void TogglePart::RegisterClass(rt::Image* image)
{
    using P = TogglePart;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<P, BasePart>(image, game::kGameNamespace, "TogglePart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_enabled, rt::FieldAttr::Public)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Toggle)
        .method<&P::SetPoweredBody>("SetPowered", V)
        .method<&P::IsActiveBody>("IsActive", V)
        .method<&P::CanBeActivatedBody>("CanBeActivated", V)
        .method<&P::IsToggleBody>("IsToggle", V)
        .method<&P::OnPressBody>("OnPress", V)
        .TORVO_RT_METHOD(P, get_Enabled);
}
