#include "game/level/CounterWidget.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void CounterWidget::SetUnlocked(bool unlocked)
{
    if (!TorvoEngine::Object::RtIsNull(m_lockObject))
        m_lockObject->SetActive(!unlocked);
}

void CounterWidget::RegisterClass(rt::Image* image)
{
    using C = CounterWidget;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "CounterWidget", rt::TypeAttr::Public)
        .field("m_text", &C::m_text, rt::FieldAttr::Private)
        .field("m_highlighted", &C::m_highlighted, rt::FieldAttr::Private)
        .field("m_lockObject", &C::m_lockObject, rt::FieldAttr::Public)
        .method<&C::SetText>("SetText")
        .method<&C::SetHighlighted>("SetHighlighted")
        .method<&C::SetUnlocked>("SetUnlocked");
}
