/*
 * Plays timed poses, checks level conditions, fills scene components and spawns drifting objects.
 * The sequence player and its routine share m_running: the routine raises it, Stop lowers it, and
 * the routine reads it at the end of a pass. The injectors look up a component by object name and
 * write their fields into it. The spawner hands its speed and half width to the drift component of
 * its copies and becomes their parent, whose x the drift then reads on every update.
 */
#include "game/level/pickups/LevelDecorations.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/GameConstants.h"
#include "game/flow/EpisodeRecord.h"
#include "game/scenery/Parallax.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelObjects.h"
#include "game/scenery/Layouts.h"
#include "game/vehicle/screens/EpisodeView.h"
#include "game/vehicle/parts/PartRoutine.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
// The sequence: step by step, each followed by its wait, the list again while the player runs.
struct PoseSequenceRoutine : rt::Object
{
    PoseSequencePlayer* m_player;
    int32_t m_stepIndex;
    // 0 before the first MoveNext, 1 while steps run, -1 once ended or disposed; nothing leads out
    // of -1.
    int32_t m_state;
    rt::Object* m_current;

    bool MoveNext()
    {
        if (m_state == -1)
            return false;
        if (m_state == 0)
        {
            // Raised by the first MoveNext, not by Play; from then on further Play calls start no
            // second routine until Stop lowers it.
            m_player->m_running = true;
            m_stepIndex = 0;
            m_state = 1;
        }
        // Read again on each call, so a list changed during a wait takes effect at the next step.
        // If it became shorter than the index, the pass counts as finished.
        rt::List<PoseSequenceStep*>* steps = m_player->m_steps;
        const int32_t count = steps != nullptr ? steps->get_Count() : 0;
        // Without a step there is nothing to wait on: restarting the list would spin within one frame.
        if (count == 0)
        {
            m_state = -1;
            m_current = nullptr;
            return false;
        }
        if (m_stepIndex >= count)
        {
            // The routine notices Stop only here. With 3 steps and a Stop during the wait of step
            // 0, resuming still applies steps 1 and 2, then index 3 ends the routine.
            if (!m_player->m_running)
            {
                m_state = -1;
                m_current = nullptr;
                return false;
            }
            m_stepIndex = 0;
        }
        PoseSequenceStep* step = steps->get_Item(m_stepIndex);
        PoseSequencePlayer::ApplyStep(step);
        // A null step changes nothing but still hands back a wait of 0 seconds, so even a list of
        // null steps gives up control after each one.
        m_current = rt::NewObject<WaitForSeconds>(step != nullptr ? step->m_wait : 0.0f);
        ++m_stepIndex;
        return true;
    }
    rt::Object* get_Current() { return m_current; }
    void Reset() { part_routine::RefuseReset(); }
    void Dispose() { m_state = -1; }
};
} // namespace

void PoseSequencePlayer::ApplyStep(PoseSequenceStep* step)
{
    rt::List<PoseSequenceEntry*>* entries = step != nullptr ? step->m_entries : nullptr;
    for (int32_t i = 0; entries != nullptr && i < entries->get_Count(); ++i)
    {
        PoseSequenceEntry* e = entries->get_Item(i);
        if (e == nullptr || !Object::op_Implicit(e->m_target))
            continue;
        GameObject* target = e->m_target->get_gameObject();
        if (!e->m_active)
        {
            // Switching off leaves the target where it is; m_x and m_y are not used.
            target->SetActive(false);
            continue;
        }
        target->SetActive(true);
        const Vector3 at = e->m_target->get_localPosition();
        e->m_target->set_localPosition(Vector3{e->m_x, e->m_y, at.z});
    }
}

void PoseSequencePlayer::Play()
{
    if (!m_running)
        StartCoroutine(RunSequence());
}

rt::IEnumerator* PoseSequencePlayer::RunSequence()
{
    // Calling this applies no step yet; the first MoveNext does, and it also sets the step index.
    auto* routine = rt::New<PoseSequenceRoutine>();
    routine->m_player = this;
    return static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine));
}

bool LevelConditionCheck::Check(int32_t kind, float timer, float limit, int32_t counted, int32_t total)
{
    switch (kind)
    {
    case 0:
        return timer < limit;
    case 1:
    case 2:
    {
        if (total == 0)
            return false;
        // The casts keep the fraction, as 1 / 4 in integers would be 0. Both bounds are strict: 1
        // of 5 (0.2) meets kind 1 but 1 of 4 (0.25) does not; 3 of 4 (0.75) meets kind 2 but 2 of
        // 4 (0.5) does not.
        const float ratio = static_cast<float>(counted) / static_cast<float>(total);
        return kind == 1 ? ratio < 0.25f : ratio > 0.5f;
    }
    default:
        return false;
    }
}

bool LevelConditionCheck::IsMet(int32_t kind)
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    if (!Object::op_Implicit(level))
        return false;
    // Without a list the total is 0, which fails kinds 1 and 2; kind 0 uses only the timer and the
    // limit and can still be met.
    const int32_t total = level->m_scoredObjects != nullptr ? level->m_scoredObjects->get_Count() : 0;
    return Check(kind, level->get_TimerValue(), level->get_ObjectiveTime(), level->m_collectedCount, total);
}

void PoseSequenceEntry::RegisterClass(rt::Image* image)
{
    using E = PoseSequenceEntry;
    rt::ClassBuilder<E>(image, game::kGameNamespace, "PoseSequenceEntry", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, m_target, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(E, m_x, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(E, m_y, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(E, m_active, rt::FieldAttr::Public);
}

void PoseSequenceStep::RegisterClass(rt::Image* image)
{
    using S = PoseSequenceStep;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "PoseSequenceStep", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_entries, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_wait, rt::FieldAttr::Public);
}

void PoseSequencePlayer::RegisterClass(rt::Image* image)
{
    using P = PoseSequencePlayer;
    rt::ClassBuilder<P, MonoBehaviour>(image, game::kGameNamespace, "PoseSequencePlayer",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_steps, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(P, m_running, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, OnEnable)
        .TORVO_RT_METHOD(P, OnDisable)
        .TORVO_RT_METHOD(P, Play)
        .TORVO_RT_METHOD(P, Stop)
        .TORVO_RT_METHOD(P, RunSequence);
    // The routine type is local to this file, so it is registered here along with the player that
    // creates it.
    part_routine::RegisterClass<PoseSequenceRoutine>(
        image, "PoseSequenceRoutine",
        [](auto& b)
        {
            b.TORVO_RT_FIELD(PoseSequenceRoutine, m_player, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(PoseSequenceRoutine, m_stepIndex, rt::FieldAttr::Private);
        });
}

void LevelConditionCheck::RegisterClass(rt::Image* image)
{
    using L = LevelConditionCheck;
    rt::ClassBuilder<L, GameBehaviour>(image, game::kGameNamespace, "LevelConditionCheck",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(L, Check, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(L, IsMet);
}

void EmptyMarker::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<EmptyMarker, MonoBehaviour>(image, game::kGameNamespace, "EmptyMarker",
                                                 rt::TypeAttr::Public | rt::TypeAttr::Serializable);
}

void LevelListInjector::Ctor()
{
    MonoBehaviour::Ctor();
    m_source = nullptr;
    m_items = nullptr;
}

// The component of type T on the scene object of the given name, or null.
template <class T> static T* NamedComponent(const char* name)
{
    GameObject* target = GameObject::Find(rt::StringNew(name));
    if (!Object::op_Implicit(target))
        return nullptr;
    T* component = target->GetComponent<T>();
    // A component that fails the engine's own test becomes a plain null, so the callers can
    // compare with nullptr.
    return Object::op_Implicit(component) ? component : nullptr;
}

GridLayout* LevelListInjector::Inject()
{
    GridLayout* grid = NamedComponent<GridLayout>(kTargetName);
    if (grid == nullptr)
        return nullptr;
    // Both fields are overwritten even when the source is no game object or the list is null. The
    // grid gets the same list, not a copy, so a later change to its contents shows on both sides.
    grid->m_previewPrefab = rt::As<GameObject>(m_source);
    grid->m_items = m_items;
    return grid;
}

void LevelListInjector::RegisterClass(rt::Image* image)
{
    using L = LevelListInjector;
    rt::ClassBuilder<L, MonoBehaviour>(image, game::kGameNamespace, "LevelListInjector",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_source, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_items, rt::FieldAttr::Public)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Start)
        .TORVO_RT_METHOD(L, Inject);
}

void LevelEntriesInjector::Ctor()
{
    MonoBehaviour::Ctor();
    m_levelData = nullptr;
}

EpisodeView* LevelEntriesInjector::Inject()
{
    // Checked before the lookup, so a missing record leaves the levels the view already has.
    if (!Object::op_Implicit(m_levelData))
        return nullptr;
    EpisodeView* view = NamedComponent<EpisodeView>(kTargetName);
    if (view == nullptr)
        return nullptr;
    view->m_levels = m_levelData->get_Levels();
    return view;
}

void LevelEntriesInjector::RegisterClass(rt::Image* image)
{
    using L = LevelEntriesInjector;
    rt::ClassBuilder<L, MonoBehaviour>(image, game::kGameNamespace, "LevelEntriesInjector",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_levelData, rt::FieldAttr::Public)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Start)
        .TORVO_RT_METHOD(L, Inject);
}

void DriftingObject::Ctor()
{
    m_speed = 10.0f;
    m_range = 100.0f;
    GameBehaviour::Ctor();
}

// Multiplying x by the sign lets one pair of tests serve both directions. With parentX 0 and range
// 100, speed 10 and x 100.5 give 100.5 > 100, so x becomes -100; speed -10 and x -100.5 give the
// same product, and x becomes 100.
float DriftingObject::WrapX(float x, float speed, float parentX, float range)
{
    const float s = speed > 0.0f ? 1.0f : speed < 0.0f ? -1.0f : 0.0f;
    if (x * s > parentX + range)
        x = -range * s;
    // The strict test keeps a value that has just wrapped: in the example above -100 < -100 is
    // false, so x is not sent back in the same call.
    if (x * s < parentX - range)
        x = range * s;
    return x;
}

void DriftingObject::Drift()
{
    Transform* t = get_transform();
    // Scaled by the frame time: speed 10 over a frame of 0.02 seconds moves the object 0.2 units.
    const Vector3 p = t->get_position() + t->get_right() * (m_speed * Time::get_deltaTime());
    Transform* parent = t->get_parent();
    const float parentX = Object::op_Implicit(parent) ? parent->get_position().x : 0.0f;
    t->set_position(Vector3{WrapX(p.x, m_speed, parentX, m_range), p.y, p.z});
}

// m_prefabs gets no default: with a count above 0 it has to be filled before Start runs.
void DriftFieldSpawner::Ctor()
{
    m_count = 10;
    m_speed = 10.0f;
    m_halfWidth = 1000.0f;
    m_depth = 100.0f;
    m_halfHeight = 100.0f;
    m_parallax = true;
    m_spawned = rt::NewObject<rt::List<Transform*>>();
    GameBehaviour::Ctor();
}

void DriftFieldSpawner::Start()
{
    // The copies become children of this object, so adding it as the layer takes them along.
    // Without a background in the scene the copies are still made.
    if (m_parallax)
        if (auto* parallax = Object::FindObjectOfType<ParallaxBackground>(); Object::op_Implicit(parallax))
            parallax->AddCustomLayer(ParallaxCustomLayer{get_gameObject(), 1.0f});
    for (int32_t i = 0; i < m_count; ++i)
        SpawnOne();
}

void DriftFieldSpawner::SpawnOne()
{
    // The offset follows the world axes, whatever the spawner's rotation. By default x lies within
    // 1000 and y within 100 to either side, and z runs from 0 to 100.
    const Vector3 offset{Random::Range(-m_halfWidth, m_halfWidth), Random::Range(-m_halfHeight, m_halfHeight),
                         Random::Range(0.0f, m_depth)};
    const Vector3 point = get_transform()->get_position() + offset;
    // Relies on an exclusive upper bound: with 3 prefabs the index has to be 0, 1 or 2. An empty
    // list has no valid index.
    Transform* prefab = Deref(m_prefabs)->get_Item(Random::Range(0, m_prefabs->get_Count()));
    auto* copy = rt::As<Transform>(Object::Instantiate(prefab, point, Quaternion::get_identity()));
    if (Object::op_Implicit(copy))
        if (auto* drifting = copy->GetComponent<DriftingObject>(); Object::op_Implicit(drifting))
        {
            // These replace the prefab's own values. With the defaults, a copy moving straight
            // along x crosses from -1000 to 1000 in 2000 / 10 = 200 seconds.
            drifting->m_speed = m_speed;
            drifting->m_range = m_halfWidth;
        }
    m_spawned->Add(copy);
    // Drift passes the parent's x to the wrap tests, so this link also affects where a copy wraps.
    Deref(copy)->set_parent(get_transform());
}

void DriftingObject::RegisterClass(rt::Image* image)
{
    using D = DriftingObject;
    rt::ClassBuilder<D, GameBehaviour>(image, game::kGameNamespace, "DriftingObject",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_speed, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_range, rt::FieldAttr::Public)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Update)
        .TORVO_RT_METHOD(D, Drift)
        .TORVO_RT_METHOD(D, WrapX, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void DriftFieldSpawner::RegisterClass(rt::Image* image)
{
    using D = DriftFieldSpawner;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<D, GameBehaviour>(image, game::kGameNamespace, "DriftFieldSpawner",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_prefabs, F)
        .TORVO_RT_FIELD(D, m_count, F)
        .TORVO_RT_FIELD(D, m_speed, F)
        .TORVO_RT_FIELD(D, m_halfWidth, F)
        .TORVO_RT_FIELD(D, m_depth, F)
        .TORVO_RT_FIELD(D, m_halfHeight, F)
        .TORVO_RT_FIELD(D, m_parallax, F)
        .TORVO_RT_FIELD(D, m_spawned, rt::FieldAttr::Private)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Start)
        .TORVO_RT_METHOD(D, SpawnOne);
}

void EmptyBehaviour::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<EmptyBehaviour, MonoBehaviour>(image, game::kGameNamespace, "EmptyBehaviour",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(EmptyBehaviour, Start)
        .TORVO_RT_METHOD(EmptyBehaviour, Update);
}

// PoseSequenceRoutine has no line of its own here because PoseSequencePlayer::RegisterClass
// registers it.
void RegisterLevelDecorationClasses(rt::Image* image)
{
    DriftingObject::RegisterClass(image);
    DriftFieldSpawner::RegisterClass(image);
    EmptyBehaviour::RegisterClass(image);
    PoseSequenceEntry::RegisterClass(image);
    PoseSequenceStep::RegisterClass(image);
    PoseSequencePlayer::RegisterClass(image);
    LevelConditionCheck::RegisterClass(image);
    EmptyMarker::RegisterClass(image);
    LevelListInjector::RegisterClass(image);
    LevelEntriesInjector::RegisterClass(image);
}
