/*
 * Turns a press into a grapple shot and runs the rope through its states, with the head itself
 * reporting nothing but that it has stuck. OnAssembledBody creates the head and calls BuildJoint,
 * which leaves it hidden in Ready. Launch moves on to Flying; from there FixedUpdate makes the
 * moves to Attached, PullingBack, Resetting and back to Ready, while OnPressBody can cut a flight
 * or a hold short. Update only draws the arm between the two current positions. m_state, m_joint
 * and the launch, release and reset times are shared by these methods, so the head must exist
 * before a state other than Ready is entered.
 */
#include "game/vehicle/parts/GrapplePart.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Joints.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/core/Singleton.h"
#include "game/level/LevelManager.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
// The tag the running vehicle's parts carry: the head does not stick to them.
constexpr const char* kVehicleTag = "Contraption";
} // namespace

// --- the head ---

void GrappleHead::Release()
{
    auto* body = GetComponent<Rigidbody>();
    if (Object::op_Implicit(body))
        body->set_constraints(static_cast<RigidbodyConstraints>(56));
    // A repeated call finds no joint and changes nothing more, which matters because the pull-back
    // calls this in each step that it pulls. A contact in between can stick the head again, and
    // the next call undoes it.
    if (Object::op_Implicit(m_attachJoint))
        Object::Destroy(m_attachJoint);
    m_attachJoint = nullptr;
    m_attached = false;
}

// The first contact wins: until Release clears m_attached, later ones make no second joint, since
// m_attachJoint can hold just one. An object with a null tag passes the tag test and is stuck to.
void GrappleHead::OnCollisionEnter(Collision* collision)
{
    GameObject* other = collision != nullptr ? collision->get_gameObject() : nullptr;
    if (m_attached || !Object::op_Implicit(other))
        return;
    rt::String* tag = other->get_tag();
    if (tag != nullptr && rt::StringToUtf8(tag) == kVehicleTag)
        return;
    AttachTo(other);
}

void GrappleHead::AttachTo(GameObject* other)
{
    auto* joint = get_gameObject()->AddComponent<FixedJoint>();
    auto* body = other != nullptr ? other->GetComponent<Rigidbody>() : nullptr;
    Deref(joint)->set_connectedBody(Object::op_Implicit(body) ? body : nullptr);
    // Release needs this reference to destroy the joint. The grapple gets no callback; its
    // FixedUpdate polls the flag through IsAttached while Flying.
    m_attachJoint = joint;
    m_attached = true;
}

// --- the grapple ---

void GrapplePart::Ctor()
{
    // Negative means not computed yet; BuildJoint fills it in from the head's body.
    m_headSolverIterations = -1;
    m_canLaunch = true;
    m_pullBackTime = 4.0f;
    m_flightTime = 2.5f;
    // Given in the part's own axes. Launch turns it into world space and normalizes it, so its
    // length does not change the shot.
    m_launchDirection = Vector3{1.0f, 0.0f, 0.0f};
    // Slot 0 acts as a switch in OnAssembledBody: while it is empty, glue does not restrict the
    // launch.
    m_frontFilter = rt::NewArray<rt::Object*>(32);
    m_connectorVisuals = rt::NewArray<GameObject*>(8);
    m_cooldown = 0.1f;
    BasePart::Ctor();
}

void GrapplePart::OnPartSelectedBody()
{
    BasePart::OnPartSelectedBody();
    SetRotation(0);
}

void GrapplePart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    // Slot i must hold name i, because OnConnectionChangedBody picks pieces by index: 0 to 3 for
    // rotations below 4, 4 to 7 for the rest, with slot 3 also standing for "no neighbour" in
    // both.
    for (int32_t i = 0; i < 8; ++i)
    {
        (*m_connectorVisuals)[i] = FindChildObject(kConnectorNames[i]);
        Deref((*m_connectorVisuals)[i])->SetActive(false);
    }
    m_arm = FindChildObject(kArmName);
    Deref(m_arm)->SetActive(false);
    // Remembered because Update moves the arm in world space, which overwrites its depth, and then
    // restores this value.
    m_armDepth = m_arm->get_transform()->get_localPosition().z;
    m_canRotateDiagonally = true;
    // This child is optional: without it m_readyVisual keeps its old value, and the later uses
    // test whether it is live.
    if (GameObject* ready = FindChildObject(kReadyName))
        m_readyVisual = ready;
    m_isOn = false;
}

void GrapplePart::CreateRigidbodyBody()
{
    if (IsLive(m_readyVisual))
        m_readyVisual->get_transform()->set_localRotation(Quaternion::get_identity());
    get_transform()->set_localRotation(
        Quaternion::AngleAxis(RotationAngle(m_rotation), Vector3::get_forward()));
    BasePart::CreateRigidbodyBody();
    // The body is fetched only after the base call, which is what adds it when it is missing.
    Deref(rt::As<Rigidbody>(GetCachedComponent()))
        ->set_collisionDetectionMode(static_cast<CollisionDetectionMode>(1));
}

void GrapplePart::OnConnectionChangedBody()
{
    Contraption* vehicle = Deref(m_contraption);
    bool n[4];
    // Direction k is counted from the part's own turn, so n[0] is the neighbour ahead of the
    // part's rotation and not a fixed side of the grid.
    for (int32_t k = 0; k < 4; ++k)
        n[k] = vehicle->CanConnectToNeighbour(this, AddRotationSteps(k, m_rotation));
    const bool none = !(n[0] || n[1] || n[2] || n[3]);
    rt::Array<GameObject*>& v = *m_connectorVisuals;
    if (m_rotation < 4)
    {
        // With a neighbour in n[0] alone, only slot 1 is shown; with no neighbour at all, slot 3
        // is shown so the part still has a piece.
        const bool shown[8] = {n[2], n[0], n[1], n[3] || none, false, false, false, false};
        for (int32_t i = 0; i < 8; ++i)
            Deref(v[i])->SetActive(shown[i]);
    }
    else
    {
        // The turned poses use their own four pieces: a neighbour in n[0] alone shows slot 7, and
        // slot 3 appears only when there is none.
        const bool shown[8] = {false, false, false, none, n[2], n[3], n[1], n[0]};
        for (int32_t i = 0; i < 8; ++i)
            Deref(v[i])->SetActive(shown[i]);
    }
    Deref(m_arm)->SetActive(false);
}

void GrapplePart::OnAssembledBody()
{
    Transform* own = get_transform();
    m_head =
        rt::Cast<GameObject>(Object::Instantiate(m_headPrefab, own->get_position(), own->get_rotation()));
    // Body and grip are looked up here because BuildJoint reads m_headBody, and FixedUpdate later
    // relies on both.
    m_headBody = Deref(m_head)->GetComponent<Rigidbody>();
    m_head->get_transform()->set_parent(own);
    m_headGrip = m_head->GetComponent<GrappleHead>();
    m_head->SetActive(true);
    BuildJoint();

    auto* level = rt::As<LevelManager>(get_LevelController());
    Contraption* running = IsLive(level) ? level->get_ContraptionRunning() : nullptr;
    // Without a running vehicle m_canLaunch keeps its value, which Ctor set to true.
    if (!IsLive(running))
        return;
    const int32_t d = GetFacingDirection();
    // Facing 0, 1, 2, 3 means +x, +y, -x, -y: a part in cell (3, 2) facing 1 looks at (3, 3).
    // Other facings give no offset.
    const int32_t dx = d == 0 ? 1 : d == 2 ? -1 : 0;
    const int32_t dy = d == 1 ? 1 : d == 3 ? -1 : 0;
    BasePart* front = running->FindPartAt(m_coordX + dx, m_coordY + dy);
    // Glue alone does not block the shot. It takes glue, a filled slot 0 and a front cell that is
    // empty or holds a part of another type than kPushableWhenGlued.
    if (!running->get_GlueEnabled())
        m_canLaunch = true;
    else if ((*m_frontFilter)[0] == nullptr)
        m_canLaunch = true;
    else
        m_canLaunch = IsLive(front) && front->m_partType == kPushableWhenGlued;
}

void GrapplePart::BuildJoint()
{
    Deref(m_head)->SetActive(true);
    // The joint is reused when there is one, since this runs on assembly and again after each
    // shot, and a second joint would bind the head twice.
    m_joint = m_head->GetComponent<ConfigurableJoint>();
    if (!IsLive(m_joint))
        m_joint = m_head->AddComponent<ConfigurableJoint>();
    ConfigurableJoint* joint = Deref(m_joint);
    joint->set_projectionMode(static_cast<JointProjectionMode>(1));
    // While x and y are Free the limit set below does not hold the head, so it can fly out.
    // LimitRope switches them to Limited once the head has stuck.
    joint->set_xMotion(ConfigurableJointMotion::Free);
    joint->set_yMotion(ConfigurableJointMotion::Free);
    joint->set_zMotion(ConfigurableJointMotion::Locked);
    joint->set_linearLimit(SoftJointLimit{m_maxLength, 1.0f, 0.0f});
    joint->set_linearLimitSpring(SoftJointLimitSpring{m_spring, kRopeDamper});
    joint->set_connectedBody(rt::As<Rigidbody>(GetCachedComponent()));
    joint->set_enablePreprocessing(false);
    Deref(m_arm)->SetActive(false);
    IgnoreHeadCollisions();
    Transform* head = m_head->get_transform();
    head->set_position(get_transform()->get_position());
    head->set_rotation(get_transform()->get_rotation());
    // Scaled once and kept, as a rebuild would otherwise scale the raised value again: 6
    // iterations become 9 (9.6 cut off), and a second pass would make them 14.
    if (m_headSolverIterations < 0)
        m_headSolverIterations = static_cast<int32_t>(
            static_cast<float>(Deref(m_headBody)->get_solverIterations()) * kSolverFactor);
    Deref(m_headBody)->set_solverIterations(m_headSolverIterations);
    m_state = Ready;
    // Switched off last, after the joint and the pose are set up; Launch switches it on again.
    m_head->SetActive(false);
}

void GrapplePart::IgnoreHeadCollisions()
{
    // Repeated in each physics step as well as in BuildJoint, so the exclusion is renewed after
    // the head has been switched off and on.
    IgnoreCollisionsWith(m_head);
}

float GrapplePart::GetHeadDistance()
{
    // Straight-line distance, not the joint's limit, so it can differ from the rope length while
    // the rope stretches or hangs slack. Needs m_head.
    return (m_head->get_transform()->get_position() - get_transform()->get_position()).get_magnitude();
}

void GrapplePart::PlaySoundAtPart(GameObject* sound)
{
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (IsLive(audio))
        audio->SpawnAudioSourceAt(sound, get_transform()->get_position());
}

int32_t GrapplePart::MapConnectionCode(int32_t code)
{
    return code == 1 ? 2 : code == 4 ? 1 : 0;
}

void GrapplePart::Launch()
{
    m_state = Flying;
    m_isOn = true;
    Deref(m_arm)->SetActive(true);
    auto* data = rt::As<GameData>(get_GameData());
    if (data != nullptr)
        PlaySoundAtPart(data->m_grappleLaunchSound);
    m_launchTime = Time::get_time();
    Transform* own = get_transform();
    const Vector3 dir = own->TransformDirection(m_launchDirection);
    Transform* head = Deref(m_head)->get_transform();
    head->set_parent(own);
    // The head goes back to the part before it is switched on, so each shot starts there wherever
    // the last one ended.
    head->set_position(own->get_position());
    head->set_rotation(own->get_rotation());
    m_head->SetActive(true);
    if (IsLive(m_readyVisual))
        m_readyVisual->SetActive(false);
    // The direction has length 1, so the impulse is 20 for any launch direction; a head of mass 2
    // would gain a speed of 10.
    Deref(m_headBody)->AddForce(dir.get_normalized() * kLaunchImpulse, ForceMode::Impulse);
}

void GrapplePart::OnPressBody()
{
    const float now = Time::get_time();
    // m_isOn stays true from Launch until Resetting, so this branch is closed during a shot. With
    // the default cooldown, a reset at time 10.0 lets a press fire after 10.1.
    if (!m_isOn && CanBeActivated() && now - m_resetTime > m_cooldown)
    {
        Launch();
        return;
    }
    // Presses during the cooldown, the pull-back or the reset end here without effect.
    if (m_state != Flying && m_state != Attached)
        return;
    auto* data = rt::As<GameData>(get_GameData());
    if (data != nullptr)
        PlaySoundAtPart(data->m_grappleReleaseSound);
    m_state = PullingBack;
    Contraption* vehicle = Deref(m_contraption);
    // Cleared before AnyPartFlagSet is asked below; the part's own flag would otherwise block its
    // own release. A flag still set for another part means the vehicle is still held, and the
    // release does not count.
    vehicle->SetPartFlag(false, GetInstanceID());
    m_releaseTime = now;
    if (!Singleton<AchievementManager>::IsInstantiated() || !vehicle->IsAttachedToCore(this, nullptr) ||
        vehicle->AnyPartFlagSet())
        return;
    auto* body = rt::As<Rigidbody>(GetCachedComponent());
    // Either direction counts: -4 passes, while exactly 3 does not. Written as a negated test, it
    // also turns away a NaN speed.
    if (!IsLive(body) || !(std::fabs(body->get_velocity().x) > kSwingSpeed))
        return;
    // The counter belongs to the vehicle, so releases of several grapples add up. From 0, the
    // first counted release reports only the first achievement; the next one, with no ground
    // contact between, can report the second too.
    vehicle->set_SharedCounter(vehicle->get_SharedCounter() + 1);
    AchievementManager* achievements = Singleton<AchievementManager>::get_Instance();
    achievements->ReportProgress(rt::StringNew(kFirstAchievement), 100.0f);
    BasePart* wide = vehicle->FindAnyPartOfType(kSecondAchievementType);
    if (vehicle->get_SharedCounter() >= 2 && IsLive(wide) && vehicle->IsAttachedToCore(wide, nullptr))
        achievements->ReportProgress(rt::StringNew(kSecondAchievement), 100.0f);
}

void GrapplePart::StopReel()
{
    GameAudioManager* audio = GameAudioManager::get_Instance();
    // Runs in each pull-back step and also when no reel sound was ever made, so both objects are
    // checked first.
    if (IsLive(m_reelSound) && IsLive(audio))
        audio->StopLoop(m_reelSound);
}

void GrapplePart::SetRopeLimit(float limit)
{
    // The limit is a value: it is read, changed in one member and written back, which keeps the
    // other settings made in BuildJoint.
    SoftJointLimit l = m_joint->get_linearLimit();
    l.set_limit(limit);
    m_joint->set_linearLimit(l);
}

void GrapplePart::LimitRope()
{
    // From here the limit set by SetRopeLimit takes hold in the x-y plane; BuildJoint frees both
    // axes again for the next shot.
    m_joint->set_zMotion(ConfigurableJointMotion::Locked);
    m_joint->set_xMotion(ConfigurableJointMotion::Limited);
    m_joint->set_yMotion(ConfigurableJointMotion::Limited);
}

void GrapplePart::FixedUpdate()
{
    IgnoreHeadCollisions();
    const float now = Time::get_time();
    auto* data = rt::As<GameData>(get_GameData());
    switch (m_state)
    {
    case Ready:
        // The activeSelf test makes the ready sound play once per reset, because the visual is
        // switched on in the same step.
        if (IsLive(m_readyVisual) && !m_readyVisual->get_activeSelf() && now - m_resetTime > m_cooldown)
        {
            if (data != nullptr)
                PlaySoundAtPart(data->m_grappleReadySound);
            m_readyVisual->SetActive(true);
        }
        break;
    case Flying:
        // Tested before range and time, so a head that sticks in the very step it runs out of
        // either still counts as attached.
        if (IsLive(m_headGrip) && m_headGrip->IsAttached())
        {
            m_state = Attached;
            m_attachLength = GetHeadDistance();
            GameAudioManager* audio = GameAudioManager::get_Instance();
            if (data != nullptr && IsLive(audio))
            {
                audio->SpawnAudioSourceAt(data->m_grappleAttachSound,
                                          m_head->get_transform()->get_position());
                m_reelSound = audio->GetOrCreateSourceObject(data->m_grappleReelSound, get_transform());
            }
            // The rope starts at the present distance, so sticking does not tug at the vehicle;
            // the Attached state shortens it from there.
            SetRopeLimit(m_attachLength);
        }
        else if (GetHeadDistance() > m_maxLength || now - m_launchTime > m_flightTime)
        {
            if (data != nullptr)
                PlaySoundAtPart(data->m_grappleReleaseSound);
            m_releaseTime = now;
            m_state = PullingBack;
        }
        break;
    case Attached:
    {
        const float d = GetHeadDistance();
        Contraption* vehicle = Deref(m_contraption);
        // Renewed in each step because the part can lose its link to the core while it hangs.
        vehicle->SetPartFlag(vehicle->IsAttachedToCore(this, nullptr), GetInstanceID());
        // Nearer than the shortest rope there is nothing left to reel in: the sound stops and the
        // limit is held at the minimum.
        if (d < m_minLength)
        {
            StopReel();
            if (IsLive(m_joint))
            {
                SetRopeLimit(m_minLength);
                LimitRope();
            }
        }
        else if (IsLive(m_headGrip) && m_headGrip->IsAttached())
        {
            // The snap test alone is in double precision; every force stays in float.
            if (static_cast<double>(d) > static_cast<double>(m_maxLength) * kSnapStretch)
            {
                if (data != nullptr)
                    PlaySoundAtPart(data->m_grappleSnapSound);
                m_state = PullingBack;
                vehicle->SetPartFlag(false, GetInstanceID());
            }
            else if (IsLive(m_joint))
            {
                LimitRope();
                if (d > m_minLength)
                {
                    // Reeling shortens the limit, not the measured distance, so the rope draws in
                    // steadily even if the vehicle lags behind. At speed 2 and a step of 0.02 s, a
                    // limit of 5 becomes 4.96.
                    float limit =
                        m_joint->get_linearLimit().get_limit() - m_reelSpeed * Time::get_fixedDeltaTime();
                    if (limit < m_minLength)
                    {
                        limit = m_minLength;
                        StopReel();
                    }
                    SetRopeLimit(limit);
                }
            }
        }
        break;
    }
    case PullingBack:
        if (!IsLive(m_joint))
            break;
        StopReel();
        // Pulling ends once the head is within 1 of the part or m_pullBackTime has run out, so a
        // head caught behind something cannot hold up the reset.
        if (now - m_releaseTime < m_pullBackTime && GetHeadDistance() > 1.0f)
        {
            if (IsLive(m_headGrip))
                m_headGrip->Release();
            const Vector3 headAt = m_head->get_transform()->get_position();
            const Vector3 toPart = (get_transform()->get_position() - headAt).get_normalized();
            Rigidbody* head = Deref(m_headBody);
            head->AddForceAtPosition(toPart * kPullForce, headAt, ForceMode::Force);
            // Keeps the speed but turns it straight at the part, so the head does not swing past:
            // velocity (3, 4, 0) with the part toward -x becomes (-5, 0, 0).
            head->set_velocity(toPart * head->get_velocity().get_magnitude());
        }
        else
            m_state = Resetting;
        break;
    case Resetting:
        StopReel();
        m_state = Ready;
        m_isOn = false;
        BuildJoint();
        Deref(m_headBody)->set_velocity(Vector3{0, 0, 0});
        if (IsLive(m_headGrip))
            m_headGrip->Release();
        // Starts the cooldown that both OnPressBody and the ready visual wait for.
        m_resetTime = now;
        break;
    default:
        break;
    }
    // Checked in each state. Reading the contact also clears it, and since the counter is the
    // vehicle's, one grapple doing this resets the count for all of them.
    if (IsLive(m_contraption) && m_contraption->get_AttachedGroundContact())
    {
        m_contraption->set_AttachedGroundContact(false);
        m_contraption->set_SharedCounter(0);
    }
}

void GrapplePart::Update()
{
    BasePart::Update();
    // In Ready the head is hidden and there is no rope to draw.
    if (m_state == Ready || !IsLive(GetCachedComponent()) || !IsLive(m_headBody))
        return;
    const Vector3 p = get_transform()->get_position();
    const Vector3 h = m_head->get_transform()->get_position();
    Transform* arm = Deref(m_arm)->get_transform();
    // The line from part to head is passed as the up vector, so the arm's y axis lies along the
    // rope and only its y scale has to follow the length.
    arm->set_rotation(Quaternion::LookRotation(Vector3{0, 0, -1}, h - p));
    const Vector3 scale = arm->get_localScale();
    // For a part at (0, 0) and a head at (4, 0), the y scale becomes 5 and the arm sits at (2, 0).
    arm->set_localScale(Vector3{scale.x, Vector3::Distance(p, h) * 1.25f, scale.z});
    arm->set_position((p + h) * 0.5f);
    // Must follow set_position, which also moved the arm in depth; x and y stay, and z returns to
    // the value saved at initialization.
    const Vector3 local = arm->get_localPosition();
    arm->set_localPosition(Vector3{local.x, local.y, m_armDepth});
}

void GrappleHead::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<GrappleHead, GameBehaviour>(image, game::kGameNamespace, "GrappleHead",
                                                 rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(GrappleHead, m_attached, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(GrappleHead, m_attachJoint, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(GrappleHead, IsAttached)
        .TORVO_RT_METHOD(GrappleHead, Release)
        .TORVO_RT_METHOD(GrappleHead, OnCollisionEnter);
}

void GrapplePart::RegisterClass(rt::Image* image)
{
    using G = GrapplePart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // The quoted names tie the Body methods to the base's virtual calls, so a call to OnPress
    // reaches OnPressBody. StopReel, SetRopeLimit and LimitRope are not registered and can be
    // called from C++ alone.
    rt::ClassBuilder<G, BasePart>(image, game::kGameNamespace, "GrapplePart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(G, m_armDepth, F)
        .TORVO_RT_FIELD(G, m_headSolverIterations, F)
        .TORVO_RT_FIELD(G, m_readyVisual, F)
        .TORVO_RT_FIELD(G, m_arm, F)
        .TORVO_RT_FIELD(G, m_head, F)
        .TORVO_RT_FIELD(G, m_headBody, F)
        .TORVO_RT_FIELD(G, m_headGrip, F)
        .TORVO_RT_FIELD(G, m_headPrefab, F)
        .TORVO_RT_FIELD(G, m_isOn, F)
        .TORVO_RT_FIELD(G, m_canLaunch, F)
        .TORVO_RT_FIELD(G, m_state, F)
        .TORVO_RT_FIELD(G, m_pullBackTime, F)
        .TORVO_RT_FIELD(G, m_flightTime, F)
        .TORVO_RT_FIELD(G, m_launchDirection, F)
        .TORVO_RT_FIELD(G, m_frontFilter, F)
        .TORVO_RT_FIELD(G, m_connectorVisuals, F)
        .TORVO_RT_FIELD(G, m_reelSound, F)
        .TORVO_RT_FIELD(G, m_joint, F)
        .TORVO_RT_FIELD(G, m_launchTime, F)
        .TORVO_RT_FIELD(G, m_releaseTime, F)
        .TORVO_RT_FIELD(G, m_attachLength, F)
        .TORVO_RT_FIELD(G, m_spring, F)
        .TORVO_RT_FIELD(G, m_minLength, F)
        .TORVO_RT_FIELD(G, m_maxLength, F)
        .TORVO_RT_FIELD(G, m_reelSpeed, F)
        .TORVO_RT_FIELD(G, m_cooldown, F)
        .TORVO_RT_FIELD(G, m_resetTime, F)
        .constructor<&G::Ctor>()
        .method<&G::CanBeActivatedBody>("CanBeActivated", V)
        .method<&G::IsToggleBody>("IsToggle", V)
        .method<&G::IsActiveBody>("IsActive", V)
        .method<&G::GetPowerUnitsBody>("GetPowerUnits", V)
        .method<&G::GetFacingDirectionBody>("GetFacingDirection", V)
        .method<&G::InitializeComponentBody>("InitializeComponent", V)
        .method<&G::OnPartSelectedBody>("OnPartSelected", V)
        .method<&G::CreateRigidbodyBody>("CreateRigidbody", V)
        .method<&G::OnConnectionChangedBody>("OnConnectionChanged", V)
        .method<&G::OnAssembledBody>("OnAssembled", V)
        .method<&G::OnPressBody>("OnPress", V)
        .TORVO_RT_METHOD(G, FixedUpdate)
        .TORVO_RT_METHOD(G, Update)
        .TORVO_RT_METHOD(G, BuildJoint)
        .TORVO_RT_METHOD(G, IgnoreHeadCollisions)
        .TORVO_RT_METHOD(G, Launch)
        .TORVO_RT_METHOD(G, GetHeadDistance)
        .TORVO_RT_METHOD(G, PlaySoundAtPart)
        .TORVO_RT_METHOD(G, MapConnectionCode, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void RegisterGrappleClasses(rt::Image* image)
{
    GrappleHead::RegisterClass(image);
    GrapplePart::RegisterClass(image);
}
