/*
 * Keeps an object hanging still until an active prop reaches the target, then hands that object
 * over to physics. Each change to the building or running state calls ResetTarget, which places
 * the carried object afresh and clears m_struck. While that flag is clear, Update shows the
 * target, keeps its collider on and moves the eye. CheckStrike tests a touching collider against
 * its prop's shape and calls Strike, which sets the flag, and Update then leaves the target hidden
 * until the next reset.
 */
#include "game/level/props/CarrierTarget.h"

#include <limits>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/audio/AudioManager.h"
#include "game/audio/GameSoundTable.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/PropController.h"
#include "game/sprites/SpriteFrameSelector.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/ui/PropTriggerHandler.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// False for a null pointer and also for an object the engine has destroyed, which a plain null
// check would miss.
bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// Gives null for a dead parent or a missing child, so a target lacking some of its parts just goes
// without them.
TE::GameObject* ChildObject(TE::Transform* parent, const char* name)
{
    if (!Alive(parent))
        return nullptr;
    TE::Transform* child = parent->Find(rt::StringNew(name));
    return Alive(child) ? child->get_gameObject() : nullptr;
}

// A kinematic body ignores gravity and forces, which is what holds the carried object in place. An
// object without a body is left alone.
void SetKinematic(TE::GameObject* object, bool kinematic)
{
    if (auto* body = object->GetComponent<TE::Rigidbody>(); Alive(body))
        body->set_isKinematic(kinematic);
}
} // namespace

void CarrierTarget::Ctor()
{
    GameBehaviour::Ctor();
    m_blinkSequence = rt::NewArray<int32_t>(kBlinkLength);
    for (int32_t i = 0; i < kBlinkLength; ++i)
        m_blinkSequence->Data()[i] = kBlinkCodes[i];
}

// Drawn anew at each call, so targets side by side don't keep blinking together.
float CarrierTarget::RandomOpenTime()
{
    return TE::Random::Range(kOpenMin, kOpenMax);
}

// Finds a sphere only, while Start measures whatever collider type is there.
TE::SphereCollider* CarrierTarget::OwnCollider()
{
    return GetComponent<TE::SphereCollider>();
}

void CarrierTarget::Start()
{
    m_transform = get_transform();
    if (TE::GameObject* burst = ChildObject(m_transform, kBurstName))
        m_burst = burst->GetComponent<TE::ParticleSystem>();
    m_holder = ChildObject(m_transform, kHolderName);
    m_visual = ChildObject(m_transform, kVisualName);
    if (Alive(m_visual))
    {
        m_eye = ChildObject(m_visual->get_transform(), kEyeName);
        m_pupil = ChildObject(m_visual->get_transform(), kPupilName);
    }
    if (Alive(m_eye))
        m_eyeSprite = m_eye->GetComponent<SpriteFrameSelector>();
    m_blinkTimer = RandomOpenTime();
    // Added before the collider check below, so a target without a collider still resets with the
    // game state.
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &CarrierTarget::OnGameStateChanged>(this));
    auto* collider = GetComponent<TE::Collider>();
    if (!Alive(collider))
        return;
    // Five points stand for the target's outline: its centre and one at each side. With extents of
    // 0.5, no rotation and no scale, a target at (10, 5) gives (10, 5), (10.5, 5), (9.5, 5), (10,
    // 5.5) and (10, 4.5). They are world positions taken once, so they hold only while the target
    // stays where it started.
    const TE::Vector3 extents = collider->get_bounds().get_extents();
    m_samplePoints = rt::NewObject<rt::List<TE::Vector3>>();
    m_samplePoints->Add(m_transform->get_position());
    m_samplePoints->Add(m_transform->TransformPoint(TE::Vector3{extents.x, 0, 0}));
    m_samplePoints->Add(m_transform->TransformPoint(TE::Vector3{-extents.x, 0, 0}));
    m_samplePoints->Add(m_transform->TransformPoint(TE::Vector3{0, extents.y, 0}));
    m_samplePoints->Add(m_transform->TransformPoint(TE::Vector3{0, -extents.y, 0}));
}

void CarrierTarget::OnDestroy()
{
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &CarrierTarget::OnGameStateChanged>(this));
}

void CarrierTarget::OnGameStateChanged(GameStateChangedEvent event)
{
    if (event.state == kBuildingState)
    {
        ResetTarget();
    }
    else if (event.state == kRunningState)
    {
        ResetTarget();
        auto* level = rt::As<LevelManager>(get_LevelController());
        Contraption* running = Alive(level) ? level->get_ContraptionRunning() : nullptr;
        // The driver is looked up at each run, in the contraption now running. If none is found
        // the old target stays, and Update checks that it is still alive before using it.
        if (BasePart* driver = Alive(running) ? running->FindPartByType(kDriverPartType) : nullptr;
            Alive(driver))
            m_lookTarget = driver->get_gameObject();
    }
}

void CarrierTarget::ResetTarget()
{
    PlaceCarried();
    // Hidden only until the next Update, which turns the visual and the collider on again because
    // m_struck is cleared below.
    if (Alive(m_visual))
        m_visual->SetActive(false);
    if (auto* collider = OwnCollider(); Alive(collider))
        collider->set_enabled(false);
    if (Alive(m_burst))
        m_burst->Stop();
    m_struck = false;
    m_blinkTimer = RandomOpenTime();
}

void CarrierTarget::PlaceCarried()
{
    ClearCarried();
    TE::Transform* own = get_transform();
    // With no prefab set, the target takes over an object already standing in the level; otherwise
    // it makes its own copy.
    if (!Alive(m_carriedPrefab))
    {
        TE::SphereCollider* collider = OwnCollider();
        const float radius = Alive(collider) ? collider->get_radius() : 0.0f;
        const TE::Vector3 forward = own->get_forward();
        const int32_t excluded = TE::LayerMask::NameToLayer(rt::StringNew(kCastExcludedLayer));
        // NameToLayer gives -1 for an unknown name, and shifting by that would be undefined, so
        // the mask then takes all layers. Layer 9, for example, gives every bit set but bit 9.
        const int32_t mask = excluded >= 0 ? ~(1 << excluded) : ~0;
        TE::RaycastHit hit{};
        // The cast starts behind the target because a sphere cast doesn't report colliders it
        // already overlaps at its start. Only the first hit counts: if that is not carriable,
        // nothing is carried.
        if (TE::Physics::SphereCast(own->get_position() - forward * kCastBack, radius, forward, hit,
                                    std::numeric_limits<float>::max(), mask))
        {
            TE::Collider* struck = hit.get_collider();
            // The collider hit may belong to a child, so the marker is searched for up through its
            // parents.
            auto* carriable = Alive(struck) ? struck->GetComponentInParent<CarriableObject>() : nullptr;
            if (Alive(carriable))
            {
                m_carried = carriable->get_gameObject();
                SetKinematic(m_carried, true);
                m_carried->get_transform()->set_rotation(TE::Quaternion::get_identity());
            }
        }
    }
    else
    {
        if (!Alive(m_holder))
            m_holder = ChildObject(own, kHolderName);
        m_carried = rt::As<TE::GameObject>(TE::Object::Instantiate(m_carriedPrefab));
        // The copy goes by the prefab's name, whatever Instantiate called it.
        m_carried->set_name(m_carriedPrefab->get_name());
        TE::Transform* carried = m_carried->get_transform();
        if (Alive(m_holder))
            carried->SetParent(m_holder->get_transform());
        // Must follow SetParent, which keeps the world pose and rewrites the local values to do
        // so.
        carried->set_localScale(TE::Vector3::get_one());
        carried->set_localRotation(TE::Quaternion::get_identity());
        SetKinematic(m_carried, true);
    }
    if (Alive(m_carried))
    {
        auto* collider = m_carried->GetComponent<TE::Collider>();
        // Lowers the object by half its height so that its top meets the target's position: a half
        // height of 0.4 under an upright target at y 5 puts it at y 4.6. Without a collider it
        // sits right at the target.
        const float drop = Alive(collider) ? collider->get_bounds().get_extents().y : 0.0f;
        m_carried->get_transform()->set_position(own->get_position() - own->get_up() * drop);
    }
}

void CarrierTarget::ClearCarried()
{
    // A carried object with this marker survives the reset: neither it nor the holder's children
    // are touched, and m_carried still points to it.
    if (Alive(m_carried) && Alive(m_carried->GetComponent<CarriedObjectKeeper>()))
        return;
    if (Alive(m_carried))
    {
        m_carried->get_transform()->SetParent(nullptr);
        TE::Object::Destroy(m_carried);
    }
    m_carried = nullptr;
    if (!Alive(m_holder))
        m_holder = ChildObject(get_transform(), kHolderName);
    if (!Alive(m_holder))
        return;
    TE::Transform* holder = m_holder->get_transform();
    while (holder->get_childCount() > 0)
    {
        // Destroy acts only later, so detaching the child is what lowers the child count. Without
        // it this loop would never end.
        TE::Transform* child = holder->GetChild(0);
        child->SetParent(nullptr);
        TE::Object::Destroy(child->get_gameObject());
    }
}

void CarrierTarget::Update()
{
    if (m_struck)
        return;
    if (Alive(m_visual))
        m_visual->SetActive(true);
    if (auto* collider = OwnCollider(); Alive(collider))
        collider->set_enabled(true);
    // The pupil's movement also depends on the eye sprite: without one, neither blinking nor
    // looking takes place.
    if (!Alive(m_eyeSprite))
        return;
    Blink(TE::Time::get_deltaTime());
    if (Alive(m_lookTarget) && Alive(m_pupil))
    {
        TE::Vector3 d = m_lookTarget->get_transform()->get_position() - get_transform()->get_position();
        // Caps the offset at length 1, so the pupil never moves further than kPupilReach. An
        // offset of (3, 4, 0) becomes (0.6, 0.8, 0), while a short one of (0.3, 0.4, 0) stays and
        // gives half the reach.
        if (d.get_magnitude() > 1.0f)
            d = d.get_normalized();
        m_pupil->get_transform()->set_localPosition(d * kPupilReach);
    }
}

// Relies on Update having checked m_eyeSprite. Once the timer has run out, one code is taken from
// the sequence, which picks the sprite and sets the timer anew.
void CarrierTarget::Blink(float deltaTime)
{
    m_blinkTimer -= deltaTime;
    if (m_blinkTimer > 0.0f)
    {
        m_eyeSprite->FindSprite(rt::StringNew(kEyeOpen));
        return;
    }
    const int32_t code = m_blinkSequence->Data()[m_blinkIndex];
    if (code == 1)
    {
        m_eyeSprite->FindSprite(rt::StringNew(kEyeHalf));
        m_blinkTimer = kHalfTime;
    }
    else if (code == 2)
    {
        m_eyeSprite->FindSprite(rt::StringNew(kEyeShut));
        m_blinkTimer = kShutTime;
    }
    else
    {
        m_eyeSprite->FindSprite(rt::StringNew(kEyeOpen));
        m_blinkTimer = RandomOpenTime();
    }
    // Wraps to the start after the last code. ResetTarget leaves the index alone, so the sequence
    // goes on from where it was.
    m_blinkIndex = (m_blinkIndex + 1) % m_blinkSequence->Length();
}

void CarrierTarget::CheckStrike(TE::Collider* other)
{
    if (!Alive(other))
        return;
    // The handler leads from a trigger collider to the prop that owns it; colliders without one
    // can't strike the target.
    auto* handler = other->get_gameObject()->GetComponent<PropTriggerHandler>();
    if (!Alive(handler))
        return;
    PropController* prop = handler->get_Owner();
    if (!Alive(prop) || !prop->get_IsActive())
        return;
    const TE::Vector3 own = get_transform()->get_position();
    // A circle's trigger has the shape of its effect, so touching it is enough. A cone needs the
    // tests below, and other shapes never strike.
    if (prop->m_shape == PropController::kCircle)
    {
        Strike();
        return;
    }
    if (prop->m_shape != PropController::kCone)
        return;
    // Close to the prop's centre the cone's direction doesn't matter.
    if ((own - prop->m_colliderCenter).get_magnitude() < prop->m_activeRadius)
    {
        Strike();
        return;
    }
    const TE::Vector3 at = other->get_transform()->get_position();
    const TE::Vector3 apex{at.x, at.y, 0.0f};
    // Angle measures from the axis to one side, so it is compared with half the full opening.
    const float half = prop->m_coneAngle * 0.5f;
    const float reach = prop->m_secondSize + prop->m_margin;
    const TE::Vector3 up = prop->get_transform()->get_up();
    // Either test is enough. With a cone angle of 60, a point 20 degrees off the axis passes at
    // any distance, while one 45 degrees off passes only within reach, such as 1.5 for a second
    // size of 1 and a margin of 0.5.
    auto reaches = [&](TE::Vector3 p)
    { return TE::Vector3::Angle(p - apex, up) < half || (p - apex).get_magnitude() <= reach; };
    // Without sample points the centre alone is tested, flattened to z 0 to lie in the apex's
    // plane.
    if (m_samplePoints == nullptr || m_samplePoints->get_Count() == 0)
    {
        if (reaches(TE::Vector3{own.x, own.y, 0.0f}))
            Strike();
        return;
    }
    // One point inside is enough, and returning there keeps it to one Strike for each call.
    for (int32_t i = 0; i < m_samplePoints->get_Count(); ++i)
        if (reaches(m_samplePoints->get_Item(i)))
        {
            Strike();
            return;
        }
}

void CarrierTarget::Strike()
{
    if (auto* body = Alive(m_carried) ? m_carried->GetComponent<TE::Rigidbody>() : nullptr; Alive(body))
    {
        body->set_isKinematic(false);
        // A body at rest may be asleep and would stay hanging, so it is woken to start falling.
        body->WakeUp();
    }
    const TE::Vector3 at = get_transform()->get_position();
    // Must come before the visual is hidden below, since the sound plays only for a target that is
    // showing.
    if (Alive(m_visual) && m_visual->get_activeSelf())
    {
        auto* data = rt::As<GameData>(get_GameData());
        TE::AudioSource* sound = data != nullptr && data->get_SoundTable() != nullptr
                                     ? data->get_SoundTable()->get_CarrierStrikeSound()
                                     : nullptr;
        if (GameAudioManager* audio = GameAudioManager::get_Instance(); Alive(sound) && Alive(audio))
            audio->SpawnAudioSourceAt(sound->get_gameObject(), at);
    }
    if (Alive(m_visual))
        m_visual->SetActive(false);
    if (auto* collider = OwnCollider(); Alive(collider))
        collider->set_enabled(false);
    if (Alive(m_burst))
        m_burst->Play();
    // From here Update returns early; otherwise it would show the target again in the next frame.
    m_struck = true;
    if (!GameSession::IsInstantiated() || !GameSession::get_Instance()->get_IsMode4())
        return;
    rt::String* key = rt::StringNew(kStrikeCounterKey);
    // A missing counter reads as 0, so the first strike stores 1. The count is saved before it is
    // reported, and so is kept even when there is no achievement manager.
    const int32_t count = GameProgress::GetInt(key, 0, GameProgress::kLocal, nullptr) + 1;
    GameProgress::SetInt(key, count, GameProgress::kLocal);
    if (AchievementManager::IsInstantiated())
        AchievementManager::get_Instance()->ReportProgressIfTracked(
            rt::StringNew(kStrikeAchievement), AchievementCount::Make(count)->Above(), 100.0);
}

// Has no fields: PlaceCarried only asks whether an object has it before taking that object over.
void CarriableObject::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<CarriableObject, TE::MonoBehaviour>(image, game::kGameNamespace, "CarriableObject",
                                                         rt::TypeAttr::Public)
        .constructor<&CarriableObject::Ctor>();
}

// Another marker without fields, whose presence alone makes ClearCarried leave the carried object
// in place.
void CarriedObjectKeeper::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<CarriedObjectKeeper, TE::MonoBehaviour>(image, game::kGameNamespace,
                                                             "CarriedObjectKeeper", rt::TypeAttr::Public)
        .constructor<&CarriedObjectKeeper::Ctor>();
}

// Only m_carriedPrefab is public, and it chooses between the two ways PlaceCarried gets its
// object. The rest is state the target finds or works out itself.
void CarrierTarget::RegisterClass(rt::Image* image)
{
    using C = CarrierTarget;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private;
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "CarrierTarget",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_carriedPrefab, P)
        .TORVO_RT_FIELD(C, m_carried, H)
        .TORVO_RT_FIELD(C, m_holder, H)
        .TORVO_RT_FIELD(C, m_blinkSequence, H)
        .TORVO_RT_FIELD(C, m_blinkIndex, H)
        .TORVO_RT_FIELD(C, m_visual, H)
        .TORVO_RT_FIELD(C, m_eye, H)
        .TORVO_RT_FIELD(C, m_pupil, H)
        .TORVO_RT_FIELD(C, m_lookTarget, H)
        .TORVO_RT_FIELD(C, m_burst, H)
        .TORVO_RT_FIELD(C, m_struck, H)
        .TORVO_RT_FIELD(C, m_eyeSprite, H)
        .TORVO_RT_FIELD(C, m_blinkTimer, H)
        .TORVO_RT_FIELD(C, m_samplePoints, H)
        .TORVO_RT_FIELD(C, m_transform, H)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, Update)
        .TORVO_RT_METHOD(C, OnTriggerEnter)
        .TORVO_RT_METHOD(C, OnTriggerStay)
        .TORVO_RT_METHOD(C, OnDestroy)
        .TORVO_RT_METHOD(C, OnGameStateChanged)
        .TORVO_RT_METHOD(C, ResetTarget)
        .TORVO_RT_METHOD(C, PlaceCarried)
        .TORVO_RT_METHOD(C, ClearCarried)
        .TORVO_RT_METHOD(C, Blink)
        .TORVO_RT_METHOD(C, CheckStrike)
        .TORVO_RT_METHOD(C, Strike)
        .TORVO_RT_METHOD(C, get_IsStruck);
}
