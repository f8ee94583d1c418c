// The pack screen and its tiles. LevelPackScreen sits on the screen's root with the pack list it works
// with (a LevelReferenceCopy) and offers the screen's actions to the buttons: open a pack (the game flow
// remembers it and loads the level scene), go back to the start scene, open the shop's page. Its tiles
// configure their buttons and texts at start: LevelPackTile shows a pack's stars against its total and
// opens it (or, where the build does not offer it, opens the shop's page); LockedPackTile opens once the
// player owns enough collectibles of one kind (10, 1 in debug builds) or bought it, and until then shows
// the requirement and offers the missing collectibles for coins through its unlock dialog.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"
#include "game/core/ProgressKeys.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

struct LevelReferenceCopy;
struct LevelPackEntry;
struct PurchaseDialog;
struct PressButton;
struct LockedPackTile;

namespace TorvoEngine
{
struct GameObject;
struct TextMesh;
struct Transform;
} // namespace TorvoEngine

// A panel anchored over a menu screen (the pack page over the pack screen): the current one, while
// enabled, can be hidden and shown around the shop's page, and stores its page number in the user
// settings so that a reloaded screen opens on it.
struct AnchoredPanel : TorvoEngine::MonoBehaviour
{
    int32_t m_page;

    static constexpr const char* kPageSetting = "anchored_panel_page";
    static inline AnchoredPanel* s_current = nullptr;

    void Ctor() { MonoBehaviour::Ctor(); }
    void OnEnable() { s_current = this; }
    void OnDisable();
    static AnchoredPanel* get_Current();
    void StorePage();
    // The stored page, `fallback` when none is stored.
    static int32_t GetStoredPage(int32_t fallback);
    static void RegisterClass(rt::Image* image);
};

// Shows the anchored panel again once the shop's page is closed.
struct AnchoredPanelShower : rt::Object
{
    TorvoEngine::GameObject* m_panel;
    void Run();
};

struct LevelPackScreen : TorvoEngine::MonoBehaviour
{
    // The level name of an identifier no pack has.
    static constexpr const char* kDefaultLevelName = "Unknown";
    // The two texts the screen's class declares (nothing reads them).
    static inline rt::String* s_titleKey = nullptr;
    static inline rt::String* s_subtitleKey = nullptr;

    LevelReferenceCopy* m_levelPacks;

    void Ctor();
    static void Cctor();
    void Awake();
    void Start();
    rt::List<LevelPackEntry*>* get_Entries();
    LevelPackEntry* FindPack(rt::String* id);
    rt::String* GetLevelNameById(rt::String* id);
    void OpenPack(rt::String* id);
    void GoToStartScene();
    // The screen's Back: the start scene again, on the pack selection this screen was opened from.
    void BackToPackSelection();
    void ShowHostPage();
    // A full screen: while it is the top of the key-listener stack, the back key (27) runs its Back.
    void OnEnable();
    void OnDisable();
    void OnKey(int32_t key);
    static void RegisterClass(rt::Image* image);
};

// What both tile kinds share: the names of their children and the methods their buttons bind.
struct PackTileNames
{
    // LevelPackTile's floating child and LockedPackTile's open marker.
    static constexpr const char* kOpenChild = "Open";
    // LevelPackTile's hidden child and LockedPackTile's lock marker.
    static constexpr const char* kLockedChild = "Locked";
    static constexpr const char* kOpenMethod = "OpenPack";
    static constexpr const char* kUnavailableMethod = "ShowHostPage";
    static constexpr const char* kSeparator = "/";
    // The one pack key whose bought flag makes every pack available in a build that sells them: the
    // shop's full game (its one-off unlock A).
    static constexpr const char* kFullGameKey = game::kFullGameName;
};

struct LevelPackTile : TorvoEngine::MonoBehaviour
{
    rt::String* m_packId;
    LevelPackScreen* m_screen;
    TorvoEngine::TextMesh* m_countText;
    TorvoEngine::Transform* m_floatingChild;

    void Ctor();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnRefresh(int32_t kind);
    static bool IsPackAvailable();
    void ShowAvailable();
    void ShowUnavailable();
    // collected + separator + the pack's total ("2/12"); null without an entry.
    static rt::String* CountText(LevelPackScreen* screen, rt::String* packId);
    static void RegisterClass(rt::Image* image);
};

struct UnlockCostCheck : rt::Object
{
    int32_t m_cost;
    void Ctor() {}
    // The wallet covers the cost.
    bool CanAfford();
    static void RegisterClass(rt::Image* image);
};

struct UnlockAffordability : rt::TypedDelegate<bool()>
{
};

struct UnlockOffer : rt::Object
{
    rt::String* m_packId;
    UnlockAffordability* m_canAfford;
    int32_t m_cost;
    LockedPackTile* m_tile;
    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

struct UnlockDialogContext : rt::Object
{
    TorvoEngine::MonoBehaviour* m_pageMemory;
    PurchaseDialog* m_dialog;
    UnlockOffer* m_offer;
    LockedPackTile* m_tile;
    void Ctor() {}
    // The player confirmed: answers whether the pack was bought.
    bool Confirm();
    void OnConfirmed() { Confirm(); }
    static void RegisterClass(rt::Image* image);
};

struct LockedPackTile : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kRequiredCount = 10;
    static constexpr int32_t kDebugRequiredCount = 1;
    // A collectible's price when the price table has none (or one of 0 or less).
    static constexpr int32_t kFallbackUnitPrice = 50;
    static constexpr const char* kPriceKeyA = "pack_collectible_a";
    static constexpr const char* kPriceKeyB = "pack_collectible_b";
    static constexpr const char* kRequirementFormat = "{0} {1}/{2}";

    int32_t m_collectibleKind;
    rt::String* m_packId;
    LevelPackScreen* m_screen;
    TorvoEngine::TextMesh* m_countText;
    TorvoEngine::TextMesh* m_requirementText;
    int32_t m_requiredCount;
    TorvoEngine::Transform* m_openMarker;
    TorvoEngine::Transform* m_lockMarker;
    // What Start decided (read by the pilot and the tests).
    bool m_open;
    UnlockDialogContext* m_context;

    void Ctor();
    void Start();
    void PrepareUnlockDialog(PressButton* button, rt::String* packId, rt::String* kindName, int32_t owned,
                             int32_t required, int32_t cost, UnlockAffordability* canAfford);
    void OnGameModeStarted(CurrentModeEvent event);
    // (required - owned) x the unit price, a unit price of 0 or less counting as the fallback.
    static int32_t UnlockCost(int32_t required, int32_t owned, int32_t unitPrice);
    // The requirement while locked: the kind's word, owned and required ("Crates 3/10").
    static rt::String* RequirementText(const char* word, int32_t owned, int32_t required);
    bool get_IsOpen() { return m_open; }
    UnlockDialogContext* get_Context() { return m_context; }
    static void RegisterClass(rt::Image* image);
};

void RegisterLevelPackScreenClasses(rt::Image* image);
