/*
 * Keeps a darkness mask informed of the lit light props and switches a night-vision view on and
 * off. Awake makes the overlay and starts listening for game states, but Toggle and the state
 * handler do nothing until SetUp has built the rest and set m_ready. From then on a state change
 * switches the large light over the building area and, as a run starts, hangs smaller lights on
 * vehicle parts and level objects. The mask does not follow such changes by itself: each one ends
 * in RefreshMask, usually put off to the end of the frame, which gathers the lights again.
 */
#include "game/level/pickups/NightVision.h"

#include <algorithm>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/level/PropController.h"
#include "game/level/goals/GoalTrigger.h"
#include "game/level/props/CarrierTarget.h"
#include "game/level/props/CollectibleObject.h"
#include "game/level/props/PressureSwitch.h"
#include "game/ui/AchievementManager.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace night_vision
{
bool Live(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

// Gives null when the resource is not a game object, so callers test the result and carry on
// without that piece.
TE::GameObject* LoadPrefab(const char* path)
{
    return rt::As<TE::GameObject>(TE::Resources::Load(rt::StringNew(path)));
}
} // namespace night_vision

void DarknessMask::Ctor()
{
    m_lights = rt::NewObject<rt::List<PropController*>>();
}

// The list refers to the props themselves, so a light that moves needs no new pass. One switched
// on later is missing, and one switched off stays listed, until the next call.
void DarknessMask::Rebuild()
{
    if (m_lights == nullptr)
        m_lights = rt::NewObject<rt::List<PropController*>>();
    m_lights->Clear();
    rt::Array<PropController*>* found = TE::Object::FindObjectsOfType<PropController>();
    for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
    {
        PropController* light = (*found)[i];
        if (night_vision::Live(light) && light->get_IsActive())
            m_lights->Add(light);
    }
    // Counts passes, including those that found no light.
    ++m_rebuilds;
}

int32_t DarknessMask::get_LightCount()
{
    return m_lights != nullptr ? m_lights->get_Count() : 0;
}

void DarknessMask::RegisterClass(rt::Image* image)
{
    using D = DarknessMask;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // The list and the counter are run-time state and are kept out of serialization; the setting
    // is not.
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<D, GameBehaviour>(image, game::kGameNamespace, "DarknessMask", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(D, m_setting, Pub)
        .TORVO_RT_FIELD(D, m_lights, Priv)
        .TORVO_RT_FIELD(D, m_rebuilds, Priv)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, SetSetting)
        .TORVO_RT_METHOD(D, get_Setting)
        .TORVO_RT_METHOD(D, Rebuild)
        .TORVO_RT_METHOD(D, get_LightCount);
}

void NightVision::Awake()
{
    // The latest object to awake becomes the instance, replacing an earlier one.
    s_instance = this;
    TE::MonoBehaviour* global = GameBehaviour::get_GlobalController();
    if (TE::GameObject* prefab = night_vision::LoadPrefab(kOverlayPath); night_vision::Live(prefab))
    {
        m_overlay = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
        if (night_vision::Live(m_overlay))
        {
            if (night_vision::Live(global))
            {
                m_overlay->get_transform()->set_parent(global->get_transform());
                // Set after the parent, since a local position is relative to it. Without a global
                // controller the overlay stays where the prefab put it.
                m_overlay->get_transform()->set_localPosition(TE::Vector3::get_forward() * 0.5f);
            }
            // Hidden to agree with m_isOn, which is false until the first Toggle.
            m_overlay->SetActive(false);
        }
    }
    // Events may arrive before SetUp; the handler drops them while m_ready is false.
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &NightVision::OnGameStateChanged>(this));
}

void NightVision::OnDestroy()
{
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &NightVision::OnGameStateChanged>(this));
    // If a newer object has taken over the instance, destroying this one must not clear it.
    if (s_instance == this)
        s_instance = nullptr;
}

// Every path ends with m_ready set, even when prefabs are missing, so the view can still be
// toggled with whatever pieces were made.
void NightVision::SetUp(LevelManager* level)
{
    m_levelController = level;
    TE::MonoBehaviour* global = GameBehaviour::get_GlobalController();
    TE::Transform* anchor = night_vision::Live(global) ? global->get_transform() : nullptr;
    if (TE::GameObject* prefab = night_vision::LoadPrefab(kViewObjectPath); night_vision::Live(prefab))
    {
        m_viewObject = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
        if (night_vision::Live(m_viewObject) && anchor != nullptr)
        {
            m_viewObject->get_transform()->set_parent(anchor);
            m_viewObject->get_transform()->set_localPosition(TE::Vector3::get_forward() * 2.5f);
        }
    }
    // Kept for AttachLight, which copies it at each run. Loading it ahead of the mask test lets
    // those lights be attached in a level without a mask.
    m_lightPrefab = night_vision::LoadPrefab(kLightPath);
    TE::GameObject* maskObject = nullptr;
    if (TE::GameObject* prefab = night_vision::LoadPrefab(kMaskPath); night_vision::Live(prefab))
    {
        // This is a world position one unit forward of the anchor. Unlike the view object, the
        // mask is not parented, so it does not follow the anchor afterwards.
        const TE::Vector3 at =
            (anchor != nullptr ? anchor->get_position() : TE::Vector3{}) + TE::Vector3::get_forward() * 1.0f;
        maskObject = rt::As<TE::GameObject>(
            TE::Object::Instantiate(prefab, at, prefab->get_transform()->get_rotation()));
    }
    m_mask = night_vision::Live(maskObject) ? maskObject->GetComponent<DarknessMask>() : nullptr;
    // Without a mask the vehicle light is not made at all.
    if (!night_vision::Live(m_mask))
    {
        m_ready = true;
        return;
    }
    TE::GameObject* light = night_vision::Live(m_lightPrefab)
                                ? rt::As<TE::GameObject>(TE::Object::Instantiate(m_lightPrefab))
                                : nullptr;
    m_vehicleLight = night_vision::Live(light) ? light->GetComponent<PropController>() : nullptr;
    const int32_t width = night_vision::Live(level) ? level->get_GridWidth() : 0;
    const int32_t height = night_vision::Live(level) ? level->get_GridRows() : 0;
    if (night_vision::Live(m_vehicleLight))
    {
        // Half the longer side of the grid plus one unit of margin: a 10 by 6 grid gives 10 x 0.5
        // + 1 = 6. Without a level both sides are 0 and the radius is 1.
        m_vehicleLight->m_activeRadius = static_cast<float>(std::max(width, height)) * 0.5f + 1.0f;
        m_vehicleLight->m_useColliders = false;
    }
    if (!night_vision::Live(light))
    {
        m_ready = true;
        return;
    }
    light->set_name(rt::StringNew(kVehicleLightName));
    TE::Vector3 at = night_vision::Live(level) ? level->get_ConstructionPosition() : TE::Vector3{};
    // Moves from the construction position to the middle of the rows: 6 rows give 2.5 units up, 5
    // rows give 2.
    at = at + TE::Vector3::get_up() * (0.5f * static_cast<float>(height) - 0.5f);
    // An even number of columns has its middle between two of them, hence the half unit to the
    // right; an odd number needs no shift.
    if (width % 2 == 0)
        at = at + TE::Vector3::get_right() * 0.5f;
    light->get_transform()->set_position(at);
    m_ready = true;
}

void NightVision::Toggle()
{
    if (!m_ready)
        return;
    // Flipped first because the overlay, the material and the mask setting below are all chosen
    // from the new value.
    m_isOn = !m_isOn;
    if (night_vision::Live(m_overlay))
        m_overlay->SetActive(m_isOn);
    if (night_vision::Live(m_viewObject))
    {
        if (auto* renderer = m_viewObject->GetComponent<TE::Renderer>(); night_vision::Live(renderer))
            renderer->set_material(m_isOn ? m_materialOn : m_materialOff);
    }
    if (night_vision::Live(m_mask))
        m_mask->SetSetting(m_isOn ? m_maskValueOn : m_maskValueOff);
    // The mask gathers its lights again after the change of setting. The achievement below is
    // reported on switching off as well as on.
    RefreshMask(true);
    if (AchievementManager::IsInstantiated())
        AchievementManager::get_Instance()->ReportProgress(rt::StringNew(kToggleAchievement), 100.0);
}

// A deferred call comes back here with false once the frame ends. Calls are not merged: two
// deferred calls in one frame cause two rebuilds.
void NightVision::RefreshMask(bool deferred)
{
    if (deferred)
    {
        StartCoroutine(DeferredRefreshRoutine());
        return;
    }
    if (night_vision::Live(m_mask))
        m_mask->Rebuild();
}

rt::Iterator NightVision::DeferredRefreshRoutine()
{
    co_yield rt::NewObject<TE::WaitForEndOfFrame>();
    RefreshMask(false);
}

// Returns null when there is no prefab, parent or light component. The new light starts off, so a
// rebuild leaves it out until something switches it on.
PropController* NightVision::AttachLight(TE::Transform* parent, float radius)
{
    if (!night_vision::Live(m_lightPrefab) || parent == nullptr)
        return nullptr;
    auto* light = rt::As<TE::GameObject>(TE::Object::Instantiate(m_lightPrefab));
    if (!night_vision::Live(light))
        return nullptr;
    light->get_transform()->set_parent(parent);
    light->get_transform()->set_localPosition(TE::Vector3{});
    auto* prop = light->GetComponent<PropController>();
    if (!night_vision::Live(prop))
        return nullptr;
    // A radius of 0 means keep the one from the prefab; the vehicle's own parts use this.
    if (radius > 0.0f)
        prop->m_activeRadius = radius;
    prop->m_useColliders = true;
    prop->m_reportContacts = true;
    prop->SetActiveState(false);
    return prop;
}

// Objects are searched for at the time of the call, so one created later gets no light from it.
// The returned lights are not stored here; they stay attached to their objects.
template <class T> void NightVision::LightEvery(float radius)
{
    rt::Array<T*>* found = TE::Object::FindObjectsOfType<T>();
    for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
    {
        T* object = (*found)[i];
        if (night_vision::Live(object))
            AttachLight(object->get_transform(), radius);
    }
}

void NightVision::OnGameStateChanged(GameStateChangedEvent event)
{
    if (!m_ready)
        return;
    if (event.state == kStartState)
    {
        if (night_vision::Live(m_vehicleLight))
            m_vehicleLight->SetActiveState(true);
        // Toggle switches the view off here, despite the flag's name, since this runs only while
        // m_isOn is true. It applies to a view that was on when the run began and is still on.
        if (m_resumeOnStart && m_isOn)
        {
            Toggle();
            m_resumeOnStart = false;
        }
        // Coming back from a run changes which lights are on, so the mask needs a new pass. After
        // a Toggle just above, this is a second one.
        if (event.previousState == kRunState)
            RefreshMask(true);
        return;
    }
    if (event.state != kRunState)
        return;
    // The large light belongs to the building area; during a run the lights attached below take
    // its place.
    if (night_vision::Live(m_vehicleLight))
        m_vehicleLight->SetActiveState(false);
    if (m_isOn)
        m_resumeOnStart = true;
    Contraption* vehicle =
        night_vision::Live(m_levelController) ? m_levelController->get_ContraptionRunning() : nullptr;
    if (night_vision::Live(vehicle))
    {
        // The lights are children of the parts, so they travel with the vehicle.
        if (BasePart* key = vehicle->FindPartOfType10(); night_vision::Live(key))
            AttachLight(key->get_transform(), 0.0f);
        if (BasePart* lamp = vehicle->FindPartByType(kLampPartType); night_vision::Live(lamp))
        {
            // A lamp part without a child of that name gets no light.
            if (TE::Transform* child = lamp->get_transform()->Find(rt::StringNew(kLampChildName)))
                AttachLight(child, 0.0f);
        }
    }
    LightEvery<GoalTrigger>(kLargeObjectLight);
    LightEvery<CarrierTarget>(kLargeObjectLight);
    LightEvery<PressureSwitch>(kLargeObjectLight);
    LightEvery<CollectibleObject>(kSmallObjectLight);
    // Comes after all the attaching, and waits for the frame's end so that lights switched on
    // later in this frame are included.
    RefreshMask(true);
}

void NightVision::RegisterClass(rt::Image* image)
{
    using N = NightVision;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // The two materials and the two mask values are public settings; the remaining fields are
    // filled by Awake, SetUp and the state handler and are not serialized.
    rt::ClassBuilder<N, GameBehaviour>(image, game::kGameNamespace, "NightVision", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(N, m_materialOff, Pub)
        .TORVO_RT_FIELD(N, m_materialOn, Pub)
        .TORVO_RT_FIELD(N, m_maskValueOff, Pub)
        .TORVO_RT_FIELD(N, m_maskValueOn, Pub)
        .TORVO_RT_FIELD(N, m_resumeOnStart, Priv)
        .TORVO_RT_FIELD(N, m_ready, Priv)
        .TORVO_RT_FIELD(N, m_isOn, Priv)
        .TORVO_RT_FIELD(N, m_mask, Priv)
        .TORVO_RT_FIELD(N, m_lightPrefab, Priv)
        .TORVO_RT_FIELD(N, m_levelController, Priv)
        .TORVO_RT_FIELD(N, m_vehicleLight, Priv)
        .TORVO_RT_FIELD(N, m_viewObject, Priv)
        .TORVO_RT_FIELD(N, m_overlay, Priv)
        .TORVO_RT_METHOD(N, get_Instance, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(N, Awake)
        .TORVO_RT_METHOD(N, OnDestroy)
        .TORVO_RT_METHOD(N, SetUp)
        .TORVO_RT_METHOD(N, Toggle)
        .TORVO_RT_METHOD(N, RefreshMask)
        .TORVO_RT_METHOD(N, DeferredRefreshRoutine)
        .TORVO_RT_METHOD(N, OnGameStateChanged)
        .TORVO_RT_METHOD(N, get_IsOn);
}

void RegisterNightVisionClasses(rt::Image* image)
{
    DarknessMask::RegisterClass(image);
    NightVision::RegisterClass(image);
}
