// The driver's face and voice as rules over any component that holds the face's fields under their
// names (`DriverCharacter`, the vehicle part, and `DriverFace`, the same face on a part of its own): the
// start-up of the face parts, expressions and their voices with the copied filters, the automatic
// expression for a motion, moods, eyes, the blink, the gaze and the face's share of the frame step.
// Nothing here touches a rigid body: a face reads the velocity it is given and changes sprites, the
// pupils' place and the sounds it speaks.
//
// A face type provides the fields of `DriverCharacter`'s face and `StartTimedExpression(int, float)`.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "game/audio/AudioManager.h"
#include "game/audio/DriverCharacter.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/RandomStreams.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/services/BirdEyes.h"
#include "game/sprites/SpriteAnimation.h"
#include "game/ui/GameData.h"
#include "platform/runtime/Runtime.h"

namespace driver_face
{
inline GameSession* Session()
{
    // Tests for an instance first, so callers must handle null when no session exists.
    return GameSession::IsInstantiated() ? GameSession::s_instance : nullptr;
}

inline bool InLevelPlay()
{
    GameSession* session = Session();
    return session != nullptr && session->get_IsMode4();
}

// The level's game state, -1 without a level controller.
inline int32_t LevelState()
{
    // The -1 matches no state tested here, so without a level controller the mood step does not
    // take the level for being in state 1.
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    return TorvoEngine::Object::op_Implicit(level) ? level->get_GameState() : -1;
}

// Ignores z, so a target on another depth layer is as near as it looks: from (0, 0, 0) to (3, 4,
// 10) is 5.
inline float PlanarDistance(TorvoEngine::Vector3 a, TorvoEngine::Vector3 b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

inline float Length(TorvoEngine::Vector2 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

inline TorvoEngine::Vector3 LocalOf(TorvoEngine::Vector2 v, float scale)
{
    return TorvoEngine::Vector3{v.x * scale, v.y * scale, 0.0f};
}

// Turns a component that op_Implicit rejects into a plain null pointer. The search covers the
// given object itself.
template <class T> T* Template(TorvoEngine::GameObject* owner)
{
    T* found = owner->GetComponent<T>();
    return TorvoEngine::Object::op_Implicit(found) ? found : nullptr;
}

// The face state both face classes serialize, in one order, added to either class's builder.
template <class S, class Builder> Builder& AddFaceFields(Builder& builder)
{
// The field list is expanded here as registrations, while the class headers expand it as member
// declarations. A field added to the list therefore reaches both the classes and their
// registration without an edit here.
#define DRIVER_FACE_FIELD(type, name, access) builder.TORVO_RT_FIELD(S, name, rt::FieldAttr::access);
#include "game/audio/DriverFaceFields.def"
    return builder;
}

template <class Face> struct Rules
{
    using D = DriverCharacter;

    // The scene events both faces follow, each to the face's own handler of that event.
    static void AddListeners(Face* self)
    {
        EventManager::AddListener<PartRemovedEvent>(
            EventManager::Handler<PartRemovedEvent, &Face::OnPartRemoved>(self));
        EventManager::AddListener<PartPlacedEvent>(
            EventManager::Handler<PartPlacedEvent, &Face::OnPartAdded>(self));
        EventManager::AddListener<PartDraggedEvent>(
            EventManager::Handler<PartDraggedEvent, &Face::OnLookAtPoint>(self));
        EventManager::AddListener<ObjectTriggeredEvent>(
            EventManager::Handler<ObjectTriggeredEvent, &Face::OnCheer>(self));
        EventManager::AddListener<PointerPressEvent>(
            EventManager::Handler<PointerPressEvent, &Face::OnPickStareRadius>(self));
    }

    // Mirrors AddListeners entry by entry, building each handler from the same object and method.
    // An event added to one list must be added to the other, because enabling the face again adds
    // the whole set again.
    static void RemoveListeners(Face* self)
    {
        EventManager::RemoveListener<PartRemovedEvent>(
            EventManager::Handler<PartRemovedEvent, &Face::OnPartRemoved>(self));
        EventManager::RemoveListener<PartPlacedEvent>(
            EventManager::Handler<PartPlacedEvent, &Face::OnPartAdded>(self));
        EventManager::RemoveListener<PartDraggedEvent>(
            EventManager::Handler<PartDraggedEvent, &Face::OnLookAtPoint>(self));
        EventManager::RemoveListener<ObjectTriggeredEvent>(
            EventManager::Handler<ObjectTriggeredEvent, &Face::OnCheer>(self));
        EventManager::RemoveListener<PointerPressEvent>(
            EventManager::Handler<PointerPressEvent, &Face::OnPickStareRadius>(self));
    }

    static void PartRemoved(Face* self, const PartRemovedEvent& event)
    {
        // The change is only noted here and is applied by the next mood step that is allowed to
        // run. There is one slot, so of several removals before that step the last kind counts.
        self->m_moodDropPending = true;
        self->m_dropKind = event.partType;
    }

    static void PartAdded(Face* self, const PartPlacedEvent& event)
    {
        self->m_placedPosition = event.position;
        // Position and time give UpdateEyes a look target for 1.5 s after the placement. The mood
        // gain waits separately in its own flag until the face is staring.
        self->m_placedTime = TorvoEngine::Time::get_time();
        self->m_moodRaisePending = true;
        self->m_raiseKind = event.partType;
    }

    static void LookAt(Face* self, const PartDraggedEvent& event)
    {
        // The target lasts for one frame, since StepFace clears the flag at its end. To hold the
        // gaze, the event must keep arriving.
        self->m_hasLookTarget = true;
        self->m_lookTarget = event.position;
    }

    static void PickStareRadius(Face* self)
    {
        // The radius decides how near a target must be to start a stare, so each press changes how
        // easily the face is caught. With a target 4 units away, a draw of 7 allows a stare and a
        // draw of 3 does not. A stare already under way is not affected.
        self->m_stareRadius = RandomStreams::Range(RandomStream::Faces, 0.0f, 10.0f);
    }

    // The face parts under their child names (face, eye rig, pupils, sprite switcher), the first glance
    // and stare radius, and the six filter templates on the face's own object.
    static void Start(Face* self)
    {
        using namespace TorvoEngine;
        Transform* own = self->get_transform();
        self->m_face = own->Find(rt::StringNew(D::kFaceChild));
        // The eyes and the sprite are searched for below the face, so without it their fields keep
        // their values. The later steps test each of these pointers before use, so a prefab may
        // leave out any of them.
        if (Object::op_Implicit(self->m_face))
        {
            if (Transform* eyes = self->m_face->Find(rt::StringNew(D::kEyeRigChild));
                Object::op_Implicit(eyes))
            {
                self->m_eyeRig = eyes->GetComponent<BirdEyes>();
                self->m_pupils = eyes->Find(rt::StringNew(D::kPupilsChild));
            }
            if (Transform* sprite = self->m_face->Find(rt::StringNew(D::kFaceSpriteChild));
                Object::op_Implicit(sprite))
                self->m_faceSprite = sprite->GetComponent<SpriteAnimation>();
        }
        self->m_nextGlanceTime = Time::get_time() + RandomStreams::Range(RandomStream::Faces, 2.0f, 4.0f);
        self->m_stareRadius = RandomStreams::Range(RandomStream::Faces, 0.0f, 10.0f);
        GameObject* owner = self->get_gameObject();
        // The templates stay on the owner and are only read later. Changing a filter's settings on
        // the owner therefore affects the voices spoken afterwards, while a filter type added
        // after start-up is not picked up.
        self->m_chorusTemplate = Template<AudioChorusFilter>(owner);
        self->m_distortionTemplate = Template<AudioDistortionFilter>(owner);
        self->m_echoTemplate = Template<AudioEchoFilter>(owner);
        self->m_highPassTemplate = Template<AudioHighPassFilter>(owner);
        self->m_lowPassTemplate = Template<AudioLowPassFilter>(owner);
        self->m_reverbTemplate = Template<AudioReverbFilter>(owner);
    }

    static void SetExpression(Face* self, int32_t expression)
    {
        using namespace TorvoEngine;
        // Asking for the expression already shown does nothing: no clip restart, no second voice
        // and no new time stamp. The stamp thus marks the last real change, which the one-second
        // hold and the three-second mood pause rely on.
        if (expression == self->m_expression)
            return;
        if (expression >= 0 && expression < D::kExpressionCount && Object::op_Implicit(self->m_faceSprite))
            self->m_faceSprite->Play(rt::StringNew(D::kSpriteNames[expression]));
        auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
        // The voice needs level play, a level controller in a state other than 1, and a sound set
        // for this expression. When one is missing the face still changes, silently, and a voice
        // already playing is left to run on.
        if (InLevelPlay() && Object::op_Implicit(level) && level->get_GameState() != 1 &&
            self->m_expressionSounds != nullptr && expression >= 0 &&
            expression < self->m_expressionSounds->Length())
        {
            ExpressionSoundSet* set = (*self->m_expressionSounds)[expression];
            rt::List<GameObject*>* variations = set != nullptr ? set->m_variations : nullptr;
            if (variations != nullptr && variations->get_Count() > 0)
            {
                // The variation is picked inside the spawn call, so the pitch is set on every
                // candidate beforehand. It is written to the listed objects themselves and stays
                // there afterwards.
                for (int32_t i = 0; i < variations->get_Count(); ++i)
                    if (GameObject* prefab = variations->get_Item(i); Object::op_Implicit(prefab))
                        if (auto* source = prefab->GetComponent<AudioSource>(); Object::op_Implicit(source))
                            source->set_pitch(self->m_voicePitch);
                if (Object::op_Implicit(self->m_voice))
                    self->m_voice->Stop();
                // Cleared before the mute test, so a muted face ends its old voice without
                // starting another, and the filter step below finds nothing to colour.
                self->m_voice = nullptr;
                if (!self->m_muteVoice && GameAudioManager::IsInstantiated())
                {
                    GameObject* played = GameAudioManager::get_Instance()->SpawnRandomAttached(
                        variations, self->get_transform());
                    if (Object::op_Implicit(played))
                    {
                        auto* source = played->GetComponent<AudioSource>();
                        // Storing a plain null when the spawned object has no usable source lets
                        // the test below be a simple null comparison.
                        self->m_voice = Object::op_Implicit(source) ? source : nullptr;
                    }
                }
                if (self->m_voice != nullptr)
                    CopyFilters(self, self->m_voice->get_gameObject());
            }
        }
        // The stamp and the number are also stored when no clip or voice could be played,
        // including for a number outside the table.
        self->m_expressionTime = Time::get_time();
        self->m_expression = expression;
    }

    // Each filter type is added only if the owner had one at start-up. The filters are added and
    // not looked up, so this must run once per voice object, right after it is spawned.
    static void CopyFilters(Face* self, TorvoEngine::GameObject* voice)
    {
        using namespace TorvoEngine;
        if (AudioChorusFilter* t = self->m_chorusTemplate; Object::op_Implicit(t))
        {
            auto* f = voice->AddComponent<AudioChorusFilter>();
            f->set_dryMix(t->get_dryMix());
            f->set_wetMix1(t->get_wetMix1());
            f->set_wetMix2(t->get_wetMix2());
            f->set_wetMix3(t->get_wetMix3());
            f->set_delay(t->get_delay());
            f->set_rate(t->get_rate());
            f->set_depth(t->get_depth());
        }
        if (AudioDistortionFilter* t = self->m_distortionTemplate; Object::op_Implicit(t))
            voice->AddComponent<AudioDistortionFilter>()->set_distortionLevel(t->get_distortionLevel());
        if (AudioEchoFilter* t = self->m_echoTemplate; Object::op_Implicit(t))
        {
            auto* f = voice->AddComponent<AudioEchoFilter>();
            f->set_delay(t->get_delay());
            f->set_decayRatio(t->get_decayRatio());
            f->set_wetMix(t->get_wetMix());
            f->set_dryMix(t->get_dryMix());
        }
        if (AudioHighPassFilter* t = self->m_highPassTemplate; Object::op_Implicit(t))
        {
            auto* f = voice->AddComponent<AudioHighPassFilter>();
            f->set_cutoffFrequency(t->get_cutoffFrequency());
            f->set_highpassResonanceQ(t->get_highpassResonanceQ());
        }
        if (AudioLowPassFilter* t = self->m_lowPassTemplate; Object::op_Implicit(t))
        {
            auto* f = voice->AddComponent<AudioLowPassFilter>();
            f->set_cutoffFrequency(t->get_cutoffFrequency());
            f->set_lowpassResonanceQ(t->get_lowpassResonanceQ());
        }
        if (AudioReverbFilter* t = self->m_reverbTemplate; Object::op_Implicit(t))
        {
            auto* f = voice->AddComponent<AudioReverbFilter>();
            // With the user preset the number carries no settings, so the values are copied
            // singly. Any other preset is passed on by its number alone.
            if (static_cast<int32_t>(t->get_reverbPreset()) == D::kUserReverbPreset)
            {
                f->set_dryLevel(t->get_dryLevel());
                f->set_room(t->get_room());
                f->set_roomHF(t->get_roomHF());
                f->set_roomLF(t->get_roomLF());
                f->set_decayTime(t->get_decayTime());
                f->set_decayHFRatio(t->get_decayHFRatio());
                f->set_reflectionsLevel(t->get_reflectionsLevel());
                f->set_reflectionsDelay(t->get_reflectionsDelay());
                f->set_hfReference(t->get_hfReference());
                f->set_lfReference(t->get_lfReference());
                f->set_diffusion(t->get_diffusion());
                f->set_density(t->get_density());
            }
            else
            {
                f->set_reverbPreset(t->get_reverbPreset());
            }
        }
    }

    // The automatic expression for the velocity v, the part's contact record stamped at contactTime.
    static int32_t ChooseExpression(Face* self, TorvoEngine::Vector3 v, float contactTime)
    {
        const float now = TorvoEngine::Time::get_time();
        // Holds an expression for at least one second after it was set, so a speed hovering around
        // a threshold does not make the face flicker. The current expression is returned, which
        // SetExpression then ignores as a repeat.
        if (!(now > self->m_expressionTime + 1.0f))
            return self->m_expression;
        // Vertical motion counts extra: a velocity of (3, 4, 0) has magnitude 5 and gives 5 + 0.3
        // * 4 = 6.2. With a slow speed of 2 and a fast speed of 8 the midpoint is 5, so the result
        // is expression 7.
        const float s = v.get_magnitude() + 0.3f * std::fabs(v.y);
        int32_t r = D::kRest;
        // Tested from the highest threshold down, because a value above the fast speed also passes
        // the lower tests. This relies on the fast speed being the larger of the two.
        if (s > self->m_fastSpeed)
            r = D::kFast;
        else if (s > (self->m_slowSpeed + self->m_fastSpeed) / 2.0f)
            r = 7;
        else if (s > self->m_slowSpeed)
            r = 2;
        // Falling overrides the speed result. It needs more than a quarter second since the last
        // contact, so a short hop does not count, and a downward speed above the threshold; upward
        // motion makes -v.y negative.
        if (now - contactTime > 0.25f && self->m_fallSpeedThreshold < -v.y)
            r = D::kFalling;
        return r;
    }

    // Adds (sign 1) or takes away (sign -1) the mood record of a part kind; found and its second value.
    static void ApplyMood(Face* self, int32_t kind, float sign, bool* found, float* moodB)
    {
        *found = false;
        *moodB = 0.0f;
        auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
        PartMoodRecord* record = data != nullptr ? data->GetPartMood(kind) : nullptr;
        // A kind without a record leaves both moods alone and reports not found, with a second
        // value of 0.
        if (record == nullptr)
            return;
        *found = true;
        *moodB = record->m_moodB;
        // The clamp makes adding and removing unequal at the ends: a mood of 95 raised by 10 stops
        // at 100, and removing the same part then leaves 90, not 95.
        self->m_moodA = std::clamp(self->m_moodA + sign * record->m_moodA, 0.0f, 100.0f);
        self->m_moodB = std::clamp(self->m_moodB + sign * record->m_moodB, 0.0f, 100.0f);
    }

    static void UpdateMood(Face* self)
    {
        using namespace TorvoEngine;
        GameSession* session = Session();
        const bool levelRest = session != nullptr && session->get_IsMode4() && LevelState() == 1;
        // Moods and eyes advance only in level state 1 or session mode 10. Elsewhere the idle roll
        // is disarmed, and pending mood changes stay flagged until the gate opens again.
        if (!levelRest && !(session != nullptr && session->get_Mode() == 10))
        {
            self->m_idleRollArmed = false;
            return;
        }
        // Must come before the mood logic, which branches on the staring flag that this call
        // updates for the current frame.
        UpdateEyes(self);
        const float dt = Time::get_deltaTime();
        // The factors apply per sixtieth of a second, and the exponent scales them to the real
        // frame length, so the decay does not depend on the frame rate. A frame of 1/30 s
        // multiplies mood A by 0.997 squared, about 0.994. Over one second A keeps about 84
        // percent and B about 94 percent.
        self->m_moodA *= std::pow(0.997f, dt / D::kReferenceFrame);
        self->m_moodB *= std::pow(0.999f, dt / D::kReferenceFrame);
        const float now = Time::get_time();
        bool found = false;
        float moodB = 0.0f;
        // A removal is applied whether or not the face stares, unlike a placement. Its two outputs
        // are not used further, since ApplyMood resets them before the placement's are read.
        if (self->m_moodDropPending)
        {
            self->m_moodDropPending = false;
            ApplyMood(self, self->m_dropKind, -1.0f, &found, &moodB);
        }
        if (self->m_staring)
        {
            self->m_idleRollArmed = false;
            // A stare reacts only to a placement, once per flag. A placement made while the face
            // looks elsewhere stays pending until a stare begins.
            if (!self->m_moodRaisePending)
                return;
            self->m_moodRaisePending = false;
            ApplyMood(self, self->m_raiseKind, 1.0f, &found, &moodB);
            // A part that changes mood B, once B has reached 50, gets the roll for the fast face
            // and nothing else, even if the roll fails. Other parts, including those without a
            // record, roll against mood A below.
            if (found && moodB != 0.0f && self->m_moodB >= 50.0f)
            {
                // The roll is uniform over 0 to 100, so a mood of 60 succeeds about 60 percent of
                // the time. It is drawn before the time test, so the random stream advances even
                // when the last change is under 3 s old.
                if (RandomStreams::Range(RandomStream::Faces, 0.0f, 100.0f) < self->m_moodB &&
                    self->m_expressionTime < now - 3.0f)
                    self->StartTimedExpression(D::kFast, 1.5f);
                return;
            }
            if (RandomStreams::Range(RandomStream::Faces, 0.0f, 100.0f) < self->m_moodA &&
                self->m_expressionTime < now - 3.0f)
                self->StartTimedExpression(D::kCheerful, 1.5f);
            return;
        }
        // Arming draws a fresh delay after each stare or closed gate, so the cheerful face does
        // not appear the moment the eyes let go.
        if (!self->m_idleRollArmed)
        {
            self->m_idleRollArmed = true;
            self->m_nextIdleRoll = now + RandomStreams::Range(RandomStream::Faces, 5.0f, 9.0f);
        }
        if (now >= self->m_nextIdleRoll)
        {
            self->m_nextIdleRoll = now + RandomStreams::Range(RandomStream::Faces, 5.0f, 9.0f);
            // If the expression changed within the last 3 s, this roll is simply lost and the next
            // is already set. The timed face's return to rest counts as a change: started at 10 s,
            // it rests at 11.5 s and allows another after 14.5 s.
            if (self->m_expressionTime < now - 3.0f)
                self->StartTimedExpression(D::kCheerful, 1.5f);
        }
    }

    static void UpdateEyes(Face* self)
    {
        using namespace TorvoEngine;
        const float now = Time::get_time();
        const float dt = Time::get_deltaTime();
        const Vector3 position = self->get_transform()->get_position();
        // A point received this frame takes precedence; a recent placement only fills in when
        // there is none.
        if (!self->m_hasLookTarget && self->m_placedTime > now - 1.5f)
        {
            self->m_hasLookTarget = true;
            self->m_lookTarget = self->m_placedPosition;
        }
        bool stare = false;
        // A stare lasts as long as there is a target each frame, and once begun it no longer
        // checks the distance. A new one needs the stare time below 1, which acts as a recovery
        // period after a long stare.
        if (!self->m_hasLookTarget)
            self->m_staring = false;
        else if (self->m_staring)
            stare = true;
        else if (self->m_stareTime < 1.0f &&
                 PlanarDistance(position, self->m_lookTarget) < self->m_stareRadius)
            stare = self->m_staring = true;
        if (stare)
        {
            self->m_stareTime += dt;
            // A stare over 8 s breaks off with the startled clip. It is played directly, so the
            // stored expression stays as it was, no voice is spoken, and the short blink timer
            // lets a resting face blink 0.2 s later. The stare time must then drain from 8 to
            // below 1, so the next stare is about 7 s away.
            if (self->m_stareTime > 8.0f)
            {
                if (Object::op_Implicit(self->m_faceSprite))
                    self->m_faceSprite->Play(rt::StringNew(D::kSpriteNames[D::kStartled]));
                self->m_blinkTimer = 0.2f;
                self->m_staring = false;
            }
            const Vector3 towards = self->m_lookTarget - position;
            Vector2 goal{towards.x, towards.y};
            // Targets farther than one unit are reduced to a direction, so (3, 4) becomes (0.6,
            // 0.8), while nearer ones keep their offset and turn the eyes less.
            if (const float l = Length(goal); l > 1.0f)
                goal = Vector2{goal.x / l, goal.y / l};
            self->m_eyeGoal = goal;
            // Moves a share of the remaining way each frame, about 13 percent at 60 frames per
            // second. The wandering gaze below uses a quarter of this rate.
            self->m_eyeDirection =
                self->m_eyeDirection + (self->m_eyeGoal - self->m_eyeDirection) * (dt * 8.0f);
        }
        else
        {
            if (self->m_stareTime > 0.0f)
                self->m_stareTime -= dt;
            if (now > self->m_nextGlanceTime)
            {
                self->m_nextGlanceTime = now + RandomStreams::Range(RandomStream::Faces, 2.0f, 4.0f);
                Vector2 p = RandomStreams::PointInUnitCircle(RandomStream::Faces);
                // A point within 0.3 of the current goal would hardly show as a new glance, so it
                // is drawn once more. The second draw is taken wherever it falls.
                if (Length(p - self->m_eyeGoal) <= 0.3f)
                    p = RandomStreams::PointInUnitCircle(RandomStream::Faces);
                const float l = Length(p);
                // The power of 0.2 pushes glances outwards while keeping their direction: a length
                // of 0.5 becomes about 0.87 and 0.1 becomes about 0.63. The zero test avoids
                // dividing by a zero length.
                self->m_eyeGoal =
                    l > 0.0f ? Vector2{p.x / l, p.y / l} * std::pow(l, 0.2f) : Vector2{0.0f, 0.0f};
            }
            self->m_eyeDirection =
                self->m_eyeDirection + (self->m_eyeGoal - self->m_eyeDirection) * (dt * 2.0f);
        }
        // The pupils follow the goal here only with a target; otherwise they move when the face
        // blinks. The dead zone of 0.0105 is 30 percent of the 0.035 reach, so small changes of
        // the goal leave them still.
        if (self->m_hasLookTarget && Object::op_Implicit(self->m_pupils))
        {
            const Vector3 goal = LocalOf(self->m_eyeGoal, 0.035f);
            const Vector3 local = self->m_pupils->get_localPosition();
            if ((local - goal).get_magnitude() > 0.0105f)
                self->m_pupils->set_localPosition(local + (goal - local) * (dt * 4.0f));
        }
    }

    // The blink rule of the frame step; true when this frame blinked.
    static bool Blink(Face* self)
    {
        using namespace TorvoEngine;
        self->m_blinkTimer -= Time::get_deltaTime();
        // The timer keeps running down during other expressions, so a face that returns to rest
        // after it has expired blinks at once.
        if (self->m_blinkTimer > 0.0f || self->m_expression != D::kRest)
            return false;
        // Played directly and not through SetExpression, so a blink makes no sound, keeps the
        // stored expression at rest and does not restart the one-second hold.
        if (Object::op_Implicit(self->m_faceSprite))
            self->m_faceSprite->Play(rt::StringNew(D::kSpriteNames[D::kBlink]));
        // The pupils jump while the blink clip plays: to the watched point if there is one,
        // otherwise to a random place.
        if (Object::op_Implicit(self->m_pupils))
            self->m_pupils->set_localPosition(
                self->m_hasLookTarget
                    ? LocalOf(self->m_eyeGoal, 0.035f)
                    : LocalOf(RandomStreams::PointInUnitCircle(RandomStream::Faces), 0.04f));
        self->m_blinkTimer = RandomStreams::Range(RandomStream::Faces, 1.5f, 4.0f);
        return true;
    }

    // The frame step's face before the body: moods and eyes, the gaze with its wobble, the blink (true
    // when this frame blinked), and the look target dropped for the next frame.
    static bool StepFace(Face* self)
    {
        using namespace TorvoEngine;
        // Comes first because it updates the eye direction used for the rig and the goal used by
        // the blink.
        UpdateMood(self);
        const float t = Time::get_time();
        if (Object::op_Implicit(self->m_eyeRig))
        {
            // The noise runs from about 0 to 1, so this gives a slow drift of about 0.1 either
            // way. The axes sample different lines of the noise and so drift independently.
            const float wx = Mathf::PerlinNoise(t * 0.75f, 0.0f) * 0.2f - 0.1f;
            const float wy = Mathf::PerlinNoise(0.0f, t * 0.75f) * 0.2f - 0.1f;
            self->m_eyeRig->SetLookDirection(
                Vector3{self->m_eyeDirection.x + wx, self->m_eyeDirection.y + wy, 0.0f});
        }
        const bool blinked = Blink(self);
        // Cleared after the blink, which still reads the flag to place the pupils. Clearing it
        // earlier would send them to a random spot during a stare.
        self->m_hasLookTarget = false;
        return blinked;
    }

    // The frame step's expression at this speed: a jump of more than 5 starts the startled face for 1 s
    // (true: the caller's impact reaction follows and the step ends); else the automatic choice, shown
    // unless the frame blinked.
    static bool StepExpression(Face* self, float speed, TorvoEngine::Vector3 velocity, float contactTime,
                               bool blinked)
    {
        self->m_speed = speed;
        // Compares speeds, not velocities: a drop from 12 to 6 is a jump, but turning from 6 right
        // to 6 left is not.
        const bool jump = std::fabs(self->m_speed - self->m_lastSpeed) > 5.0f;
        if (jump && !self->m_expressionLocked)
        {
            self->StartTimedExpression(D::kStartled, 1.0f);
            // Both paths store the new speed. Otherwise the same jump would be measured again
            // against the old speed once the startled face has ended.
            self->m_lastSpeed = self->m_speed;
            return true;
        }
        self->m_lastSpeed = self->m_speed;
        if (!jump && !self->m_expressionLocked)
        {
            const int32_t e = ChooseExpression(self, velocity, contactTime);
            // A blink keeps its clip for this frame; a changed expression is chosen again on the
            // next one.
            if (!blinked)
                SetExpression(self, e);
        }
        return false;
    }
};
} // namespace driver_face
