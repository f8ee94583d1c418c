// guisystem.Selectable: the base of every interactive control. It keeps the interactable flag, follows
// the pointer and the selection to a visual state (normal, highlighted, pressed, disabled), shows that
// state on its target graphic by a colour tint, a sprite swap or an animator trigger, learns from the
// canvas groups above it whether they allow interaction, and finds the neighbour control in a direction
// for keyboard and gamepad navigation. guisystem.SpriteState: the sprites of the sprite-swap look.
#pragma once

#include <cstdint>

#include "engine/scripting/api/animation/Animator.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/scripting/api/ui/RectTransform.h"
#include "engine/ui/guisystem/controls/Navigation.h"
#include "engine/ui/guisystem/controls/StateColors.h"
#include "engine/ui/guisystem/events/EventDispatch.h"
#include "engine/ui/guisystem/events/UIComponent.h"

namespace guisystem
{
struct Graphic;
struct Image;

enum class VisualState : int32_t
{
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Disabled = 3,
};

enum class TransitionKind : int32_t
{
    None = 0,
    Colors = 1,
    Sprites = 2,
    Triggers = 3,
};

struct SpriteState
{
    TorvoEngine::Sprite* m_HighlightedSprite;
    TorvoEngine::Sprite* m_PressedSprite;
    TorvoEngine::Sprite* m_DisabledSprite;

    TorvoEngine::Sprite* get_highlightedSprite() { return m_HighlightedSprite; }
    TorvoEngine::Sprite* get_pressedSprite() { return m_PressedSprite; }
    TorvoEngine::Sprite* get_disabledSprite() { return m_DisabledSprite; }
    // All three under the engine-object equality (a destroyed sprite equals null).
    bool Equals(const SpriteState& other) const;
    bool EqualsSprites(SpriteState other) { return Equals(other); }
};

struct Selectable : UIComponent
{
    Navigation navigation;
    TransitionKind transition;
    StateColors colors;
    SpriteState spriteState;
    AnimationTriggerSet* animationTriggers;
    bool interactable;
    Graphic* stateGraphic;
    bool groupsAllowInteraction;
    VisualState currentState;
    rt::List<TorvoEngine::CanvasGroup*>* canvasGroupScratch;
    bool pointerInside;
    bool pointerHeld;
    bool selected;

    // Every enabled selectable, in the order they were enabled.
    static inline rt::List<Selectable*>* ActiveSelectables = nullptr;

    static constexpr const char* kComponentMenu = "UI/Selectable";
    static constexpr int32_t kComponentMenuOrder = 70;
    static constexpr const char* kInteractableTooltip = "Can the Selectable be interacted with?";
    // The obsolete overload of IsHeld and its message.
    static constexpr const char* kIsHeldObsolete = "Is Pressed no longer requires eventData";

    void Ctor();

    // Properties: a changed value refreshes the shown state.
    Navigation get_navigation() { return navigation; }
    void set_navigation(Navigation value);
    TransitionKind get_transition() { return transition; }
    void set_transition(TransitionKind value);
    StateColors get_colors() { return colors; }
    void set_colors(StateColors value);
    SpriteState get_spriteState() { return spriteState; }
    void set_spriteState(SpriteState value);
    AnimationTriggerSet* get_animationTriggers() { return animationTriggers; }
    void set_animationTriggers(AnimationTriggerSet* value);
    bool get_interactable() { return interactable; }
    void set_interactable(bool value);
    Graphic* get_stateGraphic() { return stateGraphic; }
    void set_stateGraphic(Graphic* value);
    bool get_pointerInside() { return pointerInside; }
    void set_pointerInside(bool value) { pointerInside = value; }
    bool get_pointerHeld() { return pointerHeld; }
    void set_pointerHeld(bool value) { pointerHeld = value; }
    bool get_selected() { return selected; }
    void set_selected(bool value) { selected = value; }
    VisualState get_currentState() { return currentState; }
    // The state graphic when it is a sprite image, else null; the setter assigns without a refresh.
    Image* get_image();
    void set_image(Image* value);
    TorvoEngine::Animator* get_animator();

    // Virtual: each calls the override of the object's class.
    bool CanInteract();
    void ResetVisualsInstantly();
    void ShowState(VisualState state, bool instant);
    Selectable* NeighbourOnLeft();
    Selectable* NeighbourOnRight();
    Selectable* NeighbourAbove();
    Selectable* NeighbourBelow();
    void HandleMove(MoveEventRecord* record);
    void HandlePointerPress(PointerEventRecord* record);
    void HandlePointerRelease(PointerEventRecord* record);
    void HandlePointerEnter(PointerEventRecord* record);
    void HandlePointerExit(PointerEventRecord* record);
    void HandleSelect(UIEventRecord* record);
    void HandleDeselect(UIEventRecord* record);
    void TakeSelection();

    bool IsHeld();
    bool IsHeldObsolete(UIEventRecord*) { return IsHeld(); }
    bool ShouldHighlight(UIEventRecord* record);
    void RecomputeState(UIEventRecord* record);
    void RecomputeAndShow(UIEventRecord* record);
    void ShowEffectiveState(bool instant);
    void RefreshState() { ShowEffectiveState(false); }
    Selectable* FindNeighbour(TorvoEngine::Vector3 direction);
    // For a control that moves along `controlAxis` (sliders, scrollbars): with automatic navigation a
    // move along that axis (`moveAxis`) finds no neighbour (the control consumes it); otherwise `body`.
    Selectable* NeighbourAcrossAxis(int32_t controlAxis, int32_t moveAxis, Selectable* (Selectable::*body)());
    // After a direction change of such a control: its own rect's layout axes swap when the axis changed,
    // and it is mirrored along the new axis when the reversal changed (positions kept, recursively).
    void FlipLayoutForDirection(int32_t oldAxis, bool oldReversed, int32_t newAxis, bool newReversed);
    static TorvoEngine::Vector3 EdgePointToward(TorvoEngine::RectTransform* rect, TorvoEngine::Vector2 dir);
    void MoveSelectionTo(UIEventRecord* record, Selectable* target);

    // The base bodies; subclasses register their overrides under the same names.
    bool CanInteractBody() { return groupsAllowInteraction && interactable; }
    void ResetVisualsInstantlyBody();
    void ShowStateBody(VisualState state, bool instant);
    Selectable* NeighbourOnLeftBody();
    Selectable* NeighbourOnRightBody();
    Selectable* NeighbourAboveBody();
    Selectable* NeighbourBelowBody();
    void HandleMoveBody(MoveEventRecord* record);
    void HandlePointerPressBody(PointerEventRecord* record);
    void HandlePointerReleaseBody(PointerEventRecord* record);
    void HandlePointerEnterBody(PointerEventRecord* record);
    void HandlePointerExitBody(PointerEventRecord* record);
    void HandleSelectBody(UIEventRecord* record);
    void HandleDeselectBody(UIEventRecord* record);
    void TakeSelectionBody();

    // The UIComponent overrides.
    void AwakeOverride();
    void OnEnableOverride();
    void OnDisableOverride();
    void OnCanvasGroupChangedOverride();
    void OnDidApplyAnimationPropertiesOverride() { RefreshState(); }

    static rt::List<Selectable*>* AllActive();

private:
    void FadeTint(TorvoEngine::Color color, bool instant);
    void SwapSprite(TorvoEngine::Sprite* sprite);
    void FireTrigger(rt::String* name);
    void SetChanged(bool changed)
    {
        if (changed)
            RefreshState();
    }
};

void RegisterSelectableClasses(rt::Image* image);
} // namespace guisystem
