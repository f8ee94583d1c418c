// The construction screen's part entries and the calls the parts bar and the customization button make on
// it: its two lists of part entries (the level's stock and the extra parts), the parts-changed
// notification, its showing and input, the selection relays and the dialog-open flag. Once the level is
// building it hands its entries to the parts bar of the scene; its children (the bar and the buttons under
// it) show and take presses only while the level builds.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Transform;
} // namespace TorvoEngine
struct BasePart;
struct GameAction;
struct PartsBar;

// One part the construction screen offers: the part, how many are used and available, its place in the
// bar's order and the bar slot's icon.
struct PartEntry : rt::Object
{
    BasePart* m_part;
    int32_t m_usedCount;
    int32_t m_availableCount;
    int32_t m_order;
    TorvoEngine::Transform* m_icon;

    void Ctor(BasePart* part, int32_t available)
    {
        m_part = part;
        m_availableCount = available;
    }

    static void RegisterClass(rt::Image* image);
};

struct ConstructionScreen : TorvoEngine::MonoBehaviour
{
    rt::List<PartEntry*>* m_partEntries;
    rt::List<PartEntry*>* m_extraEntries;
    GameAction* m_partsChanged;
    bool m_shown;
    bool m_inputEnabled;
    bool m_dialogOpen;
    bool m_entriesHanded;
    // Whether the level was building at the last update (-1 before the first).
    int32_t m_building;
    // The position of the selected entry in the first list (-1: none).
    int32_t m_selectedIndex;
    int32_t m_takenCount;

    void Ctor();
    // Hands the entries to the scene's parts bar once the level is building; hides the children's looks
    // while the level does anything else (its preview, the run, its results).
    void Update();
    // Shown and the level building (before the first update: as last set).
    bool get_IsShowing() { return m_shown && m_building != 0; }
    // The first construction screen of the scene, else null.
    static ConstructionScreen* Find();
    // Shows or hides the screen's children (shown), hands the parts bar the screen and, active, refreshes
    // its slots; the screen's object stays active while either flag is set, its per-frame work only while
    // active.
    void SetShown(bool active, bool shown);
    // Remembers the position of the entry in the first list (matched by part), -1 when it is not there.
    void OnPartEntrySelected(PartEntry* entry);
    // Only while the level builds, for an entry of the screen's lists with a unit left: one more used, and
    // the building controller picks up one part of its kind.
    void TakePart(PartEntry* entry);
    void ClearPartSelection() { m_selectedIndex = -1; }
    void SetDialogOpen(bool open) { m_dialogOpen = open; }
    // The row count of the scene's parts bar, and the most rows it may use; a null-reference error without
    // a bar.
    int32_t GetPartsBarRows();
    void SetPartsBarMaxRows(int32_t rows);
    void add_PartsChanged(GameAction* handler);
    void remove_PartsChanged(GameAction* handler);
    // The entries changed: the notification goes out.
    void RaisePartsChanged();

    static void RegisterClass(rt::Image* image);

private:
    // Each entry's used count is its stock's in the building controller (a unit given back counts again).
    void SyncUsedCounts();
};
