/*
 * Runs a fan that pushes rigid bodies along its up axis while they are inside its box trigger.
 * Game state events start, pause and stop it; Update then steps a cycle of off, spin-up, running
 * and spin-down, and beside it a separate sequence of sound stages. The trigger callbacks fill
 * m_bodies and m_pendingParts, and FixedUpdate applies the force, scaled by the m_speed that
 * Update sets. The fan does nothing until TryInitialize succeeds, and the force relies on the axis
 * and far end stored by CacheVolume.
 */
#include "game/level/parts/WindFan.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace
{
// Asks the engine whether the object still exists, which a plain pointer test cannot tell for one
// that has been destroyed.
bool Live(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// A curve of the level data at t; a fan without the curve (or with one of no keys) blows at full
// strength.
bool HasKeys(TE::AnimationCurve* curve)
{
    return curve != nullptr && curve->get_length() > 0;
}

float Sample(TE::AnimationCurve* curve, float t)
{
    return HasKeys(curve) ? curve->Evaluate(t) : 1.0f;
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}
} // namespace

// The range is a squared distance, so 1000 means about 31.6 units. A heard state of -1 means none
// yet, as TryInitialize replays only values from 0 up.
void WindFan::Ctor()
{
    GameBehaviour::Ctor();
    m_soundRangeSquared = 1000.0f;
    m_heardState = -1;
}

// Creates the lists before a trigger or a physics step can use them. The box may be missing; the
// methods that read it then work with a size of zero.
void WindFan::Awake()
{
    m_box = GetComponent<TE::BoxCollider>();
    m_bodies = rt::NewObject<rt::List<TE::Rigidbody*>>();
    m_pendingParts = rt::NewObject<rt::List<BasePart*>>();
    // Ten degrees of turn per unit of speed, applied once per Update.
    m_bladeStep = Vector3{0.0f, 10.0f, 0.0f};
    // The level sends its first states while it wakes, before the fan is ready: the fan listens from
    // here and keeps the last state it heard until it is ready.
    rt::Frame frame;
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &WindFan::OnGameStateChanged>(this));
}

// Makes the first attempt; Update repeats it in each frame until the configuration is ready.
void WindFan::Start()
{
    TryInitialize();
}

// Does its work once and returns at once on later calls. Sound is optional: without the game data
// or audio manager the fan still turns and pushes.
void WindFan::TryInitialize()
{
    // The fan starts once the game's configuration is in.
    if (m_initialized || !GameConfiguration::get_IsReady())
        return;
    // Set before the replay below, since OnGameStateChanged would otherwise only store the state
    // again.
    m_initialized = true;
    m_audio = GameAudioManager::get_Instance();
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    m_loopSound = Live(data) ? data->m_windFanLoop : nullptr;
    // The loop's own configured volume is the level to which the fades rise and from which they
    // fall.
    m_maxVolume = Live(m_audio) && m_loopSound != nullptr ? m_audio->GetSourceVolume(m_loopSound) : 1.0f;
    Init();
    // Only the last state heard is replayed, after Init, because Init leaves the fan paused and
    // the replayed state may release it.
    if (m_heardState >= 0)
        OnGameStateChanged(GameStateChangedEvent{m_heardState, 0});
}

// The handler must name the same method and object as in Awake, or the event manager would keep
// calling a destroyed fan.
void WindFan::OnDestroy()
{
    rt::Frame frame;
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &WindFan::OnGameStateChanged>(this));
    // The spin-down curve is the fan's own: its native keys go with the fan, not at a collection that
    // may never come before the process ends.
    if (m_spinDownCurve != nullptr)
    {
        m_spinDownCurve->Cleanup();
        m_spinDownCurve = nullptr;
    }
}

// Leaves the fan ready but paused until a start, running or resumed state arrives.
void WindFan::Init()
{
    // This head start counts towards the first wait; StartBlowing and StopBlowing both set the
    // timer back to 0.
    m_timer += m_runTime;
    CacheVolume();
    m_paused = true;
    m_spinDownCurve = rt::NewObject<TE::AnimationCurve>();
}

// Stores the axis and the end of the volume so that the force need not read the transform for each
// body. It must run again after the fan or its box has moved, as AimAt does.
void WindFan::CacheVolume()
{
    const Vector3 position = get_transform()->get_position();
    m_axis = get_transform()->get_up();
    const Vector3 centre = Live(m_box) ? m_box->get_center() : Vector3{};
    const float height = Live(m_box) ? m_box->get_size().y : 0.0f;
    // The distance to the box's centre plus half its height: a centre 2 up the axis and a height
    // of 4 put the far end 4 units from the fan.
    m_farEnd = position + m_axis * (centre.get_magnitude() + height * 0.5f);
}

// Maps the game's states to the fan's own. A pause only sets m_paused, so a resume goes on in the
// same phase with the same timers.
void WindFan::OnGameStateChanged(GameStateChangedEvent event)
{
    if (!m_initialized)
    {
        m_heardState = event.state;
        return;
    }
    switch (event.state)
    {
    case kBuildingState:
        StopBlowing();
        // Must follow StopBlowing, which sets the spin-down phase: back in building, the blade is
        // put to its rest pose at once instead of turning out.
        m_phase = kOff;
        if (Live(m_blade))
            m_blade->get_transform()->set_localRotation(TE::Quaternion::get_identity());
        m_paused = true;
        break;
    case kPausedState:
        m_paused = true;
        break;
    case kStartState:
    case kRunningState:
        m_paused = false;
        // An always-on fan skips the delay. The wait itself is counted in Update, which calls
        // StartBlowing when it is over.
        if (!m_alwaysOn && m_startDelay > 0.0f)
            m_phase = kStartDelay;
        else
            StartBlowing();
        if (TE::Camera* camera = GameBehaviour::get_MainCamera(); Live(camera))
            m_camera = camera->get_transform();
        break;
    case kResumedState:
        m_paused = false;
        break;
    default:
        break;
    }
}

// Begins a blow at the spin-up phase, from where Update carries it on. Bodies are pushed as soon
// as m_running is set, with whatever m_speed holds at that moment.
void WindFan::StartBlowing()
{
    // The sound steps begin with the start sound when the camera is near.
    m_soundStage = 0;
    if (CameraInRange() && Live(m_audio))
    {
        auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
        if (Live(data))
            m_audio->SpawnAudioSourceAt(data->m_windFanStart, get_transform()->get_position());
    }
    m_soundStage = 1;
    m_soundTimer = 0.0f;
    m_phase = kSpinUp;
    m_running = true;
    if (Live(m_particles))
    {
        m_particles->Play();
        // StopBlowing switches off only the emission, so it has to be switched on again here
        // besides the Play call.
        m_particles->get_emission().set_enabled(true);
    }
    m_timer = 0.0f;
}

// Ends the push at once by clearing m_running, while blade and sound run out over the following
// updates. Particles already in the air live on, as only the emission stops.
void WindFan::StopBlowing()
{
    m_running = false;
    if (Live(m_particles))
        m_particles->get_emission().set_enabled(false);
    m_phase = kSpinDown;
    m_timer = 0.0f;
    if (m_spinDownCurve == nullptr)
        m_spinDownCurve = rt::NewObject<TE::AnimationCurve>();
    // Two keys lead the turn per update from the current speed down to 0 at kSpinDownTime. The
    // speed is held to the same limit as in Update, so the blade does not jump as it starts to
    // slow.
    auto* keys = rt::NewArray<TE::Keyframe>(2);
    (*keys)[0] = TE::Keyframe::Make(0.0f, std::clamp(m_speed, 0.0f, kMaxBladeSpeed));
    (*keys)[1] = TE::Keyframe::Make(kSpinDownTime, 0.0f);
    m_spinDownCurve->set_keys(keys);
    const float y = Live(m_blade) ? m_blade->get_transform()->get_localEulerAngles().y : 0.0f;
    // The angle left to a pose of 0 or 180 degrees, always at least half a turn when y is 180 or
    // less: y = 90 gives 270 + 180 = 450 and ends at 180, while y = 270 gives 90 and ends at 0.
    m_spinDownAngle = 360.0f - y + (y < 180.0f ? 180.0f : 0.0f);
    // The fade-out of the loop (nothing to fade without one).
    m_soundStage = 3;
    m_soundTimer = 0.0f;
}

// Looks for the main camera again when the stored one is gone. Without a camera it answers false,
// so no sound starts. Comparing squares saves the root.
bool WindFan::CameraInRange()
{
    if (!Live(m_camera))
    {
        TE::Camera* camera = GameBehaviour::get_MainCamera();
        m_camera = Live(camera) ? camera->get_transform() : nullptr;
    }
    if (!Live(m_camera))
        return false;
    return (m_camera->get_position() - get_transform()->get_position()).get_sqrMagnitude() <
           m_soundRangeSquared;
}

// Does nothing without a playing loop, so the callers need not check for one.
void WindFan::SetLoopVolume(float volume)
{
    if (Live(m_loopInstance) && Live(m_audio))
        m_audio->SetSourceVolume(m_loopInstance, volume);
}

// Advances the sound by one frame: stage 1 waits and starts the loop, 2 fades it in, 3 fades it
// out, and 0 is idle. StartBlowing enters at 1 and StopBlowing at 3, whatever stage was under way.
void WindFan::StepSound(float dt)
{
    switch (m_soundStage)
    {
    case 1: // the start sound's half second, then the loop when the camera is near
        m_soundTimer += dt;
        if (m_soundTimer < kLoopDelay)
            return;
        // The range is tested only at this moment; a camera that comes near later does not start
        // the loop during this blow.
        if (CameraInRange() && Live(m_audio) && m_loopSound != nullptr)
            m_loopInstance = m_audio->PlayTracked(m_loopSound, get_transform());
        m_soundStage = 2;
        m_soundTimer = 0.0f;
        // Silenced right after it starts, so that the fade begins from nothing. If no loop was
        // started, stage 2 notices and goes idle.
        SetLoopVolume(0.0f);
        return;
    case 2: // fading in; it ends early when the loop is gone
        if (!Live(m_loopInstance))
        {
            m_soundStage = 0;
            return;
        }
        m_soundTimer += dt;
        if (m_soundTimer >= kFadeInTime)
        {
            SetLoopVolume(m_maxVolume);
            m_soundStage = 0;
            return;
        }
        // Rises in a straight line: halfway through the fade the loop plays at half of
        // m_maxVolume.
        SetLoopVolume(m_soundTimer / kFadeInTime * m_maxVolume);
        return;
    case 3: // fading out, then the loop stops
        if (!Live(m_loopInstance))
        {
            m_loopInstance = nullptr;
            m_soundStage = 0;
            return;
        }
        m_soundTimer += dt;
        if (m_soundTimer < kFadeOutTime)
        {
            SetLoopVolume(m_maxVolume * (1.0f - m_soundTimer / kFadeOutTime));
            return;
        }
        SetLoopVolume(0.0f);
        if (Live(m_audio))
            m_audio->StopTracked(m_loopSound, m_loopInstance);
        // Forgetting the instance turns later SetLoopVolume calls into no-ops.
        m_loopInstance = nullptr;
        m_soundStage = 0;
        return;
    default:
        return;
    }
}

// Steps the sound, then the phase, then the blade. While paused it returns before all three, which
// also halts every timer.
void WindFan::Update()
{
    TryInitialize();
    if (!m_initialized || m_paused)
        return;
    const float dt = TE::Time::get_deltaTime();
    StepSound(dt);
    switch (m_phase)
    {
    case kOff:
        // The timer is tested before it is advanced, here and in the other waits, so a phase ends
        // on the update after its time is reached. A wait of 0 ends on the first update.
        if (m_timer >= m_offTime)
            StartBlowing();
        else
            m_timer += dt;
        break;
    case kStartDelay:
        if (m_timer >= m_startDelay)
            StartBlowing();
        else
            m_timer += dt;
        break;
    case kSpinUp:
        if (m_timer < m_spinUpTime)
        {
            m_timer += dt;
            // A spin-up time of 0 never gets here, so the division is sound. The last step can
            // push p slightly above 1.
            const float p = m_timer / m_spinUpTime;
            // Without a spin-up curve Sample gives 1, and the fan has its full speed from the
            // first step.
            m_speed = m_maxSpeed * Clamp01(Sample(m_spinUpCurve, p));
            SetLoopVolume(p);
        }
        else
        {
            m_phase = kRunning;
            m_timer = 0.0f;
            m_speed = m_maxSpeed;
        }
        break;
    case kSpinDown:
        // The second half of ending a spin-down: the branch below sets the angle to 0 when the
        // blade has settled, and the next update moves on to the off phase.
        if (m_spinDownAngle <= 0.0f || m_running)
        {
            m_phase = kOff;
            m_timer = 0.0f;
            break;
        }
        {
            const float a = m_spinDownCurve->Evaluate(m_timer);
            if (Live(m_blade))
                m_blade->get_transform()->Rotate(Vector3{0.0f, 1.0f, 0.0f} * a);
            m_spinDownAngle -= a;
            // Whichever comes first ends the turn, the angle or the time, since the slowing curve
            // need not cover exactly the angle left.
            if (m_spinDownAngle < kRestAngle || m_timer > kSpinDownTime)
            {
                // The blade rests at the nearer of its two symmetric poses.
                if (Live(m_blade))
                {
                    TE::Transform* blade = m_blade->get_transform();
                    const float y = blade->get_localEulerAngles().y;
                    // Readings from 90 to 270 degrees go to 180 and the rest to 0: a blade at 200
                    // settles at 180, one at 300 at 0.
                    blade->set_localRotation(std::fabs(y - 180.0f) <= 90.0f
                                                 ? TE::Quaternion::Euler(Vector3{0.0f, 180.0f, 0.0f})
                                                 : TE::Quaternion::get_identity());
                }
                m_spinDownAngle = 0.0f;
            }
            m_timer += dt;
        }
        break;
    case kRunning:
        // An always-on fan stays in this phase until a game state stops it.
        if (m_alwaysOn)
            break;
        if (m_timer >= m_runTime)
            StopBlowing();
        else
            m_timer += dt;
        break;
    default:
        break;
    }
    // Skipped during the spin-down, which turns the blade by its own curve.
    if (m_running && Live(m_blade))
        m_blade->get_transform()->Rotate(m_bladeStep * std::clamp(m_speed, 0.0f, kMaxBladeSpeed));
}

// The force at any point, with the box read on each call; FixedUpdate reads the box once and calls
// ForceWithin directly.
Vector3 WindFan::ForceAt(Vector3 point)
{
    const Vector3 size = Live(m_box) ? m_box->get_size() : Vector3{};
    return ForceWithin(point, size.y, size.x);
}

// Splits the point's place into a part along the axis and a part across it, and multiplies the two
// curve values with the speed. With a height of 4 and a width of 2, a point 1 below the far end
// and 0.5 to the side gives along = 0.25 and across = 0.5.
Vector3 WindFan::ForceWithin(Vector3 point, float height, float width)
{
    // The foot of the perpendicular from the point to the fan's axis.
    const Vector3 projection = m_farEnd + m_axis * Vector3::Dot(point - m_farEnd, m_axis);
    // Counted from the far end, so 0 is there and 1 is one box height back towards the fan. A
    // height of 0 gives 0 instead of a division by zero.
    const float along = height > 0.0f ? Clamp01((projection - m_farEnd).get_magnitude() / height) : 0.0f;
    // Runs the other way round from a distance: 1 on the axis, 0 at half the width and beyond. The
    // across curve has to be drawn accordingly.
    const float across =
        width > 0.0f ? std::fabs(Clamp01((point - projection).get_magnitude() / (width * 0.5f)) - 1.0f)
                     : 0.0f;
    return m_axis * (Sample(m_alongCurve, along) * Sample(m_acrossCurve, across) * m_speed);
}

// First moves waiting parts into m_bodies, then pushes each body in that list. The triggers fill
// both lists even while the fan is off, so whatever is already inside is pushed from the first
// running step.
void WindFan::FixedUpdate()
{
    if (!m_running)
        return;
    // Goes backwards because RemoveAt shifts the later items; the indices still to come stay
    // valid. The loop over the bodies does the same.
    for (int32_t i = m_pendingParts->get_Count() - 1; i >= 0; --i)
    {
        BasePart* part = m_pendingParts->get_Item(i);
        if (!Live(part))
        {
            m_pendingParts->RemoveAt(i);
            continue;
        }
        auto* body = rt::As<TE::Rigidbody>(part->GetCachedComponent());
        // A part whose body is already listed needs no second entry, which would double its push.
        if (m_bodies->Contains(body))
        {
            m_pendingParts->RemoveAt(i);
            continue;
        }
        Contraption* vehicle = part->get_Contraption();
        if (!Live(vehicle) || !vehicle->HasJointConnection(part))
            continue; // waits while no joint holds it
        if (Live(body))
            m_bodies->Add(body);
        m_pendingParts->RemoveAt(i);
    }
    // The box is read once a step. Without either curve the force is the same everywhere in the volume:
    // the bodies' positions are not read then.
    const Vector3 size = Live(m_box) ? m_box->get_size() : Vector3{};
    const bool uniform = !HasKeys(m_alongCurve) && !HasKeys(m_acrossCurve);
    const Vector3 uniformForce = m_axis * m_speed;
    for (int32_t i = m_bodies->get_Count() - 1; i >= 0; --i)
    {
        TE::Rigidbody* body = m_bodies->get_Item(i);
        // A body destroyed inside the volume is dropped here, without relying on an exit event for
        // it.
        if (!Live(body))
        {
            m_bodies->RemoveAt(i);
            continue;
        }
        body->AddForce(uniform ? uniformForce : ForceWithin(body->get_position(), size.y, size.x),
                       TE::ForceMode::Force);
    }
}

// True for a part without a vehicle or without a joint. The part itself must not be null, which
// OnTriggerEnter checks first.
bool WindFan::IsDirectlyPushed(BasePart* part)
{
    Contraption* vehicle = part->get_Contraption();
    return !Live(vehicle) || !vehicle->HasJointConnection(part);
}

// Lists the body at once if the object carries the loose tag or its part is held by no joint. A
// jointed part goes through m_pendingParts and is taken up by FixedUpdate.
void WindFan::OnTriggerEnter(TE::Collider* other)
{
    if (!Live(other))
        return;
    auto* part = other->get_gameObject()->GetComponent<BasePart>();
    // Turned into a plain null so that the tests below need only compare the pointer.
    if (!Live(part))
        part = nullptr;
    TE::Rigidbody* body = nullptr;
    if (rt::StringToUtf8(other->get_gameObject()->get_tag()) == kLooseTag)
        body = other->get_attachedRigidbody();
    if (!Live(body) && part != nullptr && IsDirectlyPushed(part))
        body = rt::As<TE::Rigidbody>(part->GetCachedComponent());
    if (Live(body) && !m_bodies->Contains(body))
        m_bodies->Add(body);
    // Added even when its body has just been listed; FixedUpdate then finds the body and drops the
    // entry.
    if (part != nullptr)
        m_pendingParts->Add(part);
}

// Takes the object out of both lists, so a part that leaves while still waiting is not pushed
// later. Removing something that is not listed changes nothing.
void WindFan::OnTriggerExit(TE::Collider* other)
{
    if (!Live(other))
        return;
    auto* part = other->get_gameObject()->GetComponent<BasePart>();
    TE::Rigidbody* body =
        Live(part) ? rt::As<TE::Rigidbody>(part->GetCachedComponent()) : other->get_attachedRigidbody();
    if (Live(body))
        m_bodies->Remove(body);
    if (Live(part))
        m_pendingParts->Remove(part);
}

// Turns the fan about z so that its up axis points at the given point, and stretches the box to
// reach it. Returns the new far end of the volume.
Vector3 WindFan::AimAt(Vector3 point)
{
    TE::Transform* transform = get_transform();
    const Vector3 position = transform->get_position();
    const Vector3 to = point - position;
    // Angle gives no sign, so the side decides it: a point 3 right and 3 up is 45 degrees off and
    // needs a turn of -45, its mirror image on the left +45.
    const float angle = Vector3::Angle(to, Vector3::get_up());
    transform->set_rotation(
        TE::Quaternion::Euler(Vector3{0.0f, 0.0f, point.x > position.x ? -angle : angle}));
    const float d = Vector3::Distance(position, point);
    if (Live(m_box))
    {
        m_box->set_size(Vector3{m_box->get_size().x, d, 0.0f});
        // The midpoint is converted into local space with the rotation set above, so the order
        // matters. At a distance of 4 the centre lies 2 along the axis and the height is 4, which
        // puts the far end on the point.
        m_box->set_center(transform->InverseTransformPoint(position + to.get_normalized() * (d * 0.5f)));
    }
    // Without this the force would still use the old axis and far end.
    CacheVolume();
    return m_farEnd;
}

// The public fields are the fan's settings. Those marked Kept are working state that is not
// serialized, so Awake, TryInitialize and the run itself must fill them.
void WindFan::RegisterClass(rt::Image* image)
{
    using W = WindFan;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t Kept = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<W, GameBehaviour>(image, game::kGameNamespace, "WindFan",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(W, m_blade, P)
        .TORVO_RT_FIELD(W, m_particles, P)
        .TORVO_RT_FIELD(W, m_maxSpeed, P)
        .TORVO_RT_FIELD(W, m_alongCurve, P)
        .TORVO_RT_FIELD(W, m_acrossCurve, P)
        .TORVO_RT_FIELD(W, m_spinUpCurve, P)
        .TORVO_RT_FIELD(W, m_alwaysOn, P)
        .TORVO_RT_FIELD(W, m_startDelay, P)
        .TORVO_RT_FIELD(W, m_spinUpTime, P)
        .TORVO_RT_FIELD(W, m_offTime, P)
        .TORVO_RT_FIELD(W, m_runTime, P)
        .TORVO_RT_FIELD(W, m_soundRangeSquared, P)
        .TORVO_RT_FIELD(W, m_timer, Kept)
        .TORVO_RT_FIELD(W, m_speed, Kept)
        .TORVO_RT_FIELD(W, m_running, Kept)
        .TORVO_RT_FIELD(W, m_paused, Kept)
        .TORVO_RT_FIELD(W, m_bodies, Kept)
        .TORVO_RT_FIELD(W, m_pendingParts, Kept)
        .TORVO_RT_FIELD(W, m_bladeStep, Kept)
        .TORVO_RT_FIELD(W, m_box, Kept)
        .TORVO_RT_FIELD(W, m_loopSound, Kept)
        .TORVO_RT_FIELD(W, m_loopInstance, Kept)
        .TORVO_RT_FIELD(W, m_audio, Kept)
        .TORVO_RT_FIELD(W, m_farEnd, Kept)
        .TORVO_RT_FIELD(W, m_axis, Kept)
        .TORVO_RT_FIELD(W, m_maxVolume, Kept)
        .TORVO_RT_FIELD(W, m_camera, Kept)
        .TORVO_RT_FIELD(W, m_phase, Kept)
        .TORVO_RT_FIELD(W, m_spinDownCurve, Kept)
        .TORVO_RT_FIELD(W, m_spinDownAngle, Kept)
        .TORVO_RT_FIELD(W, m_initialized, Kept)
        .TORVO_RT_FIELD(W, m_soundStage, Kept)
        .TORVO_RT_FIELD(W, m_soundTimer, Kept)
        .TORVO_RT_FIELD(W, m_heardState, Kept)
        .constructor<&W::Ctor>()
        .TORVO_RT_METHOD(W, Awake)
        .TORVO_RT_METHOD(W, Start)
        .TORVO_RT_METHOD(W, OnDestroy)
        .TORVO_RT_METHOD(W, Init)
        .TORVO_RT_METHOD(W, OnGameStateChanged)
        .TORVO_RT_METHOD(W, Update)
        .TORVO_RT_METHOD(W, FixedUpdate)
        .TORVO_RT_METHOD(W, OnTriggerEnter)
        .TORVO_RT_METHOD(W, OnTriggerExit)
        .TORVO_RT_METHOD(W, StartBlowing)
        .TORVO_RT_METHOD(W, StopBlowing)
        .TORVO_RT_METHOD(W, ForceAt)
        .TORVO_RT_METHOD(W, AimAt)
        .TORVO_RT_METHOD(W, IsDirectlyPushed, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(W, get_Phase);
}
