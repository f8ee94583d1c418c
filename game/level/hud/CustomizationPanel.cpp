/*
 * Scrolls, clips and marks the look buttons of the customization panel. Buttons are found anew on
 * each request by asking the game data which part type a button's name belongs to, so no row table
 * is kept. The allowed list decides which rows exist for scrolling, so it must be set before the
 * current part type and before Open. Pointer input runs from Update through OnPointer to ScrollTo,
 * which moves the buttons and then hides those outside the view. m_scroll must match the offset
 * the buttons really carry, because the row heights are worked out by subtracting it.
 */
#include "game/level/hud/CustomizationPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/PressButton.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

// Tries the known instance, then whatever get_Instance finds, and loads the prefab only when both
// fail. The result is null without the prefab, or when the made object has no CustomizationPanel
// component, so callers must test it.
CustomizationPanel* CustomizationPanel::GetInstance()
{
    if (IsInstantiated())
        return s_instance;
    if (CustomizationPanel* found = get_Instance(); !TE::Object::RtIsNull(found))
        return found;
    auto* prefab = rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(kPrefabPath)));
    if (!TE::Object::op_Implicit(prefab))
        return nullptr;
    auto* object = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    s_instance = TE::Object::op_Implicit(object) ? object->GetComponent<CustomizationPanel>() : nullptr;
    return s_instance;
}

// The rows are marked from the stored choices before the panel shows. Scrolling to the current
// part type comes last and ends in ClipRows, so buttons outside the view are hidden from the
// start.
void CustomizationPanel::Open(GameAction* onClosed)
{
    m_onClosed = onClosed;
    RefreshRows();
    get_gameObject()->SetActive(true);
    // Update takes a held pointer as a drag while m_pressed is set. Clearing it keeps a press left
    // over from an earlier showing from moving the rows.
    m_pressed = false;
    m_dragDistance = 0.0f;
    ScrollTo(RowScroll(m_currentPartType));
}

void CustomizationPanel::SetAllowedPartTypes(rt::List<int32_t>* partTypes)
{
    // The rows go back to their places under the old list; the new list's rows keep the scroll they can.
    const float scroll = m_scroll;
    // Only buttons of the current list are moved, so this must run before the list changes. With a
    // scroll of 3, the old buttons go down by 3 here; otherwise those dropped from the list would
    // stay 3 too high and new ones would join without the offset.
    ScrollTo(0.0f);
    m_allowedPartTypes = partTypes;
    RefreshSelector();
    ScrollTo(scroll);
}

// A child shows only when its name equals the name of a listed part type, so a child with any
// other name is hidden too. With no list the whole selector is hidden and its children are left as
// they were.
void CustomizationPanel::RefreshSelector()
{
    if (!TE::Object::op_Implicit(m_partTypeSelector))
        return;
    m_partTypeSelector->SetActive(m_allowedPartTypes != nullptr);
    if (m_allowedPartTypes == nullptr)
        return;
    TE::Transform* selector = m_partTypeSelector->get_transform();
    for (int32_t i = 0; i < selector->get_childCount(); ++i)
    {
        TE::Transform* child = selector->GetChild(i);
        const std::string name = rt::StringToUtf8(child->get_gameObject()->get_name());
        bool listed = false;
        for (int32_t j = 0; !listed && j < m_allowedPartTypes->get_Count(); ++j)
        {
            const char* typeName = vehicle::PartTypeName(m_allowedPartTypes->get_Item(j));
            // A type without a name matches no child; the null test must come first, as a
            // std::string can't be compared with a null pointer.
            listed = typeName != nullptr && name == typeName;
        }
        child->get_gameObject()->SetActive(listed);
    }
}

// Fills two lists in step: the type at an index belongs to the button at the same index. Without
// game data or an allowed list both stay empty.
void CustomizationPanel::Looks(rt::List<TE::GameObject*>* buttons, rt::List<int32_t>* types)
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    // Inactive buttons are included on purpose: ClipRows deactivates those out of view, and they
    // still have to be moved and shown again later.
    rt::Array<PressButton*>* presses = get_gameObject()->GetComponentsInChildren<PressButton>(true);
    for (int32_t i = 0;
         data != nullptr && m_allowedPartTypes != nullptr && presses != nullptr && i < presses->Length(); ++i)
    {
        TE::GameObject* button = (*presses)[i]->get_gameObject();
        for (int32_t j = 0; j < m_allowedPartTypes->get_Count(); ++j)
            if (const int32_t type = m_allowedPartTypes->get_Item(j);
                data->GetCustomPartIndex(type, button->get_name()) >= 0)
            {
                buttons->Add(button);
                types->Add(type);
                // A button is taken once, for the first type that knows its name. A part type
                // repeated in the allowed list would otherwise add it twice, and ScrollTo would
                // move it by double the amount.
                break;
            }
    }
}

// Takes the first button of that type in the order Looks found them and removes the current
// scroll: a button now at 5 with a scroll of 3 gives 2. On false the output is left unwritten.
bool CustomizationPanel::RowHeight(int32_t partType, float* height)
{
    auto* buttons = rt::NewObject<rt::List<TE::GameObject*>>();
    auto* types = rt::NewObject<rt::List<int32_t>>();
    Looks(buttons, types);
    TE::Transform* panel = get_transform();
    for (int32_t i = 0; i < buttons->get_Count(); ++i)
        if (types->get_Item(i) == partType)
        {
            *height = panel->InverseTransformPoint(buttons->get_Item(i)->get_transform()->get_position()).y -
                      m_scroll;
            return true;
        }
    return false;
}

// The distance between the highest and the lowest row: rows at 4, 1 and -2 give 6, while one row
// or none gives 0. It is never negative, which the clamp in ScrollTo relies on.
float CustomizationPanel::MaxScroll()
{
    float top = 0.0f, bottom = 0.0f;
    bool any = false;
    for (int32_t i = 0; m_allowedPartTypes != nullptr && i < m_allowedPartTypes->get_Count(); ++i)
        if (float y = 0.0f; RowHeight(m_allowedPartTypes->get_Item(i), &y))
        {
            // The first row found sets both ends. Starting from 0 would be wrong for rows at -1
            // and -3, giving 3 instead of 2.
            top = any ? std::max(top, y) : y;
            bottom = any ? std::min(bottom, y) : y;
            any = true;
        }
    return any ? top - bottom : 0.0f;
}

// With rows at 4, 1 and -2, the row at 1 needs a scroll of 3 to reach the top row's place. The
// loop needs no null test on the list, since RowHeight finds a row only when there is one.
float CustomizationPanel::RowScroll(int32_t partType)
{
    float row = 0.0f;
    if (!RowHeight(partType, &row))
        return 0.0f;
    float top = row;
    for (int32_t i = 0; i < m_allowedPartTypes->get_Count(); ++i)
        if (float y = 0.0f; RowHeight(m_allowedPartTypes->get_Item(i), &y))
            top = std::max(top, y);
    return top - row;
}

// Buttons are moved by the difference from the present scroll, not to absolute places. Asking for
// 9 with a maximum of 6 and a present scroll of 4 moves them up by 2.
void CustomizationPanel::ScrollTo(float scroll)
{
    const float target = std::clamp(scroll, 0.0f, MaxScroll());
    const float delta = target - m_scroll;
    m_scroll = target;
    auto* buttons = rt::NewObject<rt::List<TE::GameObject*>>();
    auto* types = rt::NewObject<rt::List<int32_t>>();
    Looks(buttons, types);
    for (int32_t i = 0; delta != 0.0f && i < buttons->get_Count(); ++i)
    {
        TE::Transform* button = buttons->get_Item(i)->get_transform();
        TE::Vector3 at = button->get_localPosition();
        at.y += delta;
        button->set_localPosition(at);
    }
    // Runs even when nothing moved, because the list or the panel's opening may call for a
    // different set of visible buttons.
    ClipRows();
}

// Judges a button by its own position, not its edges: with a view height of 10, one at 5 stays and
// one at 5.1 hides.
void CustomizationPanel::ClipRows()
{
    if (m_viewHeight <= 0.0f)
        return;
    auto* buttons = rt::NewObject<rt::List<TE::GameObject*>>();
    auto* types = rt::NewObject<rt::List<int32_t>>();
    Looks(buttons, types);
    TE::Transform* panel = get_transform();
    for (int32_t i = 0; i < buttons->get_Count(); ++i)
    {
        TE::GameObject* button = buttons->get_Item(i);
        const float y = panel->InverseTransformPoint(button->get_transform()->get_position()).y;
        button->SetActive(std::fabs(y) <= m_viewHeight * 0.5f);
    }
}

// The scroll is reckoned from where the press began, not added up frame by frame. Pressing at 2
// with a scroll of 1 and moving to 4 asks for 3.
void CustomizationPanel::OnPointer(bool wentDown, bool held, bool released, float y)
{
    if (wentDown)
    {
        m_pressed = true;
        m_pressY = y;
        m_scrollAtPress = m_scroll;
        m_dragDistance = 0.0f;
    }
    else if (m_pressed && held)
    {
        ScrollTo(m_scrollAtPress + (y - m_pressY));
        // Keeps the largest movement, so dragging away and back still counts as a drag. It uses
        // the clamped scroll, so pulling past an end adds nothing, and the value outlives the
        // release until the next press or Open.
        m_dragDistance = std::max(m_dragDistance, std::fabs(m_scroll - m_scrollAtPress));
    }
    if (released)
        m_pressed = false;
}

void CustomizationPanel::Update()
{
    InputLockRegistry* input = InputLockRegistry::get_Instance();
    const PointerRecord* record = TE::Object::RtIsNull(input) ? nullptr : input->GetActiveTarget();
    // Held or released pointers matter only after a press that this panel saw go down.
    if (record == nullptr || !record->valid || !(record->wentDown || m_pressed))
        return;
    // The press's height at the panel's depth before the camera that shows the HUD.
    TE::Camera* camera = TaggedObjectLookup::FindHudCamera();
    if (!TE::Object::op_Implicit(camera))
        camera = TE::Camera::get_main();
    if (!TE::Object::op_Implicit(camera))
        return;
    // ScreenToWorldPoint takes z as the distance from the camera; the difference in z is that
    // distance for a camera looking along the z axis.
    const float depth = get_transform()->get_position().z - camera->get_transform()->get_position().z;
    const TE::Vector3 at =
        camera->ScreenToWorldPoint(TE::Vector3{record->position.x, record->position.y, depth});
    OnPointer(record->wentDown, record->held, record->released, at.y);
}

// A type that isn't listed leaves the earlier one in place, so the allowed list has to be set
// first.
void CustomizationPanel::SetCurrentPartType(int32_t partType)
{
    if (m_allowedPartTypes != nullptr && m_allowedPartTypes->Contains(partType))
        m_currentPartType = partType;
}

void CustomizationPanel::Close()
{
    get_gameObject()->SetActive(false);
    GameAction* closed = m_onClosed;
    // Cleared before the call, so a second Close finds no handler and a handler that reopens the
    // panel keeps its new callback.
    m_onClosed = nullptr;
    if (closed != nullptr)
        closed->Invoke();
}

// Searches the whole panel, hidden buttons included, and doesn't consult the allowed list.
rt::List<TE::GameObject*>* CustomizationPanel::GetButtons(int32_t partType, int32_t tier)
{
    auto* buttons = rt::NewObject<rt::List<TE::GameObject*>>();
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    rt::Array<PressButton*>* presses = get_gameObject()->GetComponentsInChildren<PressButton>(true);
    for (int32_t i = 0; data != nullptr && presses != nullptr && i < presses->Length(); ++i)
    {
        TE::GameObject* button = (*presses)[i]->get_gameObject();
        const int32_t index = data->GetCustomPartIndex(partType, button->get_name());
        BasePart* part = index >= 0 ? data->GetCustomPart(partType, index) : nullptr;
        // The look at index 0 counts as tier 0 whatever its part's m_tier says; other looks go by
        // their own tier.
        if (TE::Object::op_Implicit(part) && (index == 0 ? 0 : part->m_tier) == tier)
            buttons->Add(button);
    }
    return buttons;
}

// Marks the row at once without storing anything. The next RefreshRows marks from the stored
// choice, so the caller has to store it or this mark is lost.
void CustomizationPanel::OnCustomPartChosen(int32_t partType, rt::String* name)
{
    m_chosenPartType = partType;
    m_chosenName = name;
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    MarkRow(partType, data != nullptr ? data->GetCustomPartIndex(partType, name) : -1);
}

void CustomizationPanel::RefreshRows()
{
    for (int32_t i = 0; m_allowedPartTypes != nullptr && i < m_allowedPartTypes->get_Count(); ++i)
    {
        const int32_t partType = m_allowedPartTypes->get_Item(i);
        MarkRow(partType, CollectibleProgress::GetSelectedCustomPart(partType));
    }
}

void CustomizationPanel::MarkRow(int32_t partType, int32_t chosenIndex)
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    rt::Array<PressButton*>* presses = get_gameObject()->GetComponentsInChildren<PressButton>(true);
    for (int32_t i = 0; data != nullptr && presses != nullptr && i < presses->Length(); ++i)
    {
        TE::GameObject* button = (*presses)[i]->get_gameObject();
        const int32_t index = data->GetCustomPartIndex(partType, button->get_name());
        TE::Transform* marker = button->get_transform()->Find(rt::StringNew(kChosenMarker));
        // A button of another part type gives a negative index and keeps its marker, so one row's
        // change doesn't disturb the others.
        if (index >= 0 && TE::Object::op_Implicit(marker))
            marker->get_gameObject()->SetActive(index == chosenIndex);
    }
}

void CustomizationPanel::OnCustomPartApplied(int32_t partType, rt::String* name)
{
    m_chosenPartType = partType;
    m_appliedName = name;
}

void CustomizationPanel::OnCustomPartFirstUse(BasePart*)
{
    ++m_firstUses;
}

void CustomizationPanel::RegisterClass(rt::Image* image)
{
    using P = CustomizationPanel;
    // Runtime state is registered as not serialized; the selector and the view height are public
    // because they are set in the scene.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassOf<Singleton<CustomizationPanel>>();
    rt::ClassBuilder<P, Singleton<P>>(image, game::kGameNamespace, "CustomizationPanel",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_allowedPartTypes, H)
        .TORVO_RT_FIELD(P, m_currentPartType, H)
        .TORVO_RT_FIELD(P, m_onClosed, H)
        .TORVO_RT_FIELD(P, m_partTypeSelector, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_viewHeight, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_scroll, H)
        .TORVO_RT_FIELD(P, m_dragDistance, H)
        .TORVO_RT_FIELD(P, m_pressed, H)
        .TORVO_RT_FIELD(P, m_pressY, H)
        .TORVO_RT_FIELD(P, m_scrollAtPress, H)
        .TORVO_RT_FIELD(P, m_chosenPartType, H)
        .TORVO_RT_FIELD(P, m_chosenName, H)
        .TORVO_RT_FIELD(P, m_appliedName, H)
        .TORVO_RT_FIELD(P, m_firstUses, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Open)
        .TORVO_RT_METHOD(P, Close)
        .TORVO_RT_METHOD(P, RefreshRows)
        .TORVO_RT_METHOD(P, Update);
}
