/*
 * Hides pickups already found in the current mode and carries a new find through to its rewards. A
 * collect marks the pickup, plays its effect and sound, sends the event, and then calls
 * OnCollected, which starts the celebration, stores the flag and raises the count. The experience
 * comes last because it compares that raised count with the kind's total. The first kind stays
 * visible for a scale animation run by Update; the second hides at once and can also be reached
 * through a prop's relay. Both kinds share the key building, counting and award helpers, with the
 * progress store as the lasting state.
 */
#include "game/level/pickups/Collectibles.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/audio/ExperienceSystem.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/PropController.h"
#include "game/ui/LevelUtilities.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/PartRoutine.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace collectibles
{
// The engine's own validity test stands in for a null check, because a pointer to a destroyed
// object can still be non-null.
bool Live(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

rt::String* ModeText()
{
    if (!GameSession::IsInstantiated())
        return rt::StringNew("");
    return GameSession::get_Instance()->GetMode4TextOrRandom();
}

// With mode text "L7" and the second kind's suffix this gives "collectible_L7_b". The key is built
// anew for the read at start and for the write on collect, so both must see the same mode text for
// the pickup to come up hidden next time.
rt::String* Key(const char* suffix)
{
    return rt::StringNew(
        (std::string(PrimaryCollectible::kKeyPrefix) + rt::StringToUtf8(ModeText()) + suffix).c_str());
}

// The effect and the pickup sound of a collect, where the pickup is.
void PlayCollect(CollectibleItem* item)
{
    // Effect and sound are guarded separately, so a pickup with no effect still sounds. Both are
    // placed at the pickup's position as objects of their own, not attached to it.
    TE::Transform* t = item->get_transform();
    if (Live(item->m_collectEffect))
        TE::Object::Instantiate(item->m_collectEffect, t->get_position(), t->get_rotation());
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (data != nullptr && Live(audio) && Live(data->m_collectSound))
        audio->SpawnAudioSourceAt(data->m_collectSound, t->get_position());
}

void StartCelebration(CollectibleItem* item, TE::GameObject* prefab)
{
    if (!Live(prefab))
        return;
    // Nothing sets the routine's state here, and MoveNext acts only from states 0 and 1, so the
    // routine depends on being created zeroed.
    auto* routine = rt::New<CelebrationRoutine>();
    routine->m_prefab = prefab;
    // The cast goes through rt::Object because CelebrationRoutine does not derive from IEnumerator
    // in C++.
    item->StartCoroutine(static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine)));
}

// Stores the pickup's flag in this mode, raises the kind's count and reports the kind's achievements;
// answers the new count.
template <class Raise, class Read>
int32_t Count(rt::String* key, Raise raise, Read read, const char* first, const char* const* tracked,
              int32_t trackedCount)
{
    // The raise must come before the read, since the achievements are judged by the new count. The
    // flag goes in first, under the key that Start checks.
    GameProgress::SetBool(key, true, GameProgress::kLocal);
    raise();
    const int32_t count = read();
    if (AchievementManager::IsInstantiated())
    {
        AchievementManager* achievements = AchievementManager::get_Instance();
        // Reported as complete on each collect, not just the first one.
        achievements->ReportProgress(rt::StringNew(first), 100.0);
        // One holder of the count serves all the tracked reports. A count of 15 satisfies limits
        // of 5 and 15 but not one of 30.
        AchievementCount* counted = AchievementCount::Make(count);
        // The achievement table's limit decides each tracked report: reached at a count of at least it.
        for (int32_t i = 0; i < trackedCount; ++i)
            achievements->ReportProgressIfTracked(rt::StringNew(tracked[i]), counted->AtLeast(), 100.0);
    }
    return count;
}

// The experience of a collect: the kind's award, and the completing award once the kind's count (raised
// by the collect) reaches the kind's total.
void AwardExperience(int32_t found, int32_t completed, int32_t count, int32_t total)
{
    if (!ExperienceSystem::IsInstantiated())
        return;
    ExperienceSystem* experience = ExperienceSystem::get_Instance();
    experience->Award(found);
    // Equality gives the completing award to the one collect that lands on the total. With a total
    // of 45, a count of 44 earns the pickup award alone, 45 earns both, and 46 would again earn
    // just the first.
    if (count == total)
        experience->Award(completed);
}
} // namespace collectibles

// The first call hands out the wait and returns true; the call after the wait spawns the object
// and ends the routine.
bool CelebrationRoutine::MoveNext()
{
    if (m_state == 0)
    {
        m_current = rt::NewObject<TE::WaitForSeconds>(0.5f);
        m_state = 1;
        return true;
    }
    if (m_state == 1)
    {
        // The state moves to -1 before the spawn, so any further call returns false without
        // spawning again. Dispose uses the same value to stop a routine early.
        m_state = -1;
        m_current = nullptr;
        // The camera is fetched after the wait, so the object appears relative to where the camera
        // is by then. Camera and prefab are both checked here because either may be gone after
        // half a second. A camera at (3, 2, -10) puts the object at (3, 2, 40), whichever way the
        // camera faces.
        TE::Camera* camera = GameBehaviour::get_MainCamera();
        if (collectibles::Live(camera) && collectibles::Live(m_prefab))
            TE::Object::Instantiate(
                m_prefab, camera->get_transform()->get_position() + TE::Vector3::get_forward() * 50.0f,
                TE::Quaternion::get_identity());
    }
    return false;
}

void CelebrationRoutine::Reset()
{
    part_routine::RefuseReset();
}

// --- the first kind -------------------------------------------------------------------------------------

rt::String* PrimaryCollectible::BuildKeyBody()
{
    return collectibles::Key("");
}

void PrimaryCollectible::Start()
{
    CollectibleItem::Start();
    m_animating = false;
    if (GameProgress::GetBool(BuildKeyBody(), false, GameProgress::kLocal, nullptr))
        SetHidden(true);
}

void PrimaryCollectible::CollectBody()
{
    // The pickup stays visible for the length of the pop, so it can be touched again during that
    // time; this turns such contacts away.
    if (m_collected)
        return;
    m_collected = true;
    m_animating = true;
    m_animTime = 0.0f;
    // The base's finish: the collection's effect and sound, the hiding (after the pop, in Update), the
    // event and OnCollected, which raises the count the completing reward compares.
    collectibles::PlayCollect(this);
    EventManager::Send<CollectibleCollectedEvent>(CollectibleCollectedEvent{});
    OnCollected();
    collectibles::AwardExperience(ExperienceAction::CollectibleFound, ExperienceAction::CollectiblesCompleted,
                                  GameProgress::GetCollectedCountA(), GameProgress::get_CollectibleTotalA());
}

void PrimaryCollectible::OnCollectedBody()
{
    collectibles::StartCelebration(this, m_celebration);
    // The final 4 must match the length of kCountAchievements, as Count receives a bare pointer
    // and cannot check it.
    collectibles::Count(
        BuildKeyBody(), [] { GameProgress::IncrementCollectedCountA(); },
        [] { return GameProgress::GetCollectedCountA(); }, kFirstAchievement, kCountAchievements, 4);
}

void PrimaryCollectible::Update()
{
    if (!m_animating)
        return;
    const float dt = TE::Time::get_deltaTime();
    m_animTime += dt;
    TE::Transform* t = get_transform();
    if (m_animTime < kGrowTime)
        t->set_localScale(t->get_localScale() + TE::Vector3{1.0f, 1.0f, 1.0f} * dt);
    else if (m_animTime < kPopTime)
        t->set_localScale(t->get_localScale() - TE::Vector3{1.0f, 1.0f, 1.0f} * dt);
    else
    {
        SetHidden(true);
        m_animating = false;
    }
}

// --- the second kind ------------------------------------------------------------------------------------

rt::String* SecondaryCollectible::BuildKeyBody()
{
    return collectibles::Key(kKeySuffix);
}

void SecondaryCollectible::Start()
{
    m_propController = get_gameObject()->GetComponent<PropController>();
    CollectibleItem::Start();
    // An array that is already set is kept. Until this has run the field may be null, which
    // SetDisabled allows for.
    if (m_colliders == nullptr)
        m_colliders = get_gameObject()->GetComponents<TE::Collider>();
    if (GameProgress::GetBool(BuildKeyBody(), false, GameProgress::kLocal, nullptr))
        SetHidden(true);
}

void SecondaryCollectible::CollectBody()
{
    if (m_collected || m_disabled)
        return;
    m_collected = true;
    collectibles::PlayCollect(this);
    // There is no animation for this kind, so the hiding happens here and not in an update.
    SetHidden(true);
    if (collectibles::Live(m_propController))
        m_propController->SetActiveState(true);
    EventManager::Send<CollectibleCollectedEvent>(CollectibleCollectedEvent{});
    OnCollected();
    collectibles::AwardExperience(ExperienceAction::SecondCollectibleFound,
                                  ExperienceAction::SecondCollectiblesCompleted, GameProgress::GetCollectedCountB(),
                                  GameProgress::get_CollectibleTotalB());
}

void SecondaryCollectible::OnCollectedBody()
{
    collectibles::StartCelebration(this, m_celebration);
    // Count takes an array of names, so the single achievement is wrapped in one.
    static constexpr const char* kTracked[1] = {kCountAchievement};
    collectibles::Count(
        BuildKeyBody(), [] { GameProgress::IncrementCollectedCountB(); },
        [] { return GameProgress::GetCollectedCountB(); }, kFirstAchievement, kTracked, 1);
}

void SecondaryCollectible::OnTriggerEnter(TE::Collider* other)
{
    // A relay contact ends here even when TryCollect refuses it; it does not fall through to the
    // base's handling, which would skip the reach and build-state checks.
    if (collectibles::Live(other) && collectibles::Live(other->get_gameObject()->GetComponent<PropMessageRelay>()))
    {
        TryCollect(other);
        return;
    }
    CollectibleItem::OnTriggerEnter(other);
}

// Entering is reported once, but a cone may turn or move toward the pickup later, so the test is
// repeated while the contact lasts. Contacts without a relay are ignored here.
void SecondaryCollectible::OnTriggerStay(TE::Collider* other)
{
    if (collectibles::Live(other) && collectibles::Live(other->get_gameObject()->GetComponent<PropMessageRelay>()))
        TryCollect(other);
}

bool SecondaryCollectible::TryCollect(TE::Collider* other)
{
    if (m_disabled || !collectibles::Live(other))
        return false;
    // A controller that is not a LevelManager casts to null and does not block the collect.
    if (auto* level = rt::As<LevelManager>(get_LevelController());
        collectibles::Live(level) && level->get_GameState() == kBuildState)
        return false;
    auto* relay = other->get_gameObject()->GetComponent<PropMessageRelay>();
    if (!collectibles::Live(relay))
        return false;
    PropController* prop = relay->get_Prop();
    if (!collectibles::Live(prop))
        return false;
    // Collect returns nothing, so success is read from the flag changing. A pickup that was
    // already collected answers false.
    const bool before = m_collected;
    if (prop->m_shape == PropController::kCircle)
    {
        Collect();
        return m_collected && !before;
    }
    if (prop->m_shape != PropController::kCone)
        return false;
    const TE::Vector3 at = get_transform()->get_position();
    const TE::Vector3 centre = prop->get_transform()->get_position();
    // A full three-dimensional distance, unlike the flat angle test below. With size 2 and margin
    // 0.5, a pickup 2.4 away is reached and one exactly 2.5 away is not.
    bool reached = (at - centre).get_magnitude() < prop->m_size + prop->m_margin;
    if (!reached)
    {
        // The angle is measured from the contacting collider's position, not the prop's, and z is
        // dropped from both directions. For a cone angle of 60 and an up axis of (0, 1), an offset
        // of (1, 2) lies about 26.6 degrees off and collects; (1, 1) lies 45 degrees off and does
        // not.
        const TE::Vector3 from = other->get_transform()->get_position();
        const TE::Vector3 up = prop->get_transform()->TransformDirection(TE::Vector3{0.0f, 1.0f, 0.0f});
        const TE::Vector3 offset{at.x - from.x, at.y - from.y, 0.0f};
        reached = TE::Vector3::Angle(offset, TE::Vector3{up.x, up.y, 0.0f}) < prop->m_coneAngle * 0.5f;
    }
    if (reached)
        Collect();
    return m_collected && !before;
}

void SecondaryCollectible::SetDisabled(bool disabled)
{
    m_disabled = disabled;
    // Colliders of other shapes keep their state. The null check lets this run before Start has
    // filled the array.
    for (int32_t i = 0; m_colliders != nullptr && i < m_colliders->Length(); ++i)
        if (auto* sphere = rt::As<TE::SphereCollider>((*m_colliders)[i]); collectibles::Live(sphere))
            sphere->set_enabled(!disabled);
    if (collectibles::Live(m_propController))
    {
        // SetActiveState finds m_active holding the opposite of the value it is given: switching
        // the pickup off writes false here and then passes true.
        m_propController->m_active = !disabled;
        m_propController->SetActiveState(disabled);
    }
}

// The Body methods are bound under the virtual names Collect, OnCollected and BuildKey, so calls
// through the base class reach them. A changed name here would break that link without a compile
// error.
void PrimaryCollectible::RegisterClass(rt::Image* image)
{
    using P = PrimaryCollectible;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<P, CollectibleItem>(image, game::kGameNamespace, "PrimaryCollectible",
                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_celebration, F)
        .TORVO_RT_FIELD(P, m_animating, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_animTime, rt::FieldAttr::Private)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, Update)
        .method<&P::CollectBody>("Collect", V)
        .method<&P::OnCollectedBody>("OnCollected", V)
        .method<&P::BuildKeyBody>("BuildKey", V)
        .TORVO_RT_METHOD(P, GetSaveSuffix);
}

void SecondaryCollectible::RegisterClass(rt::Image* image)
{
    using S = SecondaryCollectible;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<S, CollectibleItem>(image, game::kGameNamespace, "SecondaryCollectible",
                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_celebration, F)
        .TORVO_RT_FIELD(S, m_disabled, F)
        .TORVO_RT_FIELD(S, m_colliders, F)
        .TORVO_RT_FIELD(S, m_propController, rt::FieldAttr::Private)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start)
        .method<&S::CollectBody>("Collect", V)
        .method<&S::OnCollectedBody>("OnCollected", V)
        .method<&S::BuildKeyBody>("BuildKey", V)
        .TORVO_RT_METHOD(S, GetSaveSuffix)
        .TORVO_RT_METHOD(S, SetDisabled)
        .TORVO_RT_METHOD(S, OnTriggerEnter)
        .TORVO_RT_METHOD(S, OnTriggerStay)
        .TORVO_RT_METHOD(S, TryCollect);
}

void RegisterCollectibleClasses(rt::Image* image)
{
    PrimaryCollectible::RegisterClass(image);
    SecondaryCollectible::RegisterClass(image);
    part_routine::RegisterClass<CelebrationRoutine>(
        image, "CelebrationRoutine",
        [](auto& b) { b.TORVO_RT_FIELD(CelebrationRoutine, m_prefab, rt::FieldAttr::Private); });
}
