/*
 * Turns the frame's touches or mouse state into one pointer record per slot, and into press,
 * click, enter, exit and held events for the widgets under the pointers. Update picks the source,
 * Dispatch casts the ray and advances the finger's touch state, and the double-tap check then
 * reads slot 0. Lock holders hide the records from readers of GetActiveTargetAt; Dispatch itself
 * does not look at them. A stack of modal layers moves the GUI camera and sets the depth beyond
 * which the ray's hit is refused.
 */
#include "game/services/InputLockRegistry.h"

#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/level/shop/ShopManager.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/ServicesConstants.h"
#include "game/services/WidgetHitTest.h"
#include "game/ui/ModalLayer.h"
#include "game/ui/UIElement.h"
#include "game/vehicle/InputListenerHub.h"

namespace TE = TorvoEngine;

namespace
{
// A holder counts while it is alive: an engine object until it is destroyed, any other object while
// it is registered.
bool HolderAlive(rt::Object* holder)
{
    // The cast gives null both for a null holder and for an object that is not the engine's, so
    // the null test afterwards tells those two apart.
    auto* engineObject = rt::As<TE::Object>(holder);
    return engineObject == nullptr ? holder != nullptr : TE::Object::op_Implicit(engineObject);
}

// A widget that was destroyed counts as none.
UIElement* Live(UIElement* widget)
{
    return TE::Object::op_Implicit(widget) ? widget : nullptr;
}
} // namespace

void PointerRecord::Clear()
{
    // -1 stands for no phase and no finger, because 0 is a real phase (ProcessMouse writes it for
    // a press). The position becomes 0,0, which is also a real point, so valid has to be read
    // before it.
    phase = -1;
    wentDown = released = held = false;
    rightDown = rightReleased = rightHeld = false;
    doubleTap = overObject = pressStartedOnObject = false;
    fingerId = -1;
    hitObject = nullptr;
    position = TE::Vector2{0.0f, 0.0f};
    valid = false;
}

// Forgets the widgets without telling them: callers that owe the current widget an exit send it
// first. The -1 makes the state free for StateForFinger to hand out again.
void TouchState::Reset()
{
    fingerId = -1;
    primary = false;
    pressedWidget = nullptr;
    currentWidget = nullptr;
}

void InputLockRegistry::Ctor()
{
    Singleton::Ctor();
    // Layer 0 alone, until the first hit test that finds a camera replaces the mask.
    m_layerMask = 1;
    m_lockHolders = rt::NewObject<rt::List<rt::Object*>>();
    // The slots, their press tracking and their records are made once and reused every frame.
    m_slotFingers = rt::NewObject<rt::List<int32_t>>();
    m_touchStates = rt::NewObject<rt::List<TouchState*>>();
    m_targets = rt::NewObject<rt::List<PointerRecord*>>();
    // The slot is the shared index of m_slotFingers and m_targets. m_touchStates is a pool
    // searched by finger id, so a finger's state need not sit at its slot's index.
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        m_slotFingers->Add(-1);
        m_touchStates->Add(rt::NewObject<TouchState>());
        m_targets->Add(rt::NewObject<PointerRecord>());
    }
    m_inputEnabled = 1;
    m_layers = rt::NewObject<rt::List<ModalLayer*>>();
}

// The list belongs to this component while the count is static, so both must change together.
// Duplicates are kept: a holder registered twice raises the count to 2 and still locks after one
// Unregister.
void InputLockRegistry::Register(rt::Object* holder)
{
    s_lockCount += 1;
    m_lockHolders->Add(holder);
}

void InputLockRegistry::Unregister(rt::Object* holder)
{
    // Only a registration that is really undone lowers the count.
    if (m_lockHolders->Remove(holder) && s_lockCount > 0)
        s_lockCount -= 1;
}

void InputLockRegistry::DropDeadHolders()
{
    // Runs from the back because RemoveAt shifts the later entries down; going forward would skip
    // the one after a removed holder.
    for (int32_t i = m_lockHolders->get_Count() - 1; i >= 0; --i)
    {
        if (HolderAlive(m_lockHolders->get_Item(i)))
            continue;
        m_lockHolders->RemoveAt(i);
        if (s_lockCount > 0)
            s_lockCount -= 1;
    }
}

// While locked, the caller gets a new record and the slot's own one stays untouched. Otherwise it
// gets the live record, which the next Update overwrites, so values needed later must be copied.
// The index has to be a slot, from 0 to kSlotCount - 1.
PointerRecord* InputLockRegistry::GetActiveTargetAt(int32_t index)
{
    rt::Frame frame;
    DropDeadHolders();
    if (s_lockCount > 0)
        return rt::NewObject<PointerRecord>();
    return m_targets->get_Item(index);
}

bool InputLockRegistry::IsPointerActive()
{
    // Asks for an existing registry first, so that a mere query does not make get_Instance search
    // for one. The record is read directly, past the locks, and a release still counts as active
    // on its own frame.
    if (!IsInstantiated())
        return false;
    PointerRecord* primary = get_Instance()->m_targets->get_Item(0);
    return primary->held || primary->released;
}

TE::Vector3 InputLockRegistry::MousePosition()
{
    return TE::Input::get_mousePosition();
}

void InputLockRegistry::Send(UIElement* widget, int32_t kind, TE::Vector3 position)
{
    // A null or destroyed widget is skipped quietly, which lets callers pass a state's widget
    // without testing it.
    if (Live(widget) == nullptr)
        return;
    rt::Frame frame;
    auto* event = rt::NewObject<WidgetInputEvent>();
    event->kind = kind;
    event->position = position;
    UIElement::InputHierarchy(widget, kind, event);
}

// Ends hovers and presses with an exit and no click. A finger that is still down gets a state with
// no pressed widget on the next frame, so lifting it clicks nothing, though it can enter a widget
// again.
void InputLockRegistry::CancelAll()
{
    const TE::Vector3 mouse = MousePosition();
    for (TouchState* state : *m_touchStates)
    {
        if (UIElement* current = Live(state->currentWidget))
            Send(current, kEventExit, mouse);
        state->Reset();
    }
}

void InputLockRegistry::CancelPointerTargets()
{
    // Must come before the slots are unbound in spirit of one cancel: widgets get their exit, then
    // slots lose their fingers and records their hits. The records' wentDown, released, held and
    // position stay until the next Update.
    CancelAll();
    for (int32_t i = 0; i < kSlotCount; ++i)
        m_slotFingers->set_Item(i, -1);
    for (PointerRecord* record : *m_targets)
    {
        record->hitObject = nullptr;
        record->overObject = false;
        record->phase = -1;
        record->rightDown = record->rightReleased = record->rightHeld = false;
    }
}

TE::Camera* InputLockRegistry::FindGuiCamera()
{
    return GameBehaviour::get_MainCamera();
}

// Gives the widget the pointer is on, or null when there is no GUI camera, no hit, no widget on
// the collider, or the widget lies too deep. hitObject is set exactly when a widget is returned.
// Just the one hit that Raycast reports is examined, so a collider without a widget there yields
// null.
UIElement* WidgetUnderPoint(InputLockRegistry* input, TE::Vector3 position, TE::GameObject** hitObject)
{
    *hitObject = nullptr;
    TE::Camera* camera = InputLockRegistry::FindGuiCamera();
    if (!TE::Object::op_Implicit(camera))
        return nullptr;
    // The GUI camera's own layer, and the shop screen's: the shop's own camera draws it over the GUI
    // camera from the same place, so the same rays reach it.
    input->m_layerMask = 1 << camera->get_gameObject()->get_layer();
    // The mask is rebuilt on each call, so the shop's layer drops out once its screen is gone.
    // With the camera on layer 5 and the shop on layer 8 it is 32 | 256 = 288.
    if (TE::Component* shop = ShopManager::s_screen; TE::Object::op_Implicit(shop))
        input->m_layerMask |= 1 << shop->get_gameObject()->get_layer();
    TE::RaycastHit hit{};
    if (!TE::Physics::Raycast(camera->ScreenPointToRay(position), hit, InputLockRegistry::kRayLength,
                              input->m_layerMask))
        return nullptr;
    TE::Collider* collider = hit.get_collider();
    if (!TE::Object::op_Implicit(collider))
        return nullptr;
    UIElement* widget = Live(collider->GetComponent<UIElement>());
    // Greater z is further from the camera. PushLayer and PopLayer set the limit just behind the
    // top modal layer, which keeps what lies deeper from taking input.
    if (widget == nullptr || widget->get_transform()->get_position().z > input->m_maxWidgetZ)
        return nullptr;
    *hitObject = widget->get_gameObject();
    return widget;
}

UIElement* InputLockRegistry::WidgetAt(TE::Vector3 position, TE::GameObject** hitObject)
{
    return WidgetUnderPoint(this, position, hitObject);
}

// Fills the record first, from the raw hit, then filters the widget and sends the events. A touch
// tapping one widget yields press, enter and held on the first frame, held on the frames between,
// and click then exit on the release. The order of the blocks below produces that sequence.
void InputLockRegistry::Dispatch(bool valid, bool down, bool up, bool held, int32_t fingerId,
                                 TouchState* state, TE::Vector3 position, PointerRecord* record)
{
    // Only a pointer that exists casts its ray.
    TE::GameObject* hitObject = nullptr;
    UIElement* widget = valid ? WidgetAt(position, &hitObject) : nullptr;
    record->valid = valid;
    record->wentDown = down;
    record->released = up;
    record->held = held;
    record->position = TE::Vector2{position.x, position.y};
    record->fingerId = fingerId;
    record->overObject = widget != nullptr;
    record->hitObject = hitObject;
    record->doubleTap = false;
    // The flag survives between frames: set by a press on a widget, it stays true while the
    // pointer slides off, and is already false on the frame of the release.
    if (!valid || up)
        record->pressStartedOnObject = false;
    else if (widget != nullptr && down)
        record->pressStartedOnObject = true;

    // The record keeps the raw hit; a widget for the primary pointer only ignores the other fingers.
    if (widget != nullptr && !state->primary && !widget->get_AcceptsSecondaryPointers())
        widget = nullptr;
    // Widgets destroyed since the last frame become null before the comparisons; a dead pressed
    // widget would otherwise keep this pointer from entering any other.
    state->pressedWidget = Live(state->pressedWidget);
    state->currentWidget = Live(state->currentWidget);
    if (down)
    {
        // A press on empty space stores null here, so sliding onto a widget and releasing there
        // does not click it.
        state->pressedWidget = widget;
        Send(widget, kEventPress, position);
    }
    if (up)
    {
        // A click needs press and release on the same widget. Sliding off and coming back before
        // the release still counts.
        if (widget != nullptr && widget == state->pressedWidget)
            Send(widget, kEventClick, position);
        state->pressedWidget = nullptr;
    }
    if (valid)
    {
        // A finger pressing one widget enters no other until its press ends.
        if (widget != nullptr && widget != state->currentWidget &&
            (state->pressedWidget == nullptr || state->pressedWidget == widget))
        {
            // The old widget is left before the new one is entered, so a state has one current
            // widget at a time. On a first entry there is no old one and Send ignores the null.
            Send(state->currentWidget, kEventExit, position);
            state->currentWidget = widget;
            Send(widget, kEventEnter, position);
            // Tells the pressed widget that the pointer is back on it. The frame of the press is
            // excluded, since there the enter merely follows the press.
            if (!down && widget == state->pressedWidget)
                Send(widget, kEventReenter, position);
        }
        // Covers a pointer over nothing and one over a foreign widget during a press. Press A and
        // slide to B: the block above refuses B, and A gets its exit here. Slide back, and A gets
        // enter and reenter.
        if (state->currentWidget != nullptr && state->currentWidget != widget)
        {
            Send(state->currentWidget, kEventExit, position);
            state->currentWidget = nullptr;
        }
    }
    // The release ends the hover too. A mouse that stays on the widget therefore gets exit now and
    // enter again on the next frame.
    if (up)
    {
        Send(state->currentWidget, kEventExit, MousePosition());
        state->Reset();
    }
    // Tested again because a handler called above may have destroyed the widget. Held is sent even
    // while the pointer is off the pressed widget, until the release.
    if (Live(state->pressedWidget) != nullptr)
        Send(state->pressedWidget, kEventHeld, position);
}

// Looks through the whole pool for the finger before taking a free state, as a free one may lie
// ahead of the finger's own. The id must not be -1, which would match a free state.
TouchState* InputLockRegistry::StateForFinger(int32_t fingerId)
{
    for (TouchState* state : *m_touchStates)
        if (state->fingerId == fingerId)
            return state;
    for (TouchState* state : *m_touchStates)
        if (state->fingerId == -1)
        {
            state->fingerId = fingerId;
            return state;
        }
    // More fingers than states: a state of this frame only.
    TouchState* spare = rt::NewObject<TouchState>();
    // The spare never enters the pool, so its press is forgotten by the next frame and the release
    // finds no pressed widget to click.
    spare->fingerId = fingerId;
    return spare;
}

void InputLockRegistry::ProcessTouches()
{
    m_activeCount = 0;
    // The touches are copied once, so the slots and the closing sweep work on the same list.
    std::vector<TE::Touch> touches;
    const int32_t count = TE::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
        touches.push_back(TE::Input::GetTouch(i));
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        // Example: fingers 4 and 7 hold slots 0 and 1, and 4 is gone. This frame slot 0 finds no
        // match for 4 and is emptied, while 7 stays in slot 1. Next frame the free slot 0 takes 7,
        // and slot 1 passes it over and empties. The press goes along, because the touch state is
        // found by finger, not by slot.
        const int32_t bound = m_slotFingers->get_Item(slot);
        const TE::Touch* found = nullptr;
        for (const TE::Touch& touch : touches)
        {
            const int32_t finger = touch.get_fingerId();
            // A finger an earlier slot holds is passed over: a finger still bound to a later slot moves
            // to a free earlier one.
            bool taken = false;
            for (int32_t earlier = 0; earlier < slot && !taken; ++earlier)
                taken = m_slotFingers->get_Item(earlier) == finger;
            if (taken)
                continue;
            // A free slot takes the first finger not yet taken; a bound slot accepts its own
            // finger and no other.
            if (bound == -1 || finger == bound)
            {
                found = &touch;
                break;
            }
        }
        PointerRecord* record = m_targets->get_Item(slot);
        record->rightDown = record->rightReleased = record->rightHeld = false;
        if (found == nullptr)
        {
            // A slot without a finger casts no ray and has no press to end: its record is empty.
            m_slotFingers->set_Item(slot, -1);
            record->Clear();
            continue;
        }
        const int32_t finger = found->get_fingerId();
        m_slotFingers->set_Item(slot, finger);
        rt::Frame frame;
        TouchState* state = StateForFinger(finger);
        // Set anew each frame, because a finger that moves to slot 0 becomes the primary one in
        // the middle of its press.
        state->primary = slot == 0;
        const TE::TouchPhase phase = found->get_phase();
        // A cancelled touch ends the press the same way as a lifted one. Held is the opposite of
        // up, so it is already true on the frame the touch begins.
        const bool up = phase == TE::TouchPhase::Ended || phase == TE::TouchPhase::Canceled;
        const TE::Vector2 at = found->get_position();
        record->phase = static_cast<int32_t>(phase);
        Dispatch(true, phase == TE::TouchPhase::Began, up, !up, finger, state, TE::Vector3{at.x, at.y, 0.0f},
                 record);
        m_activeCount += 1;
    }
    // A finger that left without its release (the touches were cleared) leaves its widget and its press.
    for (TouchState* state : *m_touchStates)
    {
        if (state->fingerId == -1)
            continue;
        bool present = false;
        for (const TE::Touch& touch : touches)
            present = present || touch.get_fingerId() == state->fingerId;
        if (present)
            continue;
        // An exit but no click: the finger never reported where or how it ended.
        Send(Live(state->currentWidget), kEventExit, MousePosition());
        state->Reset();
    }
}

void InputLockRegistry::ProcessMouse()
{
    using TE::Input;
    TouchState* state = m_touchStates->get_Item(0);
    state->primary = true;
    const bool down = Input::GetMouseButtonDown(0);
    const bool up = Input::GetMouseButtonUp(0);
    const bool held = Input::GetMouseButton(0);
    PointerRecord* record = m_targets->get_Item(0);
    // The press wins when down and up fall in one frame: the phase is then 0, although released is
    // set as well.
    record->phase = down ? 0 : up ? 3 : held ? 1 : -1;
    // The mouse has no finger id, hence -1. It counts as valid even with no button down, which is
    // what gives widgets enter and exit on a mere hover.
    Dispatch(true, down, up, held, -1, state, MousePosition(), record);
    // The right button goes into the record alone; it sends no widget events.
    record->rightDown = Input::GetMouseButtonDown(1);
    record->rightReleased = Input::GetMouseButtonUp(1);
    record->rightHeld = Input::GetMouseButton(1);
    // The release frame counts as active, because DetectDoubleTap returns early at zero and would
    // miss the release it waits for.
    m_activeCount = held || up ? 1 : 0;
    // Empties what earlier touches may have left in the other slots.
    for (int32_t slot = 1; slot < kSlotCount; ++slot)
        m_targets->get_Item(slot)->Clear();
}

// Has to run after the touches or the mouse were processed, since it reads slot 0 and the active
// count they set. Dispatch clears doubleTap, so the mark lasts for one frame.
void InputLockRegistry::DetectDoubleTap()
{
    PointerRecord* primary = m_targets->get_Item(0);
    if (m_activeCount == 0)
        return;
    // A second finger or the right button breaks the pair, so a pinch does not count as a first
    // tap.
    if (m_activeCount > 1 || primary->rightHeld)
    {
        m_tapPending = false;
        return;
    }
    if (!primary->released)
        return;
    const float now = TE::Time::get_time();
    const float dx = primary->position.x - m_lastTapPosition.x;
    const float dy = primary->position.y - m_lastTapPosition.y;
    // Compares squared lengths, which saves the root. Releases at (100, 200) and (103, 204) give 9
    // + 16 = 25, a distance of 5 pixels. A release that is too late or too far falls through and
    // becomes the first of a new pair.
    if (m_tapPending && now - m_lastTapTime < game::kDoubleTapSeconds &&
        dx * dx + dy * dy < game::kDoubleTapPixels * game::kDoubleTapPixels)
    {
        primary->doubleTap = true;
        m_tapPending = false; // a third release starts a new pair
        return;
    }
    m_tapPending = true;
    m_lastTapTime = now;
    m_lastTapPosition = TE::Vector3{primary->position.x, primary->position.y, 0.0f};
}

// The z at which the next layer, or the GUI camera, goes: in front of the top layer, or 0 with no
// layers.
float InputLockRegistry::TopDepth()
{
    // Layers destroyed without their disable message leave the stack first.
    for (int32_t i = m_layers->get_Count() - 1; i >= 0; --i)
        if (!TE::Object::op_Implicit(m_layers->get_Item(i)))
            m_layers->RemoveAt(i);
    const int32_t count = m_layers->get_Count();
    if (count == 0)
        return 0.0f;
    ModalLayer* top = m_layers->get_Item(count - 1);
    // Smaller z is nearer to the viewer. A top layer at z 10 with a thickness of 4 gives 6 less
    // the gap.
    return top->get_transform()->get_position().z - top->GetThickness() - kLayerGap;
}

void InputLockRegistry::PlaceGuiCamera()
{
    TE::Camera* camera = FindGuiCamera();
    if (!TE::Object::op_Implicit(camera))
        return;
    TE::Transform* eye = camera->get_transform();
    TE::Vector3 at = eye->get_position();
    // The rest position is taken on the first move only; taking it again for a second layer would
    // record the already shifted camera.
    if (!m_cameraMoved)
    {
        m_cameraMoved = true;
        m_cameraRestZ = at.z;
    }
    // Both callers have just run TopDepth, so destroyed layers are no longer counted here.
    if (m_layers->get_Count() > 0)
        at.z = TopDepth();
    else
    {
        // Clearing the flag makes the next first layer record the rest position afresh.
        at.z = m_cameraRestZ;
        m_cameraMoved = false;
    }
    eye->set_position(at);
}

void InputLockRegistry::PushLayer(ModalLayer* layer)
{
    if (!TE::Object::op_Implicit(layer))
        return;
    // Read before the layer is added, or the layer would be measured against itself.
    const float z = TopDepth();
    TE::Transform* transform = layer->get_transform();
    TE::Vector3 at = transform->get_position();
    at.z = z;
    transform->set_position(at);
    m_maxWidgetZ = z + kLayerReach;
    m_layers->Add(layer);
    PlaceGuiCamera();
}

void InputLockRegistry::PopLayer(ModalLayer* layer)
{
    // The layer need not be the top one: the others keep their z, and the depth limit follows
    // whichever is last now.
    m_layers->Remove(layer);
    (void)TopDepth(); // drops destroyed layers
    const int32_t count = m_layers->get_Count();
    // With no layer left the depth limit stays where the last one put it.
    if (count > 0)
        m_maxWidgetZ = m_layers->get_Item(count - 1)->get_transform()->get_position().z + kLayerReach;
    PlaceGuiCamera();
}

// Undoes a changed size: windowed mode returns to the size found in Awake, full screen to the one
// chosen there. Update calls it each frame on kDesktopOther.
void InputLockRegistry::KeepDisplayMode()
{
    using TE::Screen;
    const bool fullScreen = Screen::get_fullScreen();
    if (!fullScreen && (Screen::get_height() != m_windowedHeight || Screen::get_width() != m_windowedWidth))
        Screen::SetResolution(m_windowedWidth, m_windowedHeight, false, 0);
    if (fullScreen &&
        (Screen::get_height() != m_fullScreenHeight || Screen::get_width() != m_fullScreenWidth))
        Screen::SetResolution(m_fullScreenWidth, m_fullScreenHeight, true, 0);
}

void InputLockRegistry::OnKeyPressed(int32_t key)
{
    using TE::Screen;
    if (key != kFullScreenKey || !DeviceInfo::get_IsDesktop())
        return;
    // A game that started in full screen read its stored "windowed" size in that mode, so it goes
    // back with that size. One that started in a window asks the display for its current
    // resolution instead.
    if (Screen::get_fullScreen())
        Screen::SetResolution(m_windowedWidth, m_windowedHeight, false, 0);
    else if (m_startedFullScreen)
        Screen::SetResolution(m_windowedWidth, m_windowedHeight, true, 0);
    else
    {
        const TE::Resolution display = Screen::get_currentResolution();
        Screen::SetResolution(display.get_width(), display.get_height(), true, 0);
    }
}

void InputLockRegistry::OnApplicationFocus(bool focused)
{
    using TE::Screen;
    if (!focused || DeviceInfo::get_ActivePlatform() != kDesktopMac || !Screen::get_fullScreen())
        return;
    // The display is asked again rather than taken from Awake, as its mode can have changed while
    // the game was in the background.
    const TE::Resolution display = Screen::get_currentResolution();
    if (Screen::get_width() != display.get_width() || Screen::get_height() != display.get_height())
        Screen::SetResolution(display.get_width(), display.get_height(), true, 0);
}

void InputLockRegistry::OnEnable()
{
    // The delegate is made once and kept, so OnDisable takes off the same one that was added here.
    if (m_keyHandler == nullptr)
        m_keyHandler = rt::NewDelegate<KeyCodeHandler, &InputLockRegistry::OnKeyPressed>(this);
    InputListenerHub::add_Event1(m_keyHandler);
}

void InputLockRegistry::OnDisable()
{
    if (m_keyHandler != nullptr)
        InputListenerHub::remove_Event1(m_keyHandler);
}

void InputLockRegistry::Update()
{
    rt::Frame frame;
    // Widgets hear nothing on this path, and their touch states are left as they are.
    if (m_inputEnabled == 0)
    {
        // No stale press is seen again while input is off.
        for (PointerRecord* record : *m_targets)
            record->Clear();
        return;
    }
    // Touches on a device; the mouse elsewhere, and on a device whose mouse is used without touches.
    bool mouseUsed = false;
    for (int32_t button = 0; button < 2 && !mouseUsed; ++button)
        mouseUsed = TE::Input::GetMouseButton(button) || TE::Input::GetMouseButtonDown(button) ||
                    TE::Input::GetMouseButtonUp(button);
    // Touches win over the mouse. A device with neither still goes to ProcessTouches, where an
    // empty list clears the slots and sends the exits that are due.
    if (TE::Input::get_touchCount() > 0 || (DeviceInfo::get_IsDevice() && !mouseUsed))
        ProcessTouches();
    else
        ProcessMouse();
    DetectDoubleTap();
    if (DeviceInfo::get_ActivePlatform() == kDesktopOther)
        KeepDisplayMode();
}

void InputLockRegistry::Awake()
{
    // The building screen and the level ask IsInstantiated, which never searches: without this the
    // scene's registry would serve no one until something happened to ask for it by get_Instance.
    if (!IsInstantiated())
        s_instance = this;
    m_windowedWidth = TE::Screen::get_width();
    m_windowedHeight = TE::Screen::get_height();
    m_startedFullScreen = TE::Screen::get_fullScreen();
    TE::Resolution full = TE::Screen::get_currentResolution();
    if (DeviceInfo::get_ActivePlatform() == kDesktopOther)
    {
        // The largest mode the display offers (the list ends with it).
        rt::Array<TE::Resolution>* modes = TE::Screen::get_resolutions();
        // A missing or empty list leaves the current resolution as the full-screen size.
        if (modes != nullptr && modes->Length() > 0)
            full = (*modes)[modes->Length() - 1];
    }
    m_fullScreenWidth = full.get_width();
    m_fullScreenHeight = full.get_height();
}

void InputLockRegistry::OnDestroy()
{
    // The holders go with this component: their locks must not outlive it.
    s_lockCount -= m_lockHolders->get_Count();
    // The count is kept from going below zero, since from -1 the next Register would reach 0 and
    // lock nothing.
    if (s_lockCount < 0)
        s_lockCount = 0;
    m_lockHolders->Clear();
}

void InputLockRegistry::RegisterClass(rt::Image* image)
{
    using P = PointerRecord;
    using R = InputLockRegistry;
    using W = WidgetInputEvent;
    using T = TouchState;
    const char* ns = game::kGameNamespace;
    constexpr uint32_t Serial = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    rt::ClassBuilder<P>(image, ns, "PointerRecord", Serial)
        .TORVO_RT_FIELD(P, phase)
        .TORVO_RT_FIELD(P, wentDown)
        .TORVO_RT_FIELD(P, released)
        .TORVO_RT_FIELD(P, held)
        .TORVO_RT_FIELD(P, rightDown)
        .TORVO_RT_FIELD(P, rightReleased)
        .TORVO_RT_FIELD(P, rightHeld)
        .TORVO_RT_FIELD(P, doubleTap)
        .TORVO_RT_FIELD(P, overObject)
        .TORVO_RT_FIELD(P, pressStartedOnObject)
        .TORVO_RT_FIELD(P, fingerId)
        .TORVO_RT_FIELD(P, hitObject)
        .TORVO_RT_FIELD(P, position)
        .TORVO_RT_FIELD(P, valid)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Clear);
    rt::ClassBuilder<W>(image, ns, "WidgetInputEvent", Serial)
        .TORVO_RT_FIELD(W, kind)
        .TORVO_RT_FIELD(W, position);
    rt::ClassBuilder<T>(image, ns, "TouchState", Serial)
        .TORVO_RT_FIELD(T, fingerId)
        .TORVO_RT_FIELD(T, primary)
        .TORVO_RT_FIELD(T, pressedWidget)
        .TORVO_RT_FIELD(T, currentWidget)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Reset);
    rt::ClassOf<Singleton<R>>();
    constexpr uint32_t Pr = rt::FieldAttr::Private;
    // Marks run-time state that is not to be serialized. Of the instance fields below,
    // m_defaultClickSound is the one registered without it.
    constexpr uint32_t Kept = Pr | rt::FieldAttr::NotSerialized;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<R, Singleton<R>>(image, ns, "InputLockRegistry", Serial)
        .TORVO_RT_FIELD(R, m_layerMask, Kept)
        .TORVO_RT_FIELD(R, m_inputEnabled, Kept)
        .TORVO_RT_FIELD(R, m_slotFingers, Kept)
        .TORVO_RT_FIELD(R, m_touchStates, Kept)
        .TORVO_RT_FIELD(R, m_targets, Kept)
        .TORVO_RT_FIELD(R, m_activeCount, Kept)
        .TORVO_RT_FIELD(R, m_lockHolders, Kept)
        .TORVO_RT_FIELD(R, m_tapPending, Kept)
        .TORVO_RT_FIELD(R, m_lastTapTime, Kept)
        .TORVO_RT_FIELD(R, m_lastTapPosition, Kept)
        .TORVO_RT_FIELD(R, m_maxWidgetZ, Kept)
        .TORVO_RT_FIELD(R, m_defaultClickSound, Pr)
        .TORVO_RT_FIELD(R, m_layers, Kept)
        .TORVO_RT_FIELD(R, m_windowedWidth, Kept)
        .TORVO_RT_FIELD(R, m_windowedHeight, Kept)
        .TORVO_RT_FIELD(R, m_fullScreenWidth, Kept)
        .TORVO_RT_FIELD(R, m_fullScreenHeight, Kept)
        .TORVO_RT_FIELD(R, m_startedFullScreen, Kept)
        .TORVO_RT_FIELD(R, m_cameraMoved, Kept)
        .TORVO_RT_FIELD(R, m_cameraRestZ, Kept)
        .TORVO_RT_FIELD(R, m_keyHandler, Kept)
        .TORVO_RT_STATIC_FIELD(R, s_lockCount, Pr)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Register)
        .TORVO_RT_METHOD(R, Unregister)
        .TORVO_RT_METHOD(R, GetActiveTarget)
        .TORVO_RT_METHOD(R, GetActiveTargetAt)
        .TORVO_RT_METHOD(R, GetTarget)
        .TORVO_RT_METHOD(R, get_TargetCount)
        .TORVO_RT_METHOD(R, get_ActiveTouchCount)
        .TORVO_RT_METHOD(R, get_InputEnabled)
        .TORVO_RT_METHOD(R, set_InputEnabled)
        .TORVO_RT_METHOD(R, IsPointerActive, S)
        .TORVO_RT_METHOD(R, CancelPointerTargets)
        .TORVO_RT_METHOD(R, CancelAll)
        .TORVO_RT_METHOD(R, PushLayer)
        .TORVO_RT_METHOD(R, PopLayer)
        .TORVO_RT_METHOD(R, TopDepth)
        .TORVO_RT_METHOD(R, get_LayerCount)
        .TORVO_RT_METHOD(R, OnKeyPressed)
        .TORVO_RT_METHOD(R, OnApplicationFocus)
        .TORVO_RT_METHOD(R, OnEnable)
        .TORVO_RT_METHOD(R, OnDisable)
        .TORVO_RT_METHOD(R, FindGuiCamera, S)
        .TORVO_RT_METHOD(R, Awake)
        .TORVO_RT_METHOD(R, Update)
        .TORVO_RT_METHOD(R, OnDestroy);
    // GuiTextureAspect has no separate caller here: registering the registry registers it too.
    GuiTextureAspect::RegisterClass(image);
}

void GuiTextureAspect::Start()
{
    // Kept so that Refresh starts from the original scale; repeated calls then give the same
    // result instead of multiplying up.
    m_startScale = get_transform()->get_localScale();
    Refresh();
}

void GuiTextureAspect::Refresh()
{
    auto* element = GetComponent<TE::GUITexture>();
    TE::Texture* texture = TE::Object::op_Implicit(element) ? element->get_texture() : nullptr;
    if (!TE::Object::op_Implicit(texture))
        return;
    // The casts matter: as integers, 1600 / 900 would be 1.
    const float screenAspect =
        static_cast<float>(TE::Screen::get_width()) / static_cast<float>(TE::Screen::get_height());
    const float textureAspect =
        static_cast<float>(texture->get_width()) / static_cast<float>(texture->get_height());
    // Only the height changes. On a 1600 x 800 screen (2.0) a square texture (1.0) with a start
    // height of 0.5 gets 0.5 * 2.0 = 1.0.
    get_transform()->set_localScale(
        TE::Vector3{m_startScale.x, m_startScale.y * (screenAspect / textureAspect), m_startScale.z});
}

void GuiTextureAspect::RegisterClass(rt::Image* image)
{
    using G = GuiTextureAspect;
    rt::ClassBuilder<G, TE::MonoBehaviour>(image, game::kGameNamespace, "GuiTextureAspect",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(G, m_startScale, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_METHOD(G, Start)
        .TORVO_RT_METHOD(G, Refresh);
}
