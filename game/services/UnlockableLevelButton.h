// The selection button of one special level on the pack screen. An unlocked level shows its collected
// stars against its total and opens through the pack screen; a locked one is bought with the balance
// through the shared unlock dialog at the price the game configuration gives its level group (the
// maximum int32 for a level outside the price map, so it never passes the affordability test). The
// first special level carries a dialog of its own under the button's price child; the second one
// opens the shop's page over a named scene object, which hides meanwhile. A player who cannot afford
// the price gets the shop's currency page, which opens the dialog again when it closes.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/Delegate.h"

struct LevelPackScreen;
struct PressButton;
struct PurchaseDialog;
struct UnlockableLevelButton;

namespace TorvoEngine
{
struct GameObject;
struct TextMesh;
struct Transform;
} // namespace TorvoEngine

// Whether the balance covers a price (the affordability test the purchase steps run).
struct LevelUnlockPrice : rt::Object
{
    int32_t m_price;
    void Ctor() {}
    bool CanAfford();
    static void RegisterClass(rt::Image* image);
};

struct LevelAffordability : rt::TypedDelegate<bool()>
{
};

// One purchase of a level: what the unlock press or the dialog's confirmation runs.
struct LevelUnlockPurchase : rt::Object
{
    rt::String* m_levelName;
    PurchaseDialog* m_dialog;
    int32_t m_price;
    LevelAffordability* m_canAfford;
    UnlockableLevelButton* m_button;
    // The dialog variant waits for the dialog to close before the unlock sound; the button variant
    // plays it at once.
    bool m_soundAfterClose;

    void Ctor() {}
    // Answers whether the level was bought.
    bool Run();
    void OnConfirmed() { Run(); }
    // The unlock press: the dialog takes this purchase and the player confirms it there; without a
    // dialog the purchase runs at once.
    void Offer();
    // The dialog again, when the shop's page it gave way to closes.
    void Reopen();
    static void RegisterClass(rt::Image* image);
};

// Marks a button whose level was unlocked and not played since (its visit value is 0).
struct NewLevelMarker : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    static void RegisterClass(rt::Image* image);
};

struct UnlockableLevelButton : TorvoEngine::MonoBehaviour
{
    // The two special levels: the first carries its own dialog, the second opens the shop over the
    // scene object kSpecialTargetName.
    static constexpr const char* kFirstSpecialLevel = "cakerace";
    static constexpr const char* kSecondSpecialLevel = "sandbox";
    static constexpr const char* kSpecialTargetName = "Sandbox Preview";
    // The configuration section of the prices and its keys by level group (0, 1, the first special).
    static constexpr const char* kPriceSection = "prices";
    static constexpr const char* kPriceKeys[3] = {"level_unlock_a", "level_unlock_b", "level_unlock_special"};
    static constexpr const char* kPriceChildName = "Price";
    // The pack screen's open action, the dialog's open method, the sibling's method of the special
    // build and the shop page of both shop openings.
    static constexpr const char* kOpenMethod = "OpenPack";
    static constexpr const char* kDialogOpenMethod = "Open";
    static constexpr const char* kSpecialBuildMethod = "ShowHostPage";
    static constexpr const char* kShopPage = "currency";
    static constexpr const char* kCountSeparator = "/";
    static constexpr const char* kLockedCountFormat = "0/{0}";
    static constexpr const char* kPriceFormat = "{0}";

    rt::String* m_levelName;
    LevelPackScreen* m_progressSource;
    TorvoEngine::TextMesh* m_countLabel;
    bool m_findInParent;
    rt::Array<TorvoEngine::GameObject*>* m_unlockedObjects;
    rt::Array<TorvoEngine::GameObject*>* m_lockedObjects;
    GameAction* m_onUnlockPressed;
    TorvoEngine::Transform* m_priceChild;
    TorvoEngine::GameObject* m_specialTarget;
    PressButton* m_button;
    rt::Array<TorvoEngine::TextMesh*>* m_priceLabels;
    // What Start decided and the purchase it prepared (read by the tests and the pilot).
    bool m_shownUnlocked;
    LevelUnlockPurchase* m_purchase;

    // The one unlock dialog of every button.
    static inline PurchaseDialog* s_sharedDialog = nullptr;
    // The price map: the level names of group 0 and of group 1 (the first special level is group 2).
    static constexpr const char* kGroupA[5] = {"dash", "lift", "break", "gates", "roll"};
    static constexpr const char* kGroupB[5] = {"workshop", "fields", "garage", "drop", "mirror"};

    void Ctor();
    void Start();
    void ClearPriceLabels();
    void RefreshProgress();
    void SetupDialogButton(PressButton* button, int32_t price, rt::String* levelName,
                           LevelAffordability* canAfford);
    void SetupUnlockButton(PressButton* button, PurchaseDialog* dialog, rt::String* levelName, int32_t price,
                           LevelAffordability* canAfford);
    void SetupSpecialButton();
    void OnUnlockPressed();
    void OnSpecialPressed();
    void OnSpecialClosed();
    void OnDisable();
    static void OnUnlockDialogClosed(UICommandEvent event);
    static void ReportUnlock(int32_t price, rt::String* levelName);
    // The configured price of the level's group; the maximum int32 without a name, a configuration or
    // a place in the price map.
    static int32_t GetPrice(rt::String* levelName);
    // The level's group in the price map, -1 outside it.
    static int32_t PriceCase(rt::String* levelName);
    static void PlayUnlockSound();
    // Forgets the shared dialog (a scene change destroyed it).
    static void ResetShared();
    bool get_IsShownUnlocked() { return m_shownUnlocked; }
    LevelUnlockPurchase* get_Purchase() { return m_purchase; }
    static void RegisterClass(rt::Image* image);

private:
    static LevelAffordability* MakeAffordability(int32_t price);
    // The purchase this button's press or its dialog's confirmation runs (kept in m_purchase).
    LevelUnlockPurchase* MakePurchase(rt::String* levelName, PurchaseDialog* dialog, int32_t price,
                                      LevelAffordability* canAfford, bool soundAfterClose);
    void ShowUnlocked();
    void ShowLocked();
    void SetShown(rt::Array<TorvoEngine::GameObject*>* objects, bool shown);
};

void RegisterUnlockableLevelButtonClasses(rt::Image* image);
