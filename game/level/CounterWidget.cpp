/*
 * Pushes a counter's text, highlight and lock state to the scene objects that show them. Each
 * setter applies its change at once and skips display objects that are missing, so a widget may be
 * set up with only some of them.
 */
#include "game/level/CounterWidget.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/sprites/SpriteFrameSelector.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void CounterWidget::SetText(rt::String* text)
{
    // The text is kept even when no mesh is there to show it.
    m_text = text;
    if (auto* own = GetComponent<TE::TextMesh>(); TE::Object::op_Implicit(own))
        own->set_text(text);
    // A missing list ends the loop before its count is read, and empty entries are passed over.
    for (int32_t i = 0; m_extraTexts != nullptr && i < m_extraTexts->get_Count(); ++i)
        if (TE::TextMesh* mesh = m_extraTexts->get_Item(i); TE::Object::op_Implicit(mesh))
            mesh->set_text(text);
}

void CounterWidget::SetHighlighted(bool on)
{
    m_highlighted = on;
    if (TE::Object::op_Implicit(m_icon))
        m_icon->FindSprite(rt::StringNew(on ? kHighlightedSprite : kPlainSprite));
}

void CounterWidget::SetUnlocked(bool unlocked)
{
    // The lock state has no field of its own; it lives only in the lock object's active state, the
    // inverse of the argument.
    if (!TE::Object::RtIsNull(m_lockObject))
        m_lockObject->SetActive(!unlocked);
}

void CounterWidget::RegisterClass(rt::Image* image)
{
    using C = CounterWidget;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "CounterWidget",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_text, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_highlighted, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(C, m_lockObject, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_extraTexts, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_icon, rt::FieldAttr::Public)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, SetText)
        .TORVO_RT_METHOD(C, SetHighlighted)
        .TORVO_RT_METHOD(C, SetUnlocked);
}
