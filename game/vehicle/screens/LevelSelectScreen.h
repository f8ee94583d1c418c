// An episode's level-selection screen: its levels as buttons, 15 to a page in three rows of five, on a
// strip of pages one screen width apart. The strip eases to the current page; a drag follows the pointer
// and on release turns the page when it went farther than a sixteenth of the screen; arrows and the arrow
// keys page too, Escape leaves. A row of dots shows the page, and the page the strip settles on is saved.
// Everything is laid out in screen pixels and turned into world points with the main camera.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/List.h"

struct LevelGrid;
struct LevelReference;
struct PageDot;
struct PressButton;
struct RowUnlockOffer;
struct RowUnlockOfferWidget;
struct VideoOfferDialog;
struct GameAction;

// The scene a player sees once before the first level: whether it is on, its scene and the progress
// key that marks it seen.
struct FirstPlayScene : rt::Object
{
    bool m_enabled;
    rt::String* m_sceneName;
    rt::String* m_seenKey;

    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

struct LevelSelectScreen : GameBehaviour
{
    static constexpr int32_t kDefaultLevelsPerPage = 15;
    static constexpr int32_t kRowLength = 5;
    static constexpr float kEaseRate = 4.0f;
    static constexpr float kSettleDistance = 1.0f;
    static constexpr float kArrowHideDrag = 0.2f;
    static constexpr float kCancelPressDrag = 1.0f;
    static constexpr int32_t kEscapeKey = game::kEscapeKey, kRightKey = 275, kLeftKey = 276;
    // The saved page: the session's mode text followed by this.
    static constexpr const char* kPageKeySuffix = "_levelSelectPage";
    static constexpr const char* kGridName = "LevelGrid";
    static constexpr const char* kDotsName = "PageDots";
    static constexpr const char* kDotPrefix = "PageDot";
    // Start: a pending unlock notice (its flag deleted once shown), and the value that sends the
    // int-and-flag event (0, true) when above 0.
    static constexpr const char* kUnlockNoticeKey = "levelSelect_unlockNotice";
    static constexpr const char* kIntroEventKey = "levelSelect_introPending";
    static constexpr int32_t kNoticeCommand = 31;
    static constexpr float kFirstRowLowering = 10.0f;
    // The children of a level button, found by name.
    static constexpr const char* kButtonName = "LevelButton";
    static constexpr const char* kNumberChild = "Number";
    static constexpr const char* kLockChild = "Lock";
    static constexpr const char* kOpenChild = "Open";
    static constexpr const char* kSecondOpenChild = "Open2";
    static constexpr const char* kRequirementChild = "Requirement";
    static constexpr const char* kExtraChild = "Extra";
    static constexpr const char* kStarChildA = "StarA"; // StarA0 ... StarA2: the first look
    static constexpr const char* kStarChildB = "StarB"; // StarB0 ... StarB2: the second look
    static constexpr const char* kRequirementSeparator = "/";
    // Labels of the special levels (levels 5, 10, ... 45) and the text past them.
    static constexpr const char* kSpecialLabelBeyond = "?";
    // A scene counts as seen when the progress int under its name plus this is 1.
    static constexpr const char* kSceneSeenSuffix = "_seen";
    // The members re-pointed buttons call: level 1 before the start scene was seen, level 16 before
    // the mid scene was seen, and a locked row's first level that offers the row.
    static constexpr const char* kFirstLevelMember = "PlayStartSceneThenLevel";
    static constexpr const char* kMidLevelMember = "PlayMidSceneThenLevel";
    static constexpr const char* kOfferMember = "OnRowOfferPressed";
    static constexpr const char* kLevelPressMember = "OnLevelPressed";
    static constexpr const char* kLevelEntryPressMember = "OnLevelEntryPressed";
    // The row cost: the configured int under this format with the row, else row * 5 + 20.
    static constexpr const char* kRowCostKeyFormat = "row_unlock_cost_%d";
    static constexpr const char* kLevelPressEvent = "level_select_press";
    static constexpr const char* kModeEvent = "level_select_mode";
    static constexpr const char* kEventValueKey = "value";
    static constexpr const char* kRowUnlockEvent = "row_unlocked";

    TorvoEngine::GameObject* m_levelButtonPrefab;
    TorvoEngine::GameObject* m_specialLevelButtonPrefab;
    int32_t m_levelsPerPage;
    int32_t m_episodeIndex;
    PressButton* m_startSceneButton;
    PressButton* m_midSceneButton;
    int32_t m_midScenePage;
    PressButton* m_endSceneButton;
    TorvoEngine::GameObject* m_previousPageButton;
    TorvoEngine::GameObject* m_nextPageButton;
    TorvoEngine::GameObject* m_pageCoverPrefab;
    TorvoEngine::GameObject* m_pageDotPrefab;
    TorvoEngine::GameObject* m_rowUnlockEffectPrefab;
    rt::Array<TorvoEngine::GameObject*>* m_challengeMarkerPrefabs;
    bool m_coverSecondPage;
    bool m_coverThirdPage;
    FirstPlayScene* m_firstPlayScene;
    rt::List<LevelReference*>* m_levels;
    rt::List<int32_t>* m_rowRequirements;
    rt::List<PageDot*>* m_pageDots;
    int32_t m_currentPage;
    int32_t m_pageCount;
    TorvoEngine::Vector2 m_dragStart;
    TorvoEngine::Vector2 m_dragLast;
    LevelGrid* m_grid;
    float m_leftDragLimit;
    float m_rightDragLimit;
    bool m_dragging;
    int32_t m_lastScreenWidth;
    int32_t m_lastScreenHeight;
    bool m_inputBlocked;
    bool m_dialogOpen;
    TorvoEngine::GameObject* m_pageCover;
    bool m_levelStarting;
    // Run time: a level start waits for its bundle; the input lock it holds meanwhile.
    bool m_waitingForBundle;
    rt::Object* m_inputLock;
    // Run time: the row offers of this build of the buttons, by row (null: none).
    rt::List<RowUnlockOffer*>* m_rowOffers;
    // Run time: the key the current page is saved under (made once).
    rt::String* m_pageKey;
    // Run time: another screen of the scene (the title's pages) lies over the selection: its paging
    // ignores the pointer, as it does behind a dialog.
    bool m_covered;

    void Ctor();
    rt::List<LevelReference*>* get_Levels() { return m_levels; }
    void set_Levels(rt::List<LevelReference*>* levels) { m_levels = levels; }
    rt::List<int32_t>* get_RowRequirements() { return m_rowRequirements; }
    void set_RowRequirements(rt::List<int32_t>* requirements) { m_rowRequirements = requirements; }
    int32_t get_EpisodeIndex() { return m_episodeIndex; }
    void SetCovered(bool covered)
    {
        m_covered = covered;
        if (covered)
            m_dragging = false;
    }

    void Start();
    void Update();
    void OnEnable();
    void OnDisable();
    void Layout(int32_t page);
    void BuildPageDots();
    void NextPage() { TurnTo(m_currentPage + 1); }
    void PreviousPage() { TurnTo(m_currentPage - 1); }
    int32_t GetShownPage();
    // The spacing of the button columns in pixels: W / 7 between W * 80 / 1024 and H * 160 / 768.
    static float GetItemSize();
    // Inline: a relayout computes it for every button.
    static float ItemSizeFor(int32_t width, int32_t height)
    {
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        const float size = w / 7.0f, lower = w * 80.0f / 1024.0f, upper = h * 160.0f / 768.0f;
        if (size < lower)
            return lower;
        return size > upper ? upper : size;
    }
    static TorvoEngine::Vector3 GetGridLeftEdge();
    void OnKey(int32_t key);
    void OnUiEvent(int32_t code);
    void OnCommand(UICommandEvent event) { OnUiEvent(event.command); }
    // The page a stored or requested page comes to: within the pages, and 0 with no full page.
    static int32_t ClampPage(int32_t page, int32_t pageCount);
    // The entries of a level list that name a level; the others are skipped with one log line.
    static rt::List<LevelReference*>* KnownLevels(rt::List<LevelReference*>* levels);
    // The page count of `levels` levels, `perPage` to a page (a trailing partial page does not count).
    static int32_t PageCountFor(int32_t levels, int32_t perPage);
    // The screen point (pixels, z 20) of button `n` with page `page` in view on a W x H screen.
    // Inline, so that a relayout's loop keeps the spacing out of its body.
    static TorvoEngine::Vector3 ButtonScreenPoint(int32_t n, int32_t page, int32_t width, int32_t height,
                                                  int32_t columns, int32_t perPage)
    {
        const float w = static_cast<float>(width), h = static_cast<float>(height);
        const float e = ItemSizeFor(width, height);
        const float x0 = (w - e * static_cast<float>(columns - 1)) * 0.5f, y0 = h * 0.75f, dx = e, dy = h * 0.22f;
        const int32_t p = n / perPage, s = n % perPage;
        const int32_t column = n % kRowLength, row = s / kRowLength;
        return TorvoEngine::Vector3{w * static_cast<float>(p) + x0 + static_cast<float>(column) * dx -
                                        static_cast<float>(page) * w,
                                    y0 - static_cast<float>(row) * dy, 20.0f};
    }

    // Level buttons, stars and row unlocks.
    void BuildLevelButtons();
    static rt::String* GetLevelLabel(int32_t index);
    void SetupOpenButton(PressButton* button, int32_t index, bool special);
    void SetupLockedButton(PressButton* button, int32_t index, bool special, bool offer,
                           bool showRequirement);
    void SetupRowRequirementText(PressButton* button, int32_t index, bool show);
    RowUnlockOffer* AttachRowUnlockOffer(PressButton* button, int32_t row, int32_t page, int32_t episode,
                                         bool previousDone);
    void PlayRowUnlockEffect();
    // One frame after the effect starts, the game data's row-unlock sound.
    rt::Iterator PlayRowUnlockSound();
    void OnRowUnlocked(RowUnlockEvent event);
    // The press on a locked row's first level: buys the row through its offer.
    void OnRowOfferPressed(rt::String* row);
    // The row offer's look from the game data's prefab, parented to the row's first button; null without
    // the prefab.
    RowUnlockOfferWidget* AttachRowOfferLook(PressButton* button, int32_t page, bool previousDone,
                                             int32_t cost);
    // The cost of row r: the configured int when above 0, else r * 5 + 20.
    static int32_t RowCost(int32_t row);
    // Whether the scene of that name has been seen (its progress int is 1).
    static bool SceneSeen(rt::String* scene);

    // Starting levels and scenes.
    void OnLevelPressed(rt::String* index);
    void OnLevelEntryPressed(rt::String* index);
    rt::Iterator WaitAndStartLevel(rt::String* bundle, int32_t index);
    void PlayStartScene();
    void PlayStartSceneThenLevel(rt::String* index);
    void PlayMidSceneThenLevel(rt::String* index);
    static void PlayMidScene(int32_t index);
    static void PlayEndScene();
    static void OpenOtherScene();
    static void GoBack();
    void LogModeEvent();
    static void LogEvent(rt::String* name, rt::String* value);
    void ShowOverlay();
    static void ShowUnlockHint();
    // The scene names of the three scene buttons (the mid one null without its button).
    rt::String* GetStartSceneName();
    rt::String* GetMidSceneName();
    rt::String* GetEndSceneName();
    void OnDestroy();

    static void RegisterClass(rt::Image* image);

private:
    // The first-play check of the level starts: the scene first once per player, else the level.
    bool PlayFirstSceneInstead(LevelReference* entry);
    void ReleaseLevelStart();
    void TurnTo(int32_t page);
    void RefreshDots();
    rt::String* PageKey();
    void ShowArrows(bool previous, bool next);
    void PlaceSceneButtons();
};

// The offer of one locked row of five levels: buying it spends its cost from the balance (nothing when
// the balance is short), a reward grants it for nothing; either marks the row's levels bought and
// just unlocked and reloads the screen, which plays the unlock effect once. While its dialog is open
// the screen's paging input is ignored.
// The look of a row's unlock offer (the game data's row-offer prefab): two parts stretched across the
// row, its frame width and base size (which place it), an optional animation, the page it sits on and a
// "Cost" text child that shows the price.
// Its dialog (a video offer: a watched video grants the row) may have a "Purchase" child, whose button
// is usable only while the balance covers the cost and runs the widget's purchase callback.
struct RowUnlockOfferWidget : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Transform* m_partA;
    TorvoEngine::Transform* m_partB;
    float m_frameWidth;
    float m_baseSize;
    int32_t m_page;
    int32_t m_cost;
    VideoOfferDialog* m_dialog;
    GameAction* m_onPurchase;

    static constexpr const char* kCostChild = "Cost";
    static constexpr const char* kPurchaseChild = "Purchase";
    static constexpr const char* kPurchaseMethod = "OnPurchase";

    void Ctor() { MonoBehaviour::Ctor(); }
    // Both parts get this horizontal size (their vertical size is 1).
    void SetHorizontalSize(float size);
    void ShowCost(int32_t cost);
    // Plays the object's animation when it has one.
    void Play();
    // The purchase child's press: the purchase callback.
    void OnPurchase();
    static void RegisterClass(rt::Image* image);
};

struct RowUnlockOffer : rt::Object
{
    RowUnlockOfferWidget* m_widget; // null without a row-offer prefab
    int32_t m_episode;
    int32_t m_row;
    LevelSelectScreen* m_screen;
    rt::Array<rt::String*>* m_levelNames;
    int32_t m_cost;

    void Ctor() {}
    // Whether the row is bought already (its first level carries the level flag).
    bool IsBought();
    // Buys the row; false when it was bought already or the balance is short (nothing changes then).
    bool UnlockRow();
    void Purchase() { UnlockRow(); }
    void MarkRowUnlocked();
    // The widget's dialog: its reward grants the row, its purchase child buys it (usable while the
    // balance covers the cost), and while it is open the screen's paging input is ignored.
    void ConnectDialog();
    void BlockForDialog();
    void UnblockForDialog();

    static void RegisterClass(rt::Image* image);

private:
    void Grant();
};

// Puts its object's local x on the level-selection grid's left edge when the scene has the screen.
struct GridEdgeAligner : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kScreenName = "LevelSelectScreen";
    void Start();
    static void RegisterClass(rt::Image* image);
};
