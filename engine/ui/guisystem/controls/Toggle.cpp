/*
 * Keeps an on/off state in each toggle and lets a group enforce exclusivity among its members.
 * Clicks, submits and the property setters all end in SetState, which stores the value, consults
 * the group, updates the check graphic and then raises the event. The group answers by calling
 * SetState on the other members, so the two types recurse into each other, and the early return
 * for an unchanged value ends that recursion. Membership follows enabling and disabling, while the
 * toggle's stored group reference survives both.
 */
#include "engine/ui/guisystem/controls/Toggle.h"

#include <string>

#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/Graphic.h"
#include "engine/ui/guisystem/events/ObjectText.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// The list is read by index at each step, so a toggle's state is tested when the walk reaches it.
// With A off, B on and C on, the sequence gives B, then C.
rt::Iterator MembersThatAreOn(rt::List<Toggle*>* members)
{
    for (int32_t i = 0; i < members->get_Count(); ++i)
        if (ToggleGroup::IsOn(members->get_Item(i)))
            co_yield members->get_Item(i);
}

// "{0}" and "{1}" of the message filled with the two objects' text forms.
std::string FillTwo(std::string format, rt::Object* first, rt::Object* second)
{
    // The format is a private copy, so editing it leaves the caller's text alone. Both
    // placeholders must be present: a failed find gives npos, and replace then throws
    // std::out_of_range.
    format.replace(format.find("{0}"), 3, TextOf(first));
    format.replace(format.find("{1}"), 3, TextOf(second));
    return format;
}
} // namespace

// --- Toggle -----------------------------------------------------------------------------------------------

void Toggle::Ctor()
{
    graphicTransition = ToggleTransitionKind::Fade;
    // SetState invokes this event without a null check, so it has to exist before the first
    // notified change.
    onValueChanged = rt::NewObject<ToggleValueEvent>();
    Selectable::Ctor();
}

void Toggle::set_group(ToggleGroup* value)
{
    // The membership moves first, which may switch off members of the new group; the check graphic
    // is then set without a fade.
    JoinGroup(value, true);
    ShowCheck(true);
}

void Toggle::SetState(bool value, bool notify)
{
    // An unchanged value raises no event and starts no fade. This also lets the group call
    // SetState(false) on members that are already off at no cost.
    if (value == switchedOn)
        return;
    // Stored before the group is asked, because AnyOn reads this field. With A on and B off,
    // turning B on makes B count as on, so when the group switches A off, A sees another member on
    // and stays off. A's event fires before B's.
    switchedOn = value;
    if (Exists(group) && IsOperational())
    {
        // Turning the only "on" member of a group that must keep one off turns it back on.
        if (switchedOn || (!group->AnyOn() && !group->allowSwitchOff))
        {
            // Needed for the case where the value was just set to false. The event further down
            // then reports true, the state that was kept.
            switchedOn = true;
            group->ToggleSwitchedOn(this);
        }
    }
    ShowCheck(graphicTransition == ToggleTransitionKind::Instant);
    if (notify)
        onValueChanged->Invoke(switchedOn);
}

void Toggle::ShowCheck(bool instant)
{
    // The graphic is optional; without one the state and the event work the same.
    if (!Exists(checkGraphic))
        return;
    // Alpha goes to 1 for on and 0 for off, over 0.1 seconds or at once when instant.
    checkGraphic->FadeAlpha(switchedOn ? 1.0f : 0.0f, instant ? 0.0f : kCheckFadeDuration, true);
}

void Toggle::JoinGroup(ToggleGroup* newGroup, bool storeReference)
{
    // Remembered before the field is overwritten, because the last condition compares the new
    // group with the old one.
    ToggleGroup* old = group;
    // Leaving comes first even when both groups are the same, so re-enabling takes the toggle out
    // and appends it again at the end of the list.
    if (Exists(old))
        old->RemoveMember(this);
    // Enabling and disabling pass false: they change the membership while the stored reference
    // stays for the next enable.
    if (storeReference)
        group = newGroup;
    if (Exists(newGroup) && IsOperational())
        newGroup->AddMember(this);
    // Joining a different group while on switches its other members off. Re-enabling passes the
    // same group and skips this. It must follow AddMember, since the group raises an error for a
    // toggle it does not hold.
    if (Exists(newGroup) && !TE::Object::op_Equality(newGroup, old) && switchedOn && IsOperational())
        newGroup->ToggleSwitchedOn(this);
}

void Toggle::Flip()
{
    // This gate applies to user input; code that sets the state through the setters does not pass
    // through it.
    if (!IsOperational() || !CanInteract())
        return;
    SetState(!switchedOn, true);
}

void Toggle::HandlePointerClick(PointerEventRecord* record)
{
    if (record->whichButton != PointerButton::Left)
        return;
    Flip();
}

void Toggle::HandleSubmit(UIEventRecord*)
{
    Flip();
}

void Toggle::OnEnableOverride()
{
    Selectable::OnEnableOverride();
    // Passes the stored group back in, which restores the membership dropped by OnDisableOverride.
    JoinGroup(group, false);
    ShowCheck(true);
}

void Toggle::OnDisableOverride()
{
    // A null group with storeReference false leaves the list and keeps the group field.
    JoinGroup(nullptr, false);
    Selectable::OnDisableOverride();
}

void Toggle::OnDidApplyAnimationPropertiesOverride()
{
    if (Exists(checkGraphic) && checkGraphic->HasRenderer())
    {
        // Reads the visible state back from the renderer: any alpha not approximately 0 counts as
        // shown.
        const bool shownOn = !TE::Mathf::Approximately(checkGraphic->get_CachedCanvasRenderer()->GetColor().a, 0.0f);
        if (switchedOn != shownOn)
        {
            // The stored state is re-asserted: the check fades back and the event reports that state.
            switchedOn = shownOn;
            // The field was set to the opposite value just above so that SetState does not return
            // early. For a toggle that is on with alpha 0, the field goes false, then
            // SetState(true) fades the check in and reports true.
            SetState(!shownOn, true);
        }
    }
    Selectable::OnDidApplyAnimationPropertiesOverride();
}

// --- ToggleGroup ---------------------------------------------------------------------------------------------

void ToggleGroup::Ctor()
{
    members = rt::NewList<Toggle*>();
    UIComponent::Ctor();
}

void ToggleGroup::CheckMember(Toggle* toggle)
{
    // Raises before the caller has changed any member's state.
    if (toggle == nullptr || !members->Contains(toggle))
        rt::RaiseArgumentException(nullptr, "%s", FillTwo(kNotAMember, toggle, this).c_str());
}

void ToggleGroup::ToggleSwitchedOn(Toggle* toggle)
{
    CheckMember(toggle);
    for (int32_t i = 0; i < members->get_Count(); ++i)
    {
        Toggle* other = members->get_Item(i);
        // The given toggle must already be on. Otherwise the last member switched off would find
        // none on and, unless switching off is allowed, turn itself back on.
        if (other != toggle)
            other->SetState(false, true);
    }
}

void ToggleGroup::RemoveMember(Toggle* toggle)
{
    // Changes no state: when the member that was on leaves, no other is switched on in its place.
    members->Remove(toggle);
}

void ToggleGroup::AddMember(Toggle* toggle)
{
    // Keeps each toggle in the list once, so that walks do not visit it twice.
    if (!members->Contains(toggle))
        members->Add(toggle);
}

bool ToggleGroup::AnyOn()
{
    // Stops at the first member that is on; an empty group gives false.
    for (int32_t i = 0; i < members->get_Count(); ++i)
        if (IsOn(members->get_Item(i)))
            return true;
    return false;
}

rt::IEnumerator* ToggleGroup::OnMembers()
{
    return MembersThatAreOn(members);
}

void ToggleGroup::SwitchAllOff()
{
    const bool kept = allowSwitchOff;
    // Lifted for the loop because SetState would otherwise turn the last member that is on back
    // on. Listeners called meanwhile see switching off as allowed.
    allowSwitchOff = true;
    for (int32_t i = 0; i < members->get_Count(); ++i)
        members->get_Item(i)->SetState(false, true);
    allowSwitchOff = kept;
}

// --- registration ----------------------------------------------------------------------------------------------

void RegisterToggleClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    // The toggle's fields are private to the runtime but carry the serialize attribute. The
    // group's member list is marked as not serialized; enabled toggles fill it again through
    // JoinGroup.
    constexpr uint32_t Stored = FieldAttr::Private;
    ClassBuilder<ToggleTransitionKind>(image, kNamespace, "ToggleTransitionKind")
        .value("Instant", ToggleTransitionKind::Instant)
        .value("Fade", ToggleTransitionKind::Fade);
    ClassBuilder<ToggleValueEvent, TE::EngineEventOf<bool>>(image, kNamespace, "ToggleValueEvent",
                                                            TypeAttr::Public | TypeAttr::Serializable);
    using T = Toggle;
    ClassBuilder<T, Selectable>(image, kNamespace, "Toggle", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(T::kComponentMenu), T::kComponentMenuOrder);
            }))
        .implements<IPointerClickReceiver>()
        .implements<ISubmitReceiver>()
        .implements<IRebuildable>()
        .TORVO_RT_FIELD(T, graphicTransition, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(T, checkGraphic, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(T, group, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(T, onValueChanged, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(T, switchedOn, Stored, {Attr<TE::SerializeField>()})
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, get_switchedOn)
        .TORVO_RT_METHOD(T, set_switchedOn)
        .TORVO_RT_METHOD(T, SetSwitchedOn)
        .TORVO_RT_METHOD(T, get_group)
        .TORVO_RT_METHOD(T, set_group)
        .TORVO_RT_METHOD(T, SetState, MethodAttr::Private)
        .TORVO_RT_METHOD(T, JoinGroup, MethodAttr::Private)
        .TORVO_RT_METHOD(T, ShowCheck, MethodAttr::Private)
        .TORVO_RT_METHOD(T, Flip, MethodAttr::Private)
        .TORVO_RT_METHOD(T, HandlePointerClick, V)
        .TORVO_RT_METHOD(T, HandleSubmit, V)
        .TORVO_RT_METHOD(T, Rebuild, V)
        .TORVO_RT_METHOD(T, LayoutRebuildDone, V)
        .TORVO_RT_METHOD(T, GraphicRebuildDone, V)
        .method<&T::RebuildableTransform>("get_transform", V)
        .TORVO_RT_METHOD(T, IsDestroyed, V)
        .method<&T::OnEnableOverride>("OnEnable", V)
        .method<&T::OnDisableOverride>("OnDisable", V)
        .method<&T::StartOverride>("Start", V)
        .method<&T::OnDidApplyAnimationPropertiesOverride>("OnDidApplyAnimationProperties", V);
    using G = ToggleGroup;
    ClassBuilder<G, UIComponent>(image, kNamespace, "ToggleGroup", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(G::kComponentMenu), G::kComponentMenuOrder);
            }))
        .TORVO_RT_FIELD(G, allowSwitchOff, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(G, members, FieldAttr::Private | FieldAttr::NotSerialized)
        .constructor<&G::Ctor>()
        .TORVO_RT_METHOD(G, get_allowSwitchOff)
        .TORVO_RT_METHOD(G, set_allowSwitchOff)
        .TORVO_RT_METHOD(G, CheckMember, MethodAttr::Private)
        .TORVO_RT_METHOD(G, ToggleSwitchedOn)
        .TORVO_RT_METHOD(G, RemoveMember)
        .TORVO_RT_METHOD(G, AddMember)
        .TORVO_RT_METHOD(G, AnyOn)
        .TORVO_RT_METHOD(G, OnMembers)
        .TORVO_RT_METHOD(G, SwitchAllOff);
}
} // namespace guisystem
