// An episode's level-selection screen: its levels as buttons, 15 to a page in three rows of five, on a
// strip of pages one screen width apart. The strip eases to the current page; a drag follows the pointer
// and on release turns the page when it went farther than a sixteenth of the screen; arrows and the arrow
// keys page too, Escape leaves. A row of dots shows the page, and the page the strip settles on is saved.
// Everything is laid out in screen pixels and turned into world points with the main camera.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

struct LevelGrid;
struct LevelReference;
struct PageDot;
struct PressButton;

struct LevelSelectScreen : GameBehaviour
{
    static constexpr int32_t kDefaultLevelsPerPage = 15;
    static constexpr int32_t kRowLength = 5;
    static constexpr float kEaseRate = 4.0f;
    static constexpr float kSettleDistance = 1.0f;
    static constexpr float kArrowHideDrag = 0.2f;
    static constexpr float kCancelPressDrag = 1.0f;
    static constexpr int32_t kEscapeKey = 27, kRightKey = 275, kLeftKey = 276;
    // The saved page: the session's mode text followed by this.
    static constexpr const char* kPageKeySuffix = "_levelSelectPage";
    static constexpr const char* kGridName = "LevelGrid";
    static constexpr const char* kDotsName = "PageDots";
    static constexpr const char* kDotPrefix = "PageDot";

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
    TorvoEngine::Component* m_firstPlayScene;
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

    void Ctor();
    rt::List<LevelReference*>* get_Levels() { return m_levels; }
    void set_Levels(rt::List<LevelReference*>* levels) { m_levels = levels; }
    rt::List<int32_t>* get_RowRequirements() { return m_rowRequirements; }
    void set_RowRequirements(rt::List<int32_t>* requirements) { m_rowRequirements = requirements; }
    int32_t get_EpisodeIndex() { return m_episodeIndex; }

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
    static float ItemSizeFor(int32_t width, int32_t height);
    static TorvoEngine::Vector3 GetGridLeftEdge();
    void OnKey(int32_t key);
    void OnUiEvent(int32_t code);
    void OnCommand(UICommandEvent event) { OnUiEvent(event.command); }
    // The page a stored or requested page comes to: within the pages, and 0 with no full page.
    static int32_t ClampPage(int32_t page, int32_t pageCount);
    // The page count of `levels` levels, `perPage` to a page (a trailing partial page does not count).
    static int32_t PageCountFor(int32_t levels, int32_t perPage);
    // The screen point (pixels, z 20) of button `n` with page `page` in view on a W x H screen.
    static TorvoEngine::Vector3 ButtonScreenPoint(int32_t n, int32_t page, int32_t width, int32_t height,
                                                  int32_t columns, int32_t perPage);

    static void RegisterClass(rt::Image* image);

private:
    void TurnTo(int32_t page);
    void RefreshDots();
    rt::String* PageKey();
    void ShowArrows(bool previous, bool next);
    void PlaceSceneButtons();
};

// Puts its object's local x on the level-selection grid's left edge when the scene has the screen.
struct GridEdgeAligner : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kScreenName = "LevelSelectScreen";
    void Start();
    static void RegisterClass(rt::Image* image);
};
