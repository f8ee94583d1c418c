// The building screen's part panel: its entries, one item per entry that the player presses to start
// that entry's drag, the entry highlighted (not during the layout intro), its page, its scrolling and
// its controller.
#pragma once

#include "game/core/GameBehaviour.h"
#include "game/ui/UIElement.h"
#include "platform/runtime/List.h"

struct BuildModeController;
struct PartStockEntry;
struct PartSelectorPanel;

// One entry's item: a widget with a box collider under the panel, showing a copy of the entry part's
// looks. A press on it hands the entry to the panel.
struct PartPanelItem : HudElement
{
    PartSelectorPanel* m_panel;
    PartStockEntry* m_entry;

    void Ctor() { HudElement::Ctor(); }
    void OnInput(int32_t type, rt::Object* data);
    static void RegisterClass(rt::Image* image);
};

struct PartSelectorPanel : GameBehaviour
{
    rt::List<PartStockEntry*>* m_entries;
    PartStockEntry* m_highlighted;
    int32_t m_page;
    float m_scroll;
    BuildModeController* m_controller;
    // The items, one per entry in entry order, in rows of the controller's entries per row this far
    // apart (world units, right and down from the panel's origin), each this wide and high.
    rt::List<TorvoEngine::GameObject*>* m_items;
    float m_itemSpacing;
    float m_itemSize;

    static constexpr float kItemSpacing = 2.0f;
    static constexpr float kItemSize = 1.6f;
    static constexpr const char* kItemName = "Entry";

    void Ctor();
    // Keeps the entries and makes their items again.
    void SetEntries(rt::List<PartStockEntry*>* entries);
    // Not during the layout intro, whose parts fly out of the panel.
    void HighlightEntry(PartStockEntry* entry, int32_t gameState);
    void ScrollToEntry(PartStockEntry* entry);
    int32_t get_Page() { return m_page; }
    void set_Page(int32_t page) { m_page = page; }
    void ResetScrolling() { m_scroll = 0.0f; }
    void SetController(BuildModeController* controller) { m_controller = controller; }
    // The item of the entry, or null.
    TorvoEngine::GameObject* GetItem(PartStockEntry* entry);
    // A press on an entry's item: the controller starts the entry's drag (which it refuses outside
    // building or without stock left); a drag started makes the entry the one taps on empty cells
    // place, and the highlighted one.
    void OnItemPressed(PartStockEntry* entry);
    static void RegisterClass(rt::Image* image);

private:
    void DestroyItems();
    TorvoEngine::GameObject* MakeItem(PartStockEntry* entry, int32_t index);
};
