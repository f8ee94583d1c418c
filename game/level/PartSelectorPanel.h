// The building screen's part panel, as far as the build screen drives it: its entries, the entry
// highlighted (not during the layout intro), its page, its scrolling and its controller.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

struct BuildModeController;
struct PartStockEntry;

struct PartSelectorPanel : GameBehaviour
{
    rt::List<PartStockEntry*>* m_entries;
    PartStockEntry* m_highlighted;
    int32_t m_page;
    float m_scroll;
    BuildModeController* m_controller;

    void SetEntries(rt::List<PartStockEntry*>* entries) { m_entries = entries; }
    // Not during the layout intro, whose parts fly out of the panel.
    void HighlightEntry(PartStockEntry* entry, int32_t gameState);
    void ScrollToEntry(PartStockEntry* entry);
    int32_t get_Page() { return m_page; }
    void set_Page(int32_t page) { m_page = page; }
    void ResetScrolling() { m_scroll = 0.0f; }
    void SetController(BuildModeController* controller) { m_controller = controller; }
    static void RegisterClass(rt::Image* image);
};
