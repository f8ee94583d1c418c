/*
 * Turns pointer, selection and navigation events into one of four visual states for a control, and
 * finds the control a navigation move should go to. Event handlers set the pointerInside,
 * pointerHeld and selected flags, RecomputeAndShow derives currentState from them, and
 * ShowEffectiveState hands the result, or Disabled, to the tint, sprite or animator trigger that
 * the transition picks. Enabled controls sit in one shared list, which the neighbour search scans
 * and which enabling and disabling keep up to date. Public operations go through rt::Virtual to
 * the Body methods, so a derived class can replace a step while the calls between steps stay the
 * same.
 */
#include "engine/ui/guisystem/controls/Selectable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/events/ObjectText.h"
#include "engine/ui/guisystem/core/Image.h"
#include "engine/ui/guisystem/core/Graphic.h"
#include "engine/ui/guisystem/core/PropertyAssign.h"
#include "engine/ui/guisystem/events/EventSystem.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Neutral tint, faded in by the reset so that the graphic is left without a state colour.
constexpr TE::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// Starting tint in ShowStateBody; it stays in use just for a state value that no case there
// handles.
constexpr TE::Color kBlack{0.0f, 0.0f, 0.0f, 1.0f};
// Squared length below which EdgePointToward treats a direction as zero and does not divide by its
// largest component.
constexpr float kZeroDirectionSquared = 9.9999994e-11f;
} // namespace

bool SpriteState::Equals(const SpriteState& other) const
{
    // Compares through the engine's object equality, not raw pointers; one differing sprite makes
    // the states unequal.
    return TE::Object::op_Equality(m_HighlightedSprite, other.m_HighlightedSprite) &&
           TE::Object::op_Equality(m_PressedSprite, other.m_PressedSprite) &&
           TE::Object::op_Equality(m_DisabledSprite, other.m_DisabledSprite);
}

// Sets the defaults before the base constructor runs. groupsAllowInteraction starts true, so a
// control with no canvas group above it can interact without waiting for a group change. The
// trigger set and the scratch list are created here because later code uses both without a null
// check.
void Selectable::Ctor()
{
    navigation = Navigation::DefaultNavigation();
    transition = TransitionKind::Colors;
    colors = StateColors::DefaultBlock();
    animationTriggers = rt::NewObject<AnimationTriggerSet>();
    interactable = true;
    groupsAllowInteraction = true;
    currentState = VisualState::Normal;
    canvasGroupScratch = rt::NewList<TE::CanvasGroup*>();
    UIComponent::Ctor();
}

rt::List<Selectable*>* Selectable::AllActive()
{
    // Created on first use, so a neighbour search or an enable can come first, in whichever order,
    // and callers never get null.
    if (ActiveSelectables == nullptr)
        ActiveSelectables = rt::NewList<Selectable*>();
    return ActiveSelectables;
}

// --- properties -------------------------------------------------------------------------------------------

void Selectable::set_navigation(Navigation value)
{
    SetChanged(PropertyAssign::SetEquatable(navigation, value));
}
void Selectable::set_transition(TransitionKind value)
{
    SetChanged(PropertyAssign::SetValue(transition, value));
}
void Selectable::set_colors(StateColors value)
{
    SetChanged(PropertyAssign::SetEquatable(colors, value));
}
void Selectable::set_spriteState(SpriteState value)
{
    SetChanged(PropertyAssign::SetEquatable(spriteState, value));
}
void Selectable::set_animationTriggers(AnimationTriggerSet* value)
{
    SetChanged(PropertyAssign::SetReference(animationTriggers, value));
}
void Selectable::set_stateGraphic(Graphic* value)
{
    SetChanged(PropertyAssign::SetReference(stateGraphic, value));
}

void Selectable::set_interactable(bool value)
{
    // The helper has already stored the new value when it returns true, so the test of
    // interactable below reads the new setting. Setting the same value again ends here, with no
    // selection change and no refresh.
    if (!PropertyAssign::SetValue(interactable, value))
        return;
    // A control that stops taking part gives up the selection.
    EventSystem* system = EventSystem::get_current();
    // The selection is dropped only if this control's object holds it; switching off one control
    // must not clear the selection of another.
    if (!interactable && Exists(system) && TE::Object::op_Equality(system->get_SelectedObject(), get_gameObject()))
        system->ChangeSelection(nullptr);
    // Comes after the selection change, so the look is refreshed with both the new setting and the
    // new selection in place.
    RefreshState();
}

Selectable* Selectable::NeighbourAcrossAxis(int32_t controlAxis, int32_t moveAxis, Selectable* (Selectable::*body)())
{
    // For controls that use moves along their own axis themselves. A horizontal control (axis 0)
    // asked for its left neighbour (axis 0) in Automatic mode gets null, so the move stays free to
    // change its value; asked for the one above (axis 1) it searches as usual. Other modes are not
    // blocked, so an Explicit neighbour on the control's own axis is still returned.
    if (navigation.m_Mode == NavigationMode::Automatic && controlAxis == moveAxis)
        return nullptr;
    // Calls the body it was given directly and not through the rt::Virtual wrapper, so an override
    // can pass the base search here without being dispatched back to itself.
    return (this->*body)();
}

void Selectable::FlipLayoutForDirection(int32_t oldAxis, bool oldReversed, int32_t newAxis, bool newReversed)
{
    auto* rect = rt::As<TE::RectTransform>(get_transform());
    // The swap must come before the mirroring, because the mirroring works on the new axis. Going
    // from left-to-right (axis 0, not reversed) to top-to-bottom (axis 1, reversed) swaps the axes
    // and then mirrors on axis 1; going to bottom-to-top (axis 1, not reversed) only swaps.
    if (newAxis != oldAxis)
        TE::RectTransformUtility::SwapLayoutAxes(rect, true, true);
    if (newReversed != oldReversed)
        TE::RectTransformUtility::MirrorLayoutOnAxis(rect, newAxis, true, true);
}

Image* Selectable::get_image()
{
    // Null when the state graphic is missing or is some other kind of graphic; SwapSprite relies
    // on this to do nothing then.
    return rt::As<Image>(stateGraphic);
}

void Selectable::set_image(Image* value)
{
    stateGraphic = value;
}

TE::Animator* Selectable::get_animator()
{
    return GetComponent<TE::Animator>();
}

// --- virtual operations ------------------------------------------------------------------------------------

bool Selectable::CanInteract()
{
    // This and the wrappers below dispatch on the object's runtime class. Code in this file calls
    // the wrapper, not the Body, wherever a derived class's version has to take effect.
    return rt::Virtual<&Selectable::CanInteractBody>(this);
}
void Selectable::ResetVisualsInstantly()
{
    rt::Virtual<&Selectable::ResetVisualsInstantlyBody>(this);
}
void Selectable::ShowState(VisualState state, bool instant)
{
    rt::Virtual<&Selectable::ShowStateBody>(this, state, instant);
}
Selectable* Selectable::NeighbourOnLeft()
{
    return rt::Virtual<&Selectable::NeighbourOnLeftBody>(this);
}
Selectable* Selectable::NeighbourOnRight()
{
    return rt::Virtual<&Selectable::NeighbourOnRightBody>(this);
}
Selectable* Selectable::NeighbourAbove()
{
    return rt::Virtual<&Selectable::NeighbourAboveBody>(this);
}
Selectable* Selectable::NeighbourBelow()
{
    return rt::Virtual<&Selectable::NeighbourBelowBody>(this);
}
void Selectable::HandleMove(MoveEventRecord* record)
{
    rt::Virtual<&Selectable::HandleMoveBody>(this, record);
}
void Selectable::HandlePointerPress(PointerEventRecord* record)
{
    rt::Virtual<&Selectable::HandlePointerPressBody>(this, record);
}
void Selectable::HandlePointerRelease(PointerEventRecord* record)
{
    rt::Virtual<&Selectable::HandlePointerReleaseBody>(this, record);
}
void Selectable::HandlePointerEnter(PointerEventRecord* record)
{
    rt::Virtual<&Selectable::HandlePointerEnterBody>(this, record);
}
void Selectable::HandlePointerExit(PointerEventRecord* record)
{
    rt::Virtual<&Selectable::HandlePointerExitBody>(this, record);
}
void Selectable::HandleSelect(UIEventRecord* record)
{
    rt::Virtual<&Selectable::HandleSelectBody>(this, record);
}
void Selectable::HandleDeselect(UIEventRecord* record)
{
    rt::Virtual<&Selectable::HandleDeselectBody>(this, record);
}
void Selectable::TakeSelection()
{
    rt::Virtual<&Selectable::TakeSelectionBody>(this);
}

// --- the shown state ----------------------------------------------------------------------------------------

void Selectable::ShowEffectiveState(bool instant)
{
    VisualState state = currentState;
    // Disabled is worked out at display time and not stored in currentState. A hovered control
    // that is made non-interactable therefore shows Disabled while currentState remains
    // Highlighted, and shows Highlighted again once it can interact.
    if (IsOperational() && !CanInteract())
        state = VisualState::Disabled;
    ShowState(state, instant);
}

void Selectable::ShowStateBody(VisualState state, bool instant)
{
    // Tint, sprite and trigger are all picked first, whatever the transition, and the second
    // switch uses one of them. This means animationTriggers has to be set even for a control that
    // only changes colours.
    TE::Color tint = kBlack;
    TE::Sprite* sprite = nullptr;
    rt::String* trigger = RT_STR("");
    switch (state)
    {
    // Normal has no sprite of its own, so a sprite transition passes null to the image for this
    // state.
    case VisualState::Normal:
        tint = colors.normalColor;
        trigger = animationTriggers->normalTrigger;
        break;
    case VisualState::Highlighted:
        tint = colors.highlightedColor;
        sprite = spriteState.m_HighlightedSprite;
        trigger = animationTriggers->highlightedTrigger;
        break;
    case VisualState::Pressed:
        tint = colors.pressedColor;
        sprite = spriteState.m_PressedSprite;
        trigger = animationTriggers->pressedTrigger;
        break;
    case VisualState::Disabled:
        tint = colors.disabledColor;
        sprite = spriteState.m_DisabledSprite;
        trigger = animationTriggers->disabledTrigger;
        break;
    }
    // An object that is inactive in the hierarchy gets no visual change; OnEnableOverride shows
    // the state again when the control is enabled.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    switch (transition)
    {
    case TransitionKind::Colors:
        // The multiplier lets a tint go beyond its stored colour: a channel of 0.5 with a
        // multiplier of 2 is shown as 1.0.
        FadeTint(tint * colors.colorMultiplier, instant);
        break;
    case TransitionKind::Sprites:
        SwapSprite(sprite);
        break;
    case TransitionKind::Triggers:
        FireTrigger(trigger);
        break;
    case TransitionKind::None:
        break;
    }
}

void Selectable::FadeTint(TE::Color color, bool instant)
{
    if (!Exists(stateGraphic))
        return;
    // A duration of zero applies the colour at once; enabling and resetting use this so that no
    // fade from an old state is seen.
    stateGraphic->FadeColor(color, instant ? 0.0f : colors.fadeDuration, true, true);
}

void Selectable::SwapSprite(TE::Sprite* sprite)
{
    if (Image* image = get_image())
        image->set_SwapSprite(sprite);
}

void Selectable::FireTrigger(rt::String* name)
{
    TE::Animator* animator = get_animator();
    // A missing or inactive animator, one without a controller, or an empty trigger name makes
    // this a no-op, so callers need no checks of their own.
    if (!Exists(animator) || !animator->get_isActiveAndEnabled() ||
        !Exists(animator->get_runtimeAnimatorController()) || rt::StringLength(name) == 0)
        return;
    // Clears all four triggers before setting one, so that a trigger still pending from an earlier
    // state cannot fire alongside the new one. SetTrigger has to come last, since name is normally
    // one of those just reset.
    animator->ResetTrigger(animationTriggers->normalTrigger);
    animator->ResetTrigger(animationTriggers->pressedTrigger);
    animator->ResetTrigger(animationTriggers->highlightedTrigger);
    animator->ResetTrigger(animationTriggers->disabledTrigger);
    animator->SetTrigger(name);
}

void Selectable::ResetVisualsInstantlyBody()
{
    // Forgets the pointer and the selection, because a disabled control may not receive the exit,
    // release or deselect that would clear these flags. currentState is left alone;
    // OnEnableOverride computes it afresh.
    pointerInside = false;
    pointerHeld = false;
    selected = false;
    switch (transition)
    {
    case TransitionKind::Colors:
        // Uses plain white and not colors.normalColor, so that no state tint stays on a graphic
        // that outlives the control's enabled time.
        FadeTint(kWhite, true);
        break;
    case TransitionKind::Sprites:
        SwapSprite(nullptr);
        break;
    case TransitionKind::Triggers:
        FireTrigger(animationTriggers->normalTrigger);
        break;
    default:
        break;
    }
}

// --- the state from the pointer and the selection -----------------------------------------------------------

bool Selectable::IsHeld()
{
    // Both flags are needed: dragging off the control while the button is down ends the pressed
    // look, and dragging back on brings it back, with no new press.
    return IsOperational() && pointerInside && pointerHeld;
}

bool Selectable::ShouldHighlight(UIEventRecord* record)
{
    // Pressed takes precedence over highlighted, so a held control never asks for the highlight.
    // The conditions below can then assume that pointerHeld and pointerInside are not both true.
    if (!IsOperational() || IsHeld())
        return false;
    bool highlight = selected;
    if (auto* pointer = rt::As<PointerEventRecord>(record))
    {
        TE::GameObject* self = get_gameObject();
        const bool pressedHere = TE::Object::op_Equality(pointer->pressTarget, self);
        // For a pointer event, highlight if the press began here and the pointer has since left,
        // if the press began here and is released with the pointer inside, or if the pointer
        // hovers with nothing pressed. Hovering while another object is pressed does not
        // highlight, so dragging a scrollbar across a button leaves the button unlit.
        highlight = highlight || (pointerHeld && !pointerInside && pressedHere) ||
                    (!pointerHeld && pointerInside && pressedHere) ||
                    (!pointerHeld && pointerInside && TE::Object::op_Equality(pointer->pressTarget, nullptr));
    }
    else
        highlight = highlight || pointerInside;
    return highlight;
}

void Selectable::RecomputeState(UIEventRecord* record)
{
    // Yields Pressed, Highlighted or Normal only; ShowEffectiveState puts Disabled on top.
    if (IsHeld())
        currentState = VisualState::Pressed;
    else
        currentState = ShouldHighlight(record) ? VisualState::Highlighted : VisualState::Normal;
}

void Selectable::RecomputeAndShow(UIEventRecord* record)
{
    // The handlers store their flag before calling this, so an event that arrives while the
    // control is not operational is remembered although nothing is shown.
    if (!IsOperational())
        return;
    RecomputeState(record);
    ShowEffectiveState(false);
}

// --- event handlers -------------------------------------------------------------------------------------------

void Selectable::HandlePointerPressBody(PointerEventRecord* record)
{
    // Other buttons neither select the control nor mark it as held; the release handler has the
    // same test, so the flag is set and cleared by the same button.
    if (record->whichButton != PointerButton::Left)
        return;
    EventSystem* system = EventSystem::get_current();
    // Navigation mode None also keeps a press from taking the selection. The press still counts as
    // held below, so such a control shows its pressed look without becoming selected.
    if (CanInteract() && navigation.m_Mode != NavigationMode::None && Exists(system))
        system->ChangeSelection(get_gameObject(), record);
    // Set after the selection change and before the recompute, so that the state shown last is the
    // one for the press.
    pointerHeld = true;
    RecomputeAndShow(record);
}

void Selectable::HandlePointerReleaseBody(PointerEventRecord* record)
{
    if (record->whichButton != PointerButton::Left)
        return;
    pointerHeld = false;
    RecomputeAndShow(record);
}

void Selectable::HandlePointerEnterBody(PointerEventRecord* record)
{
    pointerInside = true;
    RecomputeAndShow(record);
}

void Selectable::HandlePointerExitBody(PointerEventRecord* record)
{
    pointerInside = false;
    RecomputeAndShow(record);
}

void Selectable::HandleSelectBody(UIEventRecord* record)
{
    selected = true;
    RecomputeAndShow(record);
}

void Selectable::HandleDeselectBody(UIEventRecord* record)
{
    selected = false;
    RecomputeAndShow(record);
}

void Selectable::HandleMoveBody(MoveEventRecord* record)
{
    Selectable* found = nullptr;
    // The neighbours are asked for through the dispatching wrappers, so a control that keeps an
    // axis for itself can return null for it. A move without one of the four directions returns
    // without touching the record.
    switch (record->direction)
    {
    case NavDirection::Left:
        found = NeighbourOnLeft();
        break;
    case NavDirection::Up:
        found = NeighbourAbove();
        break;
    case NavDirection::Right:
        found = NeighbourOnRight();
        break;
    case NavDirection::Down:
        found = NeighbourBelow();
        break;
    default:
        return;
    }
    MoveSelectionTo(record, found);
}

void Selectable::MoveSelectionTo(UIEventRecord* record, Selectable* target)
{
    // With no neighbour, or one that is not operational, the selection stays where it is.
    if (Exists(target) && target->IsOperational())
        record->SetSelection(target->get_gameObject());
}

void Selectable::TakeSelectionBody()
{
    EventSystem* system = EventSystem::get_current();
    // A request made while the event system is already changing the selection is dropped, not
    // queued, so a select or deselect handler cannot start a nested change.
    if (!Exists(system) || system->get_IsSelectionChanging())
        return;
    system->ChangeSelection(get_gameObject());
}

// --- lifecycle ----------------------------------------------------------------------------------------------------

void Selectable::AwakeOverride()
{
    // Fills in the graphic on the same object only if none is assigned, so a chosen graphic,
    // perhaps on a child, is kept.
    if (!Exists(stateGraphic))
        stateGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnableOverride()
{
    UIComponent::OnEnableBody();
    // From here on other controls' neighbour searches can find this one. Each enable must be
    // paired with one disable, or the list would hold the control twice.
    AllActive()->Add(this);
    // Only the selection counts here, as the reset on disable clears the pointer flags. selected
    // can still be true, because HandleSelectBody stores it even when the control is not
    // operational.
    currentState = selected ? VisualState::Highlighted : VisualState::Normal;
    ShowEffectiveState(true);
}

void Selectable::OnDisableOverride()
{
    // Leaves the list before the visuals are reset, so code run by an overridden reset no longer
    // finds this control as a neighbour.
    AllActive()->Remove(this);
    ResetVisualsInstantly();
    UIComponent::OnDisableBody();
}

void Selectable::OnCanvasGroupChangedOverride()
{
    bool allowed = true;
    // Walks from this object up to the root. Interaction is allowed if no group that was reached
    // forbids it, and a control with no groups is allowed.
    for (TE::Transform* t = get_transform(); Exists(t); t = t->get_parent())
    {
        t->GetComponents<TE::CanvasGroup>(canvasGroupScratch);
        bool stop = false;
        for (int32_t i = 0; i < canvasGroupScratch->get_Count(); ++i)
        {
            TE::CanvasGroup* group = canvasGroupScratch->get_Item(i);
            allowed = allowed && group->get_interactable();
            // A forbidding group settles the answer, and a group that ignores its parents cuts off
            // what lies above. If the nearest group is interactable and ignores its parents, a
            // non-interactable group higher up has no effect. The inner loop still reads the
            // remaining groups on the same object before the walk stops.
            if (!group->get_interactable() || group->get_ignoreParentGroups())
                stop = true;
        }
        if (stop)
            break;
    }
    // Group changes that leave the answer as it was cause no refresh, so a running fade is not
    // restarted.
    if (allowed != groupsAllowInteraction)
    {
        groupsAllowInteraction = allowed;
        RefreshState();
    }
}

// --- the neighbour search ---------------------------------------------------------------------------------------------

Selectable* Selectable::NeighbourOnLeftBody()
{
    // In Explicit mode the stored neighbour is the whole answer, even when it is null; there is no
    // fallback to the search.
    if (navigation.m_Mode == NavigationMode::Explicit)
        return navigation.m_SelectOnLeft;
    // The direction is turned by the control's own rotation, so "left" means the control's left
    // and not the screen's. A mode that does not search horizontally gives null.
    return navigation.SearchesHorizontally() ? FindNeighbour(get_transform()->get_rotation() * TE::Vector3{-1, 0, 0})
                                             : nullptr;
}

Selectable* Selectable::NeighbourOnRightBody()
{
    if (navigation.m_Mode == NavigationMode::Explicit)
        return navigation.m_SelectOnRight;
    return navigation.SearchesHorizontally() ? FindNeighbour(get_transform()->get_rotation() * TE::Vector3{1, 0, 0})
                                             : nullptr;
}

Selectable* Selectable::NeighbourAboveBody()
{
    if (navigation.m_Mode == NavigationMode::Explicit)
        return navigation.m_SelectOnUp;
    // Same scheme on the vertical axis, with its own mode test, so a control can search up and
    // down but not sideways.
    return navigation.SearchesVertically() ? FindNeighbour(get_transform()->get_rotation() * TE::Vector3{0, 1, 0})
                                           : nullptr;
}

Selectable* Selectable::NeighbourBelowBody()
{
    if (navigation.m_Mode == NavigationMode::Explicit)
        return navigation.m_SelectOnDown;
    return navigation.SearchesVertically() ? FindNeighbour(get_transform()->get_rotation() * TE::Vector3{0, -1, 0})
                                           : nullptr;
}

Selectable* Selectable::FindNeighbour(TE::Vector3 direction)
{
    const TE::Vector3 d = direction.get_normalized();
    TE::Transform* own = get_transform();
    // The search runs in world space, but the edge point is found on the local rectangle, so the
    // direction is turned back into local space for that step alone.
    const TE::Vector3 local = TE::Quaternion::Inverse(own->get_rotation()) * d;
    const TE::Vector3 origin =
        own->TransformPoint(EdgePointToward(rt::As<TE::RectTransform>(own), TE::Vector2{local.x, local.y}));
    Selectable* best = nullptr;
    float bestScore = -std::numeric_limits<float>::infinity();
    rt::List<Selectable*>* all = AllActive();
    for (int32_t i = 0; i < all->get_Count(); ++i)
    {
        Selectable* entry = all->get_Item(i);
        // Skips controls that could not take the selection usefully: this one, destroyed ones,
        // those that cannot interact, and those with navigation switched off.
        if (entry == this || !Exists(entry) || !entry->CanInteract() || entry->navigation.m_Mode == NavigationMode::None)
            continue;
        TE::Transform* t = entry->get_transform();
        TE::Vector3 centre{0, 0, 0};
        // Measures to the centre of the rectangle and not to the pivot, which may lie at an edge.
        // A transform without a rectangle is measured at its own position.
        if (auto* rect = rt::As<TE::RectTransform>(t))
        {
            const TE::Vector2 c = rect->get_rect().get_center();
            centre = TE::Vector3{c.x, c.y, 0};
        }
        const TE::Vector3 v = t->TransformPoint(centre) - origin;
        const float dot = TE::Vector3::Dot(d, v);
        // Drops candidates behind or exactly beside the origin. It also drops one lying exactly on
        // the origin, which would otherwise divide by zero below.
        if (dot <= 0.0f)
            continue;
        // This equals the cosine of the angle divided by the distance, so near and well-aligned
        // controls win. Moving right, one at (100, 0) scores 100 / 10000 = 0.01, one at (50, 0)
        // scores 0.02, and one at (50, 50) scores 50 / 5000 = 0.01.
        const float score = dot / v.get_sqrMagnitude();
        // The strict comparison means that on equal scores the control earlier in the list, not
        // the later one, is chosen.
        if (score > bestScore)
        {
            best = entry;
            bestScore = score;
        }
    }
    return best;
}

TE::Vector3 Selectable::EdgePointToward(TE::RectTransform* rect, TE::Vector2 dir)
{
    if (!Exists(rect))
        return TE::Vector3{0, 0, 0};
    // Scales the direction so that its larger component becomes 1 or -1, which puts the point on
    // the rectangle's border. For a 160 by 30 rectangle centred on zero, (0.6, 0.8) becomes (0.75,
    // 1) and gives the point (60, 15) on the top edge. A near-zero direction is left unscaled and
    // gives a point at, or extremely close to, the centre.
    if (dir.get_sqrMagnitude() >= kZeroDirectionSquared)
    {
        const float scale = std::max(std::fabs(dir.x), std::fabs(dir.y));
        dir = TE::Vector2{dir.x / scale, dir.y / scale};
    }
    const TE::Rect r = rect->get_rect();
    const TE::Vector2 c = r.get_center();
    return TE::Vector3{c.x + r.width * dir.x / 2.0f, c.y + r.height * dir.y / 2.0f, 0.0f};
}

// --- registration ----------------------------------------------------------------------------------------------------

void RegisterSelectableClasses(rt::Image* image)
{
    using namespace rt;
    // Methods registered with V, or with Family and Virtual, use the same member pointers that the
    // rt::Virtual wrappers above name. Change a Body's name in both places together.
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t PS = TypeAttr::Public | TypeAttr::Serializable;
    // The names and values are registered one by one, so a new state has to be added here as well
    // as in ShowStateBody.
    ClassBuilder<VisualState>(image, kNamespace, "VisualState")
        .value("Normal", VisualState::Normal)
        .value("Highlighted", VisualState::Highlighted)
        .value("Pressed", VisualState::Pressed)
        .value("Disabled", VisualState::Disabled);
    ClassBuilder<TransitionKind>(image, kNamespace, "TransitionKind")
        .value("None", TransitionKind::None)
        .value("Colors", TransitionKind::Colors)
        .value("Sprites", TransitionKind::Sprites)
        .value("Triggers", TransitionKind::Triggers);
    using SS = SpriteState;
    ClassBuilder<SS>(image, kNamespace, "SpriteState", PS)
        .TORVO_RT_FIELD(SS, m_HighlightedSprite, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(SS, m_PressedSprite, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(SS, m_DisabledSprite, FieldAttr::Private, {Attr<TE::SerializeField>()})
        .TORVO_RT_METHOD(SS, get_highlightedSprite)
        .TORVO_RT_METHOD(SS, get_pressedSprite)
        .TORVO_RT_METHOD(SS, get_disabledSprite)
        .method<&SS::EqualsSprites>("Equals", V);

    using S = Selectable;
    // Settings that are saved with the component; each field using this also carries the
    // SerializeField attribute.
    constexpr uint32_t Stored = FieldAttr::Private;
    // State that is rebuilt while running, such as the pointer flags and the group result, and so
    // is kept out of saved data.
    constexpr uint32_t Runtime = FieldAttr::Private | FieldAttr::NotSerialized;
    ClassBuilder<S, UIComponent>(image, kNamespace, "Selectable", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(S::kComponentMenu), S::kComponentMenuOrder);
            }))
        .implements<IMoveReceiver>()
        .implements<IPointerPressReceiver>()
        .implements<IPointerReleaseReceiver>()
        .implements<IPointerEnterReceiver>()
        .implements<IPointerExitReceiver>()
        .implements<ISelectReceiver>()
        .implements<IDeselectReceiver>()
        .TORVO_RT_FIELD(S, navigation, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, transition, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, colors, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, spriteState, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, animationTriggers, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, interactable, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, stateGraphic, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(S, groupsAllowInteraction, Runtime)
        .TORVO_RT_FIELD(S, currentState, Runtime)
        .TORVO_RT_FIELD(S, canvasGroupScratch, Runtime)
        .TORVO_RT_FIELD(S, pointerInside, Runtime)
        .TORVO_RT_FIELD(S, pointerHeld, Runtime)
        .TORVO_RT_FIELD(S, selected, Runtime)
        .TORVO_RT_STATIC_FIELD(S, ActiveSelectables, FieldAttr::Private)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, get_navigation)
        .TORVO_RT_METHOD(S, set_navigation)
        .TORVO_RT_METHOD(S, get_transition)
        .TORVO_RT_METHOD(S, set_transition)
        .TORVO_RT_METHOD(S, get_colors)
        .TORVO_RT_METHOD(S, set_colors)
        .TORVO_RT_METHOD(S, get_spriteState)
        .TORVO_RT_METHOD(S, set_spriteState)
        .TORVO_RT_METHOD(S, get_animationTriggers)
        .TORVO_RT_METHOD(S, set_animationTriggers)
        .TORVO_RT_METHOD(S, get_interactable)
        .TORVO_RT_METHOD(S, set_interactable)
        .TORVO_RT_METHOD(S, get_stateGraphic)
        .TORVO_RT_METHOD(S, set_stateGraphic)
        .TORVO_RT_METHOD(S, get_image)
        .TORVO_RT_METHOD(S, set_image)
        .TORVO_RT_METHOD(S, get_animator)
        .TORVO_RT_METHOD(S, get_currentState, MethodAttr::Family)
        .TORVO_RT_METHOD(S, get_pointerInside, MethodAttr::Family)
        .TORVO_RT_METHOD(S, set_pointerInside, MethodAttr::Family)
        .TORVO_RT_METHOD(S, get_pointerHeld, MethodAttr::Family)
        .TORVO_RT_METHOD(S, set_pointerHeld, MethodAttr::Family)
        .TORVO_RT_METHOD(S, get_selected, MethodAttr::Family)
        .TORVO_RT_METHOD(S, set_selected, MethodAttr::Family)
        .method<&S::CanInteractBody>("CanInteract", V)
        .method<&S::ResetVisualsInstantlyBody>("ResetVisualsInstantly",
                                               MethodAttr::Family | MethodAttr::Virtual)
        .method<&S::ShowStateBody>("ShowState", MethodAttr::Family | MethodAttr::Virtual)
        .method<&S::NeighbourOnLeftBody>("NeighbourOnLeft", V)
        .method<&S::NeighbourOnRightBody>("NeighbourOnRight", V)
        .method<&S::NeighbourAboveBody>("NeighbourAbove", V)
        .method<&S::NeighbourBelowBody>("NeighbourBelow", V)
        .method<&S::HandleMoveBody>("HandleMove", V)
        .method<&S::HandlePointerPressBody>("HandlePointerPress", V)
        .method<&S::HandlePointerReleaseBody>("HandlePointerRelease", V)
        .method<&S::HandlePointerEnterBody>("HandlePointerEnter", V)
        .method<&S::HandlePointerExitBody>("HandlePointerExit", V)
        .method<&S::HandleSelectBody>("HandleSelect", V)
        .method<&S::HandleDeselectBody>("HandleDeselect", V)
        .method<&S::TakeSelectionBody>("TakeSelection", V)
        .TORVO_RT_METHOD(S, IsHeld, MethodAttr::Family)
        .method<&S::IsHeldObsolete>("IsHeld", MethodAttr::Family,
                                    {Attr<ObsoleteAttribute>(&ObsoleteWith<S::kIsHeldObsolete>)})
        .TORVO_RT_METHOD(S, ShouldHighlight, MethodAttr::Family)
        .TORVO_RT_METHOD(S, RecomputeState, MethodAttr::Family)
        .TORVO_RT_METHOD(S, RecomputeAndShow, MethodAttr::Private)
        .TORVO_RT_METHOD(S, ShowEffectiveState, MethodAttr::Private)
        .TORVO_RT_METHOD(S, RefreshState, MethodAttr::Private)
        .TORVO_RT_METHOD(S, FindNeighbour)
        .TORVO_RT_METHOD(S, EdgePointToward, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(S, MoveSelectionTo, MethodAttr::Family)
        .method<&S::AwakeOverride>("Awake", V)
        .method<&S::OnEnableOverride>("OnEnable", V)
        .method<&S::OnDisableOverride>("OnDisable", V)
        .method<&S::OnCanvasGroupChangedOverride>("OnCanvasGroupChanged", V)
        .method<&S::OnDidApplyAnimationPropertiesOverride>("OnDidApplyAnimationProperties", V);
}
} // namespace guisystem
