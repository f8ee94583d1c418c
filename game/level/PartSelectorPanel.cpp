/*
 * Builds a grid of pressable items from a list of part entries and passes presses on to the build
 * controller. SetEntries destroys the old items and makes one per entry, in the same order, so
 * that an index in m_entries is also one in m_items. A press goes from PartPanelItem::OnInput to
 * OnItemPressed, which asks the controller to select the entry and highlights it if a drag is then
 * under way.
 */
#include "game/level/PartSelectorPanel.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/core/GameConstants.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/services/InputLockRegistry.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void PartPanelItem::OnInput(int32_t type, rt::Object*)
{
    // Other input types are ignored, as is a press when the panel is gone.
    if (type == InputLockRegistry::kEventPress && TE::Object::op_Implicit(m_panel))
        m_panel->OnItemPressed(m_entry);
}

void PartPanelItem::RegisterClass(rt::Image* image)
{
    using I = PartPanelItem;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<I, HudElement>(image, game::kGameNamespace, "PartPanelItem", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(I, m_panel, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(I, m_entry, rt::FieldAttr::Private)
        .constructor<&I::Ctor>()
        .TORVO_RT_METHOD(I, OnInput, V);
}

void PartSelectorPanel::Ctor()
{
    m_items = rt::NewObject<rt::List<TE::GameObject*>>();
    m_itemSpacing = kItemSpacing;
    m_itemSize = kItemSize;
    GameBehaviour::Ctor();
}

void PartSelectorPanel::HighlightEntry(PartStockEntry* entry, int32_t gameState)
{
    // During the layout intro the earlier highlight stays.
    if (gameState == LevelState::LayoutIntro)
        return;
    m_highlighted = entry;
}

void PartSelectorPanel::ScrollToEntry(PartStockEntry* entry)
{
    // The scroll is counted in rows: an entry with m_row 2 gives 2.0. A null entry, or no entries
    // yet, leaves it unchanged.
    if (entry != nullptr && m_entries != nullptr)
        m_scroll = static_cast<float>(entry->m_row);
}

void PartSelectorPanel::DestroyItems()
{
    // A panel made by the scene's loading has its stored fields only.
    if (m_items == nullptr)
        m_items = rt::NewObject<rt::List<TE::GameObject*>>();
    // Items already gone are skipped; the list is cleared afterwards so that it keeps no pointers
    // to destroyed objects.
    for (TE::GameObject* item : *m_items)
        if (TE::Object::op_Implicit(item))
            TE::Object::Destroy(item);
    m_items->Clear();
}

TE::GameObject* PartSelectorPanel::MakeItem(PartStockEntry* entry, int32_t index)
{
    const std::string name = kItemName + std::to_string(index);
    auto* item = rt::NewObject<TE::GameObject>(rt::StringNew(name.c_str()));
    item->set_layer(get_gameObject()->get_layer());
    TE::Transform* at = item->get_transform();
    // Parented first, because the position and scale set below are relative to the panel.
    at->set_parent(get_transform());
    // By the entry's place in the list (the stored column and row of entries given by the scene are
    // not kept up).
    const int32_t perRow = TE::Object::op_Implicit(m_controller) && m_controller->m_partsPerRow > 0
                               ? m_controller->m_partsPerRow
                               : BuildModeController::kPartsPerRow;
    // The division needs perRow above zero, which is why a controller's value of 0 or less gives
    // way to the constant. With four per row, index 6 is column 2 of row 1: x is 2 * m_itemSpacing
    // and y is -m_itemSpacing, rows growing downwards.
    at->set_localPosition(TE::Vector3{static_cast<float>(index % perRow) * m_itemSpacing,
                                      -static_cast<float>(index / perRow) * m_itemSpacing, 0.0f});
    at->set_localScale(TE::Vector3::get_one());
    item->AddComponent<TE::BoxCollider>()->set_size(TE::Vector3{m_itemSize, m_itemSize, 1.0f});
    auto* widget = item->AddComponent<PartPanelItem>();
    widget->m_panel = this;
    widget->m_entry = entry;
    // The looks: a copy of the part's visual child; its own colliders would hide the item from the
    // pointer's ray. A damaged part's child may not have loaded: the item then goes without its looks.
    TE::Transform* visual = entry->m_part != nullptr && TE::Object::op_Implicit(entry->m_part) &&
                                    entry->m_part->get_transform()->get_childCount() > 0
                                ? entry->m_part->get_transform()->GetChild(0)
                                : nullptr;
    if (TE::Object::op_Implicit(visual))
    {
        auto* icon = rt::As<TE::GameObject>(TE::Object::Instantiate(visual->get_gameObject()));
        if (TE::Object::op_Implicit(icon))
        {
            // The argument true takes in inactive children; the copy may itself be inactive until
            // the SetActive below.
            rt::Array<TE::Collider*>* colliders = icon->GetComponentsInChildren<TE::Collider>(true);
            for (int32_t i = 0; colliders != nullptr && i < colliders->Length(); ++i)
                (*colliders)[i]->set_enabled(false);
            icon->SetActive(true);
            // As a child of the item, the icon is destroyed along with it in DestroyItems. The
            // local position and scale follow because they are relative to this parent.
            icon->get_transform()->set_parent(at);
            icon->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
            icon->get_transform()->set_localScale(TE::Vector3::get_one() * m_itemSize);
        }
    }
    return item;
}

void PartSelectorPanel::SetEntries(rt::List<PartStockEntry*>* entries)
{
    // Keeps the caller's list, not a copy: entries added to it later get no item until this is
    // called again.
    m_entries = entries;
    DestroyItems();
    for (int32_t i = 0; entries != nullptr && i < entries->get_Count(); ++i)
        m_items->Add(MakeItem(entries->get_Item(i), i));
}

TE::GameObject* PartSelectorPanel::GetItem(PartStockEntry* entry)
{
    // Relies on the shared order of the two lists. An unknown entry gives -1, and one appended
    // since the last SetEntries lies past the end of m_items; both return null.
    const int32_t index = m_entries != nullptr ? m_entries->IndexOf(entry) : -1;
    return m_items != nullptr && index >= 0 && index < m_items->get_Count() ? m_items->get_Item(index)
                                                                            : nullptr;
}

void PartSelectorPanel::OnItemPressed(PartStockEntry* entry)
{
    if (!TE::Object::op_Implicit(m_controller) || entry == nullptr)
        return;
    // Must come before the IsDragging test, which looks at the outcome: a press that leaves no
    // drag under way changes no highlight.
    m_controller->SelectFromPanel(entry);
    if (!m_controller->IsDragging())
        return;
    m_controller->HighlightPanelEntry(entry);
    // HighlightEntry needs the level's game state, so without a level the panel's own highlight
    // stays as it was.
    if (LevelManager* level = m_controller->Level(); TE::Object::op_Implicit(level))
        HighlightEntry(entry, level->get_GameState());
}

void PartSelectorPanel::RegisterClass(rt::Image* image)
{
    using P = PartSelectorPanel;
    rt::ClassBuilder<P, GameBehaviour>(image, game::kGameNamespace, "PartSelectorPanel", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_entries, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_highlighted, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_page, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_scroll, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_controller, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_items, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(P, m_itemSpacing, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_itemSize, rt::FieldAttr::Public)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, SetEntries)
        .TORVO_RT_METHOD(P, HighlightEntry)
        .TORVO_RT_METHOD(P, ScrollToEntry)
        .TORVO_RT_METHOD(P, get_Page)
        .TORVO_RT_METHOD(P, set_Page)
        .TORVO_RT_METHOD(P, ResetScrolling)
        .TORVO_RT_METHOD(P, SetController)
        .TORVO_RT_METHOD(P, GetItem)
        .TORVO_RT_METHOD(P, OnItemPressed);
}
