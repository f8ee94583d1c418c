/*
 * Runs an endless camera show of vehicles built from saved layouts. The showcase's Update drives a
 * state machine that spawns a vehicle, eases the camera to its followed part and back home, and
 * asks the vehicle to remove itself after a delay. From then on the vehicle works alone: its own
 * Update takes the parts away and destroys it, so an old vehicle and its successor can exist
 * together. When spawning, the contraption must be set before parts are built, and assembled for
 * the run before they are powered.
 */
#include "game/scenery/Showcase.h"

#include <map>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameConstants.h"
#include "game/core/GameTags.h"
#include "game/flow/EffectManager.h"
#include "game/flow/ViewportController.h"
#include "game/scenery/Interpolation.h"
#include "game/scenery/SceneryConstants.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

using TorvoEngine::GameObject;
using TorvoEngine::Vector3;
namespace TE = TorvoEngine;

namespace
{
float ScreenAspect()
{
    // The casts come before the division because integers would drop the fraction: 1920 / 1080
    // would give 1 instead of about 1.78.
    return static_cast<float>(TE::Screen::get_width()) / static_cast<float>(TE::Screen::get_height());
}

// The quadratic ease-in-out from 0 to 1 over d seconds.
float Ease(float x, float d)
{
    // The curve is slow at both ends: Ease(1, 4) is 0.125, Ease(2, 4) is 0.5 and Ease(3, 4) is
    // 0.875.
    return Interpolation::EaseInOutQuad(x, 0.0f, 1.0f, d);
}

bool Alive(TE::Object* o)
{
    // Asks the engine instead of comparing with nullptr, since a destroyed object can leave a
    // non-null pointer behind.
    return TE::Object::op_Implicit(o);
}

// The vehicle is started outside any level: its assembled parts are powered as a run powers them.
void StartPoweredParts(Contraption* vehicle)
{
    rt::List<BasePart*>* parts = vehicle->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
        if (BasePart* part = parts->get_Item(i); Alive(part) && part->GetPowerUnits() > 0)
            part->SetPowered(true);
}
} // namespace

void ShowcaseVehicle::Ctor()
{
    MonoBehaviour::Ctor();
    partQueue = rt::NewObject<rt::Queue<BasePart*>>();
}

float ShowcaseVehicle::StartX(float screenWidth, float screenHeight)
{
    // At 1920 x 1080 this is -26.67 - 5 = -31.67: half the width of a size-15 view centred on x 0,
    // plus five units of margin.
    return -15.0f * screenWidth / screenHeight - 5.0f;
}

Contraption* ShowcaseVehicle::SpawnContraption(TE::TextAsset* layoutAsset)
{
    layout = layoutAsset;
    TE::Transform* own = get_transform();
    // Only y is taken from the current transform, so the caller must place this object first; x
    // depends on the screen's shape.
    const Vector3 at{
        StartX(static_cast<float>(TE::Screen::get_width()), static_cast<float>(TE::Screen::get_height())),
        own->get_position().y, 0.0f};
    own->set_position(at);
    auto* made = rt::As<GameObject>(
        TE::Object::Instantiate(TE::Deref(gameData)->m_contraptionPrefab, at, TE::Quaternion::get_identity()));
    if (made == nullptr)
        return contraption;
    made->get_transform()->set_parent(own);
    // CreatePart adds parts through this field, so it has to be set before BuildFromLayout runs.
    contraption = made->GetComponent<Contraption>();
    BuildFromLayout(ViewportController::LoadContraptionDataset(layout));
    // Setting up for the run is the vehicle's assembly; starting it powers its parts.
    TE::Deref(contraption)->AssembleForRun();
    StartPoweredParts(contraption);
    return contraption;
}

void ShowcaseVehicle::BuildFromLayout(ContraptionDataset* dataset)
{
    // One choice per part type keeps a vehicle uniform: if the first unit of a type takes variant
    // 2, later units of that type take it too. The map lasts for one build, so the next vehicle
    // draws afresh.
    std::map<int32_t, int32_t> chosen; // part type -> variant index, -1 for the standard part
    rt::List<ContraptionDatasetUnit*>* units = TE::Deref(dataset)->get_Units();
    for (int32_t u = 0; u < units->get_Count(); ++u)
    {
        ContraptionDatasetUnit* unit = units->get_Item(u);
        // Rebuilt for each unit with the same filter and order, so an index stored in chosen still
        // points at the same variant.
        auto* variants = rt::NewList<BasePart*>();
        if (CustomPartSet* set = gameData->GetCustomPartSet(unit->partType); set != nullptr)
            for (int32_t i = 0; i < set->m_variants->get_Count(); ++i)
                if (BasePart* v = set->m_variants->get_Item(i);
                    Alive(v) && (v->m_availableA || v->m_availableB))
                    variants->Add(v);
        BasePart* prefab;
        if (auto found = chosen.find(unit->partType); found != chosen.end())
            prefab = found->second < 0 ? gameData->GetPartPrefab(unit->partType)
                                       : variants->get_Item(found->second);
        else if (TE::Random::Range(0, 100) <= kStandardChance || variants->get_Count() == 0)
        {
            // A draw of 0 to 50, 51 of the 100 values, keeps the standard part. A type without
            // usable variants gets it whatever the draw, so the index draw below has at least one
            // entry to pick from.
            prefab = gameData->GetPartPrefab(unit->partType);
            chosen[unit->partType] = -1;
        }
        else
        {
            const int32_t h = TE::Random::Range(0, variants->get_Count());
            prefab = variants->get_Item(h);
            chosen[unit->partType] = h;
        }
        PlacePart(unit, prefab);
    }
}

void ShowcaseVehicle::PlacePart(ContraptionDatasetUnit* unit, BasePart* prefab)
{
    BasePart* part = CreatePart(unit->x, unit->y, prefab);
    if (part == nullptr)
        return;
    if (unit->flipped)
        part->set_Flipped(true);
    else
        part->SetRotation(unit->rot);
}

// Copies the prefab, initialises the copy and offers it to the contraption at x, y. Getting the
// same part back counts as a refusal: the copy is destroyed, and null tells PlacePart not to
// orient it.
BasePart* ShowcaseVehicle::CreatePart(int32_t x, int32_t y, BasePart* prefab)
{
    auto* made = rt::As<GameObject>(TE::Object::Instantiate(TE::Deref(prefab)->get_gameObject()));
    BasePart* part = TE::Deref(made)->GetComponent<BasePart>();
    TE::Deref(part)->InitializeComponent();
    if (contraption->AddPartAt(x, y, part) == part)
    {
        TE::Object::Destroy(made);
        return nullptr;
    }
    return part;
}

// Only arms the countdown; Update does the waiting. The timer is not reset here, so a second call
// before the delay runs out changes the delay but keeps the time already counted.
void ShowcaseVehicle::ScheduleRemoval(float delay)
{
    removalArmed = true;
    removalDelay = delay;
}

bool ShowcaseVehicle::IsReleasedPart(BasePart* part)
{
    const int32_t base = BasePart::GetBasePartType(TE::Deref(part)->m_partType);
    return base == 1 || base == 9;
}

// Works in two phases that share timer: it first counts up to removalDelay, then paces the removal
// of the queued parts. The second phase begins in the same frame in which the first ends.
void ShowcaseVehicle::Update()
{
    if (removalArmed)
    {
        timer += TE::Time::get_deltaTime();
        if (timer > removalDelay)
        {
            removalArmed = false;
            dismantling = true;
            // The delay's count must not carry over: 4 s left in timer would release about 80
            // parts at once at 0.05 s each.
            timer = 0.0f;
            contraption->DestroyJoints();
            // The released kinds of part (base types 1 and 9) are switched off before the parts are queued.
            rt::List<BasePart*>* parts = contraption->get_Parts();
            auto* copy = rt::NewList<BasePart*>();
            for (int32_t i = 0; i < parts->get_Count(); ++i)
                copy->Add(parts->get_Item(i));
            for (int32_t i = 0; i < copy->get_Count(); ++i)
                if (BasePart* part = copy->get_Item(i); Alive(part) && IsReleasedPart(part))
                    part->SetPowered(false);
            partQueue = rt::NewObject<rt::Queue<BasePart*>>();
            for (int32_t i = 0; i < parts->get_Count(); ++i)
                partQueue->Enqueue(parts->get_Item(i));
        }
    }
    if (!dismantling)
        return;
    if (partQueue->get_Count() == 0)
    {
        dismantling = false;
        TE::Object::Destroy(get_gameObject());
        if (Alive(contraption))
            TE::Object::Destroy(contraption->get_gameObject());
        return;
    }
    timer += TE::Time::get_deltaTime();
    // Catches up after slow frames: a timer at 0.12 releases two parts and keeps 0.02 for the next
    // frame. A part destroyed meanwhile still uses up its 0.05 s.
    while (timer > kPartInterval && partQueue->get_Count() > 0)
    {
        timer -= kPartInterval;
        BasePart* part = partQueue->Dequeue();
        if (!Alive(part))
            continue;
        TE::Transform* t = part->get_transform();
        const Vector3 p = t->get_position();
        if (EffectManager* effects = TE::Object::FindObjectOfType<EffectManager>(); Alive(effects))
            effects->SpawnObject(gameData->m_partRemovalEffect, false, p.x, p.y, p.z);
        t->set_position(p + Vector3{kPartShift, 0.0f, 0.0f});
    }
}

void ContraptionShowcase::Ctor()
{
    MonoBehaviour::Ctor();
    layouts = rt::NewList<TE::TextAsset*>();
}

void ContraptionShowcase::Start()
{
    GameObject* cameraObject = game::FindTagged(game::scenery::kShowcaseCameraTag);
    showcaseCamera = TE::Deref(cameraObject)->GetComponent<TE::Camera>();
    // Taken before Update first moves the camera, because the approaches start from this point and
    // the returns end there.
    home = slerpStart = TE::Deref(showcaseCamera)->get_transform()->get_position();
    rt::Array<TE::Object*>* found =
        TE::Resources::LoadAll(rt::StringNew(game::scenery::kShowcaseLayoutsPath));
    for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
        layouts->Add(rt::As<TE::TextAsset>((*found)[i]));
    Shuffle();
    SpawnNext();
}

// A Fisher-Yates shuffle: place i swaps with a random place from i to the end, itself included, as
// Range leaves out its upper bound. Lists of zero or one entry stay as they are.
void ContraptionShowcase::Shuffle()
{
    const int32_t count = layouts->get_Count();
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        const int32_t j = TE::Random::Range(i, count);
        TE::TextAsset* swap = layouts->get_Item(i);
        layouts->set_Item(i, layouts->get_Item(j));
        layouts->set_Item(j, swap);
    }
}

void ContraptionShowcase::SpawnNext()
{
    if (layouts->get_Count() == 0)
        return;
    auto* made = rt::As<GameObject>(TE::Object::Instantiate(TE::Deref(vehiclePrefab)->get_gameObject()));
    TE::Transform* t = TE::Deref(made)->get_transform();
    // Parent and local position come before SpawnContraption, which takes its height from this
    // object's world position.
    t->set_parent(get_transform());
    t->set_localPosition(Vector3::get_zero());
    vehicle = made->GetComponent<ShowcaseVehicle>();
    contraption = TE::Deref(vehicle)->SpawnContraption(layouts->get_Item(nextLayout));
    BasePart* driver = Alive(contraption) ? contraption->FindPartOfType10() : nullptr;
    followed = Alive(driver) ? driver->get_gameObject() : nullptr;
    // Each layout has its turn before one repeats. The reshuffle can put the layout just shown
    // first, so it may come twice in a row.
    if (++nextLayout >= layouts->get_Count())
    {
        nextLayout = 0;
        Shuffle();
    }
}

Vector3 ContraptionShowcase::GetFollowTarget()
{
    const Vector3 p = TE::Deref(followed)->get_transform()->get_position();
    return Vector3{TE::Mathf::Clamp(p.x, -100.0f, 100.0f), TE::Mathf::Clamp(p.y, -10.0f, 50.0f),
                   showcaseCamera->get_transform()->get_position().z};
}

// Where the camera looks while a vehicle is followed; home once the followed part is gone.
Vector3 ContraptionShowcase::Target()
{
    if (!Alive(followed))
        return home;
    // The weights add up to 1 and make the camera trail the vehicle: with home at x 0, a part at x
    // 30 puts it at 19.98.
    return GetFollowTarget() * 0.666f + home * 0.334f;
}

// Restarts the clock that the eases read. Entering state 3 also records the camera's position and
// size, because the way home needs a fixed starting point while the camera itself moves.
void ContraptionShowcase::SetState(int32_t s)
{
    state = s;
    time = 0.0f;
    if (s == 0)
        followed = nullptr;
    else if (s == 3)
    {
        returnFrom = showcaseCamera->get_transform()->get_position();
        returnSize = showcaseCamera->get_orthographicSize();
        slerpStart = home;
    }
}

void ContraptionShowcase::Update()
{
    const float dt = TE::Time::get_deltaTime();
    time += dt;
    // Counted before the early return below, so the ten-minute interval also runs without layouts
    // or a camera.
    unloadTimer += dt;
    if (unloadTimer > kUnloadInterval)
    {
        unloadTimer = 0.0f;
        // The engine's unloading of unused assets is asked for once its body exists.
        static const bool s_canUnload =
            rt::LookupInternalCall(TE::icall::Name(TE::icall::Id::Resources_UnloadUnusedAssets)) != nullptr;
        if (s_canUnload)
            TE::Resources::UnloadUnusedAssets();
    }
    if (layouts->get_Count() == 0 || !Alive(showcaseCamera))
        return;
    TE::Transform* cam = showcaseCamera->get_transform();
    switch (state)
    {
    case 0:
        if (!Alive(followed))
            SpawnNext();
        else
            SetState(1);
        break;
    case 1:
    {
        // At 2 s the ease is 0.5 and the size 11.5. The target is asked for again each frame, so
        // the camera ends on the moving target and state 2 takes over without a jump.
        const float e = Ease(time, 4.0f);
        cam->set_position(Vector3::Slerp(slerpStart, Target(), e));
        showcaseCamera->set_orthographicSize(TE::Mathf::Lerp(kWideSize, kCloseSize, e));
        if (time > 4.0f)
            SetState(2);
        break;
    }
    case 2:
    {
        if (!Alive(followed))
        {
            SetState(3);
            break;
        }
        cam->set_position(Target());
        showcaseCamera->set_orthographicSize(kCloseSize);
        const float hh = kCloseSize;
        const float hw = kCloseSize * ScreenAspect();
        const Vector3 c = cam->get_position();
        const Vector3 f = followed->get_transform()->get_position();
        // The chase ends when the part comes within five units of the right or top edge, drops
        // below -15, rolls back ten units beyond the start x, or when time or the run is over. At
        // 16:9 the right limit is c.x + 14.22 - 5; with home at x 0 the trailing camera lets the
        // part cross it near x 27.6.
        if (f.x > c.x + hw - 5.0f || f.x < -15.0f * ScreenAspect() - 15.0f || f.y < -15.0f ||
            f.y > c.y + hh - 5.0f || time > kFollowLimit || (Alive(contraption) && contraption->IsRunOver()))
        {
            // The 4 s delay outlasts the 3 s of state 3, so the parts are not taken away while the
            // camera still eases off the vehicle.
            TE::Deref(vehicle)->ScheduleRemoval(kRemovalDelay);
            SetState(3);
        }
        break;
    }
    case 3:
    {
        // Two eases overlap: a moves p along the way home over 4 s, while g shifts the weight from
        // the vehicle to p over 3 s. At the start g is 0 and the camera still follows; at 3 s g is
        // 1 and a is 0.875.
        const float a = Ease(time, 4.0f);
        const float g = Ease(time, 3.0f);
        const Vector3 p = Vector3::Slerp(returnFrom, slerpStart, a);
        showcaseCamera->set_orthographicSize(TE::Mathf::Lerp(returnSize, kWideSize, g));
        const Vector3 q = Alive(followed) ? Target() : p;
        cam->set_position(p * g + q * (1.0f - g));
        if (time > 3.0f)
        {
            // Saved before time is cleared, so that state 4 can finish the last second of the 4 s
            // way home while its own clock starts at 0.
            approachTime = time;
            state = 4;
            time = 0.0f;
            SpawnNext();
        }
        break;
    }
    case 4:
    {
        approachTime += dt;
        const float e = Ease(time, 5.0f);
        const Vector3 i = Vector3::Slerp(slerpStart, Target(), e);
        Vector3 r = i;
        float c = 1.0f;
        // While the way home is unfinished, r continues it from where state 3 stopped and c blends
        // over to the approach: 0 at time 0, 0.5 at 0.5 s, 1 at 1 s. Both finish at about the same
        // moment, so dropping r causes no jump.
        if (approachTime < 4.0f)
        {
            r = Vector3::Slerp(returnFrom, slerpStart, Ease(approachTime, 4.0f));
            c = Ease(TE::Mathf::Clamp(time, 0.0f, 1.0f) * 2.0f, 2.0f);
        }
        showcaseCamera->set_orthographicSize(TE::Mathf::Lerp(kWideSize, kCloseSize, e));
        cam->set_position(i * c + r * (1.0f - c));
        if (time > 5.0f)
            SetState(2);
        break;
    }
    default:
        break;
    }
}

void PingPongMover::Update()
{
    TE::Transform* t = get_transform();
    const Vector3 p = t->get_position();
    // World x comes from the global time, not from where the object started: 10 at 10 s, 8 at 20
    // s, and back at 0 after 28 s.
    t->set_position(Vector3{TE::Mathf::PingPong(TE::Time::get_time(), kLength), p.y, p.z});
}

// The public fields gameData and vehiclePrefab are read by the methods above but not set by them,
// so they must be filled before a vehicle is spawned.
void RegisterShowcaseClasses(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t Pr = rt::FieldAttr::Private;
    constexpr uint32_t S = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    constexpr uint32_t M = rt::MethodAttr::Private;
    using V = ShowcaseVehicle;
    rt::ClassBuilder<V, TE::MonoBehaviour>(image, ns, "ShowcaseVehicle", S)
        .TORVO_RT_FIELD(V, gameData, P)
        .TORVO_RT_FIELD(V, layout, Pr)
        .TORVO_RT_FIELD(V, contraption, Pr)
        .TORVO_RT_FIELD(V, timer, Pr)
        .TORVO_RT_FIELD(V, removalArmed, Pr)
        .TORVO_RT_FIELD(V, removalDelay, Pr)
        .TORVO_RT_FIELD(V, dismantling, Pr)
        .TORVO_RT_FIELD(V, partQueue, Pr)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, SpawnContraption)
        .TORVO_RT_METHOD(V, BuildFromLayout)
        .TORVO_RT_METHOD(V, PlacePart)
        .TORVO_RT_METHOD(V, CreatePart)
        .TORVO_RT_METHOD(V, ScheduleRemoval)
        .TORVO_RT_METHOD(V, Update, M)
        .TORVO_RT_METHOD(V, IsReleasedPart, rt::MethodAttr::Public | rt::MethodAttr::Static);
    using C = ContraptionShowcase;
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, ns, "ContraptionShowcase", S)
        .TORVO_RT_FIELD(C, vehiclePrefab, P)
        .TORVO_RT_FIELD(C, layouts, Pr)
        .TORVO_RT_FIELD(C, nextLayout, Pr)
        .TORVO_RT_FIELD(C, contraption, Pr)
        .TORVO_RT_FIELD(C, vehicle, Pr)
        .TORVO_RT_FIELD(C, time, Pr)
        .TORVO_RT_FIELD(C, showcaseCamera, Pr)
        .TORVO_RT_FIELD(C, followed, Pr)
        .TORVO_RT_FIELD(C, home, Pr)
        .TORVO_RT_FIELD(C, returnSize, Pr)
        .TORVO_RT_FIELD(C, returnFrom, Pr)
        .TORVO_RT_FIELD(C, slerpStart, Pr)
        .TORVO_RT_FIELD(C, state, Pr)
        .TORVO_RT_FIELD(C, approachTime, Pr)
        .TORVO_RT_FIELD(C, unloadTimer, Pr)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Start, M)
        .TORVO_RT_METHOD(C, Update, M)
        .TORVO_RT_METHOD(C, SpawnNext)
        .TORVO_RT_METHOD(C, Shuffle)
        .TORVO_RT_METHOD(C, SetState)
        .TORVO_RT_METHOD(C, GetFollowTarget);
    rt::ClassBuilder<PingPongMover, TE::MonoBehaviour>(image, ns, "PingPongMover", S)
        .constructor<&PingPongMover::Ctor>()
        .TORVO_RT_METHOD(PingPongMover, Update, M);
}
