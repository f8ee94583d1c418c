// A strip of selectable HUD items in columns and rows centred on itself: the player drags it sideways
// with inertia and pages it with two arrows that hide at the ends; one item is selected at a time and a
// listener hears of each selection. It works in the world units of the HUD camera, whose view is 20
// units high; a cell's size comes from the screen-relative sprite of a template object. The scroll s is
// positive when the items have moved left.
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/level/hud/ScrollPaging.h"
#include "game/level/hud/ScrollingItemGrid.h"
#include "game/ui/UIElement.h"
#include "platform/runtime/List.h"

struct ScrollingItemStrip;

// What a strip tells: the selection of an item, and three events it passes on unread.
struct StripListener : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    void OnItemSelected(TorvoEngine::GameObject* item, rt::Object* key)
    {
        rt::Virtual<&StripListener::OnItemSelectedBody>(this, item, key);
    }
    void OnItemSelectedBody(TorvoEngine::GameObject*, rt::Object*) {}
    void OnEvent1(rt::Object* a, rt::Object* b) { rt::Virtual<&StripListener::OnEvent1Body>(this, a, b); }
    void OnEvent1Body(rt::Object*, rt::Object*) {}
    void OnEvent2(rt::Object* a, rt::Object* b) { rt::Virtual<&StripListener::OnEvent2Body>(this, a, b); }
    void OnEvent2Body(rt::Object*, rt::Object*) {}
    void OnEvent3(rt::Object* a, rt::Object* b, float x, float y, float z)
    {
        rt::Virtual<&StripListener::OnEvent3Body>(this, a, b, x, y, z);
    }
    void OnEvent3Body(rt::Object*, rt::Object*, float, float, float) {}

    static void RegisterClass(rt::Image* image);
};

// An item's key and selection; a strip tells the item it belongs to it when the item is added.
struct StripItem : HudElement
{
    rt::Object* m_key;
    ScrollingItemStrip* m_strip;
    bool m_selected;

    void Ctor() { HudElement::Ctor(); }
    void Select() { rt::Virtual<&StripItem::SelectBody>(this); }
    void SelectBody() { m_selected = true; }
    rt::Object* get_Key() { return m_key; }
    void set_Key(rt::Object* key) { m_key = key; }
    void SetStrip(ScrollingItemStrip* strip) { m_strip = strip; }
    bool get_IsSelected() { return m_selected; }

    static void RegisterClass(rt::Image* image);
};

// The deselection of an item (the strip deselects every other item before it selects one).
struct StripSelectable : HudElement
{
    int32_t m_deselections;

    void Ctor() { HudElement::Ctor(); }
    void Deselect() { rt::Virtual<&StripSelectable::DeselectBody>(this); }
    void DeselectBody();

    static void RegisterClass(rt::Image* image);
};

struct ScrollingItemStrip : HudElement
{
    // Scene settings.
    TorvoEngine::GameObject* m_leftArrow;
    TorvoEngine::GameObject* m_rightArrow;
    TorvoEngine::GameObject* m_frame;
    TorvoEngine::GameObject* m_template;
    int32_t m_columns;
    TorvoEngine::Vector2 m_spacing;
    int32_t m_gizmoCount;
    int32_t m_rowCount;
    bool m_fitScreen;
    float m_margin;
    // Run-time state.
    StripListener* m_listener;
    rt::List<TorvoEngine::GameObject*>* m_items;
    bool m_dragging;
    bool m_dragDecided;
    bool m_horizontalDrag;
    TorvoEngine::Vector3 m_dragStart;
    float m_scrollAtDragStart;
    float m_scroll;
    float m_targetScroll;
    float m_animStartScroll;
    bool m_animating;
    float m_animStartTime;
    float m_velocity;
    rt::List<ScrollSample*>* m_samples;
    bool m_scrollable;
    float m_arrowWidth;
    float m_pageWidth;
    bool m_atLeftEnd;
    bool m_atRightEnd;
    bool m_relayoutRequested;
    int32_t m_rowsUsed;
    float m_itemScale;
    float m_visibleWidthCache;
    bool m_leftArrowEnabled;
    bool m_rightArrowEnabled;

    // A press is a drag once it has moved this far (HUD units).
    static constexpr float kDragDecision = 0.5f;

    void Ctor();
    void Start();
    void Update();
    // The HUD element's pointer handler: a press starts following the pointer.
    void OnInputBody(int32_t type, rt::Object* data);

    void AddItem(TorvoEngine::Component* item);
    void RemoveItem(TorvoEngine::Component* item);
    void Clear();
    TorvoEngine::GameObject* FindItem(rt::Object* key);
    void Select(rt::Object* key);
    void DeselectAll();
    void PageLeft();
    void PageRight();
    void SetItemScale(float scale);
    void set_RowCount(int32_t rows) { m_rowCount = rows; }
    int32_t get_RowsUsed() { return m_rowsUsed; }
    void set_Listener(StripListener* listener) { m_listener = listener; }
    void SetLeftArrowEnabled(bool on);
    void SetRightArrowEnabled(bool on);
    void ResetArrows();
    // The three events the listener gets unread.
    void ForwardEvent1(rt::Object* a, rt::Object* b);
    void ForwardEvent2(rt::Object* a, rt::Object* b);
    void ForwardEvent3(rt::Object* a, rt::Object* b, float x, float y, float z);

    float GetVisibleWidth();
    void Layout(bool preview);
    void ClampScroll();

    static void RegisterClass(rt::Image* image);

private:
    float ContentWidth() { return m_spacing.x * static_cast<float>(m_columns); }
    float LeftLimit() { return scroll_paging::EndsOf(ContentWidth(), GetVisibleWidth(), m_arrowWidth).start; }
    float RightLimit() { return scroll_paging::EndsOf(ContentWidth(), GetVisibleWidth(), m_arrowWidth).end; }
    void StartAnimation(float target);
};

void RegisterScrollingItemStripClasses(rt::Image* image);
