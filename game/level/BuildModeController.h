// The building screen's controller: the stock of parts the level allows (one entry per part
// template, with a limit and a used count), the entries granted to the player that the stock intro
// hands over, and the edits of the vehicle being built.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

struct BasePart;
struct Contraption;

struct PartStockEntry : rt::Object
{
    BasePart* m_part;
    rt::Object* m_icon;
    int32_t m_column;
    int32_t m_row;
    int32_t m_usedCount;
    int32_t m_limit;
    int32_t m_spare;
    int32_t m_variantIndex;

    void Ctor() {}
    int32_t get_Remaining() { return m_limit - m_usedCount; }
    int32_t get_PartType();
    static void RegisterClass(rt::Image* image);
};

struct BuildModeController : GameBehaviour
{
    int32_t m_partsPerRow;
    rt::List<PartStockEntry*>* m_entries;
    rt::List<PartStockEntry*>* m_extraEntries;
    Contraption* m_contraption;
    int32_t m_selectedIndex;
    int32_t m_panelIndex;
    int32_t m_changeCount;

    static constexpr int32_t kPartsPerRow = 14;

    void Ctor();
    // An entry of the part template's type; the entry's column and row follow from its index.
    PartStockEntry* AddEntry(BasePart* part, int32_t limit);
    PartStockEntry* FindEntry(int32_t partType);
    bool IsDragging() { return m_selectedIndex != -1; }
    // Every entry back to nothing used.
    void ResetStock();
    // Takes every part off the vehicle being built and gives the stock back.
    void ClearContraption();
    void UpdateAllMoveArrows() {}
    // Adds granted parts to the main entry of the type.
    void AddToLimit(int32_t partType, int32_t count);
    // A new part from the template at the cell of the vehicle being built (null when the cell cannot
    // take it); the displaced part, if any, is destroyed and its entry given back.
    BasePart* PlacePart(int32_t x, int32_t y, BasePart* prefab);
    // Drops one part of the entry on a cell: refused (false, stock unchanged) when the level does not
    // allow the cell, nothing remains or the vehicle cannot take it there; otherwise places it, counts
    // it used and announces the placement and the new stock.
    bool DropEntryAt(PartStockEntry* entry, int32_t x, int32_t y);
    rt::List<PartStockEntry*>* get_ExtraEntries() { return m_extraEntries; }
    int32_t get_ChangeCount() { return m_changeCount; }

    static void RegisterClass(rt::Image* image);
};
