/*
 * Listens to the PressButton on its own object while enabled and turns a press into a drawer state
 * of the game-state holder. OnEnable and OnDisable must stay paired, or a press would be handled
 * twice after the next enable.
 */
#include "game/services/CrossPromoButton.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/flow/PressButton.h"
#include "game/ui/ScreenServices.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void CrossPromoButton::OnEnable()
{
    m_button = GetComponent<PressButton>();
    if (TE::Object::op_Implicit(m_button))
        m_button->add_Pressed(rt::NewDelegate<PressedHandler, &CrossPromoButton::OnButton>(this));
}

void CrossPromoButton::OnDisable()
{
    // The new delegate matches the one added in OnEnable because both name the same object and
    // method.
    if (TE::Object::op_Implicit(m_button))
        m_button->remove_Pressed(rt::NewDelegate<PressedHandler, &CrossPromoButton::OnButton>(this));
}

void CrossPromoButton::OnButton(int32_t kind, rt::Object*)
{
    if (kind != 0)
        return;
    // Without a live holder the press is dropped, not kept for later.
    if (GameStateAccess* holder = GameStateAccess::get_Instance())
        holder->SetDrawerState(m_show);
}

void CrossPromoButton::RegisterClass(rt::Image* image)
{
    using B = CrossPromoButton;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "CrossPromoButton",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_show, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_button, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(B, OnEnable)
        .TORVO_RT_METHOD(B, OnDisable)
        .TORVO_RT_METHOD(B, OnButton);
}
