// A horizontal bar of selectable HUD items in one or more rows (the building screen puts one button per
// available part into it): finger scrolling with inertia, two arrows that page it by half a page, the
// content held between its two end limits, and the item notifications relayed to one listener. It works
// in the HUD camera's world units: the HUD shows 20 units vertically, so a screen is width × 20 / height
// units wide. The scroll s is positive when the content has moved left.
#pragma once

#include <cmath>

#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/ui/ItemButton.h"
#include "platform/runtime/List.h"

// One velocity sample: the time and the scroll then.
struct ScrollSample : rt::Object
{
    float m_time;
    float m_scroll;
    void Ctor() {}
};

struct ScrollingItemGrid : ItemGridListener
{
    // Scene settings.
    TorvoEngine::GameObject* m_leftArrow;
    TorvoEngine::GameObject* m_rightArrow;
    TorvoEngine::GameObject* m_frame;
    TorvoEngine::GameObject* m_itemTemplate;
    TorvoEngine::Vector2 m_cellSize;
    int32_t m_previewCount;
    int32_t m_maxRows;
    bool m_fitToScreenWidth;
    float m_leftMargin;
    float m_rightMargin;
    // Run-time state.
    int32_t m_columns;
    ItemGridListener* m_listener;
    rt::List<TorvoEngine::GameObject*>* m_items;
    bool m_pressed;
    bool m_dragStarted;
    bool m_horizontalDrag;
    TorvoEngine::Vector3 m_dragStart;
    float m_scrollAtPress;
    float m_scroll;
    float m_tweenTarget;
    float m_tweenStart;
    bool m_tweening;
    float m_tweenStartTime;
    float m_velocity;
    rt::List<ScrollSample*>* m_samples;
    bool m_scrollable;
    float m_arrowWidth;
    float m_pageWidth;
    bool m_atStart;
    bool m_atEnd;
    bool m_relayoutPending;
    int32_t m_rows;
    float m_itemScale;
    float m_cachedViewWidth;
    // The grid's world scale when it started (its x axis): the cells are laid out at that scale, and grow
    // with a parent that scales later (a HUD that follows its camera's zoom).
    float m_startScale;
    // The world scale of the last layout: a change lays the items out again.
    float m_layoutScale;
    bool m_leftArrowShown;
    bool m_rightArrowShown;

    // A page is never narrower than this: a view no wider than the arrows would otherwise make the
    // arrow tween divide by zero and never end.
    static constexpr float kMinPageWidth = 0.01f;
    static constexpr float kSidewaysRatio = 2.5f;

    void Ctor();
    void Start();
    void Update();

    void AddItem(TorvoEngine::Component* item);
    void RemoveItem(TorvoEngine::Component* item);
    void ClearItems();
    TorvoEngine::GameObject* FindItem(rt::Object* data);
    void SelectItem(rt::Object* data);
    void ResetItems();
    int32_t GetRows() { return m_rows; }
    void SetMaxRows(int32_t rows) { m_maxRows = rows; }
    void SetListener(ItemGridListener* listener) { m_listener = listener; }
    void SetItemScale(float scale);
    int32_t get_ItemCount() { return m_items->get_Count(); }
    float get_Scroll() { return m_scroll; }
    void set_Scroll(float scroll) { m_scroll = scroll; }
    float get_Velocity() { return m_velocity; }
    bool get_IsScrollable() { return m_scrollable; }
    float get_PageWidth() { return m_pageWidth; }

    // The listener notifications as the grid's items call them.
    void OnItemSelectedBody(HudWidget* widget, rt::Object* data);
    void OnItemTakenBody(rt::Object* widget, rt::Object* data);
    void OnItemReleasedBody(rt::Object* widget, rt::Object* data);
    void OnItemDroppedBody(rt::Object* widget, rt::Object* data, TorvoEngine::Vector3 position);
    void OnPressBody(bool flag);
    bool IsDraggingBody() { return m_pressed && m_dragStarted && m_horizontalDrag; }
    // A scrollable grid scrolls with a drag that goes more sideways than up or down (its sideways part at
    // least 2.5 times the other); a drag up or down belongs to the item under the finger.
    bool ScrollsWithBody(float dx, float dy)
    {
        return m_scrollable && std::fabs(dx) >= kSidewaysRatio * std::fabs(dy);
    }

    void ScrollTowardsStart();
    void ScrollTowardsEnd();
    void Layout(bool preview);
    void RefreshArrows();
    void ResetArrows();
    void SetLeftArrowShown(bool on);
    void SetRightArrowShown(bool on);
    float GetViewWidth();

    static void RegisterClass(rt::Image* image);

private:
    // The world length of the grid's unit along its x axis.
    float WorldScale();
    float ContentLeft() { return -(static_cast<float>(m_columns) * m_cellSize.x) / 2.0f; }
};
