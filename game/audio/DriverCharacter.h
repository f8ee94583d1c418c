// The vehicle part that carries the game's character. Its face shows one of eight expressions (from
// its speed, from falling, from sudden speed changes, from two moods that parts added to and removed
// from the vehicle raise and lower, and from timed expressions that other events start); in level play
// each change speaks a voice variation coloured with copies of the audio filters on the character's
// own object. The eyes wander, follow points of interest, stare and blink. The body breathes, eases its
// drag with speed, counts the distance travelled free and enclosed, reacts to nearby blasts, and
// reports the vehicle stuck or out of the level.
#pragma once

#include "game/core/Events.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/Coroutine.h"

namespace TorvoEngine
{
struct AudioSource;
struct AudioChorusFilter;
struct AudioDistortionFilter;
struct AudioEchoFilter;
struct AudioHighPassFilter;
struct AudioLowPassFilter;
struct AudioReverbFilter;
struct Collision;
struct ParticleSystem;
} // namespace TorvoEngine
struct BirdEyes;
struct SpriteAnimation;

// The voice variations of one expression: sound prefabs (objects with an audio source).
struct ExpressionSoundSet : rt::Object
{
    rt::List<TorvoEngine::GameObject*>* m_variations;

    static void RegisterClass(rt::Image* image);
};

// The component by which the driver's prefab attaches it to the vehicle; a driver without it is loose.
struct DriverAttachment : TorvoEngine::MonoBehaviour
{
    static void RegisterClass(rt::Image* image);
};

// How one part kind changes the driver's two moods when it is placed (added) or removed (subtracted).
struct PartMoodRecord : rt::Object
{
    int32_t m_partKind;
    float m_moodA;
    float m_moodB;

    static void RegisterClass(rt::Image* image);
};

struct DriverCharacter : BasePart
{
    // --- the face (with its transform, m_face) ---
#define DRIVER_FACE_FIELD(type, name, access) type name;
#include "game/audio/DriverFaceFields.def"
    // --- the body ---
    TorvoEngine::ParticleSystem* m_collisionParticles;
    TorvoEngine::ParticleSystem* m_breathParticles;
    TorvoEngine::ParticleSystem* m_impactParticles;
    float m_impactTimer;
    float m_distanceFree;
    float m_distanceEnclosed;
    TorvoEngine::Vector3 m_stillPosition;
    float m_stillTime;
    bool m_stuckReported;
    bool m_detachHandled;
    float m_breathPhase;
    bool m_breathingStopped;
    bool m_checkLevelBounds;
    float m_speed;
    float m_lastSpeed;

    // Sent every frame while the driver is outside the level's rectangle: the tracked object's
    // out-of-bounds event, on which the level mode goes back to building.
    using OutOfBoundsEvent = TrackedObjectOutOfBoundsEvent;

    // Expressions: 0 rest, 1 cheerful (mood A, idle roll, cheer), 2 above the slow speed, 3 above the
    // fast speed (and mood B), 4 falling, 5 a sudden speed change (also shown when a stare lasts too
    // long), 6 the blink, 7 above the midpoint of the two speeds.
    static constexpr int32_t kExpressionCount = 8;
    static constexpr int32_t kRest = 0;
    static constexpr int32_t kCheerful = 1;
    static constexpr int32_t kFast = 3;
    static constexpr int32_t kFalling = 4;
    static constexpr int32_t kStartled = 5;
    static constexpr int32_t kBlink = 6;
    // The face's sprite (clip) names by expression.
    static constexpr const char* kSpriteNames[kExpressionCount] = {
        "DriverRest",    "DriverHappy",    "DriverKeen",  "DriverThrilled",
        "DriverFalling", "DriverStartled", "DriverBlink", "DriverEager"};
    // Child names under which start-up finds the face parts.
    static constexpr const char* kFaceChild = "Face";
    static constexpr const char* kEyeRigChild = "Eyes";
    static constexpr const char* kPupilsChild = "Pupils";
    static constexpr const char* kFaceSpriteChild = "Expression";
    // The progress keys of the two distance counters.
    static constexpr const char* kDistanceFreeKey = "driver_distance_free";
    static constexpr const char* kDistanceEnclosedKey = "driver_distance_enclosed";
    // The number of the stuck toggle notification (HintEvent).
    static constexpr int32_t kStuckHintId = 1;
    // The user-defined reverb preset: its parameters are copied one by one.
    static constexpr int32_t kUserReverbPreset = 27;
    // One second of frames at 60 per second: the mood decays are given per such frame.
    static constexpr float kReferenceFrame = 1.0f / 60.0f;

    void Ctor();
    // Start-up after the part base's: the face parts under their child names, the first glance and
    // stare radius, the still timer and stuck flag cleared, and the six filter templates taken from the
    // character's own object.
    void InitializeComponentBody();

    // --- the face ---
    void SetExpression(int32_t expression);
    int32_t ChooseExpression();
    void StartTimedExpression(int32_t expression, float seconds);
    rt::Iterator CreateTimedExpression(int32_t expression, float seconds);
    void UpdateMood();
    void UpdateEyes();
    // The blink rule of the frame step; true when this frame blinked.
    bool Blink();
    // New filters on the voice's object with the templates' parameters.
    void CopyFilters(TorvoEngine::GameObject* voice);

    // --- the body ---
    void Update();
    void SetupRigidbodyBody();
    void UpdateDrag();
    void OnBlast(TorvoEngine::Vector3 point, float force);
    void LoadDistances();
    void OnCollisionEnter(TorvoEngine::Collision* collision);
    void CheckStuckAndBounds();
    void Breathe();
    void OnEnable();
    void OnDisable();
    void OnPartRemoved(PartRemovedEvent event);
    void OnPartAdded(PartPlacedEvent event);
    void OnLookAtPoint(PartDraggedEvent event);
    void OnCheer(ObjectTriggeredEvent event);
    void OnPickStareRadius(PointerPressEvent event);
    void OnStuckReset(ItemListResultEvent event);
    // The driver leaves the vehicle's hold: continuous collision detection and no more breathing.
    void StopBreathing();
    // The impact emission rate for the seconds left: doubled above 2 s.
    static float ImpactEmissionRate(float timer) { return timer > 2.0f ? 2.0f * timer : timer; }
    // The drag (linear and angular alike below speed 1) for a speed.
    static float DragForSpeed(float speed) { return speed < 1.0f ? (1.0f - speed) * 2.5f + 0.2f : 0.2f; }
    float get_DistanceFree() { return m_distanceFree; }
    float get_DistanceEnclosed() { return m_distanceEnclosed; }
    bool get_CheckLevelBounds() { return m_checkLevelBounds; }
    void set_CheckLevelBounds(bool value) { m_checkLevelBounds = value; }
    bool get_IsEnclosed() { return IsLive(m_linkedBy); }

    static void RegisterClass(rt::Image* image);

private:
    bool InLevelPlay();
    // The driver's connected-component record in its contraption: contact time, first flag, activity.
    float ComponentContactTime();
    bool ComponentFlag();
    bool ComponentActive();
};

void RegisterDriverCharacterClasses(rt::Image* image);
