#include "game/level/PartSelectorPanel.h"

#include "game/core/GameConstants.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelStates.h"
#include "platform/runtime/ClassBuilder.h"

void PartSelectorPanel::HighlightEntry(PartStockEntry* entry, int32_t gameState)
{
    if (gameState == LevelState::LayoutIntro)
        return;
    m_highlighted = entry;
}

void PartSelectorPanel::ScrollToEntry(PartStockEntry* entry)
{
    if (entry != nullptr && m_entries != nullptr)
        m_scroll = static_cast<float>(entry->m_row);
}

void PartSelectorPanel::RegisterClass(rt::Image* image)
{
    using P = PartSelectorPanel;
    rt::ClassBuilder<P, GameBehaviour>(image, game::kGameNamespace, "PartSelectorPanel", rt::TypeAttr::Public)
        .field("m_entries", &P::m_entries, rt::FieldAttr::Private)
        .field("m_highlighted", &P::m_highlighted, rt::FieldAttr::Private)
        .field("m_page", &P::m_page, rt::FieldAttr::Private)
        .field("m_scroll", &P::m_scroll, rt::FieldAttr::Private)
        .field("m_controller", &P::m_controller, rt::FieldAttr::Private)
        .method<&P::SetEntries>("SetEntries")
        .method<&P::HighlightEntry>("HighlightEntry")
        .method<&P::ScrollToEntry>("ScrollToEntry")
        .method<&P::get_Page>("get_Page")
        .method<&P::set_Page>("set_Page")
        .method<&P::ResetScrolling>("ResetScrolling")
        .method<&P::SetController>("SetController");
}
