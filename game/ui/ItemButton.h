// The HUD's selectable widgets. HudWidget: an element that shows a selected state (Deselect clears it).
// ItemButton: a widget of an item grid carrying one data reference, an icon, an optional preview object
// and a scale; a press starts the grid's scrolling test, and a release that did not scroll the grid
// selects the button and tells its owner (the grid's first listener notification). A drag from the
// button that the owner does not take for a scroll hands its data to the owner's second notification
// instead (taking the part): in a bar that scrolls, a drag up or down out of the bar; in one that does not,
// a drag in any direction, so that the first move towards the grid already lifts the part.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/ui/UIElement.h"

struct ItemGridListener;

struct HudWidget : HudElement
{
    bool m_selected;

    void Ctor() { HudElement::Ctor(); }
    bool get_IsSelected() { return m_selected; }
    void Deselect() { rt::Virtual<&HudWidget::DeselectBody>(this); }
    void DeselectBody() { m_selected = false; }
    static void RegisterClass(rt::Image* image);
};

struct ItemButton : HudWidget
{
    rt::Object* m_data;
    TorvoEngine::Transform* m_icon;
    TorvoEngine::GameObject* m_previewObject;
    float m_scale;
    ItemGridListener* m_owner;
    // The running press: where it started (screen pixels) and whether it became a take.
    TorvoEngine::Vector3 m_pressPosition;
    bool m_pressed;
    bool m_dragged;

    // A drag this far (a share of the screen's height: half a unit of the HUD's 20) takes the item out of
    // the grid. The grid tells a scroll from a take at the same distance.
    static constexpr float kTakeShare = 0.025f;

    // The take distance on the current screen, in pixels.
    static float TakeDistance();

    void Ctor();
    rt::Object* get_Data() { return m_data; }
    void set_Data(rt::Object* data) { m_data = data; }
    void SetOwner(ItemGridListener* owner) { m_owner = owner; }
    void Select() { m_selected = true; }
    void OnInputBody(int32_t type, rt::Object* data);
    static void RegisterClass(rt::Image* image);
};

// The four notifications an item grid relays, in slot order: selected, taken (dragged out), released
// and dropped at a world position. The grid implements them and forwards them to its listener.
struct ItemGridListener : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    void OnItemSelected(HudWidget* widget, rt::Object* data)
    {
        rt::Virtual<&ItemGridListener::OnItemSelectedBody>(this, widget, data);
    }
    void OnItemSelectedBody(HudWidget*, rt::Object*) {}
    void OnItemTaken(rt::Object* widget, rt::Object* data)
    {
        rt::Virtual<&ItemGridListener::OnItemTakenBody>(this, widget, data);
    }
    void OnItemTakenBody(rt::Object*, rt::Object*) {}
    void OnItemReleased(rt::Object* widget, rt::Object* data)
    {
        rt::Virtual<&ItemGridListener::OnItemReleasedBody>(this, widget, data);
    }
    void OnItemReleasedBody(rt::Object*, rt::Object*) {}
    void OnItemDropped(rt::Object* widget, rt::Object* data, TorvoEngine::Vector3 position)
    {
        rt::Virtual<&ItemGridListener::OnItemDroppedBody>(this, widget, data, position);
    }
    void OnItemDroppedBody(rt::Object*, rt::Object*, TorvoEngine::Vector3) {}
    // The press notification of the HUD input (false: a press began).
    void OnPress(bool flag) { rt::Virtual<&ItemGridListener::OnPressBody>(this, flag); }
    void OnPressBody(bool) {}
    // Whether the running press has moved the content (a selection then does not count).
    bool get_IsDragging() { return rt::Virtual<&ItemGridListener::IsDraggingBody>(this); }
    bool IsDraggingBody() { return false; }
    // Whether a press moved by (dx, dy) scrolls the content rather than take the item pressed.
    bool ScrollsWith(float dx, float dy) { return rt::Virtual<&ItemGridListener::ScrollsWithBody>(this, dx, dy); }
    bool ScrollsWithBody(float, float) { return false; }
    static void RegisterClass(rt::Image* image);
};
