// The construction screen's parts bar: one slot per part entry in a scrolling item grid, ordered by the
// parts' unlock thresholds and then by the game data's part order. A slot shows the part's icon (the
// chosen custom look's once one is chosen) and how many are left; in a part-unlock level a part whose
// threshold the player's stars and bought progress have not reached gets a locked slot showing what is
// missing, which offers to buy it, and a part that has just reached its threshold is highlighted once.
// The bar relays the grid's choices to the construction screen.
#pragma once

#include "game/core/Events.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/ItemButton.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct GameObject;
struct Transform;
} // namespace TorvoEngine
struct BasePart;
struct ConstructionScreen;
struct GameData;
struct LevelGameMode;
struct PartEntry;
struct PartUnlockPurchase;
struct PressButton;
struct PurchaseDialog;
struct ScrollingItemGrid;

// A part type's unlock threshold in a part-unlock table.
struct PartUnlockRow : rt::Object
{
    int32_t m_partType;
    int32_t m_threshold;

    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

// The unlock thresholds of one game mode.
struct PartUnlockTable : rt::Object
{
    rt::String* m_mode;
    rt::List<PartUnlockRow*>* m_rows;

    void Ctor() { m_rows = rt::NewObject<rt::List<PartUnlockRow*>>(); }
    // The first row of the part type, else null.
    PartUnlockRow* FindRow(int32_t partType);
    static void RegisterClass(rt::Image* image);
};

// The game data's part unlock tables.
struct PartUnlockTables
{
    // The table of the game data (the game's) whose mode is the identifier, or null.
    static PartUnlockTable* Find(rt::String* mode);
};

// The mark on a level object: the level unlocks parts by progress.
struct PartUnlockLevel : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    static void RegisterClass(rt::Image* image);
};

// What a slot shows of its part's threshold: unlocked (and whether just now), or what is missing.
struct PartUnlockState
{
    bool unlocked = true;
    bool justUnlocked = false;
    int32_t missing = 0;
    int32_t required = 0;
};

// Orders entries by their part type's unlock threshold (none, -1, first), then by their order index.
struct PartOrderComparer : rt::Object
{
    GameData* m_gameData;
    struct PartsBar* m_bar;

    void Ctor(GameData* data, struct PartsBar* bar)
    {
        m_gameData = data;
        m_bar = bar;
    }
    int32_t Compare(PartEntry* a, PartEntry* b);
};

struct PartsBar : ItemGridListener
{
    static constexpr const char* kGridName = "Grid";
    static constexpr const char* kCountLabelName = "Count";
    static constexpr const char* kMissingLabelName = "Missing";
    static constexpr const char* kPriceName = "part_unlock";
    // The local progress of bought unlocks, and the suffix of a part's unlock-seen flag.
    static constexpr const char* kBoughtKey = "part_unlock_bought";
    static constexpr const char* kSeenInfix = "_unlock_seen_";
    static constexpr float kIconScale = 1.75f;
    static constexpr int32_t kSelectionBlockedState = 12;
    static constexpr int32_t kRelayBlockedState = 19;

    GameData* m_gameData;
    TorvoEngine::GameObject* m_slotPrefab;
    TorvoEngine::GameObject* m_lockedSlotPrefab;
    TorvoEngine::GameObject* m_unlockEffectPrefab;
    TorvoEngine::Transform* m_lowerBoundA;
    TorvoEngine::Transform* m_lowerBoundB;
    ScrollingItemGrid* m_grid;
    rt::List<PartEntry*>* m_entries;
    ConstructionScreen* m_constructionScreen;
    rt::Dictionary<int32_t, int32_t>* m_orderTable;
    PurchaseDialog* m_unlockDialog;
    // The offers of the locked slots of the last refresh, and the condition their dialog confirms on.
    rt::List<PartUnlockPurchase*>* m_offers;
    DialogPanelSelector* m_confirmCondition;

    void Ctor();
    void Start();
    void OnDestroy();
    // Keeps the lower bounds at or above the grid's arrows.
    void Update();

    void SetParts(rt::List<PartEntry*>* entries);
    void SetConstructionScreen(ConstructionScreen* screen) { m_constructionScreen = screen; }
    int32_t GetRows();
    void SetMaxRows(int32_t rows);
    TorvoEngine::GameObject* FindItem(rt::Object* data);
    void ResetItems();
    void SelectItem(rt::Object* data);

    // The order text's part-type names, one a line: each non-blank line takes the next index (a name no
    // part prefab has gives it to part type 0).
    void ReadPartOrder();
    void BuildFromGameData();
    void Sort();
    void Refresh(bool full);
    void OnCustomPartChanged(CustomPartChangedEvent event);
    // The offer of a locked slot: the slot's press opens the dialog with the price.
    void SetupPurchase(PressButton* button, PurchaseDialog* dialog, int32_t required, int32_t total,
                       int32_t price);
    // The offers' confirmation condition, made once for the bar: it always holds.
    DialogPanelSelector* ConfirmCondition();

    // The part type against the current mode's table at the progress total: at or past its threshold it
    // is unlocked, and just unlocked the first time the mode's bar sees it so; short of it, locked.
    // Unlocked without a table or a row.
    PartUnlockState UnlockStateOf(int32_t partType, int32_t total, rt::String* mode);
    // The unlock threshold of the part type in the current mode's table; -1 without one.
    int32_t UnlockThreshold(int32_t partType);
    PartUnlockTable* CurrentTable();
    // The level controller carries the part-unlock mark and its mode object is of a kind that unlocks
    // parts by progress.
    static bool IsPartUnlockLevel();
    static bool IsPartUnlockMode(LevelGameMode* mode);
    // The price of one missing unit of progress: the price table's (the item catalogue's) entry of
    // kPriceName; -1 without the catalogue or the entry.
    static int32_t UnitPrice();
    static rt::String* ModeIdentifier();
    static int32_t GetBoughtCount();
    static void AddBoughtCount(int32_t count);
    static bool IsPartUnlockSeen(rt::String* mode, int32_t partType);
    static void SetPartUnlockSeen(rt::String* mode, int32_t partType);

    // The grid's notifications.
    void OnItemSelectedBody(HudWidget* widget, rt::Object* data);
    void OnItemTakenBody(rt::Object* widget, rt::Object* data);
    void OnItemReleasedBody(rt::Object* widget, rt::Object* data);
    void OnItemDroppedBody(rt::Object*, rt::Object*, TorvoEngine::Vector3) {}

    static void RegisterClass(rt::Image* image);

    // The unlock dialog's opening and closing set and clear the construction screen's dialog flag.
    void OnUnlockDialogOpened();
    void OnUnlockDialogClosed();

private:
    void EnsureUnlockDialog();
    int32_t GameState();
    static PartEntry* EntryOf(rt::Object* data);
};
