/*
 * Handles two trigger volumes that the running vehicle meets. One collects the live parts sharing
 * a power group with the part that touched it, switches off a core part and starts a coroutine to
 * switch it on again. The other checks which part touched it and how far that part lies from a
 * reference part, then plays a pop and adds to the level's count. In both, the trigger callback
 * decides and a hand-written state machine, stepped through MoveNext, does what takes time.
 * Repeated contacts are stopped by the list of caught parts, renewed when a run begins, and by a
 * flag that nothing here clears.
 */
#include "game/level/pickups/LevelPickups.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/Singleton.h"
#include "game/flow/EffectManager.h"
#include "game/level/LevelManager.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/CorePart.h"
#include "game/vehicle/parts/PartRoutine.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
bool Live(TorvoEngine::Object* o)
{
    return TorvoEngine::Object::op_Implicit(o);
}

LevelManager* Level()
{
    return rt::As<LevelManager>(GameBehaviour::get_LevelController());
}

// The re-enable wait of a zone: the delay in game time, then the zone's switched part comes back on.
struct ReenableRoutine : rt::Object
{
    PartDisableZone* m_zone;
    float m_delay;
    // 0 is not started, 1 is waiting, -1 is finished. ReenableLater does not set it, so the new
    // object has to start at 0.
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext()
    {
        if (m_state == 0)
        {
            m_current = rt::NewObject<WaitForSeconds>(m_delay);
            m_state = 1;
            return true;
        }
        if (m_state == 1)
        {
            // Finished is recorded before the call, so a further MoveNext returns false and cannot
            // enable the part twice.
            m_state = -1;
            m_current = nullptr;
            m_zone->Reenable();
        }
        return false;
    }
    rt::Object* get_Current() { return m_current; }
    void Reset() { part_routine::RefuseReset(); }
    // Disposing during the wait drops the re-enable: the next MoveNext finds -1 and does nothing.
    void Dispose() { m_state = -1; }
};

// The pop of a bonus pickup: 34 rounds of swelling and rising, the burst, then the count.
struct PopRoutine : rt::Object
{
    BonusPickup* m_pickup;
    // Runs down from 1 and serves twice: it ends the swelling when it is no longer above 0, and
    // its square sizes each round.
    float m_t;
    GameObject* m_burst;
    // 0 is the start, 1 the swelling, 2 the wait for the burst, -1 finished. The code that creates
    // the routine sets the pickup alone and counts on a start at 0.
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext();
    rt::Object* get_Current() { return m_current; }
    void Reset() { part_routine::RefuseReset(); }
    void Dispose() { m_state = -1; }
};

// The routine structs have rt::Object as their C++ base and no tie to IEnumerator, so the pointer
// goes up to the base first and is then cast to the interface type.
template <class R> rt::IEnumerator* AsEnumerator(R* routine)
{
    return static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine));
}
} // namespace

void FinishPendingUpdate(Contraption* contraption)
{
    // The vehicle's component computation commits within 101 steps or is dropped, the previous
    // components staying; either way the power groups the zone reads are the committed ones.
    Deref(contraption)->FinishComponentRebuild();
}

// --- the part-disabling zone ---

void PartDisableZone::Ctor()
{
    // OnTriggerEnter calls Contains on this list without a null test, so it has to exist before
    // the first contact.
    m_caughtParts = rt::NewObject<rt::List<BasePart*>>();
    GameBehaviour::Ctor();
}

void PartDisableZone::Awake()
{
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &PartDisableZone::OnGameStateChanged>(this));
}

// Builds its handler from the same method and object as Awake, which is what the removal relies on
// to match the earlier registration.
void PartDisableZone::Teardown()
{
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &PartDisableZone::OnGameStateChanged>(this));
}

// A new run starts with an empty list, so parts caught in the last run can be caught again. Other
// state changes leave the list as it is.
void PartDisableZone::OnGameStateChanged(GameStateChangedEvent event)
{
    if (event.state == kRunningState)
        m_caughtParts = rt::NewObject<rt::List<BasePart*>>();
}

// Counts the entries of the list, not distinct parts, and gives 0 while there is no list.
int32_t PartDisableZone::get_CaughtCount()
{
    return m_caughtParts != nullptr ? m_caughtParts->get_Count() : 0;
}

void PartDisableZone::OnTriggerEnter(Collider* collider)
{
    // The part is looked for on the collider's own object alone; a collider on a child object
    // without a BasePart is ignored.
    BasePart* q = Live(collider) ? collider->get_gameObject()->GetComponent<BasePart>() : nullptr;
    // The whole group is listed at the first catch, so when its other parts enter later in the
    // same run they stop here and start no second wait.
    if (!Live(q) || m_caughtParts->Contains(q))
        return;
    // A type-10 part of another class (a plain driver) has no enabled flag to clear.
    if (q->m_partType == vehicle::kTypeDriver && Live(rt::As<CorePart>(q)))
        m_switchedPart = rt::As<CorePart>(q);
    Contraption* running = Deref(Level())->get_ContraptionRunning();
    // Has to come before the scan: the indices compared below are the groups, and a pending
    // computation could still change them.
    FinishPendingUpdate(running);
    rt::List<BasePart*>* parts = running->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* d = parts->get_Item(i);
        // Equal index means same group: if the touching part has index 2, each live part with
        // index 2 is caught, however far it is from the zone.
        if (!Live(d) || d->get_AssignedIndex() != q->get_AssignedIndex())
            continue;
        m_caughtParts->Add(d);
        if (d->m_partType == vehicle::kTypeDriver && Live(rt::As<CorePart>(d)))
            m_switchedPart = rt::As<CorePart>(d);
    }
    m_caughtParts->Add(q);
    // Waits for the scan to end, because the core part may be a different member of the group from
    // the one that touched the zone.
    if (Live(m_switchedPart))
        m_switchedPart->SetEnabled(false);
    const Vector3 at = q->get_transform()->get_position();
    if (Live(m_effect))
    {
        auto* effects = rt::As<EffectManager>(GameBehaviour::get_EffectManager());
        auto* system = m_effect->GetComponent<ParticleSystem>();
        if (Live(effects) && Live(system))
            effects->Spawn(system, true, at.x, at.y, at.z);
    }
    if (Singleton<AchievementManager>::IsInstantiated())
        Singleton<AchievementManager>::get_Instance()->ReportProgress(rt::StringNew(kCaptureAchievement), 100.0f);
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (Live(data) && Live(audio) && Live(data->m_captureSound))
        audio->SpawnAudioSourceAt(data->m_captureSound, collider->get_transform()->get_position());
    // Starts even when no core part was found; Reenable then finds nothing to switch on.
    StartCoroutine(ReenableLater(kDisableSeconds));
}

// Only prepares the routine. The delay begins when the coroutine is first stepped, not when this
// returns.
rt::IEnumerator* PartDisableZone::ReenableLater(float delay)
{
    auto* routine = rt::New<ReenableRoutine>();
    routine->m_zone = this;
    routine->m_delay = delay;
    return AsEnumerator(routine);
}

void PartDisableZone::Reenable()
{
    // The core part may have been destroyed during the wait, so it is tested again here.
    if (Live(m_switchedPart))
        m_switchedPart->SetEnabled(true);
}

// --- the bonus pickup ---

void BonusPickup::OnTriggerEnter(Collider* collider)
{
    if (Live(collider))
        CheckTrigger(collider->get_transform());
}

bool BonusPickup::CheckTrigger(Transform* transform)
{
    rt::String* tag = rt::StringNew(kPartTag);
    Transform* current = transform;
    // Ends at the first tagged ancestor, but only while the pickup is unused. Once m_triggered is
    // set the condition holds for every object, so the climb runs past the root and returns false,
    // which is how a second pop is refused.
    while (!current->get_gameObject()->CompareTag(tag) || m_triggered)
    {
        current = current->get_parent();
        if (!Live(current))
            return false;
    }
    BasePart* part = current->GetComponent<BasePart>();
    // Only the nearest tagged object is judged; a refusal does not move on to a higher one. A
    // tagged object without a BasePart passes.
    if (Live(part) && part->m_partType >= 1 && part->m_partType <= 3)
        return false;
    Contraption* running = Deref(Level())->get_ContraptionRunning();
    BasePart* reference = Deref(running)->get_GoalTarget();
    // Until the key part is home the reference is the key part itself.
    if (!Live(reference))
        reference = running->FindPartOfType10();
    // Measured between the touching part and the reference part, not from the pickup. An offset of
    // (0, 2, 0) has length 2 and passes; (2, 1, 0) is about 2.24 and is refused. A refusal leaves
    // m_triggered clear, so a later contact may succeed.
    const Vector3 d = current->get_position() - Deref(reference)->get_transform()->get_position();
    if (d.get_magnitude() > kReach)
        return false;
    // Set before the coroutine starts, so contacts during the pop are turned away while the object
    // still exists.
    m_triggered = true;
    auto* routine = rt::New<PopRoutine>();
    routine->m_pickup = this;
    StartCoroutine(AsEnumerator(routine));
    return true;
}

bool PopRoutine::MoveNext()
{
    Transform* t = m_pickup->get_transform();
    switch (m_state)
    {
    case 0:
    {
        auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
        GameAudioManager* audio = GameAudioManager::get_Instance();
        // The sound is optional: without it the pop still runs and still counts.
        if (Live(data) && Live(audio) && Live(data->m_bonusPopSound))
            audio->Play(rt::As<AudioClip>(data->m_bonusPopSound));
        // The fall-through makes the first round of growth happen in this same call, with no wait
        // before it.
        m_t = 1.0f;
        m_state = 1;
        [[fallthrough]];
    }
    case 1:
        if (m_t > 0.0f)
        {
            // Growth is quick at first and fades: 0.1 at t = 1, about 0.094 at 0.97, almost
            // nothing at 0.01 in round 34. The sum is about 1.16, added to each axis of the scale
            // and to the height.
            const float grow = 0.1f * m_t * m_t;
            t->set_localScale(t->get_localScale() + Vector3{grow, grow, grow});
            t->set_position(t->get_position() + Vector3{0.0f, grow, 0.0f});
            m_t -= BonusPickup::kStep;
            m_current = rt::NewObject<WaitForSeconds>(BonusPickup::kStep);
            return true;
        }
        {
            // The pickup is only hidden here. Its object must last through the burst, because the
            // next MoveNext reads its transform again.
            Component* renderer = m_pickup->get_CachedRenderer();
            if (Live(renderer))
                rt::Cast<Renderer>(renderer)->set_enabled(false);
            auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
            GameObject* prefab = Live(data) ? data->m_bonusBurst : nullptr;
            m_burst = Live(prefab) ? rt::As<GameObject>(TorvoEngine::Object::Instantiate(
                                         prefab, t->get_position(), Quaternion::get_identity()))
                                   : nullptr;
            // Having no prefab is accepted and simply shows no burst; a prefab that yields no
            // object raises an exception.
            if (Live(prefab) && !Live(m_burst))
                rt::RaiseNullReferenceException();
            if (Live(m_burst))
                if (auto* particles = m_burst->GetComponent<ParticleSystem>(); Live(particles))
                    particles->Play();
            m_current = rt::NewObject<WaitForSeconds>(BonusPickup::kBurstSeconds);
            m_state = 2;
            return true;
        }
    case 2:
        m_state = -1;
        m_current = nullptr;
        // The count comes last, after at least 34 x 0.03 + 1.5 = 2.52 seconds of waits. A routine
        // disposed before then never adds to it.
        Deref(Level())->AddCollected();
        if (Live(m_burst))
            TorvoEngine::Object::Destroy(m_burst);
        TorvoEngine::Object::Destroy(m_pickup->get_gameObject());
        return false;
    default:
        return false;
    }
}

// Gives the same routine that CheckTrigger starts but leaves m_triggered alone, so a caller that
// runs it directly does not block a later contact from popping the pickup too.
rt::IEnumerator* BonusPickup::PopSequence()
{
    auto* routine = rt::New<PopRoutine>();
    routine->m_pickup = this;
    return AsEnumerator(routine);
}

// --- registration ---

void PartDisableZone::RegisterClass(rt::Image* image)
{
    using Z = PartDisableZone;
    constexpr uint32_t T = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    rt::ClassBuilder<Z, GameBehaviour>(image, game::kGameNamespace, "PartDisableZone", T)
        .TORVO_RT_FIELD(Z, m_effect, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(Z, m_caughtParts, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(Z, m_switchedPart, rt::FieldAttr::Private)
        .constructor<&Z::Ctor>()
        .TORVO_RT_METHOD(Z, Awake)
        .TORVO_RT_METHOD(Z, OnDestroy)
        .TORVO_RT_METHOD(Z, Teardown)
        .TORVO_RT_METHOD(Z, OnGameStateChanged)
        .TORVO_RT_METHOD(Z, OnTriggerEnter)
        .TORVO_RT_METHOD(Z, ReenableLater)
        .TORVO_RT_METHOD(Z, get_CaughtCount);
    // The lambda lists the fields particular to this routine; m_state and m_current are not among
    // them.
    part_routine::RegisterClass<ReenableRoutine>(
        image, "PartDisableZoneReenableRoutine",
        [](auto& b)
        {
            b.TORVO_RT_FIELD(ReenableRoutine, m_zone, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(ReenableRoutine, m_delay, rt::FieldAttr::Private);
        });
}

void BonusPickup::RegisterClass(rt::Image* image)
{
    using B = BonusPickup;
    constexpr uint32_t T = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "BonusPickup", T)
        .TORVO_RT_FIELD(B, m_triggered, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(B, OnTriggerEnter)
        .TORVO_RT_METHOD(B, CheckTrigger)
        .TORVO_RT_METHOD(B, PopSequence);
    part_routine::RegisterClass<PopRoutine>(image, "BonusPickupPopRoutine",
                                            [](auto& b)
                                            {
                                                b.TORVO_RT_FIELD(PopRoutine, m_pickup, rt::FieldAttr::Private)
                                                    .TORVO_RT_FIELD(PopRoutine, m_t, rt::FieldAttr::Private)
                                                    .TORVO_RT_FIELD(PopRoutine, m_burst,
                                                        rt::FieldAttr::Private);
                                            });
}

void RegisterLevelPickupClasses(rt::Image* image)
{
    PartDisableZone::RegisterClass(image);
    BonusPickup::RegisterClass(image);
}
