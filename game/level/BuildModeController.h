// The building screen's controller: the stock of parts the level allows (one entry per part
// template, with a limit and a used count), the entries granted to the player that the stock intro
// hands over, and the edits of the vehicle being built.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

struct BasePart;
struct Contraption;
struct LevelManager;
struct PartSelectorPanel;
struct PointerRecord;
struct ScreenHost;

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
    bool m_dragFromGrid;
    int32_t m_originX;
    int32_t m_originY;
    int32_t m_variantIndex;
    bool m_pressed;
    TorvoEngine::Vector2 m_pressPosition;
    bool m_touchMode;
    bool m_editor;
    TorvoEngine::Vector3 m_dragOffset;
    rt::Dictionary<int32_t, TorvoEngine::GameObject*>* m_cells;
    TorvoEngine::GameObject* m_highlightedCell;
    // The highlighted cell's own scale, which it gets back.
    TorvoEngine::Vector3 m_highlightedCellScale;
    float m_lastActionTime;
    bool m_inputDisabled;
    int32_t m_panelRows;
    bool m_idleHintDone;
    LevelManager* m_level;
    PartSelectorPanel* m_panel;
    bool m_swipePressed;
    TorvoEngine::Vector2 m_swipeStart;
    TorvoEngine::Vector2 m_lastRightPosition;
    // The looks of the part being dragged, following the pointer, and its offset beside m_dragOffset.
    TorvoEngine::GameObject* m_dragPreview;
    TorvoEngine::Vector3 m_previewOffset;
    // Prefabs that get an entry even when the level allows none of their type; the prefabs the stock
    // was built from; called after RebuildStock.
    rt::List<BasePart*>* m_alwaysAvailableParts;
    rt::List<TorvoEngine::Transform*>* m_partPrefabs;
    struct GameAction* m_onStockRebuilt;
    // The grid-cell prefab used when the level supplies none, and the parent of the cell objects.
    TorvoEngine::Transform* m_cellPrefab;
    TorvoEngine::Transform* m_gridRoot;
    // From the HUD: the markers beside the grid's left and right edges, the shift arrows' root and its
    // four arrows.
    TorvoEngine::GameObject* m_leftMarker;
    TorvoEngine::GameObject* m_rightMarker;
    TorvoEngine::GameObject* m_arrowRoot;
    TorvoEngine::GameObject* m_arrowLeft;
    TorvoEngine::GameObject* m_arrowRight;
    TorvoEngine::GameObject* m_arrowUp;
    TorvoEngine::GameObject* m_arrowDown;
    // A part picked up from the grid may be put back at its cell when its type is confirmed
    // (PartVariantSelectedEvent) before anything else ends the pick-up.
    bool m_pendingPlace;
    int32_t m_pendingX;
    int32_t m_pendingY;
    int32_t m_pendingPartType;
    // The screen object of the building screen, told which controller owns it whenever the screen is
    // switched (none: nothing to tell).
    ScreenHost* m_screenHost;

    static constexpr int32_t kPartsPerRow = 14;
    // How far a pressed part must move before it is dragged, in pixels.
    static constexpr float kTouchDragThreshold = 20.0f;
    static constexpr float kDeviceDragThreshold = 10.0f;
    static constexpr float kEditorDragThreshold = 1.0f;
    // How far above the finger (world units, cells) a dragged part rides in touch mode.
    static constexpr float kTouchDragLift = 0.75f;
    static constexpr float kHighlightScale = 0.33f;
    static constexpr float kCellScale = 0.3f;
    // A release this far from its press (as a share of the screen width) is a swipe: command 6.
    static constexpr float kSwipeShare = 0.4f;
    // The idle hint waits this long per hint already shown, and stops after three.
    static constexpr float kIdleHintStep = 7.5f;
    static constexpr int32_t kIdleHintLimit = 3;
    static constexpr int32_t kIdleHintId = 26;
    static constexpr const char* kIdleHintCountKey = "buildIdleHints";

    void Ctor();
    // The stock from the game data's part prefabs: one entry per prefab whose type the level allows,
    // its limit the level's count; each entry's part is a switched-off copy under the controller and its
    // icon the main texture of the copy's (visual child's) renderer. A prefab without a renderer,
    // material or texture has no entry.
    void BuildStock();
    // An entry of the part template's type; the entry's column and row follow from its index.
    PartStockEntry* AddEntry(BasePart* part, int32_t limit);
    // The stock again from m_partPrefabs, each entry's used count the parts of its type on the vehicle
    // being built, the grants taken out as extra entries whatever the mode. The new lists replace the
    // old ones only when something was granted (the panel then shows the new entries); then the
    // rebuilt callback, when one is set.
    void RebuildStock();
    // A switched-off copy of the prefab under the controller and its icon for a new entry (null when
    // the level allows none of the type and the prefab is not always available, or the copy has no
    // icon).
    BasePart* MakeStockCopy(BasePart* prefab, int32_t count, TorvoEngine::Texture** icon);
    bool IsAlwaysAvailable(BasePart* prefab);
    // The grants of the entry's type as extra entries into `extras`, off the entry's limit; true when
    // there was one.
    bool TakeGrantsInto(PartStockEntry* entry, rt::List<PartStockEntry*>* extras);
    // On a level whose stock holds the parts granted to the player (and that is no cake race): the
    // grants of the entry's type not handed over yet, for all levels and for the current level, each
    // become an extra entry that the stock intro hands over; their counts are taken off the entry's
    // limit and cleared in the progress store.
    void TakeGrantedParts(PartStockEntry* entry);
    PartStockEntry* FindEntry(int32_t partType);
    bool IsDragging() { return m_selectedIndex != -1; }
    // Every entry back to nothing used.
    void ResetStock();
    // Takes every part off the vehicle being built and gives the stock back.
    void ClearContraption();
    // The shift arrows: an arrow is on (renderer and collider) while the vehicle being built can move
    // one cell its way and stay inside the level's grid.
    void UpdateAllMoveArrows();
    void UpdateMoveArrow(int32_t dx, int32_t dy);
    // After an edit at a cell: with at most one part all four arrows, else those of the grid edges the
    // cell is on.
    void UpdateMoveArrows(int32_t x, int32_t y);
    // The vehicle's answer, and every part's shifted cell inside the level's columns and rows.
    bool CanShiftWithinGrid(int32_t dx, int32_t dy);
    // The side markers follow the grid's edges on the HUD, each keeping its own depth.
    void PositionSideMarkers();
    // Takes the side markers, the shift arrows and the part panel from the HUD (each missing one is
    // left out).
    void FindHudObjects();
    static constexpr const char* kHudRootName = "HUD";
    static constexpr const char* kLeftMarkerPath = "BuildMarkers/Left";
    static constexpr const char* kRightMarkerPath = "BuildMarkers/Right";
    static constexpr const char* kArrowRootPath = "ShiftArrows";
    static constexpr const char* kArrowLeftPath = "ShiftArrows/Left";
    static constexpr const char* kArrowRightPath = "ShiftArrows/Right";
    static constexpr const char* kArrowUpPath = "ShiftArrows/Up";
    static constexpr const char* kArrowDownPath = "ShiftArrows/Down";
    static constexpr const char* kPartPanelPath = "PartPanel";
    static constexpr float kMarkerGap = 1.2f;
    // Gives a part back to the stock: every entry of its type counts one less (with the stock event),
    // then its stacked partner the same way, then its game object is destroyed. Counts are not
    // clamped. Nothing for a missing part.
    void RefundPart(BasePart* part);
    // Shows or hides the building screen: the panel by keepPanel, the vehicle's connections rechecked
    // when shown, the screen's object active while shown or keeping its panel, the behaviour enabled
    // while shown.
    void SetScreenActive(bool active, bool keepPanel);
    // The level-gating rule's unlock notice (LevelUnlocks::ShowUnlockNotice).
    static void ShowUnlockNotice();
    // The power-up buttons, forwarded to the vehicle being built.
    void UseGlue();
    void SetCoreComponent(bool on);
    void SetBoost(bool on);
    void SetCoreAttachment(bool on);
    void Awake();
    // One cell object per cell the level allows, from the level's cell prefab or else m_cellPrefab,
    // under a new grid root at the controller's origin, at local (x, y, 1), kept under x + 1000 * y.
    // Nothing without a prefab.
    void CreateGridCells();
    static constexpr const char* kGridRootName = "GridCells";
    void OnDestroy();
    // A type chosen for the part picked up from the grid: when it is the picked-up part's type (not
    // 0) and the pick-up is still pending, one part of that entry goes back on the pending cell.
    // The pick-up is no longer pending afterwards in every case.
    void OnPartTypeConfirmed(PartVariantSelectedEvent event);
    void OnPauseChanged(PauseChangedEvent event);
    void ClearPendingPlace() { m_pendingPlace = false; }
    // The cell of the part whose footprint covers (x, y) from one of the five neighbouring cells
    // (below left, below, below right, left, right, in this order); (x, y) unchanged when none does.
    void SnapToPartOrigin(int32_t* x, int32_t* y);
    // Before a part goes on (x, y): the parts on the other cells of its footprint go back to the
    // stock (a type-45 part leaves elastic links and ropes in place); a single-cell part also
    // clears the wide parts (types 45 and 32) on the cells beside and below it, a type-45 one
    // staying under an elastic link or rope.
    void ClearFootprint(int32_t x, int32_t y, BasePart* part);
    // The part on the cell (its holder's stacked part first, as the vehicle removes them) leaves the
    // vehicle, goes back to the first entry of its type and is destroyed; the arrows follow.
    void ReturnPartToStock(int32_t x, int32_t y);
    // The game data's sound of a building edit, through the game's audio manager.
    static void PlayBuildSound(TorvoEngine::Object* clip);
    // The game data whose sound set holds the building screen's sounds (null without one).
    static struct GameData* BuildSounds();
    static constexpr int32_t kTypeWideA = 32;
    static constexpr int32_t kTypeWideB = 45;
    void Update();
    // The pointer's work in the building state: press, tap, drags from the grid and the panel, drops.
    void ProcessPointer();
    // Starts a drag from the panel when the entry has stock left (building state only).
    void SelectFromPanel(PartStockEntry* entry);
    // Starts (index >= 0) or ends (-1) a drag; a running drag's part goes back to its stock first.
    void SelectEntry(int32_t index, bool fromGrid, int32_t x, int32_t y);
    void EndDrag() { SelectEntry(-1, false, 0, 0); }
    // The highlighted cell, if any, gets its own scale back.
    void ClearCellHighlight();
    // The drag's preview: a copy of the entry part's visual child (none for a part without one) at
    // the size of a cell on the HUD, its renderers on the drag layer; any earlier preview goes first.
    // The part a drag shows and drops: for a drag from the grid the game data's variant of the entry's
    // type that the picked-up part was (the entry's part when there is none), else the entry's part.
    BasePart* DraggedPart(PartStockEntry* entry);
    void CreatePreview(PartStockEntry* entry);
    void DestroyPreview();
    // Moves the preview to the pointer's world point (z 2 in front of the game's camera) plus the
    // offsets.
    void MovePreview();
    // A cell's world point: x units right and y units up from the controller.
    TorvoEngine::Vector3 CellToWorld(int32_t x, int32_t y);
    // A cell's world point as the HUD's camera sees it.
    TorvoEngine::Vector3 CellToHudWorld(int32_t x, int32_t y);
    // The controller's position plus the grid offset, as the HUD's camera sees it.
    TorvoEngine::Vector3 GridPointToHudWorld(TorvoEngine::Vector3 offset);
    // The world point through the engine's main camera to the screen and back through the game's
    // main camera; unchanged while either camera is missing.
    static TorvoEngine::Vector3 WorldToHudWorld(TorvoEngine::Vector3 world);
    // The part panel's item of the entry of the type (null without a panel, an entry or an item).
    TorvoEngine::GameObject* GetPanelItem(int32_t partType);
    static constexpr const char* kDragPreviewName = "DragPreview";
    static constexpr const char* kDragSortingLayer = "Dragged";
    // A second finger during a drag: a part taken from the grid goes back to where it was.
    void CancelDrag();
    void MarkChanged();
    // Once per controller: shows the building hint when nothing was edited for a while.
    void CheckIdleHint();
    // While nothing is dragged: a long horizontal swipe opens the overlay (command 6).
    void CheckSwipe();
    // The right mouse button takes the part under the pointer back to the stock.
    void RemoveWithRightButton(PointerRecord* pointer);
    // The cell under a screen point: the world point relative to the controller, rounded half to even.
    void ScreenToCell(TorvoEngine::Vector2 screen, TorvoEngine::Vector3 offset, int32_t* x, int32_t* y);
    float get_DragThreshold();
    // Shifts the vehicle being built by one cell for the move commands 22 to 25.
    void OnMoveCommand(UICommandEvent event);
    void MoveContraption(int32_t dx, int32_t dy);
    int32_t IndexOfPartType(int32_t partType);
    void AnnounceStock(int32_t partType);
    // The level of the scene, looked up again once destroyed.
    LevelManager* Level();
    // Adds granted parts to every entry of the type, each announcing its new remaining count.
    void AddToLimit(int32_t partType, int32_t count);
    // A new part from the template at the cell of the vehicle being built (null when the cell cannot
    // take it); the displaced part, if any, is destroyed and its entry given back.
    BasePart* PlacePart(int32_t x, int32_t y, BasePart* prefab);
    // Drops one part of the entry on a cell: refused (false, stock unchanged) when the level does not
    // allow the cell, nothing remains or the vehicle cannot take it there; otherwise places it, counts
    // it used and announces the placement and the new stock.
    bool DropEntryAt(PartStockEntry* entry, int32_t x, int32_t y);
    bool PlaceFromEntry(int32_t x, int32_t y, PartStockEntry* entry) { return DropEntryAt(entry, x, y); }
    // Chooses the entry that taps on empty cells place (-1 when the item is no entry's part).
    void HighlightPanelEntry(PartStockEntry* item)
    {
        m_panelIndex = item != nullptr ? m_entries->IndexOf(item) : -1;
    }
    rt::List<PartStockEntry*>* get_ExtraEntries() { return m_extraEntries; }
    int32_t get_ChangeCount() { return m_changeCount; }

    static void RegisterClass(rt::Image* image);
};
