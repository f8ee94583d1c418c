// guisystem.Toggle: the selectable with an on/off state that flips on a left click or a submit, fades a
// check graphic in or out and reports each change. guisystem.ToggleGroup: the set of toggles of which
// at most one is on (exactly one once any is, unless switching off is allowed).
#pragma once

#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/ui/guisystem/controls/Selectable.h"
#include "engine/ui/guisystem/core/CanvasRebuildRegistry.h"
#include "platform/runtime/Coroutine.h"

namespace guisystem
{
struct ToggleGroup;

enum class ToggleTransitionKind : int32_t
{
    Instant = 0,
    Fade = 1,
};

struct ToggleValueEvent : TorvoEngine::EngineEventOf<bool>
{
};

struct Toggle : Selectable
{
    ToggleTransitionKind graphicTransition;
    Graphic* checkGraphic;
    ToggleGroup* group;
    ToggleValueEvent* onValueChanged;
    bool switchedOn;

    static constexpr const char* kComponentMenu = "UI/Toggle";
    static constexpr int32_t kComponentMenuOrder = 31;
    static constexpr const char* kSwitchedOnTooltip = "Is the toggle currently on or off?";
    static constexpr float kCheckFadeDuration = 0.1f;

    void Ctor();

    bool get_switchedOn() { return switchedOn; }
    void set_switchedOn(bool value) { SetState(value, true); }
    void SetSwitchedOn(bool value) { SetState(value, true); }
    ToggleGroup* get_group() { return group; }
    void set_group(ToggleGroup* value);

    void SetState(bool value, bool notify);
    void JoinGroup(ToggleGroup* newGroup, bool storeReference);
    void ShowCheck(bool instant);
    void Flip();
    void HandlePointerClick(PointerEventRecord* record);
    void HandleSubmit(UIEventRecord* record);

    // The rebuildable slots: nothing to rebuild.
    void Rebuild(RebuildPhase) {}
    void LayoutRebuildDone() {}
    void GraphicRebuildDone() {}
    TorvoEngine::Transform* RebuildableTransform() { return get_transform(); }
    bool IsDestroyed() { return WasDestroyed(); }

    // The overrides of the selectable and the component base.
    void OnEnableOverride();
    void OnDisableOverride();
    void StartOverride() { ShowCheck(true); }
    void OnDidApplyAnimationPropertiesOverride();
};

struct ToggleGroup : UIComponent
{
    bool allowSwitchOff;
    rt::List<Toggle*>* members;

    static constexpr const char* kComponentMenu = "UI/Toggle Group";
    static constexpr int32_t kComponentMenuOrder = 32;
    static constexpr const char* kNotAMember = "Toggle {0} is not part of ToggleGroup {1}";

    void Ctor();

    bool get_allowSwitchOff() { return allowSwitchOff; }
    void set_allowSwitchOff(bool value) { allowSwitchOff = value; }

    // Raises the argument error for a null toggle or one that is not a member.
    void CheckMember(Toggle* toggle);
    // Every other member (list order) is switched off, each with its notification.
    void ToggleSwitchedOn(Toggle* toggle);
    void RemoveMember(Toggle* toggle);
    void AddMember(Toggle* toggle);
    bool AnyOn();
    // The members that are on, found as the sequence is walked.
    rt::IEnumerator* OnMembers();
    // Every member off, even when switching off is not allowed.
    void SwitchAllOff();

    static bool IsOn(Toggle* toggle) { return toggle->switchedOn; }
};

void RegisterToggleClasses(rt::Image* image);
} // namespace guisystem
