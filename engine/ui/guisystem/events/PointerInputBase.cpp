/*
 * Turns the engine's touch and mouse state into pointer records and sends the press, hover, drag,
 * click and drop events that follow from them. A frame starts in TouchFrame or
 * MouseFrameWithIdBody, which find or create records by pointer number in pointerRecords and fill
 * in the position, the movement and the object hit. The press steps then run on such a record,
 * followed by hover and drag, which rely on what Press stored in it: the press and drag targets,
 * the press point and the drag flags. Records outlive the frame, so movement can be measured,
 * until DropRecord or ClearPointers removes them.
 */
#include "engine/ui/guisystem/events/PointerInputBase.h"

#include <string>

#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/events/EventDispatch.h"
#include "engine/ui/guisystem/events/EventSystem.h"
#include "engine/ui/guisystem/events/ObjectText.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Leaves out the square root, so a caller comparing against a distance must square that distance
// too, as DragShouldStart does.
float SquaredLength(TE::Vector2 v)
{
    return v.x * v.x + v.y * v.y;
}
} // namespace

TE::Vector2 PointerInputBase::MousePosition()
{
    const TE::Vector3 p = TE::Input::get_mousePosition();
    return TE::Vector2{p.x, p.y};
}

// --- MouseSnapshot ----------------------------------------------------------------------------------

MouseButtonSlot* MouseSnapshot::SlotFor(PointerButton button)
{
    // A button without a slot gets one below, so callers can use the result without a null check,
    // and later calls return the same slot.
    for (int32_t i = 0; i < slots->get_Count(); ++i)
        if (slots->get_Item(i)->button == button)
            return slots->get_Item(i);
    auto* slot = rt::NewObject<MouseButtonSlot>();
    slot->button = button;
    // The frame is made together with the slot because SetSlot writes through it unchecked.
    slot->frame = rt::NewObject<ButtonFrameRecord>();
    slots->Add(slot);
    return slot;
}

// Overwrites the slot's existing frame in place, so a ButtonFrameRecord taken from the snapshot
// earlier shows the new values too.
void MouseSnapshot::SetSlot(PointerButton button, PressTransition transition, PointerEventRecord* record)
{
    MouseButtonSlot* slot = SlotFor(button);
    slot->frame->transition = transition;
    slot->frame->record = record;
}

// --- PointerInputBase -------------------------------------------------------------------------------

void PointerInputBase::Ctor()
{
    InputModule::Ctor();
    // The methods below use the table and the snapshot without null checks, so both must exist
    // before the first frame is processed.
    pointerRecords = rt::NewObject<RecordTable>();
    mouseSnapshot = rt::NewObject<MouseSnapshot>();
}

// This wrapper and the next three dispatch through rt::Virtual, so a subclass's override runs in
// place of the body. MouseFrameBody calls MouseFrame(0), which dispatches again, so overriding the
// version with an id changes both.
MouseSnapshot* PointerInputBase::MouseFrame()
{
    return rt::Virtual<&PointerInputBase::MouseFrameBody>(this);
}

MouseSnapshot* PointerInputBase::MouseFrame(int32_t id)
{
    return rt::Virtual<&PointerInputBase::MouseFrameWithIdBody>(this, id);
}

void PointerInputBase::PointerMove(PointerEventRecord* record)
{
    rt::Virtual<&PointerInputBase::PointerMoveBody>(this, record);
}

void PointerInputBase::PointerDrag(PointerEventRecord* record)
{
    rt::Virtual<&PointerInputBase::PointerDragBody>(this, record);
}

// A false result covers two cases: the record was already there, or it is missing and create is
// false, which sets *record to null. A caller that passes false for create must therefore test the
// pointer, not the result.
bool PointerInputBase::FetchRecord(int32_t pointerNumber, PointerEventRecord** record, bool create)
{
    if (pointerRecords->TryGetValue(pointerNumber, record))
        return false;
    if (!create)
    {
        *record = nullptr;
        return false;
    }
    *record = rt::NewObject<PointerEventRecord>(ownerSystem);
    (*record)->pointerNumber = pointerNumber;
    pointerRecords->Add(pointerNumber, *record);
    return true;
}

// Once dropped, a finger that shows up again under the same number gets a fresh record, and
// TouchFrame then treats it as newly pressed.
void PointerInputBase::DropRecord(PointerEventRecord* record)
{
    pointerRecords->Remove(record->pointerNumber);
}

PointerEventRecord* PointerInputBase::LastRecord(int32_t pointerNumber)
{
    PointerEventRecord* record = nullptr;
    FetchRecord(pointerNumber, &record, false);
    return record;
}

void PointerInputBase::CollectCurrentHit(PointerEventRecord* record)
{
    // Fills the shared hitCache, takes the first valid hit out of it and then empties it, so that
    // one pointer's hits are not left there for the next pointer.
    rt::NullCheck(ownerSystem)->CollectHits(record, hitCache);
    record->currentHit = FirstValidHit(hitCache);
    hitCache->Clear();
}

PointerEventRecord* PointerInputBase::TouchFrame(TE::Touch touch, bool* pressed, bool* released)
{
    PointerEventRecord* record = nullptr;
    // A finger without a record counts as pressed even when its phase is already past Began, so a
    // touch first seen midway still gets its press. A canceled touch counts as released, just like
    // one that ended.
    const bool created = FetchRecord(touch.m_FingerId, &record, true);
    // The record may come from an earlier frame, so a used mark left by an event sent then has to
    // be cleared.
    record->MarkUnused();
    *pressed = created || touch.m_Phase == TE::TouchPhase::Began;
    *released = touch.m_Phase == TE::TouchPhase::Canceled || touch.m_Phase == TE::TouchPhase::Ended;
    if (created)
        record->pointerPosition = touch.m_Position;
    // Needs the previous frame's position, so it must run before that is overwritten below. A
    // finger that moves from (100, 200) to (104, 197) gives (4, -3). A press gives zero movement.
    record->frameDelta = *pressed ? TE::Vector2{0.0f, 0.0f}
                                  : TE::Vector2{touch.m_Position.x - record->pointerPosition.x,
                                                touch.m_Position.y - record->pointerPosition.y};
    record->pointerPosition = touch.m_Position;
    record->whichButton = PointerButton::Left;
    CollectCurrentHit(record);
    return record;
}

// The id is ignored, and the snapshot returned is the same object from call to call, refilled
// here. Callers should not keep it to compare frames.
MouseSnapshot* PointerInputBase::MouseFrameWithIdBody(int32_t)
{
    PointerEventRecord* left = nullptr;
    const bool created = FetchRecord(kLeftPointer, &left, true);
    left->MarkUnused();
    const TE::Vector2 mouse = MousePosition();
    // Makes the first frame of a new record show no movement, rather than a jump from the record's
    // initial position to the mouse.
    if (created)
        left->pointerPosition = mouse;
    if (TE::Cursor::get_lockState() == TE::CursorLockMode::Locked)
    {
        // A locked cursor is placed at (-1, -1), outside the screen's coordinates, and the zero
        // movement makes PointerDragBody return without sending drag events.
        left->pointerPosition = TE::Vector2{-1.0f, -1.0f};
        left->frameDelta = TE::Vector2{0.0f, 0.0f};
    }
    else
    {
        left->frameDelta = TE::Vector2{mouse.x - left->pointerPosition.x, mouse.y - left->pointerPosition.y};
        left->pointerPosition = mouse;
    }
    left->wheelDelta = TE::Input::get_mouseScrollDelta();
    left->whichButton = PointerButton::Left;
    // The hit is collected once, for the left record, because the three buttons share one cursor.
    // It depends on pointerPosition, so it has to follow the branch above.
    CollectCurrentHit(left);

    PointerEventRecord* right = nullptr;
    FetchRecord(kRightPointer, &right, true);
    // The left record must be complete by now, hit included, since the right and middle records
    // get these values from nowhere else.
    CopyShared(left, right);
    right->whichButton = PointerButton::Right;
    PointerEventRecord* middle = nullptr;
    FetchRecord(kMiddlePointer, &middle, true);
    CopyShared(left, middle);
    middle->whichButton = PointerButton::Middle;

    // Here the engine's button index is 0 for left, 1 for right and 2 for middle, unlike the table
    // keys of the same buttons, which are -1, -2 and -3.
    mouseSnapshot->SetSlot(PointerButton::Left, ButtonTransition(0), left);
    mouseSnapshot->SetSlot(PointerButton::Right, ButtonTransition(1), right);
    mouseSnapshot->SetSlot(PointerButton::Middle, ButtonTransition(2), middle);
    return mouseSnapshot;
}

PressTransition PointerInputBase::ButtonTransition(int32_t buttonIndex)
{
    const bool down = TE::Input::GetMouseButtonDown(buttonIndex);
    const bool up = TE::Input::GetMouseButtonUp(buttonIndex);
    // A quick click can go down and up within one frame. This case is tested first because a test
    // for down alone would lose the release.
    if (down && up)
        return PressTransition::PressAndRelease;
    if (down)
        return PressTransition::Press;
    if (up)
        return PressTransition::Release;
    return PressTransition::NoChange;
}

// Press target, drag target and click state are left out on purpose: they belong to one button, so
// one button can drag while another clicks.
void PointerInputBase::CopyShared(PointerEventRecord* from, PointerEventRecord* to)
{
    to->pointerPosition = from->pointerPosition;
    to->frameDelta = from->frameDelta;
    to->wheelDelta = from->wheelDelta;
    to->currentHit = from->currentHit;
    to->hoverTarget = from->hoverTarget;
}

bool PointerInputBase::DragShouldStart(TE::Vector2 pressPoint, TE::Vector2 pointerPosition, float threshold,
                                       bool applyThreshold)
{
    // Without the threshold, the first movement is enough to start a drag.
    if (!applyThreshold)
        return true;
    // With a threshold of 5, a press at (100, 100) and a pointer at (103, 104) give 9 + 16 = 25,
    // which reaches 25 and starts the drag. A pointer at (102, 104) gives 20 and does not.
    return SquaredLength(TE::Vector2{pressPoint.x - pointerPosition.x, pressPoint.y - pointerPosition.y}) >=
           threshold * threshold;
}

void PointerInputBase::PointerMoveBody(PointerEventRecord* record)
{
    UpdateHover(record, record->currentHit.m_GameObject);
}

void PointerInputBase::PointerDragBody(PointerEventRecord* record)
{
    // A pointer that did not move sends nothing, even in the middle of a drag.
    if (!(SquaredLength(record->frameDelta) > 0.0f))
        return;
    // Runs once per drag, because isDragging is set afterwards. The block below then sends the
    // first drag event in the same call.
    if (Exists(record->dragTarget) && !record->isDragging &&
        DragShouldStart(record->pressPoint, record->pointerPosition,
                        static_cast<float>(rt::NullCheck(ownerSystem)->get_pixelDragThreshold()),
                        record->applyDragThreshold))
    {
        EventDispatch::Send<IDragStartReceiver>(record->dragTarget, record,
                                                EventDispatch::get_DragStartFunctor());
        record->isDragging = true;
    }
    if (record->isDragging && Exists(record->dragTarget))
    {
        // When the drag belongs to another object than the press, the press ends here. The pressed
        // object gets its release now, and clearing the press target and clickEligible keeps
        // Release from sending a click later.
        if (!TE::Object::op_Equality(record->pressTarget, record->dragTarget))
        {
            EventDispatch::Send<IPointerReleaseReceiver>(record->pressTarget, record,
                                                         EventDispatch::get_PointerReleaseFunctor());
            record->clickEligible = false;
            record->set_pressTarget(nullptr);
            record->rawPressTarget = nullptr;
        }
        EventDispatch::Send<IDragReceiver>(record->dragTarget, record, EventDispatch::get_DragFunctor());
    }
}

void PointerInputBase::DeselectIfElsewhere(TE::GameObject* pressedObject, UIEventRecord* record)
{
    EventSystem* system = rt::NullCheck(ownerSystem);
    // Pressing the object that is already selected keeps the selection. Otherwise the selection is
    // only cleared; pressedObject is not selected here.
    if (!TE::Object::op_Equality(EventDispatch::FindReceiver<ISelectReceiver>(pressedObject),
                                 system->get_SelectedObject()))
        system->ChangeSelection(nullptr, record);
}

void PointerInputBase::ClearPointers()
{
    UIEventRecord* plain = MakeUIRecord();
    // The records hold the hover targets, so hovering has to be ended through them before the
    // table is emptied.
    for (auto entry : *pointerRecords)
        UpdateHover(entry.Value, nullptr);
    pointerRecords->Clear();
    rt::NullCheck(ownerSystem)->ChangeSelection(nullptr, plain);
}

bool PointerInputBase::IsPointerOverObjectOverride(int32_t pointerNumber)
{
    // Answers from the hover target stored when the pointer was last processed, without casting a
    // new ray. A pointer without a record gives false.
    PointerEventRecord* record = LastRecord(pointerNumber);
    return record != nullptr && Exists(record->hoverTarget);
}

rt::String* PointerInputBase::ToString()
{
    std::string text =
        "<b>Pointer Input Module of type: </b>" + rt::ClassGetFullName(rt::ObjectGetClass(this)) + "\n\n";
    for (auto entry : *pointerRecords)
    {
        if (entry.Value == nullptr)
            continue;
        text += "<B>Pointer:</b> " + std::to_string(entry.Key) + "\n" + TextOf(entry.Value) + "\n";
    }
    return rt::StringNew(text.c_str());
}

// --- the press steps of the pointer modules ----------------------------------------------------------------

bool PointerInputBase::ProcessTouchSteps()
{
    const int32_t count = TE::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const TE::Touch touch = TE::Input::GetTouch(i);
        if (touch.m_Type == TE::TouchType::Indirect)
            continue;
        bool pressed = false;
        bool released = false;
        PointerEventRecord* record = TouchFrame(touch, &pressed, &released);
        // The press steps come first, so PointerDrag already knows the drag target of a press made
        // in this frame. A released touch is neither moved nor dragged, as Release has cleared its
        // targets.
        TouchPressSteps(record, pressed, released);
        if (!released)
        {
            PointerMove(record);
            PointerDrag(record);
        }
        else
            DropRecord(record);
    }
    return count > 0;
}

void PointerInputBase::Press(PointerEventRecord* record, TE::GameObject* target, bool updateHover)
{
    // Clears what the previous press left before the events below go out. The press point is where
    // DragShouldStart later measures from.
    record->clickEligible = true;
    record->frameDelta = TE::Vector2{0.0f, 0.0f};
    // Set before the drag prepare event at the end, so a receiver can switch the threshold off
    // there and PointerDragBody will see its choice.
    record->applyDragThreshold = true;
    record->isDragging = false;
    record->pressPoint = record->pointerPosition;
    record->pressHit = record->currentHit;
    DeselectIfElsewhere(target, record);
    // A finger has no position before it lands, so a touch has to enter its target here, ahead of
    // the press event. Mouse hover is kept up to date by PointerMove instead.
    if (updateHover && !TE::Object::op_Equality(record->hoverTarget, target))
    {
        UpdateHover(record, target);
        record->hoverTarget = target;
    }
    TE::GameObject* pressed = EventDispatch::SendUpHierarchy<IPointerPressReceiver>(
        target, record, EventDispatch::get_PointerPressFunctor());
    // If no object takes the press, the click receiver becomes the press target, so that Release
    // can still match it and send the click.
    if (!Exists(pressed))
        pressed = EventDispatch::FindReceiver<IPointerClickReceiver>(target);
    const float now = TE::Time::get_unscaledTime();
    if (TE::Object::op_Equality(pressed, record->lastPressTarget))
    {
        // With the last press at 10.0 s, a press on the same object at 10.2 s raises a streak of 1
        // to 2, as 0.2 is below 0.3. Another at 10.6 s comes 0.4 s later and starts again at 1.
        record->clickStreak = now - record->lastClickTime < kClickStreakSeconds ? record->clickStreak + 1 : 1;
        record->lastClickTime = now;
    }
    else
        record->clickStreak = 1;
    record->set_pressTarget(pressed);
    // Keeps the object that was hit, while the press target is the one that took the press or can
    // take the click.
    record->rawPressTarget = target;
    record->lastClickTime = now;
    record->dragTarget = EventDispatch::FindReceiver<IDragReceiver>(target);
    if (Exists(record->dragTarget))
        EventDispatch::Send<IDragPrepareReceiver>(record->dragTarget, record,
                                                  EventDispatch::get_DragPrepareFunctor());
}

void PointerInputBase::Release(PointerEventRecord* record, TE::GameObject* target)
{
    // The release goes to the object that was pressed, wherever the pointer is now; target is the
    // object under the pointer at this moment.
    EventDispatch::Send<IPointerReleaseReceiver>(record->pressTarget, record,
                                                 EventDispatch::get_PointerReleaseFunctor());
    TE::GameObject* clickObject = EventDispatch::FindReceiver<IPointerClickReceiver>(target);
    // A click needs the press and the release to lead to the same click receiver, with
    // clickEligible still set. Because of the else, a release that clicks does not also drop.
    if (Exists(record->pressTarget) && TE::Object::op_Equality(record->pressTarget, clickObject) &&
        record->clickEligible)
        EventDispatch::Send<IPointerClickReceiver>(record->pressTarget, record,
                                                   EventDispatch::get_PointerClickFunctor());
    else if (Exists(record->dragTarget) && record->isDragging)
        EventDispatch::SendUpHierarchy<IDropReceiver>(target, record, EventDispatch::get_DropFunctor());
    record->clickEligible = false;
    record->set_pressTarget(nullptr);
    record->rawPressTarget = nullptr;
    // The drag target and isDragging stay set until this point, because both the drop above and
    // the drag end depend on them.
    if (Exists(record->dragTarget) && record->isDragging)
        EventDispatch::Send<IDragEndReceiver>(record->dragTarget, record,
                                              EventDispatch::get_DragEndFunctor());
    record->isDragging = false;
    record->dragTarget = nullptr;
}

void PointerInputBase::TouchPressSteps(PointerEventRecord* record, bool pressed, bool released)
{
    TE::GameObject* target = record->currentHit.m_GameObject;
    // The press comes before the release, so a touch that begins and ends within one frame gets
    // both halves, on the same target.
    if (pressed)
        Press(record, target, true);
    if (released)
    {
        Release(record, target);
        // The end of a touch leaves everything it hovered over.
        EventDispatch::SendUpHierarchy<IPointerExitReceiver>(record->hoverTarget, record,
                                                             EventDispatch::get_PointerExitFunctor());
        record->hoverTarget = nullptr;
    }
}

void RegisterPointerInputClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    ClassBuilder<PressTransition>(image, kNamespace, "PressTransition")
        .value("Press", PressTransition::Press)
        .value("Release", PressTransition::Release)
        .value("PressAndRelease", PressTransition::PressAndRelease)
        .value("NoChange", PressTransition::NoChange);
    using F = ButtonFrameRecord;
    ClassBuilder<F>(image, kNamespace, "ButtonFrameRecord")
        .TORVO_RT_FIELD(F, transition)
        .TORVO_RT_FIELD(F, record)
        .TORVO_RT_METHOD(F, PressedThisFrame)
        .TORVO_RT_METHOD(F, ReleasedThisFrame);
    using B = MouseButtonSlot;
    ClassBuilder<B>(image, kNamespace, "MouseButtonSlot")
        .TORVO_RT_FIELD(B, button, FieldAttr::Private)
        .TORVO_RT_FIELD(B, frame, FieldAttr::Private)
        .TORVO_RT_METHOD(B, get_button)
        .TORVO_RT_METHOD(B, set_button)
        .TORVO_RT_METHOD(B, get_frame)
        .TORVO_RT_METHOD(B, set_frame);
    using M = MouseSnapshot;
    ClassBuilder<M>(image, kNamespace, "MouseSnapshot")
        .TORVO_RT_FIELD(M, slots, FieldAttr::Private)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, SlotFor)
        .TORVO_RT_METHOD(M, SetSlot);
    using P = PointerInputBase;
    // The bodies are registered under the names of their public wrappers, and the two MouseFrame
    // entries differ only in their parameters. Press, Release, TouchPressSteps and
    // ProcessTouchSteps are not registered here.
    ClassBuilder<P, InputModule>(image, kNamespace, "PointerInputBase", TypeAttr::Public | TypeAttr::Abstract)
        .TORVO_RT_FIELD(P, pointerRecords, FieldAttr::Family)
        .TORVO_RT_FIELD(P, mouseSnapshot, FieldAttr::Private)
        .constructor<&P::Ctor>(MethodAttr::Family)
        .method<&P::MouseFrameBody>("MouseFrame", V)
        .method<&P::MouseFrameWithIdBody>("MouseFrame", V)
        .method<&P::PointerMoveBody>("PointerMove", V)
        .method<&P::PointerDragBody>("PointerDrag", V)
        .method<&P::IsPointerOverObjectOverride>("IsPointerOverObject", V)
        .TORVO_RT_METHOD(P, ToString, V)
        .TORVO_RT_METHOD(P, FetchRecord, MethodAttr::Family)
        .TORVO_RT_METHOD(P, DropRecord, MethodAttr::Family)
        .TORVO_RT_METHOD(P, LastRecord, MethodAttr::Family)
        .TORVO_RT_METHOD(P, TouchFrame, MethodAttr::Family)
        .TORVO_RT_METHOD(P, ButtonTransition, S)
        .TORVO_RT_METHOD(P, CopyShared, S)
        .TORVO_RT_METHOD(P, DragShouldStart, S)
        .TORVO_RT_METHOD(P, DeselectIfElsewhere, MethodAttr::Family)
        .TORVO_RT_METHOD(P, ClearPointers, MethodAttr::Family);
}
} // namespace guisystem
