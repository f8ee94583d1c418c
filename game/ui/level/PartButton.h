// A HUD button of the running vehicle: one part type and one control group. A press runs the touch
// button's action and sends the part button event (the level controller hands it to the running
// vehicle, which triggers the parts of that type in that group). Every 0.2 s (staggered by the
// button's order) it re-reads the vehicle: while matching parts are active it shows its active sprite
// and its icon shakes (or pumps, for the pump part), otherwise the idle sprite with the icon at rest;
// its colliders and renderers are on only while the vehicle has such parts.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/flow/PressButton.h"

namespace TorvoEngine
{
struct Collider;
struct Renderer;
} // namespace TorvoEngine
struct Contraption;
struct LevelManager;
struct LevelSwitchSync;
struct ScreenRelativeSprite;

struct PartButton : PressButton
{
    int32_t m_partType;
    int32_t m_groupIndex;
    int32_t m_customPartIndex;
    // The button's two sprites (atlas ids); a missing active sprite shows the idle one.
    rt::String* m_activeSprite;
    rt::String* m_idleSprite;
    float m_order;
    LevelManager* m_levelManager;
    TorvoEngine::GameObject* m_icon;
    float m_refreshTimer;
    bool m_isActive;
    bool m_partsEnabled;
    float m_animTime;
    ScreenRelativeSprite* m_sprite;
    rt::Array<TorvoEngine::Collider*>* m_colliders;
    rt::Array<TorvoEngine::Renderer*>* m_renderers;
    LevelSwitchSync* m_switchSync;

    static constexpr const char* kIconChild = "Icon";
    static constexpr const char* kAchievementKey = "achievement_part_buttons";
    static constexpr float kRefreshInterval = 0.2f;
    static constexpr float kShakeRadius = 0.075f;
    static constexpr float kIconDepth = -0.1f;
    // The part type that pumps instead of shaking, and the type without groups whose state is the
    // vehicle's power parts.
    static constexpr int32_t kPumpType = 6;
    static constexpr int32_t kPowerType = 16;

    void Ctor();
    void Awake();
    void Start();
    void Update();
    // The press: the touch button's action, the achievement report of two part types, the event.
    rt::Object* Activate();
    void OnRefresh() { Activate(); }
    // How many number keys the button answers as a gadget button: one while the vehicle has its parts.
    int32_t get_GadgetCount() { return m_partsEnabled ? 1 : 0; }
    bool AcceptsSecondaryPointers() { return true; }
    void RefreshState();
    void SetPartsEnabled(bool enabled);
    bool get_PartsEnabled() { return m_partsEnabled; }
    LevelSwitchSync* get_SwitchSync() { return m_switchSync; }
    float get_Order() { return m_order; }
    void SetOrder(float order)
    {
        m_order = order;
        m_refreshTimer = order * 0.01f;
    }
    // Whether the vehicle being built holds at least `threshold` parts of the button's type.
    bool HasEnoughParts(int32_t threshold);

    // The pump's y scale at time t of its loop (0.3 at the squeeze) and the loop's length.
    static float PumpScale(float t, bool upgraded);
    static float PumpLoopLength(bool upgraded) { return upgraded ? 0.95f : 1.1f; }

    static void RegisterClass(rt::Image* image);

private:
    Contraption* RunningVehicle();
    bool HasActiveParts(Contraption* vehicle);
    void ShowSprite(bool active);
};
