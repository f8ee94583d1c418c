// The bar under the custom part picker's board: a handle showing (and, dragged, setting) the scroll
// position, and a marker for every frame with a new badge; pressing a marker scrolls to its frame.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/ui/UIElement.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct GameObject;
struct Transform;
} // namespace TorvoEngine
struct PartListScreen;
struct PickerScrollEvent;
struct GameAction;

// The handle of a scroll bar: pressed, it follows the pointer along its parent's x (at local z -1) until
// the press ends, telling its listeners where it was dragged to (local x), that a drag began and that it
// ended. A press released away from the handle ends the drag too.
struct ScrollHandle : HudElement
{
    PickerScrollEvent* m_draggedTo;
    GameAction* m_dragBegan;
    GameAction* m_dragEnded;
    bool m_dragging;
    // The last frame on which the running press reached the handle.
    int32_t m_heldFrame;

    void Ctor() { HudElement::Ctor(); }
    void OnInputBody(int32_t kind, rt::Object* data);
    // The same with the pointer already at the parent's local x (kind 0 press, 5 held, 1 release).
    void OnDragAt(int32_t kind, float x);
    // A press that ended off the handle (no release reached it) ends the drag a frame later.
    void LateUpdate();
    void add_DraggedTo(PickerScrollEvent* handler);
    void remove_DraggedTo(PickerScrollEvent* handler);
    void add_DragBegan(GameAction* handler);
    void remove_DragBegan(GameAction* handler);
    void add_DragEnded(GameAction* handler);
    void remove_DragEnded(GameAction* handler);

    static void RegisterClass(rt::Image* image);

private:
    void EndDrag();
};

// A marker and its scroll ratio.
struct PickerMarkerEntry : rt::Object
{
    TorvoEngine::GameObject* m_marker;
    float m_ratio;

    void Ctor(TorvoEngine::GameObject* marker, float ratio)
    {
        m_marker = marker;
        m_ratio = ratio;
    }
};

struct PartListScrollBar : TorvoEngine::MonoBehaviour
{
    // The method a marker's press button calls, with the marker's instance id.
    static constexpr const char* kMarkerPressedMethod = "OnMarkerPressed";

    TorvoEngine::GameObject* m_markerPrefab;
    TorvoEngine::Transform* m_handle;
    PartListScreen* m_list;
    TorvoEngine::Component* m_handleDragger;
    float m_width;
    rt::Dictionary<int32_t, PickerMarkerEntry*>* m_markers;
    bool m_handleDragging;
    bool m_settling;
    float m_lastRatio;

    void Ctor() { MonoBehaviour::Ctor(); }
    void OnEnable();
    void OnDisable();
    // The board moved: the handle follows, unless it is held or the board still settles after a release.
    void OnListScrolled(float ratio);
    void OnListDragStarted();
    void OnHandleDragBegan() { m_handleDragging = true; }
    void OnHandleDragEnded();
    // The handle dragged to local x: it stays on the bar and the board scrolls to the ratio there.
    void OnHandleDragged(float x);
    // A marker at the ratio along the bar; its press button scrolls the board to that ratio.
    TorvoEngine::GameObject* AddMarker(float ratio);
    void ClearMarkers();
    void OnMarkerPressed(int32_t id);

    static void RegisterClass(rt::Image* image);
};
