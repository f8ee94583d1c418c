/*
 * Runs a vehicle part's face from collisions, a game-state event and the frame update.
 * Initialisation finds the eyes and face among named children, and the update then moves the gaze,
 * blinks, and chooses between the rest and falling faces while the contraption's state flag is
 * set. SetExpression ties an expression to its clip, its sound and the time it began. The timed
 * coroutines raise m_expressionLocked while they wait, which keeps the update from blinking or
 * choosing a face over theirs.
 */
#include "game/vehicle/parts/CharacterPart.h"

#include <cmath>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameTags.h"
#include "game/core/RandomStreams.h"
#include "game/level/creatures/Bird.h"
#include "game/services/BirdEyes.h"
#include "game/sprites/SpriteAnimation.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
// The face clips by expression; empty for the expressions that keep the face's clip.
constexpr const char* kClipNames[CharacterPart::kExpressionCount] = {
    "FaceRest", "FaceGreeting", "", "FaceScared", "", "FaceHurt", "FaceBlink", "", "FaceHappy",
    "FaceSad",  "FaceAngry",    "FaceSurprised", "FaceSleepy"};
} // namespace

rt::String* CharacterPart::GetExpressionClipName(int32_t expression)
{
    // The range test has to come first, as it guards the table read. Numbers out of range and
    // empty names give the same null, so callers need one test only.
    if (expression < 0 || expression >= kExpressionCount || kClipNames[expression][0] == '\0')
        return nullptr;
    return rt::StringNew(kClipNames[expression]);
}

void CharacterPart::InitializeComponentBody()
{
    BasePart::InitializeComponentBody();
    m_expression = kRest;
    Transform* parent = get_transform()->Find(rt::StringNew(kEyesParent));
    // The face is looked up below the eyes, so a part without the eyes child finds neither;
    // m_eyes, m_eyeOffset and m_face then keep what they held.
    Transform* eyes = Object::op_Implicit(parent) ? parent->Find(rt::StringNew(kEyesChild)) : nullptr;
    if (!Object::op_Implicit(eyes))
        return;
    m_eyes = eyes->GetComponent<BirdEyes>();
    m_eyeOffset = eyes->Find(rt::StringNew(kEyeOffsetChild));
    if (Transform* face = eyes->Find(rt::StringNew(kFaceChild)); Object::op_Implicit(face))
        m_face = face->GetComponent<SpriteAnimation>();
}

void CharacterPart::OnCollisionEnter(Collision* collision)
{
    BasePart::OnCollisionEnter(collision);
    const float r = Deref(collision)->get_relativeVelocity().get_magnitude();
    // The two speed tests are independent: an impact at 7 plays the hard and the felt burst, one
    // at 5 only the felt one, and one at exactly 4 neither.
    if (r >= kHardImpactSpeed)
    {
        StartCoroutine(ShowExpressionFor(kHardImpact, 1.0f));
        if (Object::op_Implicit(m_hardImpactParticles))
            m_hardImpactParticles->Play();
        // Another hard impact during the burst starts the full emission time again.
        m_emitTimer = kEmitTime;
    }
    if (r > kImpactSpeed && Object::op_Implicit(m_impactParticles))
        m_impactParticles->Play();
    // This burst depends on the face being shown and not on the impact speed, so even a light
    // touch sets it off.
    if (m_expression == kFalling && Object::op_Implicit(m_expression3Particles))
        m_expression3Particles->Play();
}

void CharacterPart::OnEnable()
{
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &CharacterPart::OnGameStateChanged>(this));
}

void CharacterPart::OnDisable()
{
    // The handler is built from the same method and object as in OnEnable, so that the removal
    // names the listener that was added.
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &CharacterPart::OnGameStateChanged>(this));
}

// Both ends of the change count: reaching state 6 from a state other than 1 brings no greeting.
void CharacterPart::OnGameStateChanged(GameStateChangedEvent event)
{
    // The face greets the run.
    if (event.state == 6 && event.previousState == 1)
        PlayGreeting();
}

void CharacterPart::PlayGreeting()
{
    StartCoroutine(ShowExpressionFor(kGreeting, 2.5f));
}

void CharacterPart::SetDrag()
{
    auto* body = Deref(rt::As<Rigidbody>(GetCachedComponent()));
    body->set_drag(0.5f);
    body->set_angularDrag(1.0f);
}

// The caller must have checked m_eyes, which is used here without a test.
void CharacterPart::UpdateGaze()
{
    Vector3 look{};
    if (m_followPointer)
    {
        GameObject* holder = game::FindTagged(kCameraTag);
        if (!Object::op_Implicit(holder))
            holder = game::FindTagged(kSecondCameraTag);
        // The second tag is only a fallback for when no object with the first is found. The
        // pointer's offset from the part is flattened to the z plane, but its length is kept, so a
        // distant pointer gives a longer look vector than a near one.
        const Vector3 p = Deref(Deref(holder)->GetComponent<Camera>())->ScreenToWorldPoint(Input::get_mousePosition());
        look = p - get_transform()->get_position();
        look.z = 0.0f;
    }
    else
    {
        // The gaze drifts slowly while the first noise is low and faster while it is high.
        const float s = std::pow(Mathf::Clamp(Mathf::PerlinNoise(Time::get_time() * 0.6f, -1.5234f), 0.0f, 1.0f), 1.5f);
        // The factor s lies between 0 and 1, so the noise clock never outruns real time. With the
        // first noise at 0.25, s is 0.125 and the clock gains an eighth of a second per second.
        m_noiseTime += s * Time::get_deltaTime();
        // Two different noise rows keep x and y from moving together; 2n - 1 maps a noise value of
        // 0.5 to 0, the centre.
        const float x = 2.0f * Mathf::PerlinNoise(m_noiseTime, 0.123f) - 1.0f;
        const float y = 2.0f * Mathf::PerlinNoise(m_noiseTime, 5.9123f) - 1.0f;
        const Vector3 v{x, y, 0.0f};
        // Only the length is reshaped, not the direction: a length of 0.5 becomes about 0.44,
        // which draws small looks closer to the centre.
        look = v.get_normalized() * std::pow(v.get_magnitude(), 1.2f);
    }
    m_eyes->SetLookDirection(look);
}

void CharacterPart::Update()
{
    BasePart::Update();
    if (Object::op_Implicit(m_eyes))
        UpdateGaze();
    // The blink timer also stands still while a coroutine holds the face.
    if (!m_expressionLocked)
    {
        bool blinked = false;
        // The timer goes on falling below zero while another expression is shown, so a blink that
        // came due meanwhile plays on the first unlocked frame back at rest.
        m_blinkTimer -= Time::get_deltaTime();
        // A part without a face has nothing to blink.
        if (m_blinkTimer <= 0.0f && m_expression == kRest && Object::op_Implicit(m_face))
        {
            // Played on the face directly and not through SetExpression: m_expression stays at
            // rest and the expression time is not renewed.
            m_face->Play(GetExpressionClipName(kBlink));
            // Each blink also moves the pupils to a new spot at most 0.05 from their centre.
            const Vector2 jitter = RandomStreams::PointInUnitCircle(RandomStream::Faces) * 0.05f;
            if (Object::op_Implicit(m_eyeOffset))
                m_eyeOffset->set_localPosition(Vector3{jitter.x, jitter.y, 0.0f});
            m_blinkTimer = RandomStreams::Range(RandomStream::Faces, 2.5f, 5.0f);
            blinked = true;
        }
        if (Object::op_Implicit(m_contraption) && m_contraption->get_StateFlag())
        {
            const int32_t e = ChooseExpression();
            // Skipped in the frame of a blink, so a newly chosen face cannot replace the blink
            // clip at once. In later frames a choice of rest is already current and lets the clip
            // run on.
            if (!blinked)
                SetExpression(e);
        }
    }
    if (Object::op_Implicit(m_hardImpactParticles) && m_hardImpactParticles->get_isPlaying())
    {
        if (m_emitTimer > 0.0f)
        {
            ParticleSystemMinMaxCurve rate{};
            // The rate follows the time left: 8 at 4 s, 5 at 2.5 s, then 2 at 2 s, where the
            // doubling ends, and from there down towards 0.
            rate.Ctor(EmissionRate(m_emitTimer));
            m_hardImpactParticles->get_emission().set_rate(rate);
            m_emitTimer -= Time::get_deltaTime();
        }
        // Tested after the countdown, so the burst stops in the same frame its time runs out.
        if (m_emitTimer <= 0.0f)
            m_hardImpactParticles->Stop(true);
    }
    if (!m_eyesScaled && !Object::op_Implicit(GetComponent<Bird>()))
    {
        if (Object::op_Implicit(m_eyes))
            m_eyes->ScaleRanges(0.01f);
        // Set even when there are no eyes, so the ranges are scaled at most once and eyes assigned
        // later keep theirs. A part with a Bird component never gets here.
        m_eyesScaled = true;
    }
}

int32_t CharacterPart::ChooseExpression()
{
    // A face stays for at least a second after it was set, which keeps it from flickering when the
    // speed hovers around a threshold.
    if (Time::get_time() <= m_expressionTime + 1.0f)
        return m_expression;
    const Vector3 v = Deref(rt::As<Rigidbody>(GetCachedComponent()))->get_velocity();
    // Vertical motion weighs extra in the speed test: a velocity of (3, -4, 0) counts as 5 + 1.2 =
    // 6.2 against m_speedThreshold and as 4 against m_fallThreshold. A fast climb can therefore
    // bring up the falling face too.
    if (-v.y > m_fallThreshold || v.get_magnitude() + 0.3f * std::fabs(v.y) > m_speedThreshold)
        return kFalling;
    return kRest;
}

void CharacterPart::SetExpression(int32_t expression)
{
    // A repeated expression restarts neither clip nor sound, and it does not extend the one-second
    // hold in ChooseExpression.
    if (expression == m_expression)
        return;
    rt::String* clip = GetExpressionClipName(expression);
    // An expression without a clip still becomes current below; the face just goes on with the
    // clip it had.
    if (clip != nullptr && Object::op_Implicit(m_face))
        m_face->Play(clip);
    // Only the falling and hard-impact faces have sounds. Changing to another face leaves a sound
    // that is still playing alone.
    rt::List<GameObject*>* sounds = expression == kFalling ? m_soundsA : expression == kHardImpact ? m_soundsB : nullptr;
    if (sounds != nullptr && sounds->get_Count() > 0 && GameAudioManager::IsInstantiated())
    {
        // The part keeps one expression sound at a time, so the earlier one is cut off before the
        // next is spawned.
        if (Object::op_Implicit(m_expressionSound))
            m_expressionSound->Stop();
        GameObject* played = GameAudioManager::get_Instance()->SpawnRandomAttached(sounds, get_transform());
        m_expressionSound = Object::op_Implicit(played) ? played->GetComponent<AudioSource>() : nullptr;
    }
    // Starts the hold that ChooseExpression measures.
    m_expressionTime = Time::get_time();
    m_expression = expression;
}

rt::Iterator CharacterPart::ShowExpressionFor(int32_t expression, float seconds)
{
    // Locked before the change, so Update cannot choose another face during the wait. Nothing
    // restores the earlier face afterwards: the expression stays until something sets another.
    m_expressionLocked = true;
    SetExpression(expression);
    co_yield rt::NewObject<WaitForSeconds>(seconds);
    m_expressionLocked = false;
}

rt::Iterator CharacterPart::PlayExpressionClip(int32_t expression)
{
    rt::String* name = GetExpressionClipName(expression);
    // Leaves before the lock is taken, so there is nothing to release.
    if (name == nullptr)
        co_return;
    SpriteAnimation::Animation* clip = Deref(m_face)->FindAnimation(name);
    // The clip's length is the end time of its last frame; a clip that is missing or has no frames
    // gives a wait of 0 s.
    const float t = clip != nullptr && clip->m_frames->get_Count() > 0
                        ? clip->m_frames->get_Item(clip->m_frames->get_Count() - 1)->m_endTime
                        : 0.0f;
    m_expressionLocked = true;
    SetExpression(expression);
    co_yield rt::NewObject<WaitForSeconds>(t);
    m_expressionLocked = false;
}

rt::Iterator CharacterPart::ShowExpressionThen(int32_t first, float seconds, int32_t second)
{
    m_expressionLocked = true;
    SetExpression(first);
    co_yield rt::NewObject<WaitForSeconds>(seconds);
    // Released before the second face is set, so that one is open to Update's choice, though when
    // it differs from the first it still gets the one-second hold.
    m_expressionLocked = false;
    SetExpression(second);
}

void CharacterPart::StartExpressionThen(int32_t first, int32_t second)
{
    StartCoroutine(ShowExpressionThen(first, 1.0f, second));
}

void CharacterPart::RegisterClass(rt::Image* image)
{
    using S = CharacterPart;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // InitializeComponentBody is registered as the virtual InitializeComponent, so code that looks
    // methods up by name has to use the name without the suffix.
    rt::ClassBuilder<S, BasePart>(image, game::kGameNamespace, "CharacterPart",
                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_impactParticles, F)
        .TORVO_RT_FIELD(S, m_expression3Particles, F)
        .TORVO_RT_FIELD(S, m_hardImpactParticles, F)
        .TORVO_RT_FIELD(S, m_speedThreshold, F)
        .TORVO_RT_FIELD(S, m_fallThreshold, F)
        .TORVO_RT_FIELD(S, m_followPointer, F)
        .TORVO_RT_FIELD(S, m_emitTimer, F)
        .TORVO_RT_FIELD(S, m_eyes, F)
        .TORVO_RT_FIELD(S, m_eyeOffset, F)
        .TORVO_RT_FIELD(S, m_noiseTime, F)
        .TORVO_RT_FIELD(S, m_soundsA, F)
        .TORVO_RT_FIELD(S, m_soundsB, F)
        .TORVO_RT_FIELD(S, m_expression, F)
        .TORVO_RT_FIELD(S, m_expressionTime, F)
        .TORVO_RT_FIELD(S, m_face, F)
        .TORVO_RT_FIELD(S, m_blinkTimer, F)
        .TORVO_RT_FIELD(S, m_expressionLocked, F)
        .TORVO_RT_FIELD(S, m_expressionSound, F)
        .TORVO_RT_FIELD(S, m_eyesScaled, F)
        .method<&S::InitializeComponentBody>("InitializeComponent", V)
        .TORVO_RT_METHOD(S, OnCollisionEnter)
        .TORVO_RT_METHOD(S, ReturnsOne)
        .TORVO_RT_METHOD(S, OnEnable)
        .TORVO_RT_METHOD(S, OnDisable)
        .TORVO_RT_METHOD(S, OnGameStateChanged)
        .TORVO_RT_METHOD(S, PlayGreeting)
        .TORVO_RT_METHOD(S, SetDrag)
        .TORVO_RT_METHOD(S, Update)
        .TORVO_RT_METHOD(S, ChooseExpression)
        .TORVO_RT_METHOD(S, SetExpression)
        .TORVO_RT_METHOD(S, GetExpressionClipName, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(S, ShowExpressionFor)
        .TORVO_RT_METHOD(S, PlayExpressionClip)
        .TORVO_RT_METHOD(S, ShowExpressionThen)
        .TORVO_RT_METHOD(S, StartExpressionThen);
}

void RegisterCharacterClasses(rt::Image* image)
{
    CharacterPart::RegisterClass(image);
}
