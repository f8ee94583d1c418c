/*
 * Drives the interface from keyboard or gamepad axes and buttons, touches and the mouse. In a
 * frame the selected object is updated first, then navigation events are sent if the event system
 * allows them, then pointer input is handled, with the mouse read only when ProcessTouches returns
 * false. An event marked as used stops the later navigation steps of that frame but not the
 * pointer input. Tick keeps the last two mouse positions, which decide, along with the other
 * inputs, whether the module wants to become active.
 */
#include "engine/ui/guisystem/events/StandaloneInputModule.h"

#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/events/EventDispatch.h"
#include "engine/ui/guisystem/events/EventSystem.h"
#include "engine/ui/guisystem/events/ObjectText.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
bool NearZero(float v)
{
    return TE::Mathf::Approximately(v, 0.0f);
}

// Reduces a value to its sign: 0.4 gives 1, -0.2 gives -1, and 0 stays 0.
float Unit(float v)
{
    return v < 0.0f ? -1.0f : (v > 0.0f ? 1.0f : 0.0f);
}
} // namespace

void StandaloneInputModule::Ctor()
{
    PointerInputBase::Ctor();
    horizontalAxisName = rt::StringNew(kDefaultHorizontalAxis);
    verticalAxisName = rt::StringNew(kDefaultVerticalAxis);
    submitButtonName = rt::StringNew(kDefaultSubmitButton);
    cancelButtonName = rt::StringNew(kDefaultCancelButton);
    actionsPerSecond = kDefaultActionsPerSecond;
    repeatDelay = kDefaultRepeatDelay;
}

void StandaloneInputModule::TickOverride()
{
    // The old position must be saved before the new one is read, or the movement test in
    // WantsActivationOverride would see no difference.
    previousMousePosition = currentMousePosition;
    currentMousePosition = MousePosition();
}

bool StandaloneInputModule::IsSupportedOverride()
{
    return forceModuleActive || TE::Input::get_mousePresent() || TE::Input::get_touchSupported();
}

bool StandaloneInputModule::WantsActivationOverride()
{
    // The base's conditions come first: if they fail, not even forceModuleActive activates the
    // module.
    if (!WantsActivationBody())
        return false;
    bool wants = forceModuleActive;
    wants |= TE::Input::GetButtonDown(submitButtonName);
    wants |= TE::Input::GetButtonDown(cancelButtonName);
    wants |= !NearZero(TE::Input::GetAxisRaw(horizontalAxisName));
    wants |= !NearZero(TE::Input::GetAxisRaw(verticalAxisName));
    const TE::Vector2 moved{currentMousePosition.x - previousMousePosition.x,
                            currentMousePosition.y - previousMousePosition.y};
    // There is no tolerance here: a move of one pixel gives 1, which is above 0 and is enough.
    wants |= moved.x * moved.x + moved.y * moved.y > 0.0f;
    wants |= TE::Input::GetMouseButtonDown(0);
    wants |= TE::Input::get_touchCount() > 0;
    return wants;
}

void StandaloneInputModule::ActivateOverride()
{
    // Both positions are set to the same point, so movement from before the activation is not
    // counted.
    currentMousePosition = MousePosition();
    previousMousePosition = currentMousePosition;
    EventSystem* system = rt::NullCheck(ownerSystem);
    TE::GameObject* toSelect = system->get_SelectedObject();
    // A selection that still exists is kept; the initial selection is just the fallback.
    if (!Exists(toSelect))
        toSelect = system->get_InitialSelection();
    system->ChangeSelection(toSelect, MakeUIRecord());
}

void StandaloneInputModule::ProcessFrame()
{
    bool used = SendSelectionUpdate();
    if (rt::NullCheck(ownerSystem)->get_sendNavigationEvents())
    {
        // A used selection update suppresses the move, and a used move suppresses submit and
        // cancel, so one key press is not handled twice.
        if (!used)
            used = SendMove();
        if (!used)
            SendSubmitCancel();
    }
    if (!ProcessTouches() && TE::Input::get_mousePresent())
        ProcessMouse(0);
}

bool StandaloneInputModule::SendSelectionUpdate()
{
    TE::GameObject* selected = rt::NullCheck(ownerSystem)->get_SelectedObject();
    // With nothing selected there is no receiver, and false lets navigation go ahead.
    if (!Exists(selected))
        return false;
    UIEventRecord* record = MakeUIRecord();
    EventDispatch::Send<ISelectionUpdateReceiver>(selected, record,
                                                  EventDispatch::get_SelectionUpdateFunctor());
    return record->IsUsed();
}

TE::Vector2 StandaloneInputModule::RawMoveVector()
{
    TE::Vector2 move{TE::Input::GetAxisRaw(horizontalAxisName), TE::Input::GetAxisRaw(verticalAxisName)};
    // In the frame the axis button goes down, the raw value may still be small. Raising it to full
    // strength, such as 0.4 to 1, keeps the first press from being lost in the dead zone.
    if (TE::Input::GetButtonDown(horizontalAxisName))
        move.x = Unit(move.x);
    if (TE::Input::GetButtonDown(verticalAxisName))
        move.y = Unit(move.y);
    return move;
}

bool StandaloneInputModule::SendMove()
{
    const float now = TE::Time::get_unscaledTime();
    const TE::Vector2 move = RawMoveVector();
    if (NearZero(move.x) && NearZero(move.y))
    {
        // Letting go of the axes ends the series, so the next move starts counting from zero.
        moveRepeatCount = 0;
        return false;
    }
    bool allow = TE::Input::GetButtonDown(horizontalAxisName) || TE::Input::GetButtonDown(verticalAxisName);
    // The dot product is positive when the new direction is within 90 degrees of the last one
    // sent. From right (1, 0) to up (0, 1) it is 0, so a turn is not similar.
    const bool similar = move.x * lastMoveVector.x + move.y * lastMoveVector.y > 0.0f;
    if (!allow)
    {
        // A fresh button press passes at once; a held one is timed. With repeatDelay 0.5 and
        // actionsPerSecond 10, a move sent at 1.0 s repeats after 1.5 s, and from then on more
        // than 0.1 s apart. A changed direction waits for the short interval only.
        if (similar && moveRepeatCount == 1)
            allow = now > lastMoveTime + repeatDelay;
        else
            allow = now > lastMoveTime + 1.0f / actionsPerSecond;
    }
    if (!allow)
        return false;
    MoveEventRecord* record = MakeMoveRecord(move.x, move.y, kDefaultDeadZone);
    // A move that has no direction is not sent, and it leaves the time and vector of the last real
    // move untouched.
    if (record->get_direction() == NavDirection::None)
        moveRepeatCount = 0;
    else
    {
        EventDispatch::Send<IMoveReceiver>(ownerSystem->get_SelectedObject(), record,
                                           EventDispatch::get_MoveFunctor());
        // A new direction starts a new series: the count becomes 1 below, so its first repeat
        // waits for repeatDelay again.
        if (!similar)
            moveRepeatCount = 0;
        ++moveRepeatCount;
        lastMoveTime = now;
        lastMoveVector = move;
    }
    return record->IsUsed();
}

bool StandaloneInputModule::SendSubmitCancel()
{
    EventSystem* system = rt::NullCheck(ownerSystem);
    if (!Exists(system->get_SelectedObject()))
        return false;
    UIEventRecord* record = MakeUIRecord();
    if (TE::Input::GetButtonDown(submitButtonName))
        EventDispatch::Send<ISubmitReceiver>(system->get_SelectedObject(), record,
                                             EventDispatch::get_SubmitFunctor());
    // Submit and cancel can both go out in one frame with the same record. The selection is
    // fetched again because the submit receiver may have changed it.
    if (TE::Input::GetButtonDown(cancelButtonName))
        EventDispatch::Send<ICancelReceiver>(system->get_SelectedObject(), record,
                                             EventDispatch::get_CancelFunctor());
    return record->IsUsed();
}

void StandaloneInputModule::MousePress(ButtonFrameRecord* frame)
{
    PointerEventRecord* record = frame->record;
    TE::GameObject* target = record->currentHit.m_GameObject;
    if (frame->PressedThisFrame())
        Press(record, target, false);
    // Not an else: with PressAndRelease both halves run in the same frame, the press first.
    if (frame->ReleasedThisFrame())
    {
        Release(record, target);
        if (!TE::Object::op_Equality(target, record->hoverTarget))
        {
            // When the hover target is no longer the object under the pointer, hovering is cleared
            // completely and then built up anew for that object.
            UpdateHover(record, nullptr);
            UpdateHover(record, target);
        }
    }
}

void StandaloneInputModule::ProcessMouse(int32_t id)
{
    MouseSnapshot* snapshot = MouseFrame(id);
    ButtonFrameRecord* left = snapshot->SlotFor(PointerButton::Left)->frame;
    MousePress(left);
    // Hover follows the left record alone. The cursor is shared, so moving the right and middle
    // records as well would process the same hover change more than once.
    PointerMove(left->record);
    PointerDrag(left->record);
    for (PointerButton button : {PointerButton::Right, PointerButton::Middle})
    {
        ButtonFrameRecord* frame = snapshot->SlotFor(button)->frame;
        MousePress(frame);
        PointerDrag(frame->record);
    }
    const TE::Vector2 wheel = left->record->wheelDelta;
    // Squaring both parts makes scrolling in either direction, on either axis, count.
    if (!NearZero(wheel.x * wheel.x + wheel.y * wheel.y))
    {
        // The wheel acts on what is under the pointer, not on the selected object.
        TE::GameObject* scrollObject =
            EventDispatch::FindReceiver<IScrollReceiver>(left->record->currentHit.m_GameObject);
        EventDispatch::SendUpHierarchy<IScrollReceiver>(scrollObject, left->record,
                                                        EventDispatch::get_ScrollFunctor());
    }
}

void RegisterStandaloneInputModuleClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    using M = StandaloneInputModule;
    constexpr uint32_t Stored = FieldAttr::Public;
    // Tick, IsSupported, WantsActivation, Activate and Deactivate are registered under the base's
    // names with the virtual flag, so calls through the base reach the overrides here.
    ClassBuilder<M, PointerInputBase>(image, kNamespace, "StandaloneInputModule")
        .TORVO_RT_FIELD(M, lastMoveTime, FieldAttr::Private)
        .TORVO_RT_FIELD(M, lastMoveVector, FieldAttr::Private)
        .TORVO_RT_FIELD(M, moveRepeatCount, FieldAttr::Private)
        .TORVO_RT_FIELD(M, previousMousePosition, FieldAttr::Private)
        .TORVO_RT_FIELD(M, currentMousePosition, FieldAttr::Private)
        .TORVO_RT_FIELD(M, horizontalAxisName, Stored)
        .TORVO_RT_FIELD(M, verticalAxisName, Stored)
        .TORVO_RT_FIELD(M, submitButtonName, Stored)
        .TORVO_RT_FIELD(M, cancelButtonName, Stored)
        .TORVO_RT_FIELD(M, actionsPerSecond, Stored)
        .TORVO_RT_FIELD(M, repeatDelay, Stored)
        .TORVO_RT_FIELD(M, forceModuleActive, Stored)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, get_horizontalAxis)
        .TORVO_RT_METHOD(M, set_horizontalAxis)
        .TORVO_RT_METHOD(M, get_verticalAxis)
        .TORVO_RT_METHOD(M, set_verticalAxis)
        .TORVO_RT_METHOD(M, get_submitButton)
        .TORVO_RT_METHOD(M, set_submitButton)
        .TORVO_RT_METHOD(M, get_cancelButton)
        .TORVO_RT_METHOD(M, set_cancelButton)
        .TORVO_RT_METHOD(M, get_inputActionsPerSecond)
        .TORVO_RT_METHOD(M, set_inputActionsPerSecond)
        .TORVO_RT_METHOD(M, get_repeatDelay)
        .TORVO_RT_METHOD(M, set_repeatDelay)
        .TORVO_RT_METHOD(M, get_forceModuleActive)
        .TORVO_RT_METHOD(M, set_forceModuleActive)
        .TORVO_RT_METHOD(M, get_inputMode, MethodAttr::Public,
                                   {Attr<ObsoleteAttribute>(&ObsoleteWith<M::kInputModeObsolete>)})
        .TORVO_RT_METHOD(M, get_allowActivationOnMobileDevice, MethodAttr::Public,
            {Attr<ObsoleteAttribute>(&ObsoleteWith<M::kMobileActivationObsolete>)})
        .TORVO_RT_METHOD(M, set_allowActivationOnMobileDevice, MethodAttr::Public,
            {Attr<ObsoleteAttribute>(&ObsoleteWith<M::kMobileActivationObsolete>)})
        .method<&M::TickOverride>("Tick", V)
        .method<&M::IsSupportedOverride>("IsSupported", V)
        .method<&M::WantsActivationOverride>("WantsActivation", V)
        .method<&M::ActivateOverride>("Activate", V)
        .method<&M::DeactivateOverride>("Deactivate", V)
        .TORVO_RT_METHOD(M, ProcessFrame, V)
        .TORVO_RT_METHOD(M, SendSelectionUpdate, MethodAttr::Family)
        .TORVO_RT_METHOD(M, RawMoveVector, MethodAttr::Private)
        .TORVO_RT_METHOD(M, SendMove, MethodAttr::Family)
        .TORVO_RT_METHOD(M, SendSubmitCancel, MethodAttr::Family)
        .TORVO_RT_METHOD(M, ProcessTouches, MethodAttr::Private)
        .TORVO_RT_METHOD(M, TouchPress, MethodAttr::Family)
        .TORVO_RT_METHOD(M, ProcessMouse, MethodAttr::Family)
        .TORVO_RT_METHOD(M, MousePress, MethodAttr::Family);
}
} // namespace guisystem
