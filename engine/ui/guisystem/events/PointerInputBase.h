// guisystem.PointerInputBase: the input module base for mouse buttons and touches. It keeps one pointer
// record per pointer from frame to frame, builds a frame's records from the engine's touch and mouse
// state, tracks each mouse button's press transition, and holds the shared steps: hover, drag start
// and drag movement, deselection on a press elsewhere, and clearing every pointer.
#pragma once

#include "engine/scripting/api/input/Input.h"
#include "engine/ui/guisystem/events/InputModule.h"
#include "platform/runtime/lib/Collections.h"

namespace guisystem
{
enum class PressTransition : int32_t
{
    Press = 0,
    Release = 1,
    PressAndRelease = 2,
    NoChange = 3,
};

struct ButtonFrameRecord : rt::Object
{
    PressTransition transition;
    PointerEventRecord* record;

    bool PressedThisFrame()
    {
        return transition == PressTransition::Press || transition == PressTransition::PressAndRelease;
    }
    bool ReleasedThisFrame()
    {
        return transition == PressTransition::Release || transition == PressTransition::PressAndRelease;
    }
};

struct MouseButtonSlot : rt::Object
{
    PointerButton button;
    ButtonFrameRecord* frame;

    PointerButton get_button() { return button; }
    void set_button(PointerButton value) { button = value; }
    ButtonFrameRecord* get_frame() { return frame; }
    void set_frame(ButtonFrameRecord* value) { frame = value; }
};

struct MouseSnapshot : rt::Object
{
    rt::List<MouseButtonSlot*>* slots;

    void Ctor() { slots = rt::NewList<MouseButtonSlot*>(); }
    MouseButtonSlot* SlotFor(PointerButton button);
    void SetSlot(PointerButton button, PressTransition transition, PointerEventRecord* record);
};

struct PointerInputBase : InputModule
{
    using RecordTable = rt::Dictionary<int32_t, PointerEventRecord*>;

    RecordTable* pointerRecords;
    MouseSnapshot* mouseSnapshot;

    static constexpr int32_t kLeftPointer = -1;
    static constexpr int32_t kRightPointer = -2;
    static constexpr int32_t kMiddlePointer = -3;

    void Ctor();

    // Virtual operations (the bodies below are the base's).
    MouseSnapshot* MouseFrame();
    MouseSnapshot* MouseFrame(int32_t id);
    void PointerMove(PointerEventRecord* record);
    void PointerDrag(PointerEventRecord* record);

    MouseSnapshot* MouseFrameBody() { return MouseFrame(0); }
    MouseSnapshot* MouseFrameWithIdBody(int32_t id);
    void PointerMoveBody(PointerEventRecord* record);
    void PointerDragBody(PointerEventRecord* record);
    bool IsPointerOverObjectOverride(int32_t pointerNumber);
    rt::String* ToString();

    // True exactly when the record was created.
    bool FetchRecord(int32_t pointerNumber, PointerEventRecord** record, bool create);
    void DropRecord(PointerEventRecord* record);
    PointerEventRecord* LastRecord(int32_t pointerNumber);
    PointerEventRecord* TouchFrame(TorvoEngine::Touch touch, bool* pressed, bool* released);
    static PressTransition ButtonTransition(int32_t buttonIndex);
    static void CopyShared(PointerEventRecord* from, PointerEventRecord* to);
    static bool DragShouldStart(TorvoEngine::Vector2 pressPoint, TorvoEngine::Vector2 pointerPosition,
                                float threshold, bool applyThreshold);
    void DeselectIfElsewhere(TorvoEngine::GameObject* pressedObject, UIEventRecord* record);
    void ClearPointers();
    // The engine mouse position as a two-component vector.
    static TorvoEngine::Vector2 MousePosition();

    // Presses on one object closer together than this continue the click streak.
    static constexpr float kClickStreakSeconds = 0.3f;
    // The touch and mouse press steps the pointer modules share. Press: the press half; touches also
    // update the hover first. Release: release, click or drop, end of the press and of the drag.
    void Press(PointerEventRecord* record, TorvoEngine::GameObject* target, bool updateHover);
    void Release(PointerEventRecord* record, TorvoEngine::GameObject* target);
    // One touch's press and release, the end of a touch leaving everything it hovered over.
    void TouchPressSteps(PointerEventRecord* record, bool pressed, bool released);
    // Every direct touch of the frame through those steps, then moved and dragged (or dropped when it
    // ended); true when there was any touch.
    bool ProcessTouchSteps();

protected:
    void CollectCurrentHit(PointerEventRecord* record);
};

void RegisterPointerInputClasses(rt::Image* image);
} // namespace guisystem
