/*
 * Ties one HUD button to the parts of the running vehicle. Awake caches the components, Start
 * finds the icon and does a first refresh, and from then on Update polls RefreshState on a timer
 * and animates the icon in between. RefreshState compares the vehicle with m_isActive, the state
 * last seen, so that sprite and icon change on the transition. SetPartsEnabled records in
 * m_partsEnabled what the button bar later reads to place the row. A press goes the other way:
 * Activate sends an event and leaves m_isActive to the next refresh.
 */
#include "game/ui/level/PartButton.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/ui/level/HudNeighbours.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/PumpPart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

void PartButton::Ctor()
{
    PressButton::Ctor();
    m_activeSprite = rt::StringNew("");
    m_idleSprite = rt::StringNew("");
}

// Looks the components up once, since refresh and animation use them repeatedly. The collider and
// renderer arrays are a snapshot: children added afterwards are not switched by SetPartsEnabled.
void PartButton::Awake()
{
    rt::Frame frame;
    m_sprite = GetComponent<ScreenRelativeSprite>();
    // A button without its own press sound clicks with the sound set's part-button sound.
    if (!TE::Object::op_Implicit(m_sound))
        if (auto* data = rt::As<GameData>(GameBehaviour::get_GameData()); TE::Object::op_Implicit(data))
            m_sound = data->m_partButtonSound;
    m_levelManager = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    TE::GameObject* self = get_gameObject();
    m_colliders = self->GetComponentsInChildren<TE::Collider>();
    m_renderers = self->GetComponentsInChildren<TE::Renderer>();
    m_switchSync = GetComponent<LevelSwitchSync>();
}

void PartButton::Start()
{
    rt::Frame frame;
    PressButton::Start();
    // The icon child is optional. Without it m_icon is null, and both the animation in Update and
    // the return to rest in RefreshState are skipped.
    TE::Transform* icon = get_transform()->Find(rt::StringNew(kIconChild));
    m_icon = TE::Object::op_Implicit(icon) ? icon->get_gameObject() : nullptr;
    RefreshState();
}

// Gives the live running vehicle or a plain null, so callers can test against nullptr instead of
// repeating the liveness check.
Contraption* PartButton::RunningVehicle()
{
    if (!TE::Object::op_Implicit(m_levelManager))
        return nullptr;
    Contraption* vehicle = m_levelManager->get_ContraptionRunning();
    return TE::Object::op_Implicit(vehicle) ? vehicle : nullptr;
}

bool PartButton::HasActiveParts(Contraption* vehicle)
{
    // Custom index 0 asks the vehicle by type and group alone. Another index needs the scan below,
    // where type, custom index and facing direction must all match: for type 6, custom index 2 and
    // group 1, an active type 6 part with index 2 that faces 0 does not count.
    if (m_customPartIndex == 0)
        return vehicle->IsGroupActive(m_partType, m_groupIndex);
    rt::List<BasePart*>* parts = vehicle->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        if (TE::Object::op_Implicit(part) && part->m_partType == m_partType &&
            part->m_customPartIndex == m_customPartIndex && part->GetFacingDirection() == m_groupIndex &&
            part->IsActive())
            return true;
    }
    return false;
}

void PartButton::ShowSprite(bool active)
{
    if (!TE::Object::op_Implicit(m_sprite))
        return;
    SharedLookupTable* atlas = SharedLookupTable::get_Instance();
    if (TE::Object::RtIsNull(atlas))
        return;
    SpriteAtlasData* entry = active ? atlas->TryGet(m_activeSprite) : nullptr;
    // An active sprite the atlas lacks shows the idle one.
    if (entry == nullptr)
        entry = atlas->TryGet(m_idleSprite);
    // With neither sprite in the atlas, the sprite already in place stays.
    if (entry != nullptr)
        m_sprite->SetSprite(entry, false);
}

void PartButton::RefreshState()
{
    rt::Frame frame;
    Contraption* vehicle = RunningVehicle();
    if (m_partType == kPowerType)
    {
        // The power parts switch all at once; their button never switches its colliders or renderers.
        if (vehicle == nullptr)
            return;
        const bool on = vehicle->ArePoweredPartsActive();
        ShowSprite(on);
        m_isActive = on;
        return;
    }
    // Without a vehicle the last state stands: sprite, icon and visibility are left as they are.
    if (vehicle == nullptr)
        return;
    const bool active = HasActiveParts(vehicle);
    // On the step from active to inactive the icon goes back to rest, because Update stops
    // touching it once m_isActive is false and it would keep its last shake offset or pump scale.
    // The zeroed time lets the next activation begin at the start of a stroke.
    if (!active && m_isActive && TE::Object::op_Implicit(m_icon))
    {
        m_icon->get_transform()->set_localPosition(Vector3{0.0f, 0.0f, kIconDepth});
        m_icon->get_transform()->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
        m_animTime = 0.0f;
    }
    else if (!active && m_isActive)
        m_animTime = 0.0f;
    // Has to run before m_isActive takes the new value. A button that is inactive from the start
    // gets no call here and keeps the sprite it has.
    if (active != m_isActive)
        ShowSprite(active);
    m_isActive = active;
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    const bool buttonsOff = TE::Object::op_Implicit(level) && level->m_partButtonsOff;
    // Visibility depends on the vehicle having such parts, not on their being active. The button's
    // place does not change here; the bar counts it in or out at its next layout.
    SetPartsEnabled(!buttonsOff && vehicle->HasAnyCount(m_partType, m_groupIndex));
}

float PartButton::PumpScale(float t, bool upgraded)
{
    return PumpPart::Curve(t, upgraded);
}

void PartButton::Update()
{
    rt::Frame frame;
    const float dt = TE::Time::get_deltaTime();
    // SetOrder gives this timer a head start of order * 0.01 s: order 5 starts at 0.05 and
    // refreshes 0.15 s later, so the buttons do not all poll the vehicle in the same frame.
    m_refreshTimer += dt;
    if (m_refreshTimer >= kRefreshInterval)
    {
        RefreshState();
        m_refreshTimer = 0.0f;
    }
    if (!m_isActive || !TE::Object::op_Implicit(m_icon))
        return;
    m_animTime += dt;
    TE::Transform* icon = m_icon->get_transform();
    if (m_partType == kPumpType)
    {
        // The part's own stroke: shorter once pumps are upgraded.
        Vector3 scale = icon->get_localScale();
        // Only y is driven; x and z keep their scale. The time wraps to 0 after the scale is set,
        // dropping the remainder, so a stroke starts from its beginning.
        scale.y = PumpPart::EvaluatePumpCurve(m_animTime);
        icon->set_localScale(scale);
        if (m_animTime > PumpPart::StrokeLength())
            m_animTime = 0.0f;
        return;
    }
    const TE::Vector2 point = TE::Random::get_pointInUnitCircle();
    // The offset is absolute, not added to the previous one, so the icon cannot drift: it stays
    // within 0.075 of the centre at a fixed depth of -0.1.
    icon->set_localPosition(Vector3{point.x * kShakeRadius, point.y * kShakeRadius, kIconDepth});
}

rt::Object* PartButton::Activate()
{
    rt::Frame frame;
    rt::Object* result = PressButton::Activate();
    // The count comes from the proto contraption, not the running one. A missing manager or proto
    // skips just the report; the event below is still sent.
    if (m_partType == 33 || m_partType == 17)
    {
        AchievementManager* achievements = AchievementManager::get_Instance();
        Contraption* proto =
            TE::Object::op_Implicit(m_levelManager) ? m_levelManager->get_ContraptionProto() : nullptr;
        if (!TE::Object::RtIsNull(achievements) && TE::Object::op_Implicit(proto))
            achievements->ReportProgressIfTracked(
                rt::StringNew(kAchievementKey),
                AchievementCount::Make(proto->CountPartsOfType(m_partType))->AtLeast(), 100.0);
    }
    // The part button event: the level controller hands the type and the group to the running vehicle.
    EventManager::Send<ObjectCodeEvent>(ObjectCodeEvent{m_partType, m_groupIndex});
    return result;
}

// Without a live proto the answer is false, even for a threshold of 0.
bool PartButton::HasEnoughParts(int32_t threshold)
{
    Contraption* proto = TE::Object::op_Implicit(m_levelManager) ? m_levelManager->get_ContraptionProto() : nullptr;
    return TE::Object::op_Implicit(proto) && proto->CountPartsOfType(m_partType) >= threshold;
}

// Switches components and not the object, so Update keeps running on a hidden button and a later
// refresh can show it again. The null checks allow a call before Awake has filled the arrays; the
// flag is recorded even then.
void PartButton::SetPartsEnabled(bool enabled)
{
    rt::Frame frame;
    if (m_colliders != nullptr)
        for (TE::Collider* collider : *m_colliders)
            if (TE::Object::op_Implicit(collider))
                collider->set_enabled(enabled);
    if (m_renderers != nullptr)
        for (TE::Renderer* renderer : *m_renderers)
            if (TE::Object::op_Implicit(renderer))
                renderer->set_enabled(enabled);
    m_partsEnabled = enabled;
}

// The public fields are the setup of a button (type, group, custom index, sprites); the private
// ones are filled at run time. The helpers RunningVehicle, HasActiveParts and ShowSprite are not
// registered.
void PartButton::RegisterClass(rt::Image* image)
{
    using B = PartButton;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<B, PressButton>(image, game::kGameNamespace, "PartButton",
                                     rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_partType, Stored)
        .TORVO_RT_FIELD(B, m_groupIndex, Stored)
        .TORVO_RT_FIELD(B, m_customPartIndex, Stored)
        .TORVO_RT_FIELD(B, m_activeSprite, Stored)
        .TORVO_RT_FIELD(B, m_idleSprite, Stored)
        .TORVO_RT_FIELD(B, m_order, P)
        .TORVO_RT_FIELD(B, m_levelManager, P)
        .TORVO_RT_FIELD(B, m_icon, P)
        .TORVO_RT_FIELD(B, m_refreshTimer, P)
        .TORVO_RT_FIELD(B, m_isActive, P)
        .TORVO_RT_FIELD(B, m_partsEnabled, P)
        .TORVO_RT_FIELD(B, m_animTime, P)
        .TORVO_RT_FIELD(B, m_sprite, P)
        .TORVO_RT_FIELD(B, m_colliders, P)
        .TORVO_RT_FIELD(B, m_renderers, P)
        .TORVO_RT_FIELD(B, m_switchSync, P)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, Update)
        .TORVO_RT_METHOD(B, Activate)
        .TORVO_RT_METHOD(B, OnRefresh, V)
        .TORVO_RT_METHOD(B, get_GadgetCount)
        .method<&B::AcceptsSecondaryPointers>("get_AcceptsSecondaryPointers", V)
        .TORVO_RT_METHOD(B, RefreshState)
        .TORVO_RT_METHOD(B, SetPartsEnabled)
        .TORVO_RT_METHOD(B, get_PartsEnabled)
        .TORVO_RT_METHOD(B, get_SwitchSync)
        .TORVO_RT_METHOD(B, get_Order)
        .TORVO_RT_METHOD(B, SetOrder)
        .TORVO_RT_METHOD(B, HasEnoughParts);
}
