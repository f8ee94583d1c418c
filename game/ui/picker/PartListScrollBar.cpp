/*
 * Keeps the scroll bar's handle and the picker board in step, in both directions. A drag enters
 * through the handle's input, leaves it as events, and the bar turns the handle's x into a ratio
 * from 0 to 1 and scrolls the board to it. The board's reports come back as ratios and place the
 * handle, except while m_handleDragging or m_settling is set, which keeps the two paths from
 * pulling against each other. Markers on the bar remember a ratio each and scroll the board there
 * when pressed.
 */
#include "game/ui/picker/PartListScrollBar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/PressButton.h"
#include "game/level/MethodReference.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/picker/PartListScreen.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

// Turns the event's screen position into an x in the parent's space, the space set_localPosition
// works in; a handle without a parent uses the world x. Data of another type, or no GUI camera,
// drops the event whatever its kind, so a drag whose click is dropped here is ended by LateUpdate
// instead.
void ScrollHandle::OnInputBody(int32_t kind, rt::Object* data)
{
    auto* event = rt::As<WidgetInputEvent>(data);
    TE::Camera* camera = InputLockRegistry::FindGuiCamera();
    TE::Transform* parent = get_transform()->get_parent();
    if (event == nullptr || !TE::Object::op_Implicit(camera))
        return;
    const TE::Vector3 world = camera->ScreenToWorldPoint(event->position);
    OnDragAt(kind, TE::Object::op_Implicit(parent) ? parent->InverseTransformPoint(world).x : world.x);
}

void ScrollHandle::OnDragAt(int32_t kind, float x)
{
    switch (kind)
    {
    case InputLockRegistry::kEventPress:
        m_dragging = true;
        // The press counts as a held frame too. Otherwise LateUpdate could compare with the frame
        // of an earlier drag and end this one at once.
        m_heldFrame = TE::Time::get_frameCount();
        if (m_dragBegan != nullptr)
            m_dragBegan->Invoke();
        break;
    case InputLockRegistry::kEventHeld:
    {
        // Held events without a press are ignored, also after LateUpdate has ended the drag:
        // moving the handle again takes a new press.
        if (!m_dragging)
            return;
        m_heldFrame = TE::Time::get_frameCount();
        TE::Transform* t = get_transform();
        const TE::Vector3 at = t->get_localPosition();
        // The handle takes the raw x before the listeners are told, so a position set by a
        // listener, such as the clamped one from OnHandleDragged, is the one that stays.
        t->set_localPosition(TE::Vector3{x, at.y, -1.0f});
        if (m_draggedTo != nullptr)
            m_draggedTo->Invoke(x);
        break;
    }
    case InputLockRegistry::kEventClick:
        if (m_dragging)
            EndDrag();
        break;
    default:
        break;
    }
}

// Ends a drag whose held events have stopped without a click. With the last one in frame 100, the
// check passes over frame 100 and ends the drag in frame 101.
void ScrollHandle::LateUpdate()
{
    // The held press reaches the handle every frame it lasts, wherever the pointer is.
    if (m_dragging && TE::Time::get_frameCount() > m_heldFrame)
        EndDrag();
}

void ScrollHandle::EndDrag()
{
    // Cleared before the event is raised, so neither a listener that feeds input back nor the next
    // LateUpdate can end the same drag twice.
    m_dragging = false;
    if (m_dragEnded != nullptr)
        m_dragEnded->Invoke();
}

void ScrollHandle::add_DraggedTo(PickerScrollEvent* handler)
{
    rt::EventAdd(m_draggedTo, handler);
}
void ScrollHandle::remove_DraggedTo(PickerScrollEvent* handler)
{
    rt::EventRemove(m_draggedTo, handler);
}
void ScrollHandle::add_DragBegan(GameAction* handler)
{
    rt::EventAdd(m_dragBegan, handler);
}
void ScrollHandle::remove_DragBegan(GameAction* handler)
{
    rt::EventRemove(m_dragBegan, handler);
}
void ScrollHandle::add_DragEnded(GameAction* handler)
{
    rt::EventAdd(m_dragEnded, handler);
}
void ScrollHandle::remove_DragEnded(GameAction* handler)
{
    rt::EventRemove(m_dragEnded, handler);
}

// The handle and the list are subscribed independently: a bar without a list still follows its
// handle, and a dragger that is no ScrollHandle is skipped.
void PartListScrollBar::OnEnable()
{
    if (auto* handle = rt::As<ScrollHandle>(m_handleDragger); TE::Object::op_Implicit(handle))
    {
        handle->add_DragBegan(rt::NewDelegate<GameAction, &PartListScrollBar::OnHandleDragBegan>(this));
        handle->add_DraggedTo(rt::NewDelegate<PickerScrollEvent, &PartListScrollBar::OnHandleDragged>(this));
        handle->add_DragEnded(rt::NewDelegate<GameAction, &PartListScrollBar::OnHandleDragEnded>(this));
    }
    if (!TE::Object::op_Implicit(m_list))
        return;
    rt::EventAdd(m_list->ScrollPositionChanged,
                 rt::NewDelegate<PickerScrollEvent, &PartListScrollBar::OnListScrolled>(this));
    rt::EventAdd(m_list->ListDragStarted, rt::NewDelegate<GameAction, &PartListScrollBar::OnListDragStarted>(this));
}

// Mirrors OnEnable. The delegates are new objects with the same target and method, so removal
// depends on delegates being matched by those two. m_handleDragger and m_list must still be the
// objects OnEnable saw, else the former ones keep their handlers.
void PartListScrollBar::OnDisable()
{
    if (auto* handle = rt::As<ScrollHandle>(m_handleDragger); TE::Object::op_Implicit(handle))
    {
        handle->remove_DragBegan(rt::NewDelegate<GameAction, &PartListScrollBar::OnHandleDragBegan>(this));
        handle->remove_DraggedTo(rt::NewDelegate<PickerScrollEvent, &PartListScrollBar::OnHandleDragged>(this));
        handle->remove_DragEnded(rt::NewDelegate<GameAction, &PartListScrollBar::OnHandleDragEnded>(this));
    }
    if (!TE::Object::op_Implicit(m_list))
        return;
    rt::EventRemove(m_list->ScrollPositionChanged,
                    rt::NewDelegate<PickerScrollEvent, &PartListScrollBar::OnListScrolled>(this));
    rt::EventRemove(m_list->ListDragStarted,
                    rt::NewDelegate<GameAction, &PartListScrollBar::OnListDragStarted>(this));
}

// Places the handle from the board's ratio, unless the handle is leading or the board is still
// settling after its release.
void PartListScrollBar::OnListScrolled(float ratio)
{
    if (m_settling)
    {
        // Settling lasts until two reports in a row are equal. From a last ratio of 0.40, reports
        // of 0.45, 0.47 and 0.47 leave the handle alone, the third clears the flag, and the fourth
        // is the first to move it.
        m_settling = std::fabs(ratio - m_lastRatio) > std::numeric_limits<float>::denorm_min();
        m_lastRatio = ratio;
        return;
    }
    if (m_handleDragging || !TE::Object::op_Implicit(m_handle))
        return;
    // Ratio 0.5 is the middle of the bar: with a width of 8, ratio 0.25 gives x = -2.
    // OnHandleDragged does the reverse.
    m_handle->set_localPosition(TE::Vector3{(ratio - 0.5f) * m_width, 0.0f, -1.0f});
}

// Dragging the board itself takes the lead back: both flags drop, so the next report moves the
// handle without waiting for the board to rest.
void PartListScrollBar::OnListDragStarted()
{
    m_handleDragging = false;
    m_settling = false;
}

// After the release the board may still ease onto a column. Settling keeps the handle where it was
// dropped meanwhile.
void PartListScrollBar::OnHandleDragEnded()
{
    m_handleDragging = false;
    m_settling = true;
}

// Limits the handle to the bar and scrolls the board to match. m_width must not be negative, since
// std::clamp needs its lower bound no higher than the upper.
void PartListScrollBar::OnHandleDragged(float x)
{
    const float half = m_width / 2.0f;
    if (TE::Object::op_Implicit(m_handle))
        m_handle->set_localPosition(TE::Vector3{std::clamp(x, -half, half), 0.0f, -1.0f});
    // Computed from the unclamped x and then clamped itself: with a width of 8, x = 6 gives 10 / 8
    // = 1.25, hence 1, while the handle stops at 4. A zero width yields the middle instead of a
    // division by zero.
    const float ratio = m_width != 0.0f ? std::clamp((half + x) / m_width, 0.0f, 1.0f) : 0.5f;
    if (TE::Object::op_Implicit(m_list))
        m_list->ScrollTo(ratio);
}

// Returns null without a marker prefab. The marker is placed by the same ratio rule as the handle,
// so it lies where the handle would be at that ratio.
TE::GameObject* PartListScrollBar::AddMarker(float ratio)
{
    if (m_markers == nullptr)
        m_markers = rt::NewObject<rt::Dictionary<int32_t, PickerMarkerEntry*>>();
    if (!TE::Object::op_Implicit(m_markerPrefab))
        return nullptr;
    auto* marker = rt::As<TE::GameObject>(TE::Object::Instantiate(m_markerPrefab));
    marker->get_transform()->SetParent(get_transform(), false);
    marker->get_transform()->set_localPosition(TE::Vector3{(ratio - 0.5f) * m_width, 0.0f, -0.5f});
    // A press on the marker scrolls the board to it.
    if (auto* button = rt::As<PressButton>(marker->GetComponent<PressButton>());
        TE::Object::op_Implicit(button))
        TE::Deref(button->get_Target())
            ->BindWithArgument(this, rt::StringNew(kMarkerPressedMethod),
                               rt::BoxValue<int32_t>(marker->GetInstanceID()));
    // The key is the instance id bound to the button as its argument, which is how OnMarkerPressed
    // finds the ratio again.
    m_markers->set_Item(marker->GetInstanceID(), rt::NewObject<PickerMarkerEntry>(marker, ratio));
    return marker;
}

// Destroys the marker objects still alive, then empties the dictionary, after the loop because
// clearing it would upset the iteration. The dictionary itself is kept for the next AddMarker.
void PartListScrollBar::ClearMarkers()
{
    if (m_markers == nullptr)
        return;
    for (auto entry : *m_markers)
        if (entry.Value != nullptr && TE::Object::op_Implicit(entry.Value->m_marker))
            TE::Object::Destroy(entry.Value->m_marker);
    m_markers->Clear();
}

// An id no longer in the dictionary, as after ClearMarkers, does nothing. The handle is not
// touched here; it follows through OnListScrolled.
void PartListScrollBar::OnMarkerPressed(int32_t id)
{
    PickerMarkerEntry* entry = nullptr;
    if (m_markers != nullptr && m_markers->TryGetValue(id, &entry) && entry != nullptr &&
        TE::Object::op_Implicit(m_list))
        m_list->ScrollTo(entry->m_ratio);
}

void ScrollHandle::RegisterClass(rt::Image* image)
{
    using H = ScrollHandle;
    // Subscriptions and drag state belong to the running instance, so they are kept out of the
    // serialized data.
    constexpr uint32_t F = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<H, HudElement>(image, game::kGameNamespace, "ScrollHandle",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(H, m_draggedTo, F)
        .TORVO_RT_FIELD(H, m_dragBegan, F)
        .TORVO_RT_FIELD(H, m_dragEnded, F)
        .TORVO_RT_FIELD(H, m_dragging, F)
        .TORVO_RT_FIELD(H, m_heldFrame, F)
        .constructor<&H::Ctor>()
        .method<&H::OnInputBody>("OnInput", V)
        .TORVO_RT_METHOD(H, OnDragAt)
        .TORVO_RT_METHOD(H, LateUpdate)
        .TORVO_RT_METHOD(H, add_DraggedTo)
        .TORVO_RT_METHOD(H, remove_DraggedTo)
        .TORVO_RT_METHOD(H, add_DragBegan)
        .TORVO_RT_METHOD(H, remove_DragBegan)
        .TORVO_RT_METHOD(H, add_DragEnded)
        .TORVO_RT_METHOD(H, remove_DragEnded);
}

// Registers the handle and marker entry classes along with the bar, so one call covers all three.
// The public fields are the bar's setup; the ones marked with H are running state and not
// serialized.
void PartListScrollBar::RegisterClass(rt::Image* image)
{
    ScrollHandle::RegisterClass(image);
    using B = PartListScrollBar;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<PickerMarkerEntry>(image, game::kGameNamespace, "PickerMarkerEntry")
        .TORVO_RT_FIELD(PickerMarkerEntry, m_marker, Pub)
        .TORVO_RT_FIELD(PickerMarkerEntry, m_ratio, Pub)
        .constructor<&PickerMarkerEntry::Ctor>();
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "PartListScrollBar",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_markerPrefab, Pub)
        .TORVO_RT_FIELD(B, m_handle, Pub)
        .TORVO_RT_FIELD(B, m_list, Pub)
        .TORVO_RT_FIELD(B, m_handleDragger, Pub)
        .TORVO_RT_FIELD(B, m_width, Pub)
        .TORVO_RT_FIELD(B, m_markers, H)
        .TORVO_RT_FIELD(B, m_handleDragging, H)
        .TORVO_RT_FIELD(B, m_settling, H)
        .TORVO_RT_FIELD(B, m_lastRatio, H)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, OnEnable)
        .TORVO_RT_METHOD(B, OnDisable)
        .TORVO_RT_METHOD(B, OnListScrolled)
        .TORVO_RT_METHOD(B, OnListDragStarted)
        .TORVO_RT_METHOD(B, OnHandleDragBegan)
        .TORVO_RT_METHOD(B, OnHandleDragEnded)
        .TORVO_RT_METHOD(B, OnHandleDragged)
        .TORVO_RT_METHOD(B, OnMarkerPressed);
}
