// A menu row of items: spread evenly when they all fit across the view, else cut into pages one screen
// wide that the player turns by swiping, by the arrow keys or by the arrow buttons, with a row of page
// dots marking the current page. The page is saved per mode in the user settings and restored at start.
#pragma once

#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Camera;
struct GameObject;
} // namespace TorvoEngine
struct PageDot;

// The placement of n items in a view W wide: the items' x positions (y and z are 0), items per page,
// page count and the margin the layout settled on.
struct StripLayout
{
    std::vector<float> x;
    int32_t perPage = 0;
    int32_t pageCount = 1;
    float margin = 0.0f;
    bool paged = false;
};

struct PagedItemStrip : TorvoEngine::MonoBehaviour
{
    rt::List<TorvoEngine::GameObject*>* m_items;
    float m_minSpacing;
    float m_maxSpacing;
    float m_margin;
    TorvoEngine::GameObject* m_dotPrefab;
    TorvoEngine::GameObject* m_previousArrow;
    TorvoEngine::GameObject* m_nextArrow;
    float m_edgeInset;
    float m_itemWidth;
    bool m_showBackground;
    int32_t m_maxPerPage;
    int32_t m_screenWidth;
    int32_t m_screenHeight;
    TorvoEngine::Camera* m_camera;
    int32_t m_perPage;
    int32_t m_pageCount;
    int32_t m_currentPage;
    rt::List<PageDot*>* m_dots;
    bool m_dragging;
    TorvoEngine::Vector2 m_dragStart;
    TorvoEngine::Vector2 m_dragLast;
    float m_stripMaxX;
    float m_stripMinX;
    TorvoEngine::GameObject* m_strip;
    bool m_inputDisabled;

    static constexpr float kPagedMargin = 2.5f;
    static constexpr float kDotSpacing = 1.2f;
    static constexpr float kDotDepth = -95.0f;
    static constexpr float kEaseRate = 4.0f;
    static constexpr int32_t kRightArrowKey = 275;
    static constexpr int32_t kLeftArrowKey = 276;
    static constexpr const char* kStripName = "Strip";
    static constexpr const char* kDotsName = "PageDots";
    static constexpr const char* kDotPrefix = "PageDot";
    static constexpr const char* kPageKeySuffix = "_StripPage";

    void Ctor();
    rt::List<TorvoEngine::GameObject*>* get_Items() { return m_items; }
    bool get_InputDisabled() { return m_inputDisabled; }
    void set_InputDisabled(bool value) { m_inputDisabled = value; }

    // The layout rule: an evenly spread single page, or pages of at least one item each (a single
    // item sits at x 0).
    static StripLayout ComputeLayout(int32_t count, float viewWidth, float minSpacing, float maxSpacing,
                                     float margin, float edgeInset, float itemWidth, int32_t maxPerPage);
    // Items per page as PageOfItem counts them (at least one).
    static int32_t ItemsPerPage(float viewWidth, float minSpacing, float margin, float edgeInset, float itemWidth,
                                int32_t maxPerPage);

    void Start();
    void OnEnable();
    void OnDisable();
    void Layout();
    void CreateDots();
    void RefreshDots();
    void GoToPage(int32_t page);
    void NextPage();
    void PreviousPage();
    int32_t PageOfStrip();
    int32_t PageOfItem(TorvoEngine::GameObject* item);
    bool IsInSwipeBand(TorvoEngine::Vector2 point);
    void OnKey(int32_t keyCode);
    void OnScroll(float delta);
    void Update();
    float ViewWidth();

    static void RegisterClass(rt::Image* image);

private:
    float PageWorldX(int32_t page);
    float ScreenWorldX(float screenX);
    rt::String* PageKey();
};
