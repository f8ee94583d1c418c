// The pack-selection screen and its pack tiles. PackSelectScreen keeps the screen's level table, opens a
// pack (remembering it and loading the pack's scene), goes back to the title on the back key and opens
// the shop panel on UI event 31. PackButton is one pack's tile: at start it decides from the progress
// whether the pack is open, locked, or locked and on offer for the game's currency (when the pack before
// it is open), opens a pack whose predecessor has stars for the next start, shows the pack's stars
// (special ones for indexed counts above 1) and best time, and binds its button to open the pack or to
// its unlock dialog. A confirmed unlock with enough currency spends the price once, opens the pack and
// reloads the scene.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"
#include "game/core/Singleton.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

struct LevelTable;
struct LevelPackEntry;
struct PurchaseDialog;
struct PackButton;
struct FacebookIntegration;

namespace TorvoEngine
{
struct GameObject;
struct TextMesh;
} // namespace TorvoEngine

// The pack progress the tiles read and write (local store).
struct PackProgress
{
    static bool IsPackUnlocked(rt::String* packId);
    static void SetPackUnlocked(rt::String* packId, bool value);
    static bool GetAllPacksOpen();
    static bool IsPackCompleted(rt::String* packId);
    static int32_t GetStars(rt::String* levelName);
    static void SetStars(rt::String* levelName, int32_t stars);
    static bool HasBestTime(rt::String* levelName);
    static float GetBestTime(rt::String* levelName);
    static void SetBestTime(rt::String* levelName, float seconds);
    static int32_t GetAnnouncedValue(rt::String* packId);
    static void SetAnnouncedValue(rt::String* packId, int32_t value);
};

// The social services as the menus use it: a persistent facade on the start scene's object whose
// implementation, set when it wakes, is the game's layer over the social-network client
// (`FacebookIntegration`, platform/social; added beside the facade when the object lacks it). Active
// while the player is logged in to the network; activating logs in, deactivating logs out. The page is
// the game's page on the network's site: shown in the web view overlay over the game when the game has
// one (hiding the overlay hides the web view), else opened in the system browser; each opening is
// counted and logged "SocialServices: page opened".
struct SocialServices : Singleton<SocialServices>
{
    static constexpr const char* kPageAddress = "https://www.torvo.example/social/vehicle-lab";
    FacebookIntegration* m_implementation;
    bool m_overlayShown;
    int32_t m_pageOpens;

    void Ctor() { Singleton<SocialServices>::Ctor(); }
    void Awake();
    bool IsActive();
    void Activate();
    void Deactivate();
    void OpenPage();
    bool IsOverlayShown() { return m_overlayShown; }
    void HideOverlay();
    static void RegisterClass(rt::Image* image);
};

struct PackSelectScreen : TorvoEngine::MonoBehaviour
{
    // The child that holds the social button.
    static constexpr const char* kSocialChild = "Social";
    static constexpr const char* kDefaultLevelName = "Unknown";
    // The price key of an unlock and the fallback price.
    static constexpr const char* kUnlockPriceKey = "pack_unlock";
    static constexpr int32_t kDefaultUnlockPrice = 100;

    LevelTable* m_levelTable;
    TorvoEngine::GameObject* m_unlockDialogPrefab;
    TorvoEngine::GameObject* m_priceTagPrefab;

    void Ctor();
    void Awake();
    // Its start: the scene becomes the session's return scene (level kind 3), the social button refreshed.
    void Start() { RememberScene(); }
    void RememberScene();
    void OnEnable();
    void OnDisable();
    rt::List<LevelPackEntry*>* GetLevels();
    LevelPackEntry* FindLevel(rt::String* id);
    rt::String* GetLevelName(rt::String* id);
    // The session opens the pack (`GameSession::OpenLevelPack`) with the level name the table gives it.
    void OpenPack(rt::String* packId);
    void Back();
    void OnKey(int32_t key);
    void OnUiEvent(UICommandEvent event);
    // The social button: opens the social services' page when they exist.
    void OnSocialButton();
    // With the social services and the social child, the child shows when forced or while the services
    // are active.
    void RefreshSocialButton(bool force);
    // A product the shop granted while the screen is shown.
    void OnProductGranted(int32_t kind)
    {
        (void)kind;
        RefreshSocialButton(false);
    }
    static int32_t UnlockPrice();
    static void RegisterClass(rt::Image* image);
};

struct PackCanAfford : rt::TypedDelegate<bool()>
{
};

struct PackUnlockOffer : rt::Object
{
    rt::String* m_packId;
    PackCanAfford* m_canAfford;
    int32_t m_price;
    PackButton* m_button;
    void Ctor() {}
    bool CanAfford();
    static void RegisterClass(rt::Image* image);
};

struct PackUnlockConfirm : rt::Object
{
    PurchaseDialog* m_dialog;
    PackUnlockOffer* m_offer;
    PackButton* m_button;
    void Ctor() {}
    // Answers whether the pack was bought.
    bool OnConfirmed();
    void Confirmed() { OnConfirmed(); }
    // The purchase's analytics event: six fixed pairs, the price and the pack among them.
    static void ReportUnlock(rt::String* pack, int32_t price);
    static void RegisterClass(rt::Image* image);
};

// What an open pack tile shows: which of its three normal and three special stars (bits 0 to 2), and its
// best-time text (null without a best time).
struct PackTileLook
{
    uint8_t normalStars;
    uint8_t specialStars;
    rt::String* timeText;
};

// The marker component of a locked pack tile that cannot be bought.
struct LockedTileMarker : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    static void RegisterClass(rt::Image* image);
};

// The unlock effect of a pack tile's lock child: when enabled, `Play` starts the object's particle
// system and its animation (whichever it has) and counts the plays.
struct UnlockEffect : TorvoEngine::MonoBehaviour
{
    bool m_effectEnabled;
    int32_t m_plays;

    void Ctor();
    void Play();
    static void RegisterClass(rt::Image* image);
};

struct PackButton : TorvoEngine::MonoBehaviour
{
    // The analytics event of a pack bought with the game's currency.
    static constexpr const char* kUnlockEventName = "pack_unlocked";

    // The children a tile has, by name.
    static constexpr const char* kLockChild = "Lock";
    static constexpr const char* kTimeChild = "Time";
    static constexpr const char* kExtraChild = "Extra";
    static constexpr const char* kStarsChild = "Stars";
    static constexpr const char* kStarNames[6] = {"Star0",    "Star1",    "Star2",
                                                  "Special0", "Special1", "Special2"};

    rt::String* m_packId;
    int32_t m_packIndex;
    PackSelectScreen* m_screen;
    TorvoEngine::Object* m_lockedClip;
    PackUnlockConfirm* m_offer;
    // What Start decided (read by the screen's pilot and tests).
    bool m_open;
    bool m_offered;

    void Ctor();
    void Start();
    void SetUpUnlockOffer(rt::String* packId, int32_t price, PackCanAfford* canAfford);
    void OnGameModeEvent(CurrentModeEvent event);
    rt::Iterator Announce();
    // A locked tile that cannot be bought: its locked clip on an animation of its own (under the clip's
    // name), played through a press animation that waits for the clip, and the locked-tile marker.
    void ShowLockedLook();
    // The affordability test of an offer: the balance covers the unlock price.
    bool CanAffordPrice();
    // The best time as minutes, seconds and hundredths ("M:SS.CC"), clamped to 0 to 3599.99 s.
    static rt::String* FormatBestTime(float seconds);
    // The look of an open tile: star i is special when i < special or in the text-3 variant, and shown
    // when i < stars; the time text when the pack has a best time.
    static PackTileLook ComputeLook(int32_t stars, int32_t special, bool variant, bool hasBestTime,
                                    float bestTime);
    PackUnlockConfirm* get_Offer() { return m_offer; }
    bool get_IsOpen() { return m_open; }
    static void RegisterClass(rt::Image* image);

private:
    TorvoEngine::GameObject* Child(const char* name);
    void Show(const char* name, bool shown);
};

void RegisterPackSelectClasses(rt::Image* image);
