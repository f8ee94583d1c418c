// The episode and level selection screens' row of buttons: laid out to fit the screen through its
// orthographic camera, cut into pages of equal width when the buttons do not fit, swiped between
// pages with a row of page dots, and the page remembered per screen.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "platform/runtime/List.h"

struct GameData;
struct PageDot;

struct PagedSelectionView : TorvoEngine::MonoBehaviour
{
    GameData* m_gameData;
    rt::List<TorvoEngine::GameObject*>* m_items;
    float m_spacing;
    float m_maxSpacing;
    float m_margin;
    TorvoEngine::GameObject* m_dotPrefab;
    TorvoEngine::GameObject* m_previousButton;
    TorvoEngine::GameObject* m_nextButton;
    float m_extraMargin;
    int32_t m_screenWidth, m_screenHeight;
    TorvoEngine::Camera* m_camera;
    int32_t m_itemsPerPage;
    int32_t m_pageCount;
    int32_t m_currentPage;
    rt::List<PageDot*>* m_dots;
    bool m_pressed;
    TorvoEngine::Vector2 m_pressPosition;
    TorvoEngine::Vector2 m_lastPosition;
    float m_maxX;
    float m_minX;
    TorvoEngine::GameObject* m_container;

    void Ctor();
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void Update();
    void Layout();
    void CreateDots();
    void RefreshDots();
    void NextPage();
    void PreviousPage();
    void GoToPage(int32_t page);
    int32_t GetPageAtPosition();
    void GoBack();
    static bool IsInSwipeBand(TorvoEngine::Vector2 position);
    void OnKey(int32_t key);
    void OnAxis(float x);
    int32_t GetSavedPage();
    void SavePage(int32_t page);
    // The world x of a screen point on the bottom edge.
    float WorldX(float screenX);

    static void RegisterClass(rt::Image* image);
};
