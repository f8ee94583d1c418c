#include "game/level/BuildModeController.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

int32_t PartStockEntry::get_PartType()
{
    return TE::Deref(m_part)->m_partType;
}

void PartStockEntry::RegisterClass(rt::Image* image)
{
    using E = PartStockEntry;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<E>(image, game::kGameNamespace, "PartStockEntry", rt::TypeAttr::Public)
        .field("m_part", &E::m_part, P)
        .field("m_icon", &E::m_icon, P)
        .field("m_column", &E::m_column, P)
        .field("m_row", &E::m_row, P)
        .field("m_usedCount", &E::m_usedCount, P)
        .field("m_limit", &E::m_limit, P)
        .field("m_spare", &E::m_spare, P)
        .field("m_variantIndex", &E::m_variantIndex, P)
        .constructor<&E::Ctor>()
        .method<&E::get_Remaining>("get_Remaining")
        .method<&E::get_PartType>("get_PartType");
}

void BuildModeController::Ctor()
{
    m_partsPerRow = kPartsPerRow;
    m_entries = rt::NewObject<rt::List<PartStockEntry*>>();
    m_extraEntries = rt::NewObject<rt::List<PartStockEntry*>>();
    m_selectedIndex = -1;
    m_panelIndex = -1;
    GameBehaviour::Ctor();
}

PartStockEntry* BuildModeController::AddEntry(BasePart* part, int32_t limit)
{
    auto* entry = rt::NewObject<PartStockEntry>();
    const int32_t index = m_entries->get_Count();
    entry->m_part = part;
    entry->m_limit = limit;
    entry->m_column = index % m_partsPerRow;
    entry->m_row = index / m_partsPerRow;
    m_entries->Add(entry);
    return entry;
}

PartStockEntry* BuildModeController::FindEntry(int32_t partType)
{
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
    {
        PartStockEntry* entry = m_entries->get_Item(i);
        if (TE::Object::op_Implicit(entry->m_part) && entry->m_part->m_partType == partType)
            return entry;
    }
    return nullptr;
}

void BuildModeController::ResetStock()
{
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
        m_entries->get_Item(i)->m_usedCount = 0;
}

void BuildModeController::ClearContraption()
{
    if (TE::Object::op_Implicit(m_contraption))
    {
        m_contraption->PrepareForEditing();
        m_contraption->RemoveAllParts();
    }
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
    {
        PartStockEntry* entry = m_entries->get_Item(i);
        entry->m_usedCount = 0;
        EventManager::Send<PartStockChangedEvent>(
            PartStockChangedEvent{entry->get_PartType(), entry->get_Remaining()});
    }
    ++m_changeCount;
}

void BuildModeController::AddToLimit(int32_t partType, int32_t count)
{
    PartStockEntry* entry = FindEntry(partType);
    if (entry == nullptr)
        return;
    entry->m_limit += count;
    EventManager::Send<PartStockChangedEvent>(PartStockChangedEvent{partType, entry->get_Remaining()});
}

BasePart* BuildModeController::PlacePart(int32_t x, int32_t y, BasePart* prefab)
{
    if (!TE::Object::op_Implicit(prefab) || !TE::Object::op_Implicit(m_contraption) ||
        !m_contraption->CanPlacePartAt(x, y, prefab))
        return nullptr;
    auto* copy =
        rt::Cast<TE::GameObject>(TE::Object::Instantiate(static_cast<TE::Object*>(prefab->get_gameObject())));
    if (!TE::Object::op_Implicit(copy))
        return nullptr;
    copy->SetActive(true);
    BasePart* part = copy->GetComponent<BasePart>();
    if (!TE::Object::op_Implicit(part))
        return nullptr;
    BasePart* displaced = m_contraption->AddPartAt(x, y, part);
    if (TE::Object::op_Implicit(displaced))
    {
        if (PartStockEntry* entry = FindEntry(displaced->m_partType))
        {
            entry->m_usedCount = entry->m_usedCount > 0 ? entry->m_usedCount - 1 : 0;
            EventManager::Send<PartStockChangedEvent>(
                PartStockChangedEvent{entry->get_PartType(), entry->get_Remaining()});
        }
        TE::Object::Destroy(displaced->get_gameObject());
    }
    return part;
}

bool BuildModeController::DropEntryAt(PartStockEntry* entry, int32_t x, int32_t y)
{
    if (entry == nullptr || entry->get_Remaining() <= 0)
        return false;
    auto* level = rt::Cast<LevelManager>(GameBehaviour::get_LevelController());
    if (level == nullptr)
        level = TE::Object::FindObjectOfType<LevelManager>();
    if (!TE::Object::op_Implicit(level) || !level->IsCellAllowed(x, y))
        return false;
    BasePart* part = PlacePart(x, y, entry->m_part);
    if (!TE::Object::op_Implicit(part))
        return false;
    ++entry->m_usedCount;
    ++m_changeCount;
    EventManager::Send<PartPlacedEvent>(
        PartPlacedEvent{entry->get_PartType(), entry->m_variantIndex, part->get_transform()->get_position()});
    EventManager::Send<PartStockChangedEvent>(
        PartStockChangedEvent{entry->get_PartType(), entry->get_Remaining()});
    return true;
}

void BuildModeController::RegisterClass(rt::Image* image)
{
    using B = BuildModeController;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "BuildModeController",
                                       rt::TypeAttr::Public)
        .field("m_partsPerRow", &B::m_partsPerRow, rt::FieldAttr::Public)
        .field("m_entries", &B::m_entries, P)
        .field("m_extraEntries", &B::m_extraEntries, P)
        .field("m_contraption", &B::m_contraption, rt::FieldAttr::Public)
        .field("m_selectedIndex", &B::m_selectedIndex, P)
        .field("m_panelIndex", &B::m_panelIndex, P)
        .field("m_changeCount", &B::m_changeCount, P)
        .constructor<&B::Ctor>()
        .method<&B::FindEntry>("FindEntry")
        .method<&B::IsDragging>("IsDragging")
        .method<&B::ResetStock>("ResetStock")
        .method<&B::ClearContraption>("ClearContraption")
        .method<&B::UpdateAllMoveArrows>("UpdateAllMoveArrows")
        .method<&B::AddToLimit>("AddToLimit")
        .method<&B::PlacePart>("PlacePart")
        .method<&B::DropEntryAt>("DropEntryAt");
}
