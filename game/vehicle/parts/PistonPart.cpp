/*
 * Runs a piston head through a cycle of idle, extending and retracting. Assembly creates the head
 * and looks up the neighbour in front of it; a press starts a coroutine whose last step is
 * BeginFiring, which breaks the joints to that neighbour and drives the head out. From then on
 * UpdateHead, called every frame, moves the cycle on by elapsed time and head position, until
 * ResetHead puts everything back to rest. The steps share m_state for the phase and m_firing as
 * the lock against a second shot. The joint, collider and mass settings changed on the way out and
 * back are all undone in ResetHead.
 */
#include "game/vehicle/parts/PistonPart.h"

#include <cmath>
#include <limits>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/PartRoutine.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
void PlayAt(GameObject* sound, Vector3 at)
{
    // Without a live audio manager the sound is skipped, so firing does not depend on audio being
    // present.
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (BasePart::IsLive(audio))
        audio->SpawnAudioSourceAt(sound, at);
}
} // namespace

void PistonPart::Ctor()
{
    // A negative count means not worked out yet; the first ResetHead replaces it with the real
    // number.
    m_solverIterations = -1;
    m_canFire = true;
    m_extendTarget = 2.5f;
    m_sideJitter = 0.01f;
    m_retractTimeout = 1.0f;
    m_extendDuration = 1.0f;
    m_driveSpring = 60.0f;
    m_driveDamper = 3.0f;
    BasePart::Ctor();
}

void PistonPart::OnPartSelectedBody()
{
    BasePart::OnPartSelectedBody();
    // Goes through SetRotation instead of writing m_rotation, so that the visual and its mirroring
    // follow.
    SetRotation(0);
}

void PistonPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    m_band = FindChildObject(kBandName);
    Deref(m_band)->SetActive(false);
    // The band's depth is kept because UpdateHead places the band by world position and has to
    // restore this z afterwards.
    m_bandLocalZ = m_band->get_transform()->get_localPosition().z;
    m_baseVisual = FindChildObject(kVisualName);
    m_firing = false;
}

void PistonPart::SetRotationBody(int32_t rotation)
{
    m_rotation = rotation;
    // Until the rigidbody is created only the visual is turned; the part's own transform is left
    // alone here.
    Deref(m_baseVisual)
        ->get_transform()
        ->set_localRotation(Quaternion::AngleAxis(RotationAngle(rotation), Vector3::get_forward()));
    UpdateMirroring();
}

void PistonPart::CreateRigidbodyBody()
{
    // The turn moves from the visual to the part itself, so that the head and its joint axes
    // follow it. The visual has to be cleared, or it would be turned twice.
    Deref(m_baseVisual)->get_transform()->set_localRotation(Quaternion::get_identity());
    get_transform()->set_localRotation(
        Quaternion::AngleAxis(RotationAngle(m_rotation), Vector3::get_forward()));
    BasePart::CreateRigidbodyBody();
    Deref(rt::As<Rigidbody>(GetCachedComponent()))
        ->set_collisionDetectionMode(CollisionDetectionMode::Discrete);
}

void PistonPart::OnConnectionChangedBody()
{
    if (IsLive(m_band))
        m_band->SetActive(false);
}

ConfigurableJoint* PistonPart::HeadJoint()
{
    // An existing joint is reused, so repeated resets and firings keep working on one joint and do
    // not stack up new ones.
    auto* joint = Deref(m_head)->GetComponent<ConfigurableJoint>();
    return IsLive(joint) ? joint : m_head->AddComponent<ConfigurableJoint>();
}

void PistonPart::ResetHead()
{
    // Brings the head to its rest state, both right after it is created and at the end of each
    // cycle. It has to undo everything that BeginFiring and UpdateHead change, since the next shot
    // starts from these settings.
    Deref(m_head)->SetActive(true);
    ConfigurableJoint* joint = Deref(HeadJoint());
    constexpr float kMaxForce = std::numeric_limits<float>::max();
    joint->set_connectedBody(rt::As<Rigidbody>(GetCachedComponent()));
    joint->set_angularXMotion(ConfigurableJointMotion::Locked);
    joint->set_angularYMotion(ConfigurableJointMotion::Locked);
    joint->set_angularZMotion(ConfigurableJointMotion::Locked);
    // With x, z and all rotation locked, the head can only slide along y. BeginFiring may loosen x
    // for the sideways jitter, and this locks it again.
    joint->set_xMotion(ConfigurableJointMotion::Locked);
    joint->set_zMotion(ConfigurableJointMotion::Locked);
    joint->set_yMotion(ConfigurableJointMotion::Limited);
    joint->set_linearLimit(SoftJointLimit{kTravel, 0.0f, 0.0f});
    // A spring of 0 makes the travel limit hard. BeginFiring gives it a weak spring, because the
    // default target of 2.5 lies beyond the travel of 1.
    joint->set_linearLimitSpring(SoftJointLimitSpring{0.0f, 0.0f});
    // Restores the strong outward drive, which the retraction replaces with a softer one.
    joint->set_yDrive(JointDrive{m_driveSpring, m_driveDamper, kMaxForce});
    joint->set_xDrive(JointDrive{kSideSpring, kSideDamper, kMaxForce});
    joint->set_targetPosition(Vector3{0, 0, 0});
    joint->set_projectionMode(static_cast<JointProjectionMode>(1));
    joint->set_projectionDistance(0.1f);
    joint->set_projectionAngle(0.0f);
    joint->set_enablePreprocessing(false);

    Deref(m_band)->SetActive(false);
    if (IsLive(m_headVisual))
        m_headVisual->SetActive(false);
    IgnoreHeadCollisions();
    Transform* head = m_head->get_transform();
    // A retraction may end by timeout or a little short of the rest point, so the head is snapped
    // back exactly and no offset carries over into the next shot.
    head->set_localPosition(Vector3{0, 0, 0});
    head->set_localRotation(Quaternion::get_identity());
    // Worked out once and then reused. Scaling the body's current value at each reset would make
    // it grow: 6 would become 9, then 14.
    if (m_solverIterations < 0)
        m_solverIterations = static_cast<int32_t>(
            static_cast<float>(Deref(m_headBody)->get_solverIterations()) * kSolverFactor);
    Deref(m_headBody)->set_solverIterations(m_solverIterations);
    // The collider was switched off and the mass cut to 0.01 for the way back; both return to
    // normal here.
    auto* collider = m_head->GetComponent<Collider>();
    if (IsLive(collider))
        collider->set_enabled(true);
    auto* body = m_head->GetComponent<Rigidbody>();
    if (IsLive(body))
        body->set_mass(kHeadMass);
    // The head stays inactive between shots, and BeginFiring activates it again.
    m_state = kIdle;
    m_head->SetActive(false);
}

void PistonPart::AttachHead()
{
    Transform* own = get_transform();
    // The head is created at the part's own pose before it is parented, so it starts out exactly
    // on the part.
    m_head =
        rt::Cast<GameObject>(Object::Instantiate(m_headPrefab, own->get_position(), own->get_rotation()));
    m_headBody = Deref(m_head)->GetComponent<Rigidbody>();
    m_head->get_transform()->set_parent(own);
    m_headVisual = FindChildObject(kVisualName, m_head->get_transform());
    // Runs again now that m_headVisual is known; earlier calls from SetRotation could mirror only
    // the base visual.
    UpdateMirroring();
    m_head->SetActive(true);
    ResetHead();

    auto* level = rt::As<LevelManager>(get_LevelController());
    Contraption* running = IsLive(level) ? level->get_ContraptionRunning() : nullptr;
    // With no running vehicle there is no neighbour to look up, and m_canFire keeps the value it
    // had.
    if (!IsLive(running))
        return;
    // The cell steps are indexed by facing direction: right, up, left, down. Rotation 0 gives
    // direction (0 + 3) % 4 = 3, the cell below; rotation 1 gives 0, the cell to the right.
    static constexpr int32_t kSteps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const int32_t d = GetFacingDirection();
    m_neighbour = running->FindPartAt(m_coordX + kSteps[d][0], m_coordY + kSteps[d][1]);
    if (IsLive(m_neighbour))
        m_neighbourJoints = running->GetAttachedJoints(m_neighbour);
    // Without glue the piston may always fire. With glue it may fire when no live first joint
    // holds the neighbour, since there is nothing to break; otherwise only a neighbour of the one
    // pushable type can be pushed off. The answer is fixed here, at assembly, and read later
    // through CanBeActivated.
    if (!running->get_GlueEnabled())
        m_canFire = true;
    else if (m_neighbourJoints == nullptr || m_neighbourJoints->get_Count() == 0 ||
             !IsLive(m_neighbourJoints->get_Item(0)))
        m_canFire = true;
    else
        m_canFire = IsLive(m_neighbour) && m_neighbour->m_partType == kPushableWhenGlued;
}

void PistonPart::Fire()
{
    // m_firing stays set from BeginFiring until the head is back at rest, so presses during a
    // cycle are ignored.
    if (m_firing || !CanBeActivated())
        return;
    StartCoroutine(FireRoutine(0.0f));
}

rt::IEnumerator* PistonPart::FireRoutine(float delay)
{
    // The step is not set here, so the routine relies on a new object starting out zeroed, 0 being
    // the not started state.
    auto* routine = rt::New<PistonFireRoutine>();
    routine->m_piston = this;
    routine->m_delay = delay;
    return static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine));
}

bool PistonFireRoutine::MoveNext()
{
    // With a delay of 0.5 the first call yields the wait and returns true, and the second fires
    // and returns false. With a delay of 0 the first call fires at once.
    if (m_state == 0 && m_delay > 0.0f)
    {
        m_current = rt::NewObject<WaitForSeconds>(m_delay);
        m_state = 1;
        return true;
    }
    if (m_state == 0 || m_state == 1)
    {
        // The routine is marked done before firing, so a further call falls through to false and
        // cannot fire twice.
        m_state = -1;
        m_current = nullptr;
        m_piston->BeginFiring();
    }
    return false;
}

void PistonFireRoutine::Reset()
{
    part_routine::RefuseReset();
}

void PistonPart::BeginFiring()
{
    // Joints are broken only within one group. The test for a non-negative index keeps two parts
    // that both hold -1 from counting as a match.
    if (IsLive(m_neighbour) && m_assignedIndex >= 0 && m_neighbour->m_assignedIndex == m_assignedIndex &&
        m_neighbourJoints != nullptr)
    {
        for (int32_t i = 0; i < m_neighbourJoints->get_Count(); ++i)
        {
            Component* joint = m_neighbourJoints->get_Item(i);
            Object::Destroy(joint);
            // The engine destroys it at the end of the frame: until then it still answers as alive.
            if (IsLive(joint))
            {
                // The part that carries the joint is told to detach, whichever side of the
                // connection it is on.
                auto* holder = joint->get_gameObject()->GetComponent<BasePart>();
                if (IsLive(holder))
                    holder->Detach(true);
            }
            m_neighbourJoints->set_Item(i, nullptr);
        }
        // The list is left empty, so later shots find nothing to break and just move the head.
        m_neighbourJoints->Clear();
    }
    m_state = kExtending;
    m_firing = true;
    Deref(m_head)->SetActive(true);
    Deref(m_band)->SetActive(true);
    if (IsLive(m_headVisual))
        m_headVisual->SetActive(true);
    // UpdateHead measures the extension from this moment.
    m_extendStartTime = Time::get_time();
    auto* data = rt::As<GameData>(get_GameData());
    if (data != nullptr)
        PlayAt(HasFeature(rt::StringNew(kAltSoundFeature)) ? data->m_pistonExtendSoundAlt
                                                           : data->m_pistonExtendSound,
               get_transform()->get_position());
    ConfigurableJoint* joint = HeadJoint();
    // The head is aimed slightly to a random side: with the default jitter of 0.01, a draw of 0.3
    // gives x = -0.01 and a draw of 0.7 gives 0.01.
    const float side = Random::get_value() < 0.5f ? -1.0f : 1.0f;
    joint->set_targetPosition(Vector3{m_sideJitter * side, m_extendTarget, 0.0f});
    SoftJointLimitSpring spring = joint->get_linearLimitSpring();
    spring.set_spring(kExtendingLimitSpring);
    joint->set_linearLimitSpring(spring);
    // The x axis is locked at rest, so the sideways target has an effect only once x is loosened.
    if (m_sideJitter != 0.0f)
        joint->set_xMotion(ConfigurableJointMotion::Limited);
}

void PistonPart::UpdateHead()
{
    IgnoreHeadCollisions();
    const float now = Time::get_time();
    if (m_state == kRetracting)
    {
        // The retraction ends when its time is up, when the head is within 0.1 of the rest point,
        // or when its local y turns positive. At rotation 0 the piston faces the cell below, so an
        // extended head has a negative y and a positive one means it has passed the rest point.
        const Vector3 local = Deref(m_head)->get_transform()->get_localPosition();
        if (now - m_retractStartTime > m_retractTimeout || local.get_magnitude() < kRestDistance ||
            local.y > 0.0f)
        {
            m_state = kIdle;
            m_firing = false;
            ResetHead();
        }
    }
    else if (m_state == kExtending && now - m_extendStartTime > m_extendDuration)
    {
        // Extension ends by time alone, so a head blocked by an obstacle still turns back after
        // m_extendDuration.
        m_state = kRetracting;
        m_retractStartTime = now;
        auto* data = rt::As<GameData>(get_GameData());
        if (data != nullptr)
            PlayAt(data->m_pistonRetractSound, get_transform()->get_position());
        ConfigurableJoint* joint = HeadJoint();
        joint->set_targetPosition(Vector3{0, 0, 0});
        JointDrive drive = joint->get_yDrive();
        drive.set_positionDamper(kRetractDamper);
        // With the default target of 2.5 the spring is 25, against 60 on the way out.
        drive.set_positionSpring(m_extendTarget * 10.0f);
        joint->set_yDrive(drive);
        // Without a collider and with almost no mass, the returning head neither catches on other
        // parts nor pulls noticeably on its own.
        auto* collider = m_head->GetComponent<Collider>();
        if (IsLive(collider))
            collider->set_enabled(false);
        auto* body = m_head->GetComponent<Rigidbody>();
        if (IsLive(body))
            body->set_mass(kRetractingMass);
    }
    // A cycle that ended just above is already idle and skips this, so the band that ResetHead hid
    // is not moved again.
    if (m_state != kIdle && IsLive(GetCachedComponent()) && IsLive(m_headBody))
    {
        const Vector3 p = get_transform()->get_position();
        const Vector3 h = m_head->get_transform()->get_position();
        Transform* band = Deref(m_band)->get_transform();
        // The band's y axis is turned along the line to the head, its y scale set to the distance
        // and its centre to the midpoint. With the head one unit below the part, the scale is 1
        // and the centre half a unit down.
        band->set_rotation(Quaternion::LookRotation(Vector3{0, 0, -1}, h - p));
        const Vector3 scale = band->get_localScale();
        band->set_localScale(Vector3{scale.x, Vector3::Distance(p, h), scale.z});
        band->set_position((p + h) * 0.5f);
        const Vector3 local = band->get_localPosition();
        band->set_localPosition(Vector3{local.x, local.y, m_bandLocalZ});
    }
}

void PistonPart::IgnoreHeadCollisions()
{
    IgnoreCollisionsWith(m_head);
}

void PistonPart::SetPositionSigns(Transform* t, bool negateX, bool negateY)
{
    // A sign is only ever forced to negative: 0.3 becomes -0.3 and -0.3 stays, so repeated calls
    // do not flip the visual back and forth. A false flag leaves the value as it is.
    const Vector3 p = t->get_localPosition();
    t->set_localPosition(Vector3{negateX ? -std::fabs(p.x) : p.x, negateY ? -std::fabs(p.y) : p.y, p.z});
}

void PistonPart::UpdateMirroring()
{
    if (!m_mirrorVisuals)
        return;
    // Rotation 1 has its own mirroring, with the base flipped in x and the head not flipped; every
    // other rotation leaves the base unflipped and flips the head in y.
    if (m_rotation == 1)
    {
        SetScaleSigns(Deref(m_baseVisual)->get_transform(), true, false);
        if (IsLive(m_headVisual))
            SetScaleSigns(m_headVisual->get_transform(), false, false);
        return;
    }
    SetScaleSigns(Deref(m_baseVisual)->get_transform(), false, false);
    if (IsLive(m_headVisual))
    {
        SetScaleSigns(m_headVisual->get_transform(), false, true);
        SetPositionSigns(m_headVisual->get_transform(), true, false);
    }
}

void PistonPart::RegisterClass(rt::Image* image)
{
    using P = PistonPart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    const char* ns = game::kGameNamespace;
    // Methods ending in Body are registered under the plain virtual names, which is how calls made
    // through the base part reach these overrides.
    rt::ClassBuilder<P, BasePart>(image, ns, "PistonPart", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_bandLocalZ, F)
        .TORVO_RT_FIELD(P, m_solverIterations, F)
        .TORVO_RT_FIELD(P, m_baseVisual, F)
        .TORVO_RT_FIELD(P, m_band, F)
        .TORVO_RT_FIELD(P, m_head, F)
        .TORVO_RT_FIELD(P, m_headBody, F)
        .TORVO_RT_FIELD(P, m_headVisual, F)
        .TORVO_RT_FIELD(P, m_headPrefab, F)
        .TORVO_RT_FIELD(P, m_firing, F)
        .TORVO_RT_FIELD(P, m_canFire, F)
        .TORVO_RT_FIELD(P, m_state, F)
        .TORVO_RT_FIELD(P, m_extendTarget, F)
        .TORVO_RT_FIELD(P, m_sideJitter, F)
        .TORVO_RT_FIELD(P, m_retractTimeout, F)
        .TORVO_RT_FIELD(P, m_extendDuration, F)
        .TORVO_RT_FIELD(P, m_driveSpring, F)
        .TORVO_RT_FIELD(P, m_driveDamper, F)
        .TORVO_RT_FIELD(P, m_mirrorVisuals, F)
        .TORVO_RT_FIELD(P, m_extendStartTime, F)
        .TORVO_RT_FIELD(P, m_retractStartTime, F)
        .TORVO_RT_FIELD(P, m_neighbourJoints, F)
        .TORVO_RT_FIELD(P, m_neighbour, F)
        .constructor<&P::Ctor>()
        .method<&P::InitializeComponentBody>("InitializeComponent", V)
        .method<&P::OnPartSelectedBody>("OnPartSelected", V)
        .method<&P::SetRotationBody>("SetRotation", V)
        .method<&P::CreateRigidbodyBody>("CreateRigidbody", V)
        .method<&P::OnConnectionChangedBody>("OnConnectionChanged", V)
        .method<&P::CanBeActivatedBody>("CanBeActivated", V)
        .method<&P::GetFacingDirectionBody>("GetFacingDirection", V)
        .method<&P::IsToggleBody>("IsToggle", V)
        .method<&P::IsActiveBody>("IsActive", V)
        .method<&P::GetPowerUnitsBody>("GetPowerUnits", V)
        .method<&P::OnAssembledBody>("OnAssembled", V)
        .method<&P::OnPressBody>("OnPress", V)
        .TORVO_RT_METHOD(P, AttachHead)
        .TORVO_RT_METHOD(P, ResetHead)
        .TORVO_RT_METHOD(P, Fire)
        .TORVO_RT_METHOD(P, FireRoutine)
        .TORVO_RT_METHOD(P, UpdateHead)
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, IgnoreHeadCollisions)
        .TORVO_RT_METHOD(P, UpdateMirroring)
        .TORVO_RT_METHOD(P, SetScaleSigns, S)
        .TORVO_RT_METHOD(P, SetPositionSigns, S);
    part_routine::RegisterClass<PistonFireRoutine>(
        image, "PistonFireRoutine",
        [](auto& b)
        {
            // These two fields are added ahead of the step and the yield, in the order in which
            // the struct declares them.
            b.TORVO_RT_FIELD(PistonFireRoutine, m_piston, rt::FieldAttr::Private)
                .TORVO_RT_FIELD(PistonFireRoutine, m_delay, rt::FieldAttr::Private);
        });
}

void RegisterPistonClasses(rt::Image* image)
{
    PistonPart::RegisterClass(image);
}
