#include "game/level/hud/ConstructionScreen.h"

#include <algorithm>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/hud/PartsBar.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void ConstructionScreen::Ctor()
{
    MonoBehaviour::Ctor();
    m_partEntries = rt::NewObject<rt::List<PartEntry*>>();
    m_extraEntries = rt::NewObject<rt::List<PartEntry*>>();
    m_shown = true;
    m_inputEnabled = true;
    m_building = -1;
    m_selectedIndex = -1;
}

ConstructionScreen* ConstructionScreen::Find()
{
    auto* screen = TE::Object::FindObjectOfType<ConstructionScreen>();
    return TE::Object::op_Implicit(screen) ? screen : nullptr;
}

void ConstructionScreen::Update()
{
    auto* level = TE::Object::FindObjectOfType<LevelManager>();
    if (!TE::Object::op_Implicit(level))
        return;
    const bool building = level->get_GameState() == LevelState::Building;
    if (static_cast<int32_t>(building) != m_building)
    {
        // Only the looks go: the children's colliders stay where they are, so that the bodies of the level
        // meet the same world while it runs.
        m_building = building ? 1 : 0;
        if (rt::Array<TE::Renderer*>* renderers =
                get_gameObject()->GetComponentsInChildren<TE::Renderer>(true))
            for (TE::Renderer* renderer : *renderers)
                renderer->set_enabled(building);
    }
    if (m_entriesHanded || !building)
        return;
    // Handed once: a scene without a bar has nobody to hand them to.
    m_entriesHanded = true;
    auto* bar = TE::Object::FindObjectOfType<PartsBar>();
    if (!TE::Object::op_Implicit(bar))
        return;
    bar->SetConstructionScreen(this);
    bar->SetParts(m_partEntries);
}

void ConstructionScreen::SetShown(bool active, bool shown)
{
    m_shown = shown;
    m_inputEnabled = active;
    for (int32_t i = 0; i < get_transform()->get_childCount(); ++i)
        get_transform()->GetChild(i)->get_gameObject()->SetActive(shown);
    // The bar may be one of the children just hidden.
    rt::Array<PartsBar*>* bars = get_gameObject()->GetComponentsInChildren<PartsBar>(true);
    PartsBar* bar = bars != nullptr && bars->Length() > 0 ? (*bars)[0] : nullptr;
    if (bar != nullptr && TE::Object::op_Implicit(bar))
    {
        bar->SetConstructionScreen(this);
        if (active && m_entriesHanded)
        {
            SyncUsedCounts();
            bar->Refresh(false);
        }
    }
    get_gameObject()->SetActive(active || shown);
    set_enabled(active);
}

void ConstructionScreen::OnPartEntrySelected(PartEntry* entry)
{
    m_selectedIndex = -1;
    for (int32_t i = 0; entry != nullptr && i < m_partEntries->get_Count(); ++i)
        if (PartEntry* own = m_partEntries->get_Item(i); own != nullptr && own->m_part == entry->m_part)
        {
            m_selectedIndex = i;
            return;
        }
}

namespace
{
// The parts bar the screen hands its entries to; a null-reference error when the scene has none.
PartsBar* SceneBar()
{
    auto* bar = TE::Object::FindObjectOfType<PartsBar>();
    if (!TE::Object::op_Implicit(bar))
        rt::RaiseNullReferenceException("the construction screen has no parts bar");
    return bar;
}
} // namespace

int32_t ConstructionScreen::GetPartsBarRows()
{
    return SceneBar()->GetRows();
}

void ConstructionScreen::SetPartsBarMaxRows(int32_t rows)
{
    SceneBar()->SetMaxRows(rows);
}

namespace
{
// The building controller's stock entry of a bar entry: the one holding the entry's own part, else the
// first of its part type with a unit left (a level may stock two parts of one type), else the first of
// its type.
PartStockEntry* StockOf(BuildModeController* build, PartEntry* entry)
{
    PartStockEntry* sameType = nullptr;
    PartStockEntry* sameTypeLeft = nullptr;
    const int32_t type = entry->m_part->m_partType;
    for (PartStockEntry* stock : *build->m_entries)
    {
        if (stock == nullptr || !TE::Object::op_Implicit(stock->m_part))
            continue;
        if (stock->m_part == entry->m_part)
            return stock;
        if (stock->m_part->m_partType != type)
            continue;
        if (sameType == nullptr)
            sameType = stock;
        if (sameTypeLeft == nullptr && stock->get_Remaining() > 0)
            sameTypeLeft = stock;
    }
    return sameTypeLeft != nullptr ? sameTypeLeft : sameType;
}
} // namespace

void ConstructionScreen::SyncUsedCounts()
{
    auto* level = TE::Object::FindObjectOfType<LevelManager>();
    BuildModeController* build = TE::Object::op_Implicit(level) ? level->get_BuildModeController() : nullptr;
    if (!TE::Object::op_Implicit(build))
        return;
    for (rt::List<PartEntry*>* list : {m_partEntries, m_extraEntries})
        for (PartEntry* entry : *list)
            if (entry != nullptr && TE::Object::op_Implicit(entry->m_part))
                if (PartStockEntry* stock = StockOf(build, entry))
                    entry->m_usedCount = std::min(stock->m_usedCount, entry->m_availableCount);
}

void ConstructionScreen::TakePart(PartEntry* entry)
{
    auto* level = TE::Object::FindObjectOfType<LevelManager>();
    if (entry == nullptr || !TE::Object::op_Implicit(level) ||
        level->get_GameState() != LevelState::Building ||
        !(m_partEntries->Contains(entry) || m_extraEntries->Contains(entry)))
        return;
    // A part dragged out of the bar is picked up as a press on the part panel picks it up: the building
    // controller takes one of its stock and the part follows the finger to the grid. The controller's
    // stock is what the level counts: a unit given back by a drag that ended off the grid, or by a part
    // taken off the vehicle, is in the bar's entry again.
    BuildModeController* build = level->get_BuildModeController();
    PartStockEntry* stock = TE::Object::op_Implicit(build) && TE::Object::op_Implicit(entry->m_part)
                                ? StockOf(build, entry)
                                : nullptr;
    if (stock != nullptr)
        entry->m_usedCount = std::min(stock->m_usedCount, entry->m_availableCount);
    if (entry->m_usedCount >= entry->m_availableCount)
        return;
    ++entry->m_usedCount;
    ++m_takenCount;
    if (stock == nullptr)
        return;
    build->SelectFromPanel(stock);
    if (build->IsDragging())
        build->HighlightPanelEntry(stock);
}

void ConstructionScreen::add_PartsChanged(GameAction* handler)
{
    rt::EventAdd(m_partsChanged, handler);
}

void ConstructionScreen::remove_PartsChanged(GameAction* handler)
{
    rt::EventRemove(m_partsChanged, handler);
}

void ConstructionScreen::RaisePartsChanged()
{
    if (m_partsChanged != nullptr)
        m_partsChanged->Invoke();
}

void PartEntry::RegisterClass(rt::Image* image)
{
    using E = PartEntry;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<E>(image, game::kGameNamespace, "PartEntry",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, m_part, P)
        .TORVO_RT_FIELD(E, m_usedCount, P)
        .TORVO_RT_FIELD(E, m_availableCount, P)
        .TORVO_RT_FIELD(E, m_order, P)
        .TORVO_RT_FIELD(E, m_icon, P)
        .constructor<&E::Ctor>();
}

void ConstructionScreen::RegisterClass(rt::Image* image)
{
    PartEntry::RegisterClass(image);
    using C = ConstructionScreen;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, game::kGameNamespace, "ConstructionScreen",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_partEntries, P)
        .TORVO_RT_FIELD(C, m_extraEntries, P)
        .TORVO_RT_FIELD(C, m_partsChanged, H)
        .TORVO_RT_FIELD(C, m_shown, H)
        .TORVO_RT_FIELD(C, m_inputEnabled, H)
        .TORVO_RT_FIELD(C, m_dialogOpen, H)
        .TORVO_RT_FIELD(C, m_entriesHanded, H)
        .TORVO_RT_FIELD(C, m_building, H)
        .TORVO_RT_FIELD(C, m_selectedIndex, H)
        .TORVO_RT_FIELD(C, m_takenCount, H)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Update)
        .TORVO_RT_METHOD(C, SetShown)
        .TORVO_RT_METHOD(C, OnPartEntrySelected)
        .TORVO_RT_METHOD(C, TakePart)
        .TORVO_RT_METHOD(C, ClearPartSelection)
        .TORVO_RT_METHOD(C, SetDialogOpen)
        .TORVO_RT_METHOD(C, GetPartsBarRows)
        .TORVO_RT_METHOD(C, SetPartsBarMaxRows);
}
